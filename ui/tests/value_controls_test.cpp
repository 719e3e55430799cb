// The default behaviours of bound lists, combo boxes, value notes and value pictures on a page
// of the fixture sheet, driven as a user drives them: entries chosen, keys pressed, the sheet's
// refresh after a change, palettes announced. The settings are the sample model's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "core/services/config_file.h"
#include "core/services/sys_locks.h"
#include "modelgen/sample_model.h"
#include "plat/gdi_dc_paint.h"
#include "sheet_fixture.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/picture_port.h"
#include "ui/controls/push_buttons.h"
#include "ui/sheet/control_port.h"
#include "win/gdi_bitmaps.h"

namespace {

constexpr int kValuePage = 30;
constexpr WORD kValueTemplate = 9130;
constexpr int kStapleList = 3401;
constexpr int kColourList = 3411;
constexpr int kNote = 3441;
constexpr int kOptionList = 3421;
constexpr int kResolutionCombo = 3431;
constexpr int kPicture = 3451;
constexpr int kSizedPicture = 3452;
constexpr int kTrayList = 3461;

constexpr SettingBinding kStapleBinding[] = {{setting::kStaple, 3}};
constexpr SettingBinding kColourBinding[] = {{setting::kColorMode, 3}};
constexpr SettingBinding kOptionBindings[] = {{setting::kBanner, 3}, {setting::kOutputBin, 3}};
constexpr SettingBinding kResolutionBinding[] = {{setting::kResolution, 3}};
constexpr SettingBinding kTrayBinding[] = {{setting::kInputTray, 3}};

constexpr ListControlData kStapleData{kListOfValues, 0, 0, kListStateIcons, nullptr, {}, nullptr};
constexpr ListControlData kColourData{kListOfValues, 0, 0, 0, nullptr, {}, nullptr};
constexpr ListControlData kOptionData{kListOfSettings,
                                      kListTextName | kListTextValue,
                                      75,
                                      kListStepOnDoubleClick | kListOnOff,
                                      nullptr,
                                      {},
                                      nullptr};
constexpr ListControlData kResolutionData{kListOfValues, 0,  0,      kListColourSwatch,
                                          nullptr,       {}, nullptr};
constexpr ValueNoteData kNoteData{nullptr};
constexpr ValuePictureData kPictureData{1, kRepaintAppliesState, 0};
constexpr ValuePictureData kSizedData{0, 0, 0};

constexpr DialogItem kValueItems[] = {
    {kStapleList, 1, kStapleBinding, kControlList, nullptr, &kStapleData, -3, -3, nullptr},
    {kColourList, 1, kColourBinding, kControlList, nullptr, &kColourData, -3, -3, nullptr},
    {kOptionList, 2, kOptionBindings, kControlList, nullptr, &kOptionData, -3, -3, nullptr},
    {kResolutionCombo, 1, kResolutionBinding, kControlCombo, nullptr, &kResolutionData, -3, -3,
     nullptr},
    {kNote, 1, kColourBinding, kControlValueNote, nullptr, &kNoteData, -3, -3, nullptr},
    {kPicture, 1, kColourBinding, kControlValuePicture, nullptr, &kPictureData, -3, -3, nullptr},
    {kSizedPicture, 1, kColourBinding, kControlValuePicture, nullptr, &kSizedData, -3, -3, nullptr},
    {kTrayList, 1, kTrayBinding, kControlList, nullptr, &kStapleData, -3, -3, nullptr},
};
constexpr int kNoteItem = 4;
constexpr DialogLayout kValueLayout = {kValueItems, 8, kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kValueDescriptor = {
    kValueTemplate, fixture::Procedure<kValuePage, kKindTabPage>, kValuePage, -3, 0, nullptr, 0};
const DialogEntry kValueEntry = {kValuePage, &kValueLayout, &kValueDescriptor};

std::vector<std::u16string> ListRows(HWND list) {
    std::vector<std::u16string> rows;
    for (LRESULT n = 0; n < SendMessageW(list, LB_GETCOUNT, 0, 0); ++n) {
        WCHAR text[128] = {};
        SendMessageW(list, LB_GETTEXT, n, reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}
std::u16string ListSelected(HWND list) {
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (row < 0) return u"";
    WCHAR text[128] = {};
    SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
}
int ListRow(HWND list, const char16_t* text) {
    return static_cast<int>(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text)));
}

// What the value picture's control was sent, counted below its behaviour.
struct PaintCount {
    WNDPROC previous = nullptr;
    int paints = 0;
};
PaintCount g_paint;
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && ++g_paint.paints > 20) {
        // A picture that keeps asking for paint: stop it so the test can report it.
        ValidateRect(window, nullptr);
        return 0;
    }
    return CallWindowProcW(g_paint.previous, window, message, wParam, lParam);
}

