// Conversion of the DEVMODE layouts written before private version 0x5003. Each layout is a
// list of version steps, each a list of rows (setting, value type, offset in the old DEVMODE,
// byte size of a text or font); a stored DEVMODE takes every step up to its own version. The
// rows are data, generated once from the layouts the old builds wrote.
#include "core/settings/early_layouts.h"

#include <cstring>
#include <memory>
#include <span>

#include "core/model/model_file.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"

namespace {

// One stored value of an old DEVMODE and the setting it feeds. The type decides how many bytes are
// read, so size stays 0 for numbers, where Width ignores it. The offset is a WORD, which lets At
// add offset and width as DWORDs without overflow.
struct EarlyRow {
    WORD ddmid;
    WORD type;
    WORD offset;
    WORD size;  // texts and fonts only
};

// Layout 1.
constexpr EarlyRow kRows1_0100[] = {
    {1, 6, 0, 64},       {2, 3, 64, 0},     {3, 3, 66, 0},       {4, 3, 68, 0},
    {5, 3, 70, 0},       {6, 5, 72, 0},     {7, 2, 76, 0},       {8, 2, 78, 0},
    {9, 2, 80, 0},       {10, 2, 82, 0},    {11, 2, 84, 0},      {12, 2, 86, 0},
    {13, 2, 88, 0},      {14, 5, 90, 0},    {15, 2, 92, 0},      {16, 2, 94, 0},
    {17, 2, 98, 0},      {18, 2, 100, 0},   {19, 6, 102, 64},    {20, 2, 90, 0},
    {21, 2, 96, 0},      {22, 5, 188, 0},   {23, 5, 192, 0},     {24, 5, 196, 0},
    {25, 5, 200, 0},     {257, 3, 220, 0},  {258, 3, 222, 0},    {259, 6, 224, 64},
    {1323, 1, 288, 0},   {262, 3, 292, 0},  {1281, 1, 296, 0},   {263, 3, 300, 0},
    {1282, 1, 304, 0},   {264, 3, 308, 0},  {265, 3, 310, 0},    {266, 3, 312, 0},
    {388, 3, 320, 0},    {267, 3, 322, 0},  {268, 3, 324, 0},    {269, 3, 326, 0},
    {1283, 1, 328, 0},   {1313, 1, 336, 0}, {389, 3, 340, 0},    {270, 3, 342, 0},
    {271, 3, 344, 0},    {390, 3, 346, 0},  {1314, 1, 348, 0},   {272, 3, 352, 0},
    {273, 5, 356, 0},    {274, 2, 360, 0},  {275, 2, 362, 0},    {276, 2, 364, 0},
    {277, 2, 366, 0},    {278, 2, 368, 0},  {279, 2, 370, 0},    {280, 2, 372, 0},
    {281, 2, 374, 0},    {282, 2, 376, 0},  {283, 2, 378, 0},    {284, 2, 380, 0},
    {285, 2, 382, 0},    {1315, 1, 384, 0}, {391, 3, 388, 0},    {392, 5, 392, 0},
    {393, 5, 392, 0},    {394, 5, 392, 0},  {395, 5, 396, 0},    {396, 5, 396, 0},
    {397, 5, 396, 0},    {398, 5, 400, 0},  {399, 5, 400, 0},    {400, 5, 400, 0},
    {401, 5, 404, 0},    {402, 5, 404, 0},  {403, 5, 404, 0},    {286, 3, 408, 0},
    {287, 3, 410, 0},    {288, 3, 412, 0},  {1832, 6, 414, 258}, {1303, 1, 672, 0},
    {1833, 6, 676, 258}, {1304, 1, 936, 0}, {1305, 1, 940, 0},   {1306, 1, 944, 0},
    {1307, 1, 948, 0},   {1308, 1, 952, 0}, {1309, 1, 956, 0},   {1310, 1, 960, 0},
    {1311, 1, 964, 0},   {291, 3, 968, 0},  {1316, 1, 972, 0},   {1317, 1, 976, 0},
    {1318, 1, 980, 0},   {1319, 1, 984, 0}, {1320, 1, 988, 0},   {1324, 1, 992, 0},
    {292, 3, 996, 0},    {293, 3, 998, 0},  {294, 3, 1000, 0},   {1321, 1, 1004, 0}};
// Settings 297 and 298 both read the 66-byte field at 1020, so one stored value fills the two of
// them. The same sharing occurs with 392 to 394 in the step before. Such rows are no duplicates to
// be removed.
constexpr EarlyRow kRows1_2000[] = {
    {1284, 5, 1008, 0}, {295, 3, 1012, 0},  {296, 3, 1014, 0},  {1285, 1, 1016, 0},
    {297, 6, 1020, 66}, {298, 6, 1020, 66}, {1286, 1, 1088, 0}, {299, 6, 1092, 130},
    {300, 3, 1222, 0},  {301, 5, 1224, 0},  {1287, 1, 1228, 0}, {302, 3, 1232, 0},
    {303, 3, 1234, 0},  {304, 9, 1236, 92}, {1288, 1, 1328, 0}, {1289, 1, 1332, 0}};
// The fix-ups read offsets 1348, 1352 and 1364 again by number, so a changed offset here has to be
// changed there as well.
constexpr EarlyRow kRows1_3000[] = {{320, 3, 1340, 0},  {321, 3, 1342, 0}, {322, 3, 1344, 0},
                                    {1290, 1, 1348, 0}, {323, 3, 1352, 0}, {1291, 1, 1356, 0},
                                    {1292, 1, 1360, 0}, {324, 3, 1364, 0}, {325, 3, 1366, 0},
                                    {326, 3, 1368, 0},  {327, 3, 1370, 0}, {328, 3, 1372, 0},
                                    {329, 6, 1374, 49}, {330, 3, 1424, 0}, {1293, 1, 1428, 0},
                                    {1294, 1, 1432, 0}, {1295, 1, 1436, 0}};
// Some fields leave gaps before them, such as 1456 to 1481 ahead of setting 336. An offset
// therefore cannot be worked out from the row before it.
constexpr EarlyRow kRows1_3002[] = {
    {1322, 3, 1444, 0}, {331, 3, 1446, 0}, {332, 3, 1448, 0},  {333, 3, 1450, 0},
    {334, 3, 1452, 0},  {335, 3, 1454, 0}, {336, 3, 1482, 0},  {1829, 6, 1484, 256},
    {338, 6, 1740, 18}, {339, 3, 1758, 0}, {340, 6, 1760, 18}, {341, 3, 1784, 0},
    {342, 3, 1786, 0},  {343, 3, 1788, 0}, {344, 3, 1790, 0},  {345, 3, 1792, 0}};
constexpr EarlyRow kRows1_4000[] = {{346, 8, 1800, 0}, {1831, 6, 1802, 50}, {348, 3, 1852, 0}};
constexpr EarlyRow kRows1_4001[] = {{349, 3, 1860, 0}};
constexpr EarlyRow kRows1_4002[] = {{1302, 8, 1868, 0}, {350, 3, 1870, 0}};
// These values start at 1992, beyond the ones the 0x4004 step adds at 1876 to 1991. A DEVMODE of
// 0x4003 is thus long enough to hold bytes at 1876 that its version does not define.
constexpr EarlyRow kRows1_4003[] = {
    {404, 3, 1992, 0},  {405, 3, 1994, 0},  {406, 3, 1996, 0},  {407, 3, 1998, 0},
    {408, 3, 2000, 0},  {409, 3, 2002, 0},  {410, 3, 2004, 0},  {411, 3, 2006, 0},
    {412, 3, 2008, 0},  {413, 3, 2010, 0},  {414, 3, 2012, 0},  {1834, 3, 2014, 0},
    {1835, 3, 2016, 0}, {1836, 3, 2018, 0}, {1837, 3, 2020, 0}, {1838, 3, 2022, 0},
    {1839, 3, 2024, 0}, {1840, 3, 2026, 0}, {1841, 3, 2028, 0}, {1842, 3, 2030, 0},
    {1843, 3, 2032, 0}, {1844, 3, 2034, 0}, {1845, 3, 2036, 0}, {1846, 3, 2038, 0},
    {1847, 3, 2040, 0}, {1848, 3, 2042, 0}, {1849, 3, 2044, 0}, {1850, 3, 2046, 0},
    {1851, 3, 2048, 0}, {1852, 3, 2050, 0}, {1853, 3, 2052, 0}};
// The version, not the length, has to keep these rows from an older DEVMODE: the first of them lie
// at lower offsets than the 0x4003 values, so the bounds check alone would accept them and copy
// undefined bytes.
constexpr EarlyRow kRows1_4004[] = {
    {1296, 8, 1876, 0},   {1297, 8, 1877, 0},   {1298, 8, 1878, 0},   {1299, 8, 1879, 0},
    {1300, 8, 1880, 0},   {1301, 8, 1881, 0},   {351, 3, 1882, 0},    {352, 3, 1884, 0},
    {353, 3, 1886, 0},    {354, 3, 1888, 0},    {355, 3, 1890, 0},    {356, 3, 1892, 0},
    {357, 9, 1896, 92},   {373, 5, 1988, 0},    {1794, 3, 2060, 0},   {1795, 6, 2062, 258},
    {1796, 3, 2320, 0},   {1797, 6, 2322, 82},  {1798, 6, 2404, 166}, {1799, 6, 2570, 522},
    {1800, 3, 3092, 0},   {1801, 3, 3094, 0},   {1802, 3, 3096, 0},   {1803, 3, 3098, 0},
    {376, 3, 3100, 0},    {377, 3, 3102, 0},    {1830, 6, 3104, 258}, {1804, 3, 3362, 0},
    {1805, 6, 3364, 10},  {379, 3, 3374, 0},    {1806, 6, 3376, 58},  {1807, 3, 3434, 0},
    {1808, 3, 3436, 0},   {1809, 3, 3438, 0},   {1810, 3, 3440, 0},   {1811, 3, 3442, 0},
    {1812, 3, 3444, 0},   {1813, 6, 3446, 10},  {1814, 3, 3456, 0},   {1815, 3, 3458, 0},
    {1816, 6, 3460, 120}, {1817, 6, 3580, 42},  {1818, 6, 3622, 42},  {1819, 6, 3664, 82},
    {1820, 6, 3746, 82},  {1821, 6, 3828, 418}, {1822, 6, 4246, 62},  {1823, 6, 4308, 62},
    {374, 6, 4370, 258},  {375, 6, 4628, 258},  {380, 3, 4886, 0},    {381, 3, 4888, 0},
    {382, 3, 4890, 0},    {383, 3, 4892, 0},    {1824, 3, 4894, 0},   {1825, 4, 4896, 0},
    {1826, 4, 4900, 0},   {1827, 4, 4904, 0},   {1828, 4, 4908, 0},   {384, 3, 4912, 0},
    {385, 3, 4914, 0},    {386, 3, 4916, 0},    {387, 3, 4918, 0}};
constexpr EarlyRow kRows1_4005[] = {{435, 6, 4924, 10}, {436, 6, 4934, 10}};
// Layout 2.
constexpr EarlyRow kRows2_5000[] = {
    {1, 6, 0, 64},        {2, 3, 64, 0},       {3, 3, 66, 0},        {4, 3, 68, 0},
    {5, 3, 70, 0},        {6, 5, 72, 0},       {7, 2, 76, 0},        {8, 2, 78, 0},
    {9, 2, 80, 0},        {10, 2, 82, 0},      {11, 2, 84, 0},       {12, 2, 86, 0},
    {13, 2, 88, 0},       {14, 5, 90, 0},      {15, 2, 92, 0},       {16, 2, 94, 0},
    {17, 2, 98, 0},       {18, 2, 100, 0},     {19, 6, 102, 64},     {20, 2, 90, 0},
    {21, 2, 96, 0},       {22, 5, 188, 0},     {23, 5, 192, 0},      {24, 5, 196, 0},
    {25, 5, 200, 0},      {257, 3, 220, 0},    {258, 3, 222, 0},     {259, 6, 224, 64},
    {260, 5, 288, 0},     {261, 5, 292, 0},    {262, 3, 296, 0},     {263, 3, 298, 0},
    {264, 3, 300, 0},     {265, 3, 302, 0},    {266, 3, 304, 0},     {267, 3, 308, 0},
    {268, 3, 310, 0},     {269, 3, 312, 0},    {270, 3, 316, 0},     {271, 3, 318, 0},
    {272, 3, 321, 0},     {273, 5, 324, 0},    {274, 2, 328, 0},     {275, 2, 330, 0},
    {276, 2, 332, 0},     {277, 2, 334, 0},    {278, 2, 336, 0},     {279, 2, 338, 0},
    {280, 2, 340, 0},     {281, 2, 342, 0},    {282, 2, 344, 0},     {283, 2, 346, 0},
    {284, 2, 348, 0},     {285, 2, 350, 0},    {286, 3, 372, 0},     {287, 3, 373, 0},
    {288, 3, 374, 0},     {1832, 6, 376, 258}, {1833, 6, 634, 258},  {291, 3, 892, 0},
    {292, 3, 893, 0},     {293, 3, 894, 0},    {294, 3, 895, 0},     {295, 3, 896, 0},
    {296, 3, 898, 0},     {297, 6, 900, 66},   {298, 6, 900, 66},    {299, 6, 966, 130},
    {300, 3, 1096, 0},    {301, 5, 1100, 0},   {302, 3, 1104, 0},    {303, 3, 1106, 0},
    {304, 9, 1108, 92},   {320, 3, 1200, 0},   {321, 3, 1201, 0},    {322, 3, 1202, 0},
    {323, 3, 1203, 0},    {324, 3, 1204, 0},   {325, 3, 1206, 0},    {326, 3, 1208, 0},
    {327, 3, 1210, 0},    {328, 3, 1212, 0},   {329, 6, 1213, 49},   {330, 3, 1262, 0},
    {331, 3, 1263, 0},    {332, 3, 1264, 0},   {333, 3, 1266, 0},    {334, 3, 1268, 0},
    {335, 3, 1269, 0},    {336, 3, 1270, 0},   {1829, 6, 1272, 256}, {338, 6, 1528, 18},
    {339, 3, 1546, 0},    {340, 6, 1548, 18},  {341, 3, 1566, 0},    {342, 3, 1567, 0},
    {343, 3, 1568, 0},    {344, 3, 1570, 0},   {345, 3, 1572, 0},    {346, 8, 1573, 0},
    {1831, 6, 1574, 50},  {348, 3, 1624, 0},   {349, 3, 1626, 0},    {350, 3, 1628, 0},
    {351, 3, 1630, 0},    {352, 3, 1632, 0},   {353, 3, 1634, 0},    {354, 3, 1636, 0},
    {355, 3, 1638, 0},    {356, 3, 1640, 0},   {357, 9, 1644, 92},   {373, 5, 1736, 0},
    {374, 6, 1798, 258},  {375, 6, 2056, 258}, {376, 3, 2314, 0},    {377, 3, 2315, 0},
    {1830, 6, 2316, 258}, {379, 3, 2574, 0},   {380, 3, 2576, 0},    {381, 3, 2578, 0},
    {382, 3, 2579, 0},    {383, 3, 2580, 0},   {384, 3, 2582, 0},    {385, 3, 2584, 0},
    {386, 3, 2586, 0},    {387, 3, 2587, 0},   {388, 3, 306, 0},     {389, 3, 314, 0},
    {390, 3, 320, 0},     {391, 3, 352, 0},    {392, 5, 356, 0},     {393, 5, 356, 0},
    {394, 5, 356, 0},     {395, 5, 360, 0},    {396, 5, 360, 0},     {397, 5, 360, 0},
    {398, 5, 364, 0},     {399, 5, 364, 0},    {400, 5, 364, 0},     {401, 5, 368, 0},
    {402, 5, 368, 0},     {403, 5, 368, 0},    {404, 3, 1740, 0},    {405, 3, 1741, 0},
    {406, 3, 1742, 0},    {407, 3, 1744, 0},   {408, 3, 1746, 0},    {409, 3, 1748, 0},
    {410, 3, 1750, 0},    {411, 3, 1754, 0},   {412, 3, 1752, 0},    {413, 3, 1753, 0},
    {414, 3, 1756, 0},    {1834, 3, 1758, 0},  {1835, 3, 1760, 0},   {1836, 3, 1762, 0},
    {1837, 3, 1764, 0},   {1838, 3, 1766, 0},  {1839, 3, 1768, 0},   {1840, 3, 1770, 0},
    {1841, 3, 1772, 0},   {1842, 3, 1774, 0},  {1843, 3, 1776, 0},   {1844, 3, 1778, 0},
    {1845, 3, 1780, 0},   {1846, 3, 1782, 0},  {1847, 3, 1784, 0},   {1848, 3, 1786, 0},
    {1849, 3, 1788, 0},   {1850, 3, 1790, 0},  {1851, 3, 1792, 0},   {1852, 3, 1794, 0},
    {1853, 3, 1796, 0},   {435, 6, 2588, 10},  {436, 6, 2598, 10},   {437, 8, 2608, 0},
    {438, 8, 2609, 0},    {439, 8, 2610, 0},   {440, 8, 2611, 0},    {441, 8, 2612, 0},
    {442, 8, 2613, 0},    {443, 8, 2614, 0}};
// Setting 444 is stored from this version on. That is why the finishing code fix-up stops below
// 0x5002: it would overwrite the value copied here with one derived from the older code.
constexpr EarlyRow kRows2_5002[] = {{444, 8, 2620, 0}, {445, 8, 2621, 0}, {446, 8, 2622, 0},
                                    {447, 8, 2623, 0}, {448, 8, 2624, 0}, {449, 8, 2625, 0},
                                    {450, 8, 2626, 0}};

// Rows that apply once the stored version reaches the minimum. A version between two minimums
// takes the lower step: 0x3001 gets the rows up to 0x3000 but not those of 0x3002.
struct EarlyStep {
    WORD minimum;
    std::span<const EarlyRow> rows;
};

// The minimums must ascend, because the copy stops at the first step above the stored version; a
// step out of order would hide those after it. The empty steps for 0x4006 and 0x4007 add no rows,
// so these versions are copied exactly as 0x4005 is.
constexpr EarlyStep kLayout1[] = {
    {0x0100, kRows1_0100}, {0x2000, kRows1_2000}, {0x3000, kRows1_3000}, {0x3002, kRows1_3002},
    {0x4000, kRows1_4000}, {0x4001, kRows1_4001}, {0x4002, kRows1_4002}, {0x4003, kRows1_4003},
    {0x4004, kRows1_4004}, {0x4005, kRows1_4005}, {0x4006, {}},          {0x4007, {}}};
// Layout 2 does not build on layout 1: its first step lists the settings afresh, many at other
// offsets, such as setting 323 at 1203 instead of 1352.
constexpr EarlyStep kLayout2[] = {{0x5000, kRows2_5000}, {0x5001, {}}, {0x5002, kRows2_5002}};

// The range of stored versions, both ends included, that one list of steps describes.
struct EarlyLayout {
    WORD first;
    WORD last;
    std::span<const EarlyStep> steps;
};
// The ranges leave a gap from 0x4008 to 0x4FFF. A version in it, below 0x0100 or above 0x5002 has
// no layout, and its conversion fails.
constexpr EarlyLayout kLayouts[] = {{0x0100, 0x4007, kLayout1}, {0x5000, 0x5002, kLayout2}};

// Evaluated at compile time, so the checks below cost nothing when the driver runs.
constexpr size_t RowCount(std::span<const EarlyStep> steps) {
    size_t n = 0;
    for (const EarlyStep& s : steps)
        n += s.rows.size();
    return n;
}
// The terms follow the steps in order, the empty ones left out. A row lost or added by an edit
// stops the build, but a wrong offset or type passes, since only the number of rows is compared.
static_assert(RowCount(kLayout1) == 100 + 16 + 17 + 16 + 3 + 1 + 2 + 31 + 63 + 2);
static_assert(RowCount(kLayout2) == 182 + 7);

// Clears the low four bits of a model code, so that 0x30 to 0x3F all compare equal to 0x30.
constexpr WORD kFamilyMask = 0xFFF0;

// Bytes of the old DEVMODE; a value that does not lie wholly inside it is absent.
bool At(const EarlyDevmode& early, DWORD offset, DWORD width, const BYTE** p) {
    // The end may touch the length but not pass it: with a length of 1014, two bytes at 1012 are
    // present and two bytes at 1014 are not. On failure the caller's pointer is left untouched.
    if (offset + width > early.length) return false;
    *p = early.bytes + offset;
    return true;
}
// The value is written only on success, so a caller that reuses one variable for several reads
// must test the result before using it. Dword follows the same rule.
bool Word(const EarlyDevmode& early, DWORD offset, WORD* value) {
    const BYTE* p = nullptr;
    if (!At(early, offset, 2, &p)) return false;
    *value = le::Load16(p);
    return true;
}
bool Dword(const EarlyDevmode& early, DWORD offset, DWORD* value) {
    const BYTE* p = nullptr;
    if (!At(early, offset, 4, &p)) return false;
    *value = le::Load32(p);
    return true;
}

// Bytes a value takes up in the old DEVMODE. Types not named here count as four bytes, so a new
// type of another width needs a case of its own, or its row would read the wrong bytes.
DWORD Width(WORD type, WORD size) {
    switch (type) {
        case kDdmInt16:
        case kDdmUint16:
            return 2;
        case kDdmByte:
            return 1;
        case kDdmText:
        case kDdmFont:
            return size;
        default:
            return 4;
    }
}

// Callers put this call to the left of their running result in an && chain, which makes the write
// happen even after an earlier one has failed.
bool Write(void* container, WORD ddmid, WORD type, DWORD value) {
    return Ddm_SetValueOfType(container, nullptr, ddmid, type, value) == kDdmOk;
}

// Copies one stored value into the container. A value past the end of the DEVMODE counts as
// success, because the container already holds its default; false means that the settings layer
// refused the value.
bool WriteRow(const EarlyRow& row, const EarlyDevmode& early, void* container) {
    const DWORD width = Width(row.type, row.size);
    const BYTE* p = nullptr;
    if (!At(early, row.offset, width, &p)) return true;  // not stored: the default stays
    if (row.type == kDdmText) {
        // Old texts need not end inside their field; the copy always does.
        auto text = std::make_unique<WCHAR[]>(width / 2 + 1);
        // Only whole characters are copied. An odd size loses its last byte: 49 bytes give 24
        // characters, or 48 bytes, and the buffer has 25 places so that the terminator fits even
        // when the field is full.
        std::memcpy(text.get(), p, width / 2 * 2);
        int chars = 0;
        while (chars < static_cast<int>(width / 2) && text[chars] != 0)
            ++chars;
        text[chars] = 0;
        const WCHAR* value = text.get();
        // The length is in bytes and includes the terminator, so an empty text is passed as 2.
        // Texts and fonts are handed over as the address of a pointer, numbers as the address of
        // the value itself.
        return Ddm_SetValue(row.ddmid, container, nullptr, row.type, (chars + 1) * 2, &value) ==
               kDdmOk;
    }
    if (row.type == kDdmFont) {
        const void* value = p;
        return Ddm_SetValue(row.ddmid, container, nullptr, row.type, width, &value) == kDdmOk;
    }
    // Clearing all eight bytes first leaves the upper ones zero after a narrower copy. The low
    // bytes come first on Windows, so a stored byte 5 becomes the number 5. Negative numbers are
    // not sign-extended; the width passed along tells how much of the value counts.
    ULONGLONG value = 0;
    std::memcpy(&value, p, width);
    return Ddm_SetValue(row.ddmid, container, nullptr, row.type, width, &value) == kDdmOk;
}

// Finds the layout by range, not by exact version, so an unlisted number inside a range, such as
// 0x2500, is still accepted and takes the steps below it.
const EarlyLayout* LayoutOf(WORD version) {
    for (const EarlyLayout& layout : kLayouts)
        if (version >= layout.first && version <= layout.last) return &layout;
    return nullptr;
}

// Reads the code from the model's default for that setting, which the per-model configuration can
// override. False means that no default could be had, and the layout 1 fix-ups then fail.
bool ModelCode(ModelHandle* model, WORD* code) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetDefault(model, setting::kModelCode, &type, &size, &slot) != kDefaultFound)
        return false;
    *code = static_cast<WORD>(slot);
    return true;
}

