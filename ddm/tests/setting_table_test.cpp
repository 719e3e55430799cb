// The setting identifier table as other libraries and stored records see it: which bytes each
// DDMID covers (no overlap beyond the known shared fields), lookup of every descriptor, a
// sample of descriptors checked field by field, and DMAID translation both ways.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "setting_table.h"

namespace {

// Text and font descriptors carry their width in bytes in size. The rest leave it to their type,
// so 0x0019, whose size is 0, gets its width from Ddm_TypeWidth.
std::uint64_t FieldBytes(const DdmidDescriptor& d) {
    return (d.type == kDdmText || d.type == kDdmFont) ? d.size : Ddm_TypeWidth(d.type);
}

// Fields that are meant to share bytes; any other two fields must not.
int SharedGroup(std::uint16_t id) {
    // Both ends belong to the range. Rows with the same group number form one group, so the word
    // 0x0104 and its bits 0x0501 to 0x0520 may overlap through group 5 although their numbers lie
    // far apart.
    struct Group {
        std::uint16_t first, last;
        int group;
    };
    static const Group kGroups[] = {
        {0x000e, 0x000e, 1},  {0x0014, 0x0015, 1},  // resolution pair
        {0x0129, 0x012a, 2},                        // stamp name
        {0x0130, 0x013f, 3},  {0x0165, 0x0174, 4},  // fonts and their fields
        {0x0104, 0x0104, 5},  {0x0501, 0x0520, 5},  // flag words and their bits
        {0x0105, 0x0105, 6},  {0x0521, 0x0540, 6},  {0x01ce, 0x01ce, 7},  {0x0541, 0x0560, 7},
        {0x0188, 0x018a, 8},  {0x018b, 0x018d, 9},  {0x018e, 0x0190, 10}, {0x0191, 0x0193, 11},
        {0x1001, 0x1020, 12}, {0x1021, 0x1040, 13}, {0x1201, 0x1220, 14},
    };
    for (const Group& g : kGroups) {
        if (id >= g.first && id <= g.last) return g.group;
    }
    // Callers must test for this value before they compare groups: two fields without a group both
    // get -1 and would otherwise look like a permitted pair.
    return -1;
}

// Each byte of the three sections collects the identifiers of the fields covering it. Two
// identifiers on one byte are then accepted only if SharedGroup puts both in the same group.
TEST(SettingTable, OnlyTheKnownFieldsShareBytes) {
    // Indexed by section, then by byte offset within that section. Offsets of different sections
    // never meet, so equal offsets in two sections are no overlap.
    std::vector<std::vector<std::uint16_t>> owners[3];
    for (int s = 0; s < 3; ++s)
        owners[s].resize(Ddm_SectionSize(static_cast<std::uint16_t>(s)));
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        // A descriptor list has no length of its own here; an entry with identifier 0 ends it. The
        // other walks over descriptors, masks and pairs stop the same way.
        for (const DdmidDescriptor* d = range.descriptors; Raw(d->ddmid) != 0; ++d) {
            std::vector<std::pair<std::uint64_t, std::uint64_t>> spans = {
                {d->offset, d->offset + FieldBytes(*d)}};
            // The resolution pair touches dmPrintQuality and dmYResolution, never dmColor.
            if (d->ddmid == Ddmid{setting::kResolution}) spans = {{90, 92}, {96, 98}};
            // Spans are half-open: 0x0001 at offset 0 with 64 bytes claims bytes 0 to 63, and a
            // neighbour that starts at 64 does not touch it.
            for (auto [from, to] : spans) {
                // This must be fatal and come before the marking loop, since a field that runs
                // past its section would write outside the vector. Equality is fine because `to`
                // is one past the last byte.
                ASSERT_LE(to, owners[range.section].size());
                for (std::uint64_t b = from; b < to; ++b) {
                    owners[range.section][b].push_back(Raw(d->ddmid));
                }
            }
        }
    }
    // A set, because two fields that overlap by four bytes meet on four bytes yet should be
    // reported once. Identifiers are pushed in table order, so a pair has the same order on each
    // of those bytes.
    std::set<std::pair<std::uint16_t, std::uint16_t>> unexpected;
    for (auto& section : owners) {
        for (auto& ids : section) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                for (std::size_t j = i + 1; j < ids.size(); ++j) {
                    const int g = SharedGroup(ids[i]);
                    // The test for a negative group comes first, so two ungrouped fields on one
                    // byte count as unexpected.
                    if (g < 0 || g != SharedGroup(ids[j])) unexpected.insert({ids[i], ids[j]});
                }
            }
        }
    }
    for (auto [a, b] : unexpected)
        ADD_FAILURE() << std::hex << a << " overlaps " << b;
}

