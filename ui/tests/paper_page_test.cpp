// The Paper tab of the printer's document sheet, opened through vqprnui's export as an
// application opens it, with its layout dialog and the nested sheet of output size, paper edge
// and margins: what the zoom field, the output picture, the edge controls and the margin fields
// show and store, the margins written to the user's store or the printer's array, and pictures
// of each before and after a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "core/storage/paper_margins.h"
#include "core/storage/printer_id.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "setting_ids.h"
#include "sheet_pictures.h"
#include "ui/pages/margin_dialog.h"
#include "ui/pages/paper_page.h"
#include "ui/pictures/picture_control.h"
#include "vqprnui_fixture.h"
#include "win/commctrl.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

using DocumentProperties = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD);

constexpr int kPaperTab = 1;
constexpr WORD kDriverDevmodeBytes = 1556;

LONG Setting(const std::vector<BYTE>& devmode, WORD ddmid) {
    LONG value = -1;
    Ddm_GetInt(ddmid, const_cast<BYTE*>(devmode.data()), nullptr, &value);
    return value;
}

// What the test does in each window the sheet opens: the document sheet itself, the layout
// dialog (template 529) and the nested sheet of the paper details.
struct Steps {
    std::function<void(HWND sheet)> sheet;
    std::function<void(HWND dialog)> layout;
    std::function<void(HWND nested)> nested;
};

class PaperPage : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(GiveOfficeItsId());
        // The sample model with the features of the Paper tab and its margins.
        modelgen::SampleCapabilities extra;
        extra.paperPageFeatures = true;
        UseModel(extra);
    }
    // The document sheet of DocumentProperties with the Paper tab chosen, opened on `input`
    // when given; the entry's answer.
    LONG Run(const Steps& steps, const std::vector<BYTE>* input = nullptr) {
        plat::SetDialogScript([&](HWND window, const plat::ModalCall& call) {
            if (call.kind == plat::ModalKind::Dialog && call.templateName == u"#529") {
                if (steps.layout) steps.layout(window);
                return;
            }
            if (call.kind != plat::ModalKind::PropertySheet) return;
            if (call.owner && GetParent(call.owner)) {
                if (steps.nested) steps.nested(window);
                return;
            }
            dlg::SelectTab(window, kPaperTab);
            if (steps.sheet) steps.sheet(window);
        });
        std::vector<BYTE> given = input ? *input : std::vector<BYTE>();
        devmode_.assign(kDriverDevmodeBytes + 5464, 0xEE);
        std::u16string name = u"Office";
        return Entry<DocumentProperties>("DrvDocumentProperties")(
            nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(devmode_.data()),
            input ? reinterpret_cast<DEVMODEW*>(given.data()) : nullptr,
            DM_PROMPT | DM_COPY | (input ? DM_MODIFY : 0));
    }
    std::vector<BYTE> devmode_;
};

// The margins tab of the nested sheet, with custom margins switched on and the paper of list
// row `paper` chosen; `inch` switches the dialog to inch units first.
HWND OpenMargins(HWND nested, bool custom, int paper, bool inch = false) {
    dlg::SelectTab(nested, 2);
    HWND margins = dlg::CurrentPage(nested);
    if (inch) dlg::Click(margins, 1690);
    if (custom) dlg::Click(margins, 1658);
    if (paper >= 0) dlg::ChooseEntry(GetDlgItem(margins, 1361), paper);
    return margins;
}

constexpr int kLeftEdit = 1666;
constexpr int kLeftSpin = 1667;
constexpr int kLetterRow = 0;
constexpr int kA5Row = 5;
constexpr WORD kLetterCode = 1;

// The administrator's margin array entry of a paper, in the portrait caller order (top,
// bottom, left, right); all -1 when the paper has none.
std::vector<std::int32_t> ArrayMargins(WORD paper) {
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    std::vector<std::int32_t> margins(4, -1);
    if (!OpenPrinterW(name.data(), &admin, &rights)) return margins;
    MarginHolder* holder = Usr_LoadMarginArray(admin);
    std::int32_t caller[4] = {};
    if (holder && Usr_GetArrayMarginConverted(admin, paper, caller, holder, 1) == kMarginOk)
        margins.assign(caller, caller + 4);
    Usr_FreeMarginArray(holder);
    ClosePrinter(admin);
    return margins;
}

