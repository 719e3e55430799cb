// The rows of the setting identifier table with the names that code and tests use for its
// settings: one list, from which ddm/setting_table.cpp builds the descriptors and this header
// the constants of namespace setting, so a name cannot drift from its number. A setting the
// code does not read by name leaves the name column empty. Identifiers that stand for no stored
// setting (answered or checked elsewhere) are named where they are answered.
#pragma once

#include <cstdint>

// clang-format off

// Each row: D(DDMID, , stored type, reported type, offset[, size]) for a setting without a
// name, N(DDMID, name, ...) for a named one. Row order and, inside a row, descriptor order are
// the table's storage order.

// Row 0: 0x0101-0x012f, 45 descriptors.
#define VQ_SETTING_ROW0(D, N) \
    N(0x0101, kPrivateVersion,        kDdmUint16,  0,            220) \
    N(0x0102, kLayoutId,              kDdmUint16,  0,            222) \
    N(0x0103, kModelName,             kDdmText,    0,            224,  64) \
    D(0x0104, ,                       kDdmUint32,  0,            288) \
    D(0x0105, ,                       kDdmUint32,  0,            292) \
    N(0x0106, kOutputPaper,           kDdmUint16,  0,            296) \
    N(0x0107, kZoomPercent,           kDdmUint16,  0,            298) \
    N(0x0108, kNupOrder,              kDdmByte,    kDdmUint16,   300) \
    N(0x0109, kInputTray,             kDdmUint16,  0,            302) \
    N(0x010a, kOutputBin,             kDdmUint16,  0,            304) \
    N(0x010b, kBindingPosition,       kDdmByte,    kDdmUint16,   308) \
    N(0x010c, kBindingMarginA,        kDdmUint16,  0,            310) \
    N(0x010d, kBindingMarginB,        kDdmUint16,  0,            312) \
    N(0x010e, kColorMode,             kDdmByte,    kDdmUint16,   316) \
    N(0x010f, kImageMode,             kDdmUint16,  0,            318) \
    N(0x0110, kStampSlot,             kDdmByte,    kDdmUint16,   321) \
    N(0x0111, kColorAdjustMask,       kDdmUint32,  0,            324) \
    N(0x0112, kBrightness,            kDdmInt16,   0,            328) \
    D(0x0113, ,                       kDdmInt16,   0,            330) \
    D(0x0114, ,                       kDdmInt16,   0,            332) \
    D(0x0115, ,                       kDdmInt16,   0,            334) \
    N(0x0116, kSaturation,            kDdmInt16,   0,            336) \
    D(0x0117, ,                       kDdmInt16,   0,            338) \
    D(0x0118, ,                       kDdmInt16,   0,            340) \
    D(0x0119, ,                       kDdmInt16,   0,            342) \
    N(0x011a, kContrast,              kDdmInt16,   0,            344) \
    D(0x011b, ,                       kDdmInt16,   0,            346) \
    D(0x011c, ,                       kDdmInt16,   0,            348) \
    N(0x011d, kLastColorAdjust,       kDdmInt16,   0,            350) \
    N(0x011e, kMatchingMethod,        kDdmByte,    kDdmUint16,   372) \
    N(0x011f, kColorTemperature,      kDdmByte,    kDdmUint16,   373) \
    N(0x0120, kGamma,                 kDdmByte,    kDdmUint16,   374) \
    N(0x0123, kOutsideEngineMode,     kDdmByte,    kDdmUint16,   375) \
    N(0x0124, kTrueTypeHandling,      kDdmByte,    kDdmUint16,   376) \
    N(0x0125, kColorMatching,         kDdmByte,    kDdmUint16,   377) \
    N(0x0126, kNupOrientation,        kDdmByte,    kDdmUint16,   378) \
    N(0x0127, kNupCount,              kDdmByte,    kDdmUint16,   379) \
    N(0x0128, kLayoutGrid,            kDdmUint16,  0,            380) \
    N(0x0129, kStampName,             kDdmText,    0,            382,  66) \
    N(0x012a, kStampNameList,         kDdmText,    0,            382,  66) \
    N(0x012b, kStampText,             kDdmText,    0,            448, 130) \
    D(0x012c, ,                       kDdmByte,    kDdmUint16,   578) \
    N(0x012d, kStampColor,            kDdmUint32,  0,            580) \
    D(0x012e, ,                       kDdmByte,    kDdmUint16,   584) \
    D(0x012f, ,                       kDdmUint16,  0,            586)

// Row 1: 0x0130-0x015f, 46 descriptors.
#define VQ_SETTING_ROW1(D, N) \
    D(0x0130, ,                       kDdmFont,    0,            588,  92) \
    N(0x0131, kFontFaceList,          kDdmText,    0,            616,  64) \
    N(0x0132, kFontHeight,            kDdmLong32,  0,            588) \
    D(0x0133, ,                       kDdmLong32,  0,            604) \
    D(0x0134, ,                       kDdmByte,    0,            608) \
    D(0x0135, ,                       kDdmLong32,  0,            596) \
    D(0x0136, ,                       kDdmLong32,  0,            600) \
    D(0x0137, ,                       kDdmLong32,  0,            596) \
    D(0x0138, ,                       kDdmByte,    0,            609) \
    D(0x0139, ,                       kDdmByte,    0,            610) \
    D(0x013a, ,                       kDdmByte,    0,            611) \
    D(0x013b, ,                       kDdmByte,    0,            612) \
    D(0x013c, ,                       kDdmByte,    0,            613) \
    D(0x013d, ,                       kDdmByte,    0,            614) \
    D(0x013e, ,                       kDdmByte,    0,            615) \
    D(0x013f, ,                       kDdmLong32,  0,            592) \
    N(0x0140, kStaple,                kDdmByte,    kDdmUint16,   680) \
    N(0x0141, kPageLayout,            kDdmByte,    kDdmUint16,   681) \
    N(0x0142, kBookletDirection,      kDdmByte,    kDdmUint16,   682) \
    N(0x0143, kSignatureSheets,       kDdmByte,    kDdmUint16,   683) \
    N(0x0144, kBookletCreep,          kDdmUint16,  0,            684) \
    D(0x0145, ,                       kDdmByte,    kDdmUint16,   686) \
    N(0x0146, kStapleDevicePosition,  kDdmUint16,  0,            688) \
    N(0x0147, kDefaultPaper,          kDdmUint16,  0,            690) \
    D(0x0148, ,                       kDdmByte,    kDdmUint16,   692) \
    N(0x0149, kOnceText,              kDdmText,    0,            693,  49) \
    N(0x014a, kImageCompression,      kDdmByte,    kDdmUint16,   742) \
    N(0x014b, kDestinationInput331,   kDdmByte,    kDdmUint16,   743) \
    N(0x014c, kBanner,                kDdmByte,    kDdmUint16,   744) \
    N(0x014d, kBannerTray,            kDdmUint16,  0,            746) \
    N(0x014e, kJobType,               kDdmByte,    kDdmUint16,   748) \
    N(0x014f, kNameSource,            kDdmByte,    kDdmUint16,   749) \
    N(0x0150, kFilteredMode,          kDdmByte,    kDdmUint16,   750) \
    N(0x0152, kFilteredAccount,       kDdmText,    0,            752,  18) \
    N(0x0153, kFormMode,              kDdmByte,    kDdmUint16,   770) \
    D(0x0154, ,                       kDdmText,    0,            772,  18) \
    N(0x0155, kPunch,                 kDdmByte,    kDdmUint16,   790) \
    D(0x0156, ,                       kDdmByte,    kDdmUint16,   791) \
    D(0x0157, ,                       kDdmByte,    kDdmUint16,   792) \
    N(0x0158, kPunchDevicePosition,   kDdmUint16,  0,            794) \
    N(0x0159, kSecondColorMode,       kDdmByte,    kDdmUint16,   796) \
    N(0x015a, kSixHundredDpiOnly,     kDdmByte,    0,            797) \
    N(0x015c, kPatternScale,          kDdmUint16,  0,            798) \
    D(0x015d, ,                       kDdmUint16,  0,            800) \
    N(0x015e, kImageTargetResolution, kDdmUint16,  0,            802) \
    N(0x015f, kAnnotationValueFirst,  kDdmUint16,  0,            804)