// True does not prove that the value changed: when no default can be obtained, Ddm_ResetToDefault
// also returns 1 and the container keeps what it had. False means that a default was found but
// could not be written.
bool Reset(ModelHandle* model, void* container, WORD ddmid) {
    return Ddm_ResetToDefault(model, container, ddmid, nullptr) == 1;
}

// Old finishing codes → setting 444; codes not listed keep the value it has.
struct CodeMap {
    WORD from;
    BYTE to;
};
// Each old code appears once, so at most one entry applies. The new numbers are not a plain shift:
// 11 becomes 12, but 12 becomes 15 and 19 becomes 1. Codes such as 14, 16 and 17 have no entry.
constexpr CodeMap kFinishingCodes[] = {{2, 3},   {3, 4},   {4, 5},  {5, 6},   {6, 7},
                                       {7, 8},   {8, 9},   {9, 10}, {10, 11}, {11, 12},
                                       {12, 15}, {13, 16}, {15, 2}, {18, 17}, {19, 1}};

// Settings 438 and 440 have no row in layout 1, so for those DEVMODEs they are taken from the
// printer's own record. A printer that cannot be opened or whose record cannot be loaded is no
// error, and the two settings keep their defaults.
bool CopyPrinterLevel(ModelHandle* model, void* container, const WCHAR* printerName) {
    // Read access is enough to take the values over; without a store there is nothing to read.
    const UpgradePrinterStore* store = Dmv_GetUpgradePrinterStore();
    if (!store) return true;
    UpgradePrinter printer(printerName);
    if (!printer.handle()) return true;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[kPrinterDataRecordSize]());
    // Unlike a printer that cannot be read, a failed allocation makes the conversion fail.
    if (!record) return false;
    if (store->loadPrinterData(printer.handle(), model, record.get()) != 1) return true;
    // Each pair names the setting in the printer's record, then the one in the container. The
    // sources belong to the 0x1401 to 0x1453 group of the defaults table, which is kept in printer
    // data and not in the DEVMODE.
    constexpr std::pair<WORD, WORD> kPairs[] = {{5135, 440}, {5132, 438}};
    for (auto [from, to] : kPairs) {
        // The target is a single byte, so only the low eight bits of the number are kept: 0x0102
        // would arrive as 2.
        LONG value = 0;
        if (Ddm_GetInt(from, nullptr, record.get(), &value) != 1 ||
            !Write(container, to, kDdmByte, static_cast<BYTE>(value)))
            return false;
    }
    return true;
}

}  // namespace

