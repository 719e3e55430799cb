// Chunked printer data as the spooler holds it: chunk names and lengths for each size, the
// limit of 99 chunks, leftovers of longer values, values whose chunks disagree with their size,
// and failed writes (refused by the store itself) that leave the earlier value readable.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/storage/chunked_data.h"
#include "printer_fixture.h"

namespace {

// Fills the value so that no two chunks look alike. A chunk of 768 bytes is a multiple of 256, so
// i alone would repeat the same bytes in each chunk; the chunk index times 31 shifts them. With
// seed 0, byte 0 is 0 and byte 768 is 31, so chunks joined in the wrong order fail the comparison.
std::vector<BYTE> Pattern(DWORD length, int seed) {
    std::vector<BYTE> bytes(length);
    for (DWORD i = 0; i < length; ++i)
        bytes[i] = static_cast<BYTE>(i / kChunkBytes * 31 + i + seed);
    return bytes;
}

// Chunk numbers start at 1 and have no leading zeros, as in Blob1 and Blob99.
std::u16string Chunk(const std::u16string& base, int n) {
    return base + plat::FromUtf8(std::to_string(n));
}

// Write and Read keep to the names Blob and BlobSize, so a test can inspect or damage the stored
// parts by name between the two calls.
class ChunkedData : public PrinterTest {
  protected:
    // Without a handle the write goes through the fixture's printer_; passing one lets a test
    // write with other rights. The result is handed back unchecked because some tests expect 0.
    int Write(const std::vector<BYTE>& bytes, HANDLE printer = nullptr) const {
        return Prd_WriteChunkedData(printer ? printer : printer_, bytes.data(),
                                    static_cast<DWORD>(bytes.size()), u"Blob", u"BlobSize");
    }
    // The value through the named reader; empty with `ok` false when it is refused.
    std::vector<BYTE> Read(bool* ok) const {
        BYTE* data = nullptr;
        // Starts at a value no test writes, so a refusal that fails to clear the length is noticed
        // below.
        DWORD length = 0xEEEE;
        *ok = Prd_ReadChunkedData(printer_, &data, &length, u"Blob", u"BlobSize") == 1;
        std::vector<BYTE> bytes(data, data + length);
        if (!*ok) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(length, 0u);
        }
        // The caller owns the block after a successful read. After a refusal the pointer is null,
        // which GlobalFree accepts.
        GlobalFree(data);
        return bytes;
    }
    // Makes the spooler's store refuse every write of the value `name`, as a full disk would.
    void RefuseWritesOf(const std::string& name) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((Root() + "/system/spooler.db").c_str(), &db), SQLITE_OK);
        // Both events are needed: a chunk the old value never had is a new row, while an
        // overwritten one may be an update. ABORT fails the statement and undoes it, and the name
        // condition lets writes of the other chunks through.
        for (const char* event : {"INSERT", "UPDATE"}) {
            const std::string sql = std::string("CREATE TRIGGER refuse_") + event + " BEFORE " +
                                    event + " ON printer_data WHEN NEW.name = '" + name +
                                    "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        // The triggers are part of the database file, so they outlast this connection and also
        // bind the spooler's own writes.
        sqlite3_close(db);
    }
};