// Row 2: 0x0160-0x018f, 47 descriptors.
#define VQ_SETTING_ROW2(D, N) \
    D(0x0160, ,                       kDdmUint16,  0,            806) \
    D(0x0161, ,                       kDdmUint16,  0,            808) \
    D(0x0162, ,                       kDdmUint16,  0,            810) \
    D(0x0163, ,                       kDdmUint16,  0,            812) \
    D(0x0164, ,                       kDdmUint16,  0,            814) \
    N(0x0165, kStampFont,             kDdmFont,    0,            816,  92) \
    N(0x0166, kStampFontFace,         kDdmText,    0,            844,  64) \
    D(0x0167, ,                       kDdmLong32,  0,            816) \
    D(0x0168, ,                       kDdmLong32,  0,            832) \
    D(0x0169, ,                       kDdmByte,    0,            836) \
    D(0x016a, ,                       kDdmLong32,  0,            824) \
    D(0x016b, ,                       kDdmLong32,  0,            828) \
    D(0x016c, ,                       kDdmLong32,  0,            824) \
    D(0x016d, ,                       kDdmByte,    0,            837) \
    D(0x016e, ,                       kDdmByte,    0,            838) \
    D(0x016f, ,                       kDdmByte,    0,            839) \
    D(0x0170, ,                       kDdmByte,    0,            840) \
    D(0x0171, ,                       kDdmByte,    0,            841) \
    D(0x0172, ,                       kDdmByte,    0,            842) \
    D(0x0173, ,                       kDdmByte,    0,            843) \
    D(0x0174, ,                       kDdmLong32,  0,            820) \
    D(0x0175, ,                       kDdmUint32,  0,            908) \
    N(0x0176, kDocPropFile,           kDdmText,    0,            930, 258) \
    N(0x0177, kOneTimeFile,           kDdmText,    0,           1188, 258) \
    N(0x0178, kFaxCoverSheet,         kDdmByte,    kDdmUint16,  1446) \
    N(0x0179, kFaxCoverKind,          kDdmByte,    kDdmUint16,  1447) \
    N(0x017b, kFaxOneJobForAll,       kDdmByte,    kDdmUint16,  1448) \
    N(0x017c, kFaxDestinationCount,   kDdmUint16,  0,           1450) \
    N(0x017d, kFaxCoverOnly,          kDdmByte,    kDdmUint16,  1452) \
    N(0x017e, kNupStartCorner,        kDdmByte,    kDdmUint16,  1453) \
    N(0x017f, kMarginMode,            kDdmByte,    kDdmUint16,  1454) \
    N(0x0180, kDefaultFontId,         kDdmUint16,  0,           1456) \
    N(0x0181, kDefaultFontSize,       kDdmUint16,  0,           1458) \
    N(0x0182, kPatternAtDeviceSize,   kDdmByte,    kDdmUint16,  1460) \
    N(0x0183, kCustomMargins,         kDdmByte,    kDdmUint16,  1461) \
    N(0x0184, kMediaOfTray,           kDdmUint16,  0,            306) \
    N(0x0185, kSecondSourceTray,      kDdmUint16,  0,            314) \
    D(0x0186, ,                       kDdmByte,    kDdmUint16,   320) \
    D(0x0187, ,                       kDdmByte,    kDdmUint16,   352) \
    D(0x0188, ,                       kDdmUint32,  0,            356) \
    D(0x0189, ,                       kDdmUint32,  0,            356) \
    D(0x018a, ,                       kDdmUint32,  0,            356) \
    D(0x018b, ,                       kDdmUint32,  0,            360) \
    D(0x018c, ,                       kDdmUint32,  0,            360) \
    D(0x018d, ,                       kDdmUint32,  0,            360) \
    D(0x018e, ,                       kDdmUint32,  0,            364) \
    D(0x018f, ,                       kDdmUint32,  0,            364)

// Row 3: 0x0190-0x01bf, 28 descriptors.
#define VQ_SETTING_ROW3(D, N) \
    D(0x0190, ,                       kDdmUint32,  0,            364) \
    D(0x0191, ,                       kDdmUint32,  0,            368) \
    D(0x0192, ,                       kDdmUint32,  0,            368) \
    D(0x0193, ,                       kDdmUint32,  0,            368) \
    N(0x0194, kCoverSetFromDevice,    kDdmByte,    kDdmUint16,   912) \
    N(0x0195, kBackCover,             kDdmByte,    kDdmUint16,   913) \
    N(0x0196, kInsertSheets,          kDdmByte,    kDdmUint16,   914) \
    N(0x0197, kDeviceCoverTray,       kDdmUint16,  0,            916) \
    N(0x0198, kBackCoverTray,         kDdmUint16,  0,            918) \
    N(0x0199, kInsertSheetTray,       kDdmUint16,  0,            920) \
    N(0x019a, kCoverPaper,            kDdmUint16,  0,            922) \
    N(0x019b, kInsertPaper,           kDdmUint16,  0,            926) \
    N(0x019c, kCoverFeed,             kDdmByte,    kDdmUint16,   924) \
    N(0x019d, kInsertFeed,            kDdmByte,    kDdmUint16,   925) \
    D(0x019e, ,                       kDdmUint16,  0,            928) \
    N(0x01b3, kZeroPaddedText,        kDdmText,    0,           1462,  10) \
    D(0x01b4, ,                       kDdmText,    0,           1472,  10) \
    N(0x01b5, kRotate180,             kDdmByte,    0,           1482) \
    N(0x01b6, kFeedDefault,           kDdmByte,    0,           1483) \
    D(0x01b7, ,                       kDdmByte,    0,           1484) \
    D(0x01b8, ,                       kDdmByte,    0,           1485) \
    N(0x01b9, kOption441,             kDdmByte,    0,           1486) \
    D(0x01ba, ,                       kDdmByte,    0,           1487) \
    D(0x01bb, ,                       kDdmByte,    0,           1488) \
    N(0x01bc, kDestinationSelector,   kDdmByte,    0,           1489) \
    D(0x01bd, ,                       kDdmByte,    0,           1490) \
    N(0x01be, kSignatureMode,         kDdmByte,    0,           1491) \
    D(0x01bf, ,                       kDdmByte,    0,           1492)

// Row 4: 0x01c0-0x01d3, 20 descriptors.
#define VQ_SETTING_ROW4(D, N) \
    N(0x01c0, kDestinationInput448,   kDdmByte,    0,           1493) \
    D(0x01c1, ,                       kDdmByte,    0,           1494) \
    D(0x01c2, ,                       kDdmByte,    0,           1495) \
    N(0x01c3, kDelayHour,             kDdmByte,    0,           1500) \
    N(0x01c4, kDelayMinute,           kDdmByte,    0,           1501) \
    N(0x01c5, kMediaOfJob,            kDdmUint16,  0,           1502) \
    N(0x01c6, kMonochromeFilter,      kDdmByte,    0,           1506) \
    N(0x01c7, kPureGreyAsGrey,        kDdmByte,    0,           1507) \
    D(0x01c8, ,                       kDdmByte,    kDdmUint16,  1504) \
    N(0x01c9, kTrayLinkMode,          kDdmByte,    0,           1505) \
    D(0x01ca, ,                       kDdmByte,    0,           1508) \
    N(0x01cb, kImageShiftMode,        kDdmByte,    0,           1509) \
    N(0x01cc, kImageShiftX,           kDdmInt16,   0,           1510) \
    N(0x01cd, kImageShiftY,           kDdmInt16,   0,           1512) \
    D(0x01ce, ,                       kDdmUint32,  0,           1516) \
    N(0x01cf, kMarginOrientation,     kDdmByte,    0,           1524) \
    N(0x01d0, kTrueColor,             kDdmByte,    0,           1532) \
    N(0x01d1, kBookletSelect,         kDdmByte,    0,           1540) \
    D(0x01d2, ,                       kDdmByte,    0,           1548) \
    D(0x01d3, ,                       kDdmByte,    0,           1549)