// Icons and palettes for the colour mode's values, as a model's 256-colour pictures give
// them: value n is drawn in colours[n].
void GiveColourPictures(OptionList* list) {
    const COLORREF colours[] = {RGB(0, 160, 0), RGB(128, 128, 128), RGB(200, 0, 0)};
    for (LONG n = 0; n < list->count && n < 3; ++n) {
        std::vector<BYTE> mask(32 * 32 / 8, 0);
        std::vector<DWORD> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inside = x > 3 && x < 28 && y > 3 && y < 28;
                const COLORREF c = inside ? colours[n] : RGB(255, 255, 255);
                pixels[y * 32 + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        list->items[n].icon =
            CreateIcon(nullptr, 32, 32, 1, 32, mask.data(), reinterpret_cast<BYTE*>(pixels.data()));
        std::vector<BYTE> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = 2;
        palette->palPalEntry[0] = {GetRValue(colours[n]), GetGValue(colours[n]),
                                   GetBValue(colours[n]), 0};
        reinterpret_cast<PALETTEENTRY*>(palette->palPalEntry)[1] = {255, 255, 255, 0};
        list->items[n].palette = CreatePalette(palette);
    }
}

// Replaces a value's text with an owned copy of `text`.
void SetValueText(OptionList* list, LONG n, const std::u16string& text) {
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    GlobalFree(list->items[n].text);
    list->items[n].text = copy;
}

class ValueControls : public SheetTest {
  public:
    LONG Now(WORD ddmid) const { return Current(ddmid); }

  protected:
    void SetUp() override {
        SheetTest::SetUp();
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kValueEntry};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
        Set(setting::kColorMode, 1);  // Grayscale: second value, last in sorted order
        g_paint = {};
    }
    void Set(WORD ddmid, USHORT value) {
        for (SettingsSnapshot* s : {&session_->current, &session_->saved})
            ASSERT_EQ(
                Ddm_SetValue(ddmid, s->settings, s->printerData, kDdmUint16, sizeof value, &value),
                kDdmOk);
    }
    INT_PTR RunPage(plat::DialogScript script) {
        return RunPages({&kValueDescriptor}, std::move(script));
    }
};

}  // namespace

TEST(ControlTypes, EveryBoundTypeHasItsBehaviourAndNoOtherTypeHasOne) {
    struct Case {
        WORD type;
        ItemHandler behaviour;
    } cases[] = {
        {0, nullptr},
        {1, Ctl_ComboBehaviour},
        {2, Ctl_ListBoxBehaviour},
        {3, nullptr},
        {4, Ctl_EditBehaviour},
        {5, Ctl_RadioGroupBehaviour},
        {6, Ctl_PushButtonBehaviour},
        {7, Ctl_CheckBoxBehaviour},
        {8, Ctl_ScrollBarBehaviour},
        {9, Ctl_SpinBehaviour},
        {10, Ctl_LabelBehaviour},
        {11, Ctl_ValueNoteBehaviour},
        {12, Ctl_TrackbarBehaviour},
        {13, Ctl_ValuePictureBehaviour},
        {14, Ctl_PictureBehaviour},
        {15, Ctl_ConstraintStateBehaviour},
        {16, nullptr},
        {0xFFFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Ctl_FindControlType(c.type), c.behaviour);
    }
}

