// Data of the setting identifier table: 819 descriptors in 12 rows, the flag masks and the
// DMAID pairs, with compile-time checks of counts, order and bounds. One wrong offset here
// corrupts stored settings in every library that shares the records, hence the checks.
// Row 10 keeps its own storage order; walks over all settings depend on it.
#include "setting_table.h"

#include <array>

namespace {

constexpr DdmidDescriptor D(std::uint16_t id, std::uint16_t type, std::uint16_t reported,
                            std::uint64_t offset, std::uint32_t size = 0) {
    return DdmidDescriptor{Ddmid{id}, type, reported, 0, offset, size, 0};
}
constexpr DdmidDescriptor kEnd{};

// clang-format off

// Row 0: 0x0101-0x012f, 45 descriptors.
constexpr DdmidDescriptor kRow0[] = {
    D(0x0101, kDdmUint16,  0,            220),
    D(0x0102, kDdmUint16,  0,            222),
    D(0x0103, kDdmText,    0,            224,  64),
    D(0x0104, kDdmUint32,  0,            288),
    D(0x0105, kDdmUint32,  0,            292),
    D(0x0106, kDdmUint16,  0,            296),
    D(0x0107, kDdmUint16,  0,            298),
    D(0x0108, kDdmByte,    kDdmUint16,   300),
    D(0x0109, kDdmUint16,  0,            302),
    D(0x010a, kDdmUint16,  0,            304),
    D(0x010b, kDdmByte,    kDdmUint16,   308),
    D(0x010c, kDdmUint16,  0,            310),
    D(0x010d, kDdmUint16,  0,            312),
    D(0x010e, kDdmByte,    kDdmUint16,   316),
    D(0x010f, kDdmUint16,  0,            318),
    D(0x0110, kDdmByte,    kDdmUint16,   321),
    D(0x0111, kDdmUint32,  0,            324),
    D(0x0112, kDdmInt16,   0,            328),
    D(0x0113, kDdmInt16,   0,            330),
    D(0x0114, kDdmInt16,   0,            332),
    D(0x0115, kDdmInt16,   0,            334),
    D(0x0116, kDdmInt16,   0,            336),
    D(0x0117, kDdmInt16,   0,            338),
    D(0x0118, kDdmInt16,   0,            340),
    D(0x0119, kDdmInt16,   0,            342),
    D(0x011a, kDdmInt16,   0,            344),
    D(0x011b, kDdmInt16,   0,            346),
    D(0x011c, kDdmInt16,   0,            348),
    D(0x011d, kDdmInt16,   0,            350),
    D(0x011e, kDdmByte,    kDdmUint16,   372),
    D(0x011f, kDdmByte,    kDdmUint16,   373),
    D(0x0120, kDdmByte,    kDdmUint16,   374),
    D(0x0123, kDdmByte,    kDdmUint16,   375),
    D(0x0124, kDdmByte,    kDdmUint16,   376),
    D(0x0125, kDdmByte,    kDdmUint16,   377),
    D(0x0126, kDdmByte,    kDdmUint16,   378),
    D(0x0127, kDdmByte,    kDdmUint16,   379),
    D(0x0128, kDdmUint16,  0,            380),
    D(0x0129, kDdmText,    0,            382,  66),
    D(0x012a, kDdmText,    0,            382,  66),
    D(0x012b, kDdmText,    0,            448, 130),
    D(0x012c, kDdmByte,    kDdmUint16,   578),
    D(0x012d, kDdmUint32,  0,            580),
    D(0x012e, kDdmByte,    kDdmUint16,   584),
    D(0x012f, kDdmUint16,  0,            586),
    kEnd,
};

// Row 1: 0x0130-0x015f, 46 descriptors.
constexpr DdmidDescriptor kRow1[] = {
    D(0x0130, kDdmFont,    0,            588,  92),
    D(0x0131, kDdmText,    0,            616,  64),
    D(0x0132, kDdmLong32,  0,            588),
    D(0x0133, kDdmLong32,  0,            604),
    D(0x0134, kDdmByte,    0,            608),
    D(0x0135, kDdmLong32,  0,            596),
    D(0x0136, kDdmLong32,  0,            600),
    D(0x0137, kDdmLong32,  0,            596),
    D(0x0138, kDdmByte,    0,            609),
    D(0x0139, kDdmByte,    0,            610),
    D(0x013a, kDdmByte,    0,            611),
    D(0x013b, kDdmByte,    0,            612),
    D(0x013c, kDdmByte,    0,            613),
    D(0x013d, kDdmByte,    0,            614),
    D(0x013e, kDdmByte,    0,            615),
    D(0x013f, kDdmLong32,  0,            592),
    D(0x0140, kDdmByte,    kDdmUint16,   680),
    D(0x0141, kDdmByte,    kDdmUint16,   681),
    D(0x0142, kDdmByte,    kDdmUint16,   682),
    D(0x0143, kDdmByte,    kDdmUint16,   683),
    D(0x0144, kDdmUint16,  0,            684),
    D(0x0145, kDdmByte,    kDdmUint16,   686),
    D(0x0146, kDdmUint16,  0,            688),
    D(0x0147, kDdmUint16,  0,            690),
    D(0x0148, kDdmByte,    kDdmUint16,   692),
    D(0x0149, kDdmText,    0,            693,  49),
    D(0x014a, kDdmByte,    kDdmUint16,   742),
    D(0x014b, kDdmByte,    kDdmUint16,   743),
    D(0x014c, kDdmByte,    kDdmUint16,   744),
    D(0x014d, kDdmUint16,  0,            746),
    D(0x014e, kDdmByte,    kDdmUint16,   748),
    D(0x014f, kDdmByte,    kDdmUint16,   749),
    D(0x0150, kDdmByte,    kDdmUint16,   750),
    D(0x0152, kDdmText,    0,            752,  18),
    D(0x0153, kDdmByte,    kDdmUint16,   770),
    D(0x0154, kDdmText,    0,            772,  18),
    D(0x0155, kDdmByte,    kDdmUint16,   790),
    D(0x0156, kDdmByte,    kDdmUint16,   791),
    D(0x0157, kDdmByte,    kDdmUint16,   792),
    D(0x0158, kDdmUint16,  0,            794),
    D(0x0159, kDdmByte,    kDdmUint16,   796),
    D(0x015a, kDdmByte,    0,            797),
    D(0x015c, kDdmUint16,  0,            798),
    D(0x015d, kDdmUint16,  0,            800),
    D(0x015e, kDdmUint16,  0,            802),
    D(0x015f, kDdmUint16,  0,            804),
    kEnd,
};

// Row 2: 0x0160-0x018f, 47 descriptors.
constexpr DdmidDescriptor kRow2[] = {
    D(0x0160, kDdmUint16,  0,            806),
    D(0x0161, kDdmUint16,  0,            808),
    D(0x0162, kDdmUint16,  0,            810),
    D(0x0163, kDdmUint16,  0,            812),
    D(0x0164, kDdmUint16,  0,            814),
    D(0x0165, kDdmFont,    0,            816,  92),
    D(0x0166, kDdmText,    0,            844,  64),
    D(0x0167, kDdmLong32,  0,            816),
    D(0x0168, kDdmLong32,  0,            832),
    D(0x0169, kDdmByte,    0,            836),
    D(0x016a, kDdmLong32,  0,            824),
    D(0x016b, kDdmLong32,  0,            828),
    D(0x016c, kDdmLong32,  0,            824),
    D(0x016d, kDdmByte,    0,            837),
    D(0x016e, kDdmByte,    0,            838),
    D(0x016f, kDdmByte,    0,            839),
    D(0x0170, kDdmByte,    0,            840),
    D(0x0171, kDdmByte,    0,            841),
    D(0x0172, kDdmByte,    0,            842),
    D(0x0173, kDdmByte,    0,            843),
    D(0x0174, kDdmLong32,  0,            820),
    D(0x0175, kDdmUint32,  0,            908),
    D(0x0176, kDdmText,    0,            930, 258),
    D(0x0177, kDdmText,    0,           1188, 258),
    D(0x0178, kDdmByte,    kDdmUint16,  1446),
    D(0x0179, kDdmByte,    kDdmUint16,  1447),
    D(0x017b, kDdmByte,    kDdmUint16,  1448),
    D(0x017c, kDdmUint16,  0,           1450),
    D(0x017d, kDdmByte,    kDdmUint16,  1452),
    D(0x017e, kDdmByte,    kDdmUint16,  1453),
    D(0x017f, kDdmByte,    kDdmUint16,  1454),
    D(0x0180, kDdmUint16,  0,           1456),
    D(0x0181, kDdmUint16,  0,           1458),
    D(0x0182, kDdmByte,    kDdmUint16,  1460),
    D(0x0183, kDdmByte,    kDdmUint16,  1461),
    D(0x0184, kDdmUint16,  0,            306),
    D(0x0185, kDdmUint16,  0,            314),
    D(0x0186, kDdmByte,    kDdmUint16,   320),
    D(0x0187, kDdmByte,    kDdmUint16,   352),
    D(0x0188, kDdmUint32,  0,            356),
    D(0x0189, kDdmUint32,  0,            356),
    D(0x018a, kDdmUint32,  0,            356),
    D(0x018b, kDdmUint32,  0,            360),
    D(0x018c, kDdmUint32,  0,            360),
    D(0x018d, kDdmUint32,  0,            360),
    D(0x018e, kDdmUint32,  0,            364),
    D(0x018f, kDdmUint32,  0,            364),
    kEnd,
};

// Row 3: 0x0190-0x01bf, 28 descriptors.
constexpr DdmidDescriptor kRow3[] = {
    D(0x0190, kDdmUint32,  0,            364),
    D(0x0191, kDdmUint32,  0,            368),
    D(0x0192, kDdmUint32,  0,            368),
    D(0x0193, kDdmUint32,  0,            368),
    D(0x0194, kDdmByte,    kDdmUint16,   912),
    D(0x0195, kDdmByte,    kDdmUint16,   913),
    D(0x0196, kDdmByte,    kDdmUint16,   914),
    D(0x0197, kDdmUint16,  0,            916),
    D(0x0198, kDdmUint16,  0,            918),
    D(0x0199, kDdmUint16,  0,            920),
    D(0x019a, kDdmUint16,  0,            922),
    D(0x019b, kDdmUint16,  0,            926),
    D(0x019c, kDdmByte,    kDdmUint16,   924),
    D(0x019d, kDdmByte,    kDdmUint16,   925),
    D(0x019e, kDdmUint16,  0,            928),
    D(0x01b3, kDdmText,    0,           1462,  10),
    D(0x01b4, kDdmText,    0,           1472,  10),
    D(0x01b5, kDdmByte,    0,           1482),
    D(0x01b6, kDdmByte,    0,           1483),
    D(0x01b7, kDdmByte,    0,           1484),
    D(0x01b8, kDdmByte,    0,           1485),
    D(0x01b9, kDdmByte,    0,           1486),
    D(0x01ba, kDdmByte,    0,           1487),
    D(0x01bb, kDdmByte,    0,           1488),
    D(0x01bc, kDdmByte,    0,           1489),
    D(0x01bd, kDdmByte,    0,           1490),
    D(0x01be, kDdmByte,    0,           1491),
    D(0x01bf, kDdmByte,    0,           1492),
    kEnd,
};

// Row 4: 0x01c0-0x01d3, 20 descriptors.
constexpr DdmidDescriptor kRow4[] = {
    D(0x01c0, kDdmByte,    0,           1493),
    D(0x01c1, kDdmByte,    0,           1494),
    D(0x01c2, kDdmByte,    0,           1495),
    D(0x01c3, kDdmByte,    0,           1500),
    D(0x01c4, kDdmByte,    0,           1501),
    D(0x01c5, kDdmUint16,  0,           1502),
    D(0x01c6, kDdmByte,    0,           1506),
    D(0x01c7, kDdmByte,    0,           1507),
    D(0x01c8, kDdmByte,    kDdmUint16,  1504),
    D(0x01c9, kDdmByte,    0,           1505),
    D(0x01ca, kDdmByte,    0,           1508),
    D(0x01cb, kDdmByte,    0,           1509),
    D(0x01cc, kDdmInt16,   0,           1510),
    D(0x01cd, kDdmInt16,   0,           1512),
    D(0x01ce, kDdmUint32,  0,           1516),
    D(0x01cf, kDdmByte,    0,           1524),
    D(0x01d0, kDdmByte,    0,           1532),
    D(0x01d1, kDdmByte,    0,           1540),
    D(0x01d2, kDdmByte,    0,           1548),
    D(0x01d3, kDdmByte,    0,           1549),
    kEnd,
};

// Row 5: 0x0501-0x0560, 96 descriptors.
constexpr DdmidDescriptor kRow5[] = {
    D(0x0501, kDdmFlag32,  0,            288),
    D(0x0502, kDdmFlag32,  0,            288),
    D(0x0503, kDdmFlag32,  0,            288),
    D(0x0504, kDdmFlag32,  kDdmUint32,   288),
    D(0x0505, kDdmFlag32,  0,            288),
    D(0x0506, kDdmFlag32,  0,            288),
    D(0x0507, kDdmFlag32,  0,            288),
    D(0x0508, kDdmFlag32,  0,            288),
    D(0x0509, kDdmFlag32,  0,            288),
    D(0x050a, kDdmFlag32,  0,            288),
    D(0x050b, kDdmFlag32,  0,            288),
    D(0x050c, kDdmFlag32,  0,            288),
    D(0x050d, kDdmFlag32,  0,            288),
    D(0x050e, kDdmFlag32,  0,            288),
    D(0x050f, kDdmFlag32,  0,            288),
    D(0x0510, kDdmFlag32,  kDdmByte,     288),
    D(0x0511, kDdmFlag32,  kDdmByte,     288),
    D(0x0512, kDdmFlag32,  kDdmByte,     288),
    D(0x0513, kDdmFlag32,  kDdmByte,     288),
    D(0x0514, kDdmFlag32,  kDdmByte,     288),
    D(0x0515, kDdmFlag32,  kDdmByte,     288),
    D(0x0516, kDdmFlag32,  kDdmByte,     288),
    D(0x0517, kDdmFlag32,  0,            288),
    D(0x0518, kDdmFlag32,  0,            288),
    D(0x0519, kDdmFlag32,  0,            288),
    D(0x051a, kDdmFlag32,  0,            288),
    D(0x051b, kDdmFlag32,  0,            288),
    D(0x051c, kDdmFlag32,  0,            288),
    D(0x051d, kDdmFlag32,  0,            288),
    D(0x051e, kDdmFlag32,  0,            288),
    D(0x051f, kDdmFlag32,  0,            288),
    D(0x0520, kDdmFlag32,  0,            288),
    D(0x0521, kDdmFlag32,  0,            292),
    D(0x0522, kDdmFlag32,  0,            292),
    D(0x0523, kDdmFlag32,  0,            292),
    D(0x0524, kDdmFlag32,  0,            292),
    D(0x0525, kDdmFlag32,  0,            292),
    D(0x0526, kDdmFlag32,  0,            292),
    D(0x0527, kDdmFlag32,  0,            292),
    D(0x0528, kDdmFlag32,  0,            292),
    D(0x0529, kDdmFlag32,  0,            292),
    D(0x052a, kDdmFlag32,  kDdmUint16,   292),
    D(0x052b, kDdmFlag32,  0,            292),
    D(0x052c, kDdmFlag32,  0,            292),
    D(0x052d, kDdmFlag32,  0,            292),
    D(0x052e, kDdmFlag32,  0,            292),
    D(0x052f, kDdmFlag32,  0,            292),
    D(0x0530, kDdmFlag32,  0,            292),
    D(0x0531, kDdmFlag32,  0,            292),
    D(0x0532, kDdmFlag32,  0,            292),
    D(0x0533, kDdmFlag32,  0,            292),
    D(0x0534, kDdmFlag32,  kDdmUint16,   292),
    D(0x0535, kDdmFlag32,  0,            292),
    D(0x0536, kDdmFlag32,  0,            292),
    D(0x0537, kDdmFlag32,  0,            292),
    D(0x0538, kDdmFlag32,  0,            292),
    D(0x0539, kDdmFlag32,  0,            292),
    D(0x053a, kDdmFlag32,  0,            292),
    D(0x053b, kDdmFlag32,  0,            292),
    D(0x053c, kDdmFlag32,  0,            292),
    D(0x053d, kDdmFlag32,  0,            292),
    D(0x053e, kDdmFlag32,  0,            292),
    D(0x053f, kDdmFlag32,  0,            292),
    D(0x0540, kDdmFlag32,  0,            292),
    D(0x0541, kDdmFlag32,  0,           1516),
    D(0x0542, kDdmFlag32,  0,           1516),
    D(0x0543, kDdmFlag32,  0,           1516),
    D(0x0544, kDdmFlag32,  0,           1516),
    D(0x0545, kDdmFlag32,  0,           1516),
    D(0x0546, kDdmFlag32,  0,           1516),
    D(0x0547, kDdmFlag32,  0,           1516),
    D(0x0548, kDdmFlag32,  0,           1516),
    D(0x0549, kDdmFlag32,  0,           1516),
    D(0x054a, kDdmFlag32,  0,           1516),
    D(0x054b, kDdmFlag32,  0,           1516),
    D(0x054c, kDdmFlag32,  0,           1516),
    D(0x054d, kDdmFlag32,  0,           1516),
    D(0x054e, kDdmFlag32,  0,           1516),
    D(0x054f, kDdmFlag32,  0,           1516),
    D(0x0550, kDdmFlag32,  0,           1516),
    D(0x0551, kDdmFlag32,  0,           1516),
    D(0x0552, kDdmFlag32,  0,           1516),
    D(0x0553, kDdmFlag32,  0,           1516),
    D(0x0554, kDdmFlag32,  0,           1516),
    D(0x0555, kDdmFlag32,  0,           1516),
    D(0x0556, kDdmFlag32,  0,           1516),
    D(0x0557, kDdmFlag32,  0,           1516),
    D(0x0558, kDdmFlag32,  0,           1516),
    D(0x0559, kDdmFlag32,  0,           1516),
    D(0x055a, kDdmFlag32,  0,           1516),
    D(0x055b, kDdmFlag32,  0,           1516),
    D(0x055c, kDdmFlag32,  0,           1516),
    D(0x055d, kDdmFlag32,  0,           1516),
    D(0x055e, kDdmFlag32,  0,           1516),
    D(0x055f, kDdmFlag32,  0,           1516),
    D(0x0560, kDdmFlag32,  0,           1516),
    kEnd,
};

// Row 6: 0x0701-0x0749, 73 descriptors.
constexpr DdmidDescriptor kRow6[] = {
    D(0x0701, kDdmUint16,  0,              0),
    D(0x0702, kDdmUint16,  0,              2),
    D(0x0703, kDdmText,    0,              4, 258),
    D(0x0704, kDdmUint16,  0,            262),
    D(0x0705, kDdmText,    0,            264,  82),
    D(0x0706, kDdmText,    0,            346, 166),
    D(0x0707, kDdmText,    0,            512, 522),
    D(0x0708, kDdmUint16,  0,           1034),
    D(0x0709, kDdmUint16,  0,           1036),
    D(0x070a, kDdmUint16,  0,           1038),
    D(0x070b, kDdmUint16,  0,           1040),
    D(0x070c, kDdmUint16,  0,           1042),
    D(0x070d, kDdmText,    0,           1044,  10),
    D(0x070e, kDdmText,    0,           1054,  58),
    D(0x070f, kDdmUint16,  0,           1112),
    D(0x0710, kDdmUint16,  0,           1114),
    D(0x0711, kDdmUint16,  0,           1116),
    D(0x0712, kDdmUint16,  0,           1118),
    D(0x0713, kDdmUint16,  0,           1120),
    D(0x0714, kDdmUint16,  0,           1122),
    D(0x0715, kDdmText,    0,           1124,  10),
    D(0x0716, kDdmUint16,  0,           1134),
    D(0x0717, kDdmUint16,  0,           1136),
    D(0x0718, kDdmText,    0,           1138, 120),
    D(0x0719, kDdmText,    0,           1258,  42),
    D(0x071a, kDdmText,    0,           1300,  42),
    D(0x071b, kDdmText,    0,           1342,  82),
    D(0x071c, kDdmText,    0,           1424,  82),
    D(0x071d, kDdmText,    0,           1506, 418),
    D(0x071e, kDdmText,    0,           1924,  62),
    D(0x071f, kDdmText,    0,           1986,  62),
    D(0x0720, kDdmUint16,  0,           2048),
    D(0x0721, kDdmInt32,   0,           2052),
    D(0x0722, kDdmInt32,   0,           2056),
    D(0x0723, kDdmInt32,   0,           2060),
    D(0x0724, kDdmInt32,   0,           2064),
    D(0x0725, kDdmText,    0,           2072, 256),
    D(0x0726, kDdmText,    0,           2328, 258),
    D(0x0727, kDdmText,    0,           2586,  50),
    D(0x0728, kDdmText,    0,           2636, 258),
    D(0x0729, kDdmText,    0,           2894, 258),
    D(0x072a, kDdmUint16,  0,           3152),
    D(0x072b, kDdmUint16,  0,           3154),
    D(0x072c, kDdmUint16,  0,           3156),
    D(0x072d, kDdmUint16,  0,           3158),
    D(0x072e, kDdmUint16,  0,           3160),
    D(0x072f, kDdmUint16,  0,           3162),
    D(0x0730, kDdmUint16,  0,           3164),
    D(0x0731, kDdmUint16,  0,           3166),
    D(0x0732, kDdmUint16,  0,           3168),
    D(0x0733, kDdmUint16,  0,           3170),
    D(0x0734, kDdmUint16,  0,           3172),
    D(0x0735, kDdmUint16,  0,           3174),
    D(0x0736, kDdmUint16,  0,           3176),
    D(0x0737, kDdmUint16,  0,           3178),
    D(0x0738, kDdmUint16,  0,           3180),
    D(0x0739, kDdmUint16,  0,           3182),
    D(0x073a, kDdmUint16,  0,           3184),
    D(0x073b, kDdmUint16,  0,           3186),
    D(0x073c, kDdmUint16,  0,           3188),
    D(0x073d, kDdmUint16,  0,           3190),
    D(0x073e, kDdmText,    0,           3196,   2),
    D(0x073f, kDdmUint32,  0,           3200),
    D(0x0740, kDdmUint16,  0,           3204),
    D(0x0741, kDdmText,    0,           3206, 522),
    D(0x0742, kDdmText,    0,           3732,  58),
    D(0x0743, kDdmUint16,  0,           3790),
    D(0x0744, kDdmUint16,  0,           3792),
    D(0x0745, kDdmByte,    0,           3800),
    D(0x0746, kDdmByte,    0,           3808),
    D(0x0747, kDdmInt16,   0,           3816),
    D(0x0748, kDdmInt16,   0,           3818),
    D(0x0749, kDdmText,    0,           3820,  58),
    kEnd,
};

// Row 7: 0x1001-0x110a, 74 descriptors.
constexpr DdmidDescriptor kRow7[] = {
    D(0x1001, kDdmFlag32,  0,              8),
    D(0x1002, kDdmFlag32,  0,              8),
    D(0x1003, kDdmFlag32,  0,              8),
    D(0x1004, kDdmFlag32,  0,              8),
    D(0x1005, kDdmFlag32,  0,              8),
    D(0x1006, kDdmFlag32,  0,              8),
    D(0x1007, kDdmFlag32,  0,              8),
    D(0x1008, kDdmFlag32,  0,              8),
    D(0x1009, kDdmFlag32,  0,              8),
    D(0x100a, kDdmFlag32,  0,              8),
    D(0x100b, kDdmFlag32,  0,              8),
    D(0x100c, kDdmFlag32,  0,              8),
    D(0x100d, kDdmFlag32,  0,              8),
    D(0x100e, kDdmFlag32,  0,              8),
    D(0x100f, kDdmFlag32,  0,              8),
    D(0x1010, kDdmFlag32,  0,              8),
    D(0x1011, kDdmFlag32,  0,              8),
    D(0x1012, kDdmFlag32,  0,              8),
    D(0x1013, kDdmFlag32,  0,              8),
    D(0x1014, kDdmFlag32,  0,              8),
    D(0x1015, kDdmFlag32,  0,              8),
    D(0x1016, kDdmFlag32,  0,              8),
    D(0x1017, kDdmFlag32,  0,              8),
    D(0x1018, kDdmFlag32,  0,              8),
    D(0x1019, kDdmFlag32,  0,              8),
    D(0x101a, kDdmFlag32,  0,              8),
    D(0x101b, kDdmFlag32,  0,              8),
    D(0x101c, kDdmFlag32,  0,              8),
    D(0x101d, kDdmFlag32,  0,              8),
    D(0x101e, kDdmFlag32,  0,              8),
    D(0x101f, kDdmFlag32,  0,              8),
    D(0x1020, kDdmFlag32,  0,              8),
    D(0x1021, kDdmFlag32,  0,           4444),
    D(0x1022, kDdmFlag32,  0,           4444),
    D(0x1023, kDdmFlag32,  0,           4444),
    D(0x1024, kDdmFlag32,  0,           4444),
    D(0x1025, kDdmFlag32,  0,           4444),
    D(0x1026, kDdmFlag32,  0,           4444),
    D(0x1027, kDdmFlag32,  0,           4444),
    D(0x1028, kDdmFlag32,  0,           4444),
    D(0x1029, kDdmFlag32,  0,           4444),
    D(0x102a, kDdmFlag32,  0,           4444),
    D(0x102b, kDdmFlag32,  0,           4444),
    D(0x102c, kDdmFlag32,  0,           4444),
    D(0x102d, kDdmFlag32,  0,           4444),
    D(0x102e, kDdmFlag32,  0,           4444),
    D(0x102f, kDdmFlag32,  0,           4444),
    D(0x1030, kDdmFlag32,  0,           4444),
    D(0x1031, kDdmFlag32,  0,           4444),
    D(0x1032, kDdmFlag32,  0,           4444),
    D(0x1033, kDdmFlag32,  0,           4444),
    D(0x1034, kDdmFlag32,  0,           4444),
    D(0x1035, kDdmFlag32,  0,           4444),
    D(0x1036, kDdmFlag32,  0,           4444),
    D(0x1037, kDdmFlag32,  0,           4444),
    D(0x1038, kDdmFlag32,  0,           4444),
    D(0x1039, kDdmFlag32,  0,           4444),
    D(0x103a, kDdmFlag32,  0,           4444),
    D(0x103b, kDdmFlag32,  0,           4444),
    D(0x103c, kDdmFlag32,  0,           4444),
    D(0x103d, kDdmFlag32,  0,           4444),
    D(0x103e, kDdmFlag32,  0,           4444),
    D(0x103f, kDdmFlag32,  0,           4444),
    D(0x1040, kDdmFlag32,  0,           4444),
    D(0x1101, kDdmByte,    0,           3048),
    D(0x1102, kDdmByte,    0,           3049),
    D(0x1103, kDdmByte,    0,           3050),
    D(0x1104, kDdmByte,    0,           4428),
    D(0x1105, kDdmByte,    0,           4429),
    D(0x1106, kDdmByte,    0,           4430),
    D(0x1107, kDdmByte,    0,           4436),
    D(0x1108, kDdmByte,    0,           4448),
    D(0x1109, kDdmByte,    0,           4449),
    D(0x110a, kDdmByte,    0,           4460),
    kEnd,
};

// Row 8: 0x1201-0x1220, 32 descriptors.
constexpr DdmidDescriptor kRow8[] = {
    D(0x1201, kDdmFlag32,  0,           2988),
    D(0x1202, kDdmFlag32,  0,           2988),
    D(0x1203, kDdmFlag32,  0,           2988),
    D(0x1204, kDdmFlag32,  0,           2988),
    D(0x1205, kDdmFlag32,  0,           2988),
    D(0x1206, kDdmFlag32,  0,           2988),
    D(0x1207, kDdmFlag32,  0,           2988),
    D(0x1208, kDdmFlag32,  0,           2988),
    D(0x1209, kDdmFlag32,  0,           2988),
    D(0x120a, kDdmFlag32,  0,           2988),
    D(0x120b, kDdmFlag32,  0,           2988),
    D(0x120c, kDdmFlag32,  0,           2988),
    D(0x120d, kDdmFlag32,  0,           2988),
    D(0x120e, kDdmFlag32,  0,           2988),
    D(0x120f, kDdmFlag32,  0,           2988),
    D(0x1210, kDdmFlag32,  0,           2988),
    D(0x1211, kDdmFlag32,  0,           2988),
    D(0x1212, kDdmFlag32,  0,           2988),
    D(0x1213, kDdmFlag32,  0,           2988),
    D(0x1214, kDdmFlag32,  0,           2988),
    D(0x1215, kDdmFlag32,  0,           2988),
    D(0x1216, kDdmFlag32,  0,           2988),
    D(0x1217, kDdmFlag32,  0,           2988),
    D(0x1218, kDdmFlag32,  0,           2988),
    D(0x1219, kDdmFlag32,  0,           2988),
    D(0x121a, kDdmFlag32,  0,           2988),
    D(0x121b, kDdmFlag32,  0,           2988),
    D(0x121c, kDdmFlag32,  0,           2988),
    D(0x121d, kDdmFlag32,  0,           2988),
    D(0x121e, kDdmFlag32,  0,           2988),
    D(0x121f, kDdmFlag32,  0,           2988),
    D(0x1220, kDdmFlag32,  0,           2988),
    kEnd,
};

// Row 9: 0x1401-0x1453, 76 descriptors.
constexpr DdmidDescriptor kRow9[] = {
    D(0x1401, kDdmText,    0,             18,  66),
    D(0x1403, kDdmUint16,  0,            884),
    D(0x1405, kDdmUint16,  0,            888),
    D(0x1406, kDdmUint16,  0,            890),
    D(0x1407, kDdmUint16,  0,             16),
    D(0x1409, kDdmText,    0,           1134,  50),
    D(0x140a, kDdmText,    0,           1098,  10),
    D(0x140b, kDdmUint16,  0,           1108),
    D(0x140c, kDdmUint16,  0,           1110),
    D(0x140e, kDdmUint16,  0,           1120),
    D(0x140f, kDdmUint16,  0,           1122),
    D(0x1410, kDdmUint16,  0,           1132),
    D(0x1411, kDdmUint16,  0,           1188),
    D(0x1412, kDdmByte,    0,           1196),
    D(0x1415, kDdmText,    0,           1208,  12),
    D(0x1416, kDdmUint16,  0,           1220),
    D(0x1417, kDdmText,    0,           1222,  12),
    D(0x1418, kDdmUint16,  0,           1234),
    D(0x1419, kDdmUint16,  0,           1236),
    D(0x141a, kDdmUint16,  0,           1244),
    D(0x141b, kDdmText,    0,           1246, 258),
    D(0x141c, kDdmText,    0,           1508,  26),
    D(0x141d, kDdmByte,    0,           1534),
    D(0x141e, kDdmText,    0,           1536,  66),
    D(0x1420, kDdmText,    0,           2992,  26),
    D(0x1421, kDdmByte,    0,           3024),
    D(0x1422, kDdmByte,    0,           3032),
    D(0x1423, kDdmUint16,  0,           3034),
    D(0x1424, kDdmUint16,  0,           3036),
    D(0x1425, kDdmUint16,  0,           3038),
    D(0x1426, kDdmUint16,  0,           3040),
    D(0x1427, kDdmText,    0,           3052,  34),
    D(0x1428, kDdmText,    0,           3086,  34),
    D(0x1429, kDdmText,    0,           3120,  34),
    D(0x142a, kDdmByte,    0,           3836),
    D(0x142b, kDdmByte,    0,           3844),
    D(0x142c, kDdmByte,    0,           3845),
    D(0x142d, kDdmByte,    0,           3846),
    D(0x142e, kDdmText,    0,           3848,  66),
    D(0x142f, kDdmText,    0,           3914,  66),
    D(0x1430, kDdmFlag32,  0,           3980),
    D(0x1431, kDdmFlag32,  0,           3984),
    D(0x1432, kDdmFlag32,  0,           3988),
    D(0x1433, kDdmFlag32,  0,           3992),
    D(0x1434, kDdmFlag32,  0,           3996),
    D(0x1435, kDdmFlag32,  0,           4000),
    D(0x1436, kDdmText,    0,           4004,  66),
    D(0x1437, kDdmText,    0,           4070,  34),
    D(0x1438, kDdmText,    0,           4104,  66),
    D(0x1439, kDdmByte,    0,           4170),
    D(0x143a, kDdmUint16,  0,           4172),
    D(0x143b, kDdmText,    0,           4174,  50),
    D(0x143c, kDdmText,    0,           4224,  50),
    D(0x143d, kDdmText,    0,           4274,  34),
    D(0x143e, kDdmText,    0,           4308,  34),
    D(0x143f, kDdmByte,    0,           4342),
    D(0x1440, kDdmText,    0,           4344,  50),
    D(0x1441, kDdmText,    0,           4394,  34),
    D(0x1442, kDdmFlag32,  0,           4452),
    D(0x1443, kDdmUint16,  0,           4462),
    D(0x1444, kDdmUint16,  0,           4464),
    D(0x1445, kDdmUint16,  0,           4466),
    D(0x1446, kDdmUint16,  0,           4468),
    D(0x1447, kDdmUint16,  0,           4470),
    D(0x1448, kDdmUint16,  0,           4472),
    D(0x1449, kDdmUint16,  0,           4474),
    D(0x144a, kDdmUint16,  0,           4476),
    D(0x144b, kDdmUint16,  0,           4478),
    D(0x144c, kDdmUint16,  0,           4480),
    D(0x144d, kDdmUint16,  0,           4482),
    D(0x144e, kDdmUint16,  0,           4484),
    D(0x144f, kDdmFlag32,  0,           4560),
    D(0x1450, kDdmFlag32,  0,           4564),
    D(0x1451, kDdmFlag32,  0,           4568),
    D(0x1452, kDdmByte,    0,           4572),
    D(0x1453, kDdmFlag32,  0,           4728),
    kEnd,
};

// Row 10: 0x1601-0x2021, 257 descriptors.
constexpr DdmidDescriptor kRow10[] = {
    D(0x1601, kDdmUint16,  0,            896),
    D(0x1602, kDdmUint16,  0,            898),
    D(0x1603, kDdmUint16,  0,            900),
    D(0x1604, kDdmUint16,  0,            902),
    D(0x1605, kDdmUint16,  0,            904),
    D(0x1606, kDdmUint16,  0,            906),
    D(0x1607, kDdmUint16,  0,            908),
    D(0x1608, kDdmUint16,  0,            910),
    D(0x1609, kDdmUint16,  0,            912),
    D(0x160a, kDdmUint16,  0,            914),
    D(0x160b, kDdmText,    0,            916,  30),
    D(0x160c, kDdmText,    0,            946,  30),
    D(0x160d, kDdmText,    0,            976,  30),
    D(0x160e, kDdmText,    0,           1006,  30),
    D(0x160f, kDdmText,    0,           1036,  30),
    D(0x1610, kDdmFlag32,  0,            880),
    D(0x1611, kDdmUint16,  0,            886),
    D(0x1612, kDdmFlag32,  0,           1072),
    D(0x1613, kDdmUint16,  0,           1112),
    D(0x1614, kDdmByte,    0,           1602),
    D(0x1615, kDdmUint16,  0,           1204),
    D(0x1616, kDdmUint16,  0,           1206),
    D(0x2009, kDdmFlag32,  0,            892),
    D(0x200a, kDdmUint16,  0,              0),
    D(0x200b, kDdmUint16,  0,              4),
    D(0x200c, kDdmUint16,  0,              2),
    D(0x200d, kDdmUint32,  0,           1124),
    D(0x200e, kDdmFlag32,  0,             12),
    D(0x200f, kDdmUint32,  0,           1504),
    D(0x1801, kDdmUint16,  0,           1608),
    D(0x1802, kDdmUint16,  0,           1618),
    D(0x1803, kDdmUint16,  0,           1628),
    D(0x1804, kDdmUint16,  0,           1638),
    D(0x1805, kDdmUint16,  0,           1648),
    D(0x1806, kDdmUint16,  0,           1658),
    D(0x1807, kDdmUint16,  0,           1668),
    D(0x1808, kDdmUint16,  0,           1678),
    D(0x1809, kDdmUint16,  0,           1688),
    D(0x180a, kDdmUint16,  0,           1698),
    D(0x180b, kDdmUint16,  0,           1708),
    D(0x180c, kDdmUint16,  0,           1718),
    D(0x180d, kDdmUint16,  0,           1728),
    D(0x180e, kDdmUint16,  0,           1738),
    D(0x180f, kDdmUint16,  0,           1748),
    D(0x1810, kDdmUint16,  0,           1610),
    D(0x1811, kDdmUint16,  0,           1620),
    D(0x1812, kDdmUint16,  0,           1630),
    D(0x1813, kDdmUint16,  0,           1640),
    D(0x1814, kDdmUint16,  0,           1650),
    D(0x1815, kDdmUint16,  0,           1660),
    D(0x1816, kDdmUint16,  0,           1670),
    D(0x1817, kDdmUint16,  0,           1680),
    D(0x1818, kDdmUint16,  0,           1690),
    D(0x1819, kDdmUint16,  0,           1700),
    D(0x181a, kDdmUint16,  0,           1710),
    D(0x181b, kDdmUint16,  0,           1720),
    D(0x181c, kDdmUint16,  0,           1730),
    D(0x181d, kDdmUint16,  0,           1740),
    D(0x181e, kDdmUint16,  0,           1750),
    D(0x181f, kDdmUint16,  0,           1612),
    D(0x1820, kDdmUint16,  0,           1622),
    D(0x1821, kDdmUint16,  0,           1632),
    D(0x1822, kDdmUint16,  0,           1642),
    D(0x1823, kDdmUint16,  0,           1652),
    D(0x1824, kDdmUint16,  0,           1662),
    D(0x1825, kDdmUint16,  0,           1672),
    D(0x1826, kDdmUint16,  0,           1682),
    D(0x1827, kDdmUint16,  0,           1692),
    D(0x1828, kDdmUint16,  0,           1702),
    D(0x1829, kDdmUint16,  0,           1712),
    D(0x182a, kDdmUint16,  0,           1722),
    D(0x182b, kDdmUint16,  0,           1732),
    D(0x182c, kDdmUint16,  0,           1742),
    D(0x182d, kDdmUint16,  0,           1752),
    D(0x182e, kDdmUint16,  0,           1614),
    D(0x182f, kDdmUint16,  0,           1624),
    D(0x1830, kDdmUint16,  0,           1634),
    D(0x1831, kDdmUint16,  0,           1644),
    D(0x1832, kDdmUint16,  0,           1654),
    D(0x1833, kDdmUint16,  0,           1664),
    D(0x1834, kDdmUint16,  0,           1674),
    D(0x1835, kDdmUint16,  0,           1684),
    D(0x1836, kDdmUint16,  0,           1694),
    D(0x1837, kDdmUint16,  0,           1704),
    D(0x1838, kDdmUint16,  0,           1714),
    D(0x1839, kDdmUint16,  0,           1724),
    D(0x183a, kDdmUint16,  0,           1734),
    D(0x183b, kDdmUint16,  0,           1744),
    D(0x183c, kDdmUint16,  0,           1754),
    D(0x183d, kDdmUint16,  0,           1616),
    D(0x183e, kDdmUint16,  0,           1626),
    D(0x183f, kDdmUint16,  0,           1636),
    D(0x1840, kDdmUint16,  0,           1646),
    D(0x1841, kDdmUint16,  0,           1656),
    D(0x1842, kDdmUint16,  0,           1666),
    D(0x1843, kDdmUint16,  0,           1676),
    D(0x1844, kDdmUint16,  0,           1686),
    D(0x1845, kDdmUint16,  0,           1696),
    D(0x1846, kDdmUint16,  0,           1706),
    D(0x1847, kDdmUint16,  0,           1716),
    D(0x1848, kDdmUint16,  0,           1726),
    D(0x1849, kDdmUint16,  0,           1736),
    D(0x184a, kDdmUint16,  0,           1746),
    D(0x184b, kDdmUint16,  0,           1756),
    D(0x184c, kDdmUint16,  0,           4574),
    D(0x184d, kDdmUint16,  0,           4584),
    D(0x184e, kDdmUint16,  0,           4594),
    D(0x184f, kDdmUint16,  0,           4604),
    D(0x1850, kDdmUint16,  0,           4614),
    D(0x1851, kDdmUint16,  0,           4624),
    D(0x1852, kDdmUint16,  0,           4634),
    D(0x1853, kDdmUint16,  0,           4644),
    D(0x1854, kDdmUint16,  0,           4654),
    D(0x1855, kDdmUint16,  0,           4664),
    D(0x1856, kDdmUint16,  0,           4674),
    D(0x1857, kDdmUint16,  0,           4684),
    D(0x1858, kDdmUint16,  0,           4694),
    D(0x1859, kDdmUint16,  0,           4704),
    D(0x185a, kDdmUint16,  0,           4714),
    D(0x185b, kDdmUint16,  0,           4576),
    D(0x185c, kDdmUint16,  0,           4586),
    D(0x185d, kDdmUint16,  0,           4596),
    D(0x185e, kDdmUint16,  0,           4606),
    D(0x185f, kDdmUint16,  0,           4616),
    D(0x1860, kDdmUint16,  0,           4626),
    D(0x1861, kDdmUint16,  0,           4636),
    D(0x1862, kDdmUint16,  0,           4646),
    D(0x1863, kDdmUint16,  0,           4656),
    D(0x1864, kDdmUint16,  0,           4666),
    D(0x1865, kDdmUint16,  0,           4676),
    D(0x1866, kDdmUint16,  0,           4686),
    D(0x1867, kDdmUint16,  0,           4696),
    D(0x1868, kDdmUint16,  0,           4706),
    D(0x1869, kDdmUint16,  0,           4716),
    D(0x186a, kDdmUint16,  0,           4578),
    D(0x186b, kDdmUint16,  0,           4588),
    D(0x186c, kDdmUint16,  0,           4598),
    D(0x186d, kDdmUint16,  0,           4608),
    D(0x186e, kDdmUint16,  0,           4618),
    D(0x186f, kDdmUint16,  0,           4628),
    D(0x1870, kDdmUint16,  0,           4638),
    D(0x1871, kDdmUint16,  0,           4648),
    D(0x1872, kDdmUint16,  0,           4658),
    D(0x1873, kDdmUint16,  0,           4668),
    D(0x1874, kDdmUint16,  0,           4678),
    D(0x1875, kDdmUint16,  0,           4688),
    D(0x1876, kDdmUint16,  0,           4698),
    D(0x1877, kDdmUint16,  0,           4708),
    D(0x1878, kDdmUint16,  0,           4718),
    D(0x1879, kDdmUint16,  0,           4580),
    D(0x187a, kDdmUint16,  0,           4590),
    D(0x187b, kDdmUint16,  0,           4600),
    D(0x187c, kDdmUint16,  0,           4610),
    D(0x187d, kDdmUint16,  0,           4620),
    D(0x187e, kDdmUint16,  0,           4630),
    D(0x187f, kDdmUint16,  0,           4640),
    D(0x1880, kDdmUint16,  0,           4650),
    D(0x1881, kDdmUint16,  0,           4660),
    D(0x1882, kDdmUint16,  0,           4670),
    D(0x1883, kDdmUint16,  0,           4680),
    D(0x1884, kDdmUint16,  0,           4690),
    D(0x1885, kDdmUint16,  0,           4700),
    D(0x1886, kDdmUint16,  0,           4710),
    D(0x1887, kDdmUint16,  0,           4720),
    D(0x1888, kDdmUint16,  0,           4582),
    D(0x1889, kDdmUint16,  0,           4592),
    D(0x188a, kDdmUint16,  0,           4602),
    D(0x188b, kDdmUint16,  0,           4612),
    D(0x188c, kDdmUint16,  0,           4622),
    D(0x188d, kDdmUint16,  0,           4632),
    D(0x188e, kDdmUint16,  0,           4642),
    D(0x188f, kDdmUint16,  0,           4652),
    D(0x1890, kDdmUint16,  0,           4662),
    D(0x1891, kDdmUint16,  0,           4672),
    D(0x1892, kDdmUint16,  0,           4682),
    D(0x1893, kDdmUint16,  0,           4692),
    D(0x1894, kDdmUint16,  0,           4702),
    D(0x1895, kDdmUint16,  0,           4712),
    D(0x1896, kDdmUint16,  0,           4722),
    D(0x1901, kDdmText,    0,           2484,  50),
    D(0x1902, kDdmText,    0,           2534,  50),
    D(0x1903, kDdmText,    0,           2584,  50),
    D(0x1904, kDdmText,    0,           2634,  50),
    D(0x1905, kDdmText,    0,           2684,  50),
    D(0x1906, kDdmText,    0,           2734,  50),
    D(0x1907, kDdmText,    0,           2784,  50),
    D(0x1908, kDdmText,    0,           2834,  50),
    D(0x1909, kDdmText,    0,           2884,  50),
    D(0x190a, kDdmText,    0,           2934,  50),
    D(0x1701, kDdmUint16,  0,           1758),
    D(0x1702, kDdmUint16,  0,           1826),
    D(0x1703, kDdmUint16,  0,           1894),
    D(0x1704, kDdmUint16,  0,           1962),
    D(0x1705, kDdmUint16,  0,           2030),
    D(0x1706, kDdmUint16,  0,           2098),
    D(0x1707, kDdmUint16,  0,           2166),
    D(0x1708, kDdmUint16,  0,           2234),
    D(0x1709, kDdmUint16,  0,           2302),
    D(0x170a, kDdmUint16,  0,           2370),
    D(0x170b, kDdmUint16,  0,           3156),
    D(0x170c, kDdmUint16,  0,           3224),
    D(0x170d, kDdmUint16,  0,           3292),
    D(0x170e, kDdmUint16,  0,           3360),
    D(0x170f, kDdmUint16,  0,           3428),
    D(0x1710, kDdmUint16,  0,           3496),
    D(0x1711, kDdmUint16,  0,           3564),
    D(0x1712, kDdmUint16,  0,           3632),
    D(0x1713, kDdmUint16,  0,           3700),
    D(0x1714, kDdmUint16,  0,           3768),
    D(0x1715, kDdmUint16,  0,           1760),
    D(0x1716, kDdmUint16,  0,           1828),
    D(0x1717, kDdmUint16,  0,           1896),
    D(0x1718, kDdmUint16,  0,           1964),
    D(0x1719, kDdmUint16,  0,           2032),
    D(0x171a, kDdmUint16,  0,           2100),
    D(0x171b, kDdmUint16,  0,           2168),
    D(0x171c, kDdmUint16,  0,           2236),
    D(0x171d, kDdmUint16,  0,           2304),
    D(0x171e, kDdmUint16,  0,           2372),
    D(0x171f, kDdmUint16,  0,           3158),
    D(0x1720, kDdmUint16,  0,           3226),
    D(0x1721, kDdmUint16,  0,           3294),
    D(0x1722, kDdmUint16,  0,           3362),
    D(0x1723, kDdmUint16,  0,           3430),
    D(0x1724, kDdmUint16,  0,           3498),
    D(0x1725, kDdmUint16,  0,           3566),
    D(0x1726, kDdmUint16,  0,           3634),
    D(0x1727, kDdmUint16,  0,           3702),
    D(0x1728, kDdmUint16,  0,           3770),
    D(0x1729, kDdmText,    0,           1762,  64),
    D(0x172a, kDdmText,    0,           1830,  64),
    D(0x172b, kDdmText,    0,           1898,  64),
    D(0x172c, kDdmText,    0,           1966,  64),
    D(0x172d, kDdmText,    0,           2034,  64),
    D(0x172e, kDdmText,    0,           2102,  64),
    D(0x172f, kDdmText,    0,           2170,  64),
    D(0x1730, kDdmText,    0,           2238,  64),
    D(0x1731, kDdmText,    0,           2306,  64),
    D(0x1732, kDdmText,    0,           2374,  64),
    D(0x1733, kDdmText,    0,           3160,  64),
    D(0x1734, kDdmText,    0,           3228,  64),
    D(0x1735, kDdmText,    0,           3296,  64),
    D(0x1736, kDdmText,    0,           3364,  64),
    D(0x1737, kDdmText,    0,           3432,  64),
    D(0x1738, kDdmText,    0,           3500,  64),
    D(0x1739, kDdmText,    0,           3568,  64),
    D(0x173a, kDdmText,    0,           3636,  64),
    D(0x173b, kDdmText,    0,           3704,  64),
    D(0x173c, kDdmText,    0,           3772,  64),
    D(0x2010, kDdmUint16,  0,           2438),
    D(0x2011, kDdmText,    0,           2440,  44),
    D(0x2012, kDdmUint16,  0,           2984),
    D(0x2013, kDdmByte,    0,           3154),
    D(0x2014, kDdmText,    0,           4492,  66),
    D(0x201f, kDdmByte,    0,           4736),
    D(0x2020, kDdmUint16,  0,           4738),
    D(0x2021, kDdmUint16,  0,           4740),
    kEnd,
};

// Row 11: 0x0001-0x0019, 25 descriptors.
constexpr DdmidDescriptor kRow11[] = {
    D(0x0001, kDdmText,    0,              0,  64),
    D(0x0002, kDdmUint16,  0,             64),
    D(0x0003, kDdmUint16,  0,             66),
    D(0x0004, kDdmUint16,  0,             68),
    D(0x0005, kDdmUint16,  0,             70),
    D(0x0006, kDdmUint32,  0,             72),
    D(0x0007, kDdmInt16,   0,             76),
    D(0x0008, kDdmInt16,   0,             78),
    D(0x0009, kDdmInt16,   0,             80),
    D(0x000a, kDdmInt16,   0,             82),
    D(0x000b, kDdmInt16,   0,             84),
    D(0x000c, kDdmInt16,   0,             86),
    D(0x000d, kDdmInt16,   0,             88),
    D(0x000e, kDdmUint32,  0,             90),
    D(0x000f, kDdmInt16,   0,             92),
    D(0x0010, kDdmInt16,   0,             94),
    D(0x0011, kDdmInt16,   0,             98),
    D(0x0012, kDdmInt16,   0,            100),
    D(0x0013, kDdmText,    0,            102,  64),
    D(0x0014, kDdmInt16,   0,             90),
    D(0x0015, kDdmInt16,   0,             96),
    D(0x0016, kDdmUint32,  0,            188),
    D(0x0017, kDdmUint32,  0,            192),
    D(0x0018, kDdmUint32,  0,            196),
    D(0x0019, kDdmUint32,  0,            200),
    kEnd,
};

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
constexpr DmaidPair kPairs5[] = {  // 0x1001-0x1012, 17 pairs
    {Dmaid{0x1001}, Ddmid{0x01c0}}, {Dmaid{0x1002}, Ddmid{0x01c1}}, {Dmaid{0x1003}, Ddmid{0x01c2}},
    {Dmaid{0x1004}, Ddmid{0x01c3}}, {Dmaid{0x1005}, Ddmid{0x01c4}}, {Dmaid{0x1006}, Ddmid{0x01c5}},
    {Dmaid{0x1007}, Ddmid{0x01c6}}, {Dmaid{0x1008}, Ddmid{0x01c7}}, {Dmaid{0x1009}, Ddmid{0x01ca}},
    {Dmaid{0x100a}, Ddmid{0x01cb}}, {Dmaid{0x100b}, Ddmid{0x01cc}}, {Dmaid{0x100c}, Ddmid{0x01cd}},
    {Dmaid{0x100d}, Ddmid{0x01ce}}, {Dmaid{0x100e}, Ddmid{0x01cf}}, {Dmaid{0x100f}, Ddmid{0x01d0}},
    {Dmaid{0x1010}, Ddmid{0x01d1}}, {Dmaid{0x1012}, Ddmid{0x01d3}},
    {},
};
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
constexpr DmaidPair kPairs7[] = {  // 0x03c1-0x03c8, 8 pairs
    {Dmaid{0x03c1}, Ddmid{0x0544}}, {Dmaid{0x03c2}, Ddmid{0x0545}}, {Dmaid{0x03c3}, Ddmid{0x0546}},
    {Dmaid{0x03c4}, Ddmid{0x0547}}, {Dmaid{0x03c5}, Ddmid{0x0548}}, {Dmaid{0x03c6}, Ddmid{0x0549}},
    {Dmaid{0x03c7}, Ddmid{0x054a}}, {Dmaid{0x03c8}, Ddmid{0x054b}},
    {},
};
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
    std::array<DdmBitMask, N + 1> masks{};
    for (std::uint16_t n = 0; n < N; ++n) {
        masks[n] = DdmBitMask{Ddmid{static_cast<std::uint16_t>(first + n)}, 0, 1u << (n % 32)};
    }
    return masks;
}
constexpr auto kMasks0501 = BuildMasks<96>(0x0501);  // DriverDevmode words 288, 292, 1516
constexpr auto kMasks1001 = BuildMasks<64>(0x1001);  // PrinterDataRecord words 8, 4444
constexpr auto kMasks1201 = BuildMasks<32>(0x1201);  // PrinterDataRecord word 2988

}  // namespace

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

