// Data of the setting identifier table: 819 descriptors in 12 rows (their data, with the names of
// the settings, is the list in setting_ids.h), the flag masks and the DMAID pairs, with
// compile-time checks of counts, order and bounds. One wrong offset here corrupts stored settings
// in every library that shares the records, hence the checks. Row 10 keeps its own storage
// order; walks over all settings depend on it.
#include "setting_table.h"

#include "setting_ids.h"

#include <array>

namespace {

// Builds one descriptor for the row lists. Both reserved fields are set to zero here, and
// FieldsWellFormed rejects any other value. size is left out for numbers and flags, whose width
// follows from their type; texts and fonts must pass it. reported is 0 when a setting reports its
// own stored type.
constexpr DdmidDescriptor D(std::uint16_t id, std::uint16_t type, std::uint16_t reported,
                            std::uint64_t offset, std::uint32_t size = 0) {
    // The positional order must follow the members of DdmidDescriptor: the two literal zeros are
    // the reserved fields, one before the offset and one after the size.
    return DdmidDescriptor{Ddmid{id}, type, reported, 0, offset, size, 0};
}
// End mark of every row. Walks over a row stop at the first DDMID 0, so no setting may use the
// number 0, and a row must not lose its final kEnd.
constexpr DdmidDescriptor kEnd{};

// The rows come from setting_ids.h, where the names of the settings stand beside them.
#define VQ_DESCRIPTOR(id, name, ...) D(id, __VA_ARGS__),

// clang-format off

constexpr DdmidDescriptor kRow0[] = {VQ_SETTING_ROW0(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// 46 descriptors for the 48 numbers 0x0130-0x015f: 0x0151 and 0x015b have none. The DMAIDs of the
// same numbers lead to 0x0725 and 0x0727 in row 6 instead.
constexpr DdmidDescriptor kRow1[] = {VQ_SETTING_ROW1(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// 47 descriptors for 48 numbers; 0x017a has none here, and its DMAID leads to 0x0726 in row 6.
constexpr DdmidDescriptor kRow2[] = {VQ_SETTING_ROW2(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// 28 descriptors for 48 numbers. The twenty numbers 0x019f-0x01b2 are absent, and their DMAIDs
// lead to 0x072a-0x073d in row 6.
constexpr DdmidDescriptor kRow3[] = {VQ_SETTING_ROW3(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// Every number 0x01c0-0x01d3 has a descriptor. The DMAIDs that reach them are mostly
// 0x1001-0x1012, not the equal numbers.
constexpr DdmidDescriptor kRow4[] = {VQ_SETTING_ROW4(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// 96 flags without a gap. They are the bits of three 32-bit words, and BitGroupsMatch requires a
// flag32 descriptor for each number.
constexpr DdmidDescriptor kRow5[] = {VQ_SETTING_ROW5(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// The only row of the device record section. Its offsets count from the start of that record, not
// from the start of the container; AccessOf adds the size of the DriverDevmode in front of them.
constexpr DdmidDescriptor kRow6[] = {VQ_SETTING_ROW6(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// Two blocks in one row: 64 flags 0x1001-0x1040, then ten settings 0x1101-0x110a. The numbers
// between them lie inside the range of the row but have no descriptor, so a lookup finds the row
// and no setting.
constexpr DdmidDescriptor kRow7[] = {VQ_SETTING_ROW7(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// 32 flags that share one word of the printer data record, one bit for each number.
constexpr DdmidDescriptor kRow8[] = {VQ_SETTING_ROW8(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// 76 descriptors for 83 numbers. Absent are 0x1402, 0x1404, 0x1408, 0x140d, 0x1413, 0x1414 and
// 0x141f, the same places where kPairs11 points to other rows.
constexpr DdmidDescriptor kRow9[] = {VQ_SETTING_ROW9(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// The one row that does not ascend as a whole. Its order is that of kRow10Runs, and InStoredOrder
// fails the build when an entry is moved, so a new setting goes into the place its run demands.
constexpr DdmidDescriptor kRow10[] = {VQ_SETTING_ROW10(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};
// Lowest numbers, last row. Lookups go through the index and do not depend on the order of the
// rows, but the row number itself is an answer of Ddm_FindRangeIndex and must not shift.
constexpr DdmidDescriptor kRow11[] = {VQ_SETTING_ROW11(VQ_DESCRIPTOR, VQ_DESCRIPTOR) kEnd};

// DMAID pair lists, one per DMAID row; each ends with an all-zero pair.
constexpr DmaidPair kPairs0[] = {  // 0x0001-0x0019, 25 pairs
    {Dmaid{0x0001}, Ddmid{0x0001}}, {Dmaid{0x0002}, Ddmid{0x0002}}, {Dmaid{0x0003}, Ddmid{0x0003}},
    {Dmaid{0x0004}, Ddmid{0x0004}}, {Dmaid{0x0005}, Ddmid{0x0005}}, {Dmaid{0x0006}, Ddmid{0x0006}},
    {Dmaid{0x0007}, Ddmid{0x0007}}, {Dmaid{0x0008}, Ddmid{0x0008}}, {Dmaid{0x0009}, Ddmid{0x0009}},
    {Dmaid{0x000a}, Ddmid{0x000a}}, {Dmaid{0x000b}, Ddmid{0x000b}}, {Dmaid{0x000c}, Ddmid{0x000c}},
    {Dmaid{0x000d}, Ddmid{0x000d}}, {Dmaid{0x000e}, Ddmid{0x000e}}, {Dmaid{0x000f}, Ddmid{0x000f}},
    {Dmaid{0x0010}, Ddmid{0x0010}}, {Dmaid{0x0011}, Ddmid{0x0011}}, {Dmaid{0x0012}, Ddmid{0x0012}},
    {Dmaid{0x0013}, Ddmid{0x0013}}, {Dmaid{0x0014}, Ddmid{0x0014}}, {Dmaid{0x0015}, Ddmid{0x0015}},
    {Dmaid{0x0016}, Ddmid{0x0016}}, {Dmaid{0x0017}, Ddmid{0x0017}}, {Dmaid{0x0018}, Ddmid{0x0018}},
    {Dmaid{0x0019}, Ddmid{0x0019}},
    {},
};
// DMAID and DDMID are equal here except for 0x0121 and 0x0122, which lead to 0x0728 and 0x0729.
// Those two settings live in the device record section, so equal numbers must not be assumed.
constexpr DmaidPair kPairs1[] = {  // 0x0101-0x012f, 47 pairs
    {Dmaid{0x0101}, Ddmid{0x0101}}, {Dmaid{0x0102}, Ddmid{0x0102}}, {Dmaid{0x0103}, Ddmid{0x0103}},
    {Dmaid{0x0104}, Ddmid{0x0104}}, {Dmaid{0x0105}, Ddmid{0x0105}}, {Dmaid{0x0106}, Ddmid{0x0106}},
    {Dmaid{0x0107}, Ddmid{0x0107}}, {Dmaid{0x0108}, Ddmid{0x0108}}, {Dmaid{0x0109}, Ddmid{0x0109}},
    {Dmaid{0x010a}, Ddmid{0x010a}}, {Dmaid{0x010b}, Ddmid{0x010b}}, {Dmaid{0x010c}, Ddmid{0x010c}},
    {Dmaid{0x010d}, Ddmid{0x010d}}, {Dmaid{0x010e}, Ddmid{0x010e}}, {Dmaid{0x010f}, Ddmid{0x010f}},
    {Dmaid{0x0110}, Ddmid{0x0110}}, {Dmaid{0x0111}, Ddmid{0x0111}}, {Dmaid{0x0112}, Ddmid{0x0112}},
    {Dmaid{0x0113}, Ddmid{0x0113}}, {Dmaid{0x0114}, Ddmid{0x0114}}, {Dmaid{0x0115}, Ddmid{0x0115}},
    {Dmaid{0x0116}, Ddmid{0x0116}}, {Dmaid{0x0117}, Ddmid{0x0117}}, {Dmaid{0x0118}, Ddmid{0x0118}},
    {Dmaid{0x0119}, Ddmid{0x0119}}, {Dmaid{0x011a}, Ddmid{0x011a}}, {Dmaid{0x011b}, Ddmid{0x011b}},
    {Dmaid{0x011c}, Ddmid{0x011c}}, {Dmaid{0x011d}, Ddmid{0x011d}}, {Dmaid{0x011e}, Ddmid{0x011e}},
    {Dmaid{0x011f}, Ddmid{0x011f}}, {Dmaid{0x0120}, Ddmid{0x0120}}, {Dmaid{0x0121}, Ddmid{0x0728}},
    {Dmaid{0x0122}, Ddmid{0x0729}}, {Dmaid{0x0123}, Ddmid{0x0123}}, {Dmaid{0x0124}, Ddmid{0x0124}},
    {Dmaid{0x0125}, Ddmid{0x0125}}, {Dmaid{0x0126}, Ddmid{0x0126}}, {Dmaid{0x0127}, Ddmid{0x0127}},
    {Dmaid{0x0128}, Ddmid{0x0128}}, {Dmaid{0x0129}, Ddmid{0x0129}}, {Dmaid{0x012a}, Ddmid{0x012a}},
    {Dmaid{0x012b}, Ddmid{0x012b}}, {Dmaid{0x012c}, Ddmid{0x012c}}, {Dmaid{0x012d}, Ddmid{0x012d}},
    {Dmaid{0x012e}, Ddmid{0x012e}}, {Dmaid{0x012f}, Ddmid{0x012f}},
    {},
};
// Equal numbers except 0x0151, which leads to 0x0725, and 0x015b, which leads to 0x0727.
constexpr DmaidPair kPairs2[] = {  // 0x0130-0x015f, 48 pairs
    {Dmaid{0x0130}, Ddmid{0x0130}}, {Dmaid{0x0131}, Ddmid{0x0131}}, {Dmaid{0x0132}, Ddmid{0x0132}},
    {Dmaid{0x0133}, Ddmid{0x0133}}, {Dmaid{0x0134}, Ddmid{0x0134}}, {Dmaid{0x0135}, Ddmid{0x0135}},
    {Dmaid{0x0136}, Ddmid{0x0136}}, {Dmaid{0x0137}, Ddmid{0x0137}}, {Dmaid{0x0138}, Ddmid{0x0138}},
    {Dmaid{0x0139}, Ddmid{0x0139}}, {Dmaid{0x013a}, Ddmid{0x013a}}, {Dmaid{0x013b}, Ddmid{0x013b}},
    {Dmaid{0x013c}, Ddmid{0x013c}}, {Dmaid{0x013d}, Ddmid{0x013d}}, {Dmaid{0x013e}, Ddmid{0x013e}},
    {Dmaid{0x013f}, Ddmid{0x013f}}, {Dmaid{0x0140}, Ddmid{0x0140}}, {Dmaid{0x0141}, Ddmid{0x0141}},
    {Dmaid{0x0142}, Ddmid{0x0142}}, {Dmaid{0x0143}, Ddmid{0x0143}}, {Dmaid{0x0144}, Ddmid{0x0144}},
    {Dmaid{0x0145}, Ddmid{0x0145}}, {Dmaid{0x0146}, Ddmid{0x0146}}, {Dmaid{0x0147}, Ddmid{0x0147}},
    {Dmaid{0x0148}, Ddmid{0x0148}}, {Dmaid{0x0149}, Ddmid{0x0149}}, {Dmaid{0x014a}, Ddmid{0x014a}},
    {Dmaid{0x014b}, Ddmid{0x014b}}, {Dmaid{0x014c}, Ddmid{0x014c}}, {Dmaid{0x014d}, Ddmid{0x014d}},
    {Dmaid{0x014e}, Ddmid{0x014e}}, {Dmaid{0x014f}, Ddmid{0x014f}}, {Dmaid{0x0150}, Ddmid{0x0150}},
    {Dmaid{0x0151}, Ddmid{0x0725}}, {Dmaid{0x0152}, Ddmid{0x0152}}, {Dmaid{0x0153}, Ddmid{0x0153}},
    {Dmaid{0x0154}, Ddmid{0x0154}}, {Dmaid{0x0155}, Ddmid{0x0155}}, {Dmaid{0x0156}, Ddmid{0x0156}},
    {Dmaid{0x0157}, Ddmid{0x0157}}, {Dmaid{0x0158}, Ddmid{0x0158}}, {Dmaid{0x0159}, Ddmid{0x0159}},
    {Dmaid{0x015a}, Ddmid{0x015a}}, {Dmaid{0x015b}, Ddmid{0x0727}}, {Dmaid{0x015c}, Ddmid{0x015c}},
    {Dmaid{0x015d}, Ddmid{0x015d}}, {Dmaid{0x015e}, Ddmid{0x015e}}, {Dmaid{0x015f}, Ddmid{0x015f}},
    {},
};
// Equal numbers except 0x017a, which leads to 0x0726.
constexpr DmaidPair kPairs3[] = {  // 0x0160-0x018f, 48 pairs
    {Dmaid{0x0160}, Ddmid{0x0160}}, {Dmaid{0x0161}, Ddmid{0x0161}}, {Dmaid{0x0162}, Ddmid{0x0162}},
    {Dmaid{0x0163}, Ddmid{0x0163}}, {Dmaid{0x0164}, Ddmid{0x0164}}, {Dmaid{0x0165}, Ddmid{0x0165}},
    {Dmaid{0x0166}, Ddmid{0x0166}}, {Dmaid{0x0167}, Ddmid{0x0167}}, {Dmaid{0x0168}, Ddmid{0x0168}},
    {Dmaid{0x0169}, Ddmid{0x0169}}, {Dmaid{0x016a}, Ddmid{0x016a}}, {Dmaid{0x016b}, Ddmid{0x016b}},
    {Dmaid{0x016c}, Ddmid{0x016c}}, {Dmaid{0x016d}, Ddmid{0x016d}}, {Dmaid{0x016e}, Ddmid{0x016e}},
    {Dmaid{0x016f}, Ddmid{0x016f}}, {Dmaid{0x0170}, Ddmid{0x0170}}, {Dmaid{0x0171}, Ddmid{0x0171}},
    {Dmaid{0x0172}, Ddmid{0x0172}}, {Dmaid{0x0173}, Ddmid{0x0173}}, {Dmaid{0x0174}, Ddmid{0x0174}},
    {Dmaid{0x0175}, Ddmid{0x0175}}, {Dmaid{0x0176}, Ddmid{0x0176}}, {Dmaid{0x0177}, Ddmid{0x0177}},
    {Dmaid{0x0178}, Ddmid{0x0178}}, {Dmaid{0x0179}, Ddmid{0x0179}}, {Dmaid{0x017a}, Ddmid{0x0726}},
    {Dmaid{0x017b}, Ddmid{0x017b}}, {Dmaid{0x017c}, Ddmid{0x017c}}, {Dmaid{0x017d}, Ddmid{0x017d}},
    {Dmaid{0x017e}, Ddmid{0x017e}}, {Dmaid{0x017f}, Ddmid{0x017f}}, {Dmaid{0x0180}, Ddmid{0x0180}},
    {Dmaid{0x0181}, Ddmid{0x0181}}, {Dmaid{0x0182}, Ddmid{0x0182}}, {Dmaid{0x0183}, Ddmid{0x0183}},
    {Dmaid{0x0184}, Ddmid{0x0184}}, {Dmaid{0x0185}, Ddmid{0x0185}}, {Dmaid{0x0186}, Ddmid{0x0186}},
    {Dmaid{0x0187}, Ddmid{0x0187}}, {Dmaid{0x0188}, Ddmid{0x0188}}, {Dmaid{0x0189}, Ddmid{0x0189}},
    {Dmaid{0x018a}, Ddmid{0x018a}}, {Dmaid{0x018b}, Ddmid{0x018b}}, {Dmaid{0x018c}, Ddmid{0x018c}},
    {Dmaid{0x018d}, Ddmid{0x018d}}, {Dmaid{0x018e}, Ddmid{0x018e}}, {Dmaid{0x018f}, Ddmid{0x018f}},
    {},
};
// 0x019f-0x01b2 lead to 0x072a-0x073d, a constant step: 0x01a5 is 6 past 0x019f and gives 0x0730.
// The numbers before and after that block are equal on both sides.
constexpr DmaidPair kPairs4[] = {  // 0x0190-0x01bf, 48 pairs
    {Dmaid{0x0190}, Ddmid{0x0190}}, {Dmaid{0x0191}, Ddmid{0x0191}}, {Dmaid{0x0192}, Ddmid{0x0192}},
    {Dmaid{0x0193}, Ddmid{0x0193}}, {Dmaid{0x0194}, Ddmid{0x0194}}, {Dmaid{0x0195}, Ddmid{0x0195}},
    {Dmaid{0x0196}, Ddmid{0x0196}}, {Dmaid{0x0197}, Ddmid{0x0197}}, {Dmaid{0x0198}, Ddmid{0x0198}},
    {Dmaid{0x0199}, Ddmid{0x0199}}, {Dmaid{0x019a}, Ddmid{0x019a}}, {Dmaid{0x019b}, Ddmid{0x019b}},
    {Dmaid{0x019c}, Ddmid{0x019c}}, {Dmaid{0x019d}, Ddmid{0x019d}}, {Dmaid{0x019e}, Ddmid{0x019e}},
    {Dmaid{0x019f}, Ddmid{0x072a}}, {Dmaid{0x01a0}, Ddmid{0x072b}}, {Dmaid{0x01a1}, Ddmid{0x072c}},
    {Dmaid{0x01a2}, Ddmid{0x072d}}, {Dmaid{0x01a3}, Ddmid{0x072e}}, {Dmaid{0x01a4}, Ddmid{0x072f}},
    {Dmaid{0x01a5}, Ddmid{0x0730}}, {Dmaid{0x01a6}, Ddmid{0x0731}}, {Dmaid{0x01a7}, Ddmid{0x0732}},
    {Dmaid{0x01a8}, Ddmid{0x0733}}, {Dmaid{0x01a9}, Ddmid{0x0734}}, {Dmaid{0x01aa}, Ddmid{0x0735}},
    {Dmaid{0x01ab}, Ddmid{0x0736}}, {Dmaid{0x01ac}, Ddmid{0x0737}}, {Dmaid{0x01ad}, Ddmid{0x0738}},
    {Dmaid{0x01ae}, Ddmid{0x0739}}, {Dmaid{0x01af}, Ddmid{0x073a}}, {Dmaid{0x01b0}, Ddmid{0x073b}},
    {Dmaid{0x01b1}, Ddmid{0x073c}}, {Dmaid{0x01b2}, Ddmid{0x073d}}, {Dmaid{0x01b3}, Ddmid{0x01b3}},
    {Dmaid{0x01b4}, Ddmid{0x01b4}}, {Dmaid{0x01b5}, Ddmid{0x01b5}}, {Dmaid{0x01b6}, Ddmid{0x01b6}},
    {Dmaid{0x01b7}, Ddmid{0x01b7}}, {Dmaid{0x01b8}, Ddmid{0x01b8}}, {Dmaid{0x01b9}, Ddmid{0x01b9}},
    {Dmaid{0x01ba}, Ddmid{0x01ba}}, {Dmaid{0x01bb}, Ddmid{0x01bb}}, {Dmaid{0x01bc}, Ddmid{0x01bc}},
    {Dmaid{0x01bd}, Ddmid{0x01bd}}, {Dmaid{0x01be}, Ddmid{0x01be}}, {Dmaid{0x01bf}, Ddmid{0x01bf}},
    {},
};
// DMAID 0x1001 is not DDMID 0x1001: it leads to 0x01c0, while DDMID 0x1001 is reached from DMAID
// 0x0301. From 0x1009 on the step grows by two, because 0x01c8 and 0x01c9 are reached from 0x040d
// and 0x041f. DMAID 0x1011 has no pair.
constexpr DmaidPair kPairs5[] = {  // 0x1001-0x1012, 17 pairs
    {Dmaid{0x1001}, Ddmid{0x01c0}}, {Dmaid{0x1002}, Ddmid{0x01c1}}, {Dmaid{0x1003}, Ddmid{0x01c2}},
    {Dmaid{0x1004}, Ddmid{0x01c3}}, {Dmaid{0x1005}, Ddmid{0x01c4}}, {Dmaid{0x1006}, Ddmid{0x01c5}},
    {Dmaid{0x1007}, Ddmid{0x01c6}}, {Dmaid{0x1008}, Ddmid{0x01c7}}, {Dmaid{0x1009}, Ddmid{0x01ca}},
    {Dmaid{0x100a}, Ddmid{0x01cb}}, {Dmaid{0x100b}, Ddmid{0x01cc}}, {Dmaid{0x100c}, Ddmid{0x01cd}},
    {Dmaid{0x100d}, Ddmid{0x01ce}}, {Dmaid{0x100e}, Ddmid{0x01cf}}, {Dmaid{0x100f}, Ddmid{0x01d0}},
    {Dmaid{0x1010}, Ddmid{0x01d1}}, {Dmaid{0x1012}, Ddmid{0x01d3}},
    {},
};
// The DMAIDs run without a gap but the DDMIDs do not: 0x01cf leads to 0x1021 in the printer data,
// and from 0x01f4 on the targets skip 0x0534-0x0536, which kPairs11 names. DDMID 0x050f has no
// DMAID in any list.
constexpr DmaidPair kPairs6[] = {  // 0x01c1-0x0200, 64 pairs
    {Dmaid{0x01c1}, Ddmid{0x0501}}, {Dmaid{0x01c2}, Ddmid{0x0502}}, {Dmaid{0x01c3}, Ddmid{0x0503}},
    {Dmaid{0x01c4}, Ddmid{0x0504}}, {Dmaid{0x01c5}, Ddmid{0x0505}}, {Dmaid{0x01c6}, Ddmid{0x0506}},
    {Dmaid{0x01c7}, Ddmid{0x0507}}, {Dmaid{0x01c8}, Ddmid{0x0508}}, {Dmaid{0x01c9}, Ddmid{0x0509}},
    {Dmaid{0x01ca}, Ddmid{0x050a}}, {Dmaid{0x01cb}, Ddmid{0x050b}}, {Dmaid{0x01cc}, Ddmid{0x050c}},
    {Dmaid{0x01cd}, Ddmid{0x050d}}, {Dmaid{0x01ce}, Ddmid{0x050e}}, {Dmaid{0x01cf}, Ddmid{0x1021}},
    {Dmaid{0x01d0}, Ddmid{0x0510}}, {Dmaid{0x01d1}, Ddmid{0x0511}}, {Dmaid{0x01d2}, Ddmid{0x0512}},
    {Dmaid{0x01d3}, Ddmid{0x0513}}, {Dmaid{0x01d4}, Ddmid{0x0514}}, {Dmaid{0x01d5}, Ddmid{0x0515}},
    {Dmaid{0x01d6}, Ddmid{0x0516}}, {Dmaid{0x01d7}, Ddmid{0x0517}}, {Dmaid{0x01d8}, Ddmid{0x0518}},
    {Dmaid{0x01d9}, Ddmid{0x0519}}, {Dmaid{0x01da}, Ddmid{0x051a}}, {Dmaid{0x01db}, Ddmid{0x051b}},
    {Dmaid{0x01dc}, Ddmid{0x051c}}, {Dmaid{0x01dd}, Ddmid{0x051d}}, {Dmaid{0x01de}, Ddmid{0x051e}},
    {Dmaid{0x01df}, Ddmid{0x051f}}, {Dmaid{0x01e0}, Ddmid{0x0520}}, {Dmaid{0x01e1}, Ddmid{0x0521}},
    {Dmaid{0x01e2}, Ddmid{0x0522}}, {Dmaid{0x01e3}, Ddmid{0x0523}}, {Dmaid{0x01e4}, Ddmid{0x0524}},
    {Dmaid{0x01e5}, Ddmid{0x0525}}, {Dmaid{0x01e6}, Ddmid{0x0526}}, {Dmaid{0x01e7}, Ddmid{0x0527}},
    {Dmaid{0x01e8}, Ddmid{0x0528}}, {Dmaid{0x01e9}, Ddmid{0x0529}}, {Dmaid{0x01ea}, Ddmid{0x052a}},
    {Dmaid{0x01eb}, Ddmid{0x052b}}, {Dmaid{0x01ec}, Ddmid{0x052c}}, {Dmaid{0x01ed}, Ddmid{0x052d}},
    {Dmaid{0x01ee}, Ddmid{0x052e}}, {Dmaid{0x01ef}, Ddmid{0x052f}}, {Dmaid{0x01f0}, Ddmid{0x0530}},
    {Dmaid{0x01f1}, Ddmid{0x0531}}, {Dmaid{0x01f2}, Ddmid{0x0532}}, {Dmaid{0x01f3}, Ddmid{0x0533}},
    {Dmaid{0x01f4}, Ddmid{0x0537}}, {Dmaid{0x01f5}, Ddmid{0x0538}}, {Dmaid{0x01f6}, Ddmid{0x0539}},
    {Dmaid{0x01f7}, Ddmid{0x053a}}, {Dmaid{0x01f8}, Ddmid{0x053b}}, {Dmaid{0x01f9}, Ddmid{0x053c}},
    {Dmaid{0x01fa}, Ddmid{0x053d}}, {Dmaid{0x01fb}, Ddmid{0x053e}}, {Dmaid{0x01fc}, Ddmid{0x053f}},
    {Dmaid{0x01fd}, Ddmid{0x0540}}, {Dmaid{0x01fe}, Ddmid{0x0541}}, {Dmaid{0x01ff}, Ddmid{0x0542}},
    {Dmaid{0x0200}, Ddmid{0x0543}},
    {},
};
// Carries on where kPairs6 stops: 0x0200 leads to 0x0543 and 0x03c1 to 0x0544. The DMAIDs in
// between belong to other rows or to none.
constexpr DmaidPair kPairs7[] = {  // 0x03c1-0x03c8, 8 pairs
    {Dmaid{0x03c1}, Ddmid{0x0544}}, {Dmaid{0x03c2}, Ddmid{0x0545}}, {Dmaid{0x03c3}, Ddmid{0x0546}},
    {Dmaid{0x03c4}, Ddmid{0x0547}}, {Dmaid{0x03c5}, Ddmid{0x0548}}, {Dmaid{0x03c6}, Ddmid{0x0549}},
    {Dmaid{0x03c7}, Ddmid{0x054a}}, {Dmaid{0x03c8}, Ddmid{0x054b}},
    {},
};
// From 0x0225 on the targets jump. 0x0725-0x073d are reached from kPairs1 to kPairs4, 0x0743 and
// 0x0744 from kPairs11, and 0x073e has no DMAID.
constexpr DmaidPair kPairs8[] = {  // 0x0201-0x022d, 45 pairs
    {Dmaid{0x0201}, Ddmid{0x0701}}, {Dmaid{0x0202}, Ddmid{0x0702}}, {Dmaid{0x0203}, Ddmid{0x0703}},
    {Dmaid{0x0204}, Ddmid{0x0704}}, {Dmaid{0x0205}, Ddmid{0x0705}}, {Dmaid{0x0206}, Ddmid{0x0706}},
    {Dmaid{0x0207}, Ddmid{0x0707}}, {Dmaid{0x0208}, Ddmid{0x0708}}, {Dmaid{0x0209}, Ddmid{0x0709}},
    {Dmaid{0x020a}, Ddmid{0x070a}}, {Dmaid{0x020b}, Ddmid{0x070b}}, {Dmaid{0x020c}, Ddmid{0x070c}},
    {Dmaid{0x020d}, Ddmid{0x070d}}, {Dmaid{0x020e}, Ddmid{0x070e}}, {Dmaid{0x020f}, Ddmid{0x070f}},
    {Dmaid{0x0210}, Ddmid{0x0710}}, {Dmaid{0x0211}, Ddmid{0x0711}}, {Dmaid{0x0212}, Ddmid{0x0712}},
    {Dmaid{0x0213}, Ddmid{0x0713}}, {Dmaid{0x0214}, Ddmid{0x0714}}, {Dmaid{0x0215}, Ddmid{0x0715}},
    {Dmaid{0x0216}, Ddmid{0x0716}}, {Dmaid{0x0217}, Ddmid{0x0717}}, {Dmaid{0x0218}, Ddmid{0x0718}},
    {Dmaid{0x0219}, Ddmid{0x0719}}, {Dmaid{0x021a}, Ddmid{0x071a}}, {Dmaid{0x021b}, Ddmid{0x071b}},
    {Dmaid{0x021c}, Ddmid{0x071c}}, {Dmaid{0x021d}, Ddmid{0x071d}}, {Dmaid{0x021e}, Ddmid{0x071e}},
    {Dmaid{0x021f}, Ddmid{0x071f}}, {Dmaid{0x0220}, Ddmid{0x0720}}, {Dmaid{0x0221}, Ddmid{0x0721}},
    {Dmaid{0x0222}, Ddmid{0x0722}}, {Dmaid{0x0223}, Ddmid{0x0723}}, {Dmaid{0x0224}, Ddmid{0x0724}},
    {Dmaid{0x0225}, Ddmid{0x073f}}, {Dmaid{0x0226}, Ddmid{0x0740}}, {Dmaid{0x0227}, Ddmid{0x0741}},
    {Dmaid{0x0228}, Ddmid{0x0742}}, {Dmaid{0x0229}, Ddmid{0x0745}}, {Dmaid{0x022a}, Ddmid{0x0746}},
    {Dmaid{0x022b}, Ddmid{0x0747}}, {Dmaid{0x022c}, Ddmid{0x0748}}, {Dmaid{0x022d}, Ddmid{0x0749}},
    {},
};
// Two blocks of targets: 0x0301-0x0320 lead to the flags 0x1001-0x1020, and 0x0321-0x032a to
// 0x1101-0x110a.
constexpr DmaidPair kPairs9[] = {  // 0x0301-0x032a, 42 pairs
    {Dmaid{0x0301}, Ddmid{0x1001}}, {Dmaid{0x0302}, Ddmid{0x1002}}, {Dmaid{0x0303}, Ddmid{0x1003}},
    {Dmaid{0x0304}, Ddmid{0x1004}}, {Dmaid{0x0305}, Ddmid{0x1005}}, {Dmaid{0x0306}, Ddmid{0x1006}},
    {Dmaid{0x0307}, Ddmid{0x1007}}, {Dmaid{0x0308}, Ddmid{0x1008}}, {Dmaid{0x0309}, Ddmid{0x1009}},
    {Dmaid{0x030a}, Ddmid{0x100a}}, {Dmaid{0x030b}, Ddmid{0x100b}}, {Dmaid{0x030c}, Ddmid{0x100c}},
    {Dmaid{0x030d}, Ddmid{0x100d}}, {Dmaid{0x030e}, Ddmid{0x100e}}, {Dmaid{0x030f}, Ddmid{0x100f}},
    {Dmaid{0x0310}, Ddmid{0x1010}}, {Dmaid{0x0311}, Ddmid{0x1011}}, {Dmaid{0x0312}, Ddmid{0x1012}},
    {Dmaid{0x0313}, Ddmid{0x1013}}, {Dmaid{0x0314}, Ddmid{0x1014}}, {Dmaid{0x0315}, Ddmid{0x1015}},
    {Dmaid{0x0316}, Ddmid{0x1016}}, {Dmaid{0x0317}, Ddmid{0x1017}}, {Dmaid{0x0318}, Ddmid{0x1018}},
    {Dmaid{0x0319}, Ddmid{0x1019}}, {Dmaid{0x031a}, Ddmid{0x101a}}, {Dmaid{0x031b}, Ddmid{0x101b}},
    {Dmaid{0x031c}, Ddmid{0x101c}}, {Dmaid{0x031d}, Ddmid{0x101d}}, {Dmaid{0x031e}, Ddmid{0x101e}},
    {Dmaid{0x031f}, Ddmid{0x101f}}, {Dmaid{0x0320}, Ddmid{0x1020}}, {Dmaid{0x0321}, Ddmid{0x1101}},
    {Dmaid{0x0322}, Ddmid{0x1102}}, {Dmaid{0x0323}, Ddmid{0x1103}}, {Dmaid{0x0324}, Ddmid{0x1104}},
    {Dmaid{0x0325}, Ddmid{0x1105}}, {Dmaid{0x0326}, Ddmid{0x1106}}, {Dmaid{0x0327}, Ddmid{0x1107}},
    {Dmaid{0x0328}, Ddmid{0x1108}}, {Dmaid{0x0329}, Ddmid{0x1109}}, {Dmaid{0x032a}, Ddmid{0x110a}},
    {},
};
// A constant step: 0x0381 + n leads to 0x1201 + n, so 0x03a0 gives 0x1220, the last flag of that
// group.
constexpr DmaidPair kPairs10[] = {  // 0x0381-0x03a0, 32 pairs
    {Dmaid{0x0381}, Ddmid{0x1201}}, {Dmaid{0x0382}, Ddmid{0x1202}}, {Dmaid{0x0383}, Ddmid{0x1203}},
    {Dmaid{0x0384}, Ddmid{0x1204}}, {Dmaid{0x0385}, Ddmid{0x1205}}, {Dmaid{0x0386}, Ddmid{0x1206}},
    {Dmaid{0x0387}, Ddmid{0x1207}}, {Dmaid{0x0388}, Ddmid{0x1208}}, {Dmaid{0x0389}, Ddmid{0x1209}},
    {Dmaid{0x038a}, Ddmid{0x120a}}, {Dmaid{0x038b}, Ddmid{0x120b}}, {Dmaid{0x038c}, Ddmid{0x120c}},
    {Dmaid{0x038d}, Ddmid{0x120d}}, {Dmaid{0x038e}, Ddmid{0x120e}}, {Dmaid{0x038f}, Ddmid{0x120f}},
    {Dmaid{0x0390}, Ddmid{0x1210}}, {Dmaid{0x0391}, Ddmid{0x1211}}, {Dmaid{0x0392}, Ddmid{0x1212}},
    {Dmaid{0x0393}, Ddmid{0x1213}}, {Dmaid{0x0394}, Ddmid{0x1214}}, {Dmaid{0x0395}, Ddmid{0x1215}},
    {Dmaid{0x0396}, Ddmid{0x1216}}, {Dmaid{0x0397}, Ddmid{0x1217}}, {Dmaid{0x0398}, Ddmid{0x1218}},
    {Dmaid{0x0399}, Ddmid{0x1219}}, {Dmaid{0x039a}, Ddmid{0x121a}}, {Dmaid{0x039b}, Ddmid{0x121b}},
    {Dmaid{0x039c}, Ddmid{0x121c}}, {Dmaid{0x039d}, Ddmid{0x121d}}, {Dmaid{0x039e}, Ddmid{0x121e}},
    {Dmaid{0x039f}, Ddmid{0x121f}}, {Dmaid{0x03a0}, Ddmid{0x1220}},
    {},
};
// Mostly 0x0400 + n to 0x1400 + n, with seven exceptions that cross into other rows: 0x0402,
// 0x0404, 0x0408, 0x040d, 0x0413, 0x0414 and 0x041f. The 0x14xx numbers they would otherwise name
// have no descriptor.
constexpr DmaidPair kPairs11[] = {  // 0x0401-0x0453, 83 pairs
    {Dmaid{0x0401}, Ddmid{0x1401}}, {Dmaid{0x0402}, Ddmid{0x0535}}, {Dmaid{0x0403}, Ddmid{0x1403}},
    {Dmaid{0x0404}, Ddmid{0x0534}}, {Dmaid{0x0405}, Ddmid{0x1405}}, {Dmaid{0x0406}, Ddmid{0x1406}},
    {Dmaid{0x0407}, Ddmid{0x1407}}, {Dmaid{0x0408}, Ddmid{0x0536}}, {Dmaid{0x0409}, Ddmid{0x1409}},
    {Dmaid{0x040a}, Ddmid{0x140a}}, {Dmaid{0x040b}, Ddmid{0x140b}}, {Dmaid{0x040c}, Ddmid{0x140c}},
    {Dmaid{0x040d}, Ddmid{0x01c8}}, {Dmaid{0x040e}, Ddmid{0x140e}}, {Dmaid{0x040f}, Ddmid{0x140f}},
    {Dmaid{0x0410}, Ddmid{0x1410}}, {Dmaid{0x0411}, Ddmid{0x1411}}, {Dmaid{0x0412}, Ddmid{0x1412}},
    {Dmaid{0x0413}, Ddmid{0x0743}}, {Dmaid{0x0414}, Ddmid{0x0744}}, {Dmaid{0x0415}, Ddmid{0x1415}},
    {Dmaid{0x0416}, Ddmid{0x1416}}, {Dmaid{0x0417}, Ddmid{0x1417}}, {Dmaid{0x0418}, Ddmid{0x1418}},
    {Dmaid{0x0419}, Ddmid{0x1419}}, {Dmaid{0x041a}, Ddmid{0x141a}}, {Dmaid{0x041b}, Ddmid{0x141b}},
    {Dmaid{0x041c}, Ddmid{0x141c}}, {Dmaid{0x041d}, Ddmid{0x141d}}, {Dmaid{0x041e}, Ddmid{0x141e}},
    {Dmaid{0x041f}, Ddmid{0x01c9}}, {Dmaid{0x0420}, Ddmid{0x1420}}, {Dmaid{0x0421}, Ddmid{0x1421}},
    {Dmaid{0x0422}, Ddmid{0x1422}}, {Dmaid{0x0423}, Ddmid{0x1423}}, {Dmaid{0x0424}, Ddmid{0x1424}},
    {Dmaid{0x0425}, Ddmid{0x1425}}, {Dmaid{0x0426}, Ddmid{0x1426}}, {Dmaid{0x0427}, Ddmid{0x1427}},
    {Dmaid{0x0428}, Ddmid{0x1428}}, {Dmaid{0x0429}, Ddmid{0x1429}}, {Dmaid{0x042a}, Ddmid{0x142a}},
    {Dmaid{0x042b}, Ddmid{0x142b}}, {Dmaid{0x042c}, Ddmid{0x142c}}, {Dmaid{0x042d}, Ddmid{0x142d}},
    {Dmaid{0x042e}, Ddmid{0x142e}}, {Dmaid{0x042f}, Ddmid{0x142f}}, {Dmaid{0x0430}, Ddmid{0x1430}},
    {Dmaid{0x0431}, Ddmid{0x1431}}, {Dmaid{0x0432}, Ddmid{0x1432}}, {Dmaid{0x0433}, Ddmid{0x1433}},
    {Dmaid{0x0434}, Ddmid{0x1434}}, {Dmaid{0x0435}, Ddmid{0x1435}}, {Dmaid{0x0436}, Ddmid{0x1436}},
    {Dmaid{0x0437}, Ddmid{0x1437}}, {Dmaid{0x0438}, Ddmid{0x1438}}, {Dmaid{0x0439}, Ddmid{0x1439}},
    {Dmaid{0x043a}, Ddmid{0x143a}}, {Dmaid{0x043b}, Ddmid{0x143b}}, {Dmaid{0x043c}, Ddmid{0x143c}},
    {Dmaid{0x043d}, Ddmid{0x143d}}, {Dmaid{0x043e}, Ddmid{0x143e}}, {Dmaid{0x043f}, Ddmid{0x143f}},
    {Dmaid{0x0440}, Ddmid{0x1440}}, {Dmaid{0x0441}, Ddmid{0x1441}}, {Dmaid{0x0442}, Ddmid{0x1442}},
    {Dmaid{0x0443}, Ddmid{0x1443}}, {Dmaid{0x0444}, Ddmid{0x1444}}, {Dmaid{0x0445}, Ddmid{0x1445}},
    {Dmaid{0x0446}, Ddmid{0x1446}}, {Dmaid{0x0447}, Ddmid{0x1447}}, {Dmaid{0x0448}, Ddmid{0x1448}},
    {Dmaid{0x0449}, Ddmid{0x1449}}, {Dmaid{0x044a}, Ddmid{0x144a}}, {Dmaid{0x044b}, Ddmid{0x144b}},
    {Dmaid{0x044c}, Ddmid{0x144c}}, {Dmaid{0x044d}, Ddmid{0x144d}}, {Dmaid{0x044e}, Ddmid{0x144e}},
    {Dmaid{0x044f}, Ddmid{0x144f}}, {Dmaid{0x0450}, Ddmid{0x1450}}, {Dmaid{0x0451}, Ddmid{0x1451}},
    {Dmaid{0x0452}, Ddmid{0x1452}}, {Dmaid{0x0453}, Ddmid{0x1453}},
    {},
};
// A sparse list: the bounds span 0x0501-0x068f, but 0x0502-0x0510, 0x05a0-0x05ff and others have
// no pair. Only the DMAIDs ascend; the targets jump between the runs of row 10, and 0x068c leads
// to 0x2020 while 0x068e leads to 0x201f. The DDMIDs 0x1601-0x1616 of that row have no DMAID.
constexpr DmaidPair kPairs12[] = {  // 0x0501-0x068f, 235 pairs
    {Dmaid{0x0501}, Ddmid{0x2009}}, {Dmaid{0x0511}, Ddmid{0x200a}}, {Dmaid{0x0512}, Ddmid{0x200b}},
    {Dmaid{0x051b}, Ddmid{0x200c}}, {Dmaid{0x051c}, Ddmid{0x200d}}, {Dmaid{0x051d}, Ddmid{0x200e}},
    {Dmaid{0x051e}, Ddmid{0x200f}}, {Dmaid{0x051f}, Ddmid{0x1701}}, {Dmaid{0x0520}, Ddmid{0x1702}},
    {Dmaid{0x0521}, Ddmid{0x1703}}, {Dmaid{0x0522}, Ddmid{0x1704}}, {Dmaid{0x0523}, Ddmid{0x1705}},
    {Dmaid{0x0524}, Ddmid{0x1706}}, {Dmaid{0x0525}, Ddmid{0x1707}}, {Dmaid{0x0526}, Ddmid{0x1708}},
    {Dmaid{0x0527}, Ddmid{0x1709}}, {Dmaid{0x0528}, Ddmid{0x170a}}, {Dmaid{0x0529}, Ddmid{0x1715}},
    {Dmaid{0x052a}, Ddmid{0x1716}}, {Dmaid{0x052b}, Ddmid{0x1717}}, {Dmaid{0x052c}, Ddmid{0x1718}},
    {Dmaid{0x052d}, Ddmid{0x1719}}, {Dmaid{0x052e}, Ddmid{0x171a}}, {Dmaid{0x052f}, Ddmid{0x171b}},
    {Dmaid{0x0530}, Ddmid{0x171c}}, {Dmaid{0x0531}, Ddmid{0x171d}}, {Dmaid{0x0532}, Ddmid{0x171e}},
    {Dmaid{0x0533}, Ddmid{0x1729}}, {Dmaid{0x0534}, Ddmid{0x172a}}, {Dmaid{0x0535}, Ddmid{0x172b}},
    {Dmaid{0x0536}, Ddmid{0x172c}}, {Dmaid{0x0537}, Ddmid{0x172d}}, {Dmaid{0x0538}, Ddmid{0x172e}},
    {Dmaid{0x0539}, Ddmid{0x172f}}, {Dmaid{0x053a}, Ddmid{0x1730}}, {Dmaid{0x053b}, Ddmid{0x1731}},
    {Dmaid{0x053c}, Ddmid{0x1732}}, {Dmaid{0x053d}, Ddmid{0x1801}}, {Dmaid{0x053e}, Ddmid{0x1802}},
    {Dmaid{0x053f}, Ddmid{0x1803}}, {Dmaid{0x0540}, Ddmid{0x1804}}, {Dmaid{0x0541}, Ddmid{0x1805}},
    {Dmaid{0x0542}, Ddmid{0x1806}}, {Dmaid{0x0543}, Ddmid{0x1807}}, {Dmaid{0x0544}, Ddmid{0x1808}},
    {Dmaid{0x0545}, Ddmid{0x1809}}, {Dmaid{0x0546}, Ddmid{0x180a}}, {Dmaid{0x0547}, Ddmid{0x180b}},
    {Dmaid{0x0548}, Ddmid{0x180c}}, {Dmaid{0x0549}, Ddmid{0x180d}}, {Dmaid{0x054a}, Ddmid{0x180e}},
    {Dmaid{0x054b}, Ddmid{0x180f}}, {Dmaid{0x054c}, Ddmid{0x1810}}, {Dmaid{0x054d}, Ddmid{0x1811}},
    {Dmaid{0x054e}, Ddmid{0x1812}}, {Dmaid{0x054f}, Ddmid{0x1813}}, {Dmaid{0x0550}, Ddmid{0x1814}},
    {Dmaid{0x0551}, Ddmid{0x1815}}, {Dmaid{0x0552}, Ddmid{0x1816}}, {Dmaid{0x0553}, Ddmid{0x1817}},
    {Dmaid{0x0554}, Ddmid{0x1818}}, {Dmaid{0x0555}, Ddmid{0x1819}}, {Dmaid{0x0556}, Ddmid{0x181a}},
    {Dmaid{0x0557}, Ddmid{0x181b}}, {Dmaid{0x0558}, Ddmid{0x181c}}, {Dmaid{0x0559}, Ddmid{0x181d}},
    {Dmaid{0x055a}, Ddmid{0x181e}}, {Dmaid{0x055b}, Ddmid{0x181f}}, {Dmaid{0x055c}, Ddmid{0x1820}},
    {Dmaid{0x055d}, Ddmid{0x1821}}, {Dmaid{0x055e}, Ddmid{0x1822}}, {Dmaid{0x055f}, Ddmid{0x1823}},
    {Dmaid{0x0560}, Ddmid{0x1824}}, {Dmaid{0x0561}, Ddmid{0x1825}}, {Dmaid{0x0562}, Ddmid{0x1826}},
    {Dmaid{0x0563}, Ddmid{0x1827}}, {Dmaid{0x0564}, Ddmid{0x1828}}, {Dmaid{0x0565}, Ddmid{0x1829}},
    {Dmaid{0x0566}, Ddmid{0x182a}}, {Dmaid{0x0567}, Ddmid{0x182b}}, {Dmaid{0x0568}, Ddmid{0x182c}},
    {Dmaid{0x0569}, Ddmid{0x182d}}, {Dmaid{0x056a}, Ddmid{0x182e}}, {Dmaid{0x056b}, Ddmid{0x182f}},
    {Dmaid{0x056c}, Ddmid{0x1830}}, {Dmaid{0x056d}, Ddmid{0x1831}}, {Dmaid{0x056e}, Ddmid{0x1832}},
    {Dmaid{0x056f}, Ddmid{0x1833}}, {Dmaid{0x0570}, Ddmid{0x1834}}, {Dmaid{0x0571}, Ddmid{0x1835}},
    {Dmaid{0x0572}, Ddmid{0x1836}}, {Dmaid{0x0573}, Ddmid{0x1837}}, {Dmaid{0x0574}, Ddmid{0x1838}},
    {Dmaid{0x0575}, Ddmid{0x1839}}, {Dmaid{0x0576}, Ddmid{0x183a}}, {Dmaid{0x0577}, Ddmid{0x183b}},
    {Dmaid{0x0578}, Ddmid{0x183c}}, {Dmaid{0x0579}, Ddmid{0x183d}}, {Dmaid{0x057a}, Ddmid{0x183e}},
    {Dmaid{0x057b}, Ddmid{0x183f}}, {Dmaid{0x057c}, Ddmid{0x1840}}, {Dmaid{0x057d}, Ddmid{0x1841}},
    {Dmaid{0x057e}, Ddmid{0x1842}}, {Dmaid{0x057f}, Ddmid{0x1843}}, {Dmaid{0x0580}, Ddmid{0x1844}},
    {Dmaid{0x0581}, Ddmid{0x1845}}, {Dmaid{0x0582}, Ddmid{0x1846}}, {Dmaid{0x0583}, Ddmid{0x1847}},
    {Dmaid{0x0584}, Ddmid{0x1848}}, {Dmaid{0x0585}, Ddmid{0x1849}}, {Dmaid{0x0586}, Ddmid{0x184a}},
    {Dmaid{0x0587}, Ddmid{0x184b}}, {Dmaid{0x0588}, Ddmid{0x1901}}, {Dmaid{0x0589}, Ddmid{0x1902}},
    {Dmaid{0x058a}, Ddmid{0x1903}}, {Dmaid{0x058b}, Ddmid{0x1904}}, {Dmaid{0x058c}, Ddmid{0x1905}},
    {Dmaid{0x058d}, Ddmid{0x1906}}, {Dmaid{0x058e}, Ddmid{0x1907}}, {Dmaid{0x058f}, Ddmid{0x1908}},
    {Dmaid{0x0590}, Ddmid{0x1909}}, {Dmaid{0x0591}, Ddmid{0x190a}}, {Dmaid{0x0592}, Ddmid{0x2010}},
    {Dmaid{0x0593}, Ddmid{0x2011}}, {Dmaid{0x0594}, Ddmid{0x2012}}, {Dmaid{0x0595}, Ddmid{0x2013}},
    {Dmaid{0x0596}, Ddmid{0x170b}}, {Dmaid{0x0597}, Ddmid{0x170c}}, {Dmaid{0x0598}, Ddmid{0x170d}},
    {Dmaid{0x0599}, Ddmid{0x170e}}, {Dmaid{0x059a}, Ddmid{0x170f}}, {Dmaid{0x059b}, Ddmid{0x1710}},
    {Dmaid{0x059c}, Ddmid{0x1711}}, {Dmaid{0x059d}, Ddmid{0x1712}}, {Dmaid{0x059e}, Ddmid{0x1713}},
    {Dmaid{0x059f}, Ddmid{0x1714}}, {Dmaid{0x0600}, Ddmid{0x171f}}, {Dmaid{0x0601}, Ddmid{0x1720}},
    {Dmaid{0x0602}, Ddmid{0x1721}}, {Dmaid{0x0603}, Ddmid{0x1722}}, {Dmaid{0x0604}, Ddmid{0x1723}},
    {Dmaid{0x0605}, Ddmid{0x1724}}, {Dmaid{0x0606}, Ddmid{0x1725}}, {Dmaid{0x0607}, Ddmid{0x1726}},
    {Dmaid{0x0608}, Ddmid{0x1727}}, {Dmaid{0x0609}, Ddmid{0x1728}}, {Dmaid{0x060a}, Ddmid{0x1733}},
    {Dmaid{0x060b}, Ddmid{0x1734}}, {Dmaid{0x060c}, Ddmid{0x1735}}, {Dmaid{0x060d}, Ddmid{0x1736}},
    {Dmaid{0x060e}, Ddmid{0x1737}}, {Dmaid{0x060f}, Ddmid{0x1738}}, {Dmaid{0x0610}, Ddmid{0x1739}},
    {Dmaid{0x0611}, Ddmid{0x173a}}, {Dmaid{0x0612}, Ddmid{0x173b}}, {Dmaid{0x0613}, Ddmid{0x173c}},
    {Dmaid{0x0614}, Ddmid{0x2014}}, {Dmaid{0x0615}, Ddmid{0x184c}}, {Dmaid{0x0616}, Ddmid{0x184d}},
    {Dmaid{0x0617}, Ddmid{0x184e}}, {Dmaid{0x0618}, Ddmid{0x184f}}, {Dmaid{0x0619}, Ddmid{0x1850}},
    {Dmaid{0x061a}, Ddmid{0x1851}}, {Dmaid{0x061b}, Ddmid{0x1852}}, {Dmaid{0x061c}, Ddmid{0x1853}},
    {Dmaid{0x061d}, Ddmid{0x1854}}, {Dmaid{0x061e}, Ddmid{0x1855}}, {Dmaid{0x061f}, Ddmid{0x1856}},
    {Dmaid{0x0620}, Ddmid{0x1857}}, {Dmaid{0x0621}, Ddmid{0x1858}}, {Dmaid{0x0622}, Ddmid{0x1859}},
    {Dmaid{0x0623}, Ddmid{0x185a}}, {Dmaid{0x0624}, Ddmid{0x185b}}, {Dmaid{0x0625}, Ddmid{0x185c}},
    {Dmaid{0x0626}, Ddmid{0x185d}}, {Dmaid{0x0627}, Ddmid{0x185e}}, {Dmaid{0x0628}, Ddmid{0x185f}},
    {Dmaid{0x0629}, Ddmid{0x1860}}, {Dmaid{0x062a}, Ddmid{0x1861}}, {Dmaid{0x062b}, Ddmid{0x1862}},
    {Dmaid{0x062c}, Ddmid{0x1863}}, {Dmaid{0x062d}, Ddmid{0x1864}}, {Dmaid{0x062e}, Ddmid{0x1865}},
    {Dmaid{0x062f}, Ddmid{0x1866}}, {Dmaid{0x0630}, Ddmid{0x1867}}, {Dmaid{0x0631}, Ddmid{0x1868}},
    {Dmaid{0x0632}, Ddmid{0x1869}}, {Dmaid{0x0633}, Ddmid{0x186a}}, {Dmaid{0x0634}, Ddmid{0x186b}},
    {Dmaid{0x0635}, Ddmid{0x186c}}, {Dmaid{0x0636}, Ddmid{0x186d}}, {Dmaid{0x0637}, Ddmid{0x186e}},
    {Dmaid{0x0638}, Ddmid{0x186f}}, {Dmaid{0x0639}, Ddmid{0x1870}}, {Dmaid{0x063a}, Ddmid{0x1871}},
    {Dmaid{0x063b}, Ddmid{0x1872}}, {Dmaid{0x063c}, Ddmid{0x1873}}, {Dmaid{0x063d}, Ddmid{0x1874}},
    {Dmaid{0x063e}, Ddmid{0x1875}}, {Dmaid{0x063f}, Ddmid{0x1876}}, {Dmaid{0x0640}, Ddmid{0x1877}},
    {Dmaid{0x0641}, Ddmid{0x1878}}, {Dmaid{0x0642}, Ddmid{0x1879}}, {Dmaid{0x0643}, Ddmid{0x187a}},
    {Dmaid{0x0644}, Ddmid{0x187b}}, {Dmaid{0x0645}, Ddmid{0x187c}}, {Dmaid{0x0646}, Ddmid{0x187d}},
    {Dmaid{0x0647}, Ddmid{0x187e}}, {Dmaid{0x0648}, Ddmid{0x187f}}, {Dmaid{0x0649}, Ddmid{0x1880}},
    {Dmaid{0x064a}, Ddmid{0x1881}}, {Dmaid{0x064b}, Ddmid{0x1882}}, {Dmaid{0x064c}, Ddmid{0x1883}},
    {Dmaid{0x064d}, Ddmid{0x1884}}, {Dmaid{0x064e}, Ddmid{0x1885}}, {Dmaid{0x064f}, Ddmid{0x1886}},
    {Dmaid{0x0650}, Ddmid{0x1887}}, {Dmaid{0x0651}, Ddmid{0x1888}}, {Dmaid{0x0652}, Ddmid{0x1889}},
    {Dmaid{0x0653}, Ddmid{0x188a}}, {Dmaid{0x0654}, Ddmid{0x188b}}, {Dmaid{0x0655}, Ddmid{0x188c}},
    {Dmaid{0x0656}, Ddmid{0x188d}}, {Dmaid{0x0657}, Ddmid{0x188e}}, {Dmaid{0x0658}, Ddmid{0x188f}},
    {Dmaid{0x0659}, Ddmid{0x1890}}, {Dmaid{0x065a}, Ddmid{0x1891}}, {Dmaid{0x065b}, Ddmid{0x1892}},
    {Dmaid{0x065c}, Ddmid{0x1893}}, {Dmaid{0x065d}, Ddmid{0x1894}}, {Dmaid{0x065e}, Ddmid{0x1895}},
    {Dmaid{0x065f}, Ddmid{0x1896}}, {Dmaid{0x068c}, Ddmid{0x2020}}, {Dmaid{0x068e}, Ddmid{0x201f}},
    {Dmaid{0x068f}, Ddmid{0x2021}},
    {},
};
// Second DMAIDs for settings that another list already names: 0x0228 and 0x9005 both lead to
// 0x0742. Because this list stands last in kDmaidRows, the reverse lookup answers with the other
// DMAID.
constexpr DmaidPair kPairs13[] = {  // 0x9001-0x9008, 8 pairs
    {Dmaid{0x9001}, Ddmid{0x1427}}, {Dmaid{0x9002}, Ddmid{0x1428}}, {Dmaid{0x9003}, Ddmid{0x1429}},
    {Dmaid{0x9004}, Ddmid{0x1437}}, {Dmaid{0x9005}, Ddmid{0x0742}}, {Dmaid{0x9006}, Ddmid{0x143d}},
    {Dmaid{0x9007}, Ddmid{0x143e}}, {Dmaid{0x9008}, Ddmid{0x1441}},
    {},
};
// clang-format on

// Bit n of a group's word is (id - first) mod 32; the 0x0501 and 0x1001 groups span words.
template <std::size_t N>
constexpr std::array<DdmBitMask, N + 1> BuildMasks(std::uint16_t first) {
    // Value initialisation matters: the extra last element stays all zero and is the end mark that
    // BitGroupsMatch looks for.
    std::array<DdmBitMask, N + 1> masks{};
    for (std::uint16_t n = 0; n < N; ++n) {
        // The shift starts again at bit 0 for each new word. For first 0x0501, id 0x0521 has n =
        // 32 and mask 1, and 0x0522 has n = 33 and mask 2. The mask alone does not tell the word;
        // the offset of the descriptor does.
        masks[n] = DdmBitMask{Ddmid{static_cast<std::uint16_t>(first + n)}, 0, 1u << (n % 32)};
    }
    // The result is kept in constexpr arrays with static storage, so the pointers that
    // kDdmBitGroups takes to their elements stay valid for the whole run.
    return masks;
}
// Three words of 32 flags: 0x0501-0x0520 in the first, 0x0521-0x0540 in the second, 0x0541-0x0560
// in the third.
constexpr auto kMasks0501 = BuildMasks<96>(0x0501);  // DriverDevmode words 288, 292, 1516
// The two words lie far apart: 0x1001-0x1020 are bits of the word at 8, 0x1021-0x1040 of the word
// at 4444.
constexpr auto kMasks1001 = BuildMasks<64>(0x1001);  // PrinterDataRecord words 8, 4444
constexpr auto kMasks1201 = BuildMasks<32>(0x1201);  // PrinterDataRecord word 2988

}  // namespace

// The place in this array is the row number used by kRowCounts, RunOf, the index and the row
// arguments of the lookup functions. first and last are inclusive and may enclose numbers without
// a descriptor. The offsets of a row count from its section. The extra empty row ends walks that
// test for a null descriptor list.
constexpr DdmidRange kDdmidRanges[kDdmidRangeCount + 1] = {
    {kSectionDriverDevmode, Ddmid{0x0101}, Ddmid{0x012f}, 0, kRow0},
    {kSectionDriverDevmode, Ddmid{0x0130}, Ddmid{0x015f}, 0, kRow1},
    {kSectionDriverDevmode, Ddmid{0x0160}, Ddmid{0x018f}, 0, kRow2},
    {kSectionDriverDevmode, Ddmid{0x0190}, Ddmid{0x01bf}, 0, kRow3},
    {kSectionDriverDevmode, Ddmid{0x01c0}, Ddmid{0x01d3}, 0, kRow4},
    {kSectionDriverDevmode, Ddmid{0x0501}, Ddmid{0x0560}, 0, kRow5},
    {kSectionDeviceRecord, Ddmid{0x0701}, Ddmid{0x0749}, 0, kRow6},
    {kSectionPrinterData, Ddmid{0x1001}, Ddmid{0x110a}, 0, kRow7},
    {kSectionPrinterData, Ddmid{0x1201}, Ddmid{0x1220}, 0, kRow8},
    {kSectionPrinterData, Ddmid{0x1401}, Ddmid{0x1453}, 0, kRow9},
    {kSectionPrinterData, Ddmid{0x1601}, Ddmid{0x2021}, 0, kRow10},
    {kSectionDriverDevmode, Ddmid{0x0001}, Ddmid{0x0019}, 0, kRow11},
    {},
};

// The order counts in both directions of the lookup. DMAID to DDMID looks only into the first row
// whose bounds hold the number, so the bounds must stay disjoint; DDMID to DMAID takes the first
// pair found. The rows are not sorted by number: 0x1001 stands before 0x01c1.
constexpr DmaidRow kDmaidRows[kDmaidRowCount + 1] = {
    {kPairs0, Dmaid{0x0001}, Dmaid{0x0019}, 0},
    {kPairs1, Dmaid{0x0101}, Dmaid{0x012f}, 0},
    {kPairs2, Dmaid{0x0130}, Dmaid{0x015f}, 0},
    {kPairs3, Dmaid{0x0160}, Dmaid{0x018f}, 0},
    {kPairs4, Dmaid{0x0190}, Dmaid{0x01bf}, 0},
    {kPairs5, Dmaid{0x1001}, Dmaid{0x1012}, 0},
    {kPairs6, Dmaid{0x01c1}, Dmaid{0x0200}, 0},
    {kPairs7, Dmaid{0x03c1}, Dmaid{0x03c8}, 0},
    {kPairs8, Dmaid{0x0201}, Dmaid{0x022d}, 0},
    {kPairs9, Dmaid{0x0301}, Dmaid{0x032a}, 0},
    {kPairs10, Dmaid{0x0381}, Dmaid{0x03a0}, 0},
    {kPairs11, Dmaid{0x0401}, Dmaid{0x0453}, 0},
    {kPairs12, Dmaid{0x0501}, Dmaid{0x068f}, 0},
    {kPairs13, Dmaid{0x9001}, Dmaid{0x9008}, 0},
    {},
};

// Each group gives its inclusive bounds and a mask list indexed by id - first. The order of the
// groups must match the rows of kWords in BitGroupsMatch.
constexpr DdmBitGroup kDdmBitGroups[kDdmBitGroupCount] = {
    {Ddmid{0x0501}, Ddmid{0x0560}, kMasks0501.data()},
    {Ddmid{0x1001}, Ddmid{0x1040}, kMasks1001.data()},
    {Ddmid{0x1201}, Ddmid{0x1220}, kMasks1201.data()},
};

namespace {

// Counts descriptors up to the end mark, which is not counted. Used during constant evaluation,
// where running past a row without an end mark is a compile error and not a stray read.
constexpr std::size_t CountOf(const DdmidDescriptor* d) {
    std::size_t n = 0;
    // An empty row gives 0, because its first entry is the end mark already.
    while (Raw(d[n].ddmid) != 0)
        ++n;
    return n;
}

// Expected number of descriptors in each row, written by hand so that an entry lost from or added
// to the lists stops the build. It also answers Ddm_RangeDescriptorCount at run time, so adding a
// setting means changing the number here and kDdmidDescriptorCount together.
constexpr std::size_t kRowCounts[kDdmidRangeCount] = {45, 46, 47, 28, 20,  96,
                                                      73, 74, 32, 76, 257, 25};
// Compares each row with its expected count and the sum with the total: 45 + 46 + 47 + 28 + 20 +
// 96 + 73 + 74 + 32 + 76 + 257 + 25 = 819. AccessesSound later walks exactly that many index
// entries.
constexpr bool CountsMatch() {
    std::size_t total = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        if (CountOf(kDdmidRanges[r].descriptors) != kRowCounts[r]) return false;
        total += kRowCounts[r];
    }
    // The closing row is tested as well, since loops over the ranges may rely on it as their end.
    return total == kDdmidDescriptorCount && Raw(kDdmidRanges[kDdmidRangeCount].first) == 0 &&
           kDdmidRanges[kDdmidRangeCount].descriptors == nullptr;
}
static_assert(CountsMatch(), "descriptor count of a row");

// Row 10 is stored as these runs, in this order; each run ascends.
constexpr std::uint16_t kRow10Runs[][2] = {{0x1601, 0x1616}, {0x2009, 0x200f}, {0x1801, 0x1896},
                                           {0x1901, 0x190a}, {0x1701, 0x173c}, {0x2010, 0x2014},
                                           {0x201f, 0x2021}};
// Gives the run an id belongs to. Rows other than 10 count as one single run, number 0, so the
// same order test serves every row. An id of row 10 that lies in no run, such as 0x1617, gives -1.
constexpr int RunOf(std::size_t row, std::uint16_t id) {
    if (row != 10) return 0;
    // The limit 7 is the number of entries in kRow10Runs and must change with it, or the ids of a
    // new run would be reported as lying outside.
    for (int k = 0; k < 7; ++k) {
        if (id >= kRow10Runs[k][0] && id <= kRow10Runs[k][1]) return k;
    }
    return -1;
}
// Checks that each id lies within the bounds of its row and, for row 10, inside a run. The run
// numbers must not fall along the row, and ids must rise strictly within a run. Gaps are not
// noticed here; the row counts catch a missing entry.
constexpr bool InStoredOrder() {
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        const DdmidDescriptor* d = range.descriptors;
        for (std::size_t i = 0; Raw(d[i].ddmid) != 0; ++i) {
            const std::uint16_t id = Raw(d[i].ddmid);
            if (id < Raw(range.first) || id > Raw(range.last) || RunOf(r, id) < 0) return false;
            // The first descriptor has no predecessor to compare with.
            if (i == 0) continue;
            const std::uint16_t prev = Raw(d[i - 1].ddmid);
            const int run = RunOf(r, id);
            const int prevRun = RunOf(r, prev);
            // In row 10, 0x200f followed by 0x1801 passes although the number falls, because the
            // run goes from 1 to 2. 0x1802 followed by 0x1801 fails, and so does the same id
            // twice, because of the >=.
            if (run < prevRun || (run == prevRun && prev >= id)) return false;
        }
    }
    return true;
}
static_assert(InStoredOrder(), "descriptor outside its row or out of order");

// No number may belong to two rows. BuildIndex keeps a single cell for each number, so a shared
// number would be overwritten by the later row.
constexpr bool RowsDisjoint() {
    for (std::size_t a = 0; a < kDdmidRangeCount; ++a) {
        for (std::size_t b = a + 1; b < kDdmidRangeCount; ++b) {
            const DdmidRange& x = kDdmidRanges[a];
            const DdmidRange& y = kDdmidRanges[b];
            // Overlap test for inclusive bounds. 0x0101-0x012f and 0x0130-0x015f pass, since
            // 0x0130 is greater than 0x012f; if the second began at 0x012f the test would fail.
            if (Raw(x.first) <= Raw(y.last) && Raw(y.first) <= Raw(x.last)) return false;
        }
    }
    return true;
}
static_assert(RowsDisjoint());

// Bytes a descriptor covers: the field size for texts and fonts, else the type's width.
constexpr std::uint64_t FieldBytes(const DdmidDescriptor& d) {
    return (d.type == kDdmText || d.type == kDdmFont) ? d.size : Ddm_TypeWidth(d.type);
}
// Guards every descriptor against a slip in the lists: a type without a width, a non-zero reserved
// field, a size that does not suit the type, or a field reaching past its section.
constexpr bool FieldsWellFormed() {
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        for (const DdmidDescriptor* d = range.descriptors; Raw(d->ddmid) != 0; ++d) {
            if (Ddm_TypeWidth(d->type) == 0 || d->reserved != 0 || d->reserved2 != 0) return false;
            // A reported type of 0 means that the stored type is reported, so only a non-zero one
            // needs a width.
            if (d->reportedType != 0 && Ddm_TypeWidth(d->reportedType) == 0) return false;
            // A font field must have exactly the size of the font record; a shorter or longer one
            // is refused, even if it would fit the section.
            if (d->type == kDdmFont && d->size != kLogFontSize) return false;
            // A text needs a field of at least 2 bytes. Types other than text and font must leave
            // the size at 0, so a 32-bit number entered with size 4 fails the build.
            if (d->type == kDdmText ? d->size < 2 : (d->type != kDdmFont && d->size != 0)) {
                return false;
            }
            // A field may end exactly at the end of its section, but not one byte later.
            if (d->offset + FieldBytes(*d) > Ddm_SectionSize(range.section)) return false;
        }
    }
    return true;
}
static_assert(FieldsWellFormed(), "descriptor type, size or bounds");

// Finds the greatest end of a field in a section, over all rows of that section. It takes the
// maximum because the last row or the last entry need not hold the highest offset.
constexpr std::uint64_t LastFieldEnd(std::uint16_t section) {
    std::uint64_t end = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        // Seven of the rows share the DriverDevmode section, so the search goes on after the first
        // match.
        if (kDdmidRanges[r].section != section) continue;
        for (const DdmidDescriptor* d = kDdmidRanges[r].descriptors; Raw(d->ddmid) != 0; ++d) {
            if (d->offset + FieldBytes(*d) > end) end = d->offset + FieldBytes(*d);
        }
    }
    return end;
}
// These three pins catch an offset that moved while staying inside its section, as long as it
// moves the end of the last field. A new field beyond that end needs a new number here.
static_assert(LastFieldEnd(kSectionDriverDevmode) == 1550);
static_assert(LastFieldEnd(kSectionDeviceRecord) == 3878);
// The record is 4744 bytes long, so the fields of the printer data stop 2 bytes before its end.
static_assert(LastFieldEnd(kSectionPrinterData) == 4742);

// The engine's index (DdmIndex in setting_table.h), built here from the rows.
constexpr bool IsSpecial(Ddmid id) {
    // Collects the ids that a plain load or store cannot serve: three named settings and those
    // listed in the tables of bytes in words, paired fields and dependent writes. AccessOf turns
    // the answer into the special road, so an id added to one of these tables leaves the ordinary
    // roads without another change.
    if (id == Ddmid{setting::kResolution} || id == Ddmid{setting::kInvertedFlag} ||
        id == Ddmid{setting::kModelName}) {
        return true;
    }
    for (const DdmByteInWord& b : kDdmBytesInWords) {
        if (b.ddmid == id) return true;
    }
    for (const DdmPairedField& p : kDdmPairedFields) {
        if (p.ddmid == id) return true;
    }
    // Only the source of a dependent write is special; being the target of one does not change the
    // road of a setting.
    for (const DdmDependentWrite& d : kDdmDependentWrites) {
        if (d.source == id) return true;
    }
    return false;
}

// Finds the bit group by its inclusive bounds, or nullptr. AccessOf asks only for flag32 settings,
// so a setting of another type keeps its own mask even if its number lay inside a group.
constexpr const DdmBitGroup* GroupOf(std::uint16_t id) {
    for (const DdmBitGroup& group : kDdmBitGroups) {
        if (id >= Raw(group.first) && id <= Raw(group.last)) return &group;
    }
    return nullptr;
}

// Condenses a descriptor into the record the engine reads: kind, place, mask, widths and road.
// Example: DDMID 0x0522 is a flag32 of the first group with n = 33, so it becomes kind kFlag,
// place 292 and mask 2. The row is needed because the descriptor does not know its section.
constexpr DdmAccess AccessOf(const DdmidDescriptor& d, std::size_t row) {
    const std::uint16_t id = Raw(d.ddmid);
    // A flag32 outside every bit group gets no group. It stays a plain number and receives the
    // full 32-bit mask instead of a single bit.
    const DdmBitGroup* group = d.type == kDdmFlag32 ? GroupOf(id) : nullptr;
    DdmAccessKind kind = DdmAccessKind::kNumber;
    if (d.type == kDdmText) {
        // One text setting has a kind of its own but shares the text road, unless IsSpecial claims
        // it first.
        kind = id == setting::kOnceText ? DdmAccessKind::kByteText : DdmAccessKind::kText;
    } else if (d.type == kDdmFont) {
        kind = DdmAccessKind::kFont;
    } else if (group != nullptr) {
        kind = DdmAccessKind::kFlag;
    }
    const std::uint16_t reported = d.reportedType != 0 ? d.reportedType : d.type;
    const std::uint32_t width = Ddm_TypeWidth(d.type);
    // Device record offsets are moved to count from the start of the container, so place can be
    // added to the container pointer directly. With 1556 bytes in front, offset 100 would become
    // place 1656. The other sections already begin at their own base.
    const std::uint64_t sectionStart =
        kDdmidRanges[row].section == kSectionDeviceRecord ? kDriverDevmodeSize : 0;
    // mask has three meanings: the bit of a flag, the offset within the section for fonts and
    // texts, and the value mask of the width for numbers. The test kind >= kFont needs the font
    // and both text kinds to come last in DdmAccessKind. The final cast needs DdmRoad to number
    // its number, flag, font and text roads like the kinds; byte texts are mapped by hand and
    // special ids override everything.
    return DdmAccess{static_cast<std::uint16_t>(sectionStart + d.offset),
                     static_cast<std::uint16_t>(d.size),
                     group != nullptr               ? group->masks[id - Raw(group->first)].mask
                     : kind >= DdmAccessKind::kFont ? static_cast<std::uint32_t>(d.offset)
                     : width == 1                   ? 0xffu
                     : width == 2                   ? 0xffffu
                                                    : 0xffffffffu,
                     static_cast<std::uint8_t>(kDdmidRanges[row].section),
                     static_cast<std::uint8_t>(d.type),
                     static_cast<std::uint8_t>(d.reportedType),
                     static_cast<std::uint8_t>(reported),
                     static_cast<std::uint8_t>(width),
                     static_cast<std::uint8_t>(Ddm_TypeWidth(reported)),
                     kind,
                     IsSpecial(d.ddmid)                 ? DdmRoad::kSpecial
                     : kind == DdmAccessKind::kByteText ? DdmRoad::kText
                                                        : static_cast<DdmRoad>(kind)};
}

// Highest bound of any row. It cannot be read from the last row, which holds the lowest numbers;
// here it is 0x2021 from row 10.
constexpr std::uint16_t LastId() {
    std::uint16_t last = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r)
        last = Raw(kDdmidRanges[r].last) > last ? Raw(kDdmidRanges[r].last) : last;
    return last;
}
// kDdmLastId bounds the tables indexed by number, so a row that reaches higher must raise it.
static_assert(LastId() == kDdmLastId);

// The index together with the finding of the duplicate test, so that a single constant evaluation
// yields both.
struct BuiltIndex {
    DdmIndex index{};
    bool unique = true;  // no DDMID twice in its row
};
// Works in two passes. The first marks each number within the bounds of a row as known but without
// a setting, keeping the row number in the low bits; the second replaces the mark where a
// descriptor exists. Numbers outside all rows keep cell 0.
constexpr BuiltIndex BuildIndex() {
    BuiltIndex x;
    DdmIndex& index = x.index;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        // The counter is wider than a DDMID, so the increment cannot wrap round at 0xffff and loop
        // for ever.
        for (std::uint32_t id = Raw(range.first); id <= Raw(range.last); ++id)
            index.cells[id] = static_cast<std::uint16_t>(kDdmCellNoSetting | r);
    }
    // position runs on across the rows and is the common subscript of access, descriptor and row.
    // Row 0 fills 0-44, so the first descriptor of row 1, 0x0130, gets position 45.
    std::size_t position = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidDescriptor* d = kDdmidRanges[r].descriptors;
        for (std::size_t i = 0; Raw(d[i].ddmid) != 0; ++i, ++position) {
            std::uint16_t& cell = index.cells[Raw(d[i].ddmid)];
            // The mark of the first pass is still there unless an earlier descriptor already took
            // the cell, so a missing mark means a number used twice.
            if ((cell & kDdmCellNoSetting) == 0) x.unique = false;
            // Stored plus one, because 0 means that no row holds the number. 0x0101 gets cell 1
            // and 0x0123 gets cell 33, as 0x0121 and 0x0122 have no descriptor. Positions must
            // stay clear of the kDdmCellNoSetting bit; a clash would make SlotOf fail in
            // AccessesSound.
            cell = static_cast<std::uint16_t>(position + 1);
            index.access[position] = AccessOf(d[i], r);
            index.descriptor[position] = &d[i];
            index.row[position] = static_cast<std::uint8_t>(r);
        }
    }
    return x;
}
// Built once at compile time. The checks below read this constant, and the two exported tables are
// derived from it, so what is checked is what the lookups use.
constexpr BuiltIndex kBuilt = BuildIndex();
static_assert(kBuilt.unique, "a DDMID appears twice in its row");

// Spreads the access records out by number, so a reader needs no step through the cells. Numbers
// without a setting, in a row or not, get an all-zero record with the special road, which keeps
// them away from the roads that would load from place 0.
constexpr DdmAccessById BuildAccessById() {
    DdmAccessById rows{};
    for (std::size_t id = 0; id <= kDdmLastId; ++id) {
        const std::uint16_t cell = kBuilt.index.cells[id];
        if (cell == 0 || (cell & kDdmCellNoSetting) != 0) {
            rows[id].road = DdmRoad::kSpecial;
        } else {
            // The cell holds the position plus one, hence the subtraction.
            rows[id] = kBuilt.index.access[cell - 1];
        }
    }
    return rows;
}

// Compile-time twin of the descriptor lookup, working on kBuilt. Accepts any 16-bit number: above
// kDdmLastId it uses cell 0 without touching the array, and it gives nullptr wherever there is no
// setting.
constexpr const DdmidDescriptor* SlotOf(std::uint16_t id) {
    const std::uint16_t cell = id <= kDdmLastId ? kBuilt.index.cells[id] : 0;
    if (cell == 0 || (cell & kDdmCellNoSetting) != 0) return nullptr;
    return kBuilt.index.descriptor[cell - 1];
}

// Each name stands for the descriptor beside it in its row; a number has one row, so it has at
// most one name.
constexpr bool NamesMatch() {
    // Counts the named settings so that a list which expands to nothing fails the check instead of
    // passing without a comparison.
    std::size_t named = 0;
// Takes the entries without a name and expands to nothing, so they are neither counted nor
// compared.
#define VQ_NO_NAME(...)
// For each named entry, the constant of that name must equal the number beside it, and the index
// must lead from that constant back to a descriptor with the same number. The expansion is a run
// of statements with a return, so it only works inside a function body.
#define VQ_NAME_MATCHES(id, name, ...)                               \
    ++named;                                                         \
    if (setting::name != (id) || SlotOf(setting::name) == nullptr || \
        Raw(SlotOf(setting::name)->ddmid) != (id)) {                 \
        return false;                                                \
    }
    // The order of the two arguments matters: the first macro receives the unnamed entries, the
    // second the named ones.
    VQ_SETTING_ROWS(VQ_NO_NAME, VQ_NAME_MATCHES)
#undef VQ_NO_NAME
#undef VQ_NAME_MATCHES
    return named > 0;
}
static_assert(NamesMatch(), "a setting name and its row disagree");

// The engine's roads rely on these: numbers are 1, 2 or 4 bytes wide and report no text or
// font; texts and fonts report their own type; a flag is a bit of a 32-bit word.
constexpr bool AccessesSound() {
    for (std::size_t n = 0; n < kDdmidDescriptorCount; ++n) {
        const DdmAccess& a = kBuilt.index.access[n];
        const DdmidDescriptor& d = *kBuilt.index.descriptor[n];
        // Fields are copied with a size of their own, while everything else is loaded and stored
        // as a number; the conditions below differ accordingly.
        const bool field = a.kind == DdmAccessKind::kText || a.kind == DdmAccessKind::kByteText ||
                           a.kind == DdmAccessKind::kFont;
        const auto whole = [](std::uint32_t width) {
            return width == 1 || width == 2 || width == 4;
        };
        // For a field the reported type must be left at 0. For a number both the stored and the
        // reported width must be 1, 2 or 4, so a number that claims to report a text or font of
        // another width is refused.
        if (field ? a.reportedType != 0 : !(whole(a.width) && whole(a.reportedWidth))) {
            return false;
        }
        // A zero mask would make a flag read as clear for ever and turn its writes into nothing,
        // and the bit numbers assume a 32-bit word.
        if (a.kind == DdmAccessKind::kFlag && (a.mask == 0 || a.width != 4)) return false;
        // Proves the round trip: number to cell to position must end at the very descriptor this
        // access record was made from. The size comparison also shows that the cast to 16 bits
        // lost nothing.
        if (a.size != d.size || SlotOf(Raw(d.ddmid)) != &d) return false;
        const std::size_t sectionStart = a.section == kSectionDeviceRecord ? kDriverDevmodeSize : 0;
        // Recomputed in full width, so a place that no longer fits 16 bits would differ here and
        // stop the build.
        if (a.place != sectionStart + d.offset) return false;
        // Fonts and texts carry their section offset in mask, since place counts from the
        // container and callers are given the offset inside the section.
        if (field && a.mask != d.offset) return false;
        // A number is loaded as the four bytes at its place: they must lie inside the record,
        // the DriverDevmode alone for section 0.
        const std::size_t recordEnd = a.section == kSectionDriverDevmode  ? kDriverDevmodeSize
                                      : a.section == kSectionDeviceRecord ? kSettingsContainerSize
                                                                          : kPrinterDataRecordSize;
        // The load is four bytes even for narrower numbers: a one-byte number at place 1549 would
        // read bytes 1549 to 1552, still inside a DriverDevmode of 1556 bytes.
        if (!field && std::size_t{a.place} + 4 > recordEnd) return false;
    }
    return true;
}
static_assert(AccessesSound());

// Each flag of a group is a flag32 at the word its bit number falls in.
constexpr bool BitGroupsMatch() {
    // Word offsets of each group, one for every 32 flags, in the order of kDdmBitGroups. The zeros
    // fill places that are not reached, because the second group has two words and the third has
    // one.
    constexpr std::uint64_t kWords[kDdmBitGroupCount][3] = {
        {288, 292, 1516}, {8, 4444, 0}, {2988, 0, 0}};
    for (std::size_t g = 0; g < kDdmBitGroupCount; ++g) {
        const DdmBitGroup& group = kDdmBitGroups[g];
        for (std::uint16_t id = Raw(group.first); id <= Raw(group.last); ++id) {
            const std::uint16_t n = static_cast<std::uint16_t>(id - Raw(group.first));
            const DdmBitMask& mask = group.masks[n];
            // The mask entry must name its own number, which shows that subscripts into the list
            // need no search.
            if (Raw(mask.ddmid) != id || mask.mask != (1u << (n % 32))) return false;
            const DdmidDescriptor* d = SlotOf(id);
            // Every number of a group needs a descriptor of type flag32 in the expected word. For
            // 0x1021, n is 32, so n / 32 selects 4444 and the mask is bit 0.
            if (d == nullptr || d->type != kDdmFlag32 || d->offset != kWords[g][n / 32]) {
                return false;
            }
        }
        // One entry past the last flag must be the zero end mark, the extra element BuildMasks
        // leaves.
        if (Raw(group.masks[Raw(group.last) - Raw(group.first) + 1].ddmid) != 0) return false;
    }
    return true;
}
static_assert(BitGroupsMatch(), "bit group masks or words");

// Expected pairs in each DMAID row, in the order of kDmaidRows; they add up to 750. A pair added
// to a list needs its count here and kDmaidPairCount changed as well.
constexpr std::size_t kPairCounts[kDmaidRowCount] = {25, 47, 48, 48, 48, 17,  64,
                                                     8,  45, 42, 32, 83, 235, 8};
// Each row ascends inside its bounds and names only DDMIDs of the table.
constexpr bool PairsMatch() {
    std::size_t total = 0;
    for (std::size_t r = 0; r < kDmaidRowCount; ++r) {
        const DmaidRow& row = kDmaidRows[r];
        std::size_t n = 0;
        // n is declared outside the loop because the count and the end mark are tested after it.
        for (; Raw(row.pairs[n].dmaid) != 0; ++n) {
            const DmaidPair& p = row.pairs[n];
            if (Raw(p.dmaid) < Raw(row.first) || Raw(p.dmaid) > Raw(row.last)) return false;
            // Strict order also rules out a DMAID that appears twice in a row. The DDMIDs need not
            // ascend and may repeat, as those of the last row do.
            if (n > 0 && Raw(row.pairs[n - 1].dmaid) >= Raw(p.dmaid)) return false;
            // Every target must have a descriptor, so a successful DMAID lookup cannot yield a
            // number that is unknown to the index.
            if (SlotOf(Raw(p.ddmid)) == nullptr) return false;
        }
        // The end mark must be zero in both halves; a pair with DMAID 0 but a DDMID would be cut
        // off silently by the walks.
        if (n != kPairCounts[r] || Raw(row.pairs[n].ddmid) != 0) return false;
        total += n;
    }
    return total == kDmaidPairCount && kDmaidRows[kDmaidRowCount].pairs == nullptr;
}
static_assert(PairsMatch(), "DMAID pair rows");

}  // namespace

// The index the functions below read. Its descriptor pointers lead into the static rows above, so
// they stay valid for the life of the library and are not to be released.
constexpr DdmIndex kDdmIndex = kBuilt.index;
// Subscripted directly with the DDMID, from 0 to kDdmLastId. A reader has to compare the number
// with kDdmLastId first, because there is no record beyond it.
alignas(16) constexpr DdmAccessById kDdmAccessById = BuildAccessById();

// Gives the row whose bounds hold the number, even when no setting has it: 0x0121 gives 0 and
// 0x1617 gives 10, while 0x0020 lies between the rows and gives -1. A result of 0 or more
// therefore does not promise a descriptor.
int Ddm_FindRangeIndex(Ddmid id) {
    const std::uint16_t cell = Ddm_Cell(id);
    if (cell == 0) return -1;
    // Without a setting the cell itself carries the row in its low byte; with one the row comes
    // from the position, one less than the cell.
    return (cell & kDdmCellNoSetting) != 0 ? (cell & 0xff) : kDdmIndex.row[cell - 1];
}

// Finds the descriptor only if it belongs to the given row: row 0 with 0x0101 succeeds, row 1 with
// 0x0101 gives nullptr. The -1 of Ddm_FindRangeIndex can be passed on and gives nullptr too. The
// pointer leads into the constant table.
const DdmidDescriptor* Ddm_FindDescriptor(int row, Ddmid id) {
    const std::uint16_t cell = Ddm_Cell(id);
    if (cell == 0 || (cell & kDdmCellNoSetting) != 0 || kDdmIndex.row[cell - 1] != row) {
        return nullptr;
    }
    return kDdmIndex.descriptor[cell - 1];
}

// Number of settings in a row without its end mark. Any row number outside 0-11 gives 0, so a
// failed row search leads to an empty walk.
std::size_t Ddm_RangeDescriptorCount(int row) {
    if (row < 0 || row >= static_cast<int>(kDdmidRangeCount)) return 0;
    return kRowCounts[row];
}

// Translates a DMAID by scanning the pair lists, and writes the result only on success. 0x0151
// falls into the third row and gives 0x0725. 0x01c0 lies in no row, and 0x1011 lies in a row but
// has no pair; both give false and leave the output untouched.
bool Ddm_TableDmaidToDdmid(Dmaid dmaid, Ddmid* ddmid) {
    if (ddmid == nullptr) return false;
    for (const DmaidRow* row = kDmaidRows; row->pairs != nullptr; ++row) {
        // The search has to go on past rows with higher numbers, because the rows are not sorted:
        // 0x01c1 is found only after the row that starts at 0x1001.
        if (Raw(dmaid) < Raw(row->first) || Raw(dmaid) > Raw(row->last)) continue;
        for (const DmaidPair* p = row->pairs; Raw(p->dmaid) != 0; ++p) {
            if (p->dmaid == dmaid) {
                *ddmid = p->ddmid;
                return true;
            }
        }
        return false;  // only the first row holding the DMAID counts
    }
    return false;
}

// The reverse search has no bounds to narrow it, since targets cross between the rows, so it may
// walk through all the pairs. With several DMAIDs for one setting the earliest row wins: 0x0742
// gives 0x0228, not 0x9005. A setting without a DMAID, such as 0x050f or 0x1601, gives false and
// leaves the output as it was.
bool Ddm_TableDdmidToDmaid(Ddmid ddmid, Dmaid* dmaid) {
    // DDMID 0 is the end mark of the lists and never a setting, so it is refused before the
    // search.
    if (dmaid == nullptr || Raw(ddmid) == 0) return false;
    for (const DmaidRow* row = kDmaidRows; row->pairs != nullptr; ++row) {
        for (const DmaidPair* p = row->pairs; Raw(p->dmaid) != 0; ++p) {
            if (p->ddmid == ddmid) {
                *dmaid = p->dmaid;
                return true;
            }
        }
    }
    return false;
}
