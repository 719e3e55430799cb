// The Main page's settings summaries for a table of settings: the paper summary's lines with
// their sources, tray details and page lists, and the layout summary with its booklet paper pair
// and finishing, from value names the sheet's option lists give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/services/sys_locks.h"
#include "sheet_fixture.h"
#include "ui/pages/page_list_field.h"
#include "ui/pages/settings_summary.h"

namespace {

// Opens a sheet with a single tab page and runs two text builders on it, comparing the finished
// strings with the expected ones. The set-up puts this page's entry into a fresh registry, caches
// the value names and stores plain settings. A test then changes a few settings and calls Build,
// which makes both texts inside the open sheet and returns them after it has closed.
constexpr int kPage = 32;
constexpr WORD kTemplate = 9175;
constexpr DialogItem kItems[] = {
    {kDialogItself, 0, nullptr, 0, Sht_NullHandler, nullptr, -3, -3, nullptr},
};
constexpr DialogLayout kLayout = {kItems, 1, kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kDescriptor = {
    kTemplate, fixture::Procedure<kPage, kKindTabPage>, kPage, -3, 0, nullptr, 0};
const DialogEntry kEntry = {kPage, &kLayout, &kDescriptor};

// The cases expect cover and insert lines with this bit set in the first capability word, and the
// option paper's line with it clear: 332 at 1 adds a line without the bit and none with it.
constexpr DWORD kPageListBit = 1u << 27;
// Tray code 1 keeps its paper in 6145 and its media in 6175.
constexpr WORD kTrayPaper = 6145, kTrayMedia = 6175;

using Names = std::vector<std::pair<LONG, std::u16string>>;

class SettingsSummary : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        // The base set-up's registry goes first, because overwriting its pointer would lose it.
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kEntry};
        state_.registry = Sht_CreateRegistry(entries, 1);
        ASSERT_NE(state_.registry, nullptr);
        const Names onOff = {{0, u"Off"}, {1, u"On"}};
        CacheOptionList(8, u"Paper Size", {{9, u"A4 (210 x 297 mm)"}, {1, u"Letter"}, {11, u"A5"}});
        CacheOptionList(7, u"Orientation", {{1, u"Portrait"}, {2, u"Landscape"}});
        CacheOptionList(265, u"Paper Source",
                        {{1, u"Tray 1"}, {4, u"Manual Feed"}, {7, u"Feeder"}});
        for (WORD source : {407, 408, 409, 333})
            CacheOptionList(source, u"Source",
                            {{1, u"Tray 1"}, {4, u"Manual Feed"}, {264, u"Inserter"}});
        CacheOptionList(kTrayPaper, u"Tray Paper", {{9, u"A4"}, {273, u"Not Detected"}});
        CacheOptionList(kTrayMedia, u"Tray Media",
                        {{1, u"Plain"}, {2, u"Thick(106-163 g/m2)"}, {28, u"Any"}});
        CacheOptionList(388, u"Manual Type", {{1, u"Plain"}, {2, u"Thick"}});
        CacheOptionList(453, u"Feeder Type", {{1, u"Plain"}, {48, u"None"}});
        CacheOptionList(447, u"Insert Media", {{0, u"None"}, {3, u"Colored"}});
        CacheOptionList(404, u"Cover Sheet", onOff);
        CacheOptionList(405, u"Back Cover", onOff);
        CacheOptionList(406, u"Insert Sheets", onOff);
        CacheOptionList(332, u"Option Paper", onOff);
        CacheOptionList(1340, u"Insert With Option", onOff);
        CacheOptionList(18, u"Paper Input", onOff);
        // The comma in the booklet names is what the layout summary drops: "Booklet, Right" comes
        // out as "Booklet Right".
        CacheOptionList(320, u"Layout",
                        {{0, u"Off"},
                         {2, u"2-up, Left to Right"},
                         {9, u"Booklet, Left"},
                         {10, u"Booklet, Right"}});
        CacheOptionList(341, u"Booklet", {{0, u"Off"}, {5, u"Book (Saddle Stitch)"}});
        CacheOptionList(327, u"Output Size", {{9, u"A4"}, {11, u"A5"}});
        CacheOptionList(328, u"Output Orientation", {{1, u"Portrait"}, {2, u"Landscape"}});
        CacheOptionList(448, u"Finishing", {{0, u"Off"}, {1, u"Staple"}, {2, u"Punch"}});
        CacheOptionList(449, u"Staple", {{1, u"Top Left"}});
        CacheOptionList(450, u"Punch", {{1, u"2 Holes"}});
        CacheOptionList(1329, u"Compare", onOff);
        Reset();
    }
    // Every setting of the summaries back to its plain value.
    void Reset() {
        // The capability word is no setting, so it is cleared separately; otherwise one case's
        // page-list bit would carry over to the next.
        state_.capabilities[0] = 0;
        for (auto [ddmid, value] : std::vector<std::pair<WORD, LONG>>{
                 {8, 9},    {7, 1},   {265, 1}, {kTrayPaper, 9}, {kTrayMedia, 1}, {404, 0},
                 {405, 0},  {406, 0}, {332, 0}, {1340, 0},       {18, 0},         {320, 0},
                 {341, 0},  {327, 9}, {328, 1}, {448, 0},        {1329, 0},       {447, 0},
                 {453, 48}, {388, 1}, {333, 1}, {407, 1},        {408, 1},        {409, 1},
                 {449, 1},  {450, 1}})
            StoreInBoth(ddmid, value);
        // Twenty zeros make an empty page list, for which no parentheses are written.
        for (WORD id = kFirstPageNumberSetting; id < kFirstPageNumberSetting + 20; ++id)
            StoreInBoth(id, 0);
    }
    // The paper summary as the page shows it, and the layout summary of a 510-byte buffer.
    struct Texts {
        // -1 is neither result the tests expect of a builder, so a call that was not reached fails
        // the comparison.
        int paperSet = -1;
        std::u16string paper;
        int layoutSet = -1;
        std::u16string layout;
    };
    // The callback captures nothing and therefore writes to a static, which is emptied on each
    // call and returned by value, so a later Build cannot alter texts already handed out.
    Texts Build() {
        static Texts texts;
        texts = {};
        RunPages({&kDescriptor}, [](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            // A marker text tells a control that was left alone from one that was set to an empty
            // text.
            SetDlgItemTextW(page, kPaperSummaryControl, u"<unchanged>");
            MessageContext context{};
            Sht_InitContext(&context, page, sheet, kPage, kRefreshMessage, kKindTabPage);
            texts.paperSet = Pg_SummaryPaperText(&context);
            texts.paper = dlg::Text(page, kPaperSummaryControl);
            // The size constant counts bytes, so it is halved for two-byte characters: 510 bytes
            // are 255 characters. The remaining count below stays in bytes.
            WCHAR buffer[kLayoutSummaryBytes / 2] = {};
            int remaining = kLayoutSummaryBytes;
            texts.layoutSet = Pg_SummaryLayoutText(&context, buffer, &remaining);
            texts.layout = buffer;
            dlg::PressCancel(sheet);
        });
        return texts;
    }
};

}  // namespace

