// The decoration state that the escape brackets leave, and the objects the escapes keep for a
// document. DrvEscape itself is Rdr_Escape of ddi_work.h.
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
// Frees the annotation, the job-header table, the fax send list and the destination owners.
void Rdr_FreeDocumentEscapeObjects(Pdev* pdev);
