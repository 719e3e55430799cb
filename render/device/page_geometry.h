// The papers of a Pdev: the document paper and the output paper decided once when the Pdev is
// created, and the device page in tenths of a millimetre that GDIINFO, the surface and the
// escapes are built from. Paper geometry is held in units of 1/18432 inch.
#pragma once

#include <windows.h>

struct Pdev;

struct PageGeometry {
    LONG paperWidth;
    LONG paperHeight;
    LONG printableWidth;
    LONG printableHeight;
    LONG leftOffset;
    LONG topOffset;
};

// Decides both papers; 0, or -1 when the creation of the Pdev must fail.
int Rdr_InitPaperForms(Pdev* pdev);
// When the output paper is the model's default standing in for one that does not fit, it becomes
// the model's default again, which the country's paper group may have changed; 0 or -1.
int Rdr_RefreshSubstitutePaper(Pdev* pdev);
// 1 with the device page in tenths of a millimetre; 0 when it cannot be computed. With the
// latest-margins flag the margin record of the latest DEVMODE counts, when it names a paper.
int Rdr_GetPageGeometry(Pdev* pdev, PageGeometry* geometry, int latestMargins);
// Paper units to device pixels, truncated.
LONG Rdr_UnitsToPixels(LONG units, LONG dpi);
// Tenths of a millimetre to device pixels, a half going up.
LONG Rdr_TenthsToPixels(LONG tenths, LONG dpi);
// Tenths of a millimetre to whole millimetres at a scale in percent, a half going up.
LONG Rdr_TenthsToMillimetres(LONG tenths, LONG scale);