// State 15 dims a generic control and a combo box but leaves an edit field usable; 14 dims a
// combo box and makes an edit field read-only.
TEST(ControlStates, EachHelperShowsAStateAsItsControlNeeds) {
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    const auto child = [&](const char16_t* kind, DWORD style, int id) {
        return CreateWindowExW(0, kind, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 20, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND button = child(u"Button", BS_PUSHBUTTON, 10);
    HWND combo = child(u"ComboBox", CBS_DROPDOWNLIST, 11);
    HWND edit = child(u"Edit", ES_READONLY, 12);
    struct Seen {
        bool visible, enabled, readOnly;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](HWND w) {
        return Seen{IsWindowVisible(w) != 0, IsWindowEnabled(w) != 0,
                    (GetWindowLongW(w, GWL_STYLE) & ES_READONLY) != 0};
    };
    struct Case {
        SHORT state;
        Seen generic, combo, edit;
    } cases[] = {
        {0, {true, true, false}, {true, true, false}, {true, true, false}},
        {1, {true, false, false}, {true, false, false}, {true, false, false}},
        {6, {false, false, false}, {false, false, false}, {false, false, false}},
        {14, {true, true, false}, {true, false, false}, {true, true, true}},
        {15, {true, false, false}, {true, false, false}, {true, true, false}},
        {3, {true, true, false}, {true, true, false}, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Each case starts from the opposite of the usual: hidden, dimmed and read-only.
        for (HWND w : {button, combo, edit}) {
            ShowWindow(w, SW_HIDE);
            EnableWindow(w, FALSE);
        }
        SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
        ShowWindow(parent, SW_SHOW);
        EXPECT_EQ(Ctl_ApplyState(button, c.state), 1);
        EXPECT_EQ(Ctl_ApplyComboState(combo, c.state), 1);
        EXPECT_EQ(Ctl_ApplyEditState(edit, 12, c.state), 1);
        EXPECT_EQ(seen(button), c.generic);
        EXPECT_EQ(seen(combo), c.combo);
        EXPECT_EQ(seen(edit), c.edit);
    }
    EXPECT_EQ(Ctl_ApplyState(nullptr, 0), 0);
    EXPECT_EQ(Ctl_ApplyEditState(nullptr, 12, 0), 0);
    DestroyWindow(parent);
}

// At activation each list offers its setting's values (or one entry per setting) and selects
// the current one: the sorted list by its text, the unsorted ones by position. Entries carry
// their icon or colour.
TEST_F(ValueControls, ListsOfferTheValuesAndSelectTheCurrentOne) {
    Set(setting::kInputTray, modelgen::kSampleTray2);
    static std::vector<std::vector<std::u16string>> rows;
    static std::vector<std::u16string> selected;
    static std::vector<LRESULT> data;
    rows.clear();
    selected.clear();
    data.clear();
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        for (int id : {kStapleList, kColourList, kOptionList, kTrayList}) {
            rows.push_back(ListRows(GetDlgItem(page, id)));
            selected.push_back(ListSelected(GetDlgItem(page, id)));
        }
        HWND combo = GetDlgItem(page, kResolutionCombo);
        for (LRESULT n = 0; n < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++n)
            data.push_back(SendMessageW(combo, CB_GETITEMDATA, n, 0));
        HWND options = GetDlgItem(page, kOptionList);
        for (LRESULT n = 0; n < 2; ++n)
            data.push_back(SendMessageW(options, LB_GETITEMDATA, n, 0));
        dlg::PressCancel(sheet);
    });
    // Stapling needs a finisher, which the printer lacks: its positions are disabled and left
    // out. The colour modes are sorted, Grayscale selected by its text.
    EXPECT_EQ(rows, (std::vector<std::vector<std::u16string>>{
                        {u"Off"},
                        {u"Auto Color", u"Color", u"Grayscale"},
                        {u"Banner Page\tOff", u"Output Tray\tCenter Tray"},
                        {u"Auto Select", u"Tray 1", u"Tray 2", u"Tray 3 (L)", u"Bypass Tray"}}));
    EXPECT_EQ(selected,
              (std::vector<std::u16string>{u"Off", u"Grayscale", u"Banner Page\tOff", u"Tray 2"}));
    // The resolution's swatches are its values as colours; both options are off.
    HICON off = LoadIconW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(252));
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(data, (std::vector<LRESULT>{0x02580258, 0x04B004B0, reinterpret_cast<LRESULT>(off),
                                          reinterpret_cast<LRESULT>(off)}));
}

