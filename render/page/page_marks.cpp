// Crop marks and cell borders. Both are drawn in a transform of their own, sent at once even
// while the page is being stored, so they stay where the sheet's paper is whatever the stored
// page's placement; afterwards the identity goes out and the transform state is forgotten, so
// the page's next transform and graphics state are sent again. Pens are a quarter point wide.
#include "render/page/page_marks.h"

#include <cmath>
#include <utility>

#include "render/device/pdev.h"
#include "render/page/page_boundary.h"
#include "render/page/page_imposition.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_paths.h"

namespace {

constexpr BYTE kRoundJoin = 1;
constexpr BYTE kRoundCap = 1;
constexpr WORD kUnknownResolution = 600;
constexpr FLOAT kPenPoints = 0.25f;
constexpr FLOAT kPointsPerInch = 72.0f;
constexpr LONG kMarkTenths = 100;  // 10 mm
constexpr Matrix2x3 kIdentity = {1, 0, 0, 1, 0, 0};

struct Pen {
    FLOAT wx, wy;  // a quarter point in dots of each axis
    WORD width;
    LONG insetX, insetY;  // half the pen, rounded up, so the line stays inside
};

Pen PenOf(const PageSetup& setup) {
    const WORD rx = setup.resolutionX ? setup.resolutionX : kUnknownResolution;
    const WORD ry = setup.resolutionY ? setup.resolutionY : kUnknownResolution;
    Pen pen{};
    pen.wx = static_cast<FLOAT>(rx) * kPenPoints / kPointsPerInch;
    pen.wy = static_cast<FLOAT>(ry) * kPenPoints / kPointsPerInch;
    pen.width = static_cast<WORD>((static_cast<LONG>(pen.wx) + static_cast<LONG>(pen.wy) + 1) / 2);
    pen.insetX = static_cast<LONG>((pen.wx + 1.999f) / 2);
    pen.insetY = static_cast<LONG>((pen.wy + 1.999f) / 2);
    return pen;
}

int Stroke(XlStream* xl, LONG x0, LONG y0, LONG x1, LONG y1) {
    int result = Xl_NewPath(xl);
    result |= Xl_SetCursor(xl, POINTL{x0, y0});
    result |= Xl_LinePathTo(xl, POINTL{x1, y1});
    result |= Xl_PaintPath(xl);
    return result;
}

// The closing of both marks: identity out, the known flag as it was, the state forgotten.
int Finish(Pdev* pdev, LONG known, int result) {
    const int sent = Gfx_ApplyPageCtm(pdev->xl.ctmState, kIdentity);
    Gfx_SetCtmKnown(pdev->xl.ctmState, known);
    Gfx_ResetCtmState(pdev->xl.ctmState);
    if (sent != 0) return -1;
    return result == 0 ? 0 : -1;
}

}  // namespace

int Rdr_SetMarkLineStyle(Pdev* pdev, WORD penWidth, const WORD dash[2]) {
    XlStream* xl = &pdev->xl;
    int result = Xl_SetPenWidth(xl, penWidth);
    result |= Xl_SetLineJoin(xl, kRoundJoin);
    result |= Xl_SetLineCap(xl, kRoundCap);
    result |= Xl_SetLineDash(xl, 2, dash, 0);
    result |= Xl_SetBrushNull(xl);
    result |= Xl_SetRop(xl, kXlRopPattern);
    result |= Xl_SetColorSpace(xl, kXlColorSpaceRgb);
    result |= Xl_SetPenRgb(xl, 0, 0, 0);
    return result == 0 ? 0 : -1;
}

int Rdr_SetBorderLineStyle(Pdev* pdev, WORD penWidth) {
    XlStream* xl = &pdev->xl;
    int result = Xl_SetPenWidth(xl, penWidth);
    result |= Xl_SetLineJoin(xl, kRoundJoin);
    result |= Xl_SetLineCap(xl, kRoundCap);
    result |= Xl_SetLineSolid(xl);
    result |= Xl_SetColorSpace(xl, kXlColorSpaceRgb);
    result |= Xl_SetBrushNull(xl);
    result |= Xl_SetRop(xl, kXlRopPattern);
    result |= Xl_SetColorSpace(xl, kXlColorSpaceRgb);
    result |= Xl_SetPenRgb(xl, 0, 0, 0);
    return result == 0 ? 0 : -1;
}

