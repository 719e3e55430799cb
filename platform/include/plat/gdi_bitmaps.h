// Test read-back of the GDI objects of win/gdi_bitmaps.h: an icon's size, format, mask and
// colour bits, a palette's entries, and the objects not yet deleted.
#pragma once

#include <vector>

#include "win/gdi_bitmaps.h"

namespace plat {

struct IconData {
    int width = 0, height = 0;
    BYTE planes = 0, bitsPixel = 0;
    std::vector<BYTE> mask;    // rows padded to 16 bits
    std::vector<BYTE> colour;  // rows padded to 16 bits
};
bool GetIconData(HICON icon, IconData* data);
bool GetPaletteEntries(HPALETTE palette, std::vector<PALETTEENTRY>* entries);
// The palette a context has selected (its default palette at first).
HPALETTE SelectedPalette(HDC dc);

struct GdiObjectCounts {
    size_t palettes = 0;
    size_t bitmaps = 0;
    size_t icons = 0;
    size_t selections = 0;  // contexts that have had a palette selected
};
GdiObjectCounts LiveGdiObjects();

}  // namespace plat