TEST(SettingTable, EveryDescriptorIsFoundByItsIdentifier) {
    std::size_t total = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        // The count the library gives is held against a walk to the terminator, which is itself
        // not counted.
        EXPECT_EQ(Ddm_RangeDescriptorCount(static_cast<int>(r)), [&] {
            std::size_t n = 0;
            while (Raw(range.descriptors[n].ddmid) != 0)
                ++n;
            return n;
        }());
        // The total runs on across the rows and is compared with the table-wide count at the end,
        // so a descriptor added without adjusting that constant shows up.
        for (const DdmidDescriptor* d = range.descriptors; Raw(d->ddmid) != 0; ++d, ++total) {
            ASSERT_EQ(Ddm_FindRangeIndex(d->ddmid), static_cast<int>(r)) << Raw(d->ddmid);
            // Pointers are compared, not contents. If an identifier stood twice in a row, the
            // lookup could answer with just one of the two entries and the walk would fail on the
            // other.
            EXPECT_EQ(Ddm_FindDescriptor(static_cast<int>(r), d->ddmid), d) << Raw(d->ddmid);
        }
    }
    EXPECT_EQ(total, kDdmidDescriptorCount);
}

TEST(SettingTable, NumbersWithoutSettingAndOutsideTheTable) {
    // These numbers lie within the bounds of a row but have no descriptor, so finding a row does
    // not prove that the setting exists. Callers have to check the descriptor as well.
    for (std::uint16_t id : {0x0121, 0x0151, 0x017a, 0x019f, 0x1402, 0x2015, 0x1041, 0x01a0}) {
        const int row = Ddm_FindRangeIndex(Ddmid{id});
        ASSERT_GE(row, 0) << std::hex << id;
        EXPECT_EQ(Ddm_FindDescriptor(row, Ddmid{id}), nullptr) << std::hex << id;
    }
    // These lie in the gaps between rows or beyond them, where the row lookup itself answers -1.
    for (std::uint16_t id : {0x0000, 0x001a, 0x0100, 0x0200, 0x0561, 0x3000, 0x9001, 0xffff}) {
        EXPECT_EQ(Ddm_FindRangeIndex(Ddmid{id}), -1) << std::hex << id;
    }
    // Rows run from 0 to 11, so 12 is the first index past the end. Index -1 is what
    // Ddm_FindRangeIndex answers for a miss; because it yields null here, the two lookups can be
    // nested without a check in between.
    EXPECT_EQ(Ddm_FindDescriptor(12, Ddmid{0x0101}), nullptr);
    EXPECT_EQ(Ddm_FindDescriptor(-1, Ddmid{0x0101}), nullptr);
}

struct Expected {
    std::uint16_t id;
    int row;
    // The stored type and the type told to callers can differ: 0x0110 is stored as a byte and
    // reported as kDdmUint16. A reported type of 0 means there is no separate one.
    std::uint16_t type, reported;
    std::uint64_t offset;
    // In bytes and used by texts and fonts; 64 bytes hold 32 UTF-16 units. The numeric and flag
    // samples have 0.
    std::uint32_t size;
};