TEST_F(PaperPage, ZoomByHandStartsAtFullSizeAndOtherwiseFollowsPaperAndOutput) {
    std::vector<std::u16string> shown, boxes;
    const LONG answer = Run({[&](HWND sheet) {
                                 HWND page = dlg::CurrentPage(sheet);
                                 // Output on Custom Paper 1: the zoom fits A4 onto it.
                                 dlg::ChooseEntry(GetDlgItem(page, 1008), 1);
                                 shown.push_back(dlg::Text(page, 1010));
                                 dlg::Click(page, 1184);
                                 shown.push_back(dlg::Text(page, 1010));
                                 dlg::Type(GetDlgItem(page, 1010), u"150");
                                 dlg::Leave(GetDlgItem(page, 1010));
                                 shown.push_back(dlg::Text(page, 1010));
                                 // Past the zoom's range: the field keeps what was stored.
                                 plat::ClearMessageBoxCalls();
                                 dlg::Type(GetDlgItem(page, 1010), u"401");
                                 dlg::Leave(GetDlgItem(page, 1010));
                                 shown.push_back(dlg::Text(page, 1010));
                                 for (const auto& box : plat::MessageBoxCalls())
                                     boxes.push_back(box.text);
                                 // The top of the range is taken; one page on one sheet
                                 // needs no layout warning.
                                 plat::ClearMessageBoxCalls();
                                 dlg::Type(GetDlgItem(page, 1010), u"400");
                                 dlg::Leave(GetDlgItem(page, 1010));
                                 for (const auto& box : plat::MessageBoxCalls())
                                     boxes.push_back(box.text);
                                 dlg::PressOk(sheet);
                             },
                             nullptr, nullptr});
    ASSERT_EQ(answer, IDOK);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0], u"100");
    EXPECT_NE(shown[0], u"");
    EXPECT_EQ(shown[1], u"100");
    EXPECT_EQ(shown[2], u"150");
    EXPECT_EQ(shown[3], u"150");
    EXPECT_EQ(Setting(devmode_, setting::kZoomOn), 1);
    EXPECT_EQ(Setting(devmode_, setting::kZoomPercent), 400);
    EXPECT_EQ(boxes,
              (std::vector<std::u16string>{u"The value of Zoom must lie between 25 and 400."}));
}

TEST_F(PaperPage, TheOutputPictureAndTheShiftFieldsFollowTheirSettings) {
    std::vector<bool> outputShown, shiftShown;
    Run({[](HWND sheet) {
             dlg::Click(dlg::CurrentPage(sheet), 1354);
             dlg::PressOk(sheet);
         },
         nullptr,
         [&](HWND nested) {
             HWND size = dlg::CurrentPage(nested);
             outputShown.push_back(dlg::Visible(GetDlgItem(size, 1205)));
             dlg::ChooseEntry(GetDlgItem(size, 1006), 1);
             outputShown.push_back(dlg::Visible(GetDlgItem(size, 1205)));
             dlg::ChooseEntry(GetDlgItem(size, 1006), 0);
             outputShown.push_back(dlg::Visible(GetDlgItem(size, 1205)));
             dlg::SelectTab(nested, 1);
             HWND edge = dlg::CurrentPage(nested);
             for (int click : {0, 2786, 2787}) {
                 if (click) dlg::Click(edge, click);
                 for (int id : {2781, 2782, 2785, 2784, 2771, 2772})
                     shiftShown.push_back(dlg::Visible(GetDlgItem(edge, id)) &&
                                          dlg::Enabled(GetDlgItem(edge, id)));
             }
             dlg::PressOk(nested);
         }});
    EXPECT_EQ(outputShown, (std::vector<bool>{false, true, false}));
    std::vector<bool> expected(6, false);
    expected.insert(expected.end(), 6, true);
    expected.insert(expected.end(), 6, false);
    EXPECT_EQ(shiftShown, expected);
}

