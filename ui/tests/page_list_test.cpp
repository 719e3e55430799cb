// The sheets' page lists: which tabs a sheet shows for its type and the model's fax class, the
// variant each tab takes, and the sub-dialog entries that follow it, read back as dialog
// indexes; and the page records made from a list.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <windows.h>

#include "core/settings/settings_access.h"
#include "machine_test.h"
#include "plat/script.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "sheet_fixture.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_list.h"

namespace {

// Fixture that holds a sheet's settings, printer data and state, and reads back the lists built
// from them. Cases steer the choice of pages through capability bits, the finisher setting and the
// fax class, then compare either the full list or its tabs alone.
class PageList : public MachineTest {
  protected:
    void SetBits(std::initializer_list<int> bits) {
        // Both words are cleared first, so a case sees only its own bits. Bit n lands in word n /
        // 32 at position n % 32: bit 25 is in word 0, and bit 47 is in word 1 at position 15.
        state_.capabilities[0] = state_.capabilities[1] = 0;
        for (int n : bits)
            state_.capabilities[n / 32] |= 1u << (n % 32);
    }
    void SetFinisher(LONG value) {
        // A failed assertion leaves only this helper; the calling test records the failure and
        // carries on.
        ASSERT_EQ(Ddm_SetValue(setting::kOptionFinisher, settings_.data(), printerData_.data(),
                               kDdmByte, 1, &value),
                  kDdmOk);
    }
    // The sheet's list as dialog indexes; empty when the builder fails.
    std::vector<int> List(int sheetType, WORD faxClass) {
        int count = 0;
        // Building takes two calls: this one returns an array with its count, and
        // Sht_ListSheetPages then fills it. Both get the same settings, type, state and fax class,
        // so that the array is filled for the sheet it was counted for.
        const DialogEntry** array = Sht_CountSheetPages(settings_.data(), printerData_.data(),
                                                        sheetType, &state_, &count, 0, faxClass);
        if (!array) return {};
        std::vector<int> indexes;
        // A null entry is recorded as -1, so a gap in the list shows up as a mismatch in the
        // comparison. If filling fails, the result stays empty and the array is still freed.
        if (Sht_ListSheetPages(settings_.data(), printerData_.data(), sheetType, &state_, array, 0,
                               faxClass))
            for (int n = 0; n < count; ++n)
                indexes.push_back(array[n] ? static_cast<int>(array[n]->dialogIndex) : -1);
        // The caller owns the pointer array and frees it here; the entries it points to are not
        // freed.
        GlobalFree(array);
        return indexes;
    }
    // The tab pages of a list with their templates.
    std::vector<std::pair<int, int>> Tabs(int sheetType, WORD faxClass) {
        int count = 0;
        const DialogEntry** array = Sht_CountSheetPages(settings_.data(), printerData_.data(),
                                                        sheetType, &state_, &count, 0, faxClass);
        std::vector<std::pair<int, int>> tabs;
        if (!array) return tabs;
        // Entries without a descriptor are passed over, which drops the sub-dialogs and leaves
        // each tab's index with the template of the chosen variant.
        if (Sht_ListSheetPages(settings_.data(), printerData_.data(), sheetType, &state_, array, 0,
                               faxClass))
            for (int n = 0; n < count; ++n)
                if (array[n]->descriptor)
                    tabs.push_back({static_cast<int>(array[n]->dialogIndex),
                                    array[n]->descriptor->templateId});
        GlobalFree(array);
        return tabs;
    }

    // Both buffers start zeroed for each test, as gtest makes a new fixture object every time.
    // Within one test they keep what earlier cases wrote.
    std::vector<BYTE> settings_ = std::vector<BYTE>(kSettingsContainerSize);
    std::vector<BYTE> printerData_ = std::vector<BYTE>(kPrinterDataRecordSize);
    SheetState state_;
};

}  // namespace