// A sample across all rows and kinds of field, each checked field by field.
TEST(SettingTable, SampleDescriptors) {
    // The row is given, not looked up, so the sample also pins where one row ends: 0x018f is in
    // row 2 and 0x0190 in row 3, though both lie at offset 364. Sums show how an offset comes
    // about: 3156 + 68 * 9 is 3768, four bytes before 3160 + 68 * 9.
    const Expected cases[] = {
        {0x0001, 11, kDdmText, 0, 0, 64},
        {0x000e, 11, kDdmUint32, 0, 90, 0},
        {0x0015, 11, kDdmInt16, 0, 96, 0},
        {0x0019, 11, kDdmUint32, 0, 200, 0},
        {0x0103, 0, kDdmText, 0, 224, 64},
        {0x0110, 0, kDdmByte, kDdmUint16, 321, 0},
        {0x011d, 0, kDdmInt16, 0, 350, 0},
        {0x0127, 0, kDdmByte, kDdmUint16, 379, 0},
        {0x0130, 1, kDdmFont, 0, 588, 92},
        {0x013e, 1, kDdmByte, 0, 616 - 1, 0},
        {0x0149, 1, kDdmText, 0, 693, 49},
        {0x0174, 2, kDdmLong32, 0, 820, 0},
        {0x018a, 2, kDdmUint32, 0, 356, 0},
        {0x018f, 2, kDdmUint32, 0, 364, 0},
        {0x0190, 3, kDdmUint32, 0, 364, 0},
        {0x0193, 3, kDdmUint32, 0, 368, 0},
        {0x01b4, 3, kDdmText, 0, 1472, 10},
        {0x01d2, 4, kDdmByte, 0, 1548, 0},
        {0x0504, 5, kDdmFlag32, kDdmUint32, 288, 0},
        {0x0515, 5, kDdmFlag32, kDdmByte, 288, 0},
        {0x052a, 5, kDdmFlag32, kDdmUint16, 292, 0},
        {0x0560, 5, kDdmFlag32, 0, 1516, 0},
        {0x071a, 6, kDdmText, 0, 1300, 42},
        {0x0724, 6, kDdmInt32, 0, 2064, 0},
        {0x073d, 6, kDdmUint16, 0, 3190, 0},
        {0x0749, 6, kDdmText, 0, 3820, 58},
        {0x1040, 7, kDdmFlag32, 0, 4444, 0},
        {0x110a, 7, kDdmByte, 0, 4460, 0},
        {0x1220, 8, kDdmFlag32, 0, 2988, 0},
        {0x1453, 9, kDdmFlag32, 0, 4728, 0},
        {0x160f, 10, kDdmText, 0, 1036, 30},
        {0x1714, 10, kDdmUint16, 0, 3156 + 68 * 9, 0},
        {0x173c, 10, kDdmText, 0, 3160 + 68 * 9, 64},
        {0x1896, 10, kDdmUint16, 0, 4582 + 140, 0},
        {0x190a, 10, kDdmText, 0, 2934, 50},
        {0x2021, 10, kDdmUint16, 0, 4740, 0},
    };
    for (const Expected& e : cases) {
        const DdmidDescriptor* d = Ddm_FindDescriptor(e.row, Ddmid{e.id});
        ASSERT_NE(d, nullptr) << std::hex << e.id;
        EXPECT_EQ(d->type, e.type) << std::hex << e.id;
        EXPECT_EQ(d->reportedType, e.reported) << std::hex << e.id;
        EXPECT_EQ(d->offset, e.offset) << std::hex << e.id;
        EXPECT_EQ(d->size, e.size) << std::hex << e.id;
    }
    // Row 10 keeps its storage order, which walks over all settings follow.
    const DdmidDescriptor* row10 = kDdmidRanges[10].descriptors;
    // Identifiers do not ascend in this row: 0x2009 at index 22 comes before 0x1801 at index 29.
    // Code that searches the row must not rely on sorted numbers, and sorting the list would break
    // these positions.
    EXPECT_EQ(Raw(row10[21].ddmid), 0x1616);
    EXPECT_EQ(Raw(row10[22].ddmid), 0x2009);
    EXPECT_EQ(Raw(row10[29].ddmid), 0x1801);
    EXPECT_EQ(Raw(row10[256].ddmid), 0x2021);
}