TEST_F(PaperPage, WithCustomMarginsOffTheFieldsAreReadOnly) {
    std::vector<bool> state;
    Run({[](HWND sheet) {
             dlg::Click(dlg::CurrentPage(sheet), 1354);
             dlg::PressOk(sheet);
         },
         nullptr,
         [&](HWND nested) {
             HWND margins = OpenMargins(nested, false, kLetterRow);
             const auto look = [&] {
                 state.push_back((GetWindowLongW(GetDlgItem(margins, kLeftEdit), GWL_STYLE) &
                                  ES_READONLY) != 0);
                 state.push_back(dlg::Enabled(GetDlgItem(margins, kLeftSpin)));
             };
             look();
             dlg::Click(margins, 1658);
             look();
             dlg::PressOk(nested);
         }});
    EXPECT_EQ(state, (std::vector<bool>{true, false, false, true}));
}

// A margin typed in inches is kept in tenths of a millimetre: 0.50 inch is 12.7 mm, in the
// printer's array (this user may change the printer's settings) with 463 telling so, and shown
// in millimetres when the sheet opens again.
TEST_F(PaperPage, AMarginTypedInInchesIsStoredInTenthsOfAMillimetre) {
    std::u16string inchShown;
    const auto open = [](HWND sheet) {
        dlg::Click(dlg::CurrentPage(sheet), 1354);
        dlg::PressOk(sheet);
    };
    ASSERT_EQ(Run({open, nullptr,
                   [&](HWND nested) {
                       HWND margins = OpenMargins(nested, true, kLetterRow, true);
                       dlg::Type(GetDlgItem(margins, kLeftEdit), u"0.50");
                       dlg::Leave(GetDlgItem(margins, kLeftEdit));
                       inchShown = dlg::Text(margins, kLeftEdit);
                       dlg::PressOk(nested);
                   }}),
              IDOK);
    EXPECT_EQ(inchShown, u"0.50");
    EXPECT_EQ(ArrayMargins(kLetterCode), (std::vector<std::int32_t>{46, 46, 127, 46}));
    EXPECT_EQ(Setting(devmode_, setting::kCustomMargins), 1);
    EXPECT_EQ(Setting(devmode_, setting::kMarginOrientation), 0);
    std::u16string mmShown;
    Run({open, nullptr, [&](HWND nested) {
             HWND margins = OpenMargins(nested, true, kLetterRow);
             mmShown = dlg::Text(margins, kLeftEdit);
             dlg::PressCancel(nested);
         }});
    EXPECT_EQ(mmShown, u"12.7");
}

// A user who may not change the printer's settings keeps margins of his own: 463 says so, the
// printer's array stays as it was, and his next sheet shows what he typed.
TEST_F(PaperPage, WithoutTheRightToChangeThePrinterTheMarginsAreTheUsersOwn) {
    WCHAR user[257] = {};
    DWORD size = 257;
    ASSERT_TRUE(GetUserNameW(user, &size));
    ASSERT_EQ(plat::SetPrinterAccessRefused(u"Office", user, true), 0u);
    const auto open = [](HWND sheet) {
        dlg::Click(dlg::CurrentPage(sheet), 1354);
        dlg::PressOk(sheet);
    };
    ASSERT_EQ(Run({open, nullptr,
                   [&](HWND nested) {
                       HWND margins = OpenMargins(nested, true, kLetterRow);
                       dlg::Type(GetDlgItem(margins, kLeftEdit), u"20.0");
                       dlg::Leave(GetDlgItem(margins, kLeftEdit));
                       dlg::PressOk(nested);
                   }}),
              IDOK);
    EXPECT_EQ(Setting(devmode_, setting::kMarginOrientation), 1);
    EXPECT_EQ(ArrayMargins(kLetterCode), (std::vector<std::int32_t>{-1, -1, -1, -1}));
    std::u16string shown;
    const std::vector<BYTE> first = devmode_;
    Run({open, nullptr,
         [&](HWND nested) {
             HWND margins = OpenMargins(nested, false, kLetterRow);
             shown = dlg::Text(margins, kLeftEdit);
             dlg::PressCancel(nested);
         }},
        &first);
    EXPECT_EQ(shown, u"20.0");
}

