// A bitmap watermark's file: a Windows bitmap file whose DIB the decorations stretch onto the
// page. The file is named by the job's settings, so it is outside input: its bits are used only
// when the header, the colour table and every row lie inside what was read.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

// The largest bitmap watermark file read.
inline constexpr DWORD kMaxWatermarkFileBytes = 64u << 20;

struct WatermarkDib {
    std::vector<BYTE> bytes;  // the packed DIB: header, colour table, bits
    DWORD bitsOffset = 0;     // of the bits within `bytes`
};

// The DIB of a bitmap file's bytes; false for anything but an uncompressed 1, 4, 8, 16, 24 or
// 32-bit bitmap that lies whole inside them.
bool Ui_ParseWatermarkBitmap(const BYTE* bytes, size_t size, WatermarkDib* dib);
// The file read whole (at most kMaxWatermarkFileBytes) and parsed.
bool Ui_LoadWatermarkBitmap(const WCHAR* fileName, WatermarkDib* dib);
