// The dialog registry of the fixture sheet: its layout copies by dialog index, the item and
// binding lookups, the standard button items, and the option lists shared by the sheet's
// controls, built from the sample model's settings.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "core/rules/option_lists.h"
#include "plat/script.h"
#include "sheet_fixture.h"
#include "ui/base/keyed_list.h"

namespace {

// Gives each test a page window on the session and a message context bound to the paper page, so
// the registry can be reached both ways: most lookups take the window, a few take the context. The
// tests go from layouts to items, from items to their bindings, and from a binding's setting to
// the option list shared across the sheet. Option lists are reference counted, so the order of
// acquire and release calls matters there, while the other tests only look things up.
class Registry : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        page_ = CreateSessionWindow(session_);
        // A fatal failure here leaves SetUp before the context is bound, and gtest then skips the
        // test body but still runs TearDown.
        ASSERT_NE(page_, nullptr);
        Sht_InitContext(&context_, page_, nullptr, fixture::kPaperPage, WM_COMMAND, kKindTabPage);
    }
    void TearDown() override {
        // The window goes before the base class tears down, the reverse of the order in SetUp.
        DestroyWindow(page_);
        SheetTest::TearDown();
    }
    HWND page_ = nullptr;
    MessageContext context_{};
};

TEST_F(Registry, EachListedIndexHasItsOwnCopyOfItsLayout) {
    DialogLayout* paper = Sht_GetDialogLayout(page_, fixture::kPaperPage);
    ASSERT_NE(paper, nullptr);
    EXPECT_NE(paper, &fixture::kPaperLayout);  // a copy: its re-bind flag is this sheet's
    // The copy is shallow: the layout struct is new, but its item array is still the fixture's
    // own.
    EXPECT_EQ(paper->items, fixture::kPaperItems);
    EXPECT_EQ(Sht_GetDialogItemCount(page_, fixture::kInnerB), 1);
    EXPECT_EQ(Sht_GetDialogItems(page_, fixture::kMoreDialog), fixture::kMoreItems);
    struct Absent {
        int index;
    };
    // An index without a layout gives a count of -1, not 0, and item searches under it give null.
    for (const Absent c : {Absent{56}, Absent{-1}, Absent{39}, Absent{0}}) {
        EXPECT_EQ(Sht_GetDialogItems(page_, c.index), nullptr) << c.index;
        EXPECT_EQ(Sht_GetDialogItemCount(page_, c.index), -1) << c.index;
        EXPECT_EQ(Sht_FindItem(page_, c.index, fixture::kPaperCombo), nullptr);
    }
    int count = 0;
    // Five entries yield two descriptors. The returned array belongs to the caller, who releases
    // it with GlobalFree; the descriptors it points to are the fixture's own and stay.
    const DialogDescriptor** pages = Sht_ListDescriptors(fixture::kEntries, 5, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(pages[0], &fixture::kPaperDescriptor);
    EXPECT_EQ(pages[1], &fixture::kFinishingDescriptor);
    GlobalFree(pages);
    EXPECT_EQ(Sht_GetSubDialogTemplate(Sht_GetSubDialogDescriptor(fixture::kNestedPages, 1)),
              fixture::kInnerBTemplate);
    EXPECT_EQ(Sht_GetSubDialogTemplate(nullptr), -1);
}

TEST_F(Registry, ItemsAndBindingsAreFoundByIdAndDdmid) {
    const DialogItem* combo = Sht_FindItem(page_, fixture::kPaperPage, fixture::kPaperCombo);
    ASSERT_EQ(combo, &fixture::kPaperItems[1]);
    // The -9 shows whether the index is written at all. A hit and a plain miss both leave 0 there,
    // so only the return value tells them apart; with a binding count of -1 the index is not
    // touched.
    int index = -9;
    EXPECT_EQ(Sht_FindBindingIndex(combo, setting::kPaperSize, &index), 1);
    EXPECT_EQ(index, 0);
    index = -9;
    EXPECT_EQ(Sht_FindBindingIndex(combo, setting::kDuplex, &index), 0);
    EXPECT_EQ(index, 0);
    // Changed on a copy, because the combo found above is the fixture's shared item.
    DialogItem uncounted = *combo;
    uncounted.bindingCount = -1;
    index = -9;
    EXPECT_EQ(Sht_FindBindingIndex(&uncounted, setting::kPaperSize, &index), 0);
    EXPECT_EQ(index, -9);
    EXPECT_EQ(Sht_GetBindingAt(combo, 1), nullptr);
    EXPECT_EQ(Sht_GetItemBindingCount(nullptr), -1);
    EXPECT_EQ(Sht_FindItem(page_, fixture::kPaperPage, 4242), nullptr);
}

TEST_F(Registry, CommandsWithoutAnItemReachTheStandardButtons) {
    struct Case {
        int controlId;
        int action;
    };
    // Several ids may share one action: 1091 and IDCANCEL both give 2.
    const Case cases[] = {{1092, 1}, {1091, 2}, {IDCANCEL, 2}, {1090, 3}, {1341, 6}};
    for (const Case& c : cases) {
        const DialogItem* item = Sht_FindMessageItem(page_, fixture::kMoreDialog, WM_COMMAND,
                                                     MAKEWPARAM(c.controlId, BN_CLICKED), 0);
        ASSERT_NE(item, nullptr) << c.controlId;
        EXPECT_EQ(item->controlType, kControlPushButton);
        EXPECT_EQ(Sht_GetPushButtonAction(item), c.action) << c.controlId;
    }
    // An item of the dialog with the id comes first; an id nobody has finds nothing.
    EXPECT_EQ(Sht_FindMessageItem(page_, fixture::kMoreDialog, WM_COMMAND, IDOK, 0),
              &fixture::kMoreItems[1]);
    // BN_CLICKED is 0, so a bare id as wParam is the same message as the MAKEWPARAM form above.
    EXPECT_EQ(Sht_FindMessageItem(page_, fixture::kMoreDialog, WM_COMMAND, 4242, 0), nullptr);
}

TEST_F(Registry, AnOptionListIsBuiltOncePerSheetAndFreedWithItsLastReference) {
    OptionList* first = nullptr;
    OptionList* second = nullptr;
    HMODULE resources = Sys_GetResourceModule();
    ASSERT_EQ(Sht_AcquireOptionList(page_, resources, state_.model, setting::kPaperSize, 0, nullptr,
                                    &first),
              0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Sht_AcquireOptionList(page_, resources, state_.model, setting::kPaperSize, 0, nullptr,
                                    &second),
              0);
    // The second acquire returns the same pointer and adds a reference, so two releases are owed.
    EXPECT_EQ(second, first);
    EXPECT_EQ(Sht_LookupOptionList(&context_, setting::kPaperSize), first);
    EXPECT_EQ(Sht_GetOptionListAt(page_, &fixture::kPaperItems[1], 0), first);
    // The combo's binding 0 is the paper size; an index past its bindings gives null.
    EXPECT_EQ(Sht_GetOptionListAt(page_, &fixture::kPaperItems[1], 1), nullptr);
    EXPECT_EQ(std::u16string(Sht_GetOptionListName(page_, &fixture::kPaperItems[1], 0)),
              u"Paper Size");
    // The current paper is found in the list by value.
    const WCHAR* name = nullptr;
    ASSERT_EQ(Sht_GetCurrentValueName(&context_, setting::kPaperSize, &name), 1);
    // The value is passed by address with its type, so the variable must be as wide as kDdmInt16
    // says. 11 is DMPAPER_A5.
    const SHORT a5 = 11;
    const int at = Sht_FindValueIndex(first, &a5, kDdmInt16);
    ASSERT_GE(at, 0);
    EXPECT_EQ(std::u16string(Opt_GetItemText(first, at)), u"A5");
    const SHORT nothing = 4242;
    // Since 0 is a valid position, a miss is -1.
    EXPECT_EQ(Sht_FindValueIndex(first, &nothing, kDdmInt16), -1);

    // Two acquires, so the first release leaves the list cached and the second removes it; both
    // return 1. The third finds nothing and returns 0. The lookups in between took no reference,
    // or the list would outlive the second release.
    EXPECT_EQ(Sht_ReleaseOptionList(page_, setting::kPaperSize), 1);
    EXPECT_EQ(Sht_LookupOptionList(&context_, setting::kPaperSize), first);
    EXPECT_EQ(Sht_ReleaseOptionList(page_, setting::kPaperSize), 1);
    EXPECT_EQ(Sht_LookupOptionList(&context_, setting::kPaperSize), nullptr);
    EXPECT_EQ(Sht_ReleaseOptionList(page_, setting::kPaperSize), 0);

    // A setting the core builds no list for, and a window without a sheet.
    OptionList* none = nullptr;
    // -2 means that no list exists for the setting, while -1 below covers a window without a sheet
    // and a null output pointer.
    EXPECT_EQ(Sht_AcquireOptionList(page_, resources, state_.model, 0x9001, 0, nullptr, &none), -2);
    plat::WindowSetup setup;
    setup.extraBytes = DLGWINDOWEXTRA;
    HWND bare = plat::CreateTestWindow(setup);
    EXPECT_EQ(Sht_AcquireOptionList(bare, resources, state_.model, setting::kPaperSize, 0, nullptr,
                                    &none),
              -1);
    EXPECT_EQ(Sht_AcquireOptionList(page_, resources, state_.model, setting::kPaperSize, 0, nullptr,
                                    nullptr),
              -1);
    DestroyWindow(bare);
    // What is still cached when the sheet closes goes with the registry.
    ASSERT_EQ(
        Sht_AcquireOptionList(page_, resources, state_.model, setting::kDuplex, 0, nullptr, &none),
        0);
}

}  // namespace