// One fingerprint per row of each table over every field of every entry in stored order, so
// that a single changed identifier, type, offset, size, mask or pair shows up even where the
// compile-time checks (order, bounds, counts) still hold, and the message names its row.
class Fingerprint {
  public:
    // Feeds the bytes of v into a 64-bit FNV-1a hash, lowest byte first, so 0x0129 held in 16 bits
    // adds 0x29 and then 0x01 on any host. The width of T counts too: widening a field's type
    // changes the fingerprint even when its values stay the same.
    template <typename T>
    void Add(T v) {
        for (std::size_t i = 0; i < sizeof v; ++i) {
            hash_ ^= static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
            // The product wraps modulo 2^64, which is well defined for unsigned numbers.
            // Multiplying after each byte makes the result depend on order, so two swapped entries
            // are noticed.
            hash_ *= 0x100000001b3ull;
        }
    }
    std::uint64_t Value() const { return hash_; }

  private:
    // The start must not be zero: zero bytes at the front would then leave the hash at zero and go
    // unnoticed.
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The first row whose fingerprint differs from the expected one.
template <std::size_t N>
void ExpectRows(const char* table, const std::vector<std::uint64_t>& rows,
                const std::uint64_t (&expected)[N]) {
    // Guards the indexing below. A fatal failure leaves this helper but not the calling test, so
    // the other tables are still compared.
    ASSERT_EQ(rows.size(), N) << table;
    for (std::size_t r = 0; r < N; ++r) {
        if (rows[r] != expected[r]) {
            ADD_FAILURE() << table << " row " << r << " changed: fingerprint 0x" << std::hex
                          << rows[r] << ", expected 0x" << expected[r];
            // Later rows of this table are not reported, so after a change to several rows the
            // differences come out one per run.
            return;
        }
    }
}

// The names code and tests use stand for the settings the table gives those meanings, the ones
// easiest to mix up included (colour mode and the setting beside it in dmColor; input tray and
// output destination).
TEST(SettingTable, NamesStandForTheSettingsOfTheirMeaning) {
    // The number is written out a second time on purpose: comparing the constant with itself would
    // prove nothing. The offset then ties the name to the place the table gives it.
    const struct {
        std::uint16_t name, ddmid;
        std::uint64_t offset;
    } cases[] = {
        {setting::kDeviceName, 0x0001, 0},
        {setting::kDefaultSource, 0x000d, 88},
        {setting::kOutputPaper, 0x0106, 296},
        {setting::kZoomPercent, 0x0107, 298},
        {setting::kInputTray, 0x0109, 302},
        {setting::kOutputBin, 0x010a, 304},
        {setting::kColorMode, 0x010e, 316},
        {setting::kSecondColorMode, 0x0159, 796},
        {setting::kTrueTypeHandling, 0x0124, 376},
        {setting::kStampName, 0x0129, 382},
        {setting::kStampText, 0x012b, 448},
        {setting::kStaple, 0x0140, 680},
        {setting::kBanner, 0x014c, 744},
        {setting::kJobType, 0x014e, 748},
        {setting::kPunch, 0x0155, 790},
        {setting::kDocPropFile, 0x0176, 930},
        {setting::kOneTimeFile, 0x0177, 1188},
        {setting::kFaxDestinationCount, 0x017c, 1450},
        {setting::kFormsFolder, 0x0725, 2072},
        {setting::kUserPaperWidth, 0x0747, 3816},
        {setting::kOptionHardDisk, 0x1003, 8},
        {setting::kOptionDuplex, 0x1007, 8},
        {setting::kColorCountingPrinter, 0x1421, 3024},
        {setting::kAccountMode, 0x142b, 3844},
        {setting::kAlwaysZero, 0x2009, 892},
        {setting::kInterfaceVersion, 0x200d, 1124},
    };
    for (const auto& c : cases) {
        // The trace prints the identifier in decimal, so a failure for 0x0129 is shown as 297.
        SCOPED_TRACE(c.ddmid);
        EXPECT_EQ(c.name, c.ddmid);
        const DdmidDescriptor* d =
            Ddm_FindDescriptor(Ddm_FindRangeIndex(Ddmid{c.name}), Ddmid{c.name});
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->offset, c.offset);
    }
}

