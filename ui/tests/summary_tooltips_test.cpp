// The six settings-summary tooltips over the summary picture: which entries a page's settings
// show, their texts from the model's names, their cells over the picture, and a failed build
// that leaves every tool as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/services/sys_locks.h"
#include "plat/windows_view.h"
#include "sheet_fixture.h"
#include "ui/controls/summary_tooltips.h"
#include "ui/pictures/summary_texts.h"
#include "win/commctrl.h"

namespace {

// Runs a property sheet with one page whose single item creates the summary tooltips on
// initialisation and updates them on activation or on the refresh message. Option lists and
// setting values are put in place first, then a script inside the modal run reads the tools'
// rectangles and texts back from the tooltip window. When a test passes changes, the script stores
// them, sends the refresh and reads the six tools again, so one run yields a before and an after.
// The cell geometry has a test of its own that needs no window.
constexpr int kPage = 33;
constexpr WORD kTemplate = 9176;
constexpr int kSummaryPicture = 1186;

INT_PTR SummaryItem(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                    const DialogItem* item, const void*) {
    if (message == WM_INITDIALOG) return Ctl_CreateSummaryTooltips(context);
    // lParam is read as an NMHDR only for WM_NOTIFY and only when non-null, since other messages
    // carry other data there.
    const bool activation =
        message == WM_NOTIFY && lParam &&
        reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE);
    if (activation || message == kRefreshMessage)
        return Ctl_UpdateSummaryTooltips(context, item->controlId);
    return 0;
}

const DialogItem kItems[] = {
    {kSummaryPicture, 0, nullptr, 0, SummaryItem, nullptr, -3, -3, nullptr},
};
const DialogLayout kLayout = {kItems, 1, kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kDescriptor = {
    kTemplate, fixture::Procedure<kPage, kKindTabPage>, kPage, -3, 0, nullptr, 0};
const DialogEntry kEntry = {kPage, &kLayout, &kDescriptor};

struct Tool {
    RECT cell;  // relative to the picture
    std::u16string text;
};

class SummaryTooltips : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        // The base fixture has already made a registry, so it is destroyed before the pointer is
        // overwritten with one that knows just this page.
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kEntry};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
        // These lists supply both halves of each text: value 1 of setting 7 reads "Orientation:
        // Portrait". Setting 448 lists only 0 and 1, which is what lets a test store 2 and make
        // the build fail.
        CacheOptionList(7, u"Orientation", {{1, u"Portrait"}, {2, u"Landscape"}});
        CacheOptionList(18, u"Collate", {{0, u"Off"}, {1, u"On"}});
        CacheOptionList(320, u"Staple", {{0, u"Off"}, {8, u"Top Left"}, {9, u"Booklet, Left"}});
        CacheOptionList(341, u"Punch", {{0, u"Off"}, {5, u"Saddle\r2 holes"}});
        CacheOptionList(448, u"Output", {{0, u"Off"}, {1, u"Face Down"}});
        StoreInBoth(7, 1);
    }
    void TearDown() override {
        // Must come before the base TearDown, while state_ and what it refers to are still in
        // place.
        Sht_FreeSummaryIconData(&state_);
        SheetTest::TearDown();
    }
    // The six tools after the page's activation, and again after the script's changes and a
    // refresh.
    static std::vector<Tool> Tools(HWND page) {
        // Starts as six empty tools, so an entry with no tool in the window reads as empty instead
        // of shortening the list. A missing tooltip window gives an empty vector, which the size
        // checks catch.
        std::vector<Tool> tools(kSummaryEntries);
        HWND tips = Sht_GetTooltipWindow(Sht_GetWindowState(page), kKindTabPage);
        if (!tips) return {};
        RECT picture{};
        GetWindowRect(GetDlgItem(page, kSummaryPicture), &picture);
        // The window rectangle is in screen coordinates; mapping it to the page's client area lets
        // its corner be subtracted from the tool rectangles below.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&picture), 2);
        for (const plat::ToolView& tool : dlg::View(tips).tools) {
            const int j = static_cast<int>(tool.id) - static_cast<int>(kFirstSummaryTool);
            if (j < 0 || j >= kSummaryEntries) continue;
            RECT cell = tool.rect;
            if (!IsRectEmpty(&cell)) OffsetRect(&cell, -picture.left, -picture.top);
            tools[static_cast<size_t>(j)] = {cell, tool.text};
        }
        return tools;
    }
    // The script lambda captures nothing, so results, pending changes and the fixture reach it
    // through statics, reset on each call. Without changes the result has 6 tools; with them 12,
    // where index 6 + j is entry j after the refresh.
    std::vector<Tool> Run(std::vector<std::pair<WORD, LONG>> changes = {}) {
        static std::vector<Tool> seen;
        static std::vector<std::pair<WORD, LONG>> later;
        static SummaryTooltips* test;
        seen.clear();
        later = std::move(changes);
        test = this;
        RunPages({&kDescriptor}, [](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            seen = Tools(page);
            if (!later.empty()) {
                for (auto [ddmid, value] : later)
                    test->StoreInBoth(ddmid, value);
                SendMessageW(page, kRefreshMessage, 0, 0);
                std::vector<Tool> after = Tools(page);
                seen.insert(seen.end(), after.begin(), after.end());
            }
            dlg::PressCancel(sheet);
        });
        return seen;
    }
};

