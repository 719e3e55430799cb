// The page store: pages written through the channel come back byte for byte with their records,
// in any order and past the growth steps; the record chain's distances as the file holds them;
// replay of a damaged store; and the store group of the job.
#include "render/output/page_store.h"

#include <fstream>
#include <variant>

#include "plat/machine.h"
#include "render/output/output_channel.h"
#include "render/output/page_group.h"
#include "render_fixture.h"

namespace {

// Releases a channel through Out_DestroyChannel. Tests below rely on this too: resetting the
// pointer is what deletes the store file.
struct ChannelDelete {
    void operator()(OutputChannel* channel) const { Out_DestroyChannel(channel); }
};
using Channel = std::unique_ptr<OutputChannel, ChannelDelete>;

// What a page holds, in order: raw stream bytes and records with their data.
struct Record {
    WORD type;
    // May be empty. Store passes the size as a WORD, so a record can hold at most 65535 bytes.
    std::vector<BYTE> data;
    // Comparing two pages compares vectors of variants, and that needs an equality for each
    // alternative.
    bool operator==(const Record&) const = default;
};
using Piece = std::variant<std::vector<BYTE>, Record>;
using Page = std::vector<Piece>;

// The seed moves the starting value by 31: seed 1 gives 31, 38, 45 and seed 2 gives 62, 69, 76.
// Pieces made with neighbouring seeds thus differ from their first byte.
std::vector<BYTE> Bytes(size_t size, int seed) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(seed * 31 + i * 7);
    return bytes;
}

// Pages of raw bytes of every size class (buffered, exactly a buffer, written through) with
// records before, between and after them.
Page MakePage(int n) {
    Page page;
    page.push_back(Record{kStoreBeginPage, Bytes(12, n)});
    page.push_back(Bytes(100 + n, n));
    page.push_back(Record{kStoreCtm, Bytes(24, n + 1)});
    // Odd pages write exactly one buffer, 2048 bytes, and even ones a block that is too large for
    // it. The 3 bytes that follow belong to the same run, so page 3 replays 2051 raw bytes between
    // its two records.
    page.push_back(Bytes(n % 2 ? 2048 : 5000 + n, n + 2));
    page.push_back(Bytes(3, n + 3));
    // A record without data: its header is followed directly by the next record.
    page.push_back(Record{kStoreCtm, {}});
    page.push_back(Record{kStoreEndPage, Bytes(4, n + 4)});
    return page;
}

// Raw bytes joined across pieces, as the replay cannot tell where one write ended.
Page Normalised(const Page& page) {
    Page out;
    for (const Piece& piece : page) {
        const auto* raw = std::get_if<std::vector<BYTE>>(&piece);
        // Empty pieces arise when records touch, or when a run is a multiple of 1024 bytes and the
        // last read returns 0. They carry nothing and would spoil the comparison.
        if (raw && raw->empty()) continue;
        if (raw && !out.empty() && std::holds_alternative<std::vector<BYTE>>(out.back())) {
            // The run grows in place inside out. A run of 2051 bytes, read as 1024, 1024 and 3,
            // becomes one piece again.
            auto& joined = std::get<std::vector<BYTE>>(out.back());
            joined.insert(joined.end(), raw->begin(), raw->end());
        } else {
            out.push_back(piece);
        }
    }
    return out;
}

// Opens the channel on the primary job before each test, as storing starts from the printer and
// returns to it. Store and Replay are counterparts: what Store writes for a page, Replay must give
// back, equal once both are normalised.
class PageStoreTest : public PrinterTest {
  protected:
    void SetUp() override {
        PrinterTest::SetUp();
        StartPrimaryJob();
        channel_.reset(Out_CreateChannel(nullptr));
        ASSERT_TRUE(channel_);
        ASSERT_EQ(Out_OpenOnPrinter(channel_.get(), printer_), 0);
    }
    void TearDown() override {
        channel_.reset();
        PrinterTest::TearDown();
    }