// A choice in a combo box is stored when it is made (CBN_SELENDOK), not while the user moves
// through the list (CBN_SELCHANGE).
TEST_F(ValueControls, AComboStoresAtSelEndOkOnly) {
    const LONG before = Current(setting::kResolution);
    ASSERT_EQ(before, static_cast<LONG>((600u << 16) | 600u));
    static std::vector<LONG> seen;
    seen.clear();
    ValueControls* test = this;
    RunPage([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND combo = GetDlgItem(page, kResolutionCombo);
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        const auto notify = [&](UINT code) {
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(kResolutionCombo, code),
                         reinterpret_cast<LPARAM>(combo));
            plat::PumpUntilIdle();
            seen.push_back(test->Now(setting::kResolution));
        };
        notify(CBN_SELCHANGE);
        notify(CBN_SELENDOK);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(seen, (std::vector<LONG>{before, static_cast<LONG>((1200u << 16) | 1200u)}));
}

// Keys on lists: space on an on/off entry stores its setting's other value; an arrow in a value
// list stores the value moved to; a click on an on/off entry turns it over too.
TEST_F(ValueControls, KeysAndClicksStoreWhatTheyPointAt) {
    ASSERT_EQ(Current(setting::kBanner), 0);
    ASSERT_EQ(Current(setting::kOutputBin), 0);
    Set(setting::kInputTray, modelgen::kSampleTray1);
    static std::vector<std::u16string> options;
    static std::u16string tray;
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND list = GetDlgItem(page, kOptionList);
        dlg::ChooseEntry(list, 1);      // the output tray: turned over
        dlg::PressKey(list, VK_UP);     // to the banner, stored as it is
        dlg::PressKey(list, VK_SPACE);  // the banner: turned over
        options = ListRows(list);
        HWND trays = GetDlgItem(page, kTrayList);
        dlg::PressKey(trays, VK_DOWN);
        tray = ListSelected(trays);
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(Current(setting::kBanner), 1);
    EXPECT_EQ(Current(setting::kOutputBin), 1);
    EXPECT_EQ(Current(setting::kInputTray), modelgen::kSampleTray2);
    EXPECT_EQ(options,
              (std::vector<std::u16string>{u"Banner Page\tOn", u"Output Tray\tFinisher Tray"}));
    EXPECT_EQ(tray, u"Tray 2");
}

// Keys the list tables do not name, and a move past either end, leave the settings and the
// selections alone: the list answers -1 (default handling) for the first, -2 for the second.
TEST_F(ValueControls, KeysOutsideTheTablesLeaveTheValueAlone) {
    Set(setting::kInputTray, modelgen::kSampleAutoTray);
    static std::vector<LRESULT> answers;
    static std::vector<std::u16string> options;
    answers.clear();
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        for (int id : {kTrayList, kOptionList}) {
            HWND list = GetDlgItem(page, id);
            const int last = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) - 1;
            // The key and the entry selected when it comes (-1 none).
            const struct {
                UINT key;
                int selected;
            } keys[] = {{VK_F4, 0}, {VK_DELETE, 0}, {VK_RETURN, 0}, {'7', 0},
                        {VK_UP, 0}, {VK_SPACE, -1}, {VK_DOWN, last}};
            for (const auto& k : keys) {
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(k.selected), 0);
                answers.push_back(SendMessageW(page, WM_VKEYTOITEM, MAKEWPARAM(k.key, 0),
                                               reinterpret_cast<LPARAM>(list)));
                plat::PumpUntilIdle();
            }
        }
        options = ListRows(GetDlgItem(page, kOptionList));
        dlg::PressOk(sheet);
    });
    EXPECT_EQ(answers,
              (std::vector<LRESULT>{-1, -1, -1, -1, -2, -2, -2, -1, -1, -1, -1, -2, -2, -2}));
    EXPECT_EQ(options,
              (std::vector<std::u16string>{u"Banner Page\tOff", u"Output Tray\tCenter Tray"}));
    EXPECT_EQ(Current(setting::kInputTray), modelgen::kSampleAutoTray);
    EXPECT_EQ(Current(setting::kBanner), 0);
    EXPECT_EQ(Current(setting::kOutputBin), 0);
}

