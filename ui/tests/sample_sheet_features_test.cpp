// What the sample model's account, tray and user-size features give the printer's own sheets
// (opened through vqprnui's exports as the spooler and an application open them): the Account
// page's lists and the owner's details it stores, the Options page's trays, the user-defined
// size through the value range dialog, and the tray offers of the paper dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "control_rows.h"
#include "core/model/model_file.h"
#include "core/services/sheet_services.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/printer_id.h"
#include "core/storage/printer_record.h"
#include "dialog_helpers.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "plat/windows_script.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "sheet_pictures.h"
#include "vqprnui_fixture.h"
#include "win/commctrl.h"
#include "win/printer_ui.h"
#include "win/prsht.h"

namespace {

std::u16string Chosen(HWND combo) {
    const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (row < 0) return u"<none>";
    WCHAR text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    return text;
}

int RowOf(HWND combo, const std::u16string& text) {
    const std::vector<std::u16string> texts = ctl::ComboRows(combo);
    const auto at = std::find(texts.begin(), texts.end(), text);
    return at == texts.end() ? -1 : static_cast<int>(at - texts.begin());
}

void TypeAndLeave(HWND dialog, int id, std::u16string_view text) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    dlg::Type(edit, text);
    dlg::Leave(edit);
}

SheetSession* SessionOf(HWND sheet) {
    return reinterpret_cast<SheetSession*>(GetWindowLongPtrW(dlg::Page(sheet, 0), DWLP_USER));
}

class SampleSheets : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(GiveOfficeItsId());
    }
    // The printer-level record as the device sheet stored it.
    std::vector<BYTE> Stored() {
        std::vector<BYTE> record(kPrinterDataRecordSize);
        ModelHandle* model = Ddd_OpenModel(printer_);
        EXPECT_EQ(Prd_LoadPrinterData(printer_, record.data(), model), 1);
        Ddd_CloseModel(model);
        return record;
    }
    static LONG Number(std::vector<BYTE>& record, WORD ddmid) {
        LONG value = -1;
        Ddm_GetInt(ddmid, nullptr, record.data(), &value);
        return value;
    }
    static std::u16string Text(std::vector<BYTE>& record, WORD ddmid) {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG value = 0;
        if (Ddm_GetValue(ddmid, nullptr, record.data(), &type, &length, &value) != kDdmOk ||
            type != kDdmText)
            return u"<none>";
        const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(&value));
        return text ? text : u"<none>";
    }
    static LONG Current(HWND sheet, WORD ddmid) {
        const SheetSession* session = SessionOf(sheet);
        LONG value = -1;
        Ddm_GetInt(ddmid, session->current.settings, session->current.printerData, &value);
        return value;
    }
};

// The Account page lists the model's owner modes, sets, accounts and pass-through choices; a
// typed owner is shown and stored once the mode asks for one, its password only protected.
TEST_F(SampleSheets, TheAccountPageOffersTheModelsChoicesAndStoresATypedOwner) {
    std::vector<std::u16string> modes, sets, accounts, passThrough;
    bool nameOnBefore = true, nameOnAfter = false, passwordOnAfter = false;
    ASSERT_TRUE(Device([&](HWND sheet, const plat::ModalCall&) {
        HWND account = dlg::Page(sheet, 0);
        modes = ctl::ComboRows(GetDlgItem(account, 1061));
        sets = ctl::ComboRows(GetDlgItem(account, 3474));
        accounts = ctl::ComboRows(GetDlgItem(account, 1063));
        passThrough = ctl::ComboRows(GetDlgItem(account, 3483));
        // The login name (mode 0) is not used by this model (capability bit 24 clear), and
        // the account fields are off: nothing to type.
        nameOnBefore = dlg::Enabled(GetDlgItem(account, 1343));
        sheet_pictures::Save(account, "sample_tab5_default");
        dlg::Click(account, 3484);
        dlg::ChooseEntry(GetDlgItem(account, 1061),
                         RowOf(GetDlgItem(account, 1061), u"Specified User Name"));
        nameOnAfter =
            dlg::Visible(GetDlgItem(account, 1343)) && dlg::Enabled(GetDlgItem(account, 1343));
        passwordOnAfter = dlg::Enabled(GetDlgItem(account, 1347));
        TypeAndLeave(account, 1343, u"alice");
        TypeAndLeave(account, 1347, u"s3cret");
        sheet_pictures::Save(account, "sample_tab5_changed");
        dlg::PressOk(sheet);
    }));
    EXPECT_EQ(modes, (std::vector<std::u16string>{u"Login User Name", u"Specified User Name"}));
    EXPECT_EQ(sets, (std::vector<std::u16string>{u"Shared Details", u"My Details"}));
    EXPECT_EQ(accounts,
              (std::vector<std::u16string>{u"None", u"Department Code", u"Account Code"}));
    EXPECT_EQ(passThrough, (std::vector<std::u16string>{u"Off", u"On"}));
    EXPECT_FALSE(nameOnBefore);
    EXPECT_TRUE(nameOnAfter);
    EXPECT_TRUE(passwordOnAfter);

    std::vector<BYTE> stored = Stored();
    EXPECT_EQ(Number(stored, 5203), 1);
    EXPECT_EQ(Number(stored, 5127), 7);
    EXPECT_EQ(Text(stored, 5121), u"alice");
    // Never in plain form: the plain setting stays empty, the protected one holds another text.
    EXPECT_EQ(Text(stored, 5152), u"");
    EXPECT_NE(Text(stored, 5160), u"");
    EXPECT_EQ(Text(stored, 5160).find(u"s3cret"), std::u16string::npos);
}