    // Raw bytes take the ordinary Out_Write path, and records go between them through
    // Out_WriteStoreRecord, in page order. A failed ASSERT here leaves only this helper; the
    // calling test runs on, though it is marked as failed.
    void Store(DWORD n, const Page& page) {
        ASSERT_EQ(Out_BeginStoredPage(channel_.get(), n), 0) << n;
        for (const Piece& piece : page) {
            if (const auto* raw = std::get_if<std::vector<BYTE>>(&piece)) {
                ASSERT_EQ(Out_Write(channel_.get(), static_cast<DWORD>(raw->size()), raw->data()),
                          static_cast<LONG>(raw->size()));
            } else {
                const Record& r = std::get<Record>(piece);
                ASSERT_EQ(Out_WriteStoreRecord(channel_.get(), r.type,
                                               static_cast<WORD>(r.data.size()), r.data.data()),
                          0);
            }
        }
        ASSERT_EQ(Out_EndStoredPage(channel_.get()), 0);
    }

    // The replay loop of the form code: data in pieces of 1024 bytes until a piece is
    // shorter, then the next record, until the page ends.
    int Replay(DWORD n, Page* page) {
        page->clear();
        // Fails for a page that is not in the store, before anything is read.
        if (Out_BeginReplayPage(channel_.get(), n) != 0) return -1;
        for (;;) {
            BYTE piece[1024];
            LONG got;
            // Reads at least once, even if a record follows directly. A full piece does not tell
            // whether more follows, so 2048 bytes take three reads: 1024, 1024 and 0.
            do {
                got = Out_ReadReplayData(channel_.get(), sizeof piece, piece);
                if (got < 0) return -1;
                page->push_back(std::vector<BYTE>(piece, piece + got));
            } while (got == sizeof piece);
            StoreRecordHeader header{};
            // 0 means that a header was read, kReplayPageEnd that the page is complete. Other
            // values are failures.
            int next = Out_ReadReplayRecord(channel_.get(), &header);
            if (next == kReplayPageEnd) break;
            if (next != 0) return -1;
            Record r{header.type, std::vector<BYTE>(header.length)};
            // The record's data must be taken before the loop goes back to raw bytes, since the
            // raw run begins behind it. A short read is treated as damage.
            if (Out_ReadReplayBytes(channel_.get(), header.length, r.data.data()) !=
                header.length) {
                return -1;
            }
            page->push_back(r);
        }
        *page = Normalised(*page);
        return 0;
    }

    // The store file on the host, for what a reader trusts it to hold.
    std::string StoreHostPath() const {
        // Turns the path as the channel knows it into the one on the host: C:\Temp\x becomes
        // Root() + "/c/Temp/x". The first three characters are cut off unchecked, so the store
        // must lie on drive C.
        std::string path = plat::ToUtf8(channel_->storeFile.path);
        for (auto& c : path)
            if (c == '\\') c = '/';
        return Root() + "/c/" + path.substr(3);
    }

    Channel channel_;
};

TEST_F(PageStoreTest, PagesReplayByteForByteInAnyOrderPastTheGrowthSteps) {
    // The store begins at page 3 with room for 2 pages and grows by 2. Five pages, 3 to 7, take
    // both arrays from 2 to 4 and then to 6.
    ASSERT_EQ(Out_PageStoreOpen(channel_.get(), 3, sizeof(PageRecord), 2), 0);
    EXPECT_EQ(Out_PageStoreIsOpen(channel_.get()), 1);
    for (DWORD n = 3; n < 8; ++n) {
        Store(n, MakePage(static_cast<int>(n)));
        PageRecord record{};
        record.landscape = static_cast<LONG>(n);
        ASSERT_EQ(Out_PutPageRecord(channel_.get(), n, sizeof record, &record), 0);
    }
    EXPECT_EQ(channel_->pages.capacity, 6);
    EXPECT_EQ(channel_->offsets.capacity, 6);
    // Page 5 is read twice, as a replay does not use a page up.
    for (DWORD n : {7u, 3u, 5u, 4u, 6u, 5u}) {
        Page replayed;
        ASSERT_EQ(Replay(n, &replayed), 0) << n;
        EXPECT_EQ(replayed, Normalised(MakePage(static_cast<int>(n)))) << n;
        PageRecord record{};
        ASSERT_EQ(Out_GetPageRecord(channel_.get(), n, sizeof record, &record), 0);
        EXPECT_EQ(record.landscape, static_cast<LONG>(n));
    }
    // Nothing of the stored pages reached the spool job.
    ASSERT_EQ(Out_Flush(channel_.get()), 0);
    EXPECT_TRUE(JobBytes(Jobs()[0].id).empty());

    Page none;
    // Page 2 lies before the first page and page 8 behind the last one stored.
    EXPECT_EQ(Replay(2, &none), -1);
    EXPECT_EQ(Replay(8, &none), -1);
    PageRecord record{};
    // The caller's size must match the size the store was opened with; one byte less is refused.
    EXPECT_EQ(Out_GetPageRecord(channel_.get(), 5, sizeof record - 1, &record), -1);
    EXPECT_EQ(Out_PutPageRecord(channel_.get(), 2, sizeof record, &record), -1);
}

