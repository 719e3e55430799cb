// What the drawing code asks of the job lifecycle: the lazy start of the job and page before
// anything is written, the clip bypass and second watermark pass of decoration drawing, and the
// page transform set through the page pipeline. A test may answer in the lifecycle's place
// through the DrawLink that is set.
#pragma once

#include <windows.h>

struct Pdev;
struct Matrix2x3;

struct DrawLink {
    int (*ensurePageStarted)(Pdev* pdev);  // 0 draw, -1 refuse
    int (*clipBypassed)(Pdev* pdev);
    int (*watermarkSecondPass)(Pdev* pdev);
    int (*setPageCtm)(Pdev* pdev, const Matrix2x3* matrix);  // 0 or -1
};

// Process-wide; null goes back to the answers above.
void Gfx_SetDrawLink(const DrawLink* link);

// The answers of Rdr_EnsurePageStarted, Rdr_IsClipBypassed, Rdr_WatermarkSecondPass and
// Rdr_SetPageCtm.
int Gfx_EnsurePageStarted(Pdev* pdev);
int Gfx_IsClipBypassed(Pdev* pdev);
int Gfx_WatermarkSecondPass(Pdev* pdev);
int Gfx_SetPageCtm(Pdev* pdev, const Matrix2x3* matrix);