// Expects a container already filled with defaults, since absent values are skipped and leave what
// is there. It returns 0 for a version without a layout or at the first refused write; the rows
// before that one stay written, so a caller must drop the container on failure.
int Dmv_CopyEarlyLayout(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                        void* container) {
    const WORD v = storedInfo.privateVersion;
    const EarlyLayout* layout = LayoutOf(v);
    if (!layout) return 0;
    for (const EarlyStep& step : layout->steps) {
        if (step.minimum > v) break;
        for (const EarlyRow& row : step.rows)
            if (!WriteRow(row, early, container)) return 0;
    }
    return 1;
}

// Corrects values whose meaning changed between layout 1 versions. It runs after the rows are
// copied and reads the old bytes again, because the container already holds the plain copies it
// replaces. A failure is remembered while later steps still run, and any failure gives 0 at the
// end.
int Dmv_UpgradeLayout1Steps(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                            void* container, ModelHandle* model, const WCHAR* printerName) {
    const WORD v = storedInfo.privateVersion;
    bool ok = true;
    WORD x = 0;
    DWORD d = 0;
    // In 0x0100 this word is a code, not a count: 1 and 2 become 2, 3 to 6 become 4, and 0 or
    // anything above 6 becomes 1. A stored 5, for example, ends as 4.
    if (v == 0x0100 && Word(early, 308, &x))
        ok = Write(container, setting::kNupCount, kDdmUint16,
                   x == 0 || x > 6 ? 1
                   : x <= 2        ? 2
                                   : 4) &&
             ok;
    if (v == 0x0100 && Word(early, 342, &x) && x == 2)
        ok = Write(container, setting::kColorMode, kDdmUint16, 0) && ok;
    // Only 0x2000 gives the grid and the layout in one word. A nonzero word is the grid itself and
    // switches the page layout to 1; zero switches it to 0 but still stores the grid 0x0202, so
    // that the grid does not become 0.
    if (v == 0x2000 && Word(early, 1014, &x)) {
        if (x != 0)
            ok = Write(container, setting::kLayoutGrid, kDdmUint16, x) &&
                 Write(container, setting::kPageLayout, kDdmUint16, 1) && ok;
        else
            ok = Write(container, setting::kLayoutGrid, kDdmUint16, 0x0202) &&
                 Write(container, setting::kPageLayout, kDdmUint16, 0) && ok;
    }
    if (v <= 0x3002) {
        // Nearest multiple of ten, a half going up.
        auto round = [&](WORD ddmid, DWORD offset) {
            // A missing word counts as done and leaves the default in place. In integer division
            // 14 gives 19 / 10 * 10 = 10, while 15 gives 20.
            WORD w = 0;
            return !Word(early, offset, &w) ||
                   Write(container, ddmid, kDdmUint16, (w + 5) / 10 * 10);
        };
        // The value at 1364 exists only from 0x3000 on. The version test keeps an older DEVMODE
        // from having whatever lies at that offset taken for it.
        ok = (round(setting::kBindingMarginA, 324) && round(setting::kBindingMarginB, 326) &&
              (v < 0x3000 || round(setting::kBookletCreep, 1364))) &&
             ok;
        // No row covers the dword at 316, so this is the only place where its value is carried
        // over. Any nonzero number becomes 1.
        if (Dword(early, 316, &d))
            ok = Write(container, setting::kDestinationInput331, kDdmUint16, d != 0 ? 1 : 0) && ok;
        // Written without looking at the stored bytes, so every version up to 0x3002 ends with 0
        // here.
        ok = Write(container, setting::kOutsideEngineMode, kDdmUint16, 0) && ok;
        if (Word(early, 346, &x))
            ok = Write(container, 390, kDdmUint16, x == 3 || x == 5 ? 0 : x) && ok;
        // Code 1 stands for 150 and code 8 for 200. Any other number has no counterpart and makes
        // the whole conversion fail, but a missing word does not.
        if (Word(early, 344, &x))
            ok = (x == 1 || x == 8) &&
                 Write(container, setting::kPatternScale, kDdmUint16, x == 1 ? 150 : 200) && ok;
    }
    // For 0x4003 the reset of the same setting further down comes later and replaces this 15
    // whenever the model has a default, so the order of the two steps matters.
    if (v >= 0x4000 && v <= 0x4003 && Word(early, 88, &x) && x == 263)
        ok = Write(container, setting::kDefaultSource, kDdmInt16, 15) && ok;
    if (v < 0x4005 && Dword(early, 304, &d))
        ok = Write(container, setting::kCollate, kDdmInt16, d != 0 ? 1 : 0) && ok;
    // In these versions a stored 3 becomes 0 and other numbers pass unchanged. The grey setting is
    // cleared together with the mode, and only if the mode could be written.
    if (v >= 0x4000 && v <= 0x4002 && Word(early, 342, &x))
        ok = Write(container, setting::kColorMode, kDdmUint16, x == 3 ? 0 : x) &&
             Write(container, setting::kNearGreyIsGrey, kDdmFlag32, 0) && ok;
    // 0x4007 keeps its stored value, and so does 0x4004 from layout id 0x180A on; 0x4004 with id
    // 0x1809 is still reset.
    if (v < 0x4007 && !(v == 0x4004 && storedInfo.layoutId >= 0x180A))
        ok = Reset(model, container, setting::kScaleInUse) && ok;
    if (v < 0x4000 || v == 0x4003) {
        const bool reset = Reset(model, container, setting::kDefaultSource);
        ok = reset && ok;
        // The tray is reset only for this one stored number, and only after the source reset has
        // succeeded.
        if (reset && Word(early, 310, &x) && x == 0x0102)
            ok = Reset(model, container, setting::kInputTray) && ok;
    }
    WORD code = 0;
    const bool haveCode = ModelCode(model, &code);
    if (haveCode && (code & kFamilyMask) == 0x10)
        ok = Reset(model, container, setting::kImageDownSampling) && ok;
    // Without a model code the result is a failure, yet the printer's values below are still taken
    // over. The 0x30 family has no version test: any layout 1 DEVMODE with 0x0101 at 344 gets
    // image mode 1.
    if (!haveCode)
        ok = false;
    else if ((code & kFamilyMask) == 0x30 && Word(early, 344, &x) && x == 0x0101)
        ok = Write(container, setting::kImageMode, kDdmUint16, 1) && ok;
    ok = CopyPrinterLevel(model, container, printerName) && ok;
    return ok ? 1 : 0;
}