// Row 5: 0x0501-0x0560, 96 descriptors.
#define VQ_SETTING_ROW5(D, N) \
    N(0x0501, kZoomOn,                kDdmFlag32,  0,            288) \
    D(0x0502, ,                       kDdmFlag32,  0,            288) \
    N(0x0503, kFitOption,             kDdmFlag32,  0,            288) \
    N(0x0504, kInvertedFlag,          kDdmFlag32,  kDdmUint32,   288) \
    N(0x0505, kPosterCropMarks,       kDdmFlag32,  0,            288) \
    N(0x0506, kStampFirstPageOnly,    kDdmFlag32,  0,            288) \
    N(0x0507, kStampSecondPass,       kDdmFlag32,  0,            288) \
    N(0x0508, kStampInFront,          kDdmFlag32,  0,            288) \
    N(0x0509, kNearGreyIsGrey,        kDdmFlag32,  0,            288) \
    D(0x050a, ,                       kDdmFlag32,  0,            288) \
    N(0x050b, kCreepOn,               kDdmFlag32,  0,            288) \
    N(0x050c, kBookletOption1292,     kDdmFlag32,  0,            288) \
    N(0x050d, kOptionBitA,            kDdmFlag32,  0,            288) \
    N(0x050e, kOptionBitB,            kDdmFlag32,  0,            288) \
    D(0x050f, ,                       kDdmFlag32,  0,            288) \
    N(0x0510, kAnnotationSwitchFirst, kDdmFlag32,  kDdmByte,     288) \
    D(0x0511, ,                       kDdmFlag32,  kDdmByte,     288) \
    D(0x0512, ,                       kDdmFlag32,  kDdmByte,     288) \
    D(0x0513, ,                       kDdmFlag32,  kDdmByte,     288) \
    D(0x0514, ,                       kDdmFlag32,  kDdmByte,     288) \
    N(0x0515, kAnnotationSwitchLast,  kDdmFlag32,  kDdmByte,     288) \
    N(0x0516, kImageDownSampling,     kDdmFlag32,  kDdmByte,     288) \
    N(0x0517, kColorProfileOn,        kDdmFlag32,  0,            288) \
    N(0x0518, kImageProfileOn,        kDdmFlag32,  0,            288) \
    N(0x0519, kImageProfileSame,      kDdmFlag32,  0,            288) \
    N(0x051a, kPureGreyTextFlag,      kDdmFlag32,  0,            288) \
    D(0x051b, ,                       kDdmFlag32,  0,            288) \
    N(0x051c, kMonochromeTextFlag,    kDdmFlag32,  0,            288) \
    N(0x051d, kPureGreyGraphicsFlag,  kDdmFlag32,  0,            288) \
    D(0x051e, ,                       kDdmFlag32,  0,            288) \
    N(0x051f, kMonochromeGraphicsFlag, kDdmFlag32,  0,            288) \
    N(0x0520, kReverseOrder,          kDdmFlag32,  0,            288) \
    N(0x0521, kSecondSourceOn,        kDdmFlag32,  0,            292) \
    N(0x0522, kAdjustPerGroup,        kDdmFlag32,  0,            292) \
    D(0x0523, ,                       kDdmFlag32,  0,            292) \
    D(0x0524, ,                       kDdmFlag32,  0,            292) \
    D(0x0525, ,                       kDdmFlag32,  0,            292) \
    D(0x0526, ,                       kDdmFlag32,  0,            292) \
    D(0x0527, ,                       kDdmFlag32,  0,            292) \
    N(0x0528, kOption1320,            kDdmFlag32,  0,            292) \
    N(0x0529, kOwnerDataSwitch,       kDdmFlag32,  0,            292) \
    D(0x052a, ,                       kDdmFlag32,  kDdmUint16,   292) \
    D(0x052b, ,                       kDdmFlag32,  0,            292) \
    N(0x052c, kScaleInUse,            kDdmFlag32,  0,            292) \
    D(0x052d, ,                       kDdmFlag32,  0,            292) \
    N(0x052e, kTextToneCurve,         kDdmFlag32,  0,            292) \
    N(0x052f, kGraphicsToneCurve,     kDdmFlag32,  0,            292) \
    N(0x0530, kBooklet,               kDdmFlag32,  0,            292) \
    D(0x0531, ,                       kDdmFlag32,  0,            292) \
    N(0x0532, kLayoutOption1330,      kDdmFlag32,  0,            292) \
    N(0x0533, kPaperSizeInUse,        kDdmFlag32,  0,            292) \
    N(0x0534, kAppInterfaceOn,        kDdmFlag32,  kDdmUint16,   292) \
    N(0x0535, kEmfSpooling,           kDdmFlag32,  0,            292) \
    N(0x0536, kSkipBlankPages,        kDdmFlag32,  0,            292) \
    D(0x0537, ,                       kDdmFlag32,  0,            292) \
    N(0x0538, kErrorReport,           kDdmFlag32,  0,            292) \
    N(0x0539, kCellBorders,           kDdmFlag32,  0,            292) \
    D(0x053a, ,                       kDdmFlag32,  0,            292) \
    N(0x053b, kAppDataAttached,       kDdmFlag32,  0,            292) \
    N(0x053c, kCoverFromDevice,       kDdmFlag32,  0,            292) \
    N(0x053d, kOutputSizeByBlock,     kDdmFlag32,  0,            292) \
    D(0x053e, ,                       kDdmFlag32,  0,            292) \
    N(0x053f, kNoDeviceFonts,         kDdmFlag32,  0,            292) \
    N(0x0540, kCopiesByDevice,        kDdmFlag32,  0,            292) \
    D(0x0541, ,                       kDdmFlag32,  0,           1516) \
    D(0x0542, ,                       kDdmFlag32,  0,           1516) \
    D(0x0543, ,                       kDdmFlag32,  0,           1516) \
    D(0x0544, ,                       kDdmFlag32,  0,           1516) \
    D(0x0545, ,                       kDdmFlag32,  0,           1516) \
    N(0x0546, kDuplexOnReset,         kDdmFlag32,  0,           1516) \
    D(0x0547, ,                       kDdmFlag32,  0,           1516) \
    D(0x0548, ,                       kDdmFlag32,  0,           1516) \
    N(0x0549, kSizeFirst,             kDdmFlag32,  0,           1516) \
    D(0x054a, ,                       kDdmFlag32,  0,           1516) \
    D(0x054b, ,                       kDdmFlag32,  0,           1516) \
    D(0x054c, ,                       kDdmFlag32,  0,           1516) \
    D(0x054d, ,                       kDdmFlag32,  0,           1516) \
    D(0x054e, ,                       kDdmFlag32,  0,           1516) \
    D(0x054f, ,                       kDdmFlag32,  0,           1516) \
    D(0x0550, ,                       kDdmFlag32,  0,           1516) \
    D(0x0551, ,                       kDdmFlag32,  0,           1516) \
    D(0x0552, ,                       kDdmFlag32,  0,           1516) \
    D(0x0553, ,                       kDdmFlag32,  0,           1516) \
    D(0x0554, ,                       kDdmFlag32,  0,           1516) \
    D(0x0555, ,                       kDdmFlag32,  0,           1516) \
    D(0x0556, ,                       kDdmFlag32,  0,           1516) \
    D(0x0557, ,                       kDdmFlag32,  0,           1516) \
    D(0x0558, ,                       kDdmFlag32,  0,           1516) \
    D(0x0559, ,                       kDdmFlag32,  0,           1516) \
    D(0x055a, ,                       kDdmFlag32,  0,           1516) \
    D(0x055b, ,                       kDdmFlag32,  0,           1516) \
    D(0x055c, ,                       kDdmFlag32,  0,           1516) \
    D(0x055d, ,                       kDdmFlag32,  0,           1516) \
    D(0x055e, ,                       kDdmFlag32,  0,           1516) \
    D(0x055f, ,                       kDdmFlag32,  0,           1516) \
    D(0x0560, ,                       kDdmFlag32,  0,           1516)

