// The conversion core behind DrvConvertDevMode: a DEVMODE of this driver of an older layout
// brought to the current one, or the driver's default DEVMODE. The output is always a whole
// DriverDevmode (1556 bytes).
#pragma once

#include <windows.h>

struct ModelHandle;

// DrvConvertDevMode modes.
inline constexpr DWORD kCdmConvert = 1;
inline constexpr DWORD kCdmConvert351 = 2;
inline constexpr DWORD kCdmDriverDefault = 4;

// Results.
inline constexpr int kConvertedBySteps = 1;
inline constexpr int kConvertKept = 2;
inline constexpr int kConvertDefaults = 3;
inline constexpr int kConvertBufferTooSmall = -1;
inline constexpr int kConvertFailed = -2;

int Dmv_ConvertDevMode(const WCHAR* printerName, ModelHandle* model, const DEVMODEW* input,
                       DEVMODEW* output, LONG* size, DWORD mode);