// The variant page (capability bit 25) opens the details of the chosen set; the second user's
// password empties and locks with its user.
TEST_F(SampleSheets, TheAccountDetailsOfTheVariantFollowTheirSet) {
    const modelgen::SampleModel sample = modelgen::BuildSampleModel(false, {1u << 25, 0});
    std::string folder = plat::ToUtf8(std::u16string(plat::kDriverFolder).substr(3));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    WriteDriveFile(folder + sample.modelFileName,
                   std::string(sample.model.begin(), sample.model.end()));
    bool opened = false, buttonOn = false, secondOnWithUser = false, secondOnEmpty = true;
    std::vector<std::u16string> modes;
    ASSERT_TRUE(Device([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3520") {
            opened = true;
            modes = ctl::ComboRows(GetDlgItem(window, 1061));
            TypeAndLeave(window, 3531, u"bob");
            secondOnWithUser = dlg::Enabled(GetDlgItem(window, 3532));
            TypeAndLeave(window, 3532, u"pw");
            sheet_pictures::Save(window, "sample_dialog47_changed");
            TypeAndLeave(window, 3531, u"");
            secondOnEmpty = dlg::Enabled(GetDlgItem(window, 3532));
            dlg::Click(window, 3534);
            return;
        }
        HWND variant = dlg::Page(window, 0);
        sheet_pictures::Save(variant, "sample_tab46_default");
        dlg::Click(variant, 3484);
        buttonOn = dlg::Enabled(GetDlgItem(variant, 3581));
        sheet_pictures::Save(variant, "sample_tab46_changed");
        dlg::Click(variant, 3581);
        dlg::PressOk(window);
    }));
    EXPECT_TRUE(buttonOn);
    ASSERT_TRUE(opened);
    EXPECT_EQ(modes, (std::vector<std::u16string>{u"Login User Name", u"Specified User Name"}));
    EXPECT_TRUE(secondOnWithUser);
    EXPECT_FALSE(secondOnEmpty);
    std::vector<BYTE> stored = Stored();
    EXPECT_EQ(Text(stored, 5179), u"");
    EXPECT_EQ(Text(stored, 5181), u"");
}

