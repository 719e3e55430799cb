// The edit, spin, trackbar, scroll-bar, check-box, radio, label and constraint-state behaviours
// on a page of the fixture sheet whose items carry no handler of their own: each control gets
// its type's behaviour, is shown from the settings of the printer "Office" and stores what the
// user types, clicks, scrolls or drags, in the platform's sheet frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "core/services/config_file.h"
#include "core/services/protected_text.h"
#include "core/settings/typed_values.h"
#include "plat/facts.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/edit_number.h"
#include "win/commctrl.h"

namespace {

constexpr int kValuesPage = 5;
constexpr WORD kValuesTemplate = 9105;
constexpr int kCopiesField = 3401;
constexpr int kCopiesSpin = 3402;
constexpr int kContrastField = 3403;
constexpr int kContrastTrack = 3404;
constexpr int kBrightnessBar = 3405;
constexpr int kBannerCheck = 3406;
constexpr int kAutoColourButton = 3407;
constexpr int kGrayscaleButton = 3408;
constexpr int kColourButton = 3411;
constexpr int kDuplexLabel = 3409;
constexpr int kStapleButton = 3410;
constexpr int kAccountField = 3412;

// Numeric settings the sample model leaves without ranges of its own: the sheet's cache holds a
// range list for each (AddRange), and no rule of the model limits them further.
constexpr WORD kScale = setting::kPatternScale;  // 1-99
constexpr WORD kTenths = 352;                    // 0-100, shown as 0.0-10.0
constexpr WORD kOffset = 1825;                   // -10-10
constexpr SettingBinding kCopies[] = {{kScale, 3}};
constexpr SettingBinding kContrast[] = {{kTenths, 3}};
constexpr SettingBinding kContrastForTrack[] = {{kTenths, 3}};
constexpr SettingBinding kBrightness[] = {{kOffset, 3}};
constexpr SettingBinding kBanner[] = {{setting::kBanner, 3}};
constexpr SettingBinding kColourMode[] = {{setting::kColorMode, 3}};
constexpr SettingBinding kDuplex[] = {{setting::kDuplex, 3}};
constexpr SettingBinding kStaple[] = {{setting::kStaple, 3}};
// A text of 1-8 bytes (or none: the field lets an empty text pass), kept in a setting of 18
// bytes (eight characters and the terminator).
constexpr WORD kAccount = setting::kFilteredAccount;
constexpr SettingBinding kAccountBinding[] = {{kAccount, 3}};

constexpr EditTextRules kNoMessage = {{nullptr, nullptr, nullptr, nullptr}, kNoStringId};
constexpr EditTextRules kNumberMessage = {{nullptr, nullptr, nullptr, nullptr}, 743};
constexpr BYTE kAllEvents = kValidateOnLeave | kValidateOnKillFocus | kValidateOnOk;
constexpr EditControlData kCopiesData = {kEditNumeric, 3,          &kNumberMessage,
                                         nullptr,      kAllEvents, nullptr};
// Contrast 0-100 shown as 0.0-10.0, the first decimal 0 or 5.
EditNumberFormat g_tenths = {1, 0};
const EditControlData kContrastData = {kEditNumeric | kEditFixedDecimals | kEditHalves,
                                       4,
                                       &kNoMessage,
                                       &g_tenths,
                                       kAllEvents,
                                       nullptr};
constexpr EditTextRules kLengthMessage = {{nullptr, nullptr, nullptr, nullptr}, 445};
constexpr EditControlData kAccountData = {kEditScratchMode | kCheckNotBlank | kCheckEmptyPasses,
                                          8,
                                          &kLengthMessage,
                                          nullptr,
                                          kAllEvents,
                                          nullptr};
constexpr EditItemData kAccountItem = {&kAccountData};
constexpr EditItemData kCopiesItem = {&kCopiesData};
const EditItemData kContrastItem = {&kContrastData};
constexpr SpinData kSpin = {0};
constexpr TrackbarData kTrack = {10, 10, 0};
constexpr ScrollBarData kBar = {0, 5};
constexpr int kColourButtons[] = {kAutoColourButton, kGrayscaleButton, kColourButton};
constexpr RadioGroupData kRadio = {3, kColourButtons};
constexpr LabelData kValueName = {kLabelValueName, 0};

constexpr DialogItem kValueItems[] = {
    {kCopiesField, 1, kCopies, kControlEdit, nullptr, &kCopiesItem, 3420, -3, nullptr},
    {kCopiesSpin, 1, kCopies, kControlSpin, nullptr, &kSpin, -3, -3, nullptr},
    {kContrastField, 1, kContrast, kControlEdit, nullptr, &kContrastItem, 3421, -3, nullptr},
    {kContrastTrack, 1, kContrastForTrack, kControlTrackbar, nullptr, &kTrack, -3, -3, nullptr},
    {kBrightnessBar, 1, kBrightness, kControlScrollBar, nullptr, &kBar, 3422, -3, nullptr},
    {kBannerCheck, 1, kBanner, kControlCheck, nullptr, nullptr, -3, -3, nullptr},
    {kAutoColourButton, 1, kColourMode, kControlRadio, nullptr, &kRadio, -3, -3, nullptr},
    {kGrayscaleButton, 1, kColourMode, kControlRadio, nullptr, &kRadio, -3, -3, nullptr},
    {kColourButton, 1, kColourMode, kControlRadio, nullptr, &kRadio, -3, -3, nullptr},
    {kDuplexLabel, 1, kDuplex, kControlLabel, nullptr, &kValueName, -3, -3, nullptr},
    {kStapleButton, 1, kStaple, kControlConstraintState, nullptr, nullptr, -3, -3, nullptr},
    {kAccountField, 1, kAccountBinding, kControlEdit, nullptr, &kAccountItem, 3424, -3, nullptr},
};
constexpr DialogLayout kValuesLayout = {kValueItems, 12, kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kValuesDescriptor = {
    kValuesTemplate, fixture::Procedure<kValuesPage, kKindTabPage>, kValuesPage, -3, 0, nullptr, 0};
const DialogEntry kValuesEntry = {kValuesPage, &kValuesLayout, &kValuesDescriptor};

// The second page: the default font size in a combo box whose edit part takes a number within
// the combo's range 50-240, a passcode kept in its protected form, and a button that follows
// the 2-sided setting's state.
constexpr int kMorePage = 6;
constexpr WORD kMoreTemplate = 9106;
constexpr int kFontSizeCombo = 3501;
constexpr int kPasscodeField = 3502;
constexpr int kDuplexButton = 3503;
constexpr SettingBinding kFontSize[] = {{setting::kDefaultFontSize, 3}};
constexpr EditTextRules kFontSizeMessage = {{nullptr, nullptr, nullptr, nullptr}, 445};
constexpr EditControlData kFontSizeEdit = {
    kEditNumeric | kEditScratchMode, 3, &kFontSizeMessage, nullptr, kAllEvents, nullptr};
constexpr ListControlData kFontSizeList{kListOfValues,  0,  0,      kListEditable,
                                        &kFontSizeEdit, {}, nullptr};
// At most four characters, whose protected form (eight) fits the account's field; none is a
// passcode too.
constexpr EditControlData kPasscodeData = {
    kEditScratchMode | kEditProtected | kCheckNotBlank | kCheckEmptyPasses,
    4,
    &kLengthMessage,
    nullptr,
    kAllEvents,
    nullptr};
constexpr EditItemData kPasscodeItem = {&kPasscodeData};
constexpr DialogItem kMoreItems[] = {
    {kFontSizeCombo, 1, kFontSize, kControlCombo, nullptr, &kFontSizeList, 3520, -3, nullptr},
    {kPasscodeField, 1, kAccountBinding, kControlEdit, nullptr, &kPasscodeItem, 3521, -3, nullptr},
    {kDuplexButton, 1, kDuplex, kControlConstraintState, nullptr, nullptr, -3, -3, nullptr},
};
constexpr DialogLayout kMoreLayout = {kMoreItems, 3, kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kMoreDescriptor = {
    kMoreTemplate, fixture::Procedure<kMorePage, kKindTabPage>, kMorePage, -3, 0, nullptr, 0};
const DialogEntry kMoreEntry = {kMorePage, &kMoreLayout, &kMoreDescriptor};

const DialogEntry* const kEntries[] = {&fixture::kPaperEntry,
                                       &fixture::kFinishingEntry,
                                       &fixture::kInnerAEntry,
                                       &fixture::kInnerBEntry,
                                       &fixture::kMoreEntry,
                                       &kValuesEntry,
                                       &kMoreEntry};

class EditAndRangeControls : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        if (HasFatalFailure()) return;
        // The sample model has no ranges of its own for brightness and contrast: the sheet's
        // cache holds a range list for each from the start, as the media type's list.
        Sht_DestroyRegistry(state_.registry);
        state_.registry = Sht_CreateRegistry(kEntries, 7);
        ASSERT_NE(state_.registry, nullptr);
        AddRange(kOffset, kDdmInt32, -10, 10);
        AddRange(kTenths, kDdmUint16, 0, 100);
        AddRange(kScale, kDdmUint16, 1, 99);
        AddRange(kAccount, kDdmText, 1, 8);
        SetCurrent(kScale, kDdmUint16, 1);
        SetCurrent(kTenths, kDdmUint16, 0);
        SetCurrent(kOffset, kDdmInt32, 0);
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        plat::SetMessageBoxScript(nullptr);
        SheetTest::TearDown();
    }
    void AddRange(WORD ddmid, WORD type, SHORT low, SHORT high) {
        auto* items = static_cast<OptionItem*>(GlobalAlloc(GPTR, 2 * sizeof(OptionItem)));
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(items && list && entry);
        items[0].value = static_cast<WORD>(low);
        items[1].value = static_cast<WORD>(high);
        *list = {ddmid, nullptr, kStyleMinMax, static_cast<SHORT>(type), 2, items};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    // A list of the setting that gives no range, whatever the model's feature says: a single
    // value, a style that has no limits.
    void AddNoRange(WORD ddmid, WORD type) {
        auto* items = static_cast<OptionItem*>(GlobalAlloc(GPTR, sizeof(OptionItem)));
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(items && list && entry);
        *list = {ddmid, nullptr, kStyleSingle, static_cast<SHORT>(type), 1, items};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    // Runs the values page alone in the sheet frame; `act` works on the page, then OK.
    // How the sheet is closed after `act`: OK, Cancel, or by `act` itself.
    enum class Close { kOk, kCancel, kByAct };
    void RunValues(const std::function<void(HWND sheet, HWND page)>& act, bool ok = true) {
        RunPage(kValuesDescriptor, act, ok ? Close::kOk : Close::kCancel);
    }
    void RunPage(const DialogDescriptor& descriptor,
                 const std::function<void(HWND sheet, HWND page)>& act, Close close = Close::kOk) {
        RunPages({&descriptor}, [&](HWND sheet, const plat::ModalCall&) {
            act(sheet, dlg::Page(sheet, 0));
            if (close == Close::kOk)
                dlg::PressOk(sheet);
            else if (close == Close::kCancel)
                dlg::PressCancel(sheet);
        });
    }
    void SetCurrent(WORD ddmid, WORD type, LONG value) {
        ASSERT_EQ(Ddm_SetValue(ddmid, session_->current.settings, session_->current.printerData,
                               type, Ddm_TypeWidth(type), &value),
                  kDdmOk);
    }
};

// A user's scroll of a bar or trackbar, as the control reports it to its dialog.
void ScrollReport(HWND page, int id, UINT message, int code, int position = 0) {
    SendMessageW(page, message, MAKEWPARAM(code, position),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

TEST_F(EditAndRangeControls, NumericFieldShowsAndStoresTheTypedNumber) {
    std::u16string shown;
    RunValues([&](HWND, HWND page) {
        shown = dlg::Text(page, kCopiesField);
        dlg::Type(GetDlgItem(page, kCopiesField), u"12");
        dlg::Leave(GetDlgItem(page, kCopiesField));
    });
    EXPECT_EQ(shown, u"1");
    EXPECT_EQ(Current(kScale), 12);
}

TEST_F(EditAndRangeControls, BadTypedNumbersAreRefusedAndTheOldValueComesBack) {
    const std::u16string refused[] = {
        u"1a", u"1.2.3", u"", u"   ", u"99999999999", u"4294967297", u"\uff11\uff12\uff13\uff14"};
    for (const std::u16string& typed : refused) {
        plat::ClearMessageBoxCalls();
        std::u16string after;
        RunValues([&](HWND, HWND page) {
            HWND field = GetDlgItem(page, kCopiesField);
            dlg::Type(field, typed);
            dlg::Leave(field);
            after = dlg::Text(page, kCopiesField);
        });
        EXPECT_EQ(Current(kScale), 1) << std::string(typed.begin(), typed.end());
        EXPECT_EQ(after, u"1") << std::string(typed.begin(), typed.end());
        // One message, at the field's leaving; the page's exit finds the old value.
        const auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u) << std::string(typed.begin(), typed.end());
        EXPECT_EQ(boxes[0].text, u"The entry must be a number.");
        EXPECT_EQ(boxes[0].caption, u"Printer Settings");
    }
}

TEST_F(EditAndRangeControls, HalvesFieldForcesTheFirstDecimal) {
    const struct {
        const char16_t* typed;
        LONG stored;
        const char16_t* shown;
    } cases[] = {{u"2.3", 20, u"2.0"}, {u"2.7", 25, u"2.5"}, {u"7", 70, u"7.0"}};
    for (const auto& c : cases) {
        std::u16string after;
        RunValues([&](HWND, HWND page) {
            dlg::Type(GetDlgItem(page, kContrastField), c.typed);
            dlg::Leave(GetDlgItem(page, kContrastField));
            after = dlg::Text(page, kContrastField);
        });
        EXPECT_EQ(Current(kTenths), c.stored) << c.stored;
        EXPECT_EQ(after, c.shown) << c.stored;
    }
}

TEST_F(EditAndRangeControls, ScrollBarMapsItsRangeFromZero) {
    SetCurrent(kOffset, kDdmInt32, -10);
    int low = -1, high = -1, position = -1;
    std::vector<LONG> stored;
    RunValues([&](HWND, HWND page) {
        HWND bar = GetDlgItem(page, kBrightnessBar);
        GetScrollRange(bar, SB_CTL, &low, &high);
        position = GetScrollPos(bar, SB_CTL);
        const auto now = [&] {
            LONG v = 0;
            Ddm_GetInt(kOffset, session_->current.settings, session_->current.printerData, &v);
            stored.push_back(v);
        };
        ScrollReport(page, kBrightnessBar, WM_HSCROLL, SB_THUMBPOSITION, 15);
        now();
        // With the direction flag clear the line-up code raises the value.
        ScrollReport(page, kBrightnessBar, WM_HSCROLL, SB_LINEUP);
        now();
        ScrollReport(page, kBrightnessBar, WM_HSCROLL, SB_PAGEDOWN);
        now();
        // Codes outside the table and thumbs past the end keep the value in range.
        ScrollReport(page, kBrightnessBar, WM_HSCROLL, SB_ENDSCROLL);
        ScrollReport(page, kBrightnessBar, WM_HSCROLL, 77);
        now();
        ScrollReport(page, kBrightnessBar, WM_HSCROLL, SB_THUMBTRACK, 400);
        now();
    });
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(stored, (std::vector<LONG>{5, 6, 1, 1, 10}));
}

TEST_F(EditAndRangeControls, TrackbarStoresAtTheEndOfATrackOnly) {
    LONG afterPage = -1;
    RunValues([&](HWND, HWND page) {
        HWND track = GetDlgItem(page, kContrastTrack);
        SendMessageW(track, TBM_SETPOS, TRUE, 70);
        ScrollReport(page, kContrastTrack, WM_HSCROLL, TB_PAGEUP);
        ScrollReport(page, kContrastTrack, WM_HSCROLL, TB_TOP);
        afterPage = 0;
        Ddm_GetInt(kTenths, session_->current.settings, session_->current.printerData, &afterPage);
        ScrollReport(page, kContrastTrack, WM_HSCROLL, TB_ENDTRACK);
    });
    EXPECT_EQ(afterPage, 0);
    EXPECT_EQ(Current(kTenths), 70);
}

TEST_F(EditAndRangeControls, SpinStepsFromTheTypedNumber) {
    const struct {
        const char16_t* typed;
        bool up;
        LONG stored;
    } cases[] = {
        // At the minimum with another number typed: one step down from it.
        {u"5", false, 4},
        {u"5", true, 6},
        // An out-of-range number in the buddy: the step starts from the setting.
        {u"5000", true, 2},
    };
    for (const auto& c : cases) {
        RunValues([&](HWND, HWND page) {
            dlg::Type(GetDlgItem(page, kCopiesField), c.typed);
            dlg::ClickUpDown(GetDlgItem(page, kCopiesSpin), c.up);
        });
        EXPECT_EQ(Current(kScale), c.stored) << std::string(c.typed, c.typed + 1);
        SetCurrent(kScale, kDdmUint16, 1);
    }
}

// A buddy holding a number outside the copies' range 1-99: the step starts from the setting and
// the value stays within the range; the buddy shows the stored value afterwards.
TEST_F(EditAndRangeControls, SpinStepOverAnOutOfRangeBuddyStaysInRange) {
    const struct {
        LONG current;
        const char16_t* typed;
        bool up;
        LONG stored;
        const char16_t* shown;
    } cases[] = {
        {99, u"500", true, 99, u"99"},
        {1, u"0", false, 1, u"1"},
        {50, u"700", true, 51, u"51"},
        {50, u"700", false, 49, u"49"},
    };
    for (const auto& c : cases) {
        SetCurrent(kScale, kDdmUint16, c.current);
        std::u16string shown;
        RunValues([&](HWND, HWND page) {
            dlg::Type(GetDlgItem(page, kCopiesField), c.typed);
            dlg::ClickUpDown(GetDlgItem(page, kCopiesSpin), c.up);
            shown = dlg::Text(page, kCopiesField);
        });
        EXPECT_EQ(Current(kScale), c.stored) << c.current << (c.up ? " up" : " down");
        EXPECT_EQ(shown, c.shown) << c.current << (c.up ? " up" : " down");
    }
}

// A buddy made read-only by its setting's state (14): the spin's arrows change nothing.
TEST_F(EditAndRangeControls, SpinOverAReadOnlyBuddyKeepsTheValue) {
    SetCurrent(kScale, kDdmUint16, 50);
    std::u16string shown;
    bool readOnly = false;
    RunValues([&](HWND, HWND page) {
        Sht_SetSettingState(page, kScale, 14);
        SHORT state = 0;
        Ctl_ApplyItemState(page, &kValueItems[0], &state);
        readOnly = (GetWindowLongW(GetDlgItem(page, kCopiesField), GWL_STYLE) & ES_READONLY) != 0;
        dlg::ClickUpDown(GetDlgItem(page, kCopiesSpin), true);
        dlg::ClickUpDown(GetDlgItem(page, kCopiesSpin), true);
        shown = dlg::Text(page, kCopiesField);
    });
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(Current(kScale), 50);
    EXPECT_EQ(shown, u"50");
}

// The banner's list in the model: "Off" (0) first, "On" (1) second. A checked box is the first
// value; a cleared or indeterminate one the second.
TEST_F(EditAndRangeControls, CheckBoxStoresIndexZeroOnlyWhenChecked) {
    std::vector<UINT> shown;
    std::vector<LONG> stored;
    RunValues([&](HWND, HWND page) {
        HWND box = GetDlgItem(page, kBannerCheck);
        const auto note = [&] {
            shown.push_back(static_cast<UINT>(SendMessageW(box, BM_GETCHECK, 0, 0)));
            LONG v = -1;
            Ddm_GetInt(setting::kBanner, session_->current.settings, session_->current.printerData,
                       &v);
            stored.push_back(v);
        };
        note();
        dlg::Click(box);
        note();
        dlg::Click(box);
        note();
        // The three-state box's third state, as the box reports it after a click.
        SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(kBannerCheck, BN_CLICKED),
                     reinterpret_cast<LPARAM>(box));
        note();
    });
    // After the indeterminate click the box shows the stored second value: cleared.
    EXPECT_EQ(shown, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
    EXPECT_EQ(stored, (std::vector<LONG>{0, 1, 0, 1}));
}

TEST_F(EditAndRangeControls, RadioGroupStoresTheClickedButtonsValue) {
    std::vector<UINT> before, after;
    std::u16string label;
    RunValues([&](HWND, HWND page) {
        for (int id : kColourButtons)
            before.push_back(IsDlgButtonChecked(page, id));
        label = dlg::Text(page, kDuplexLabel);
        dlg::Click(page, kColourButton);
        for (int id : kColourButtons)
            after.push_back(IsDlgButtonChecked(page, id));
    });
    // The model's colour modes: auto (0, the default), grayscale (1), colour (2).
    EXPECT_EQ(before, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_EQ(after, (std::vector<UINT>{BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}));
    EXPECT_EQ(label, u"Off");
    EXPECT_EQ(Current(setting::kColorMode), 2);
}

// A colour mode the configuration enforces: the click on another button is refused and the
// setting's button is checked again, the clicked one cleared.
TEST_F(EditAndRangeControls, RefusedRadioChoiceChecksTheSettingsButtonAgain) {
    SpecialItem enforced{setting::kColorMode, 0, kCfgEnforced};
    SpecialSettings configuration{1, 0, &enforced, nullptr};
    void* own = state_.model->specialSettings;
    state_.model->specialSettings = &configuration;
    std::vector<UINT> after;
    RunValues([&](HWND, HWND page) {
        dlg::Click(page, kColourButton);
        for (int id : kColourButtons)
            after.push_back(IsDlgButtonChecked(page, id));
    });
    state_.model->specialSettings = own;
    EXPECT_EQ(after, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_EQ(Current(setting::kColorMode), 0);
}

std::u16string AccountOf(const SettingsSnapshot& snapshot) {
    ULONGLONG slot = 0;
    LONG size = 0;
    WORD type = 0;
    if (Ddm_GetValue(setting::kFilteredAccount, snapshot.settings, snapshot.printerData, &type,
                     &size, &slot) != kDdmOk)
        return u"?";
    const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(&slot));
    return text ? std::u16string(text) : u"?";
}

// A user's typing into a drop-down combo box's edit part: the old text erased, the new one typed
// key by key.
void TypeIntoCombo(HWND combo, std::u16string_view text) {
    if (GetFocus() != combo) SetFocus(combo);
    for (size_t n = dlg::Text(combo).size(); n > 0; --n)
        SendMessageW(combo, WM_CHAR, VK_BACK, 0);
    for (char16_t c : text)
        SendMessageW(combo, WM_CHAR, c, 0);
    plat::PumpUntilIdle();
}

// The font size's combo (the model's one value "12 pt", 120) takes a typed number within the
// combo's range 50-240 when the user leaves it. A text that is no number is refused with the
// field's message; a number outside the range with the constraint engine's range message, which
// gives the size in points. Either way the old value is shown again.
TEST_F(EditAndRangeControls, EditableComboStoresAValidNumberAndRefusesOthers) {
    const char16_t* const kNoNumber = u"Default Font Size\nUse 50 to 240 characters.";
    const char16_t* const kOutside = u"The value of Font size must lie between 5 and 24.";
    const struct {
        const char16_t* typed;
        LONG stored;
        const char16_t* shown;
        const char16_t* message;
    } cases[] = {
        {u"200", 200, u"200", nullptr},   {u"50", 50, u"50", nullptr},
        {u"abc", 120, u"120", kNoNumber}, {u"", 120, u"120", kNoNumber},
        {u"1.5", 120, u"120", kNoNumber}, {u"300", 120, u"120", kOutside},
        {u"20", 120, u"120", kOutside},
    };
    for (const auto& c : cases) {
        plat::ClearMessageBoxCalls();
        std::u16string before, after;
        bool focusBack = false;
        RunPage(kMoreDescriptor, [&](HWND, HWND page) {
            HWND combo = GetDlgItem(page, kFontSizeCombo);
            before = dlg::Text(combo);
            TypeIntoCombo(combo, c.typed);
            dlg::Leave(combo);
            after = dlg::Text(combo);
            focusBack = GetFocus() == combo;
        });
        const std::string label(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
        EXPECT_EQ(before, u"120") << label;
        EXPECT_EQ(after, c.shown) << label;
        EXPECT_EQ(Current(setting::kDefaultFontSize), c.stored) << label;
        const auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), c.message ? 1u : 0u) << label;
        if (c.message) {
            EXPECT_EQ(boxes[0].text, c.message) << label;
        }
        // A refused text sends the user back to the combo.
        EXPECT_EQ(focusBack, c.message != nullptr) << label;
        SetCurrent(setting::kDefaultFontSize, kDdmUint16, 120);
    }
}

// The combo's typed text is checked when the sheet is closed by Enter or Escape, the focus
// staying in the combo: Enter stores a number, and keeps the page open on a text that is no
// number (with one message); Escape drops the text without a word, the old value shown first.
TEST_F(EditAndRangeControls, EditableComboTextIsCheckedWhenThePageCloses) {
    const struct {
        const char16_t* typed;
        bool enter;
        LONG stored;
        size_t boxes;
        bool closedByEnter;
    } cases[] = {
        {u"200", true, 200, 0, true},
        {u"abc", true, 120, 1, false},
        {u"abc", false, 120, 0, false},
        {u"200", false, 120, 0, false},
    };
    // The dialog manager's answer to Enter and Escape: the default or cancel button's command,
    // without a click that would move the focus.
    const auto key = [](HWND sheet, int id) {
        SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        plat::PumpUntilIdle();
    };
    for (const auto& c : cases) {
        plat::ClearMessageBoxCalls();
        bool closedByEnter = false;
        RunPage(
            kMoreDescriptor,
            [&](HWND sheet, HWND page) {
                TypeIntoCombo(GetDlgItem(page, kFontSizeCombo), c.typed);
                if (c.enter) {
                    key(sheet, IDOK);
                    // An ended sheet is hidden until its modal loop returns.
                    closedByEnter = !IsWindowVisible(sheet);
                }
                if (!closedByEnter) key(sheet, IDCANCEL);
            },
            Close::kByAct);
        const std::string label(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
        EXPECT_EQ(Current(setting::kDefaultFontSize), c.stored) << label << c.enter;
        EXPECT_EQ(plat::MessageBoxCalls().size(), c.boxes) << label << c.enter;
        EXPECT_EQ(closedByEnter, c.closedByEnter) << label << c.enter;
        SetCurrent(setting::kDefaultFontSize, kDdmUint16, 120);
    }
}

// A choice from the combo's list over a typed size: the chosen value is stored and its number
// shown in the edit part, so leaving the combo afterwards refuses nothing.
TEST_F(EditAndRangeControls, EditableComboChoiceFromTheListIsShownAsItsNumber) {
    SetCurrent(setting::kDefaultFontSize, kDdmUint16, 200);
    plat::ClearMessageBoxCalls();
    std::u16string before, chosen, after;
    RunPage(kMoreDescriptor, [&](HWND, HWND page) {
        HWND combo = GetDlgItem(page, kFontSizeCombo);
        before = dlg::Text(combo);
        TypeIntoCombo(combo, u"abc");
        dlg::ChooseEntry(combo, 0);
        chosen = dlg::Text(combo);
        dlg::Leave(combo);
        after = dlg::Text(combo);
    });
    EXPECT_EQ(before, u"200");
    EXPECT_EQ(chosen, u"120");
    EXPECT_EQ(after, u"120");
    EXPECT_EQ(Current(setting::kDefaultFontSize), 120);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

std::u16string Protect(int mode, const char16_t* text) {
    char16_t* out = nullptr;
    if (!Scr_ProtectString(mode, text, &out)) return u"";
    std::u16string copy(out);
    GlobalFree(out);
    return copy;
}

void SetAccount(SettingsSnapshot& snapshot, const std::u16string& text) {
    const WCHAR* pointer = text.c_str();
    ASSERT_EQ(Ddm_SetValue(setting::kFilteredAccount, snapshot.settings, snapshot.printerData,
                           kDdmText, static_cast<LONG>(text.size() + 1) * 2, &pointer),
              kDdmOk);
}

// A protected passcode: the field shows the decoded text (a stored text that does not decode as
// it is), and keeps only the protected form in the setting, through typing, leaving and the
// refresh after another control's change.
TEST_F(EditAndRangeControls, ProtectedTextIsShownDecodedAndStoredProtected) {
    const std::u16string kept = Protect(1, u"ab12");
    ASSERT_FALSE(kept.empty());
    ASSERT_NE(kept, u"ab12");
    SetAccount(session_->current, kept);
    std::vector<std::u16string> shown, stored;
    RunPage(kMoreDescriptor, [&](HWND, HWND page) {
        HWND field = GetDlgItem(page, kPasscodeField);
        const auto note = [&] {
            shown.push_back(dlg::Text(field));
            stored.push_back(AccountOf(session_->current));
        };
        note();
        dlg::Type(field, u"xy9");
        note();
        dlg::Leave(field);
        note();
        TypeIntoCombo(GetDlgItem(page, kFontSizeCombo), u"100");
        dlg::Leave(GetDlgItem(page, kFontSizeCombo));
        note();
    });
    EXPECT_EQ(Current(setting::kDefaultFontSize), 100);
    const std::u16string typed = Protect(1, u"xy9");
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"ab12", u"xy9", u"xy9", u"xy9"}));
    EXPECT_EQ(stored, (std::vector<std::u16string>{kept, typed, typed, typed}));
    EXPECT_EQ(Protect(2, AccountOf(session_->current).c_str()), u"xy9");

    SetAccount(session_->current, u"a!b");
    std::u16string undecoded;
    RunPage(kMoreDescriptor, [&](HWND, HWND page) { undecoded = dlg::Text(page, kPasscodeField); });
    EXPECT_EQ(undecoded, u"a!b");
}

// The 2-sided button follows the model's rule that 2-sided printing needs the duplex unit:
// dimmed while a 2-sided value is set on a printer without the unit, usable once the unit is
// installed (at the refresh after another control's change) or with 2-sided printing off.
TEST_F(EditAndRangeControls, ConstraintStateControlFollowsTheDuplexRule) {
    const auto unit = [&](LONG installed) {
        ASSERT_EQ(Ddm_SetValue(setting::kOptionDuplex, session_->current.settings,
                               session_->current.printerData, kDdmFlag32, Ddm_TypeWidth(kDdmFlag32),
                               &installed),
                  kDdmOk);
    };
    constexpr LONG kDuplexOff = 1, kLongEdge = 2;
    unit(0);
    SetCurrent(setting::kDuplex, kDdmInt16, kLongEdge);
    std::vector<bool> enabled;
    RunPage(kMoreDescriptor, [&](HWND, HWND page) {
        enabled.push_back(dlg::Enabled(GetDlgItem(page, kDuplexButton)));
        unit(1);
        TypeIntoCombo(GetDlgItem(page, kFontSizeCombo), u"100");
        dlg::Leave(GetDlgItem(page, kFontSizeCombo));
        enabled.push_back(dlg::Enabled(GetDlgItem(page, kDuplexButton)));
    });
    unit(0);
    SetCurrent(setting::kDuplex, kDdmInt16, kDuplexOff);
    RunPage(kMoreDescriptor, [&](HWND, HWND page) {
        enabled.push_back(dlg::Enabled(GetDlgItem(page, kDuplexButton)));
    });
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true}));
}

