// What the renderer tells GDI about a Pdev's device: GDIINFO (the device page in millimetres
// and pixels, colour depth, halftoning and the fixed colour description) and DEVINFO (drawing
// capabilities, default fonts, the dither format and the default palette).
#pragma once

#include <windows.h>

struct Pdev;

// 1 filled (at most `size` bytes of the record copied), 0 when the page geometry fails.
int Rdr_FillGdiInfo(Pdev* pdev, ULONG size, ULONG* caps);
// 1 filled, 0 when the default font or the palette cannot be made.
int Rdr_FillDevInfo(Pdev* pdev, ULONG size, DEVINFO* info);
// Halftone pattern size by resolution.
ULONG Rdr_HalftonePatternSize(LONG dpi);