// Row 6: 0x0701-0x0749, 73 descriptors.
#define VQ_SETTING_ROW6(D, N) \
    N(0x0701, kDeviceVersion,         kDdmUint16,  0,              0) \
    D(0x0702, ,                       kDdmUint16,  0,              2) \
    D(0x0703, ,                       kDdmText,    0,              4, 258) \
    D(0x0704, ,                       kDdmUint16,  0,            262) \
    D(0x0705, ,                       kDdmText,    0,            264,  82) \
    D(0x0706, ,                       kDdmText,    0,            346, 166) \
    N(0x0707, kFaxAnswerFile,         kDdmText,    0,            512, 522) \
    N(0x0708, kFaxTimeSwitch,         kDdmUint16,  0,           1034) \
    N(0x0709, kFaxHour,               kDdmUint16,  0,           1036) \
    N(0x070a, kFaxMinute,             kDdmUint16,  0,           1038) \
    N(0x070b, kFaxResolution,         kDdmUint16,  0,           1040) \
    N(0x070c, kLanguageByte,          kDdmUint16,  0,           1042) \
    N(0x070d, kFaxCoverTitle,         kDdmText,    0,           1044,  10) \
    N(0x070e, kFaxCoverRecipient,     kDdmText,    0,           1054,  58) \
    N(0x070f, kFaxCoverMarkA,         kDdmUint16,  0,           1112) \
    N(0x0710, kFaxCoverMarkB,         kDdmUint16,  0,           1114) \
    N(0x0711, kFaxCoverNumberPrefix,  kDdmUint16,  0,           1116) \
    D(0x0712, ,                       kDdmUint16,  0,           1118) \
    D(0x0713, ,                       kDdmUint16,  0,           1120) \
    D(0x0714, ,                       kDdmUint16,  0,           1122) \
    D(0x0715, ,                       kDdmText,    0,           1124,  10) \
    D(0x0716, ,                       kDdmUint16,  0,           1134) \
    D(0x0717, ,                       kDdmUint16,  0,           1136) \
    D(0x0718, ,                       kDdmText,    0,           1138, 120) \
    D(0x0719, ,                       kDdmText,    0,           1258,  42) \
    D(0x071a, ,                       kDdmText,    0,           1300,  42) \
    D(0x071b, ,                       kDdmText,    0,           1342,  82) \
    N(0x071c, kFaxSenderName,         kDdmText,    0,           1424,  82) \
    N(0x071d, kFaxSenderAddress,      kDdmText,    0,           1506, 418) \
    N(0x071e, kFaxSenderPhone,        kDdmText,    0,           1924,  62) \
    N(0x071f, kFaxSenderFax,          kDdmText,    0,           1986,  62) \
    N(0x0720, kMarginPaperCode,       kDdmUint16,  0,           2048) \
    N(0x0721, kMarginLeft,            kDdmInt32,   0,           2052) \
    N(0x0722, kMarginRight,           kDdmInt32,   0,           2056) \
    N(0x0723, kMarginTop,             kDdmInt32,   0,           2060) \
    N(0x0724, kMarginBottom,          kDdmInt32,   0,           2064) \
    N(0x0725, kFormsFolder,           kDdmText,    0,           2072, 256) \
    N(0x0726, kFaxCoverDocument,      kDdmText,    0,           2328, 258) \
    N(0x0727, kJobName,               kDdmText,    0,           2586,  50) \
    N(0x0728, kColorProfileName,      kDdmText,    0,           2636, 258) \
    N(0x0729, kImageProfileName,      kDdmText,    0,           2894, 258) \
    N(0x072a, kInsertPositionFirst,   kDdmUint16,  0,           3152) \
    D(0x072b, ,                       kDdmUint16,  0,           3154) \
    D(0x072c, ,                       kDdmUint16,  0,           3156) \
    D(0x072d, ,                       kDdmUint16,  0,           3158) \
    D(0x072e, ,                       kDdmUint16,  0,           3160) \
    D(0x072f, ,                       kDdmUint16,  0,           3162) \
    D(0x0730, ,                       kDdmUint16,  0,           3164) \
    D(0x0731, ,                       kDdmUint16,  0,           3166) \
    D(0x0732, ,                       kDdmUint16,  0,           3168) \
    D(0x0733, ,                       kDdmUint16,  0,           3170) \
    D(0x0734, ,                       kDdmUint16,  0,           3172) \
    D(0x0735, ,                       kDdmUint16,  0,           3174) \
    D(0x0736, ,                       kDdmUint16,  0,           3176) \
    D(0x0737, ,                       kDdmUint16,  0,           3178) \
    D(0x0738, ,                       kDdmUint16,  0,           3180) \
    D(0x0739, ,                       kDdmUint16,  0,           3182) \
    D(0x073a, ,                       kDdmUint16,  0,           3184) \
    D(0x073b, ,                       kDdmUint16,  0,           3186) \
    D(0x073c, ,                       kDdmUint16,  0,           3188) \
    N(0x073d, kInsertPositionLast,    kDdmUint16,  0,           3190) \
    D(0x073e, ,                       kDdmText,    0,           3196,   2) \
    D(0x073f, ,                       kDdmUint32,  0,           3200) \
    D(0x0740, ,                       kDdmUint16,  0,           3204) \
    N(0x0741, kStampImage,            kDdmText,    0,           3206, 522) \
    D(0x0742, ,                       kDdmText,    0,           3732,  58) \
    N(0x0743, kFaxHeader,             kDdmUint16,  0,           3790) \
    N(0x0744, kFaxReport,             kDdmUint16,  0,           3792) \
    D(0x0745, ,                       kDdmByte,    0,           3800) \
    D(0x0746, ,                       kDdmByte,    0,           3808) \
    N(0x0747, kUserPaperWidth,        kDdmInt16,   0,           3816) \
    N(0x0748, kUserPaperLength,       kDdmInt16,   0,           3818) \
    N(0x0749, kFaxSecret,             kDdmText,    0,           3820,  58)

// Row 7: 0x1001-0x110a, 74 descriptors.
#define VQ_SETTING_ROW7(D, N) \
    D(0x1001, ,                       kDdmFlag32,  0,              8) \
    N(0x1002, kOptionOct,             kDdmFlag32,  0,              8) \
    N(0x1003, kOptionHardDisk,        kDdmFlag32,  0,              8) \
    D(0x1004, ,                       kDdmFlag32,  0,              8) \
    N(0x1005, kFinisherStaple,        kDdmFlag32,  0,              8) \
    D(0x1006, ,                       kDdmFlag32,  0,              8) \
    N(0x1007, kOptionDuplex,          kDdmFlag32,  0,              8) \
    D(0x1008, ,                       kDdmFlag32,  0,              8) \
    D(0x1009, ,                       kDdmFlag32,  0,              8) \
    D(0x100a, ,                       kDdmFlag32,  0,              8) \
    D(0x100b, ,                       kDdmFlag32,  0,              8) \
    D(0x100c, ,                       kDdmFlag32,  0,              8) \
    D(0x100d, ,                       kDdmFlag32,  0,              8) \
    D(0x100e, ,                       kDdmFlag32,  0,              8) \
    N(0x100f, kFaxLineSetting,        kDdmFlag32,  0,              8) \
    D(0x1010, ,                       kDdmFlag32,  0,              8) \
    D(0x1011, ,                       kDdmFlag32,  0,              8) \
    D(0x1012, ,                       kDdmFlag32,  0,              8) \
    D(0x1013, ,                       kDdmFlag32,  0,              8) \
    D(0x1014, ,                       kDdmFlag32,  0,              8) \
    D(0x1015, ,                       kDdmFlag32,  0,              8) \
    D(0x1016, ,                       kDdmFlag32,  0,              8) \
    D(0x1017, ,                       kDdmFlag32,  0,              8) \
    D(0x1018, ,                       kDdmFlag32,  0,              8) \
    D(0x1019, ,                       kDdmFlag32,  0,              8) \
    D(0x101a, ,                       kDdmFlag32,  0,              8) \
    N(0x101b, kOption4123,            kDdmFlag32,  0,              8) \
    D(0x101c, ,                       kDdmFlag32,  0,              8) \
    N(0x101d, kOptionFaxKit,          kDdmFlag32,  0,              8) \
    N(0x101e, kOptionExit2,           kDdmFlag32,  0,              8) \
    D(0x101f, ,                       kDdmFlag32,  0,              8) \
    D(0x1020, ,                       kDdmFlag32,  0,              8) \
    N(0x1021, kColorCountingJob,      kDdmFlag32,  0,           4444) \
    D(0x1022, ,                       kDdmFlag32,  0,           4444) \
    D(0x1023, ,                       kDdmFlag32,  0,           4444) \
    D(0x1024, ,                       kDdmFlag32,  0,           4444) \
    D(0x1025, ,                       kDdmFlag32,  0,           4444) \
    D(0x1026, ,                       kDdmFlag32,  0,           4444) \
    D(0x1027, ,                       kDdmFlag32,  0,           4444) \
    D(0x1028, ,                       kDdmFlag32,  0,           4444) \
    D(0x1029, ,                       kDdmFlag32,  0,           4444) \
    D(0x102a, ,                       kDdmFlag32,  0,           4444) \
    D(0x102b, ,                       kDdmFlag32,  0,           4444) \
    D(0x102c, ,                       kDdmFlag32,  0,           4444) \
    D(0x102d, ,                       kDdmFlag32,  0,           4444) \
    D(0x102e, ,                       kDdmFlag32,  0,           4444) \
    D(0x102f, ,                       kDdmFlag32,  0,           4444) \
    D(0x1030, ,                       kDdmFlag32,  0,           4444) \
    D(0x1031, ,                       kDdmFlag32,  0,           4444) \
    D(0x1032, ,                       kDdmFlag32,  0,           4444) \
    D(0x1033, ,                       kDdmFlag32,  0,           4444) \
    D(0x1034, ,                       kDdmFlag32,  0,           4444) \
    D(0x1035, ,                       kDdmFlag32,  0,           4444) \
    D(0x1036, ,                       kDdmFlag32,  0,           4444) \
    D(0x1037, ,                       kDdmFlag32,  0,           4444) \
    D(0x1038, ,                       kDdmFlag32,  0,           4444) \
    D(0x1039, ,                       kDdmFlag32,  0,           4444) \
    D(0x103a, ,                       kDdmFlag32,  0,           4444) \
    D(0x103b, ,                       kDdmFlag32,  0,           4444) \
    D(0x103c, ,                       kDdmFlag32,  0,           4444) \
    D(0x103d, ,                       kDdmFlag32,  0,           4444) \
    D(0x103e, ,                       kDdmFlag32,  0,           4444) \
    D(0x103f, ,                       kDdmFlag32,  0,           4444) \
    D(0x1040, ,                       kDdmFlag32,  0,           4444) \
    D(0x1101, ,                       kDdmByte,    0,           3048) \
    D(0x1102, ,                       kDdmByte,    0,           3049) \
    N(0x1103, kOptionMemorySelect,    kDdmByte,    0,           3050) \
    N(0x1104, kPaperSeries,           kDdmByte,    0,           4428) \
    D(0x1105, ,                       kDdmByte,    0,           4429) \
    N(0x1106, kSizeSwitch,            kDdmByte,    0,           4430) \
    N(0x1107, kOptionFinisher,        kDdmByte,    0,           4436) \
    D(0x1108, ,                       kDdmByte,    0,           4448) \
    D(0x1109, ,                       kDdmByte,    0,           4449) \
    D(0x110a, ,                       kDdmByte,    0,           4460)

