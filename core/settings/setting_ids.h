// Settings that the settings model reads or writes by name: DDMIDs of the identifier table
// (ddm/include/setting_table.h), named once here so that code and tests say which setting
// they mean. Ranges and lists of settings stay as data in the tables that use them.
#pragma once

#include <windows.h>

namespace setting {

// The public DEVMODE part.
inline constexpr WORD kDeviceName = 0x0001;
inline constexpr WORD kSpecVersion = 0x0002;
inline constexpr WORD kDriverVersion = 0x0003;
inline constexpr WORD kDevmodeSize = 0x0004;
inline constexpr WORD kDriverExtra = 0x0005;
inline constexpr WORD kFields = 0x0006;
inline constexpr WORD kOrientation = 0x0007;
inline constexpr WORD kPaperSize = 0x0008;
inline constexpr WORD kPaperLength = 0x0009;
inline constexpr WORD kPaperWidth = 0x000a;
inline constexpr WORD kScale = 0x000b;
inline constexpr WORD kCopies = 0x000c;
inline constexpr WORD kDefaultSource = 0x000d;
inline constexpr WORD kResolution = 0x000e;  // dmPrintQuality << 16 | dmYResolution
inline constexpr WORD kColor = 0x000f;
inline constexpr WORD kDuplex = 0x0010;
inline constexpr WORD kTrueTypeOption = 0x0011;
inline constexpr WORD kCollate = 0x0012;
inline constexpr WORD kFormName = 0x0013;
inline constexpr WORD kPrintQuality = 0x0014;
inline constexpr WORD kYResolution = 0x0015;
inline constexpr WORD kIcmMethod = 0x0016;
inline constexpr WORD kIcmIntent = 0x0017;
inline constexpr WORD kMediaType = 0x0018;
inline constexpr WORD kDitherType = 0x0019;

// The private DEVMODE part.
inline constexpr WORD kPrivateVersion = 0x0101;
inline constexpr WORD kLayoutId = 0x0102;
inline constexpr WORD kModelName = 0x0103;
inline constexpr WORD kInputTray = 0x0109;
inline constexpr WORD kColorMode = 0x010e;  // 1 greyscale
inline constexpr WORD kColorAdjustMask = 0x0111;
inline constexpr WORD kBrightness = 0x0112;  // then per group 0x0113-0x0115
inline constexpr WORD kSaturation = 0x0116;  // then per group 0x0117-0x0119
inline constexpr WORD kContrast = 0x011a;    // then per group 0x011b-0x011d
inline constexpr WORD kTrueTypeHandling = 0x0124;
inline constexpr WORD kColorMatching = 0x0125;
inline constexpr WORD kStampName = 0x0129;
inline constexpr WORD kStampNameList = 0x012a;  // the same field, as its option list
inline constexpr WORD kStampText = 0x012b;
inline constexpr WORD kFontFaceList = 0x0131;
inline constexpr WORD kJobType = 0x014e;      // 5: send as fax
inline constexpr WORD kColorSelect = 0x0159;  // with kColorMode decides dmColor
inline constexpr WORD kStampFont = 0x0165;
inline constexpr WORD kStampFontFace = 0x0166;
inline constexpr WORD kMediaOfTray = 0x0184;     // follows dmMediaType when the map merges media
inline constexpr WORD kMediaOfJob = 0x01c5;      // likewise
inline constexpr WORD kTrayLinkMode = 0x01c9;    // 0 and 2: dmDefaultSource leaves the tray alone
inline constexpr WORD kAdjustPerGroup = 0x0522;  // bit setting: per-group colour adjustment
inline constexpr WORD kScaleInUse = 0x052c;      // bit setting: dmScale counts
inline constexpr WORD kPaperSizeInUse = 0x0533;  // bit setting: dmPaperLength and -Width count
inline constexpr WORD kSizeFirst = 0x0549;       // bit setting: a paper is found by size first

// The DeviceRecord.
inline constexpr WORD kDeviceVersion = 0x0701;
inline constexpr WORD kFormsFolder = 0x0725;  // the model's default names the forms folder
inline constexpr WORD kUserPaperWidth = 0x0747;
inline constexpr WORD kUserPaperLength = 0x0748;

// The PrinterDataRecord.
inline constexpr WORD kAcceptsUserPaper = 0x1450;
inline constexpr WORD kFieldMapOn = 0x1451;  // the model's DEVMODE field map applies
inline constexpr WORD kMonochromeOnly = 0x1452;
inline constexpr WORD kSlotWidth = 0x1701;   // slots 0-19: 0x1701-0x1714
inline constexpr WORD kSlotLength = 0x1715;  // 0x1715-0x1728
inline constexpr WORD kSlotName = 0x1729;    // 0x172a-0x173c
inline constexpr WORD kPrinterDataSize = 0x200a;
inline constexpr WORD kPrinterDataLayoutId = 0x200b;
inline constexpr WORD kPrinterDataVersion = 0x200c;

// Answered without the table.
inline constexpr WORD kAlwaysOne = 0x9029;
inline constexpr WORD kAlwaysZero = 0x2009;  // also a real flag at offset 892, never seen here

}  // namespace setting
