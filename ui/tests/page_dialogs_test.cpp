// The page list dialogs (37, 48) and the value range dialog (55) opened from a page's buttons on
// a copy of the sheet's settings: what the page-number list field shows and stores, the messages
// of refused lists and of range pairs, and the pictures of each dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "plat/gdi_dc_paint.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "sheet_pictures.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_list_field.h"
#include "ui/pages/range_dialog.h"

namespace {

constexpr int kPage = 30;
constexpr WORD kPageTemplate = 9180;
constexpr int kListButton = 9171;
constexpr int kInsertButton = 9172;
constexpr int kRangeButton = 9173;
constexpr WORD kLower = 1863;
constexpr WORD kUpper = 1864;
// Capability bits 27 and 38 of the page list's ordering modes.
constexpr DWORD kPageListBit = 1u << 27;
constexpr DWORD kAscendingBit = 1u << (38 - 32);

constexpr SubDialogAction kListAction = {&kDialog37Descriptor, 0, 0};
constexpr SubDialogAction kInsertAction = {&kDialog48Descriptor, 0, 0};
constexpr SubDialogAction kRangeAction = {&kDialog55Descriptor, 0, 0};
constexpr ButtonAction kOpenList = {kButtonSubDialog, &kListAction};
constexpr ButtonAction kOpenInsert = {kButtonSubDialog, &kInsertAction};
constexpr ButtonAction kOpenRange = {kButtonSubDialog, &kRangeAction};
constexpr DialogItem kPageItems[] = {
    {kListButton, 0, nullptr, kControlPushButton, nullptr, &kOpenList, -3, -3, nullptr},
    {kInsertButton, 0, nullptr, kControlPushButton, nullptr, &kOpenInsert, -3, -3, nullptr},
    {kRangeButton, 0, nullptr, kControlPushButton, nullptr, &kOpenRange, -3, -3, nullptr},
};
constexpr DialogLayout kPageLayout = {kPageItems, 3, kTabPageHelpContext, nullptr, nullptr, 0};
constexpr const DialogEntry* kPageSubDialogs[] = {&kDialog37Entry, &kDialog48Entry,
                                                  &kDialog55Entry};
const DialogDescriptor kPageDescriptor = {
    kPageTemplate, fixture::Procedure<kPage, kKindTabPage>, kPage, -3, 0, kPageSubDialogs, 3};
const DialogEntry kPageEntry = {kPage, &kPageLayout, &kPageDescriptor};

// The answer of the last modal call of the template; -1 without one.
INT_PTR DialogAnswer(const std::u16string& templateName) {
    INT_PTR answer = -1;
    for (const plat::ModalCall& call : plat::ModalCalls())
        if (call.templateName == templateName) answer = call.answer;
    return answer;
}

std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const plat::MessageBoxCall& box : plat::MessageBoxCalls())
        texts.push_back(box.text);
    return texts;
}

class PageDialogs : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        // The buttons open the dialogs from the resource module; the module with the fixture's
        // templates added stands in its place.
        Sys_ReleaseResourceModule();
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(
            VQ_BUTTON_RESOURCES, std::u16string(plat::kDriverFolder) + u"vqprnres.xrs", &error));
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kPageEntry, &kDialog37Entry, &kDialog48Entry,
                                        &kDialog55Entry};
        state_.registry = Sht_CreateRegistry(entries, 4);
        ASSERT_NE(state_.registry, nullptr);
        // Page numbers 1-9999 and lengths 100-2000 (1/10 mm), as a model lists them.
        for (WORD id = kFirstPageNumberSetting; id < kFirstPageNumberSetting + 20; ++id)
            Range(id, 1, 9999);
        Range(kLower, 100, 2000);
        Range(kUpper, 100, 2000);
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        plat::SetMessageBoxScript(nullptr);
        SheetTest::TearDown();
    }
    void Range(WORD ddmid, LONG low, LONG high) {
        auto* list = static_cast<OptionList*>(GlobalAlloc(GPTR, sizeof(OptionList)));
        auto* items = static_cast<OptionItem*>(GlobalAlloc(GPTR, 2 * sizeof(OptionItem)));
        auto* entry =
            static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
        ASSERT_TRUE(list && items && entry);
        items[0].value = static_cast<ULONGLONG>(low);
        items[1].value = static_cast<ULONGLONG>(high);
        *list = {ddmid, nullptr, kStyleMinMax, kDdmInt16, 2, items};
        *entry = {ddmid, list, 1};
        ASSERT_TRUE(Lst_Add(state_.registry->optionLists, ddmid, kAnySubkey, entry));
    }
    std::vector<LONG> PageNumbers() const {
        std::vector<LONG> out;
        for (WORD id = kFirstPageNumberSetting; id < kFirstPageNumberSetting + 20; ++id) {
            LONG value = -1;
            Ddm_GetInt(id, session_->current.settings, session_->current.printerData, &value);
            out.push_back(value);
        }
        while (!out.empty() && out.back() == 0)
            out.pop_back();
        return out;
    }
    LONG Current(WORD ddmid) const {
        LONG value = -1;
        Ddm_GetInt(ddmid, session_->current.settings, session_->current.printerData, &value);
        return value;
    }
    INT_PTR Run(plat::DialogScript script) {
        return RunPages({&kPageDescriptor}, std::move(script));
    }
};