// Row 8: 0x1201-0x1220, 32 descriptors.
#define VQ_SETTING_ROW8(D, N) \
    D(0x1201, ,                       kDdmFlag32,  0,           2988) \
    D(0x1202, ,                       kDdmFlag32,  0,           2988) \
    D(0x1203, ,                       kDdmFlag32,  0,           2988) \
    D(0x1204, ,                       kDdmFlag32,  0,           2988) \
    D(0x1205, ,                       kDdmFlag32,  0,           2988) \
    D(0x1206, ,                       kDdmFlag32,  0,           2988) \
    D(0x1207, ,                       kDdmFlag32,  0,           2988) \
    D(0x1208, ,                       kDdmFlag32,  0,           2988) \
    D(0x1209, ,                       kDdmFlag32,  0,           2988) \
    D(0x120a, ,                       kDdmFlag32,  0,           2988) \
    D(0x120b, ,                       kDdmFlag32,  0,           2988) \
    D(0x120c, ,                       kDdmFlag32,  0,           2988) \
    D(0x120d, ,                       kDdmFlag32,  0,           2988) \
    D(0x120e, ,                       kDdmFlag32,  0,           2988) \
    D(0x120f, ,                       kDdmFlag32,  0,           2988) \
    D(0x1210, ,                       kDdmFlag32,  0,           2988) \
    D(0x1211, ,                       kDdmFlag32,  0,           2988) \
    D(0x1212, ,                       kDdmFlag32,  0,           2988) \
    D(0x1213, ,                       kDdmFlag32,  0,           2988) \
    D(0x1214, ,                       kDdmFlag32,  0,           2988) \
    D(0x1215, ,                       kDdmFlag32,  0,           2988) \
    D(0x1216, ,                       kDdmFlag32,  0,           2988) \
    D(0x1217, ,                       kDdmFlag32,  0,           2988) \
    D(0x1218, ,                       kDdmFlag32,  0,           2988) \
    D(0x1219, ,                       kDdmFlag32,  0,           2988) \
    D(0x121a, ,                       kDdmFlag32,  0,           2988) \
    D(0x121b, ,                       kDdmFlag32,  0,           2988) \
    D(0x121c, ,                       kDdmFlag32,  0,           2988) \
    D(0x121d, ,                       kDdmFlag32,  0,           2988) \
    D(0x121e, ,                       kDdmFlag32,  0,           2988) \
    D(0x121f, ,                       kDdmFlag32,  0,           2988) \
    D(0x1220, ,                       kDdmFlag32,  0,           2988)

// Row 9: 0x1401-0x1453, 76 descriptors.
#define VQ_SETTING_ROW9(D, N) \
    N(0x1401, kOwnerUser,             kDdmText,    0,             18,  66) \
    D(0x1403, ,                       kDdmUint16,  0,            884) \
    D(0x1405, ,                       kDdmUint16,  0,            888) \
    N(0x1406, kColorCountSetting,     kDdmUint16,  0,            890) \
    N(0x1407, kOwnerKind,             kDdmUint16,  0,             16) \
    N(0x1409, kStoredUserName,        kDdmText,    0,           1134,  50) \
    D(0x140a, ,                       kDdmText,    0,           1098,  10) \
    D(0x140b, ,                       kDdmUint16,  0,           1108) \
    D(0x140c, ,                       kDdmUint16,  0,           1110) \
    N(0x140e, kStapleEnabled,         kDdmUint16,  0,           1120) \
    D(0x140f, ,                       kDdmUint16,  0,           1122) \
    D(0x1410, ,                       kDdmUint16,  0,           1132) \
    N(0x1411, kModelCode,             kDdmUint16,  0,           1188) \
    N(0x1412, kUnconstrained,         kDdmByte,    0,           1196) \
    N(0x1415, kFaxFirstLinePrefix,    kDdmText,    0,           1208,  12) \
    N(0x1416, kFaxFirstLineFlag,      kDdmUint16,  0,           1220) \
    N(0x1417, kFaxSecondLinePrefix,   kDdmText,    0,           1222,  12) \
    N(0x1418, kFaxSecondLineFlag,     kDdmUint16,  0,           1234) \
    N(0x1419, kFaxNoLineFlag,         kDdmUint16,  0,           1236) \
    N(0x141a, kUserNumber,            kDdmUint16,  0,           1244) \
    D(0x141b, ,                       kDdmText,    0,           1246, 258) \
    D(0x141c, ,                       kDdmText,    0,           1508,  26) \
    N(0x141d, kInformOrientation,     kDdmByte,    0,           1534) \
    N(0x141e, kOwnerInput,            kDdmText,    0,           1536,  66) \
    D(0x1420, ,                       kDdmText,    0,           2992,  26) \
    N(0x1421, kColorCountingPrinter,  kDdmByte,    0,           3024) \
    D(0x1422, ,                       kDdmByte,    0,           3032) \
    D(0x1423, ,                       kDdmUint16,  0,           3034) \
    D(0x1424, ,                       kDdmUint16,  0,           3036) \
    D(0x1425, ,                       kDdmUint16,  0,           3038) \
    N(0x1426, kSubBookletSheets,      kDdmUint16,  0,           3040) \
    N(0x1427, kProtectedCode,         kDdmText,    0,           3052,  34) \
    D(0x1428, ,                       kDdmText,    0,           3086,  34) \
    D(0x1429, ,                       kDdmText,    0,           3120,  34) \
    D(0x142a, ,                       kDdmByte,    0,           3836) \
    N(0x142b, kAccountMode,           kDdmByte,    0,           3844) \
    N(0x142c, kOwnerAskDefault,       kDdmByte,    0,           3845) \
    N(0x142d, kOwnerAskAlternate,     kDdmByte,    0,           3846) \
    D(0x142e, ,                       kDdmText,    0,           3848,  66) \
    D(0x142f, ,                       kDdmText,    0,           3914,  66) \
    D(0x1430, ,                       kDdmFlag32,  0,           3980) \
    D(0x1431, ,                       kDdmFlag32,  0,           3984) \
    D(0x1432, ,                       kDdmFlag32,  0,           3988) \
    D(0x1433, ,                       kDdmFlag32,  0,           3992) \
    D(0x1434, ,                       kDdmFlag32,  0,           3996) \
    D(0x1435, ,                       kDdmFlag32,  0,           4000) \
    N(0x1436, kOwnerText,             kDdmText,    0,           4004,  66) \
    D(0x1437, ,                       kDdmText,    0,           4070,  34) \
    D(0x1438, ,                       kDdmText,    0,           4104,  66) \
    D(0x1439, ,                       kDdmByte,    0,           4170) \
    N(0x143a, kOwnerKindAlternate,    kDdmUint16,  0,           4172) \
    D(0x143b, ,                       kDdmText,    0,           4174,  50) \
    D(0x143c, ,                       kDdmText,    0,           4224,  50) \
    D(0x143d, ,                       kDdmText,    0,           4274,  34) \
    D(0x143e, ,                       kDdmText,    0,           4308,  34) \
    N(0x143f, kOwnerUnknown,          kDdmByte,    0,           4342) \
    D(0x1440, ,                       kDdmText,    0,           4344,  50) \
    N(0x1441, kSecondProtectedCode,   kDdmText,    0,           4394,  34) \
    N(0x1442, kJobOwnerPrompt,        kDdmFlag32,  0,           4452) \
    D(0x1443, ,                       kDdmUint16,  0,           4462) \
    D(0x1444, ,                       kDdmUint16,  0,           4464) \
    D(0x1445, ,                       kDdmUint16,  0,           4466) \
    D(0x1446, ,                       kDdmUint16,  0,           4468) \
    D(0x1447, ,                       kDdmUint16,  0,           4470) \
    D(0x1448, ,                       kDdmUint16,  0,           4472) \
    D(0x1449, ,                       kDdmUint16,  0,           4474) \
    D(0x144a, ,                       kDdmUint16,  0,           4476) \
    D(0x144b, ,                       kDdmUint16,  0,           4478) \
    D(0x144c, ,                       kDdmUint16,  0,           4480) \
    D(0x144d, ,                       kDdmUint16,  0,           4482) \
    D(0x144e, ,                       kDdmUint16,  0,           4484) \
    D(0x144f, ,                       kDdmFlag32,  0,           4560) \
    N(0x1450, kAcceptsUserPaper,      kDdmFlag32,  0,           4564) \
    N(0x1451, kFieldMapOn,            kDdmFlag32,  0,           4568) \
    N(0x1452, kMonochromeOnly,        kDdmByte,    0,           4572) \
    N(0x1453, kUserKnown,             kDdmFlag32,  0,           4728)