// The Options page lists the model's trays and shows the chosen tray's paper, direction and
// type; a user-defined type binds its name, another type leaves the name empty and locked.
TEST_F(SampleSheets, TheOptionsPageShowsEachTraysSettings) {
    std::vector<std::u16string> trays, firstTray, secondTray, firstPapers;
    LONG shown = 0;
    bool nameOn = true;
    std::u16string nameAfterPlain = u"?";
    ASSERT_TRUE(Device([&](HWND sheet, const plat::ModalCall&) {
        dlg::SelectTab(sheet, 1);
        HWND options = dlg::Page(sheet, 1);
        HWND list = GetDlgItem(options, 1739);
        trays = ctl::ListRows(list);
        firstTray = {Chosen(GetDlgItem(options, 1743)), Chosen(GetDlgItem(options, 1744)),
                     Chosen(GetDlgItem(options, 1741))};
        sheet_pictures::Save(options, "sample_tab6_default");
        // A size of the device's own (275) is the device's to set: while the tray holds
        // another, the value is disabled, and the combo leaves disabled values out.
        firstPapers = ctl::ComboRows(GetDlgItem(options, 1743));
        // The third tray (code 3) gets the user type 1 and a landscape feed.
        dlg::ChooseEntry(list, 2);
        shown = Current(sheet, 8208);
        dlg::ChooseEntry(GetDlgItem(options, 1744), 1);
        dlg::ChooseEntry(GetDlgItem(options, 1741),
                         RowOf(GetDlgItem(options, 1741), u"User Type 1"));
        secondTray = {Chosen(GetDlgItem(options, 1743)), Chosen(GetDlgItem(options, 1744)),
                      Chosen(GetDlgItem(options, 1741))};
        nameOn = dlg::Enabled(GetDlgItem(options, 1752));
        sheet_pictures::Save(options, "sample_tab6_changed");
        dlg::ChooseEntry(GetDlgItem(options, 1741), RowOf(GetDlgItem(options, 1741), u"Plain"));
        nameAfterPlain = dlg::Text(options, 1752);
        dlg::ChooseEntry(GetDlgItem(options, 1741),
                         RowOf(GetDlgItem(options, 1741), u"User Type 1"));
        dlg::PressOk(sheet);
    }));
    EXPECT_EQ(trays, (std::vector<std::u16string>{u"Tray 1", u"Tray 2", u"Tray 3 (L)"}));
    EXPECT_EQ(firstTray, (std::vector<std::u16string>{u"A4", u"Short Edge", u"Plain"}));
    EXPECT_EQ(firstPapers,
              (std::vector<std::u16string>{u"A4", u"Letter", u"Legal", u"Executive", u"A3", u"A5",
                                           u"Custom1 210 x 297 mm", u"Not Recognized"}));
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(secondTray, (std::vector<std::u16string>{u"A4", u"Long Edge", u"User Type 1"}));
    // The name is the device's to give: shown, never edited here.
    EXPECT_FALSE(nameOn);
    EXPECT_EQ(nameAfterPlain, u"");
    // Tray code 3 stands in row 1 of the tray table: settings 6146, 6161, 6176.
    std::vector<BYTE> stored = Stored();
    EXPECT_EQ(Number(stored, 6161), 2);
    EXPECT_EQ(Number(stored, 6176), 13);
    EXPECT_EQ(Number(stored, 6160), 1);
    EXPECT_EQ(Number(stored, 6175), 1);
}

