// Imposition geometry. The placement works in a sheet space with y up; the page transform
// wraps it between the document paper's y-down device space and the output paper's. Every
// step is single-precision float in the order written here, so the printer gets the same
// matrix bytes whichever caller asks for a cell.
#include "render/layout/imposition.h"

#include <cmath>
#include <utility>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

// The model's tray items, keyed by the tray value.
constexpr WORD kTrayLargeCapacity = 4;
constexpr SHORT kOutputIsDocumentPaper = 267;

// The values are paired so that 3 - edge names the opposite edge: left 0 and right 3, bottom 1 and
// top 2. ApplyBindingMargin relies on this, so renumbering the edges breaks its mirroring.
enum Edge { kEdgeLeft = 0, kEdgeBottom = 1, kEdgeTop = 2, kEdgeRight = 3 };

Matrix2x3 Make(FLOAT a, FLOAT b, FLOAT c, FLOAT d, FLOAT tx, FLOAT ty) {
    return Matrix2x3{a, b, c, d, tx, ty};
}

Matrix2x3 Identity() {
    return Make(1, 0, 0, 1, 0, 0);
}

// Points are row vectors, so a acts first and its translation is carried through b's linear part
// before b's own is added. The product is built in a local, which lets callers write m = Times(m,
// x).
Matrix2x3 Times(const Matrix2x3& a, const Matrix2x3& b) {
    Matrix2x3 m;
    m.m11 = a.m11 * b.m11 + a.m12 * b.m21;
    m.m12 = a.m11 * b.m12 + a.m12 * b.m22;
    m.m21 = a.m21 * b.m11 + a.m22 * b.m21;
    m.m22 = a.m21 * b.m12 + a.m22 * b.m22;
    m.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
    m.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
    return m;
}

FLOAT Device(const ImpositionSetup& setup, LONG tenths, bool horizontal) {
    // Imp_TenthsToDevice writes nothing when the axis has no resolution, so this zero is then the
    // result.
    FLOAT value = 0;
    Imp_TenthsToDevice(&setup, &value, tenths, horizontal ? 1 : 0);
    return value;
}

// These counts are odd powers of two: halving a sheet an odd number of times gives cells whose
// long side runs across the sheet's long side.
bool IsTurnedCount(LONG nupCount) {
    return nupCount == 2 || nupCount == 8 || nupCount == 32;
}

bool HalfTurnApplies(LONG mode, LONG landscape) {
    return (mode == 1 && landscape) || (mode == 2 && !landscape) || mode == 3;
}

// Narrows (or, without the fit option, shifts) the output area so that the binding edge keeps
// at least the binding margin; back sides of a duplex job use the second margin, on the
// mirrored edge where the binding edge turns over with the sheet.
void ApplyBindingMargin(PlacementInput* pi, int side) {
    int edge;
    switch (pi->bindingPosition) {
        case 1:
            edge = kEdgeLeft;
            break;
        case 2:
            edge = kEdgeRight;
            break;
        case 3:
            edge = kEdgeBottom;
            break;
        case 4:
            edge = kEdgeTop;
            break;
        default:
            return;
    }
    const bool sideways = pi->bindingPosition <= 2;
    // The binding edge changes sides only when the sheet turns over about an axis parallel to it:
    // left and right with long-edge duplex (2), bottom and top with short-edge duplex (1).
    const bool mirror =
        (sideways && pi->duplexBinding == 2) || (!sideways && pi->duplexBinding == 1);
    FLOAT margin = pi->bindingMargin1;
    // Sides are numbered from 1, so an even number is a back. Without duplex the first margin
    // serves both parities.
    if (side % 2 == 0 && pi->duplexBinding != 0) {
        margin = pi->bindingMargin2;
        if (mirror) edge = 3 - edge;
    }
    // The shortfall is the wanted margin less the gap already there. With a margin of 100 and
    // outX0 at 60 it is 40, and outX0 becomes 100; when shifting, outX1 moves by 40 too and the
    // width is kept.
    FLOAT shortfall = 0;
    switch (edge) {
        case kEdgeLeft:
            shortfall = margin - pi->outX0;
            break;
        case kEdgeRight:
            shortfall = margin - pi->outW + pi->outX1;
            break;
        case kEdgeTop:
            shortfall = margin - pi->outYtop;
            break;
        case kEdgeBottom:
            shortfall = margin - pi->outL + pi->outYbot;
            break;
    }
    // The margin is a minimum: an area that already keeps enough distance stays put and is never
    // pulled towards the edge.
    if (!(shortfall > 0)) return;
    const bool shift = pi->fitOption == 0;
    switch (edge) {
        case kEdgeLeft:
            pi->outX0 += shortfall;
            if (shift) pi->outX1 += shortfall;
            break;
        case kEdgeRight:
            pi->outX1 -= shortfall;
            if (shift) pi->outX0 -= shortfall;
            break;
        case kEdgeTop:
            pi->outYtop += shortfall;
            if (shift) pi->outYbot += shortfall;
            break;
        case kEdgeBottom:
            pi->outYbot -= shortfall;
            if (shift) pi->outYtop -= shortfall;
            break;
    }
}