// One visit of dialog 37: the list shown at its opening, then the text typed, then OK; what the
// field shows once OK was pressed and whether the dialog closed.
struct Visit {
    std::u16string typed;
    std::u16string shownAtOpening;
    std::u16string shownAfterOk;
    bool closedByOk = false;
};

}  // namespace

TEST_F(PageDialogs, TheListFieldShowsStoresAndRefusesByOrderingMode) {
    struct Case {
        const char* what;
        DWORD capabilities;
        std::u16string typed;
        std::vector<LONG> stored;  // after the dialog
        std::vector<std::u16string> boxes;
    };
    const std::vector<LONG> before = {4, 7};
    const Case cases[] = {
        {"typed order", 0, u"3,,1", {3, 1}, {}},
        {"typed order without repeats", kPageListBit, u"3,,1", {3, 1}, {}},
        {"ascending", kPageListBit, u"3,,1", {1, 3}, {}},
        {"a repeat in unique mode", kPageListBit, u"2,2", before, {u"A page number is repeated."}},
        {"a repeat in typed mode", 0, u"2,2", {2, 2}, {}},
        {"ten digits", 0, u"1234567890", before, {u"Enter the page numbers."}},
        {"letters", 0, u"1,a", before, {u"Enter the page numbers."}},
        {"an empty field", 0, u"", before, {u"Enter the page numbers."}},
        {"a twenty-first number",
         0,
         u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21",
         before,
         {u"At most 20 page numbers can be entered."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored 0, 4, 7, 0, 9: the list is the run after the empty first entry.
        for (WORD id = kFirstPageNumberSetting; id < kFirstPageNumberSetting + 20; ++id)
            StoreInBoth(id, 0);
        StoreInBoth(1835, 4);
        StoreInBoth(1836, 7);
        StoreInBoth(1838, 9);
        state_.capabilities[0] = c.capabilities;
        state_.capabilities[1] = std::string(c.what) == "ascending" ? kAscendingBit : 0;
        if (std::string(c.what) == "ascending") state_.capabilities[0] = kPageListBit;
        plat::ClearMessageBoxCalls();
        plat::ClearModalCalls();
        static Visit visit;
        visit = {c.typed, {}, {}, false};
        Run([](HWND window, const plat::ModalCall& call) {
            if (call.templateName == u"#867") {
                visit.shownAtOpening = dlg::Text(window, kPageListControl);
                HWND field = GetDlgItem(window, kPageListControl);
                SetWindowTextW(field, u"");
                dlg::Type(field, visit.typed);
                dlg::Click(window, 1092);
                // A refused list leaves the dialog open; the script's end closes it as Esc.
                visit.shownAfterOk = dlg::Text(window, kPageListControl);
                return;
            }
            dlg::Click(dlg::Page(window, 0), kListButton);
            dlg::PressOk(window);
        });
        visit.closedByOk = DialogAnswer(u"#867") == kButtonOk;
        EXPECT_EQ(visit.shownAtOpening, u"4,7");
        const bool refused = !c.boxes.empty();
        // One box per refusal: leaving the field refuses the list and shows the stored one
        // again, so the OK that follows finds a valid list; the settings keep their numbers.
        EXPECT_EQ(BoxTexts(), c.boxes);
        if (!refused) {
            EXPECT_TRUE(visit.closedByOk);
            EXPECT_EQ(PageNumbers(), c.stored);
        } else if (!c.typed.empty()) {
            EXPECT_EQ(visit.shownAfterOk, u"4,7");
            EXPECT_EQ(PageNumbers(), (std::vector<LONG>{4, 7}));
        } else {
            EXPECT_FALSE(visit.closedByOk);
        }
    }
}

// A list whose numbers cannot be checked against a range is refused with the list message, never
// taken as stored; Cancel leaves without any message.
TEST_F(PageDialogs, AListThatCannotBeCheckedIsRefusedAndCancelNeverWarns) {
    Sht_DestroyRegistry(state_.registry);
    const DialogEntry* entries[] = {&kPageEntry, &kDialog37Entry, &kDialog48Entry, &kDialog55Entry};
    state_.registry = Sht_CreateRegistry(entries, 4);
    ASSERT_NE(state_.registry, nullptr);
    // No range list for the page numbers: the model has no feature for them.
    static std::u16string shownAfterOk;
    Run([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3670") {
            HWND field = GetDlgItem(window, kPageListControl);
            dlg::Type(field, u"5");
            dlg::Click(window, 1092);
            shownAfterOk = dlg::Text(window, kPageListControl);
            dlg::Type(field, u"x,,");
            // Cancel as Esc gives it: the field keeps the focus.
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kInsertButton);
        dlg::PressCancel(window);
    });
    EXPECT_EQ(DialogAnswer(u"#3670"), kButtonCancel);
    EXPECT_EQ(shownAfterOk, u"");
    // Leaving the field refuses the list and shows the empty stored list; OK then finds the
    // field empty and refuses again.
    EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"Enter the page numbers.",
                                                       u"Enter the page numbers."}));
    EXPECT_EQ(Current(kFirstPageNumberSetting), 0);
}

