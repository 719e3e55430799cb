// How drawing behaves while the interface library draws a page's decorations (watermark,
// stamps, annotations) between its escape brackets: whether the printer's clip is left alone,
// and whether figures are drawn a second time for the watermark's screen.
#pragma once

#include <windows.h>

struct Pdev;

// Outside watermark mode the annotation flag; in it, 0 without a watermark, 1 with the
// annotation flag set, else whether the watermark is in front.
int Rdr_IsClipBypassed(Pdev* pdev);
// In watermark mode with a watermark, the job's second-pass setting; else 0.
int Rdr_WatermarkSecondPass(Pdev* pdev);
