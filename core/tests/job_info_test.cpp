// The job-information comment as the printer reads it, whole and in pieces of every size, and
// its page store across blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/jobheader/job_info.h"

namespace {

constexpr const char* P = "@PJL COMMENT KVJOBINFO ";

struct WriterFree {
    void operator()(JobInfoWriter* w) const { Jif_Destroy(w); }
};
using Writer = std::unique_ptr<JobInfoWriter, WriterFree>;

// Everything a writer gives at one capacity, call after call, until it says there is no more.
std::string WriteAll(JobInfoWriter* w, DWORD capacity, WORD* status = nullptr) {
    std::string text;
    std::string piece(capacity, '\0');
    for (int calls = 0; calls < 10000; ++calls) {
        int more = 0;
        WORD s = 0;
        const DWORD n = Jif_Write(w, piece.data(), capacity, &more, &s);
        text.append(piece.data(), n);
        if (status) *status = s;
        if (!more) return text;
        if (n == 0) return text + "<stuck>";
    }
    return text + "<endless>";
}

std::string Lines(std::initializer_list<const char*> items, const char* end = "\n") {
    std::string text;
    for (const char* item : items)
        text += std::string(P) + item + end;
    return text;
}

void AddPage(JobInfoWriter* w, const char* size, LONG mode, LONG colors, LONG tray, LONG duplex) {
    ASSERT_EQ(Jif_AddPage(w), 1);
    ASSERT_EQ(Jif_SetPageSize(w, size), 1);
    ASSERT_EQ(Jif_SetPageField(w, kJifFieldMode, mode), 1);
    ASSERT_EQ(Jif_SetPageField(w, kJifFieldColors, colors), 1);
    ASSERT_EQ(Jif_SetPageField(w, kJifFieldInTray, tray), 1);
    ASSERT_EQ(Jif_SetPageField(w, kJifFieldDuplex, duplex), 1);
}

// A print job with every item the renderer sets and three pages, one of them a blank insert.
Writer FullJob() {
    Writer w(Jif_Create(10, 10));
    Jif_SetPdlType(w.get(), kJifPdlPclXl, "2.1.0");
    Jif_SetJobType(w.get(), 0);
    Jif_SetItem(w.get(), kJifStoredJobType, 3);
    Jif_SetItem(w.get(), kJifJobCopies, 2);
    Jif_SetItem(w.get(), kJifPageCopies, 1);
    Jif_SetItem(w.get(), kJifDuplexType, 1);
    Jif_SetItem(w.get(), kJifNup, 2);
    Jif_SetItem(w.get(), kJifPoster, 1);
    Jif_SetItem(w.get(), kJifBookletType, 2, 5);
    Jif_SetItem(w.get(), kJifPageOrder, 1);
    Jif_SetItem(w.get(), kJifSlipSheet, 2);
    Jif_SetItem(w.get(), kJifTonerSave, 1);
    Jif_SetItem(w.get(), kJifLogicalPages, 6);
    Jif_SetItem(w.get(), kJifEstimatedSheets, 4);
    AddPage(w.get(), "210.0X297.0", 1, 4, 1, 1);
    AddPage(w.get(), "210.0X297.0", 3, 0, 1, 1);
    AddPage(w.get(), "*100.0X148.2", 2, 0, 201, 0);
    return w;
}

const std::string kFullJob =
    Lines({"VERSION=1.1.0",
           "BEGIN",
           "PDLTYPE=PDL[PCLXL]:VERSION[2.1.0]",
           "JOBTYPE=PRINT",
           "STOREDJOBTYPE=DELAY",
           "JOBCOPIES=2",
           "PAGECOPIES=1",
           "DUPLEXTYPE=DUPLEX",
           "NUP=2",
           "POSTER=1",
           "BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5]",
           "PAGEORDER=NTO1",
           "SLIPSHEET=COPY",
           "TONERSAVE=ON",
           "PHYSICALPAGES=2",
           "LOGICALPAGES=6",
           "ESTIMATEDSHEETS=4",
           "PAGEINFOBEGIN",
           "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[4]:INTRAY[1]:"
           "DUPLEX[DUPLEX]",
           "PAGEINFO=SIZE[210.0X297.0]:MODE[EMPTY]:INTRAY[1]:DUPLEX[DUPLEX]",
           "PAGEINFO=SIZE[*100.0X148.2]:MODE[MONOCHROME]:INTRAY[201]:"
           "DUPLEX[SIMPLEX]",
           "PAGEINFOEND",
           "END"});

}  // namespace