FLOAT CellFitScale(const PlacementInput& pi, const CellRectF& r) {
    // An explicit zoom replaces the fit. Imp_CellTransform passes the zoom to PlaceCell as a
    // separate scale, so at most one of the two factors differs from 1.
    if (pi.zoomOn) return 1;
    const FLOAT extentX = std::fabs(pi.srcX1 - pi.srcX0);
    const FLOAT extentY = std::fabs(pi.srcYbot - pi.srcYtop);
    const FLOAT srcLong = pi.landscape ? extentX : extentY;
    const FLOAT srcShort = pi.landscape ? extentY : extentX;
    FLOAT c = std::fabs(r.yHigh - r.yLow);
    FLOAT e = std::fabs(r.x1 - r.x0);
    // c is measured along the page's long direction and e along its short one, so turned cells
    // exchange them. A page of 2000 x 3000 in a turned cell 2000 wide and 1500 high gives 2000 /
    // 3000 = 0.667 and 1500 / 2000 = 0.75.
    if (pi.turnedCells) std::swap(c, e);
    const FLOAT byLong = c / srcLong;
    const FLOAT byShort = e / srcShort;
    // The smaller ratio wins, as the larger one would push the page out of the cell in the other
    // direction.
    return byLong < byShort ? byLong : byShort;
}

// What PlaceCell hands to CellOffset: the transform so far, the cell it aimed at, and the fit
// scale, from which the space left over in the cell is worked out.
struct Placement {
    Matrix2x3 q;
    CellRectF rect;
    FLOAT fit;
};

Placement PlaceCell(const PlacementInput& pi, int n, FLOAT scale) {
    Placement p{Identity(), {}, 1};
    // Each of the three branches puts the upper-left corner of the page, as it then lies, on the
    // origin, with the page reaching towards +x and -y. The quarter turns apply only where the
    // page and the N-up layout differ in orientation. The placement into the cell below depends on
    // this common starting position.
    if (pi.nupLandscape == 0 && pi.landscape == 1)
        p.q = Times(p.q, Make(0, 1, -1, 0, pi.srcYbot, -pi.srcX1));
    else if (pi.nupLandscape == 1 && pi.landscape == 0)
        p.q = Times(p.q, Make(0, -1, 1, 0, -pi.srcYtop, pi.srcX0));
    else
        p.q = Times(p.q, Make(1, 0, 0, 1, -pi.srcX0, -pi.srcYbot));
    // Scaling all six terms scales about the origin, so the corner just placed there does not
    // move.
    p.q = Make(p.q.m11 * scale, p.q.m12 * scale, p.q.m21 * scale, p.q.m22 * scale, p.q.dx * scale,
               p.q.dy * scale);

    const int state = Imp_OrderState(pi.nupCount, pi.nupOrder, pi.cellsTurnedOnSheet);
    const LONG r = pi.columns > 0 ? pi.columns : 1;
    const LONG t = pi.rows > 0 ? pi.rows : 1;
    // The 9th page of 8-up lands in the first cell of the next sheet.
    const LONG v = (static_cast<LONG>(n) - 1 + r * t) % (r * t);
    LONG column = 0, row = 0;
    // The call cannot refuse here: Imp_OrderState answers only 0 to 7, and r and t are at least 1.
    Imp_CellGridPosition(state, v, r, t, &column, &row);

    const FLOAT cellW = (pi.outX1 - pi.outX0) / static_cast<FLOAT>(r);
    const FLOAT cellH = (pi.outYbot - pi.outYtop) / static_cast<FLOAT>(t);
    // Both edges are computed from the cell index rather than by adding a width to the first, so
    // neighbouring cells get their common edge from the same expression. Row 0 has the lowest y.
    p.rect.x0 = static_cast<FLOAT>(column) * cellW + pi.outX0;
    p.rect.x1 = static_cast<FLOAT>(column + 1) * cellW + pi.outX0;
    p.rect.yLow = static_cast<FLOAT>(row) * cellH + pi.outYtop;
    p.rect.yHigh = static_cast<FLOAT>(row + 1) * cellH + pi.outYtop;

    p.fit = CellFitScale(pi, p.rect);
    const FLOAT d = p.fit;
    // An upright page hangs from the cell's upper-left corner (x0, yHigh). A page turned on the
    // sheet starts at the lower-left corner (x0, yLow), its own x axis running up the sheet and
    // its top edge along the cell's left side. The factor tables in CellOffset count from these
    // two corners.
    if (pi.cellsTurnedOnSheet == 1)
        p.q = Times(p.q, Make(0, d, -d, 0, p.rect.x0, p.rect.yLow));
    else
        p.q = Times(p.q, Make(d, 0, 0, d, p.rect.x0, p.rect.yHigh));
    return p;
}