// A list of settings whose every setting the configuration hides shows "(No settings)" alone.
TEST_F(ValueControls, ASettingListWithNothingListableShowsThePlaceholderAlone) {
    SpecialItem hidden[] = {{setting::kBanner, 0, kCfgHide}, {setting::kOutputBin, 0, kCfgHide}};
    SpecialSettings configuration{2, 0, hidden, nullptr};
    void* own = state_.model->specialSettings;
    state_.model->specialSettings = &configuration;
    static std::vector<std::u16string> rows;
    RunPage([](HWND sheet, const plat::ModalCall&) {
        rows = ListRows(GetDlgItem(dlg::Page(sheet, 0), kOptionList));
        dlg::PressCancel(sheet);
    });
    state_.model->specialSettings = own;
    EXPECT_EQ(rows, std::vector<std::u16string>{u"(No settings)"});
}

// The note shows the description line of the current value: none without a carriage return,
// the current value's after one, and for a text list its first item's whatever the value.
TEST_F(ValueControls, AValueNoteShowsTheDescriptionLine) {
    static std::vector<std::u16string> notes;
    notes.clear();
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND note = GetDlgItem(page, kNote);
        HWND colours = GetDlgItem(page, kColourList);
        notes.push_back(dlg::Text(note));
        OptionList* list = Sht_GetCurrentOptionList(page, &kValueItems[kNoteItem]);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 3);
        SetValueText(list, 0, u"Auto Color\rChosen page by page");
        SetValueText(list, 1, u"Grayscale\rBlack toner only");
        SetValueText(list, 2, u"Color\rAll four toners");
        dlg::ChooseEntry(colours, ListRow(colours, u"Color"));
        notes.push_back(dlg::Text(note));
        const WORD style = list->style;
        list->style = 6;
        MessageContext context{};
        Sht_InitContext(&context, page, sheet, kValuePage, kRefreshMessage, kKindTabPage);
        Ctl_ValueNoteBehaviour(&context, kRefreshMessage, 0, 0, &kValueItems[kNoteItem],
                               &kNoteData);
        notes.push_back(dlg::Text(note));
        list->style = style;
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(notes,
              (std::vector<std::u16string>{u"", u"All four toners", u"Chosen page by page"}));
}