constexpr DdmBitGroup kDdmBitGroups[kDdmBitGroupCount] = {
    {Ddmid{0x0501}, Ddmid{0x0560}, kMasks0501.data()},
    {Ddmid{0x1001}, Ddmid{0x1040}, kMasks1001.data()},
    {Ddmid{0x1201}, Ddmid{0x1220}, kMasks1201.data()},
};

namespace {

constexpr std::size_t CountOf(const DdmidDescriptor* d) {
    std::size_t n = 0;
    while (Raw(d[n].ddmid) != 0)
        ++n;
    return n;
}

constexpr std::size_t kRowCounts[kDdmidRangeCount] = {45, 46, 47, 28, 20,  96,
                                                      73, 74, 32, 76, 257, 25};
constexpr bool CountsMatch() {
    std::size_t total = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        if (CountOf(kDdmidRanges[r].descriptors) != kRowCounts[r]) return false;
        total += kRowCounts[r];
    }
    return total == kDdmidDescriptorCount && Raw(kDdmidRanges[kDdmidRangeCount].first) == 0 &&
           kDdmidRanges[kDdmidRangeCount].descriptors == nullptr;
}
static_assert(CountsMatch(), "descriptor count of a row");

// Row 10 is stored as these runs, in this order; each run ascends.
constexpr std::uint16_t kRow10Runs[][2] = {{0x1601, 0x1616}, {0x2009, 0x200f}, {0x1801, 0x1896},
                                           {0x1901, 0x190a}, {0x1701, 0x173c}, {0x2010, 0x2014},
                                           {0x201f, 0x2021}};