TEST(SettingTable, EveryRowMatchesItsFingerprint) {
    std::vector<std::uint64_t> descriptors;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        Fingerprint f;
        // Section and bounds go in ahead of the entries, so moving a row to another section or
        // stretching its range changes the fingerprint too. The order of the Add calls is part of
        // the result and must stay as it is.
        f.Add(range.section);
        f.Add(Raw(range.first));
        f.Add(Raw(range.last));
        for (const DdmidDescriptor* d = range.descriptors; Raw(d->ddmid) != 0; ++d) {
            f.Add(Raw(d->ddmid));
            f.Add(d->type);
            f.Add(d->reportedType);
            f.Add(d->offset);
            f.Add(d->size);
        }
        descriptors.push_back(f.Value());
    }
    // One value per row in table order. An intended change to a row needs its new value here,
    // which the failure message prints.
    const std::uint64_t kDescriptorRows[] = {
        0x733ec0d7e937e4bdull, 0x7f6175293bc12661ull, 0x0efef4f5e5ddf7d0ull, 0x34e9439b9cef43a4ull,
        0x9955ef1181bd6e0full, 0x8df2d5984a372c7dull, 0x1257d7e35d739304ull, 0x9eae54769571934full,
        0xe98b4cdf2cec3d4eull, 0x10dc09e551477fbaull, 0x2b0863bd91f50de8ull, 0xc6e1b40fea1d31eeull};
    ExpectRows("descriptor", descriptors, kDescriptorRows);

    std::vector<std::uint64_t> masks;
    for (const DdmBitGroup& group : kDdmBitGroups) {
        Fingerprint f;
        for (const DdmBitMask* m = group.masks; Raw(m->ddmid) != 0; ++m) {
            f.Add(Raw(m->ddmid));
            f.Add(m->mask);
        }
        masks.push_back(f.Value());
    }
    const std::uint64_t kMaskGroups[] = {0x85113fc01ef596f9ull, 0x23be7e1aed1c142dull,
                                         0x62d64c9eaa697dd9ull};
    ExpectRows("bit group", masks, kMaskGroups);

    std::vector<std::uint64_t> pairs;
    for (std::size_t r = 0; r < kDmaidRowCount; ++r) {
        Fingerprint f;
        f.Add(Raw(kDmaidRows[r].first));
        f.Add(Raw(kDmaidRows[r].last));
        for (const DmaidPair* p = kDmaidRows[r].pairs; Raw(p->dmaid) != 0; ++p) {
            f.Add(Raw(p->dmaid));
            f.Add(Raw(p->ddmid));
        }
        pairs.push_back(f.Value());
    }
    const std::uint64_t kPairRows[] = {
        0x377d830aeb92009dull, 0xb2ab0ef1d911e539ull, 0xb2234e3dd276b8e2ull, 0xd1b30e2b06ac0a3cull,
        0x03fa25d7b5fce57eull, 0xfcce44a2e8ff053cull, 0x8a5ff79eb7373b86ull, 0xbd8ff82366d29f4cull,
        0x4b70aa262a380c8eull, 0x77b2c0f6d000a316ull, 0xed0f0d061327a4acull, 0x44034c3ac1085b1eull,
        0xf8844695c72080d2ull, 0xeecae4c60e81ae28ull};
    ExpectRows("DMAID pair", pairs, kPairRows);
}