TEST_F(ChunkedData, ChunksFollowTheLength) {
    struct Case {
        DWORD length;
        int chunks;
        DWORD last;
    };
    // Lengths on both sides of a chunk border: 769 spills one byte into a second chunk, 1536 fills
    // two without an empty third, and 76032 is 99 × 768, the largest value that fits.
    const Case cases[] = {{1, 1, 1}, {768, 1, 768}, {769, 2, 1}, {1536, 2, 768}, {76032, 99, 768}};
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = Pattern(c.length, static_cast<int>(c.length));
        ASSERT_EQ(Write(bytes), 1) << c.length;
        DWORD type = 0;
        std::vector<BYTE> raw;
        ASSERT_TRUE(Raw(u"BlobSize", &type, &raw));
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        // The size is stored little-endian. 76032 is 0x12900, so its bytes are 00 29 01 00; the
        // top byte is 0 for every length here.
        EXPECT_EQ(
            raw, std::vector<BYTE>({BYTE(c.length), BYTE(c.length >> 8), BYTE(c.length >> 16), 0}));
        for (int n = 1; n <= c.chunks; ++n) {
            ASSERT_TRUE(Raw(Chunk(u"Blob", n), &type, &raw)) << c.length << " " << n;
            EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
            // Only the last chunk may be short; the ones before it must be full, or the reader
            // could not join them by the size alone.
            EXPECT_EQ(raw.size(), n == c.chunks ? c.last : kChunkBytes) << c.length << " " << n;
        }
        bool ok = false;
        EXPECT_EQ(Read(&ok), bytes) << c.length;
        EXPECT_TRUE(ok);
    }
    EXPECT_FALSE(Exists(u"Blob100"));
}

// The length is checked before the first write, so a refused value leaves neither a size nor a
// chunk behind.
TEST_F(ChunkedData, MoreThan99ChunksWritesNothing) {
    EXPECT_EQ(Write(Pattern(kMaxChunkedBytes + 1, 0)), 0);
    EXPECT_FALSE(Exists(u"BlobSize"));
    EXPECT_FALSE(Exists(u"Blob1"));
    // Rounding this length up to whole chunks in 32 bits would wrap: 0xFFFFFFFF + 767 gives 766,
    // which is 0 chunks. The null data also requires the refusal to come before any byte is read.
    EXPECT_EQ(Prd_WriteChunkedData(printer_, nullptr, 0xFFFFFFFF, u"Blob", u"BlobSize"), 0);
}

// The named writer accepts length 0, unlike the indexed one. Since an empty result also stands for
// a refusal, only the flag tells the two apart.
TEST_F(ChunkedData, EmptyValueIsOnlyItsSize) {
    ASSERT_EQ(Write({}), 1);
    EXPECT_TRUE(Exists(u"BlobSize"));
    EXPECT_FALSE(Exists(u"Blob1"));
    bool ok = false;
    EXPECT_TRUE(Read(&ok).empty());
    EXPECT_TRUE(ok);
}

// 3000 bytes take four chunks and 1000 take two, so chunks 3 and 4 stay stored. The reader must
// take its chunk count from the size value, not from the chunks it finds.
TEST_F(ChunkedData, ShorterValueLeavesOldChunksUnread) {
    ASSERT_EQ(Write(Pattern(3000, 1)), 1);
    const std::vector<BYTE> shorter = Pattern(1000, 2);
    ASSERT_EQ(Write(shorter), 1);
    EXPECT_TRUE(Exists(u"Blob3"));
    EXPECT_TRUE(Exists(u"Blob4"));
    bool ok = false;
    EXPECT_EQ(Read(&ok), shorter);
    EXPECT_TRUE(ok);
}

// A value of 1000 bytes is chunk 1 of 768 bytes and chunk 2 of 232; each change below makes the
// chunks disagree with the size value, and neither reader may hand the value out.
TEST_F(ChunkedData, ChunksThatDisagreeWithTheSizeAreRefused) {
    struct Case {
        const char* what;
        const char16_t* name;  // the value changed, or removed when `type` is 0
        DWORD type;
        DWORD length;
    };
    const Case cases[] = {
        {"missing chunk", u"PrinterData2", 0, 0},
        {"short chunk", u"PrinterData2", REG_BINARY, 231},
        {"long chunk", u"PrinterData2", REG_BINARY, 233},
        {"long first chunk", u"PrinterData1", REG_BINARY, 769},
        {"chunk of another type", u"PrinterData1", REG_SZ, 768},
        {"size of another type", u"PrinterDataSize", REG_BINARY, 4},
        {"size of another length", u"PrinterDataSize", REG_DWORD, 8},
    };
    // Writing the whole value again restores whatever the previous case removed or changed, so
    // each case has a single fault.
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = Pattern(1000, 3);
        ASSERT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), 1000, kPrdPrinterData), 1);
        if (c.type == 0) {
            ASSERT_EQ(Delete(c.name), 0u);
        } else {
            std::vector<BYTE> changed(c.length, 0);
            // Keeping the number right makes the 8-byte size fail for its length alone, not for
            // the value it holds.
            if (c.type == REG_DWORD) changed[0] = 0xE8, changed[1] = 0x03;  // still 1000
            ASSERT_EQ(SetRaw(c.name, c.type, changed), 0u);
        }
        BYTE* data = nullptr;
        DWORD length = 0;
        EXPECT_EQ(Prd_ReadChunkedData(printer_, &data, &length, u"PrinterData", u"PrinterDataSize"),
                  0)
            << c.what;
        EXPECT_EQ(data, nullptr);
        // Twice the value's length, so the refusal cannot come from a buffer that is too small.
        std::vector<BYTE> buffer(2000);
        length = 2000;
        EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdPrinterData, buffer.data(), &length), 0)
            << c.what;
    }
}