TEST_F(PageStoreTest, PagesAreStoredContiguouslyFromTheFirst) {
    ASSERT_EQ(Out_PageStoreOpen(channel_.get(), 5, sizeof(PageRecord), 4), 0);
    Store(5, {Bytes(10, 1)});
    // Page 7 would leave a gap at 6, and page 5 is already stored. Both refusals leave the channel
    // on the printer and use up no place, so page 6 is still accepted.
    EXPECT_EQ(Out_BeginStoredPage(channel_.get(), 7), -1);
    EXPECT_EQ(Out_BeginStoredPage(channel_.get(), 5), -1);
    EXPECT_EQ(channel_->mode, kOutPrinter);
    Store(6, {Bytes(10, 2)});
}

TEST_F(PageStoreTest, APageWithoutRecordsReplaysItsBytesThenEnds) {
    ASSERT_EQ(Out_PageStoreOpen(channel_.get(), 0, sizeof(PageRecord), 1), 0);
    Store(0, {Bytes(3000, 9)});
    Page replayed;
    ASSERT_EQ(Replay(0, &replayed), 0);
    EXPECT_EQ(replayed, Page{Bytes(3000, 9)});
    StoreRecordHeader header{};
    EXPECT_EQ(Out_ReadReplayRecord(channel_.get(), &header), -1);  // the reader is idle again
}

TEST_F(PageStoreTest, RecordsChainByForwardDistances) {
    ASSERT_EQ(Out_PageStoreOpen(channel_.get(), 0, sizeof(PageRecord), 1), 0);
    Store(0, {Bytes(50, 1), Record{kStoreCtm, Bytes(24, 2)}, Bytes(100, 3),
              Record{kStoreCtm, Bytes(24, 4)}, Bytes(7, 5)});
    ASSERT_EQ(Out_BeginReplayPage(channel_.get(), 0), 0);
    BYTE skip[64];
    // Asks for 64 bytes but gets 50, because a read stops where the next record begins.
    ASSERT_EQ(Out_ReadReplayData(channel_.get(), sizeof skip, skip), 50);
    StoreRecordHeader header{};
    ASSERT_EQ(Out_ReadReplayRecord(channel_.get(), &header), 0);
    EXPECT_EQ(header.type, kStoreCtm);
    EXPECT_EQ(header.length, 24);
    // The distance runs from the start of this header to the start of the next: 8 bytes of header,
    // 24 of data and 100 raw bytes, 132 in all.
    EXPECT_EQ(header.distance, 8u + 24u + 100u);
    // The header must be read exactly at the span's end: here the data still lies between.
    EXPECT_EQ(Out_ReadReplayRecord(channel_.get(), &header), -1);
}