// A text field in scratch mode under code page 932: each change within the byte limit is
// stored at once; a change past it puts the last accepted text back; blanks only are refused
// with the field's message when the field is left, and the last accepted text comes back.
TEST_F(EditAndRangeControls, TextFieldKeepsItsByteLimit) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    std::vector<std::u16string> shown, stored;
    RunValues([&](HWND, HWND page) {
        HWND field = GetDlgItem(page, kAccountField);
        const auto note = [&] {
            shown.push_back(dlg::Text(field));
            stored.push_back(AccountOf(session_->current));
        };
        dlg::Type(field, u"\u6f22\u5b57ab");  // six bytes
        note();
        dlg::Type(field, u"\u6f22\u5b57\u6f22\u5b57\u6f22");  // ten bytes
        note();
        dlg::Leave(field);
        note();
        dlg::Type(field, u"   ");
        dlg::Leave(field);
        note();
    });
    plat::SetActiveCodePage(1252);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"\u6f22\u5b57ab", u"\u6f22\u5b57ab",
                                                  u"\u6f22\u5b57ab", u"\u6f22\u5b57ab"}));
    EXPECT_EQ(stored, (std::vector<std::u16string>{u"\u6f22\u5b57ab", u"\u6f22\u5b57ab",
                                                   u"\u6f22\u5b57ab", u"\u6f22\u5b57ab"}));
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"\nUse 1 to 8 characters.");
}