TEST_F(ChunkedData, SizeBeyondTheStoredChunksIsRefused) {
    ASSERT_EQ(Write(Pattern(1000, 4)), 1);
    // 1537 bytes call for chunks of 768, 768 and 1, but only 768 and 232 are stored. The second
    // size is above the limit whatever is stored.
    for (DWORD size : {DWORD{1537}, kMaxChunkedBytes + 1}) {
        ASSERT_EQ(SetRaw(u"BlobSize", REG_DWORD,
                         {BYTE(size), BYTE(size >> 8), BYTE(size >> 16), BYTE(size >> 24)}),
                  0u);
        bool ok = true;
        Read(&ok);
        EXPECT_FALSE(ok) << size;
    }
}

TEST_F(ChunkedData, IndexedReadAsksTheSizeFirst) {
    const std::vector<BYTE> bytes = Pattern(1000, 5);
    ASSERT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), 1000, kPrdFontSubTable), 1);
    EXPECT_TRUE(Exists(u"FontSubTableSize"));
    EXPECT_TRUE(Exists(u"FontSubTable2"));

    DWORD length = 0;
    // A null buffer asks only for the length and counts as success.
    EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdFontSubTable, nullptr, &length), 1);
    EXPECT_EQ(length, 1000u);
    std::vector<BYTE> buffer(1000);
    // One byte short is refused, and the length comes back as 0, not as the size needed. It is
    // both input and output, so it must be set again before the next try.
    length = 999;
    EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdFontSubTable, buffer.data(), &length), 0);
    EXPECT_EQ(length, 0u);
    length = 1000;
    EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdFontSubTable, buffer.data(), &length), 1);
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(buffer, bytes);

    // A value never written is refused even when only its size is asked, and the old 77 must be
    // cleared.
    length = 77;
    EXPECT_EQ(Prd_ReadIndexedData(printer_, kPrdSysTTFontList, nullptr, &length), 0);
    EXPECT_EQ(length, 0u);
    for (int index : {-1, 5}) {
        length = 77;
        EXPECT_EQ(Prd_ReadIndexedData(printer_, index, nullptr, &length), 0);
        EXPECT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), 1000, index), 0);
        EXPECT_EQ(Prd_DeleteIndexedData(printer_, index), 0);
    }
    // The indexed writer refuses an empty value and a null printer; neither attempt may leave a
    // size value behind.
    EXPECT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), 0, kPrdPaperMarginArray), 0);
    EXPECT_EQ(Prd_WriteIndexedData(nullptr, bytes.data(), 1000, kPrdPaperMarginArray), 0);
    EXPECT_FALSE(Exists(u"PaperMarginArraySize"));
}