// Row 10: 0x1601-0x2021, 257 descriptors.
#define VQ_SETTING_ROW10(D, N) \
    D(0x1601, ,                       kDdmUint16,  0,            896) \
    D(0x1602, ,                       kDdmUint16,  0,            898) \
    D(0x1603, ,                       kDdmUint16,  0,            900) \
    D(0x1604, ,                       kDdmUint16,  0,            902) \
    D(0x1605, ,                       kDdmUint16,  0,            904) \
    D(0x1606, ,                       kDdmUint16,  0,            906) \
    D(0x1607, ,                       kDdmUint16,  0,            908) \
    D(0x1608, ,                       kDdmUint16,  0,            910) \
    D(0x1609, ,                       kDdmUint16,  0,            912) \
    D(0x160a, ,                       kDdmUint16,  0,            914) \
    D(0x160b, ,                       kDdmText,    0,            916,  30) \
    D(0x160c, ,                       kDdmText,    0,            946,  30) \
    D(0x160d, ,                       kDdmText,    0,            976,  30) \
    D(0x160e, ,                       kDdmText,    0,           1006,  30) \
    D(0x160f, ,                       kDdmText,    0,           1036,  30) \
    D(0x1610, ,                       kDdmFlag32,  0,            880) \
    D(0x1611, ,                       kDdmUint16,  0,            886) \
    D(0x1612, ,                       kDdmFlag32,  0,           1072) \
    D(0x1613, ,                       kDdmUint16,  0,           1112) \
    D(0x1614, ,                       kDdmByte,    0,           1602) \
    D(0x1615, ,                       kDdmUint16,  0,           1204) \
    D(0x1616, ,                       kDdmUint16,  0,           1206) \
    N(0x2009, kAlwaysZero,            kDdmFlag32,  0,            892) \
    N(0x200a, kPrinterDataSize,       kDdmUint16,  0,              0) \
    N(0x200b, kPrinterDataLayoutId,   kDdmUint16,  0,              4) \
    N(0x200c, kPrinterDataVersion,    kDdmUint16,  0,              2) \
    N(0x200d, kInterfaceVersion,      kDdmUint32,  0,           1124) \
    D(0x200e, ,                       kDdmFlag32,  0,             12) \
    D(0x200f, ,                       kDdmUint32,  0,           1504) \
    N(0x1801, kTrayPapersFirst,       kDdmUint16,  0,           1608) \
    D(0x1802, ,                       kDdmUint16,  0,           1618) \
    D(0x1803, ,                       kDdmUint16,  0,           1628) \
    D(0x1804, ,                       kDdmUint16,  0,           1638) \
    D(0x1805, ,                       kDdmUint16,  0,           1648) \
    D(0x1806, ,                       kDdmUint16,  0,           1658) \
    D(0x1807, ,                       kDdmUint16,  0,           1668) \
    D(0x1808, ,                       kDdmUint16,  0,           1678) \
    D(0x1809, ,                       kDdmUint16,  0,           1688) \
    D(0x180a, ,                       kDdmUint16,  0,           1698) \
    D(0x180b, ,                       kDdmUint16,  0,           1708) \
    D(0x180c, ,                       kDdmUint16,  0,           1718) \
    D(0x180d, ,                       kDdmUint16,  0,           1728) \
    D(0x180e, ,                       kDdmUint16,  0,           1738) \
    N(0x180f, kTrayPapersLast,        kDdmUint16,  0,           1748) \
    D(0x1810, ,                       kDdmUint16,  0,           1610) \
    D(0x1811, ,                       kDdmUint16,  0,           1620) \
    D(0x1812, ,                       kDdmUint16,  0,           1630) \
    D(0x1813, ,                       kDdmUint16,  0,           1640) \
    D(0x1814, ,                       kDdmUint16,  0,           1650) \
    D(0x1815, ,                       kDdmUint16,  0,           1660) \
    D(0x1816, ,                       kDdmUint16,  0,           1670) \
    D(0x1817, ,                       kDdmUint16,  0,           1680) \
    D(0x1818, ,                       kDdmUint16,  0,           1690) \
    D(0x1819, ,                       kDdmUint16,  0,           1700) \
    D(0x181a, ,                       kDdmUint16,  0,           1710) \
    D(0x181b, ,                       kDdmUint16,  0,           1720) \
    D(0x181c, ,                       kDdmUint16,  0,           1730) \
    D(0x181d, ,                       kDdmUint16,  0,           1740) \
    D(0x181e, ,                       kDdmUint16,  0,           1750) \
    D(0x181f, ,                       kDdmUint16,  0,           1612) \
    D(0x1820, ,                       kDdmUint16,  0,           1622) \
    D(0x1821, ,                       kDdmUint16,  0,           1632) \
    D(0x1822, ,                       kDdmUint16,  0,           1642) \
    D(0x1823, ,                       kDdmUint16,  0,           1652) \
    D(0x1824, ,                       kDdmUint16,  0,           1662) \
    D(0x1825, ,                       kDdmUint16,  0,           1672) \
    D(0x1826, ,                       kDdmUint16,  0,           1682) \
    D(0x1827, ,                       kDdmUint16,  0,           1692) \
    D(0x1828, ,                       kDdmUint16,  0,           1702) \
    D(0x1829, ,                       kDdmUint16,  0,           1712) \
    D(0x182a, ,                       kDdmUint16,  0,           1722) \
    D(0x182b, ,                       kDdmUint16,  0,           1732) \
    D(0x182c, ,                       kDdmUint16,  0,           1742) \
    D(0x182d, ,                       kDdmUint16,  0,           1752) \
    D(0x182e, ,                       kDdmUint16,  0,           1614) \
    D(0x182f, ,                       kDdmUint16,  0,           1624) \
    D(0x1830, ,                       kDdmUint16,  0,           1634) \
    D(0x1831, ,                       kDdmUint16,  0,           1644) \
    D(0x1832, ,                       kDdmUint16,  0,           1654) \
    D(0x1833, ,                       kDdmUint16,  0,           1664) \
    D(0x1834, ,                       kDdmUint16,  0,           1674) \
    D(0x1835, ,                       kDdmUint16,  0,           1684) \
    D(0x1836, ,                       kDdmUint16,  0,           1694) \
    D(0x1837, ,                       kDdmUint16,  0,           1704) \
    D(0x1838, ,                       kDdmUint16,  0,           1714) \
    D(0x1839, ,                       kDdmUint16,  0,           1724) \
    D(0x183a, ,                       kDdmUint16,  0,           1734) \
    D(0x183b, ,                       kDdmUint16,  0,           1744) \
    D(0x183c, ,                       kDdmUint16,  0,           1754) \
    D(0x183d, ,                       kDdmUint16,  0,           1616) \
    D(0x183e, ,                       kDdmUint16,  0,           1626) \
    D(0x183f, ,                       kDdmUint16,  0,           1636) \
    D(0x1840, ,                       kDdmUint16,  0,           1646) \
    D(0x1841, ,                       kDdmUint16,  0,           1656) \
    D(0x1842, ,                       kDdmUint16,  0,           1666) \
    D(0x1843, ,                       kDdmUint16,  0,           1676) \
    D(0x1844, ,                       kDdmUint16,  0,           1686) \
    D(0x1845, ,                       kDdmUint16,  0,           1696) \
    D(0x1846, ,                       kDdmUint16,  0,           1706) \
    D(0x1847, ,                       kDdmUint16,  0,           1716) \
    D(0x1848, ,                       kDdmUint16,  0,           1726) \
    D(0x1849, ,                       kDdmUint16,  0,           1736) \
    D(0x184a, ,                       kDdmUint16,  0,           1746) \
    D(0x184b, ,                       kDdmUint16,  0,           1756) \
    N(0x184c, kSecondTrayPapersFirst, kDdmUint16,  0,           4574) \
    D(0x184d, ,                       kDdmUint16,  0,           4584) \
    D(0x184e, ,                       kDdmUint16,  0,           4594) \
    D(0x184f, ,                       kDdmUint16,  0,           4604) \
    D(0x1850, ,                       kDdmUint16,  0,           4614) \
    D(0x1851, ,                       kDdmUint16,  0,           4624) \
    D(0x1852, ,                       kDdmUint16,  0,           4634) \
    D(0x1853, ,                       kDdmUint16,  0,           4644) \
    D(0x1854, ,                       kDdmUint16,  0,           4654) \
    D(0x1855, ,                       kDdmUint16,  0,           4664) \
    D(0x1856, ,                       kDdmUint16,  0,           4674) \
    D(0x1857, ,                       kDdmUint16,  0,           4684) \
    D(0x1858, ,                       kDdmUint16,  0,           4694) \
    D(0x1859, ,                       kDdmUint16,  0,           4704) \
    N(0x185a, kSecondTrayPapersLast,  kDdmUint16,  0,           4714) \
    D(0x185b, ,                       kDdmUint16,  0,           4576) \
    D(0x185c, ,                       kDdmUint16,  0,           4586) \
    D(0x185d, ,                       kDdmUint16,  0,           4596) \
    D(0x185e, ,                       kDdmUint16,  0,           4606) \
    D(0x185f, ,                       kDdmUint16,  0,           4616) \
    D(0x1860, ,                       kDdmUint16,  0,           4626) \
    D(0x1861, ,                       kDdmUint16,  0,           4636) \
    D(0x1862, ,                       kDdmUint16,  0,           4646) \
    D(0x1863, ,                       kDdmUint16,  0,           4656) \
    D(0x1864, ,                       kDdmUint16,  0,           4666) \
    D(0x1865, ,                       kDdmUint16,  0,           4676) \
    D(0x1866, ,                       kDdmUint16,  0,           4686) \
    D(0x1867, ,                       kDdmUint16,  0,           4696) \
    D(0x1868, ,                       kDdmUint16,  0,           4706) \
    D(0x1869, ,                       kDdmUint16,  0,           4716) \
    D(0x186a, ,                       kDdmUint16,  0,           4578) \
    D(0x186b, ,                       kDdmUint16,  0,           4588) \
    D(0x186c, ,                       kDdmUint16,  0,           4598) \
    D(0x186d, ,                       kDdmUint16,  0,           4608) \
    D(0x186e, ,                       kDdmUint16,  0,           4618) \
    D(0x186f, ,                       kDdmUint16,  0,           4628) \
    D(0x1870, ,                       kDdmUint16,  0,           4638) \
    D(0x1871, ,                       kDdmUint16,  0,           4648) \
    D(0x1872, ,                       kDdmUint16,  0,           4658) \
    D(0x1873, ,                       kDdmUint16,  0,           4668) \
    D(0x1874, ,                       kDdmUint16,  0,           4678) \
    D(0x1875, ,                       kDdmUint16,  0,           4688) \
    D(0x1876, ,                       kDdmUint16,  0,           4698) \
    D(0x1877, ,                       kDdmUint16,  0,           4708) \
    D(0x1878, ,                       kDdmUint16,  0,           4718) \
    D(0x1879, ,                       kDdmUint16,  0,           4580) \
    D(0x187a, ,                       kDdmUint16,  0,           4590) \
    D(0x187b, ,                       kDdmUint16,  0,           4600) \
    D(0x187c, ,                       kDdmUint16,  0,           4610) \
    D(0x187d, ,                       kDdmUint16,  0,           4620) \
    D(0x187e, ,                       kDdmUint16,  0,           4630) \
    D(0x187f, ,                       kDdmUint16,  0,           4640) \
    D(0x1880, ,                       kDdmUint16,  0,           4650) \
    D(0x1881, ,                       kDdmUint16,  0,           4660) \
    D(0x1882, ,                       kDdmUint16,  0,           4670) \
    D(0x1883, ,                       kDdmUint16,  0,           4680) \
    D(0x1884, ,                       kDdmUint16,  0,           4690) \
    D(0x1885, ,                       kDdmUint16,  0,           4700) \
    D(0x1886, ,                       kDdmUint16,  0,           4710) \
    D(0x1887, ,                       kDdmUint16,  0,           4720) \
    D(0x1888, ,                       kDdmUint16,  0,           4582) \
    D(0x1889, ,                       kDdmUint16,  0,           4592) \
    D(0x188a, ,                       kDdmUint16,  0,           4602) \
    D(0x188b, ,                       kDdmUint16,  0,           4612) \
    D(0x188c, ,                       kDdmUint16,  0,           4622) \
    D(0x188d, ,                       kDdmUint16,  0,           4632) \
    D(0x188e, ,                       kDdmUint16,  0,           4642) \
    D(0x188f, ,                       kDdmUint16,  0,           4652) \
    D(0x1890, ,                       kDdmUint16,  0,           4662) \
    D(0x1891, ,                       kDdmUint16,  0,           4672) \
    D(0x1892, ,                       kDdmUint16,  0,           4682) \
    D(0x1893, ,                       kDdmUint16,  0,           4692) \
    D(0x1894, ,                       kDdmUint16,  0,           4702) \
    D(0x1895, ,                       kDdmUint16,  0,           4712) \
    D(0x1896, ,                       kDdmUint16,  0,           4722) \
    D(0x1901, ,                       kDdmText,    0,           2484,  50) \
    D(0x1902, ,                       kDdmText,    0,           2534,  50) \
    D(0x1903, ,                       kDdmText,    0,           2584,  50) \
    D(0x1904, ,                       kDdmText,    0,           2634,  50) \
    D(0x1905, ,                       kDdmText,    0,           2684,  50) \
    D(0x1906, ,                       kDdmText,    0,           2734,  50) \
    D(0x1907, ,                       kDdmText,    0,           2784,  50) \
    D(0x1908, ,                       kDdmText,    0,           2834,  50) \
    D(0x1909, ,                       kDdmText,    0,           2884,  50) \
    D(0x190a, ,                       kDdmText,    0,           2934,  50) \
    N(0x1701, kSlotWidth,             kDdmUint16,  0,           1758) \
    D(0x1702, ,                       kDdmUint16,  0,           1826) \
    D(0x1703, ,                       kDdmUint16,  0,           1894) \
    D(0x1704, ,                       kDdmUint16,  0,           1962) \
    D(0x1705, ,                       kDdmUint16,  0,           2030) \
    D(0x1706, ,                       kDdmUint16,  0,           2098) \
    D(0x1707, ,                       kDdmUint16,  0,           2166) \
    D(0x1708, ,                       kDdmUint16,  0,           2234) \
    D(0x1709, ,                       kDdmUint16,  0,           2302) \
    D(0x170a, ,                       kDdmUint16,  0,           2370) \
    D(0x170b, ,                       kDdmUint16,  0,           3156) \
    D(0x170c, ,                       kDdmUint16,  0,           3224) \
    D(0x170d, ,                       kDdmUint16,  0,           3292) \
    D(0x170e, ,                       kDdmUint16,  0,           3360) \
    D(0x170f, ,                       kDdmUint16,  0,           3428) \
    D(0x1710, ,                       kDdmUint16,  0,           3496) \
    D(0x1711, ,                       kDdmUint16,  0,           3564) \
    D(0x1712, ,                       kDdmUint16,  0,           3632) \
    D(0x1713, ,                       kDdmUint16,  0,           3700) \
    D(0x1714, ,                       kDdmUint16,  0,           3768) \
    N(0x1715, kSlotLength,            kDdmUint16,  0,           1760) \
    D(0x1716, ,                       kDdmUint16,  0,           1828) \
    D(0x1717, ,                       kDdmUint16,  0,           1896) \
    D(0x1718, ,                       kDdmUint16,  0,           1964) \
    D(0x1719, ,                       kDdmUint16,  0,           2032) \
    D(0x171a, ,                       kDdmUint16,  0,           2100) \
    D(0x171b, ,                       kDdmUint16,  0,           2168) \
    D(0x171c, ,                       kDdmUint16,  0,           2236) \
    D(0x171d, ,                       kDdmUint16,  0,           2304) \
    D(0x171e, ,                       kDdmUint16,  0,           2372) \
    D(0x171f, ,                       kDdmUint16,  0,           3158) \
    D(0x1720, ,                       kDdmUint16,  0,           3226) \
    D(0x1721, ,                       kDdmUint16,  0,           3294) \
    D(0x1722, ,                       kDdmUint16,  0,           3362) \
    D(0x1723, ,                       kDdmUint16,  0,           3430) \
    D(0x1724, ,                       kDdmUint16,  0,           3498) \
    D(0x1725, ,                       kDdmUint16,  0,           3566) \
    D(0x1726, ,                       kDdmUint16,  0,           3634) \
    D(0x1727, ,                       kDdmUint16,  0,           3702) \
    D(0x1728, ,                       kDdmUint16,  0,           3770) \
    N(0x1729, kSlotName,              kDdmText,    0,           1762,  64) \
    D(0x172a, ,                       kDdmText,    0,           1830,  64) \
    D(0x172b, ,                       kDdmText,    0,           1898,  64) \
    D(0x172c, ,                       kDdmText,    0,           1966,  64) \
    D(0x172d, ,                       kDdmText,    0,           2034,  64) \
    D(0x172e, ,                       kDdmText,    0,           2102,  64) \
    D(0x172f, ,                       kDdmText,    0,           2170,  64) \
    D(0x1730, ,                       kDdmText,    0,           2238,  64) \
    D(0x1731, ,                       kDdmText,    0,           2306,  64) \
    D(0x1732, ,                       kDdmText,    0,           2374,  64) \
    D(0x1733, ,                       kDdmText,    0,           3160,  64) \
    D(0x1734, ,                       kDdmText,    0,           3228,  64) \
    D(0x1735, ,                       kDdmText,    0,           3296,  64) \
    D(0x1736, ,                       kDdmText,    0,           3364,  64) \
    D(0x1737, ,                       kDdmText,    0,           3432,  64) \
    D(0x1738, ,                       kDdmText,    0,           3500,  64) \
    D(0x1739, ,                       kDdmText,    0,           3568,  64) \
    D(0x173a, ,                       kDdmText,    0,           3636,  64) \
    D(0x173b, ,                       kDdmText,    0,           3704,  64) \
    D(0x173c, ,                       kDdmText,    0,           3772,  64) \
    D(0x2010, ,                       kDdmUint16,  0,           2438) \
    D(0x2011, ,                       kDdmText,    0,           2440,  44) \
    D(0x2012, ,                       kDdmUint16,  0,           2984) \
    D(0x2013, ,                       kDdmByte,    0,           3154) \
    D(0x2014, ,                       kDdmText,    0,           4492,  66) \
    D(0x201f, ,                       kDdmByte,    0,           4736) \
    D(0x2020, ,                       kDdmUint16,  0,           4738) \
    D(0x2021, ,                       kDdmUint16,  0,           4740)