// Moves the page inside its cell to the start corner; on a back side the corner turns over with
// the sheet about the binding edge.
Matrix2x3 CellOffset(const PlacementInput& pi, int side, const Placement& p, FLOAT scale) {
    const bool turned = pi.cellsTurnedOnSheet == 1;
    LONG k = pi.startCorner;
    if (pi.duplexBinding != 0 && side % 2 == 0 && k != 4) {
        // The corner is numbered in the page's own terms, while the sheet turns over about a sheet
        // axis. On a turned cell the page's axes lie crosswise, so the two duplex bindings change
        // roles.
        const bool acrossX =
            (pi.duplexBinding == 2 && !turned) || (pi.duplexBinding == 1 && turned);
        const bool acrossY =
            (pi.duplexBinding == 1 && !turned) || (pi.duplexBinding == 2 && turned);
        // Corners run round the page: 0 upper left, 1 upper right, 2 lower right, 3 lower left. An
        // upright page with corner 0 and long-edge duplex therefore takes corner 1 on the back.
        static constexpr LONG kMirrorX[4] = {1, 0, 3, 2};
        static constexpr LONG kMirrorY[4] = {3, 2, 1, 0};
        if (k >= 0 && k < 4) {
            if (acrossX)
                k = kMirrorX[k];
            else if (acrossY)
                k = kMirrorY[k];
        }
    }
    FLOAT ex = pi.srcX1 - pi.srcX0;
    FLOAT ey = pi.srcYbot - pi.srcYtop;
    if (pi.landscape) std::swap(ex, ey);
    // The size of the page as it lies in the cell, after zoom and fit. The 2000 x 3000 page fitted
    // at 0.667 into the turned 2000 x 1500 cell covers 2000 x 1333, leaving 0 free in x and 167 in
    // y.
    FLOAT sw = scale * p.fit * ex;
    FLOAT sh = scale * p.fit * ey;
    if (pi.turnedCells == 1) std::swap(sw, sh);
    // Free space is negative when a zoomed page is larger than its cell. The page then still lines
    // up with the chosen corner and hangs over on the opposite side.
    FLOAT freeX = (p.rect.x1 - p.rect.x0) - sw;
    FLOAT freeY = (p.rect.yHigh - p.rect.yLow) - sh;
    // Centring is a move towards the opposite corner by half the free space, so entry 4 of each
    // table repeats entry 2.
    if (k == 4) {
        freeX /= 2;
        freeY /= 2;
    }
    struct Factors {
        FLOAT hx, hy;
    };
    // Upright pages start at the top of the cell, so y moves are downwards and negative; turned
    // pages start at the bottom and move up. Entry 1, the page's upper right, is thus a move in x
    // when upright but in y when turned.
    static constexpr Factors kUpright[5] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
    static constexpr Factors kTurned[5] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
    Factors f{0, 0};
    // A start corner outside 0 to 4 leaves the page where PlaceCell put it, the same as corner 0.
    if (k >= 0 && k <= 4) f = turned ? kTurned[k] : kUpright[k];
    return Make(1, 0, 0, 1, f.hx * freeX, f.hy * freeY);
}

Matrix2x3 PageCtm(const PlacementInput& pi, int cellIndex, int sideIndex, CellRectF* rect) {
    // The public calls count cells and sides from 0, the placement from 1. The back-side tests
    // look at the parity of the side, so the + 1 must not be dropped.
    const Matrix2x3 m = Imp_CellTransform(pi, cellIndex + 1, sideIndex + 1, rect);
    return Imp_ComposePageCtm(pi, m, pi.outL);
}