// Paper size 256 in the paper dialog opens the value range dialog: an upper value below the
// lower is refused with its message and not stored; equal values pass, and OK keeps the pair.
TEST_F(SampleSheets, TheUserSizeOpensTheRangeDialogWhichStoresItsPair) {
    bool rangeOpened = false;
    std::u16string userEntry;
    std::vector<std::u16string> boxes;
    LONG width = -1, length = -1, paper = -1;
    plat::SetMessageBoxScript([&](const plat::MessageBoxCall& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    const LONG answer = Document([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3790") {
            rangeOpened = true;
            sheet_pictures::Save(window, "sample_dialog55_default");
            dlg::Click(window, 3804);  // millimetres
            TypeAndLeave(window, 3791, u"200.0");
            TypeAndLeave(window, 3792, u"150.0");
            sheet_pictures::Save(window, "sample_dialog55_refused");
            TypeAndLeave(window, 3792, u"200.0");
            dlg::Click(window, 1092);
            return;
        }
        if (call.templateName == u"#3731") {
            HWND combo = GetDlgItem(window, 1006);
            // The entry names the size it has: "User Size 210 x 297 mm".
            userEntry = ctl::ComboRows(combo).back();
            dlg::ChooseEntry(combo, static_cast<int>(ctl::ComboRows(combo).size()) - 1);
            sheet_pictures::Save(window, "sample_dialog53_user_size");
            dlg::Click(window, 1092);
            return;
        }
        if (call.kind != plat::ModalKind::PropertySheet) {
            dlg::Click(window, IDCANCEL);
            return;
        }
        dlg::Click(dlg::Page(window, 0), 3855);
        width = Current(window, setting::kUserPaperWidth);
        length = Current(window, setting::kUserPaperLength);
        paper = Current(window, setting::kPaperSize);
        dlg::PressOk(window);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(userEntry, u"User Size 210 x 297 mm");
    EXPECT_TRUE(rangeOpened);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"The maximum length must not be less than the minimum length.");
    EXPECT_EQ(paper, 256);
    EXPECT_EQ(width, 2000);
    EXPECT_EQ(length, 2000);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(output_.data())->dmPaperSize, DMPAPER_USER);
}

// The bypass tray's button in the paper dialog first offers the bypass tray as the paper
// source: No leaves the source, Yes sets it, and a source already on the bypass tray is not
// asked about again. The settings dialog opens each time.
TEST_F(SampleSheets, TheBypassButtonOffersItsTrayFirst) {
    std::vector<std::u16string> questions;
    std::vector<int> answers = {IDNO, IDYES};
    plat::SetMessageBoxScript([&](const plat::MessageBoxCall& box) {
        questions.push_back(box.text);
        const int answer = answers.empty() ? IDNO : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return answer;
    });
    std::vector<LONG> sources;
    int settingsOpened = 0;
    Document([&](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3731") {
            for (int n = 0; n < 3; ++n) {
                dlg::Click(window, 2832);
                sources.push_back(
                    static_cast<LONG>(SendDlgItemMessageW(window, 1016, CB_GETCURSEL, 0, 0)));
            }
            sheet_pictures::Save(window, "sample_dialog53_bypass");
            dlg::Click(window, 1092);
            return;
        }
        if (call.kind != plat::ModalKind::PropertySheet) {
            ++settingsOpened;
            dlg::Click(window, IDCANCEL);
            return;
        }
        dlg::Click(dlg::Page(window, 0), 3855);
        sources.push_back(Current(window, 265));
        dlg::PressOk(window);
    });
    const std::u16string question =
        u"The bypass tray settings apply when Paper Source is \"Bypass Tray\". Set Paper "
        u"Source to \"Bypass Tray\" now?";
    EXPECT_EQ(questions, (std::vector<std::u16string>{question, question}));
    EXPECT_EQ(settingsOpened, 3);
    // The combo's rows follow the model's order: Auto Select, Tray 1-3, Bypass Tray.
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0], 0);
    EXPECT_EQ(sources[1], 4);
    EXPECT_EQ(sources[2], 4);
    EXPECT_EQ(sources[3], modelgen::kSampleBypass);
}

}  // namespace

namespace {

// The tab whose page answers the dialog index `index`, selected; -1 when the sheet has none.
int SelectPageOfIndex(HWND sheet, int index) {
    constexpr UINT kQueryIndex = 2529;
    const LRESULT count =
        SendMessageW(GetDlgItem(sheet, IDC_PS_TABCONTROL), TCM_GETITEMCOUNT, 0, 0);
    for (int n = 0; n < count; ++n) {
        dlg::SelectTab(sheet, n);
        int shown = -1;
        SendMessageW(dlg::Page(sheet, n), kQueryIndex, 0, reinterpret_cast<LPARAM>(&shown));
        if (shown == index) return n;
    }
    return -1;
}

}  // namespace

// Page 13's feature list offers the scale switch: chosen, it shows the scale with its labels,
// usable only once the switch is on; a typed scale is stored.
TEST_F(SampleSheets, Page13OffersTheScaleSwitch) {
    struct Seen {
        std::vector<std::u16string> rows;
        bool shownOff = false, usableOff = true, shownOn = false, usableOn = false;
        std::u16string scaleText;
        LONG stored = -1, switchStored = -1;
    } seen;
    Document([&](HWND sheet, const plat::ModalCall&) {
        const int tab = SelectPageOfIndex(sheet, 13);
        ASSERT_GE(tab, 0);
        HWND page = dlg::Page(sheet, tab);
        HWND list = GetDlgItem(page, 3300);
        seen.rows = ctl::ListRows(list);
        // Each row reads the setting's name, a tab and its value.
        const auto at = std::find(seen.rows.begin(), seen.rows.end(), u"Scaling\tOff");
        ASSERT_NE(at, seen.rows.end());
        dlg::ChooseEntry(list, static_cast<int>(at - seen.rows.begin()));
        HWND edit = GetDlgItem(page, 1010);
        seen.shownOff = dlg::Visible(edit);
        seen.usableOff = dlg::Enabled(edit);
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("page13_sample_scaling")));
        HWND combo = GetDlgItem(page, 3303);
        const int on = RowOf(combo, u"On");
        ASSERT_GE(on, 0);
        dlg::ChooseEntry(combo, on);
        seen.shownOn = dlg::Visible(edit);
        seen.usableOn = dlg::Enabled(edit);
        seen.scaleText = dlg::Text(page, 1010);
        TypeAndLeave(page, 1010, u"150");
        EXPECT_TRUE(plat::WriteWindowPng(sheet, sheet_pictures::Path("page13_sample_scale_150")));
        seen.stored = Current(sheet, 11);
        seen.switchStored = Current(sheet, 1324);
        dlg::PressCancel(sheet);
    });
    EXPECT_TRUE(seen.shownOff);
    EXPECT_FALSE(seen.usableOff);
    EXPECT_TRUE(seen.shownOn);
    EXPECT_TRUE(seen.usableOn);
    EXPECT_EQ(seen.scaleText, u"100");
    EXPECT_EQ(seen.stored, 150);
    EXPECT_EQ(seen.switchStored, 1);

    // The same tab for a Japanese user, pictured.
    plat::SetLocale(plat::JapanLocale());
    Document([&](HWND sheet, const plat::ModalCall&) {
        const int tab = SelectPageOfIndex(sheet, 13);
        ASSERT_GE(tab, 0);
        EXPECT_TRUE(
            plat::WriteWindowPng(sheet, sheet_pictures::Path("page13_sample_scaling_1041")));
        dlg::PressCancel(sheet);
    });
    plat::SetLocale(plat::UnitedStatesLocale());
}

