// Poster tiles. The virtual paper keeps the real paper's printable offsets, so tile (x, y) of
// the enlarged page lands in the real printable area when the transform moves x tile widths
// left and y tile heights up. A page turned a quarter is walked column by column from the last
// row, so the tiles still come out in reading order of the turned page.
#include "render/layout/poster_layout.h"

namespace {

int Sign(FLOAT v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The grid position of step n of the traversal, walked one step at a time.
bool Walk(const PosterGrid& g, LONG n, LONG* x, LONG* y) {
    LONG cx = g.xStart, cy = g.yStart;
    for (LONG i = 0; i < n; ++i) {
        if (g.xFastest) {
            if (cx == g.xEnd) {
                if (cy == g.yEnd) return false;
                cx = g.xStart;
                cy += g.yStep;
            } else {
                cx += g.xStep;
            }
        } else {
            if (cy == g.yEnd) {
                if (cx == g.xEnd) return false;
                cy = g.yStart;
                cx += g.xStep;
            } else {
                cy += g.yStep;
            }
        }
    }
    *x = cx;
    *y = cy;
    return true;
}

}  // namespace

int Imp_PosterGrid(PosterGrid* out, const ImpositionSetup* setup, WORD rows, WORD columns) {
    if (!out || !setup || rows == 0 || columns == 0) return -1;
    ImpositionSetup virtualPaper = *setup;
    ImpositionPaper& paper = virtualPaper.output;
    const LONG width = static_cast<LONG>(paper.printableWidth) * rows;
    const LONG length = static_cast<LONG>(paper.printableLength) * columns;
    const LONG fullWidth = width + 2 * static_cast<LONG>(paper.leftOffset);
    const LONG fullLength = length + 2 * static_cast<LONG>(paper.topOffset);
    // The paper fields are 16-bit tenths of a millimetre: a virtual paper beyond them is refused.
    if (fullWidth > 0x7FFF || fullLength > 0x7FFF) return -1;
    paper.printableWidth = static_cast<SHORT>(width);
    paper.printableLength = static_cast<SHORT>(length);
    paper.width = static_cast<SHORT>(fullWidth);
    paper.length = static_cast<SHORT>(fullLength);
    *out = PosterGrid{};
    if (Imp_PageCtmForCell(&out->virtualCtm, &virtualPaper, 0, 0) != 0) return -1;
    Imp_TenthsToDevice(setup, &out->tileWidth, setup->output.printableWidth, 1);
    Imp_TenthsToDevice(setup, &out->tileHeight, setup->output.printableLength, 0);
    out->columns = rows;
    out->rows = columns;
    return Imp_PosterOrder(out);
}

int Imp_PosterOrder(PosterGrid* g) {
    if (!g || g->columns < 1 || g->rows < 1) return -1;
    const int a = Sign(g->virtualCtm.m11), b = Sign(g->virtualCtm.m12);
    const int c = Sign(g->virtualCtm.m21), d = Sign(g->virtualCtm.m22);
    if ((a != 0) == (b != 0) || (c != 0) == (d != 0)) return -1;
    const bool quarterTurn = b * c < 0;
    g->xFastest = quarterTurn ? 0 : 1;
    g->yStep = quarterTurn ? -1 : 1;
    g->xStart = 0;
    g->xEnd = g->columns - 1;
    g->xStep = 1;
    g->yStart = g->yStep > 0 ? 0 : g->rows - 1;
    g->yEnd = g->yStep > 0 ? g->rows - 1 : 0;
    return 0;
}

int Imp_PosterTileCtm(Matrix2x3* out, const PosterGrid* grid, LONG n) {
    if (!out || !grid) return -1;
    const PosterGrid& g = *grid;
    if (g.columns < 1 || g.rows < 1 || n < 0 || n >= g.columns * g.rows) return -1;
    LONG x, steps;
    if (g.xFastest) {
        x = n % g.columns;
        steps = n / g.columns;
    } else {
        x = n / g.rows;
        steps = n % g.rows;
    }
    const LONG y = g.yStart + steps * g.yStep;
    if (x < 0 || y < 0) return -1;
    LONG walkedX = 0, walkedY = 0;
    if (!Walk(g, n, &walkedX, &walkedY) || walkedX != x || walkedY != y) return -1;
    *out = g.virtualCtm;
    out->dx -= static_cast<FLOAT>(x) * g.tileWidth;
    out->dy -= static_cast<FLOAT>(y) * g.tileHeight;
    return 0;
}