// The page setup of a page whose document paper is the output paper, its printable offsets
// moved by (dx, dy) device units.
ImpositionSetup OnOutputPaper(const ImpositionSetup& setup, LONG dx, LONG dy, int flag) {
    ImpositionSetup s = setup;
    // The document block is copied before the output offsets are changed below. The difference
    // between the two is what moves the page; changing the offsets first would move source and
    // target together.
    s.document = setup.output;
    s.document.marginLeft = s.document.marginRight = s.document.leftOffset;
    s.document.marginTop = s.document.marginBottom = s.document.topOffset;
    // Integer division drops fractions of a tenth: at 600 units per inch, 600 units become 254
    // tenths, 3 become 1, and 1 or 2 vanish. An axis without a resolution is not moved.
    const LONG tenthsX = setup.resolutionX ? dx * 254 / static_cast<LONG>(setup.resolutionX) : 0;
    const LONG tenthsY = setup.resolutionY ? dy * 254 / static_cast<LONG>(setup.resolutionY) : 0;
    if (flag) {
        s.output.leftOffset = static_cast<SHORT>(s.output.leftOffset + tenthsY);
        s.output.topOffset = static_cast<SHORT>(s.output.topOffset + tenthsX);
    } else {
        s.output.leftOffset = static_cast<SHORT>(s.output.leftOffset + tenthsX);
        // The sheet space has y up and device space y down, hence the minus sign in the upright
        // case.
        s.output.topOffset = static_cast<SHORT>(s.output.topOffset - tenthsY);
    }
    s.rotate180Mode = 0;
    s.zoomOn = 0;
    s.zoomPercent = 100;
    s.nupCount = 1;
    s.columns = s.rows = 1;
    s.nupOrder = 0;
    s.turnedCells = 0;
    // With turnedCells cleared just above, N-up landscape XOR turned cells is simply N-up
    // landscape. Duplex binding, start corner and image shift are kept from the caller's setup.
    s.cellsTurnedOnSheet = s.nupLandscape;
    s.bindingPosition = 0;
    return s;
}

LONG Nearest(FLOAT value) {
    // lround takes halves away from zero, whatever the current rounding mode.
    return static_cast<LONG>(std::lround(value));
}

}  // namespace

int Imp_MatrixIdentity(Matrix2x3* m) {
    if (!m) return -1;
    *m = Identity();
    return 0;
}

int Imp_MatrixCopy(Matrix2x3* out, const Matrix2x3* m) {
    if (!out || !m) return -1;
    *out = *m;
    return 0;
}

int Imp_MatrixMultiply(Matrix2x3* out, const Matrix2x3* a, const Matrix2x3* b) {
    if (!out || !a || !b) return -1;
    *out = Times(*a, *b);
    return 0;
}

int Imp_MatrixConcat(Matrix2x3* a, const Matrix2x3* b) {
    if (!a || !b) return -1;
    *a = Times(*a, *b);
    return 0;
}

int Imp_MatrixTranslate(Matrix2x3* m, FLOAT x, FLOAT y) {
    if (!m) return -1;
    // This equals a translation multiplied in front of m: the offset goes through m's linear part,
    // which itself stays unchanged. Adding x and y directly would move the result in target space
    // instead.
    m->dx += m->m11 * x + m->m21 * y;
    m->dy += m->m12 * x + m->m22 * y;
    return 0;
}

int Imp_MatrixFlipY(Matrix2x3* m) {
    if (!m) return -1;
    // Only the source y terms change sign, as if a y flip were applied before m, so the
    // translation is left alone.
    m->m21 = -m->m21;
    m->m22 = -m->m22;
    return 0;
}

int Imp_Rotate180About(const ImpositionSetup* setup, Matrix2x3* m, const Matrix2x3* base, LONG x,
                       LONG y) {
    if (!setup || !m || !base) return -1;
    // The turn maps (x, y) to (X - x, Y - y). Passing the full paper width and length therefore
    // turns the sheet about its centre.
    const Matrix2x3 turn = Make(-1, 0, 0, -1, Device(*setup, x, true), Device(*setup, y, false));
    *m = Times(*base, turn);
    return 0;
}

int Imp_TenthsToDevice(const ImpositionSetup* setup, FLOAT* out, LONG tenths, int horizontal) {
    if (!setup || !out) return -1;
    const WORD resolution = horizontal ? setup->resolutionX : setup->resolutionY;
    // A zero resolution still answers 0, so a caller must give *out a value first.
    if (resolution != 0)
        *out = static_cast<FLOAT>(tenths) * static_cast<FLOAT>(resolution) / 254.0f;
    return 0;
}

