// A GDI bitmap's rows in the printer's pixel forms: indexes of 1, 4 or 8 bits kept as they are,
// every deeper pixel turned into a 3-byte blue, green, red triple through the colour
// translation; rows taken bottom-up for a flipped destination and reversed for a mirrored one.
// Nothing of a surface is trusted: its sizes, stride and bits are checked before a row is read.
#pragma once

#include <windows.h>

// 1, 4, 8, 16, 24 or 32 for the BMF_ formats 1 to 6; 0 for any other.
int Gfx_FormatBits(ULONG format);

// How deep pixels reach the triple form.
enum TranslationKind : int {
    kTranslateNone = 0,      // 24-bit pixels already in device order
    kTranslateEach = 2,      // every pixel through the translation
    kTranslateSwap = 6,      // red and blue exchanged
    kTranslateDropTop = 10,  // 32-bit pixels whose fourth byte goes
};
int Gfx_ProbeTranslation(XLATEOBJ* xlate, int bitsPerPixel);

// Reverses a row of `width` pixels of 1, 4, 8 or 24 bits in place.
void Gfx_MirrorRow(BYTE* row, DWORD width, int bitsPerPixel);
// Shifts a row of `bytes` bytes left by 1 to 7 bits, zero bits coming in from the right.
void Gfx_ShiftRowBits(BYTE* row, DWORD bytes, int bits);

struct ConvertedRows {
    HGLOBAL handle;  // global block of height x rowBytes at `pixels`
    BYTE* pixels;
    int bitsPerPixel;  // 1, 4, 8 or 24
    DWORD rowBytes;
    DWORD width;
    DWORD height;
};

struct Resampler;

// The region of `source` at `origin` of `size` pixels, rows in output order; with a prepared
// resampler (deep sources only) the rows come out at its output size. 1 done; 0 for a surface
// that cannot be read safely (format, sizes, stride, bits), a resampler fault or memory short.
int Gfx_ConvertBitmapRows(SURFOBJ* source, XLATEOBJ* xlate, POINTL origin, SIZEL size, bool flip,
                          bool mirror, ConvertedRows* out, Resampler* resampler = nullptr);
void Gfx_FreeConvertedRows(ConvertedRows* rows);

// 3-byte blue, green, red entries of an indexed source's palette through the translation.
void Gfx_PaletteOf(XLATEOBJ* xlate, int bitsPerPixel, BYTE* out);
