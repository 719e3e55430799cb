// Marks the renderer draws itself on a sheet: poster crop marks at the corners and edge middles
// of the printable area, and the borders of the N-up cells.
#pragma once

#include <windows.h>

struct Pdev;

// At each physical page end of a poster job with crop marks: drawn into the stored page, fixed
// on the sheet, so every tile carries them.
int Rdr_DrawPosterCropMarks(Pdev* pdev);
// Frames the first `cells` cells of the current side.
int Rdr_DrawCellBorders(Pdev* pdev, int cells);
// The line styles of the two, each operator skipped when the printer already has its value.
int Rdr_SetMarkLineStyle(Pdev* pdev, WORD penWidth, const WORD dash[2]);
int Rdr_SetBorderLineStyle(Pdev* pdev, WORD penWidth);