// The defaults button puts 4.6 mm on every side of every paper; applied with custom margins on,
// the new array replaces the old one in one save, and 463 tells that the array holds them.
TEST_F(PaperPage, DefaultMarginsReplaceThePrintersArrayWhole) {
    {
        std::u16string name = u"Office";
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &rights));
        MarginHolder* holder = Usr_LoadMarginArray(admin);
        ASSERT_NE(holder, nullptr);
        const std::int32_t wide[4] = {100, 110, 120, 130};
        EXPECT_EQ(Usr_SetArrayMargin(admin, modelgen::kSampleLegal, wide, holder, 1), kMarginOk);
        EXPECT_EQ(Usr_SaveMarginArray(admin, holder), kMarginOk);
        Usr_FreeMarginArray(holder);
        ClosePrinter(admin);
    }
    ASSERT_EQ(ArrayMargins(modelgen::kSampleLegal),
              (std::vector<std::int32_t>{100, 110, 120, 130}));
    std::u16string legalShown;
    ASSERT_EQ(Run({[](HWND sheet) {
                       dlg::Click(dlg::CurrentPage(sheet), 1354);
                       dlg::PressOk(sheet);
                   },
                   nullptr,
                   [&](HWND nested) {
                       HWND margins = OpenMargins(nested, true, 1);
                       legalShown = dlg::Text(margins, kLeftEdit);
                       dlg::Click(margins, 1090);
                       if (!IsDlgButtonChecked(margins, 1658)) dlg::Click(margins, 1658);
                       dlg::PressOk(nested);
                   }}),
              IDOK);
    EXPECT_EQ(legalShown, u"12.0");
    EXPECT_EQ(ArrayMargins(modelgen::kSampleLegal), (std::vector<std::int32_t>{46, 46, 46, 46}));
    EXPECT_EQ(ArrayMargins(kLetterCode), (std::vector<std::int32_t>{46, 46, 46, 46}));
    EXPECT_EQ(Setting(devmode_, setting::kMarginOrientation), 0);
}

// A5 is 148 mm wide: with the right margin at 4.6 mm a left margin of 143.4 mm or more leaves
// no printable area; 150 mm is the top of the margins' range.
TEST_F(PaperPage, AMarginThatDoesNotFitIsRefusedWithItsMessage) {
    struct Case {
        const char16_t* typed;
        const char16_t* message;
        const char16_t* shownAfter;
    };
    const Case cases[] = {
        {u"143.3", nullptr, u"143.3"},
        {u"143.4", u"With these margins no printable area is left on the paper.", u"4.6"},
        {u"150.1", u"The value of Left Margin must lie between 0.0 and 150.0.", u"4.6"},
        {u"abc", u"The value of Left Margin must lie between 0.0 and 150.0.", u"4.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.typed));
        plat::ClearMessageBoxCalls();
        std::u16string shown;
        Run({[](HWND sheet) {
                 dlg::Click(dlg::CurrentPage(sheet), 1354);
                 dlg::PressCancel(sheet);
             },
             nullptr,
             [&](HWND nested) {
                 HWND margins = OpenMargins(nested, true, kA5Row);
                 dlg::Type(GetDlgItem(margins, kLeftEdit), c.typed);
                 dlg::Leave(GetDlgItem(margins, kLeftEdit));
                 shown = dlg::Text(margins, kLeftEdit);
                 dlg::PressCancel(nested);
             }});
        const auto boxes = plat::MessageBoxCalls();
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, u"Printer Settings");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(shown, c.shownAfter);
    }
}

