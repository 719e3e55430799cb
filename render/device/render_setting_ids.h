// Settings that the renderer's PDEV and job-options code reads by name (DDMIDs of the
// identifier table), beside the ones the settings model names in core/settings/setting_ids.h.
// Runs of settings stay as first and count.
#pragma once

#include <windows.h>

namespace rsetting {
// The DriverDevmode.
inline constexpr WORD kColourSelect = 270;  // 0 auto, 1 mono, 2 colour, 3 auto or colour
inline constexpr WORD kOutputPaper = 262;   // kOutputIsDocumentPaper: the document paper
inline constexpr WORD kZoomPercent = 263;
inline constexpr WORD kNupOrder = 264;
inline constexpr WORD kMediaType = 266;
inline constexpr WORD kBindingPosition = 267;
inline constexpr WORD kBindingMarginA = 268;
inline constexpr WORD kBindingMarginB = 269;
inline constexpr WORD kNoDeviceFonts = 292;
inline constexpr WORD kNupOrientation = 294;
inline constexpr WORD kNupCount = 295;
inline constexpr WORD kPosterGrid = 296;
inline constexpr WORD kWatermarkName = 297;
inline constexpr WORD kWatermarkText = 299;
inline constexpr WORD kPageLayout = 321;  // 1 poster, 2 booklet
inline constexpr WORD kBookletDirection = 322;
inline constexpr WORD kSignatureSheets = 323;
inline constexpr WORD kBookletCreep = 324;
inline constexpr WORD kFeedOrientationA = 326;
inline constexpr WORD kCoverModeSetting = 332;
inline constexpr WORD kCoverTraySetting = 333;
inline constexpr WORD kJobTypeSetting = 334;
inline constexpr WORD kImageCompression = 330;  // 0 none, 2 JPEG, else delta row
inline constexpr WORD kFormMode = 339;
inline constexpr WORD kFeedOrientationB = 344;
inline constexpr WORD kResampleTarget = 350;        // dots per inch deep bitmaps are reduced to
inline constexpr WORD kAnnotationValueFirst = 351;  // 6 settings
inline constexpr WORD kFaxTextFirst = 374;          // 374 and 375: texts
inline constexpr WORD kNupStartCorner = 382;
inline constexpr WORD kMarginMode = 383;  // 1 edge to edge
inline constexpr WORD kCustomMargins = 387;
inline constexpr WORD kMediaFlagKey = 388;
inline constexpr WORD kCoverSetFromDevice = 404;
inline constexpr WORD kBackCover = 405;
inline constexpr WORD kInsertSheets = 406;
inline constexpr WORD kDeviceCoverTray = 407;
inline constexpr WORD kBackCoverTray = 408;
inline constexpr WORD kInsertSheetTray = 409;
inline constexpr WORD kRotate180 = 437;
inline constexpr WORD kOption441 = 441;
inline constexpr WORD kSignatureMode = 446;
inline constexpr WORD kImageShiftMode = 459;
inline constexpr WORD kImageShiftX = 460;
inline constexpr WORD kImageShiftY = 461;
inline constexpr WORD kZoomOn = 1281;
inline constexpr WORD kFitOption = 1283;
inline constexpr WORD kPosterCropMarks = 1285;
inline constexpr WORD kWatermarkFirstPage = 1286;
inline constexpr WORD kWatermarkSecondPass = 1287;
inline constexpr WORD kResampleOn = 1302;  // low byte: deep bitmaps are down-sampled
inline constexpr WORD kWatermarkInFront = 1288;
inline constexpr WORD kNearGreyIsGrey = 1289;
inline constexpr WORD kCreepOn = 1291;
inline constexpr WORD kBookletOption1292 = 1292;
inline constexpr WORD kOptionBitA = 1293;
inline constexpr WORD kOptionBitB = 1294;
inline constexpr WORD kAnnotationSwitchFirst = 1296;  // 6 settings
inline constexpr WORD kReverseOrder = 1312;
inline constexpr WORD kOption1313 = 1313;
inline constexpr WORD kOption1320 = 1320;
inline constexpr WORD kBookletOption1328 = 1328;
inline constexpr WORD kNoJournal = 1333;
inline constexpr WORD kAppDataAttached = 1339;
inline constexpr WORD kCoverFromDevice = 1340;
inline constexpr WORD kNoDeviceFontsB = 1343;
inline constexpr WORD kCopiesByDevice = 1344;
inline constexpr WORD kDuplexOnReset = 1350;
inline constexpr WORD kAppInterfaceOn = 1332;
inline constexpr WORD kInsertPositionFirst = 1834;  // 20 settings
inline constexpr WORD kWatermarkImage = 1857;
// The DeviceRecord and the PrinterDataRecord.
inline constexpr WORD kColourCountingJob = 4129;
inline constexpr WORD kDeviceCopiesA = 4099;
inline constexpr WORD kDeviceCopiesB = 4123;
inline constexpr WORD kColourCountSetting = 5126;  // low byte limit, bits 8-11 mode
inline constexpr WORD kInformOrientation = 5149;
inline constexpr WORD kColourCountingPrinter = 5153;
inline constexpr WORD kSubBookletSheets = 5158;
inline constexpr WORD kSkipBlankPages = 1334;
inline constexpr WORD kTrueColour = 464;
inline constexpr WORD kInterfaceVersion = 8205;

inline constexpr WORD kOutputIsDocumentPaper = 267;
inline constexpr WORD kFirstUserPaperCode = 262;
}  // namespace rsetting