int Imp_BuildPlacementInput(PlacementInput* pi, const ImpositionSetup* setup) {
    if (!pi || !setup) return -1;
    const ImpositionSetup& s = *setup;
    const ImpositionPaper& doc = s.document;
    const ImpositionPaper& out = s.output;
    *pi = PlacementInput{};
    const bool landscape = s.landscape != 0;
    // In landscape the x axis runs along the paper's length, so offsets and spans change axes
    // before conversion and each is scaled with the resolution of the axis it ends up on.
    const LONG x0 = landscape ? doc.topOffset : doc.leftOffset;
    const LONG xSpan = landscape ? doc.printableLength : doc.printableWidth;
    const LONG y0 = landscape ? doc.leftOffset : doc.topOffset;
    const LONG ySpan = landscape ? doc.printableWidth : doc.printableLength;
    pi->paperX = Device(s, landscape ? doc.length : doc.width, true);
    pi->paperY = Device(s, landscape ? doc.width : doc.length, false);
    pi->srcX0 = Device(s, x0, true);
    pi->srcX1 = Device(s, x0 + xSpan, true);
    pi->srcYtop = Device(s, y0, false);
    pi->srcYbot = Device(s, y0 + ySpan, false);
    // The output paper is not exchanged for landscape: the sheet keeps its own axes, and PlaceCell
    // turns the pages on it.
    pi->outW = Device(s, out.width, true);
    pi->outL = Device(s, out.length, false);
    pi->outX0 = Device(s, out.leftOffset, true);
    pi->outX1 = Device(s, out.leftOffset + out.printableWidth, true);
    pi->outYtop = Device(s, out.topOffset, false);
    pi->outYbot = Device(s, out.topOffset + out.printableLength, false);

    pi->rotate180Mode = s.rotate180Mode;
    pi->zoomOn = s.zoomOn;
    pi->zoomPercent = s.zoomPercent;
    pi->landscape = s.landscape;
    pi->nupLandscape = s.nupLandscape;
    pi->duplexBinding = s.duplexBinding;
    pi->nupOrder = s.nupOrder;
    pi->nupCount = s.nupCount;
    pi->turnedCells = s.turnedCells;
    pi->columns = s.columns;
    pi->rows = s.rows;
    pi->cellsTurnedOnSheet = s.cellsTurnedOnSheet;
    pi->bindingPosition = s.bindingPosition;
    pi->fitOption = s.fitOption;
    pi->startCorner = s.startCorner;
    pi->imageShiftMode = s.imageShiftMode;

    pi->bindingMargin1 = Device(s, s.bindingMargins[0], true);
    pi->bindingMargin2 = Device(s, s.bindingMargins[1], true);
    pi->shiftX = Device(s, s.imageShiftX, true);
    pi->shiftY = Device(s, s.imageShiftY, true);
    // In landscape the left and right margins are measured along y and the top and bottom ones
    // along x, so the resolutions change over too. Imp_CellTransform uses marginBottom in x and
    // marginLeft in y to match.
    pi->marginLeft = Device(s, doc.marginLeft, !landscape);
    pi->marginRight = Device(s, doc.marginRight, !landscape);
    pi->marginTop = Device(s, doc.marginTop, landscape);
    pi->marginBottom = Device(s, doc.marginBottom, landscape);
    return 0;
}

int Imp_OrderState(LONG nupCount, LONG nupOrder, LONG cellsTurnedOnSheet) {
    const bool turned = cellsTurnedOnSheet == 1;
    if (nupCount == 1) return 4;
    if (nupCount == 2) {
        const bool first = nupOrder == 1 || nupOrder == 3 || nupOrder == 4;
        // The test is an exclusive or. On 1 column by 2 rows, order 1 upright gives state 5 and
        // cell 0 takes the upper row; with turned cells it gives state 1 and cell 0 takes the
        // lower row.
        return first != turned ? 5 : 1;
    }
    // Orders 3 to 6 of four cells and more; an order outside them takes the first state.
    static constexpr int kUpright[4] = {4, 5, 6, 7};
    // The same reading orders seen on a sheet turned a quarter: the reader's rightwards is up the
    // sheet and the reader's downwards is to the right. Order 3, along rows from the reader's
    // upper left, so becomes state 1, up the columns from the lower left.
    static constexpr int kTurned[4] = {1, 0, 5, 4};
    if (nupCount >= 4 && nupOrder >= 3 && nupOrder <= 6)
        return turned ? kTurned[nupOrder - 3] : kUpright[nupOrder - 3];
    return 0;
}