TEST_F(PaperPage, ASpinStepThatLeavesNoPrintableAreaIsTakenBack) {
    std::vector<std::u16string> shown;
    Run({[](HWND sheet) {
             dlg::Click(dlg::CurrentPage(sheet), 1354);
             dlg::PressCancel(sheet);
         },
         nullptr,
         [&](HWND nested) {
             HWND margins = OpenMargins(nested, true, kA5Row);
             dlg::Type(GetDlgItem(margins, kLeftEdit), u"143.2");
             dlg::Leave(GetDlgItem(margins, kLeftEdit));
             dlg::ClickUpDown(GetDlgItem(margins, kLeftSpin), true);
             shown.push_back(dlg::Text(margins, kLeftEdit));
             plat::ClearMessageBoxCalls();
             dlg::ClickUpDown(GetDlgItem(margins, kLeftSpin), true);
             shown.push_back(dlg::Text(margins, kLeftEdit));
             dlg::PressCancel(nested);
         }});
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"143.3", u"143.3"}));
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"With these margins no printable area is left on the paper.");
}

TEST_F(PaperPage, TabAndDialogsArePicturedBeforeAndAfterAChange) {
    const LONG answer =
        Run({[](HWND sheet) {
                 HWND page = dlg::CurrentPage(sheet);
                 sheet_pictures::Save(page, "paper_tab_566_default");
                 dlg::Click(page, 1184);
                 sheet_pictures::Save(page, "paper_tab_566_zoom_by_hand");
                 dlg::Click(page, 1352);
                 dlg::Click(page, 1354);
                 dlg::PressOk(sheet);
             },
             [](HWND dialog) {
                 sheet_pictures::Save(dialog, "layout_16_default");
                 dlg::Click(dialog, 1515);
                 sheet_pictures::Save(dialog, "layout_16_poster");
                 dlg::Click(dialog, 1092);
             },
             [](HWND nested) {
                 sheet_pictures::Save(dlg::CurrentPage(nested), "output_size_14_default");
                 HWND size = dlg::CurrentPage(nested);
                 dlg::ChooseEntry(GetDlgItem(size, 1006), 1);
                 sheet_pictures::Save(size, "output_size_14_left_edge");
                 dlg::SelectTab(nested, 1);
                 HWND edge = dlg::CurrentPage(nested);
                 sheet_pictures::Save(edge, "edge_29_default");
                 dlg::Click(edge, 2786);
                 sheet_pictures::Save(edge, "edge_29_shift");
                 dlg::SelectTab(nested, 2);
                 HWND margins = dlg::CurrentPage(nested);
                 sheet_pictures::Save(margins, "margins_28_default");
                 dlg::Click(margins, 1658);
                 sheet_pictures::Save(margins, "margins_28_custom");
                 dlg::PressOk(nested);
             }});
    EXPECT_EQ(answer, IDOK);
}

// The same tab and margins with the Japanese user interface (UI language 1041, code page 932).
TEST_F(PaperPage, TabAndMarginsArePicturedInJapanese) {
    plat::SetLocale(plat::JapanLocale());
    const LONG answer =
        Run({[](HWND sheet) {
                 sheet_pictures::Save(dlg::CurrentPage(sheet), "paper_tab_566_1041");
                 dlg::Click(dlg::CurrentPage(sheet), 1354);
                 dlg::PressOk(sheet);
             },
             nullptr,
             [](HWND nested) {
                 HWND margins = OpenMargins(nested, true, kA5Row);
                 sheet_pictures::Save(margins, "margins_28_1041");
                 dlg::PressOk(nested);
             }});
    EXPECT_EQ(answer, IDOK);
}

}  // namespace