TEST_F(ChunkedData, IndexedReadInOneBlockTakesTheWholeValue) {
    const std::vector<BYTE> bytes = Pattern(1000, 5);
    ASSERT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), 1000, kPrdPrinterData), 1);
    BYTE* data = nullptr;
    DWORD length = 0;
    ASSERT_EQ(Prd_ReadIndexedDataAlloc(printer_, kPrdPrinterData, &data, &length), 1);
    EXPECT_EQ(std::vector<BYTE>(data, data + length), bytes);
    GlobalFree(data);

    for (int index : {-1, 5, int{kPrdSysTTFontList}}) {
        // A pointer that is not null shows that failure clears it, so a caller never holds an
        // address that it must not free.
        data = reinterpret_cast<BYTE*>(1);
        length = 77;
        EXPECT_EQ(Prd_ReadIndexedDataAlloc(printer_, index, &data, &length), 0) << index;
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST_F(ChunkedData, DeleteRemovesSizeAndChunks) {
    EXPECT_EQ(Prd_DeleteIndexedData(printer_, kPrdUserSettingInfo), 1);  // never written

    const std::vector<BYTE> bytes = Pattern(2000, 6);
    ASSERT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), 2000, kPrdUserSettingInfo), 1);
    EXPECT_EQ(Prd_DeleteIndexedData(printer_, kPrdUserSettingInfo), 1);
    for (const char16_t* name :
         {u"UserSettingInfoSize", u"UserSettingInfo1", u"UserSettingInfo2", u"UserSettingInfo3"})
        EXPECT_FALSE(Exists(name)) << plat::ToUtf8(name);

    // A delete cut short after the first chunk can still be finished.
    ASSERT_EQ(Prd_WriteIndexedData(printer_, bytes.data(), 2000, kPrdUserSettingInfo), 1);
    // The delete must go on past the missing chunk 1. Stopping at the first gap would leave chunks
    // 2 and 3 of these 2000 bytes in the store.
    ASSERT_EQ(Delete(u"UserSettingInfo1"), 0u);
    EXPECT_EQ(Prd_DeleteIndexedData(printer_, kPrdUserSettingInfo), 1);
    EXPECT_FALSE(Exists(u"UserSettingInfoSize"));
    EXPECT_FALSE(Exists(u"UserSettingInfo3"));
}

TEST_F(ChunkedData, WriteWithoutAdministerRightKeepsTheOldValue) {
    const std::vector<BYTE> old = Pattern(1000, 7);
    ASSERT_EQ(Write(old), 1);
    // This handle opens successfully but lacks the right to write, so the failure comes from the
    // write itself.
    HANDLE reader = Open(0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(Write(Pattern(3000, 8), reader), 0);
    ClosePrinter(reader);
    bool ok = false;
    EXPECT_EQ(Read(&ok), old);
    EXPECT_TRUE(ok);
}

TEST_F(ChunkedData, WriteFailingPartWayKeepsTheOldValue) {
    struct Case {
        const char* refused;
        DWORD oldLength, newLength;
    };
    // 3000 and 2400 bytes both take four chunks and 2000 takes three. In the first case chunk 2
    // grows from 232 to 768 bytes before chunk 3 is refused, so leaving it that way would make the
    // old size of 1000 unreadable.
    const Case cases[] = {
        {"Blob3", 1000, 3000},     // fails on a chunk the old value never had
        {"Blob3", 3000, 3000},     // fails after overwriting two chunks of the old value
        {"Blob3", 3000, 2400},     // shorter, same chunk count
        {"BlobSize", 3000, 2000},  // every chunk written, the size refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refused) + " " + std::to_string(c.oldLength) + " -> " +
                     std::to_string(c.newLength));
        // The triggers stay in the store, so each case needs a fresh one; otherwise a trigger on
        // Blob3 would already refuse the next case's old value of 3000 bytes.
        TearDown();
        SetUp();
        const std::vector<BYTE> old = Pattern(c.oldLength, 9);
        ASSERT_EQ(Write(old), 1);
        // Must follow the write of the old value, which needs the same names.
        RefuseWritesOf(c.refused);
        // The seed differs from the old value's, so any new chunk left among the old ones shows in
        // the comparison.
        EXPECT_EQ(Write(Pattern(c.newLength, 10)), 0);
        bool ok = false;
        EXPECT_EQ(Read(&ok), old);
        EXPECT_TRUE(ok);
    }
}

}  // namespace
