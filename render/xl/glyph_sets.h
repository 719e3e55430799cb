// The glyph sets the device fonts share across every PDEV of the process: the 256 single-byte
// codes of the ANSI code page, built when the driver is enabled and freed when it is disabled,
// and used only inside their own critical section.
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
