// Byte layouts of the records the DMA_ calls exchange, checked field by field against tables
// kept here apart from the library's own: stamp, sender and fax address records after
// DMA_ApplyData and back through DMA_AccessibleData, and the 980-byte UserSettingInfo record
// built by DMA_GetUserSettingInfo and applied by DMA_SetUserSettingInfo.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine_test.h"
#include "setting_table.h"
#include "vqddm.h"
#include "vqddm_exports.h"

namespace {

// FillSettings asks this before choosing a text length. A scrambled setting missing from the list
// would get a text sized by its field instead of the 12 characters it can keep, so a new protected
// ddmid has to be added here too.
bool IsProtected(std::uint16_t ddmid) {
    for (std::uint16_t p : {0x1427, 0x1428, 0x1429, 0x1437, 0x0742, 0x143d, 0x143e, 0x1441}) {
        if (p == ddmid) return true;
    }
    return false;
}

// Offset and size are in bytes within the record. The size is the record's own and may differ from
// the descriptor's size, which is why the helpers below take the smaller of the two.
struct Field {
    std::uint16_t ddmid;
    std::uint16_t offset;
    std::uint16_t size;
};

// Bytes 201 to 203 and 209 belong to no field, so the field comparison does not look at them.
constexpr Field kStamp[] = {{0x0129, 0, 66},  {0x012b, 66, 130}, {0x012d, 196, 4},
                            {0x012c, 200, 1}, {0x0507, 204, 4},  {0x012e, 208, 1},
                            {0x012f, 210, 2}, {0x0508, 212, 4},  {0x0130, 216, 92}};
// These fields follow each other without gaps. As in kStamp, the first entry doubles as the
// record's key: the layout test sets it to "Key".
constexpr Field kSender[] = {
    {0x071b, 0, 82}, {0x071c, 82, 82}, {0x071d, 164, 418}, {0x071e, 582, 62}, {0x071f, 644, 62}};
constexpr Field kFaxAddress[] = {
    {0x0702, 0, 2},   {0x0703, 2, 258},   {0x0704, 260, 2},  {0x0705, 262, 82}, {0x0706, 344, 166},
    {0x0712, 510, 2}, {0x0713, 512, 2},   {0x0714, 514, 2},  {0x0715, 516, 18}, {0x0716, 534, 2},
    {0x0717, 536, 2}, {0x0718, 538, 120}, {0x0719, 658, 42}, {0x071a, 700, 42}};
// Kept apart from the blocks because DMA_SetUserSettingInfo must leave these three settings alone
// while it applies the blocks.
constexpr Field kUsiHeader[] = {{0x200b, 2, 2}, {0x200c, 4, 2}, {0x1411, 6, 2}};
constexpr Field kUsiBlocks[] = {
    {0x1409, 74, 50},  {0x140a, 124, 10}, {0x141a, 134, 2},  {0x141b, 136, 258}, {0x1427, 394, 34},
    {0x141e, 432, 66}, {0x141c, 498, 26}, {0x1429, 524, 34}, {0x142f, 558, 66},  {0x142d, 624, 1},
    {0x1431, 628, 4},  {0x1433, 632, 4},  {0x1435, 636, 4},  {0x143a, 640, 2},   {0x1436, 642, 66},
    {0x1437, 708, 34}, {0x1438, 742, 66}, {0x143c, 808, 50}, {0x143e, 858, 34},  {0x143f, 892, 1},
    {0x1440, 894, 50}, {0x1441, 944, 34}};

class DmaLayoutTest : public DmaRecordsTest {
  protected:
    // The range row comes first because the descriptor lookup needs it; a negative row means that
    // no range holds the ddmid. Each ddmid in the tables above must be known to the library.
    const DdmidDescriptor& Desc(std::uint16_t ddmid) {
        const int row = Ddm_FindRangeIndex(Ddmid{ddmid});
        const DdmidDescriptor* d = row < 0 ? nullptr : Ddm_FindDescriptor(row, Ddmid{ddmid});
        EXPECT_NE(d, nullptr) << std::hex << ddmid;
        return *d;
    }
    // The setting's own bytes in the caller's records.
    const std::uint8_t* Place(std::uint16_t ddmid) {
        const int row = Ddm_FindRangeIndex(Ddmid{ddmid});
        const DdmidDescriptor& d = Desc(ddmid);
        // The section picks the base that the descriptor's offset counts from: the start of the
        // container, the device record right behind the driver devmode, or the printer record for
        // the rest.
        switch (kDdmidRanges[row].section) {
            case kSectionDriverDevmode:
                return container.data() + d.offset;
            case kSectionDeviceRecord:
                return container.data() + kDriverDevmodeSize + d.offset;
            default:
                return printer.data() + d.offset;
        }
    }
    // The DMA_ calls take a dmaid, whose number can differ from the ddmid's: 0x1409, for instance,
    // is reached as 0x0409.
    WORD IdOf(std::uint16_t ddmid) {
        Dmaid id{};
        EXPECT_TRUE(Ddm_TableDdmidToDmaid(Ddmid{ddmid}, &id)) << std::hex << ddmid;
        return Raw(id);
    }
    DWORD Value(std::uint16_t ddmid) {
        // Starting from 0xDEAD keeps a call that returns 1 without writing from passing as a value
        // of 0.
        DWORD v = 0xDEAD;
        EXPECT_EQ(DMA(DMA_GetValue)(&ctx, IdOf(ddmid), &v), 1) << std::hex << ddmid;
        return v;
    }
    // Gives every field of the list a value of its own through the DMA_ calls.
    void FillSettings(const Field* fields, std::size_t n, int seed) {
        for (std::size_t i = 0; i < n; ++i) {
            const Field& f = fields[i];
            const DdmidDescriptor& d = Desc(f.ddmid);
            const WORD id = IdOf(f.ddmid);
            // Raising the seed by one changes each field's letter: field 0 gets 'A' with seed 0
            // and 'B' with seed 1. The longest table has 22 entries, so the tag ends at 'W' and
            // stays a letter.
            const auto tag = static_cast<char>('A' + seed + static_cast<int>(i));
            // Texts are stored as two-byte characters with a terminator, so a 50-byte field takes
            // at most 50 / 2 - 1 = 24 characters.
            if (d.type == kDdmText) {
                // As long as both the setting and the record field can hold.
                std::size_t chars = std::min<std::size_t>(d.size, f.size) / 2 - 1;
                if (IsProtected(f.ddmid)) chars = 12;  // stored scrambled, at most 12
                ASSERT_EQ(
                    DMA(DMA_SetStringData_StrLength)(&ctx, id, std::string(chars, tag).c_str()), 1)
                    << std::hex << f.ddmid;
            } else if (d.type == kDdmFont) {
                LOGFONTA font{};
                font.lfHeight = -10 - seed - static_cast<LONG>(i);
                font.lfWeight = 700;
                font.lfCharSet = static_cast<BYTE>(seed + 1);
                std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Face %c", tag);
                ASSERT_EQ(DMA(DMA_SetLogFontData)(&ctx, id, &font, 60), 1);
            } else {
                // A flag goes from 0 to 1 between seeds 0 and 1, so a refill changes it. Other
                // numbers have four different nonzero bytes, which makes a swapped or shifted byte
                // visible.
                const DWORD v = d.type == kDdmFlag32 ? static_cast<DWORD>(seed & 1)
                                                     : 0x41526374u + static_cast<DWORD>(seed + i);
                ASSERT_EQ(DMA(DMA_SetValue)(&ctx, id, v), 1) << std::hex << f.ddmid;
            }
        }
    }
    // Every record field holds what its setting holds: numbers in the field's width, texts up
    // to their terminator and zeros behind it, the font whole.
    void ExpectRecordMatches(const std::uint8_t* record, const Field* fields, std::size_t n) {
        // The expected bytes are taken from the settings as they are at the time of the call. That
        // lets the same check serve both directions: after a record was written, and after a
        // record was applied back to the settings.
        for (std::size_t i = 0; i < n; ++i) {
            const Field& f = fields[i];
            SCOPED_TRACE(testing::Message() << "field 0x" << std::hex << f.ddmid);
            const DdmidDescriptor& d = Desc(f.ddmid);
            std::vector<std::uint8_t> want(f.size, 0);
            if (d.type == kDdmText) {
                const std::uint8_t* p = Place(f.ddmid);
                for (std::size_t b = 0; b + 1 < std::min<std::size_t>(d.size, f.size); b += 2) {
                    if (p[b] == 0 && p[b + 1] == 0) break;
                    want[b] = p[b];
                    want[b + 1] = p[b + 1];
                }
            } else if (d.type == kDdmFont) {
                std::memcpy(want.data(), Place(f.ddmid), f.size);
            } else {
                const DWORD v = Value(f.ddmid);
                // A two-byte field expects the two low bytes of the value, which come first in
                // memory on a little-endian host.
                std::memcpy(want.data(), &v, std::min<std::size_t>(4, f.size));
            }
            EXPECT_EQ(std::vector<std::uint8_t>(record + f.offset, record + f.offset + f.size),
                      want);
        }
    }
};

// The member pointer names the list in the context that belongs to the type, so one test body can
// set up all three.
struct RecordType {
    DWORD type;
    DWORD size;
    const Field* fields;
    std::size_t count;
    DmaDataList DmaContext::*list;
};
// Each size equals the end of the last field in its table: 216 + 92 = 308, 644 + 62 = 706 and 700
// + 42 = 742.
const RecordType kRecordTypes[] = {
    {2, 308, kStamp, std::size(kStamp), &DmaContext::stamps},
    {3, 706, kSender, std::size(kSender), &DmaContext::senders},
    {5, 742, kFaxAddress, std::size(kFaxAddress), &DmaContext::faxAddresses},
};

TEST_F(DmaLayoutTest, DataRecordsFieldByField) {
    for (const RecordType& t : kRecordTypes) {
        SCOPED_TRACE(testing::Message() << "record type " << t.type);
        EXPECT_EQ(DMA(DMA_QueryStructSize)(t.type), static_cast<int>(t.size));
        // The list's step is the record size exactly, with a guard record behind it.
        std::vector<std::uint8_t> records(2 * t.size, 0xCC), states(2, 0);
        ctx.*t.list = {1, t.size, states.data(), records.data()};
        FillSettings(t.fields, t.count, 0);
        const char* key = t.type == 5 ? nullptr : "Key";
        // This must follow FillSettings, which gives the name field a text of its own and would
        // overwrite the key.
        if (t.type != 5) {
            ASSERT_EQ(DMA(DMA_SetStringData_StrLength)(&ctx, IdOf(t.fields[0].ddmid), key), 1);
        }
        ASSERT_EQ(DMA(DMA_ApplyData)(&ctx, t.type, 1, key), 1);
        EXPECT_EQ(states[0], 1);
        ExpectRecordMatches(records.data(), t.fields, t.count);
        EXPECT_EQ(std::vector<std::uint8_t>(records.begin() + t.size, records.end()),
                  std::vector<std::uint8_t>(t.size, 0xCC))
            << "written past the record";

        // Other values into the settings, then the record made current again restores them.
        const std::vector<std::uint8_t> record(records.begin(), records.begin() + t.size);
        // Seed 1 replaces the name setting as well, so the record can only be found through the
        // key passed in, not through the current name.
        FillSettings(t.fields, t.count, 1);
        // Type 5 is picked by number, passed in the pointer argument itself. The list holds one
        // record and 1 selects it, so counting starts at one.
        const LPCSTR which = t.type == 5 ? reinterpret_cast<LPCSTR>(1) : key;
        ASSERT_EQ(DMA(DMA_AccessibleData)(&ctx, t.type, which), 1);
        ExpectRecordMatches(record.data(), t.fields, t.count);
    }
}

TEST_F(DmaLayoutTest, UserSettingInfoFieldByField) {
    FillSettings(kUsiHeader, std::size(kUsiHeader), 0);
    FillSettings(kUsiBlocks, std::size(kUsiBlocks), 0);
    std::vector<std::uint8_t> usi(980, 0xCC);
    DWORD size = 980;
    ASSERT_EQ(DMA(DMA_GetUserSettingInfo)(&ctx, usi.data(), &size), 1);
    EXPECT_EQ(usi[0] | usi[1] << 8, 3);
    ExpectRecordMatches(usi.data(), kUsiHeader, std::size(kUsiHeader));
    // Protected texts come as stored, byte for byte.
    ExpectRecordMatches(usi.data(), kUsiBlocks, std::size(kUsiBlocks));
    // These bytes lie outside both field tables; 428 to 431, for example, fall between 394 + 34
    // and the next field at 432. The buffer started as 0xCC, so a zero proves the call wrote them.
    for (std::size_t at : {72, 73, 428, 429, 430, 431, 625, 626, 627, 893, 978, 979})
        EXPECT_EQ(usi[at], 0) << "reserved or length byte " << at;

    // Applied back over other values: every block field returns, the header stays.
    const DWORD header = Value(0x200b);
    FillSettings(kUsiBlocks, std::size(kUsiBlocks), 1);
    // Flips bits in the low byte of 0x200b at offset 2. If the header were applied, the setting
    // would no longer equal the value saved above.
    usi[2] ^= 0x5A;
    ASSERT_EQ(DMA(DMA_SetUserSettingInfo)(&ctx, usi.data()), 1);
    ExpectRecordMatches(usi.data(), kUsiBlocks, std::size(kUsiBlocks));
    EXPECT_EQ(Value(0x200b), header);
}

}  // namespace
