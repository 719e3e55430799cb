// The imposition geometry over a Pdev: the page setup and the job state's cell and side decide
// the transform of each logical page, its cell and whether its images go turned.
#pragma once

#include <windows.h>

#include "render/layout/imposition.h"

struct Pdev;
struct PageSetup;

// The geometry's view of the Pdev's page setup.
ImpositionSetup Imp_SetupOf(const PageSetup& setup);
// The page transform for the job state's cell index and side index.
int Imp_PageCtmCurrentCell(Pdev* pdev, Matrix2x3* out);
// The cell's rectangle on the job state's side, in output device units from the paper's top.
int Imp_CellRectCurrentSide(Pdev* pdev, LONG out[4]);
// The images-turned flag of the sheet.
int Rdr_CheckImageRotation(Pdev* pdev);
