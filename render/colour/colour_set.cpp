// The page's colour set: distinct colours counted up to a maximum, after which the set switches
// itself off, and the scan of image rows of every depth the drawing code hands over.
#include "render/colour/colour_set.h"

namespace {

DWORD ColourAt(const BYTE* p) {
    return (DWORD{p[0]} << 16) | (DWORD{p[1]} << 8) | p[2];
}

// The colours of one row; false once the set has switched itself off.
bool ScanRow(ColourSet* set, const BYTE* row, DWORD width, int bits, const BYTE* palette) {
    if (bits == 24) {
        for (DWORD x = 0; x < width && set->active; ++x)
            Rdr_ColourSetAdd(set, ColourAt(row + 3 * x));
        return set->active != 0;
    }
    // A 1-bit row has only two colours to find; the rest of the row adds nothing.
    bool seen[2] = {false, false};
    const DWORD mask = (1u << bits) - 1;
    for (DWORD x = 0; x < width && set->active; ++x) {
        DWORD bit = x * static_cast<DWORD>(bits);
        DWORD index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
        Rdr_ColourSetAdd(set, ColourAt(palette + 3 * index));
        if (bits == 1) {
            seen[index] = true;
            if (seen[0] && seen[1]) break;
        }
    }
    return set->active != 0;
}

DWORD RowBytes(DWORD width, int bits) {
    switch (bits) {
        case 1:
            return (width + 7) / 8;
        case 4:
            return (width + 1) / 2;
        case 8:
            return width;
        default:
            return 3 * width;
    }
}

}  // namespace

int Rdr_ColourSetInit(ColourSet* set, LONG active, int maximum, LONG mode) {
    if (!set || maximum < 0 || maximum > kColourSetMaxColours) return -1;
    set->active = active;
    set->count = 0;
    set->maximum = static_cast<WORD>(maximum);
    set->mode = mode;
    for (DWORD& slot : set->slots)
        slot = kColourWhite;
    return 0;
}

void Rdr_ColourSetStop(ColourSet* set) {
    if (set) set->active = 0;
}

int Rdr_ColourSetAdd(ColourSet* set, DWORD colour) {
    if (!set) return -1;
    if (!set->active) return 0;
    if (set->mode == kColourSetIgnoreWhite && colour == kColourWhite) return 0;
    if (set->count > set->maximum) return 0;
    for (WORD i = 0; i < set->count; ++i)
        if (set->slots[i] == colour) return 0;
    ++set->count;
    if (set->count > set->maximum) {
        set->active = 0;
        return 0;
    }
    set->slots[set->count - 1] = colour;
    return 0;
}

void Rdr_ColourSetMerge(ColourSet* set, const ColourSet* other) {
    if (!set || !other) return;
    // A set that switched itself off counted one colour more than it stored.
    WORD used = other->count < other->maximum ? other->count : other->maximum;
    for (WORD i = 0; i < used && set->active; ++i)
        Rdr_ColourSetAdd(set, other->slots[i]);
}

int Rdr_ColourSetScanRows(ColourSet* set, const BYTE* rows, DWORD width, DWORD height,
                          int bitsPerPixel, const BYTE* palette) {
    if (!set || !set->active || !rows) return -1;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) {
        return -1;
    }
    if (bitsPerPixel != 24 && !palette) return -1;
    DWORD stride = RowBytes(width, bitsPerPixel);
    for (DWORD y = 0; y < height; ++y)
        if (!ScanRow(set, rows + size_t{y} * stride, width, bitsPerPixel, palette)) break;
    return 0;
}

BYTE Rdr_ColourCodeWithCount(const ColourSet* set, BYTE colourCode, BYTE* out) {
    BYTE code = colourCode;
    if (colourCode == 2 && set && set->active) code = static_cast<BYTE>(set->count * 16 + 2);
    if (out) *out = code;
    return code;
}