TEST(JobInfoTest, NothingSetWritesVersionBeginEndAndReportsMissingItems) {
    Writer w(Jif_Create(10, 10));
    ASSERT_TRUE(w);
    char buffer[513];
    int more = 9;
    WORD status = 0;
    const DWORD n = Jif_Write(w.get(), buffer, sizeof buffer, &more, &status);
    EXPECT_EQ(std::string(buffer, n), Lines({"VERSION=1.1.0", "BEGIN", "END"}));
    EXPECT_EQ(more, 0);
    EXPECT_EQ(status & kJifIncomplete, kJifIncomplete);
}

TEST(JobInfoTest, FullJobWithPhysicalPages) {
    Writer w = FullJob();
    WORD status = 9;
    EXPECT_EQ(WriteAll(w.get(), 513, &status), kFullJob);
    EXPECT_EQ(status, 0);
    // A later write gives everything again, from the first item.
    EXPECT_EQ(WriteAll(w.get(), 513), kFullJob);
    // The renderer's current page stays current through the writes.
    EXPECT_EQ(Jif_GetCurrentPageIndex(w->pages), 3u);
}

// Every capacity that holds the longest line yields the same text in whole lines; a capacity
// below a line writes nothing, asks for more and says that the line is too wide for it.
TEST(JobInfoTest, ResumesAtAnyCapacity) {
    size_t longest = 0;
    for (size_t start = 0, end; (end = kFullJob.find('\n', start)) != std::string::npos;
         start = end + 1)
        longest = std::max(longest, end + 1 - start);
    for (DWORD capacity = static_cast<DWORD>(longest); capacity <= kFullJob.size() + 1;
         ++capacity) {
        Writer w = FullJob();
        ASSERT_EQ(WriteAll(w.get(), capacity), kFullJob) << capacity;
    }
    Writer w = FullJob();
    char small[10];
    int more = 0;
    WORD status = 0;
    EXPECT_EQ(Jif_Write(w.get(), small, sizeof small, &more, &status), 0u);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(status & kJifLineTooWide, kJifLineTooWide);
    EXPECT_EQ(WriteAll(w.get(), 40), Lines({"VERSION=1.1.0", "BEGIN"}) + "<stuck>");
    EXPECT_EQ(WriteAll(w.get(), 513), kFullJob.substr(Lines({"VERSION=1.1.0", "BEGIN"}).size()));
}

// A page's size: shorter side first whichever way the sheet lies, one decimal of a millimetre,
// and the mark of a sheet sent by its dimensions.
TEST(JobInfoTest, PageSizeTexts) {
    const struct {
        LONG width, length;
        int custom;
        const char* text;
    } cases[] = {
        {2100, 2970, 0, "210.0X297.0"},      {2970, 2100, 0, "210.0X297.0"},
        {2159, 2794, 0, "215.9X279.4"},      {1000, 1482, 1, "*100.0X148.2"},
        {32767, 32767, 1, "*3276.7X3276.7"},
    };
    for (const auto& c : cases) {
        char text[kJifSizeChars + 1];
        std::memset(text, '#', sizeof text);
        Jif_FormatPageSize(c.width, c.length, c.custom, text);
        EXPECT_STREQ(text, c.text);
    }
}