// A scratch-mode text field puts the last accepted text back when a change is too long, and
// that put-back is itself a change of the control: when the last accepted text is itself past
// the limit (a setting without a range, whose texts the sheet cannot store, or one whose text
// was longer than its range when the page opened), the field keeps it and takes no further
// turn. A text within the range is still taken after that.
TEST_F(EditAndRangeControls, TextFieldPastItsRangeKeepsItsTextWithoutEndlessPutBacks) {
    struct Case {
        const char* what;
        bool range;  // 1-4 bytes; none otherwise
        std::u16string opened, typed, shown, stored;
    };
    const Case cases[] = {
        {"no range", false, u"abc", u"abcd", u"abc", u"abc"},
        {"range below the opened text", true, u"abcdef", u"abcdefg", u"abcdef", u"abcdef"},
        {"range, a text within it", true, u"abcdef", u"ab", u"ab", u"ab"},
    };
    for (const Case& c : cases) {
        auto* entry = static_cast<OptionListCacheEntry*>(
            Lst_Find(state_.registry->optionLists, kAccount, kAnySubkey));
        if (entry) {
            ASSERT_TRUE(Lst_Remove(state_.registry->optionLists, kAccount, kAnySubkey));
            Opt_FreeList(entry->list);
            GlobalFree(entry);
        }
        if (c.range)
            AddRange(kAccount, kDdmText, 1, 4);
        else
            AddNoRange(kAccount, kDdmText);
        SetAccount(session_->current, c.opened);
        std::u16string shown, stored;
        RunValues(
            [&](HWND, HWND page) {
                HWND field = GetDlgItem(page, kAccountField);
                dlg::Type(field, c.typed);
                shown = dlg::Text(field);
                stored = AccountOf(session_->current);
            },
            false);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(stored, c.stored) << c.what;
    }
}