TEST_F(PageStoreTest, ADamagedStoreEndsTheReplayWithAFailure) {
    ASSERT_EQ(Out_PageStoreOpen(channel_.get(), 0, sizeof(PageRecord), 1), 0);
    Store(0, {Bytes(20, 1), Record{kStoreBeginPage, Bytes(16, 2)}, Bytes(30, 3),
              Record{kStoreEndPage, Bytes(4, 4)}});
    PageOffsetEntry entry{};
    ASSERT_EQ(Out_ArrayGet(&channel_->offsets, 0, &entry), 0);
    const DWORD first = entry.firstRecord;
    // The first record follows the 20 raw bytes. In its header the length is at offset 2 and the
    // distance at offset 4, and the data starts at offset 8. Undamaged, the distance is 8 + 16 +
    // 30 = 54.
    ASSERT_EQ(first, 20u);
    // Numbers are stored low byte first, so the first case is 0x7FFFFFFF. In the second, a
    // distance of 2 is less than the 8 + 16 bytes the record itself takes up.
    struct Damage {
        DWORD offset;
        std::vector<BYTE> bytes;
    } cases[] = {
        {first + 4, {0xFF, 0xFF, 0xFF, 0x7F}},    // distance far past the file
        {first + 4, {0x02, 0, 0, 0}},             // next record inside this one's data
        {first + 2, {0xFF, 0xFF}},                // data longer than the page
        {first + 4, {16 + 8 + 30 + 2, 0, 0, 0}},  // next header cut by the page end
    };
    for (const Damage& d : cases) {
        // The old bytes are kept and put back after the replay, so each case meets a store with
        // only its own damage.
        std::vector<BYTE> saved(d.bytes.size());
        std::fstream file(StoreHostPath(), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file);
        file.seekg(d.offset);
        file.read(reinterpret_cast<char*>(saved.data()),
                  static_cast<std::streamsize>(saved.size()));
        // A file stream needs a seek between reading and writing, and this one also goes back to
        // the bytes just read.
        file.seekp(d.offset);
        file.write(reinterpret_cast<const char*>(d.bytes.data()),
                   static_cast<std::streamsize>(d.bytes.size()));
        // The replay reads through the channel's own handle, so the damage must have left the
        // stream's buffer by then.
        file.flush();
        Page replayed;
        EXPECT_EQ(Replay(0, &replayed), -1) << d.offset;
        // No flush is needed after this write: the stream closes at the end of the pass and writes
        // out what it holds.
        file.seekp(d.offset);
        file.write(reinterpret_cast<const char*>(saved.data()),
                   static_cast<std::streamsize>(saved.size()));
    }
    Page intact;
    // Shows that the bytes were put back properly, so the failures above came from the damage.
    EXPECT_EQ(Replay(0, &intact), 0);
}

TEST_F(PageStoreTest, AGroupOpenedWithCapacity80TakesPage81) {
    ASSERT_EQ(Out_PageStoreOpen(channel_.get(), 1, sizeof(PageRecord), 80), 0);
    // Page 81 is the first that does not fit and makes both arrays grow by another 80. Each page
    // is as long as its number, so a wrong page would show by its length.
    for (DWORD n = 1; n <= 81; ++n)
        Store(n, {Bytes(n, static_cast<int>(n))});
    EXPECT_EQ(Out_ArrayCapacity(&channel_->pages), 160);
    EXPECT_EQ(Out_ArrayCapacity(&channel_->offsets), 160);
    Page replayed;
    ASSERT_EQ(Replay(81, &replayed), 0);
    EXPECT_EQ(replayed, Page{Bytes(81, 81)});
}

TEST_F(PageStoreTest, BufferedBytesGoToTheOldDestinationWhenStoringBegins) {
    const BYTE header[] = "@PJL ENTER LANGUAGE";
    // These 20 bytes, the closing zero included, stay in the buffer. If storing did not send them
    // first, they would open page 0 in the store and be missing from the job. No flush is called
    // before the job is compared.
    ASSERT_EQ(Out_Write(channel_.get(), sizeof header, header), static_cast<LONG>(sizeof header));
    ASSERT_EQ(Out_PageStoreOpen(channel_.get(), 0, sizeof(PageRecord), 2), 0);
    Store(0, {Bytes(40, 1)});
    EXPECT_EQ(JobBytes(Jobs()[0].id), std::vector<BYTE>(header, header + sizeof header));
    Page replayed;
    ASSERT_EQ(Replay(0, &replayed), 0);
    EXPECT_EQ(replayed, Page{Bytes(40, 1)});
}