TEST_F(PageList, SheetsListTheirTabsWithTheSubDialogsOfEachVariant) {
    struct Case {
        const char* name;
        int sheetType;
        WORD faxClass;
        std::initializer_list<int> bits;
        LONG finisher;
        std::vector<int> list;
    };
    // Each tab is followed directly by its sub-dialogs. Against the first row, finisher 3 adds
    // dialog 54 before 55, and bit 47 drops 20, 53 and 40. On the device sheet, bit 25 replaces
    // page 5 with 46 and 47, while fax class 4 changes nothing.
    const Case cases[] = {
        {"document, no fax, main variant 1",
         kDocumentSheet,
         0,
         {},
         0,
         {1,  20, 35, 36, 53, 40, 21, 37, 48, 10, 41, 22, 42, 44, 43, 55, 2, 16,
          14, 29, 28, 39, 3,  11, 26, 27, 13, 4,  8,  17, 18, 19, 25, 50, 51}},
        {"document, main variant 2", kDocumentSheet, 0, {}, 3, {1,  20, 35, 36, 53, 40, 21, 37,
                                                                48, 10, 41, 22, 42, 44, 43, 54,
                                                                55, 2,  16, 14, 29, 28, 39, 3,
                                                                11, 26, 27, 13, 4,  8,  17, 18,
                                                                19, 25, 50, 51}},
        {"document, main variant 3", kDocumentSheet, 0, {47}, 0, {1,  35, 36, 21, 37, 48, 10, 41,
                                                                  22, 42, 44, 43, 55, 2,  16, 14,
                                                                  29, 28, 39, 3,  11, 26, 27, 13,
                                                                  4,  8,  17, 18, 19, 25, 50, 51}},
        {"device", kDeviceSheet, 0, {}, 0, {5, 23, 24, 6}},
        {"device with bit 25", kDeviceSheet, 0, {25}, 0, {46, 47, 23, 24, 6}},
        {"device of fax class 4", kDeviceSheet, 4, {}, 0, {5, 23, 24, 6}},
        {"sheet type 3", 3, 0, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SetBits(c.bits);
        // Set for every case, zero included, because the settings buffer would otherwise keep the
        // finisher of the case before.
        SetFinisher(c.finisher);
        EXPECT_EQ(List(c.sheetType, c.faxClass), c.list) << c.name;
    }
}

TEST_F(PageList, FaxModelsOrderTheTabsAndShowTheFaxPageForClassFour) {
    using TabList = std::vector<std::pair<int, int>>;
    struct Case {
        WORD faxClass;
        std::initializer_list<int> bits;
        TabList tabs;
    };
    // Fax classes 3 and 4 put page 3 ahead of page 2, and class 4 also appends page 52. Bit 41
    // changes that page's template from 517 to 6011, but does not bring the page in for class 0.
    const Case cases[] = {
        {0, {}, {{1, 518}, {2, 566}, {3, 2231}, {13, 504}, {17, 538}}},
        {3, {}, {{1, 518}, {3, 2231}, {2, 566}, {13, 504}, {17, 538}}},
        {4, {}, {{1, 518}, {3, 2231}, {2, 566}, {13, 504}, {17, 538}, {52, 517}}},
        {4, {41}, {{1, 518}, {3, 2231}, {2, 566}, {13, 504}, {17, 538}, {52, 6011}}},
        {0, {41}, {{1, 518}, {2, 566}, {3, 2231}, {13, 504}, {17, 538}}},
    };
    for (const Case& c : cases) {
        SetBits(c.bits);
        EXPECT_EQ(Tabs(kDocumentSheet, c.faxClass), c.tabs) << c.faxClass;
    }
    // The fax page has no sub-dialogs.
    SetBits({});
    // The full list keeps sub-dialogs, so one belonging to the fax page would stand after 52 and
    // be last instead.
    EXPECT_EQ(List(kDocumentSheet, 4).back(), 52);
}

TEST_F(PageList, NoStateOrAnUnknownSheetGivesNoList) {
    int count = -1;
    EXPECT_EQ(Sht_CountSheetPages(settings_.data(), printerData_.data(), kDocumentSheet, nullptr,
                                  &count, 0, 0),
              nullptr);
    // The state is valid this time, so the null result comes from sheet type 3 alone.
    EXPECT_EQ(Sht_CountSheetPages(settings_.data(), printerData_.data(), 3, &state_, &count, 0, 0),
              nullptr);
    const DialogEntry* tabs[kMaxTabs] = {};
    EXPECT_EQ(Sht_SelectTabList(0, 0, 0, &count, tabs), 0);
}

TEST_F(PageList, ATwentyFirstTabIsRefusedWithTheBox) {
    // The same entry 21 times is enough, since the copy does not refuse repeats; only the number
    // of tabs matters.
    std::vector<const DialogEntry*> list(21, &kPage13Entry);
    const DialogEntry* tabs[kMaxTabs + 1] = {};
    int count = -1;
    EXPECT_EQ(Sht_CopyTabList(list.data(), 21, 0, &count, tabs), 0);
    // On refusal the count stands at the limit, not at the 21 entries offered, so the return value
    // is what tells failure from a full list.
    EXPECT_EQ(count, kMaxTabs);
    EXPECT_EQ(tabs[kMaxTabs], nullptr);  // nothing written past the caller's twenty
    const auto boxes = plat::MessageBoxCalls();
    // Asserted, not just expected, because the lines below read the first recorded box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, u"Tab's number is too large.\n");
    EXPECT_EQ(boxes[0].caption, u"local_SetWndInfoList error!");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));

    // Twenty fit, and a fax page left out does not count.
    plat::ClearMessageBoxCalls();
    // The last entry becomes the fax page, which fax class 3 leaves out. Of 21 entries offered, 20
    // are copied, so the limit applies to the tabs kept and not to the length of the input.
    list[20] = &kFaxPageEntry;
    EXPECT_EQ(Sht_CopyTabList(list.data(), 21, 3, &count, tabs), 1);
    EXPECT_EQ(count, kMaxTabs);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(PageList, PageRecordsAreMadeForTheTabsOnly) {
    int count = 0;
    // The two tabs flatten to five entries, three of them sub-dialogs, and only the tabs become
    // records below. The temporary vector lives until the end of this statement, so its pointer
    // must not be used after the call.
    const DialogEntry** list = Sht_FlattenEntries(
        std::vector<const DialogEntry*>{&kAccountVariantEntry, &kOptionsPageEntry}.data(), 2,
        &count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, 5);
    int pages = 0;
    SheetPageRecord* records = Sht_BuildPropSheetPages(list, &state_, count, &pages);
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(pages, 2);
    // The host reads the records 96 bytes apart.
    EXPECT_EQ(GlobalSize(records), 2 * kSheetPageRecordSize);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(records);
    const struct {
        WORD templateId;
        DLGPROC procedure;
    } expected[] = {{3580, Pg_AccountVariantProc}, {503, Pg_OptionsPageProc}};
    for (int n = 0; n < 2; ++n) {
        // The second record is read at byte 96 whatever the size of the C++ record type, just as
        // the host steps through them.
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(bytes + n * 96);
        EXPECT_EQ(page->dwSize, 96u);
        EXPECT_EQ(page->dwFlags, 0u);  // the tabs show their templates' captions
        // The template is a resource number carried in the pointer itself, so comparing pointers
        // compares the numbers and no string is read.
        EXPECT_EQ(page->pszTemplate, MAKEINTRESOURCEW(expected[n].templateId));
        EXPECT_EQ(page->pfnDlgProc, expected[n].procedure);
        EXPECT_EQ(page->pszTitle, nullptr);
        EXPECT_EQ(page->lParam, 0);
    }
    // Neither page has a title loaded for it, so no title array is made and there is nothing to
    // release through the state.
    EXPECT_EQ(state_.pageTitles, nullptr);
    GlobalFree(records);
    GlobalFree(list);
}

