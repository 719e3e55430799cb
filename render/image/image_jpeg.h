// Baseline JPEG of whole images through libjpeg, staged in the image spool's temporary file in
// 4096-byte writes and read back in one piece; kept only when smaller than the raw pixels.
// Every library error leaves the attempt (never the job): the image then goes out without JPEG.
#pragma once

#include <windows.h>

struct SpoolTempFile;

// Gfx_JpegCompressBand answers.
inline constexpr int kJpegDone = 0;
inline constexpr int kJpegNotSmaller = 3;
inline constexpr int kJpegNoTempFile = 5;
inline constexpr int kJpegLibraryFailed = 6;
inline constexpr int kJpegMissingArgument = 0x10;
inline constexpr int kJpegReadBackShort = 0x1005;

// Images below this many raw bytes never go out as JPEG.
inline constexpr DWORD kJpegMinimumBytes = 1024;
inline constexpr int kJpegQuality = 83;
inline constexpr BYTE kJpegSent = 4;

// Compresses width x rows pixels (format 4: 3 bytes blue, green, red; format 3: 1 byte grey)
// held in `pixels`, a buffer of *size bytes. On kJpegDone the buffer holds the JPEG data,
// *size its length and *result kJpegSent.
int Gfx_JpegCompressBand(SpoolTempFile* file, BYTE format, DWORD width, DWORD rows, BYTE* result,
                         DWORD* size, BYTE* pixels);
