// The glyph sets the device fonts share across every PDEV of the process: the 256 single-byte
// codes of the ANSI code page, built when the driver is enabled and freed when it is disabled,
// and the Shift-JIS set, built from the resource module at its first use and kept until the
// driver is disabled. Both are used only inside their own critical section.
#pragma once

#include <windows.h>

// 1 when the shared glyph set was built (its section created first, spin count 4000).
int Fnt_InitGlyphSet();
// Frees the shared set inside its section, then deletes the section.
void Fnt_FreeGlyphSet();

// The shared glyph set, or null; read it between Fnt_EnterGlyphSets and Fnt_LeaveGlyphSets.
FD_GLYPHSET* Fnt_SharedGlyphSet();
void Fnt_EnterGlyphSets();
void Fnt_LeaveGlyphSets();

// The Shift-JIS glyph set, or null when the resource module lacks it or it fails its checks;
// call it inside the section.
FD_GLYPHSET* Fnt_ShiftJisGlyphSet();

// The area the Shift-JIS set is converted into.
inline constexpr DWORD kShiftJisGlyphSetArea = 127856;
// Converts a glyph-set resource (the 32-bit layout: four u32 of the head, runs of {u16 first
// character, u16 count, u32 unused}, then the u32 handles of all runs) into a native
// FD_GLYPHSET in `area`; null when a count or length does not fit the resource or the area.
FD_GLYPHSET* Fnt_ConvertGlyphSetResource(const BYTE* resource, DWORD size, BYTE* area,
                                         DWORD areaSize);
