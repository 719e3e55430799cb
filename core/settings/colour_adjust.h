// Colour adjustment: three adjustment values (brightness, saturation, contrast) as a
// fixed-point colour matrix with offsets, applied to runs of 24-bit pixels for the preview
// pictures; the mask of the adjustment groups in use; and the check that a file named as a
// colour profile is an ICC profile of a usable class.
#pragma once

#include <windows.h>

#include <cstddef>

// 16.16 fixed point (the real value × 65536, truncated toward zero). Row 0 gives red, row 1
// green, row 2 blue; columns are red, green, blue.
struct ColorMatrix {
    LONG m[3][3];
    LONG offset[3];
};
static_assert(sizeof(ColorMatrix) == 48);
static_assert(offsetof(ColorMatrix, m) == 0 && offsetof(ColorMatrix, offset) == 36);

inline constexpr int kAdjustLimit = 100;  // each value is clamped to -100 … 100

// Adj_CheckIccProfile.
enum IccCheck : int {
    kIccUsable = 0,
    kIccNoPath = -1,
    kIccCannotOpen = -2,
    kIccTooShort = -3,  // shorter than the header and the tag count
    kIccCannotClose = -4,
    kIccNotProfile = -5,
    kIccWrongClass = -6,  // not an RGB monitor or scanner profile
    kIccWrongConnection = -7,
};

// 0, or -1 without a matrix.
int Adj_BuildColorMatrix(ColorMatrix* matrix, int brightness, int saturation, int contrast);
// Pixels are blue, green, red triples. Without a matrix the pixels are copied.
void Adj_ApplyColorMatrix(const ColorMatrix* matrix, const BYTE* source, BYTE* destination,
                          int count);
// Writes the colour-adjust mask from the adjustment settings: 1 written, 0 failure.
int Dmv_UpdateColorAdjustMask(void* container, void* printerRecord);
// path is ANSI (the system code page), inside the machine's file namespace.
int Adj_CheckIccProfile(const char* path);