bool Empty(const Tool& tool) {
    return IsRectEmpty(&tool.cell) && tool.text.empty();
}

}  // namespace

// The fixture stores only setting 7, so "Collate: Off" rests on setting 18 already being 0.
TEST_F(SummaryTooltips, APlainJobShowsOrientationAndPaperInputOnly) {
    const std::vector<Tool> tools = Run();
    ASSERT_EQ(tools.size(), 6u);
    const RECT first = Sht_SummaryCell(0), second = Sht_SummaryCell(1);
    EXPECT_TRUE(EqualRect(&tools[0].cell, &first));
    EXPECT_TRUE(EqualRect(&tools[1].cell, &second));
    EXPECT_EQ(tools[0].text, u"Orientation: Portrait");
    EXPECT_EQ(tools[1].text, u"Collate: Off");
    for (size_t j = 2; j < 6; ++j)
        EXPECT_TRUE(Empty(tools[j])) << j;
}

// Entries 4 and 5 are filled while 2 and 3 stay empty, so each entry keeps its own cell and does
// not move up into a gap.
TEST_F(SummaryTooltips, EntriesFollowTheirSettingsAndAFailedBuildLeavesEveryTool) {
    // The saddle punch says its name up to its last carriage return. Entry 5 lies in the second
    // column's second cell.
    StoreInBoth(341, 5);
    StoreInBoth(448, 1);
    StoreInBoth(7, 2);
    // Then a value the output's list does not hold: the build fails as a whole.
    const std::vector<Tool> tools = Run({{448, 2}, {7, 1}});
    ASSERT_EQ(tools.size(), 12u);
    EXPECT_EQ(tools[0].text, u"Orientation: Landscape");
    EXPECT_EQ(tools[4].text, u"Punch: Saddle");
    EXPECT_EQ(tools[5].text, u"Output: Face Down");
    const RECT fifth{36, 32, 68, 64};
    EXPECT_TRUE(EqualRect(&tools[5].cell, &fifth));
    EXPECT_TRUE(Empty(tools[2]));
    EXPECT_TRUE(Empty(tools[3]));
    // Orientation 1 is a valid change by itself, yet entry 0 must still say Landscape: one entry
    // that cannot be built holds back the others too.
    for (size_t j = 0; j < 6; ++j) {
        EXPECT_EQ(tools[6 + j].text, tools[j].text) << j;
        EXPECT_TRUE(EqualRect(&tools[6 + j].cell, &tools[j].cell)) << j;
    }
}

// Four cells fill a column before the next begins: left is 2 + 34 * (j / 4), top is 32 * (j % 4),
// so entry 5 starts at 36, 32. The table needs a row for each of kSummaryEntries, as the loop
// indexes it by that count.
TEST(SummaryCells, TheCellsFormTwoColumnsOverThePicture) {
    const RECT expected[] = {{2, 0, 34, 32},   {2, 32, 34, 64}, {2, 64, 34, 96},
                             {2, 96, 34, 128}, {36, 0, 68, 32}, {36, 32, 68, 64}};
    for (int j = 0; j < kSummaryEntries; ++j) {
        const RECT cell = Sht_SummaryCell(j);
        EXPECT_TRUE(EqualRect(&cell, &expected[j])) << j;
    }
}