// States 4-7 fill from the top, 0-3 from the bottom (y is up); the odd ones fill along
// columns; 2, 3, 6 and 7 start at the right.
int Imp_CellGridPosition(int state, LONG v, LONG columns, LONG rows, LONG* column, LONG* row) {
    // v itself is not checked: a value outside the grid gives a position outside it, so callers
    // reduce it first, as PlaceCell does.
    if (!column || !row || state < 0 || state >= kImpOrderStates || columns < 1 || rows < 1)
        return -1;
    // The state is three independent bits. State 6 on 2 columns by 4 rows with v = 1 gives c = 1
    // and w = 0, then column 0 and row 3: the upper-left cell, cell 0 being the upper right.
    const bool alongColumns = state & 1;
    const bool fromRight = state & 2;
    const bool fromTop = state & 4;
    const LONG c = alongColumns ? v / rows : v % columns;
    const LONG w = alongColumns ? v % rows : v / columns;
    *column = fromRight ? columns - 1 - c : c;
    *row = fromTop ? rows - 1 - w : w;
    return 0;
}

Matrix2x3 Imp_CellTransform(const PlacementInput& input, int n, int s, CellRectF* rect) {
    // The binding margin and the image shift change the output area, so they work on a copy. The
    // caller's input can then serve for further cells and for the final flip.
    PlacementInput pi = input;
    Matrix2x3 m = Identity();
    if (pi.landscape)
        m = Times(m, Make(1, 0, 0, 1, pi.marginBottom - pi.srcX0,
                          pi.paperY - pi.srcYbot - pi.marginLeft));
    else
        m = Times(
            m, Make(1, 0, 0, 1, pi.marginLeft - pi.srcX0, pi.paperY - pi.srcYbot - pi.marginTop));

    // The margin is settled before the image shift, so the shift comes on top of it and can bring
    // the area closer to the binding edge again.
    if (pi.bindingPosition != 0) ApplyBindingMargin(&pi, s);

    if (pi.imageShiftMode != 0) {
        // The shift is meant in the reader's directions. When the layout lies crosswise on the
        // sheet, the reader's x runs up the sheet and y towards its left. For 2-up with
        // nupLandscape 0, a shiftX of 30 raises both y limits by 30.
        bool upright = pi.nupLandscape == 0;
        if (IsTurnedCount(pi.nupCount)) upright = !upright;
        if (upright) {
            pi.outX0 += pi.shiftX;
            pi.outX1 += pi.shiftX;
            pi.outYtop += pi.shiftY;
            pi.outYbot += pi.shiftY;
        } else {
            pi.outX0 -= pi.shiftY;
            pi.outX1 -= pi.shiftY;
            pi.outYtop += pi.shiftX;
            pi.outYbot += pi.shiftX;
        }
    }

    // The half-turn is about the centre of the printable area, so the page still covers the same
    // rectangle: with limits 100 and 4900, x = 100 goes to 4900. Done before the placement, it
    // turns the page within its cell and leaves the cell order alone.
    if (HalfTurnApplies(pi.rotate180Mode, pi.landscape))
        m = Times(m, Make(-1, 0, 0, -1, pi.srcX0 + pi.srcX1, pi.srcYtop + pi.srcYbot));

    const FLOAT scale = pi.zoomOn ? static_cast<FLOAT>(pi.zoomPercent) / 100.0f : 1.0f;
    const Placement placement = PlaceCell(pi, n, scale);
    m = Times(m, placement.q);
    // The offset must come last: it is a move in sheet units and needs the cell and fit that
    // PlaceCell found.
    m = Times(m, CellOffset(pi, s, placement, scale));

    if (rect)
        *rect = CellRectF{placement.rect.x0, placement.rect.x1, placement.rect.yLow,
                          placement.rect.yHigh};
    return m;
}

// Tsrc x F x M x Tout: printable origin to paper origin, y down to y up on the document
// paper, the placement, and back to y down on the output paper.
Matrix2x3 Imp_ComposePageCtm(const PlacementInput& pi, const Matrix2x3& m, FLOAT outputLength) {
    // With a paperY of 7000 and srcYtop of 100, the drawing origin goes to y = 100 and then, after
    // the flip, to 6900 in the y-up space.
    Matrix2x3 out = Make(1, 0, 0, 1, pi.srcX0, pi.srcYtop);
    out = Times(out, Make(1, 0, 0, -1, 0, pi.paperY));
    out = Times(out, m);
    return Times(out, Make(1, 0, 0, -1, 0, outputLength));
}