// The edit field keeps state 15 usable where the other controls show it dimmed.
TEST_F(EditAndRangeControls, EditInStateFifteenStaysEnabled) {
    bool field = false, bar = true;
    RunValues([&](HWND, HWND page) {
        Sht_SetSettingState(page, kScale, kStateUsableDimmed);
        Sht_SetSettingState(page, kOffset, kStateUsableDimmed);
        SHORT state = 0;
        Ctl_ApplyItemState(page, &kValueItems[0], &state);
        Ctl_ApplyItemState(page, &kValueItems[4], &state);
        field = dlg::Enabled(GetDlgItem(page, kCopiesField));
        bar = dlg::Enabled(GetDlgItem(page, kBrightnessBar));
    });
    EXPECT_TRUE(field);
    EXPECT_FALSE(bar);
}

// Pictures of the page with the settings' defaults, after the user changed every control, and
// on a view-only sheet; they go to the folder in VQ_SHEET_PICTURES, else to the temporary
// folder.
TEST_F(EditAndRangeControls, PageIsPicturedInThreeStates) {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    const std::filesystem::path dir =
        chosen ? std::filesystem::path(chosen)
               : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    std::vector<std::string> written;
    const auto picture = [&](HWND page, const char* name) {
        const std::string path = (dir / name).string();
        if (plat::WriteWindowPng(page, path)) written.push_back(path);
    };
    RunValues([&](HWND, HWND page) { picture(page, "values_defaults.png"); });
    RunValues([&](HWND, HWND page) {
        dlg::Type(GetDlgItem(page, kCopiesField), u"12");
        dlg::Leave(GetDlgItem(page, kCopiesField));
        dlg::Type(GetDlgItem(page, kContrastField), u"6.5");
        dlg::Leave(GetDlgItem(page, kContrastField));
        ScrollReport(page, kBrightnessBar, WM_HSCROLL, SB_THUMBPOSITION, 15);
        dlg::Click(page, kBannerCheck);
        dlg::Click(page, kGrayscaleButton);
        // A refused number leaves its message on record.
        dlg::Type(GetDlgItem(page, kCopiesField), u"x");
        dlg::Leave(GetDlgItem(page, kCopiesField));
        picture(page, "values_changed.png");
    });
    EXPECT_EQ(Current(kScale), 12);
    EXPECT_EQ(Current(kTenths), 65);
    EXPECT_EQ(Current(kOffset), 5);
    EXPECT_EQ(Current(setting::kColorMode), 1);
    ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
    state_.canChange = 0;
    bool anyEnabled = true;
    RunValues([&](HWND, HWND page) {
        picture(page, "values_view_only.png");
        anyEnabled = false;
        for (const DialogItem& item : kValueItems)
            anyEnabled = anyEnabled || dlg::Enabled(GetDlgItem(page, item.controlId));
    });
    EXPECT_FALSE(anyEnabled);
    EXPECT_EQ(written.size(), 3u);
}