constexpr int RunOf(std::size_t row, std::uint16_t id) {
    if (row != 10) return 0;
    for (int k = 0; k < 7; ++k) {
        if (id >= kRow10Runs[k][0] && id <= kRow10Runs[k][1]) return k;
    }
    return -1;
}
constexpr bool InStoredOrder() {
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        const DdmidDescriptor* d = range.descriptors;
        for (std::size_t i = 0; Raw(d[i].ddmid) != 0; ++i) {
            const std::uint16_t id = Raw(d[i].ddmid);
            if (id < Raw(range.first) || id > Raw(range.last) || RunOf(r, id) < 0) return false;
            if (i == 0) continue;
            const std::uint16_t prev = Raw(d[i - 1].ddmid);
            const int run = RunOf(r, id);
            const int prevRun = RunOf(r, prev);
            if (run < prevRun || (run == prevRun && prev >= id)) return false;
        }
    }
    return true;
}
static_assert(InStoredOrder(), "descriptor outside its row or out of order");

constexpr bool RowsDisjoint() {
    for (std::size_t a = 0; a < kDdmidRangeCount; ++a) {
        for (std::size_t b = a + 1; b < kDdmidRangeCount; ++b) {
            const DdmidRange& x = kDdmidRanges[a];
            const DdmidRange& y = kDdmidRanges[b];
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
constexpr bool FieldsWellFormed() {
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        for (const DdmidDescriptor* d = range.descriptors; Raw(d->ddmid) != 0; ++d) {
            if (Ddm_TypeWidth(d->type) == 0 || d->reserved != 0 || d->reserved2 != 0) return false;
            if (d->reportedType != 0 && Ddm_TypeWidth(d->reportedType) == 0) return false;
            if (d->type == kDdmFont && d->size != kLogFontSize) return false;
            if (d->type == kDdmText ? d->size < 2 : (d->type != kDdmFont && d->size != 0)) {
                return false;
            }
            if (d->offset + FieldBytes(*d) > Ddm_SectionSize(range.section)) return false;
        }
    }
    return true;
}
static_assert(FieldsWellFormed(), "descriptor type, size or bounds");

constexpr std::uint64_t LastFieldEnd(std::uint16_t section) {
    std::uint64_t end = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        if (kDdmidRanges[r].section != section) continue;
        for (const DdmidDescriptor* d = kDdmidRanges[r].descriptors; Raw(d->ddmid) != 0; ++d) {
            if (d->offset + FieldBytes(*d) > end) end = d->offset + FieldBytes(*d);
        }
    }
    return end;
}
static_assert(LastFieldEnd(kSectionDriverDevmode) == 1550);
static_assert(LastFieldEnd(kSectionDeviceRecord) == 3878);
static_assert(LastFieldEnd(kSectionPrinterData) == 4742);

// The engine's index (DdmIndex in setting_table.h), built here from the rows.
constexpr bool IsSpecial(Ddmid id) {
    if (id == kDdmidResolutionPair || id == kDdmidInvertedBit || id == kDdmidModelName) {
        return true;
    }
    for (const DdmByteInWord& b : kDdmBytesInWords) {
        if (b.ddmid == id) return true;
    }
    for (const DdmPairedField& p : kDdmPairedFields) {
        if (p.ddmid == id) return true;
    }
    for (const DdmDependentWrite& d : kDdmDependentWrites) {
        if (d.source == id) return true;
    }
    return false;
}

constexpr const DdmBitGroup* GroupOf(std::uint16_t id) {
    for (const DdmBitGroup& group : kDdmBitGroups) {
        if (id >= Raw(group.first) && id <= Raw(group.last)) return &group;
    }
    return nullptr;
}

constexpr DdmAccess AccessOf(const DdmidDescriptor& d, std::size_t row) {
    const std::uint16_t id = Raw(d.ddmid);
    const DdmBitGroup* group = d.type == kDdmFlag32 ? GroupOf(id) : nullptr;
    DdmAccessKind kind = DdmAccessKind::kNumber;
    if (d.type == kDdmText) {
        kind = id == 0x0149 ? DdmAccessKind::kByteText : DdmAccessKind::kText;
    } else if (d.type == kDdmFont) {
        kind = DdmAccessKind::kFont;
    } else if (group != nullptr) {
        kind = DdmAccessKind::kFlag;
    }
    const std::uint16_t reported = d.reportedType != 0 ? d.reportedType : d.type;
    const std::uint32_t width = Ddm_TypeWidth(d.type);
    const std::uint64_t sectionStart =
        kDdmidRanges[row].section == kSectionDeviceRecord ? kDriverDevmodeSize : 0;
    return DdmAccess{static_cast<std::uint16_t>(sectionStart + d.offset),
                     static_cast<std::uint16_t>(d.size),
                     group != nullptr ? group->masks[id - Raw(group->first)].mask
                     : width == 1     ? 0xffu
                     : width == 2     ? 0xffffu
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

constexpr std::uint16_t LastId() {
    std::uint16_t last = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r)
        last = Raw(kDdmidRanges[r].last) > last ? Raw(kDdmidRanges[r].last) : last;
    return last;
}
static_assert(LastId() == kDdmLastId);

struct BuiltIndex {
    DdmIndex index{};
    bool unique = true;  // no DDMID twice in its row
};
constexpr BuiltIndex BuildIndex() {
    BuiltIndex x;
    DdmIndex& index = x.index;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidRange& range = kDdmidRanges[r];
        for (std::uint32_t id = Raw(range.first); id <= Raw(range.last); ++id)
            index.cells[id] = static_cast<std::uint16_t>(kDdmCellNoSetting | r);
    }
    std::size_t position = 0;
    for (std::size_t r = 0; r < kDdmidRangeCount; ++r) {
        const DdmidDescriptor* d = kDdmidRanges[r].descriptors;
        for (std::size_t i = 0; Raw(d[i].ddmid) != 0; ++i, ++position) {
            std::uint16_t& cell = index.cells[Raw(d[i].ddmid)];
            if ((cell & kDdmCellNoSetting) == 0) x.unique = false;
            cell = static_cast<std::uint16_t>(position + 1);
            index.access[position] = AccessOf(d[i], r);
            index.descriptor[position] = &d[i];
            index.row[position] = static_cast<std::uint8_t>(r);
        }
    }
    return x;
}
constexpr BuiltIndex kBuilt = BuildIndex();
static_assert(kBuilt.unique, "a DDMID appears twice in its row");

constexpr const DdmidDescriptor* SlotOf(std::uint16_t id) {
    const std::uint16_t cell = id <= kDdmLastId ? kBuilt.index.cells[id] : 0;
    if (cell == 0 || (cell & kDdmCellNoSetting) != 0) return nullptr;
    return kBuilt.index.descriptor[cell - 1];
}

// The engine's roads rely on these: numbers are at most 4 bytes wide and report no text or
// font; texts and fonts report their own type; a flag is a bit of a 32-bit word.
constexpr bool AccessesSound() {
    for (std::size_t n = 0; n < kDdmidDescriptorCount; ++n) {
        const DdmAccess& a = kBuilt.index.access[n];
        const DdmidDescriptor& d = *kBuilt.index.descriptor[n];
        const bool field = a.kind == DdmAccessKind::kText || a.kind == DdmAccessKind::kByteText ||
                           a.kind == DdmAccessKind::kFont;
        if (field ? a.reportedType != 0 : (a.width > 4 || a.reportedWidth > 4)) return false;
        if (a.kind == DdmAccessKind::kFlag && (a.mask == 0 || a.width != 4)) return false;
        if (a.size != d.size || SlotOf(Raw(d.ddmid)) != &d) return false;
        const std::size_t sectionStart = a.section == kSectionDeviceRecord ? kDriverDevmodeSize : 0;
        if (a.place != sectionStart + d.offset) return false;
        // A number is loaded as the four bytes at its place: they must lie inside the record,
        // the DriverDevmode alone for section 0.
        const std::size_t recordEnd = a.section == kSectionDriverDevmode  ? kDriverDevmodeSize
                                      : a.section == kSectionDeviceRecord ? kSettingsContainerSize
                                                                          : kPrinterDataRecordSize;
        if (!field && std::size_t{a.place} + 4 > recordEnd) return false;
    }
    return true;
}
static_assert(AccessesSound());

// Each flag of a group is a flag32 at the word its bit number falls in.
constexpr bool BitGroupsMatch() {
    constexpr std::uint64_t kWords[kDdmBitGroupCount][3] = {
        {288, 292, 1516}, {8, 4444, 0}, {2988, 0, 0}};
    for (std::size_t g = 0; g < kDdmBitGroupCount; ++g) {
        const DdmBitGroup& group = kDdmBitGroups[g];
        for (std::uint16_t id = Raw(group.first); id <= Raw(group.last); ++id) {
            const std::uint16_t n = static_cast<std::uint16_t>(id - Raw(group.first));
            const DdmBitMask& mask = group.masks[n];
            if (Raw(mask.ddmid) != id || mask.mask != (1u << (n % 32))) return false;
            const DdmidDescriptor* d = SlotOf(id);
            if (d == nullptr || d->type != kDdmFlag32 || d->offset != kWords[g][n / 32]) {
                return false;
            }
        }
        if (Raw(group.masks[Raw(group.last) - Raw(group.first) + 1].ddmid) != 0) return false;
    }
    return true;
}
static_assert(BitGroupsMatch(), "bit group masks or words");

constexpr std::size_t kPairCounts[kDmaidRowCount] = {25, 47, 48, 48, 48, 17,  64,
                                                     8,  45, 42, 32, 83, 235, 8};
// Each row ascends inside its bounds and names only DDMIDs of the table.
constexpr bool PairsMatch() {
    std::size_t total = 0;
    for (std::size_t r = 0; r < kDmaidRowCount; ++r) {
        const DmaidRow& row = kDmaidRows[r];
        std::size_t n = 0;
        for (; Raw(row.pairs[n].dmaid) != 0; ++n) {
            const DmaidPair& p = row.pairs[n];
            if (Raw(p.dmaid) < Raw(row.first) || Raw(p.dmaid) > Raw(row.last)) return false;
            if (n > 0 && Raw(row.pairs[n - 1].dmaid) >= Raw(p.dmaid)) return false;
            if (SlotOf(Raw(p.ddmid)) == nullptr) return false;
        }
        if (n != kPairCounts[r] || Raw(row.pairs[n].ddmid) != 0) return false;
        total += n;
    }
    return total == kDmaidPairCount && kDmaidRows[kDmaidRowCount].pairs == nullptr;
}
static_assert(PairsMatch(), "DMAID pair rows");

}  // namespace

constexpr DdmIndex kDdmIndex = kBuilt.index;

int Ddm_FindRangeIndex(Ddmid id) {
    const std::uint16_t cell = Ddm_Cell(id);
    if (cell == 0) return -1;
    return (cell & kDdmCellNoSetting) != 0 ? (cell & 0xff) : kDdmIndex.row[cell - 1];
}

const DdmidDescriptor* Ddm_FindDescriptor(int row, Ddmid id) {
    const std::uint16_t cell = Ddm_Cell(id);
    if (cell == 0 || (cell & kDdmCellNoSetting) != 0 || kDdmIndex.row[cell - 1] != row) {
        return nullptr;
    }
    return kDdmIndex.descriptor[cell - 1];
}

std::size_t Ddm_RangeDescriptorCount(int row) {
    if (row < 0 || row >= static_cast<int>(kDdmidRangeCount)) return 0;
    return kRowCounts[row];
}

bool Ddm_TableDmaidToDdmid(Dmaid dmaid, Ddmid* ddmid) {
    if (ddmid == nullptr) return false;
    for (const DmaidRow* row = kDmaidRows; row->pairs != nullptr; ++row) {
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

bool Ddm_TableDdmidToDmaid(Ddmid ddmid, Dmaid* dmaid) {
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