int Imp_PageCtmForCell(Matrix2x3* out, const ImpositionSetup* setup, int cellIndex, int sideIndex) {
    // An index of nupCount or more is accepted up to 31 and wraps round to an earlier cell in
    // PlaceCell.
    if (!out || !setup || cellIndex < 0 || cellIndex >= 32 || (sideIndex != 0 && sideIndex != 1))
        return -1;
    PlacementInput pi;
    Imp_BuildPlacementInput(&pi, setup);
    *out = PageCtm(pi, cellIndex, sideIndex, nullptr);
    return 0;
}

int Imp_CellRect(LONG out[4], const ImpositionSetup* setup, int cellIndex, int sideIndex) {
    if (!out || !setup || cellIndex < 0 || cellIndex >= 32 || (sideIndex != 0 && sideIndex != 1))
        return -1;
    PlacementInput pi;
    Imp_BuildPlacementInput(&pi, setup);
    CellRectF r{};
    // Only the rectangle is wanted here. It includes the binding margin and image shift but not
    // the start corner, as it is the cell and not the page inside it.
    Imp_CellTransform(pi, cellIndex + 1, sideIndex + 1, &r);
    // The rectangle is measured from the top of the output paper.
    out[0] = Nearest(r.x0);
    // The flip makes the high edge the top: with outL 7000, a cell from y 3500 to 6900 reports top
    // 100 and bottom 3500.
    out[1] = Nearest(pi.outL - r.yHigh);
    out[2] = Nearest(r.x1);
    out[3] = Nearest(pi.outL - r.yLow);
    return 0;
}

int Imp_OutputPaperCtm(Matrix2x3* out, const ImpositionSetup* setup, int cellIndex, int sideIndex,
                       LONG dx, LONG dy, int landscapeFlag) {
    if (!out || !setup) return -1;
    // The grid is now 1 x 1, so every accepted cell index picks the same cell; the side can still
    // matter through the start corner.
    const ImpositionSetup s = OnOutputPaper(*setup, dx, dy, landscapeFlag);
    return Imp_PageCtmForCell(out, &s, cellIndex, sideIndex);
}

int Imp_PlainOutputCtm(Matrix2x3* out, const ImpositionSetup* setup) {
    if (!out || !setup) return -1;
    // Nothing turned: the page stands upright on the output paper as the printer sees it.
    ImpositionSetup s = OnOutputPaper(*setup, 0, 0, 0);
    s.landscape = 0;
    s.duplexBinding = 0;
    s.bindingMargins[0] = s.bindingMargins[1] = 0;
    s.fitOption = 0;
    s.nupLandscape = 0;
    s.cellsTurnedOnSheet = 0;
    s.startCorner = 0;
    s.imageShiftMode = 0;
    s.imageShiftX = s.imageShiftY = 0;
    // Cell 1 wraps to the single cell, and side 1 has no back-side effect because duplex binding
    // and the margins are cleared.
    return Imp_PageCtmForCell(out, &s, 1, 1);
}

int Imp_DecorationCtm(Matrix2x3* out, const ImpositionSetup* setup, const DecorationJob* job,
                      LONG dx, LONG dy, int flag) {
    if (!out || !setup || !job) return -1;
    // Reduced to 0 or 1 because PlaceCell compares these fields with exactly 1.
    const LONG turned = flag ? 1 : 0;
    ImpositionSetup s = OnOutputPaper(*setup, dx, dy, flag);
    // With page and N-up orientation equal, PlaceCell makes no quarter turn of its own, and the
    // only turn left is the one from cellsTurnedOnSheet.
    s.landscape = turned;
    s.nupLandscape = turned;
    s.cellsTurnedOnSheet = turned;
    s.imageShiftMode = 0;
    if (Imp_PageCtmForCell(out, &s, 0, job->sideIndex) != 0) return -1;

    // OnOutputPaper cleared the half-turn mode in s, so the mode is read from the caller's setup
    // and the turn is applied to the finished matrix, about the centre of the whole paper.
    const bool halfTurn =
        job->booklet ? turned == 0
                     : setup->nupCount == 1 && HalfTurnApplies(setup->rotate180Mode, turned);
    const Matrix2x3 base = *out;
    if (halfTurn) Imp_Rotate180About(&s, out, &base, s.output.width, s.output.length);
    // The booklet's second half-turn is independent of the first: an unturned decoration with
    // direction 2 gets both, and they cancel, while a turned one gets just this one.
    if (job->booklet && job->bindingDirection == 2) {
        const Matrix2x3 once = *out;
        Imp_Rotate180About(&s, out, &once, s.output.width, s.output.length);
    }
    return 0;
}