namespace {

// Pages named by a resource string or by a feature of the sample model.
class PageTitles : public SheetTest {};

}  // namespace

TEST_F(PageTitles, APageTakesItsTitleFromItsStringOrItsModelFeature) {
    // An empty layout shared by the four entries made here, since only their descriptors matter to
    // the titles.
    static const DialogLayout layout = {nullptr, 0, kTabPageHelpContext, nullptr, nullptr, 0};
    static const DialogDescriptor byString = {566, Pg_PaperPageProc, 2, 9108, 0, nullptr, 0};
    static const DialogDescriptor byFeature = {
        503, Pg_OptionsPageProc, 6, kNoStringId, setting::kOutputPaper, nullptr, 0};
    static const DialogDescriptor untitled = {504, Pg_Page13Proc, 13, kNoStringId, 0, nullptr, 0};
    // A feature the model does not have leaves the template's caption.
    static const DialogDescriptor missing = {
        501, Pg_AccountPageProc, 5, kNoStringId, 0x9001, nullptr, 0};
    static const DialogEntry entries[] = {{2, &layout, &byString},
                                          {6, &layout, &byFeature},
                                          {13, &layout, &untitled},
                                          {5, &layout, &missing}};
    // The sub-dialog in the middle yields no record, so five entries give four records and the
    // entries after it move up: the untitled page, fourth in the list, becomes record 2.
    const DialogEntry* list[] = {&entries[0], &entries[1], &kDialog4Entry, &entries[2],
                                 &entries[3]};
    int pages = 0;
    SheetPageRecord* records = Sht_BuildPropSheetPages(list, &state_, 5, &pages);
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(pages, 4);
    EXPECT_EQ(records[0].dwFlags, static_cast<DWORD>(PSP_USETITLE));
    // A title from a string is passed as its resource number, with no text loaded, so it takes no
    // place in the sheet's title array.
    EXPECT_EQ(records[0].pszTitle, MAKEINTRESOURCEW(9108));
    EXPECT_EQ(records[1].dwFlags, static_cast<DWORD>(PSP_USETITLE));
    ASSERT_NE(records[1].pszTitle, nullptr);
    EXPECT_EQ(std::u16string(records[1].pszTitle), u"Output Paper Size");
    EXPECT_EQ(records[2].dwFlags, 0u);
    EXPECT_EQ(records[3].dwFlags, 0u);
    EXPECT_EQ(records[3].pszTitle, nullptr);
    // The title stays with the sheet until it closes, the array ended by a null.
    ASSERT_NE(state_.pageTitles, nullptr);
    // The array holds the very pointer that the record uses, not a second copy. It is the first
    // entry although the page is second, because only the title made from a feature is kept here.
    EXPECT_EQ(state_.pageTitles[0], records[1].pszTitle);
    EXPECT_EQ(state_.pageTitles[1], nullptr);
    // Freeing the records does not free the title text. That belongs to the state and is released
    // last, so no live record is left pointing at freed text.
    GlobalFree(records);
    Sht_FreePageTitles(&state_);
}
