// The set of distinct colours drawn on a page, which decides whether a page is declared colour
// and how many colours the job information reports for it. It is kept per page being drawn and
// per stored page, so its layout is part of the page store's page record.
#pragma once

#include <windows.h>

inline constexpr int kColourSetMaxColours = 15;
inline constexpr DWORD kColourWhite = 0xFFFFFF;

// Whether white counts as a colour.
enum ColourSetMode : LONG { kColourSetIgnoreWhite = 0, kColourSetCountWhite = 1 };

struct ColourSet {
    LONG active;  // 1 while the set counts
    WORD count;
    WORD maximum;
    LONG mode;        // ColourSetMode
    DWORD slots[16];  // 0xRRGGBB values, preset white; at most 15 used
};
static_assert(sizeof(ColourSet) == 76 && offsetof(ColourSet, count) == 4);
static_assert(offsetof(ColourSet, maximum) == 6 && offsetof(ColourSet, mode) == 8);
static_assert(offsetof(ColourSet, slots) == 12);

int Rdr_ColourSetInit(ColourSet* set, LONG active, int maximum, LONG mode);
void Rdr_ColourSetStop(ColourSet* set);
int Rdr_ColourSetAdd(ColourSet* set, DWORD colour);
void Rdr_ColourSetMerge(ColourSet* set, const ColourSet* other);
// Rows are tightly packed; 1, 4 and 8-bit pixels index a palette of 3-byte entries.
int Rdr_ColourSetScanRows(ColourSet* set, const BYTE* rows, DWORD width, DWORD height,
                          int bitsPerPixel, const BYTE* palette);
// Colour code 2 of a counting set carries the count in its high nibble.
BYTE Rdr_ColourCodeWithCount(const ColourSet* set, BYTE colourCode, BYTE* out);