TEST_F(PageDialogs, ThePageListDialogsAreDrawnBeforeAndAfterAChange) {
    StoreInBoth(1834, 2);
    StoreInBoth(1835, 5);
    Run([](HWND window, const plat::ModalCall& call) {
        const bool list = call.templateName == u"#867";
        if (list || call.templateName == u"#3670") {
            const std::string name = list ? "page_list_dialog37" : "page_list_dialog48";
            EXPECT_TRUE(plat::WriteWindowPng(window, sheet_pictures::Path(name)));
            HWND field = GetDlgItem(window, kPageListControl);
            SetWindowTextW(field, u"");
            dlg::Type(field, u"1,3,12");
            dlg::Click(window, 1620);
            EXPECT_TRUE(plat::WriteWindowPng(window, sheet_pictures::Path(name + "_changed")));
            dlg::Click(window, 1092);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kListButton);
        dlg::Click(dlg::Page(window, 0), kInsertButton);
        dlg::PressOk(window);
    });
    EXPECT_EQ(PageNumbers(), (std::vector<LONG>{1, 3, 12}));
}

TEST_F(PageDialogs, TheRangePairIsCheckedTogether) {
    struct Case {
        const char* what;
        int edit;
        std::u16string typed;
        bool closedByOk;
        std::vector<std::u16string> boxes;
    };
    const std::u16string upperBelow =
        u"The maximum length must not be less than the minimum length.";
    const std::u16string lowerAbove = u"The maximum width must not be less than the minimum width.";
    const std::u16string cannotTake = u"The user-defined paper size cannot take this value.";
    // Leaving the typed edit checks it; OK then checks every edit, the lower first, so a pair
    // out of order shows each edit's message once.
    // The values lie within the sample model's own ranges of the user-defined size (width 90
    // to 300 mm, length 140 to 480 mm), which the store checks, and the fixture's.
    const Case cases[] = {
        {"equal values", kRangeUpperEdit, u"150.0", true, {}},
        {"the upper raised", kRangeUpperEdit, u"190.0", true, {}},
        {"the upper below the lower", kRangeUpperEdit, u"140.0", false, {upperBelow, lowerAbove}},
        {"the lower above the upper", kRangeLowerEdit, u"190.0", false, {lowerAbove, lowerAbove}},
        {"a length the paper cannot take",
         kRangeUpperEdit,
         u"300.0",
         false,
         {cannotTake, cannotTake}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreInBoth(kLower, 1500);
        StoreInBoth(kUpper, 1800);
        plat::ClearMessageBoxCalls();
        plat::ClearModalCalls();
        static const Case* at;
        at = &c;
        Run([](HWND window, const plat::ModalCall& call) {
            if (call.templateName == u"#3790") {
                HWND edit = GetDlgItem(window, at->edit);
                SetWindowTextW(edit, u"");
                dlg::Type(edit, at->typed);
                dlg::Click(window, 1092);
                return;
            }
            dlg::Click(dlg::Page(window, 0), kRangeButton);
            dlg::PressOk(window);
        });
        EXPECT_EQ(DialogAnswer(u"#3790"), c.closedByOk ? kButtonOk : IDCANCEL);
        EXPECT_EQ(BoxTexts(), c.boxes);
        // Refused pairs leave the settings as they were.
        if (!c.closedByOk) {
            EXPECT_EQ(Current(kLower), 1500);
            EXPECT_EQ(Current(kUpper), 1800);
        }
    }
}

// The message box takes the focus from the edit: a check fired meanwhile answers 2 at once and
// shows no second box.
TEST_F(PageDialogs, ACheckWhileARangeMessageIsUpShowsNoSecondBox) {
    StoreInBoth(kLower, 500);
    StoreInBoth(kUpper, 800);
    static std::vector<int> answersDuringBox;
    static HWND dialog;
    answersDuringBox.clear();
    plat::SetMessageBoxScript([](const plat::MessageBoxCall&) {
        MessageContext context{};
        Sht_InitContext(&context, dialog, nullptr, 55, WM_COMMAND, kKindModalDialog);
        const DialogItem* item = Sht_FindItem(dialog, 55, kRangeLowerEdit);
        ULONGLONG value = 500;
        answersDuringBox.push_back(
            Pg_RangePairCheck(&context, WM_COMMAND, item, nullptr, 1, &value));
        return 0;
    });
    Run([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3790") {
            dialog = window;
            HWND edit = GetDlgItem(window, kRangeUpperEdit);
            SetWindowTextW(edit, u"");
            dlg::Type(edit, u"10.0");
            EXPECT_TRUE(
                plat::WriteWindowPng(window, sheet_pictures::Path("value_range_dialog55_changed")));
            dlg::Click(window, 1092);
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kRangeButton);
        dlg::PressOk(window);
    });
    // Leaving the edit and pressing OK each show one box; the check fired under each answers 2.
    EXPECT_EQ(answersDuringBox, (std::vector<int>{2, 2}));
    EXPECT_EQ(plat::MessageBoxCalls().size(), 2u);
    EXPECT_EQ(Pg_RangeMessageUp(), 0);
}