// The printer's tray numbers of the trays a job names.
TEST(JobInfoTest, InTrayNumbers) {
    const std::pair<WORD, DWORD> cases[] = {
        {7, 0},     {1, 1},     {272, 1},   {3, 2},     {271, 2},    {2, 3},
        {261, 3},   {257, 4},   {262, 4},   {4, 5},     {260, 5},    {265, 201},
        {266, 202}, {267, 203}, {5, 32768}, {0, 32768}, {258, 32768}};
    for (const auto& [tray, number] : cases)
        EXPECT_EQ(Jif_InTrayNumber(tray), number) << tray;
}

TEST(JobInfoTest, CrLfLineEnds) {
    Writer w(Jif_Create(1, 1));
    Jif_SetLineEnd(w.get(), 1);
    EXPECT_EQ(WriteAll(w.get(), 513), Lines({"VERSION=1.1.0", "BEGIN", "END"}, "\r\n"));
}

// Items with two values, the forms with and without their second part, and indexes outside
// their tables, which leave the line with its prefix only.
TEST(JobInfoTest, ItemForms) {
    struct Case {
        int item;
        DWORD value, second;
        const char* text;
    } cases[] = {
        {kJifOutTray, 2, 3, "OUTTRAY=OUTBIN3"},
        {kJifOutTray, 2, 0, ""},
        {kJifOutTray, 4, 0, "OUTTRAY=FOLDERTRAY"},
        {kJifOutTray, 5, 0, ""},
        {kJifBookletType, 1, 9, "BOOKLETTYPE=TYPE[NONEDIVIDE]"},
        {kJifBookletType, 3, 2, "BOOKLETTYPE=TYPE[MANUALDIVIDE]:THRESHOLD[2]"},
        {kJifBookletType, 3, 0, "BOOKLETTYPE=TYPE[MANUALDIVIDE]"},
        {kJifPunch, 0, 2, "PUNCH=HOLES[NOPUNCH]"},
        {kJifPunch, 3, 1, "PUNCH=HOLES[THREE]:POSITION[LEFT]"},
        {kJifPunch, 2, 4, ""},
        {kJifStaple, 9, 0, "STAPLE=SADDLE"},
        {kJifFold, 8, 0, "FOLD=TRICFOLDOUTSIDE"},
        {kJifFold, 9, 0, ""},
        {kJifJobCopies, 0, 0, ""},
        {kJifStoredJobType, 6, 0, ""},
        {kJifEstimatedSheets, 0xFFFFFFFF, 0, "ESTIMATEDSHEETS=4294967295"},
    };
    for (const Case& c : cases) {
        Writer w(Jif_Create(1, 1));
        ASSERT_EQ(Jif_SetItem(w.get(), c.item, c.value, c.second), 1);
        EXPECT_EQ(WriteAll(w.get(), 513), Lines({"VERSION=1.1.0", "BEGIN", c.text, "END"}))
            << c.item << " " << c.value << " " << c.second;
    }
    Writer w(Jif_Create(1, 1));
    EXPECT_EQ(Jif_SetItem(w.get(), kJifPageInfo, 1), 0);
    Jif_SetPdlType(w.get(), 9, "x");
    Jif_SetJobType(w.get(), 4);
    EXPECT_EQ(WriteAll(w.get(), 513), Lines({"VERSION=1.1.0", "BEGIN", "", "", "END"}));
}

// Pages without a size, and the required items of each job type, report the writer incomplete.
TEST(JobInfoTest, RequiredItems) {
    {
        Writer w = FullJob();
        EXPECT_EQ(Jif_SeekPage(w->pages, 2), 1);
        Jif_SetPageSize(w.get(), "");
        WORD status = 0;
        const std::string text = WriteAll(w.get(), 513, &status);
        EXPECT_NE(text.find("PAGEINFO=MODE[EMPTY]"), std::string::npos);
        EXPECT_EQ(status, kJifIncomplete);
    }
    {
        // A direct fax needs no copies items.
        Writer w(Jif_Create(1, 1));
        Jif_SetPdlType(w.get(), kJifPdlPclXl, "2.1.0");
        Jif_SetJobType(w.get(), 1);
        AddPage(w.get(), "A4", 2, 0, 1, 0);
        WORD status = 9;
        WriteAll(w.get(), 513, &status);
        EXPECT_EQ(status, 0);
        Writer print(Jif_Create(1, 1));
        Jif_SetPdlType(print.get(), kJifPdlPclXl, "2.1.0");
        Jif_SetJobType(print.get(), 0);
        AddPage(print.get(), "A4", 2, 0, 1, 0);
        WriteAll(print.get(), 513, &status);
        EXPECT_EQ(status, kJifIncomplete);
    }
}