// Adds the zeroed group and colour state that the Rdr_ functions work on, beside the channel of
// the base fixture.
class StoreGroupTest : public PageStoreTest {
  protected:
    PageGroupState group_{};
    PageColour colour_{};
    const ColourSetSettings counting_{1, 5, kColourSetIgnoreWhite};
};

TEST_F(StoreGroupTest, PagesKeepTheirColourDecisionAndPaper) {
    EXPECT_EQ(Rdr_OpenStoreGroup(channel_.get(), &group_, FALSE, 0, 4), -1);  // no output yet
    ASSERT_EQ(Rdr_OpenStoreGroup(channel_.get(), &group_, TRUE, 2, 4), 0);
    EXPECT_EQ(group_.flags, kGroupOpen);
    EXPECT_EQ(Rdr_OpenStoreGroup(channel_.get(), &group_, TRUE, 2, 4), -1);  // already open

    // A page flag of 0 and one of 0x41 are refused, and 0x04 is taken. The refused calls leave the
    // group open, so the third can still begin page 2.
    EXPECT_EQ(Rdr_BeginStoredPage(channel_.get(), &group_, &colour_, 2, 0, 0, counting_), -1);
    EXPECT_EQ(Rdr_BeginStoredPage(channel_.get(), &group_, &colour_, 2, 0, 0x41, counting_), -1);
    ASSERT_EQ(Rdr_BeginStoredPage(channel_.get(), &group_, &colour_, 2, 0, 0x04, counting_), 0);
    // The page's flag is held in the group only while the page is being stored; after
    // Rdr_EndStoredPage only kGroupOpen is left.
    EXPECT_EQ(group_.flags, kGroupOpen | kGroupStoringPage | 0x04);
    EXPECT_EQ(channel_->mode, kOutPageStore);
    EXPECT_EQ(Rdr_CloseStoreGroup(channel_.get(), &group_), -1);  // a page is being stored
    EXPECT_EQ(group_.flags & kGroupOpen, kGroupOpen);

    BYTE paper[kPaperBlockSize];
    for (size_t i = 0; i < sizeof paper; ++i)
        paper[i] = static_cast<BYTE>(i + 1);
    // Paper and orientation are set while the page is still being stored. The end of the page adds
    // the colour decision to the same record and must not overwrite them.
    ASSERT_EQ(Rdr_SetPageRecordInfo(channel_.get(), paper, 1, 2), 0);
    // The set and the state are changed after the page began, so the record must take them as they
    // stand when the page ends.
    Rdr_ColourSetAdd(&colour_.colours, 0xFF0000);
    colour_.state = 2;
    ASSERT_EQ(Rdr_EndStoredPage(channel_.get(), &group_, &colour_, 2), 0);
    EXPECT_EQ(group_.flags, kGroupOpen);
    EXPECT_EQ(group_.size, 1);
    EXPECT_EQ(channel_->mode, kOutPrinter);

    PageRecord record{};
    ASSERT_EQ(Out_GetPageRecord(channel_.get(), 2, sizeof record, &record), 0);
    EXPECT_TRUE(std::equal(paper, paper + kPaperBlockSize, record.paperBlock));
    EXPECT_EQ(record.landscape, 1);
    EXPECT_EQ(record.colourState, 2);
    EXPECT_EQ(record.colours.count, 1);
    EXPECT_EQ(record.colours.slots[0], 0xFF0000u);
    BYTE back[kPaperBlockSize] = {};
    LONG landscape = 0;
    ASSERT_EQ(Rdr_GetPageRecordInfo(channel_.get(), back, &landscape, 2), 0);
    EXPECT_TRUE(std::equal(paper, paper + kPaperBlockSize, back));

    ASSERT_EQ(Rdr_CloseStoreGroup(channel_.get(), &group_), 0);
    EXPECT_EQ(group_.flags, 0);
    // Closing the group drops its records and pages, so a caller must read them before that.
    EXPECT_EQ(Out_GetPageRecord(channel_.get(), 2, sizeof record, &record), -1);
    EXPECT_EQ(Out_BeginReplayPage(channel_.get(), 2), -1);
    EXPECT_EQ(Rdr_CloseStoreGroup(channel_.get(), &group_), 0);  // nothing open
}