// The tab's printer picture is the settings summary's picture: made at the start in the place of
// the template's frame 3620, carrying its item for its paints.
TEST_F(PaperPage, ThePrinterPictureIsMadeInThePlaceOfItsFrame) {
    RECT picture{}, frame{};
    bool made = false, carriesItem = false;
    Run({[&](HWND sheet) {
             HWND page = dlg::CurrentPage(sheet);
             HWND summary = GetDlgItem(page, 1186);
             HWND placeholder = GetDlgItem(page, kSummaryPlaceControl);
             made = summary && placeholder;
             if (made) {
                 GetWindowRect(summary, &picture);
                 GetWindowRect(placeholder, &frame);
                 carriesItem = GetPropW(summary, kPictureItemProperty) != nullptr;
             }
             dlg::PressCancel(sheet);
         },
         nullptr, nullptr});
    ASSERT_TRUE(made);
    EXPECT_TRUE(EqualRect(&picture, &frame));
    EXPECT_FALSE(IsRectEmpty(&picture));
    EXPECT_TRUE(carriesItem);
}

namespace {

// Two own favorites of the sample printer, "Wide" (number 5) with its own Letter margins in the
// portrait caller order and "Plain" (number 6) without; listed in that order.
void StoreTwoFavorites(const std::int32_t wide[4]) {
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &rights));
    ModelHandle* model = Ddd_OpenModel(printer);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> settings(kSettingsContainerSize);
    ASSERT_EQ(Ddm_FillDefaults(model, settings.data(), nullptr, u"Office"), 1);
    Ddm_SetValueOfType(settings.data(), nullptr, setting::kCustomMargins, kDdmByte, 1);
    const DWORD own = 1;
    EXPECT_EQ(Usr_WriteFavorite(printer, model, 5, settings.data(), u"Wide", u"", &own), 1);
    EXPECT_EQ(Usr_WriteFavorite(printer, model, 6, settings.data(), u"Plain", u"", &own), 1);
    const WORD index[] = {5, 6};
    EXPECT_EQ(Usr_WriteFavoriteIndex(printer, model, index, 2), 1);
    EXPECT_EQ(Usr_WriteFavoriteMargin(printer, model, 5, 1, u"1", wide), 1);
    EXPECT_EQ(Usr_WriteFavoriteMarginCount(printer, model, 5, 1), 1);
    Ddd_CloseModel(model);
    ClosePrinter(printer);
}

}  // namespace

// A favorite chosen on the Main page brings its Letter margins: the margin page shows them
// before the OK writes them; when the margin page itself is applied, what it wrote stands and
// the favorite's margins are not written over it at the OK.
TEST_F(PaperPage, AChosenFavoritesMarginsAreShownByTheMarginPageAndGiveWayToItsApply) {
    const std::int32_t wide[4] = {100, 110, 120, 130};
    StoreTwoFavorites(wide);
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "margin page applied" : "margin page cancelled");
        std::u16string shown;
        ASSERT_EQ(Run({[](HWND sheet) {
                           dlg::SelectTab(sheet, 0);
                           HWND combo = GetDlgItem(dlg::CurrentPage(sheet), 1013);
                           dlg::ChooseEntry(combo, 1);
                           dlg::ChooseEntry(combo, 0);
                           dlg::SelectTab(sheet, kPaperTab);
                           dlg::Click(dlg::CurrentPage(sheet), 1354);
                           dlg::PressOk(sheet);
                       },
                       nullptr,
                       [&](HWND nested) {
                           HWND margins = OpenMargins(nested, false, kLetterRow);
                           shown = dlg::Text(margins, kLeftEdit);
                           if (!edited) {
                               dlg::PressCancel(nested);
                               return;
                           }
                           dlg::Type(GetDlgItem(margins, kLeftEdit), u"20.0");
                           dlg::Leave(GetDlgItem(margins, kLeftEdit));
                           dlg::PressOk(nested);
                       }}),
                  IDOK);
        EXPECT_EQ(shown, u"12.0");
        const std::vector<std::int32_t> typed = {100, 110, 200, 130};
        EXPECT_EQ(ArrayMargins(kLetterCode),
                  edited ? typed : std::vector<std::int32_t>(wide, wide + 4));
    }
}