TEST_F(SettingsSummary, ThePaperSummaryNamesThePaperItsSourcesAndPageLists) {
    struct Case {
        const char* what;
        DWORD capabilities;
        std::vector<std::pair<WORD, LONG>> settings;
        std::u16string text;
    };
    // The "Paper:" header appears only when another line follows. What stands in the brackets
    // depends on the source: tray 1 gives 6145 and 6175, the manual feed 388, the inserter 447. So
    // 407 at 264 with 447 at 3 reads Inserter(Colored), and pages 3 and 5 are added after the
    // insert sheets' source.
    const Case cases[] = {
        {"nothing special: one line without header", 0, {}, u"A4, Tray 1(A4, Plain)"},
        {"a tray whose paper was not detected names only its media",
         0,
         {{kTrayPaper, 273}},
         u"A4, Tray 1(Plain)"},
        {"media 28 is never named", 0, {{kTrayMedia, 28}}, u"A4, Tray 1(A4)"},
        {"the media's details are trimmed", 0, {{kTrayMedia, 2}}, u"A4, Tray 1(A4, Thick)"},
        {"the manual feed names its paper type", 0, {{265, 4}}, u"A4, Manual Feed(Plain)"},
        {"the option paper without the page lists",
         0,
         {{332, 1}, {333, 4}},
         u"Paper: A4, Tray 1(A4, Plain)\r\nOption Paper: Some values are replaced by the "
         u"printer's installed options., Manual Feed(Plain)"},
        {"page-list switches in order, the inserts with their pages",
         kPageListBit,
         {{404, 1}, {406, 1}, {407, 264}, {447, 3}, {409, 1}, {1834, 3}, {1835, 5}},
         u"Paper: A4, Tray 1(A4, Plain)\r\nCover Sheet: Inserter(Colored)\r\nInsert Sheets: "
         u"Tray 1(A4, Plain), (3,5)"},
        {"an empty page list adds no parentheses",
         kPageListBit,
         {{406, 1}, {409, 4}},
         u"Paper: A4, Tray 1(A4, Plain)\r\nInsert Sheets: Manual Feed(Plain)"},
        {"the page-list switches off: one line",
         kPageListBit,
         {{332, 1}},
         u"A4, Tray 1(A4, Plain)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        state_.capabilities[0] = c.capabilities;
        for (auto [ddmid, value] : c.settings)
            StoreInBoth(ddmid, value);
        const Texts texts = Build();
        EXPECT_EQ(texts.paperSet, 1);
        EXPECT_EQ(texts.paper, c.text);
    }
}

TEST_F(SettingsSummary, AFailingLineLeavesTheControlAsItWas) {
    // A source outside the tray table has no detail.
    CacheOptionList(408, u"Back Cover Source", {{99, u"Somewhere"}});
    // The bit, the switch 405 and the source 408 together make the summary reach the back cover's
    // line, whose source 99 has a name but no detail.
    state_.capabilities[0] = kPageListBit;
    StoreInBoth(405, 1);
    StoreInBoth(408, 99);
    const Texts texts = Build();
    EXPECT_EQ(texts.paperSet, 0);
    // The marker is still there, so not even the paper line that comes before the failing one was
    // written.
    EXPECT_EQ(texts.paper, u"<unchanged>");
}

TEST_F(SettingsSummary, TheLayoutSummaryNamesInputLayoutPapersAndFinishing) {
    struct Case {
        const char* what;
        std::vector<std::pair<WORD, LONG>> settings;
        std::u16string text;
    };
    // The output line pairs the paper from 8 and 7 with the output from 327 and 328: 9 and 1 give
    // A4 Portrait, 11 and 2 give A5 Landscape. The cases expect it for layouts 9 and 10. With 1329
    // on, the rotated mark goes to the first paper.
    const Case cases[] = {
        {"nothing set", {}, u"Paper: "},
        {"from a tray, the layout with its last comma removed",
         {{18, 1}, {320, 10}},
         u"Paper (from tray): , Booklet Right\r\nOutput: A4 Portrait, A4 Portrait"},
        {"a booklet layout names its paper pair",
         {{320, 9}, {327, 11}, {328, 2}},
         u"Paper: , Booklet Left\r\nOutput: A4 Portrait, A5 Landscape"},
        {"the pair compared: the smaller output is not the rotated one",
         {{320, 9}, {327, 11}, {1329, 1}},
         u"Paper: , Booklet Left\r\nOutput: A4 Portrait (rotated), A5 Portrait"},
        {"staple with its position", {{448, 1}}, u"Paper: \r\nStaple (Top Left)"},
        {"punch with its holes", {{448, 2}}, u"Paper: \r\nPunch (2 Holes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        for (auto [ddmid, value] : c.settings)
            StoreInBoth(ddmid, value);
        const Texts texts = Build();
        EXPECT_EQ(texts.layoutSet, 1);
        EXPECT_EQ(texts.layout, c.text);
    }
}

TEST(SummaryAppend, ATextThatUsesTheBufferUpDoesNotFit) {
    // The array has 16 bytes while the call is told 8, so a character too many would land inside
    // it and show up in the text.
    WCHAR buffer[8] = {};
    int remaining = 8;  // bytes: three characters and the terminator
    EXPECT_EQ(Pg_SummaryAppend(buffer, u"abc", &remaining), 1);
    EXPECT_EQ(remaining, 2);
    // Two bytes are left and d needs both, which leaves no room for the terminator, so the call
    // refuses and the text stays abc.
    EXPECT_EQ(Pg_SummaryAppend(buffer, u"d", &remaining), 0);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    remaining = 8;
    buffer[0] = 0;
    EXPECT_EQ(Pg_SummaryAppend(buffer, u"abcd", &remaining), 0);
    EXPECT_EQ(std::u16string(buffer), u"");
}