// The density page of the Image quality tab: the curves are off, every row of each colour shows
// code 0 (four cells); switched on, a row typed as code 3 is stored as the seventh cell's bit of
// its byte (64 on base 1) and code -4 as no bit of its byte at all, while the row left alone keeps
// the default's bit (2048, the fourth cell on base 256).
TEST_F(SampleSheets, TheDensityPageShowsAndStoresTheModelsRows) {
    struct Seen {
        bool nested = false;
        LRESULT checked = -1;
        std::vector<std::u16string> colours, codes, cyanCodes;
        LONG inUse = -1, row0 = -1, row1 = -1, row2 = -1;
    } seen;
    Document([&](HWND window, const plat::ModalCall& call) {
        if (call.kind == plat::ModalKind::PropertySheet && seen.nested) {
            HWND page = dlg::CurrentPage(window);
            seen.checked = SendMessageW(GetDlgItem(page, 1227), BM_GETCHECK, 0, 0);
            seen.colours = ctl::ListRows(GetDlgItem(page, 1228));
            for (int id : {2600, 2601, 2602})
                seen.codes.push_back(dlg::Text(page, id));
            EXPECT_TRUE(
                plat::WriteWindowPng(window, sheet_pictures::Path("quality_density_sample")));
            dlg::Click(page, 1227);
            dlg::ChooseEntry(GetDlgItem(page, 1228), 1);
            for (int id : {2600, 2601, 2602})
                seen.cyanCodes.push_back(dlg::Text(page, id));
            TypeAndLeave(page, 2600, u"3");
            TypeAndLeave(page, 2602, u"-4");
            EXPECT_TRUE(plat::WriteWindowPng(
                window, sheet_pictures::Path("quality_density_sample_changed")));
            const SheetSession* session =
                reinterpret_cast<SheetSession*>(GetWindowLongPtrW(page, DWLP_USER));
            Ddm_GetInt(1315, session->current.settings, session->current.printerData, &seen.inUse);
            Ddm_GetInt(392, session->current.settings, session->current.printerData, &seen.row0);
            Ddm_GetInt(393, session->current.settings, session->current.printerData, &seen.row1);
            Ddm_GetInt(394, session->current.settings, session->current.printerData, &seen.row2);
            dlg::PressCancel(window);
            return;
        }
        const int tab = SelectPageOfIndex(window, 3);
        ASSERT_GE(tab, 0);
        seen.nested = true;
        dlg::Click(dlg::Page(window, tab), 1091);
        dlg::PressCancel(window);
    });
    EXPECT_EQ(seen.checked, BST_UNCHECKED);
    EXPECT_EQ(seen.colours,
              (std::vector<std::u16string>{u"Black", u"Cyan", u"Magenta", u"Yellow"}));
    EXPECT_EQ(seen.codes, (std::vector<std::u16string>{u"0", u"0", u"0"}));
    EXPECT_EQ(seen.cyanCodes, (std::vector<std::u16string>{u"0", u"0", u"0"}));
    EXPECT_EQ(seen.inUse, 1);
    EXPECT_EQ(seen.row0, 64);
    EXPECT_EQ(seen.row1, 2048);
    EXPECT_EQ(seen.row2, 0);
}