// Records sit in blocks of at most 1600; a short last block is enlarged first, then whole
// blocks follow, and every record is found again by its index.
TEST(JobInfoTest, PageStoreBeyondOneBlock) {
    Writer w(Jif_Create(10, 10));
    JobInfoPageStore* store = w->pages;
    EXPECT_EQ(store->capacity, 10u);
    for (DWORD i = 1; i <= 11; ++i)
        ASSERT_EQ(Jif_AddPage(w.get()), 1);
    EXPECT_EQ(store->capacity, 20u);
    EXPECT_EQ(store->blocksAllocated, 1u);
    constexpr DWORD kPages = 3300;
    for (DWORD i = 12; i <= kPages; ++i) {
        ASSERT_EQ(Jif_AddPage(w.get()), 1);
        ASSERT_EQ(Jif_SetPageField(w.get(), kJifFieldPos, static_cast<LONG>(i)), 1);
    }
    EXPECT_EQ(Jif_GetWriterPageCount(w.get()), kPages);
    EXPECT_EQ(store->blocksInUse, 3u);
    EXPECT_EQ(store->blocks[0].capacity, 1600u);
    EXPECT_EQ(store->blocks[1].capacity, 1600u);
    for (DWORD i : {12u, 1600u, 1601u, 3200u, 3201u, kPages}) {
        ASSERT_EQ(Jif_SeekPage(store, i), 1);
        JobInfoPageRecord record{};
        ASSERT_EQ(Jif_CopyCurrentPageRecord(store, &record), 1);
        EXPECT_EQ(record.pos, i);
        EXPECT_EQ(Jif_GetCurrentPageIndex(store), i);
    }
    EXPECT_EQ(Jif_SeekPage(store, kPages + 1), 0);
    EXPECT_EQ(Jif_GetCurrentPageIndex(store), kPages);
    EXPECT_EQ(Jif_SeekPage(store, 0), 1);
    EXPECT_EQ(Jif_GetCurrentPageRecord(store), nullptr);
    EXPECT_EQ(Jif_SetPageField(w.get(), kJifFieldPos, 1), 0);
    // Every page is written, in order.
    Jif_SetItem(w.get(), kJifPageCopies, 1);
    const std::string text = WriteAll(w.get(), 513);
    EXPECT_NE(text.find(std::string(P) + "PAGEINFO=POS[3300]\n" + P + "PAGEINFOEND"),
              std::string::npos);
    EXPECT_NE(text.find(std::string(P) + "PHYSICALPAGES=3300\n"), std::string::npos);
}

TEST(JobInfoTest, PageStoreCreation) {
    struct Free {
        void operator()(JobInfoPageStore* s) const { Jif_FreePageStore(s); }
    };
    std::unique_ptr<JobInfoPageStore, Free> store(Jif_CreatePageStore(3300, 40, 10));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->blocksAllocated, 3u);
    EXPECT_EQ(store->blocks[2].capacity, 100u);
    EXPECT_EQ(store->blocksInUse, 1u);
    EXPECT_EQ(Jif_GetCurrentPageRecord(store.get()), nullptr);
    EXPECT_EQ(Jif_CreatePageStore(10, 0, 10), nullptr);
    // A store without room and without growth cannot take a record.
    std::unique_ptr<JobInfoPageStore, Free> fixed(Jif_CreatePageStore(0, 40, 0));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(Jif_AddPageRecord(fixed.get()), 0);
    EXPECT_EQ(Jif_GetPageCount(fixed.get()), 0u);
}