// Row 11: 0x0001-0x0019, 25 descriptors.
#define VQ_SETTING_ROW11(D, N) \
    N(0x0001, kDeviceName,            kDdmText,    0,              0,  64) \
    N(0x0002, kSpecVersion,           kDdmUint16,  0,             64) \
    N(0x0003, kDriverVersion,         kDdmUint16,  0,             66) \
    N(0x0004, kDevmodeSize,           kDdmUint16,  0,             68) \
    N(0x0005, kDriverExtra,           kDdmUint16,  0,             70) \
    N(0x0006, kFields,                kDdmUint32,  0,             72) \
    N(0x0007, kOrientation,           kDdmInt16,   0,             76) \
    N(0x0008, kPaperSize,             kDdmInt16,   0,             78) \
    N(0x0009, kPaperLength,           kDdmInt16,   0,             80) \
    N(0x000a, kPaperWidth,            kDdmInt16,   0,             82) \
    N(0x000b, kScale,                 kDdmInt16,   0,             84) \
    N(0x000c, kCopies,                kDdmInt16,   0,             86) \
    N(0x000d, kDefaultSource,         kDdmInt16,   0,             88) \
    N(0x000e, kResolution,            kDdmUint32,  0,             90) \
    N(0x000f, kColor,                 kDdmInt16,   0,             92) \
    N(0x0010, kDuplex,                kDdmInt16,   0,             94) \
    N(0x0011, kTrueTypeOption,        kDdmInt16,   0,             98) \
    N(0x0012, kCollate,               kDdmInt16,   0,            100) \
    N(0x0013, kFormName,              kDdmText,    0,            102,  64) \
    N(0x0014, kPrintQuality,          kDdmInt16,   0,             90) \
    N(0x0015, kYResolution,           kDdmInt16,   0,             96) \
    N(0x0016, kIcmMethod,             kDdmUint32,  0,            188) \
    N(0x0017, kIcmIntent,             kDdmUint32,  0,            192) \
    N(0x0018, kMediaType,             kDdmUint32,  0,            196) \
    N(0x0019, kDitherType,            kDdmUint32,  0,            200)