// The value picture shows the current value's icon, set by the refresh itself and painted once;
// palette news from the picture itself paints nothing, news from another window once. A picture
// that is not subclassed is only sized to one icon.
TEST_F(ValueControls, AValuePictureShowsTheValuesIconAndPaintsOncePerChange) {
    struct Seen {
        bool subclassed, sizedKeepsItsProcedure;
        int width, height;
        int afterChoice, afterOwnNews, afterOtherNews;
        bool iconOfColour;
    };
    static Seen seen;
    seen = {};
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND picture = GetDlgItem(page, kPicture);
        HWND sized = GetDlgItem(page, kSizedPicture);
        const LONG_PTR staticProcedure = GetWindowLongPtrW(GetDlgItem(page, kNote), GWLP_WNDPROC);
        seen.subclassed = GetWindowLongPtrW(picture, GWLP_WNDPROC) ==
                          reinterpret_cast<LONG_PTR>(Ctl_ValuePictureWndProc);
        seen.sizedKeepsItsProcedure = GetWindowLongPtrW(sized, GWLP_WNDPROC) == staticProcedure;
        RECT client{};
        GetClientRect(sized, &client);
        seen.width = client.right;
        seen.height = client.bottom;
        OptionList* list = Sht_GetCurrentOptionList(page, &kValueItems[kNoteItem]);
        ASSERT_NE(list, nullptr);
        GiveColourPictures(list);
        g_paint.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPaints)));
        plat::PumpUntilIdle();
        g_paint.paints = 0;
        // The user's choice as the list box reports it; the refresh it causes has set the
        // icon before anything is painted.
        HWND colours = GetDlgItem(page, kColourList);
        SendMessageW(colours, LB_SETCURSEL, ListRow(colours, u"Color"), 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kColourList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(colours));
        seen.iconOfColour = SendMessageW(picture, STM_GETICON, 0, 0) ==
                            reinterpret_cast<LRESULT>(list->items[2].icon);
        plat::PumpUntilIdle();
        seen.afterChoice = g_paint.paints;
        g_paint.paints = 0;
        SendMessageW(page, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(picture), 0);
        plat::PumpUntilIdle();
        seen.afterOwnNews = g_paint.paints;
        g_paint.paints = 0;
        SendMessageW(page, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(sheet), 0);
        plat::PumpUntilIdle();
        seen.afterOtherNews = g_paint.paints;
        SetWindowLongPtrW(picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_paint.previous));
        dlg::PressCancel(sheet);
    });
    EXPECT_TRUE(seen.subclassed);
    EXPECT_TRUE(seen.sizedKeepsItsProcedure);
    EXPECT_EQ(seen.width, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(seen.height, GetSystemMetrics(SM_CYICON));
    EXPECT_EQ(seen.afterChoice, 1);
    EXPECT_TRUE(seen.iconOfColour);
    EXPECT_EQ(seen.afterOwnNews, 0);
    EXPECT_EQ(seen.afterOtherNews, 1);
}

// Pictures of the page at its defaults, after a user's changes (both options turned on, Tray 2,
// 1200 dpi, colour) and on a view-only sheet. The colour modes carry pictures, so the value
// picture shows one. They go to the folder in VQ_SHEET_PICTURES, else to the temporary folder.
TEST_F(ValueControls, ThePageIsPicturedAtItsDefaultsAfterChangesAndViewOnly) {
    Set(setting::kInputTray, modelgen::kSampleTray1);
    static std::vector<std::string> written;
    static std::filesystem::path dir;
    written.clear();
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    dir = chosen && *chosen ? std::filesystem::path(chosen)
                            : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    static const auto picture = [](HWND shown, const std::string& name) {
        const std::string path = (dir / (name + ".png")).string();
        if (plat::WriteWindowPng(shown, path)) written.push_back(path);
    };
    // The pictures are given after the page was bound; a refresh shows the current one.
    static const auto withPictures = [](HWND sheet, HWND page) {
        GiveColourPictures(Sht_GetCurrentOptionList(page, &kValueItems[kNoteItem]));
        MessageContext context{};
        Sht_InitContext(&context, page, sheet, kValuePage, kRefreshMessage, kKindTabPage);
        Ctl_ValuePictureBehaviour(&context, kRefreshMessage, 0, 0, &kValueItems[5], &kPictureData);
        plat::PumpUntilIdle();
    };
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        withPictures(sheet, page);
        picture(sheet, "value_lists_defaults");
        HWND options = GetDlgItem(page, kOptionList);
        dlg::ChooseEntry(options, 1);
        dlg::PressKey(options, VK_UP);
        dlg::PressKey(options, VK_SPACE);
        dlg::PressKey(GetDlgItem(page, kTrayList), VK_DOWN);
        dlg::ChooseEntry(GetDlgItem(page, kResolutionCombo), 1);
        HWND colours = GetDlgItem(page, kColourList);
        dlg::ChooseEntry(colours, ListRow(colours, u"Color"));
        picture(sheet, "value_lists_changed");
        dlg::PressCancel(sheet);
    });
    state_.canChange = 0;
    static std::vector<bool> enabled;
    enabled.clear();
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        withPictures(sheet, page);
        picture(sheet, "value_lists_view_only");
        for (int id : {kStapleList, kColourList, kOptionList, kResolutionCombo, kTrayList})
            enabled.push_back(dlg::Enabled(GetDlgItem(page, id)));
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(written.size(), 3u);
    // A view-only sheet leaves every list and combo box dimmed.
    EXPECT_EQ(enabled, std::vector<bool>(5, false));
}