TEST(DmaidTable, TranslatesBothWays) {
    // The two number spaces are separate: 0x0501 as a DMAID stands for DDMID 0x2009, while DDMID
    // 0x0501 belongs to DMAID 0x01c1. Several DMAIDs may lead to one DDMID, as 0x0228 and 0x9005
    // both do to 0x0742.
    const std::pair<std::uint16_t, std::uint16_t> toDdmid[] = {
        {0x0001, 0x0001}, {0x0121, 0x0728}, {0x0151, 0x0725}, {0x015b, 0x0727},
        {0x017a, 0x0726}, {0x019f, 0x072a}, {0x1012, 0x01d3}, {0x01cf, 0x1021},
        {0x03c8, 0x054b}, {0x0228, 0x0742}, {0x0402, 0x0535}, {0x0501, 0x2009},
        {0x068f, 0x2021}, {0x9001, 0x1427}, {0x9005, 0x0742}, {0x9008, 0x1441},
    };
    for (auto [dmaid, ddmid] : toDdmid) {
        Ddmid out{};
        ASSERT_TRUE(Ddm_TableDmaidToDdmid(Dmaid{dmaid}, &out)) << std::hex << dmaid;
        EXPECT_EQ(Raw(out), ddmid) << std::hex << dmaid;
    }
    // Zero ends a pair list, so it has to miss and not match the terminator.
    for (std::uint16_t dmaid : {0x0000, 0x0502, 0x1011, 0x0660, 0x9009, 0xa001, 0xa002}) {
        Ddmid out{};
        EXPECT_FALSE(Ddm_TableDmaidToDdmid(Dmaid{dmaid}, &out)) << std::hex << dmaid;
    }
    // The protected texts appear twice; the earlier row answers.
    const std::pair<std::uint16_t, std::uint16_t> toDmaid[] = {
        {0x1427, 0x0427}, {0x1429, 0x0429}, {0x1437, 0x0437}, {0x0742, 0x0228}, {0x143d, 0x043d},
        {0x143e, 0x043e}, {0x1441, 0x0441}, {0x2009, 0x0501}, {0x0501, 0x01c1}, {0x01c8, 0x040d},
    };
    for (auto [ddmid, dmaid] : toDmaid) {
        Dmaid out{};
        ASSERT_TRUE(Ddm_TableDdmidToDmaid(Ddmid{ddmid}, &out)) << std::hex << ddmid;
        EXPECT_EQ(Raw(out), dmaid) << std::hex << ddmid;
    }
    Dmaid out{};
    EXPECT_FALSE(Ddm_TableDdmidToDmaid(Ddmid{0x050f}, &out));
    EXPECT_FALSE(Ddm_TableDdmidToDmaid(Ddmid{0x0000}, &out));
}

// Outside the protected-text row every DDMID is paired once, so both directions agree.
TEST(DmaidTable, PairsRoundTripOutsideTheProtectedTexts) {
    std::size_t pairs = 0;
    for (std::size_t r = 0; r < kDmaidRowCount; ++r) {
        for (const DmaidPair* p = kDmaidRows[r].pairs; Raw(p->dmaid) != 0; ++p, ++pairs) {
            // The last row repeats DDMIDs of earlier rows, so the way back gives another number:
            // 0x9005 leads to 0x0742, which leads to 0x0228. The loop header still counts these
            // pairs for the total below.
            if (r == kDmaidRowCount - 1) continue;
            Ddmid ddmid{};
            Dmaid dmaid{};
            ASSERT_TRUE(Ddm_TableDmaidToDdmid(p->dmaid, &ddmid));
            EXPECT_EQ(ddmid, p->ddmid);
            ASSERT_TRUE(Ddm_TableDdmidToDmaid(p->ddmid, &dmaid));
            EXPECT_EQ(dmaid, p->dmaid) << std::hex << Raw(p->ddmid);
        }
    }
    EXPECT_EQ(pairs, kDmaidPairCount);
}

}  // namespace
