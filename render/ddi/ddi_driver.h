// The renderer at driver level: what its load, unload, driver enable and disable do, and the
// answers to GDI's questions about the driver itself.
#pragma once

#include <windows.h>

// The engine version the renderer is written for and answers; older engines are refused.
inline constexpr ULONG kRdrDriverVersion = DDI_DRIVER_VERSION_NT4;
// Entries GDI takes from the renderer's DRVFN table.
inline constexpr ULONG kRdrEntryCount = 25;
// DrvGetGlyphMode's answer for every font.
inline constexpr ULONG kRdrGlyphMode = 1;

// The core as the renderer runs it: the renderer's record of values and its binding of vqddm as
// the settings engine. Process attach calls it first; test programs that link the renderer's
// code call it as their start.
void Rdr_StartCore();
void Rdr_ProcessAttach(HINSTANCE module);
void Rdr_ProcessDetach();

// Fills the enable data with the version and the table of `count` entries, creates the numbered
// locks and the shared glyph set; TRUE exactly when the glyph set was built.
BOOL Rdr_EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data, DRVFN* table,
                      ULONG count);
void Rdr_DisableDriver();
BOOL Rdr_QueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed);
ULONG Rdr_GetGlyphMode(DHPDEV pdev, FONTOBJ* font);