// Fix-ups shared by both layouts, followed by saving the device settings. For layout 1 it must
// come after that layout's own steps. The layout number picks the offsets, so it has to match the
// stored version.
int Dmv_UpgradeEarlyCommon(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                           void* container, int layout, ModelHandle* model,
                           const WCHAR* printerName) {
    const WORD v = storedInfo.privateVersion;
    if (v < 0x5002) {
        DWORD word = 0;
        // The same fact is stored differently: layout 1 uses a whole dword, where any nonzero
        // number counts, and layout 2 uses bit 0x200 of the dword at 288. Either becomes 2 when
        // set and 0 when clear; if the dword is missing, nothing is written.
        const bool haveFlag = layout == 1 ? Dword(early, 1348, &word) : Dword(early, 288, &word);
        const bool set = layout == 1 ? word != 0 : (word & 0x200) != 0;
        if (haveFlag && !Write(container, setting::kSignatureMode, kDdmByte, set ? 2 : 0)) return 0;
        WORD x = 0;
        const BYTE* p = nullptr;
        // Layout 2 keeps the sheet count in one byte, so it is read through At; reading a word
        // would mix in the byte of the next setting. The pointer is used only when the read
        // succeeded and is null otherwise.
        bool have = layout == 1 ? Word(early, 1352, &x) : At(early, 1203, 1, &p);
        if (have && layout == 2) x = *p;
        // Limits the count to 20: a stored 25 becomes 20, while 20 or less needs no write because
        // the copied value already stands.
        if (have && x > 20 && !Write(container, setting::kSignatureSheets, kDdmUint16, 20))
            return 0;
        // Here x may still hold the sheet count if the word is missing, which is why the loop
        // tests have before comparing codes.
        have = Word(early, layout == 1 ? 312 : 304, &x);
        for (const CodeMap& m : kFinishingCodes)
            if (have && m.from == x &&
                !Write(container, setting::kDestinationSelector, kDdmByte, m.to))
                return 0;
    }
    // The old DEVMODE carried the device settings; they become the printer's, where the user
    // may write them.
    const UpgradePrinterStore* store = Dmv_GetUpgradePrinterStore();
    if (!store) return 1;
    UpgradePrinter printer(printerName);
    // A user without write access still gets the converted DEVMODE; only the printer's record
    // stays unchanged. The save has to come last, since it takes the device settings from the part
    // of the container behind the driver's DEVMODE, after the corrections have been made.
    if (!printer.writable()) return 1;
    // A failed save leaves the printer's record as it was; the DEVMODE is converted alike.
    store->saveDeviceRecord(printer.handle(), model,
                            static_cast<BYTE*>(container) + kDriverDevmodeSize);
    return 1;
}