TEST_F(PageDialogs, TheRangeDialogIsDrawnInMillimetresAndInches) {
    StoreInBoth(kLower, 500);
    StoreInBoth(kUpper, 800);
    static std::u16string lowerInMm, lowerInInch;
    Run([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3790") {
            lowerInMm = dlg::Text(window, kRangeLowerEdit);
            EXPECT_TRUE(plat::WriteWindowPng(window, sheet_pictures::Path("value_range_dialog55")));
            dlg::Click(window, 3805);
            plat::PumpUntilIdle();
            lowerInInch = dlg::Text(window, kRangeLowerEdit);
            EXPECT_TRUE(
                plat::WriteWindowPng(window, sheet_pictures::Path("value_range_dialog55_inch")));
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kRangeButton);
        dlg::PressCancel(window);
    });
    EXPECT_EQ(lowerInMm, u"50.0");
    EXPECT_EQ(lowerInInch, u"1.97");
}

// Inch input is converted to tenths of a millimetre: a typed value inside the inch range whose
// conversion falls just outside the range is clamped to it, not refused; one that matches the
// stored value converted to inches keeps the stored value.
TEST_F(PageDialogs, InchInputIsClampedToTheRangeAndKeepsTheStoredValue) {
    StoreInBoth(kLower, 500);
    StoreInBoth(kUpper, 800);
    struct Case {
        const char* what;
        LONG typed;  // 1/100 inch
        LONG value;  // the conversion, 1/10 mm
        int answer;
        LONG adjusted;
    };
    static const Case cases[] = {
        {"the lowest inch value converts below the range", Sys_TenthMmToHundredthInch(100),
         Sys_HundredthInchToTenthMm(Sys_TenthMmToHundredthInch(100)), 1, 100},
        {"the highest inch value converts above the range", Sys_TenthMmToHundredthInch(2000), 2001,
         1, 2000},
        {"the stored value shown in inches", Sys_TenthMmToHundredthInch(500),
         Sys_HundredthInchToTenthMm(Sys_TenthMmToHundredthInch(500)), 1, 500},
        {"any other value stays", 300, Sys_HundredthInchToTenthMm(300), 0,
         Sys_HundredthInchToTenthMm(300)},
    };
    static std::vector<std::pair<int, LONG>> seen;
    seen.clear();
    Run([](HWND window, const plat::ModalCall& call) {
        if (call.templateName == u"#3790") {
            dlg::Click(window, 3805);
            MessageContext context{};
            Sht_InitContext(&context, window, nullptr, 55, WM_COMMAND, kKindModalDialog);
            const DialogItem* item = Sht_FindItem(window, 55, kRangeLowerEdit);
            for (const Case& c : cases) {
                LONG value = c.value;
                const int answer =
                    Pg_RangeInchAdjust(&value, window, &context, item, c.typed, kRangeLowerEdit);
                seen.push_back({answer, value});
            }
            dlg::Click(window, 1091);
            return;
        }
        dlg::Click(dlg::Page(window, 0), kRangeButton);
        dlg::PressCancel(window);
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t n = 0; n < seen.size(); ++n) {
        SCOPED_TRACE(cases[n].what);
        EXPECT_EQ(seen[n].first, cases[n].answer);
        EXPECT_EQ(seen[n].second, cases[n].adjusted);
    }
}