int Rdr_DrawPosterCropMarks(Pdev* pdev) {
    if (!pdev) return -1;
    const PageSetup& page = pdev->pageSetup;
    const ImpositionSetup setup = Imp_SetupOf(page);
    const int landscape = page.landscape ? 1 : 0;
    Matrix2x3 ctm{};
    if (Imp_OutputPaperCtm(&ctm, &setup, pdev->jobState.cellIndex, pdev->jobState.sideIndex & 1, 0,
                           0, landscape) != 0)
        return -1;
    const LONG known = Gfx_SetCtmKnown(pdev->xl.ctmState, 0);
    int result = Rdr_SendPageCtm(pdev, ctm);
    result |= Xl_SetClipToPage(&pdev->xl);

    FLOAT width = 0, length = 0, markX = 0, markY = 0;
    Imp_TenthsToDevice(&setup, &width, page.outputPaper.printableWidth, 1);
    Imp_TenthsToDevice(&setup, &length, page.outputPaper.printableLength, 0);
    Imp_TenthsToDevice(&setup, &markX, kMarkTenths, 1);
    Imp_TenthsToDevice(&setup, &markY, kMarkTenths, 0);
    LONG cx = static_cast<LONG>(width), cy = static_cast<LONG>(length);
    if (landscape) std::swap(cx, cy);
    const LONG gx = static_cast<LONG>(markX), gy = static_cast<LONG>(markY);

    const Pen pen = PenOf(page);
    const WORD resolution = page.resolutionX ? page.resolutionX : kUnknownResolution;
    const WORD dash[2] = {static_cast<WORD>((resolution / 15) & 0xFF),
                          static_cast<WORD>((resolution / 60) & 0xFF)};
    result |= Rdr_SetMarkLineStyle(pdev, pen.width, dash);

    const LONG u = pen.insetX, v = pen.insetY;
    const LONG left = u, right = cx - u, top = v, bottom = cy - v;
    XlStream* xl = &pdev->xl;
    // Each corner: one stroke along the edge, one into the sheet.
    result |= Stroke(xl, left, bottom, left + gx, bottom);
    result |= Stroke(xl, left, bottom, left, bottom - gy);
    result |= Stroke(xl, left, top, left + gx, top);
    result |= Stroke(xl, left, top, left, top + gy);
    result |= Stroke(xl, right, bottom, right - gx, bottom);
    result |= Stroke(xl, right, bottom, right, bottom - gy);
    result |= Stroke(xl, right, top, right - gx, top);
    result |= Stroke(xl, right, top, right, top + gy);
    // Each edge's middle.
    result |= Stroke(xl, cx / 2 - gx / 2, bottom, cx / 2 + gx / 2, bottom);
    result |= Stroke(xl, cx / 2 - gx / 2, top, cx / 2 + gx / 2, top);
    result |= Stroke(xl, left, cy / 2 - gy / 2, left, cy / 2 + gy / 2);
    result |= Stroke(xl, right, cy / 2 - gy / 2, right, cy / 2 + gy / 2);
    return Finish(pdev, known, result);
}

int Rdr_DrawCellBorders(Pdev* pdev, int cells) {
    if (!pdev) return -1;
    const ImpositionSetup setup = Imp_SetupOf(pdev->pageSetup);
    Matrix2x3 plain{};
    if (Imp_PlainOutputCtm(&plain, &setup) != 0) return -1;
    const LONG known = Gfx_SetCtmKnown(pdev->xl.ctmState, 0);
    int result = Rdr_SendPageCtm(pdev, plain);
    result |= Xl_SetClipToPage(&pdev->xl);
    const Pen pen = PenOf(pdev->pageSetup);
    result |= Rdr_SetBorderLineStyle(pdev, pen.width);
    // The cells are measured from the output paper's corner, while the plain transform starts
    // at its printable area: without taking that origin off, every frame would sit one
    // printable offset right of and below its cell.
    const LONG originX = std::lround(plain.dx), originY = std::lround(plain.dy);
    const LONG hx = pen.insetX, hy = pen.insetY;
    XlStream* xl = &pdev->xl;
    for (int i = 0; i < cells; ++i) {
        LONG cell[4] = {};
        if (Imp_CellRect(cell, &setup, i, pdev->jobState.sideIndex & 1) != 0) {
            result = -1;
            continue;
        }
        const LONG left = cell[0] - originX + hx, top = cell[1] - originY + hy;
        const LONG right = cell[2] - originX - hx, bottom = cell[3] - originY - hy;
        result |= Xl_NewPath(xl);
        result |= Xl_SetCursor(xl, POINTL{left, top});
        result |= Xl_LinePathTo(xl, POINTL{left, bottom});
        result |= Xl_LinePathTo(xl, POINTL{right, bottom});
        result |= Xl_LinePathTo(xl, POINTL{right, top});
        result |= Xl_LinePathTo(xl, POINTL{left, top});
        result |= Xl_PaintPath(xl);
    }
    return Finish(pdev, known, result);
}
