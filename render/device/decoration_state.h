// The decoration state that the interface library's escape brackets leave in the job state:
// whether a watermark or annotation is being drawn, and what that means for the printer's clip
// and for a second pass of each figure. The drawing code reads it; the escapes set it.
#pragma once

#include <windows.h>

struct Pdev;

// Sets the watermark mode and annotation flag of decoration drawing. -1 unless a sheet of the
// job is open, or when the watermark mode is turned on for a job without a watermark (the mode
// then stays on).
int Rdr_SetDecorationDrawing(Pdev* pdev, LONG watermarkMode, LONG annotation);
// Whether the printer's clip is left alone while the interface library draws decorations.
int Rdr_IsClipBypassed(Pdev* pdev);
// While nonzero, text and path drawing draw their figure a second time.
int Rdr_WatermarkSecondPass(Pdev* pdev);