// Joins the row macros into the one list that is expanded wherever descriptors or constants are
// built from it. D and N are passed down by bare name, and the preprocessor expands them only at
// each entry, where a parenthesis follows. No separator is put between entries or rows, so the
// macros passed in must bring their own comma or semicolon. The order here is storage order and
// not numeric order: row 11 holds the lowest identifiers, 0x0001-0x0019, and comes last, so the
// list as it stands cannot be binary searched by identifier. A new row macro takes effect only
// once it is added here.
#define VQ_SETTING_ROWS(D, N)                                                                  \
    VQ_SETTING_ROW0(D, N) VQ_SETTING_ROW1(D, N) VQ_SETTING_ROW2(D, N) VQ_SETTING_ROW3(D, N)   \
    VQ_SETTING_ROW4(D, N) VQ_SETTING_ROW5(D, N) VQ_SETTING_ROW6(D, N) VQ_SETTING_ROW7(D, N)   \
    VQ_SETTING_ROW8(D, N) VQ_SETTING_ROW9(D, N) VQ_SETTING_ROW10(D, N) VQ_SETTING_ROW11(D, N)

// clang-format on

namespace setting {
// Swallows an entry that has no name, so it yields no constant. It is variadic because such
// entries come in two lengths: D(0x0104, , kDdmUint32, 0, 288) passes five arguments, the second
// of them empty, while D(0x0130, , kDdmFont, 0, 588, 92) adds a size as the sixth.
#define VQ_SETTING_UNNAMED(...)
// Keeps the first two arguments of a named entry and drops the rest: N(0x0176, kDocPropFile,
// kDdmText, 0, 930, 258) becomes a 16-bit constant kDocPropFile equal to 0x0176. As the type names
// are discarded here, this expansion does not need kDdmText and its like to be declared. Using one
// name for two entries is a redefinition and stops the build, but two names given the same number
// compile without complaint. The closing semicolon is needed because the list puts nothing between
// its entries. Identifiers must fit 16 bits; the highest in the list is 0x2021.
#define VQ_SETTING_NAMED(id, name, ...) inline constexpr std::uint16_t name = id;
// The list is expanded at this point and not where it was defined, so both helper macros must
// already exist here and can be dropped straight afterwards, while VQ_SETTING_ROWS stays defined
// for other users of the list. Expanding inside the namespace keeps short names such as kColor,
// kScale and kCopies out of the global scope. The constants are plain numbers, so callers wrap
// them, as in Ddmid{setting::kStaple}. They tell nothing about storage: kStampName (0x0129) and
// kStampNameList (0x012a) are different identifiers, though their entries give the same offset,
// 382, and size, 66.
VQ_SETTING_ROWS(VQ_SETTING_UNNAMED, VQ_SETTING_NAMED)
#undef VQ_SETTING_UNNAMED
#undef VQ_SETTING_NAMED
}  // namespace setting