// An owner-drawn entry longer than any row buffer is read and drawn whole.
TEST_F(ValueControls, AnOwnerDrawnEntryLongerThanARowBufferIsDrawnWhole) {
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(
        0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 280,
        80, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kColourList)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    const std::u16string longText(300, u'W');
    ASSERT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str())), 0);
    MessageContext context{};
    context.window = parent;
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = kColourList;
    draw.itemID = 0;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = list;
    draw.hDC = GetDC(list);
    draw.rcItem = {0, 0, 280, 15};
    EXPECT_EQ(Ctl_ListBoxBehaviour(&context, WM_DRAWITEM, kColourList,
                                   reinterpret_cast<LPARAM>(&draw), &kValueItems[1], &kColourData),
              1);
    ReleaseDC(list, draw.hDC);
    DestroyWindow(parent);
}

// A double click on an entry of a settings list steps its setting to the next value, wrapping
// after the last.
TEST_F(ValueControls, ADoubleClickStepsTheSettingToItsNextValue) {
    ASSERT_EQ(Current(setting::kBanner), 0);
    static std::vector<LONG> banner;
    banner.clear();
    ValueControls* test = this;
    RunPage([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND list = GetDlgItem(page, kOptionList);
        dlg::PressKey(list, VK_HOME);
        for (int n = 0; n < 2; ++n) {
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(kOptionList, LBN_DBLCLK),
                         reinterpret_cast<LPARAM>(list));
            plat::PumpUntilIdle();
            banner.push_back(test->Now(setting::kBanner));
        }
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(banner, (std::vector<LONG>{1, 0}));
}

// A choice the configuration refuses is not stored, and the list shows the setting's value
// again.
TEST_F(ValueControls, ARefusedChoiceShowsTheSettingsValueAgain) {
    Set(setting::kInputTray, modelgen::kSampleTray1);
    SpecialItem enforced{setting::kInputTray, modelgen::kSampleTray1, kCfgEnforced};
    SpecialSettings configuration{1, 0, &enforced, nullptr};
    void* own = state_.model->specialSettings;
    state_.model->specialSettings = &configuration;
    static std::u16string shown;
    RunPage([](HWND sheet, const plat::ModalCall&) {
        HWND trays = GetDlgItem(dlg::Page(sheet, 0), kTrayList);
        dlg::ChooseEntry(trays, ListRow(trays, u"Tray 2"));
        shown = ListSelected(trays);
        dlg::PressCancel(sheet);
    });
    state_.model->specialSettings = own;
    EXPECT_EQ(shown, u"Tray 1");
    EXPECT_EQ(Current(setting::kInputTray), modelgen::kSampleTray1);
}
