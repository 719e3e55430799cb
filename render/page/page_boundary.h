// The boundaries of every physical page: its BeginPage with the page-colour Comment, its page
// transforms and its EndPage, written straight into the stream or, while the page is being
// stored for replay, as control records among its stored bytes.
#pragma once

#include <windows.h>

#include "render/device/job_options.h"
#include "render/draw/draw_port.h"

struct Pdev;
struct Matrix2x3;

// MediaSize code of a paper sent by its dimensions.
inline constexpr BYTE kMediaSizeCustom = 0x51;  // 'Q'

// The BeginPage record of a stored page.
struct BeginPageRecord {
    BYTE colourCode;
    BYTE mediaSource;
    BYTE mediaSize;
    BYTE zero;
    FLOAT customSize[2];  // millimetres
    PaperBlock outputPaper;
    WORD beginPageTray;
    WORD zero2;
    LONG colourReportMode;
};
static_assert(sizeof(BeginPageRecord) == 52 && offsetof(BeginPageRecord, customSize) == 4);
static_assert(offsetof(BeginPageRecord, outputPaper) == 12);
static_assert(offsetof(BeginPageRecord, beginPageTray) == 44);
static_assert(offsetof(BeginPageRecord, colourReportMode) == 48);

int Rdr_EmitBeginPage(Pdev* pdev, BYTE colourCode, BYTE mediaSource, BYTE mediaSize,
                      const FLOAT customSize[2]);
int Rdr_WritePageBegin(Pdev* pdev, BYTE colourCode, BYTE mediaSource, BYTE mediaSize,
                       const FLOAT customSize[2]);
int Rdr_WritePageEnd(Pdev* pdev);
int Rdr_WritePageClose(Pdev* pdev);
// Sends the page transform at once, also while a page is being stored (Rdr_SetPageCtm of
// render/draw/draw_port.h sends or records it).
int Rdr_SendPageCtm(Pdev* pdev, const Matrix2x3& matrix);