// Lengths in the sheet's unit mode: the first three margins keep their sign through inches and
// are held to -19..19 hundredths there; the decimals follow the mode; other settings pass as
// they are.
TEST_F(EditAndRangeControls, LengthsConvertByTheUnitMode) {
    struct Seen {
        int converted;
        DWORD value;
        SHORT decimals;
    };
    std::vector<Seen> seen;
    const auto convert = [&](HWND page, int direction, WORD ddmid, LONG value) {
        EditNumberFormat format = {7, 0};
        const EditControlData data = {
            kEditNumeric | kEditUnits, 6, &kNoMessage, &format, 0, nullptr};
        DWORD out = 0;
        const int converted =
            Ctl_ConvertEditUnits(page, direction, ddmid, kDdmInt16, &value, &out, &data);
        seen.push_back({converted, out, format.decimals});
    };
    // The page's activation takes the mode from the locale; the user switches it afterwards.
    RunValues([&](HWND, HWND page) {
        Sht_SetUnitMode(Sht_GetWindowState(page), 1);
        convert(page, kStoredToShown, 268, -50);  // -5 mm: -0.197 inch
        convert(page, kStoredToShown, 268, 500);  // 50 mm: past 0.19 inch
        convert(page, kShownToStored, 269, -19);  // -0.19 inch: -4.8 mm
        convert(page, kStoredToShown, setting::kPatternScale, -50);
    });
    RunValues([&](HWND, HWND page) {
        Sht_SetUnitMode(Sht_GetWindowState(page), 0);
        convert(page, kStoredToShown, 324, -50);
    });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].converted, 1);
    EXPECT_EQ(static_cast<LONG>(seen[0].value), -19);
    EXPECT_EQ(seen[0].decimals, 1);
    EXPECT_EQ(static_cast<LONG>(seen[1].value), 19);
    EXPECT_EQ(static_cast<LONG>(seen[2].value), -48);
    EXPECT_EQ(seen[3].converted, 0);
    EXPECT_EQ(static_cast<LONG>(seen[3].value), -50);
    EXPECT_EQ(seen[3].decimals, 7);
    EXPECT_EQ(seen[4].converted, 1);
    EXPECT_EQ(static_cast<LONG>(seen[4].value), -50);
    EXPECT_EQ(seen[4].decimals, 0);
}

}  // namespace