// Runs the stages in a fixed order: defaults, copied rows, size fields, layout 1 fix-ups, common
// fix-ups. Each relies on the one before, and the first failure ends the conversion with 0,
// leaving the container partly filled.
int Dmv_ConvertEarlyDevmode(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                            const DevmodeVersionInfo& intermediateInfo, void* container,
                            const WCHAR* printerName, ModelHandle* model) {
    // The fill clears the container and must come first; done later it would wipe out the copied
    // values.
    if (!container || Ddm_FillDefaults(model, container, nullptr, printerName) != 1) return 0;
    if (Dmv_CopyEarlyLayout(storedInfo, early, container) != 1) return 0;
    // The rows have just copied dmSize and dmDriverExtra of the old DEVMODE, at offsets 68 and 70.
    // They must be replaced after the copy, or the result would describe itself with the old
    // lengths.
    if (!Write(container, setting::kDevmodeSize, kDdmUint16, intermediateInfo.dmSize) ||
        !Write(container, setting::kDriverExtra, kDdmUint16, intermediateInfo.dmDriverExtra))
        return 0;
    const WORD v = storedInfo.privateVersion;
    // A single comparison is enough, because the copy has already refused versions outside both
    // ranges, including those between 0x4007 and 0x5000.
    const int layout = v <= 0x4007 ? 1 : 2;
    if (layout == 1 &&
        Dmv_UpgradeLayout1Steps(storedInfo, early, container, model, printerName) != 1)
        return 0;
    return Dmv_UpgradeEarlyCommon(storedInfo, early, container, layout, model, printerName);
}