int Imp_DecorationTurned(const ImpositionSetup* setup, int booklet) {
    if (!setup) return 0;
    const LONG a = booklet ? setup->nupLandscape : setup->landscape;
    LONG b;
    // Turned cells lie crosswise to the N-up layout, hence the opposite flag. A booklet inverts
    // the outcome once more: nupLandscape 0 with turned cells gives b = 1 and the answer 0.
    if (setup->turnedCells == 1)
        b = setup->nupLandscape ? 0 : 1;
    else if (setup->nupCount == 1)
        b = a;
    else
        b = setup->nupLandscape;
    b = b ? 1 : 0;
    return booklet ? 1 - b : b;
}

SHORT Imp_FedPaperCode(const ImpositionSetup* setup) {
    if (!setup) return 0;
    return setup->output.code == kOutputIsDocumentPaper ? setup->document.code : setup->output.code;
}

int Imp_FeedOrientationOfCodes(WORD first, WORD second, SHORT paperCode) {
    // Papers whose "either way" code (0x0606) is known to feed one way.
    static constexpr SHORT kLandscapeFed[] = {9, 13, 258, 283, 1};
    static constexpr SHORT kPortraitFed[] = {8, 12, 257, 282, 3};
    // A code that settles nothing, including 0x0606 with a paper in neither list, passes the
    // question to the second code. With 0x0606 first and paper 9 the answer is 2 and the second
    // code is not looked at.
    for (const WORD code : {first, second}) {
        if (code == 0x0101 || code == 0x0202) return 1;
        if (code == 0x0303 || code == 0x0404) return 2;
        if (code == 0x0606) {
            for (SHORT paper : kLandscapeFed)
                if (paper == paperCode) return 2;
            for (SHORT paper : kPortraitFed)
                if (paper == paperCode) return 1;
        }
    }
    return 0;
}

int Imp_TrayFeedOrientation(ModelFile* model, ModelFile* base, WORD tray, SHORT paperCode,
                            BYTE option438) {
    if (!model) return 0;
    const DWORD key = tray;
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(0, model, base, ddd::kPseudoTray, &key, &kind, &record) != kDddOk)
        return 0;
    // A paper the tray does not list has no answer (the entry list is 1-based).
    WORD usage = 0;
    WORD paper = 0;
    // Only the first entry for the paper counts. If the list ends without a match, or the mode
    // cannot be read, usage is 0 and the answer is unknown.
    for (WORD n = 1; Ddd_GetTrayPaperEntry(record, n, &paper) == kDddOk; ++n) {
        if (static_cast<SHORT>(paper) != paperCode) continue;
        if (Ddd_GetTrayPaperMode(record, n, &usage) != kDddOk) usage = 0;
        break;
    }
    // The record is released after the last read from it and before the switch, whose branches all
    // return.
    Ddd_FreeRecord(&record, -1);
    switch (usage) {
        case 1:
            return 1;
        case 2:
            return 2;
        // Mode 3 leaves the choice open: tray 4 follows option438, and other trays answer
        // landscape.
        case 3:
            if (tray == kTrayLargeCapacity) return option438 == 1 ? 2 : 1;
            return 2;
        default:
            return 0;
    }
}

int Imp_SheetOrientation(int booklet, LONG nupCount, LONG landscape) {
    // A booklet side holds two pages, so it counts as 2-up whatever nupCount says. Two portrait
    // pages side by side make a landscape sheet (2), while a single portrait page gives 1.
    const LONG count = booklet ? 2 : nupCount;
    if (IsTurnedCount(count)) return landscape ? 1 : 2;
    return landscape ? 2 : 1;
}

int Imp_ImagesTurned(int feedOrientation, int booklet, LONG nupCount, LONG landscape) {
    // An unknown feed must not be compared, since 0 differs from both orientations and would
    // report every such sheet as turned.
    if (feedOrientation == 0) return 0;
    return feedOrientation != Imp_SheetOrientation(booklet, nupCount, landscape) ? 1 : 0;
}

int Imp_CheckImageRotation(const ImpositionSetup* setup, const RotationCheckJob* job) {
    if (!setup || !job) return 0;
    const SHORT paper = Imp_FedPaperCode(setup);
    int feed =
        Imp_FeedOrientationOfCodes(job->orientationCodes[0], job->orientationCodes[1], paper);
    // The job's own codes take precedence; the model's tray record is consulted only when they
    // leave the feed unknown.
    if (feed == 0)
        feed = Imp_TrayFeedOrientation(job->model, job->base, job->tray, paper, job->option438);
    return Imp_ImagesTurned(feed, job->booklet, setup->nupCount, setup->landscape);
}
