// Reading an ICC version 2 profile of an RGB monitor or scanner into a ColourTransform: the
// matrix form from colorants, curves and white point, or the table form from an A2B0 lut8 or
// lut16 of a scanner, both adapted from the profile's white to D65. Profiles are outside input:
// every offset, size, count, grid and table length is checked against the bytes present before
// it is used, and no tag larger than kIccMaxTagBytes is read.
#pragma once

#include <windows.h>

#include <cstddef>

#include "render/colour/colour_transform.h"

// Icc_LoadProfile and Icc_ReadProfile.
enum IccLoadResult : int {
    kIccLoaded = 0,
    kIccNoRecord = -1,
    kIccOpenFailed = -2,
    kIccReadFailed = -3,  // header, tag table or tag data missing or beyond the limits
    kIccCloseFailed = -4,
    kIccNotAProfile = -5,
    kIccNotRgbDevice = -6,  // colour space not RGB, or a device class not accepted
    kIccNoUsableForm = -7,  // connection space, tag count, or neither form's tags usable
    kIccOutOfMemory = -8,
};

inline constexpr DWORD kIccHeaderBytes = 128;
inline constexpr DWORD kIccTagEntryBytes = 12;
inline constexpr DWORD kIccMaxTags = 1024;
inline constexpr DWORD kIccMaxTagBytes = 4u << 20;

// D50, the reference white of the connection space.
inline constexpr double kIccD50[3] = {0.9642, 1.0, 0.8249};

// path is in the system ANSI code page.
int Icc_LoadProfile(ColourTransform* transform, const char* path);
// The same reading over a profile in memory (never kIccOpenFailed or kIccCloseFailed).
int Icc_ReadProfile(ColourTransform* transform, const BYTE* bytes, size_t length);

// A curv tag of `size` bytes into a 256-entry curve; false when its entries are not all there.
bool Icc_ReadCurve(const BYTE* tag, DWORD size, WORD curve[256]);
// XYZ of the given white to linear sRGB, with the white adapted to D65.
void Icc_BuildAdaptationMatrix(const double white[3], double matrix[3][3]);
void Icc_LabToXyz(double L, double a, double b, const double white[3], double xyz[3]);