// The groups of a job, one a page when only the colour decision holds pages, share one file:
// a later group sees only its own pages, and the file stays logged until the channel goes.
TEST_F(StoreGroupTest, TheGroupsOfAJobShareOneLoggedFileThatGoesWithTheChannel) {
    ASSERT_EQ(Out_TempLogSetBase(kTempLogDefaultBase), 0);
    const std::vector<BYTE> longPage = Bytes(3000, 1);
    const std::vector<BYTE> shortPage = Bytes(40, 2);
    std::u16string path;
    for (WORD page : {0, 1}) {
        // The long page comes first: bytes left from it would make the file larger than the 40 of
        // the second group.
        const std::vector<BYTE>& bytes = page == 0 ? longPage : shortPage;
        ASSERT_EQ(Rdr_OpenStoreGroup(channel_.get(), &group_, TRUE, page, 1), 0);
        if (page == 0) path = channel_->storeFile.path;
        EXPECT_EQ(channel_->storeFile.path, path);
        ASSERT_EQ(Rdr_BeginStoredPage(channel_.get(), &group_, &colour_, page, 0, 0x04, counting_),
                  0);
        ASSERT_EQ(Out_Write(channel_.get(), static_cast<DWORD>(bytes.size()), bytes.data()),
                  static_cast<LONG>(bytes.size()));
        ASSERT_EQ(Rdr_EndStoredPage(channel_.get(), &group_, &colour_, page), 0);
        EXPECT_EQ(Out_TempFileSize(&channel_->storeFile), static_cast<LONG>(bytes.size()));
        // For page 0 the subtraction wraps round to the largest DWORD, which is no stored page
        // either.
        EXPECT_EQ(Out_BeginReplayPage(channel_.get(), page - 1u), -1);  // an earlier group's
        Page replayed;
        ASSERT_EQ(Replay(page, &replayed), 0);
        EXPECT_EQ(replayed, Normalised(Page{bytes})) << page;
        ASSERT_EQ(Rdr_CloseStoreGroup(channel_.get(), &group_), 0);
        // Closing the group leaves the file in place for the next group.
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // A backslash would separate registry keys, so the log writes the path with slashes and the
    // whole path is one key name: C:\Temp\a is logged as C:/Temp/a.
    std::u16string key = std::u16string(kTempLogDefaultBase) + u"TempFile\\";
    for (WCHAR c : path)
        key += c == u'\\' ? u'/' : c;
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &entry), ERROR_SUCCESS);
    RegCloseKey(entry);
    // Destroying the channel deletes the file and also its log entry.
    channel_.reset();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &entry),
              ERROR_FILE_NOT_FOUND);
}

// A job that fails while a page is stored never closes its group; its file goes with it.
TEST_F(StoreGroupTest, TheStoreFileIsDeletedWhenAFailedJobEnds) {
    ASSERT_EQ(Rdr_OpenStoreGroup(channel_.get(), &group_, TRUE, 0, 2), 0);
    ASSERT_EQ(Rdr_BeginStoredPage(channel_.get(), &group_, &colour_, 0, 0, 0x02, counting_), 0);
    const BYTE bytes[10] = {};
    ASSERT_EQ(Out_Write(channel_.get(), 10, bytes), 10);
    // The path is copied because the channel that holds it is gone before the last check.
    std::u16string path = channel_->storeFile.path;
    ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // The page is still open and its 10 bytes were never flushed; destroying the channel must cope
    // with both and still delete the file.
    channel_.reset();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
