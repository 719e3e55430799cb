// Imposition geometry against matrices worked out by hand. The resolution is 254 dots per inch
// wherever lengths matter, so a tenth of a millimetre is one device unit and every expected
// value below is exact in float.
#include "render/layout/imposition.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/model/model_file.h"
#include "machine_test.h"
#include "modelgen/sample_model.h"

bool operator==(const Matrix2x3& a, const Matrix2x3& b) {
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx &&
           a.dy == b.dy;
}
std::ostream& operator<<(std::ostream& os, const Matrix2x3& m) {
    return os << "{" << m.m11 << ", " << m.m12 << ", " << m.m21 << ", " << m.m22 << ", " << m.dx
              << ", " << m.dy << "}";
}

namespace {

// A paper whose printable area is centred and whose margins are its printable offsets.
ImpositionPaper Paper(SHORT width, SHORT length, SHORT printableWidth, SHORT printableLength) {
    const SHORT left = static_cast<SHORT>((width - printableWidth + 1) / 2);
    const SHORT top = static_cast<SHORT>((length - printableLength + 1) / 2);
    return ImpositionPaper{9,    width, length, printableWidth, printableLength, left, top, left,
                           left, top,   top};
}

// Printable 1900 x 2900 at offsets 50 on a 2000 x 3000 sheet.
const ImpositionPaper kPaperA = Paper(2000, 3000, 1900, 2900);
// Printable 1000 x 2000 at offsets 50 on 1100 x 2100: half of it is a 1000 x 1000 square.
const ImpositionPaper kPaperB = Paper(1100, 2100, 1000, 2000);

ImpositionSetup OneUp(const ImpositionPaper& paper) {
    ImpositionSetup s{};
    s.document = paper;
    s.output = paper;
    s.zoomPercent = 100;
    s.nupCount = 1;
    s.columns = s.rows = 1;
    s.resolutionX = s.resolutionY = 254;
    return s;
}

ImpositionSetup NUp(const ImpositionPaper& paper, WORD count, LONG order, LONG nupLandscape = 0) {
    struct Grid {
        WORD count, columns, rows;
    };
    static constexpr Grid kGrids[] = {{1, 1, 1}, {2, 1, 2},  {4, 2, 2},
                                      {8, 2, 4}, {16, 4, 4}, {32, 4, 8}};
    ImpositionSetup s = OneUp(paper);
    s.nupCount = count;
    for (const Grid& g : kGrids)
        if (g.count == count) s.columns = g.columns, s.rows = g.rows;
    s.nupOrder = order;
    s.turnedCells = count == 2 || count == 8 || count == 32;
    s.nupLandscape = nupLandscape;
    s.cellsTurnedOnSheet = s.nupLandscape ^ s.turnedCells;
    return s;
}

Matrix2x3 Ctm(const ImpositionSetup& s, int cell, int side = 0) {
    Matrix2x3 m{};
    EXPECT_EQ(Imp_PageCtmForCell(&m, &s, cell, side), 0);
    return m;
}

struct Rect {
    LONG left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

Rect CellRect(const ImpositionSetup& s, int cell, int side = 0) {
    LONG r[4] = {};
    EXPECT_EQ(Imp_CellRect(r, &s, cell, side), 0);
    return Rect{r[0], r[1], r[2], r[3]};
}

TEST(ImpositionMatrix, ProductsApplyTheLeftMatrixFirst) {
    const Matrix2x3 a = {2, 0, 0, 3, 10, 20};  // scale, then move
    const Matrix2x3 b = {0, 1, -1, 0, 5, 7};   // quarter turn, then move
    Matrix2x3 ab{};
    ASSERT_EQ(Imp_MatrixMultiply(&ab, &a, &b), 0);
    // (x, y) -> (2x + 10, 3y + 20) -> (-(3y + 20) + 5, 2x + 10 + 7).
    EXPECT_EQ(ab, (Matrix2x3{0, 2, -3, 0, -15, 17}));
    Matrix2x3 concat = a;
    ASSERT_EQ(Imp_MatrixConcat(&concat, &b), 0);
    EXPECT_EQ(concat, ab);

    Matrix2x3 m = a;
    ASSERT_EQ(Imp_MatrixTranslate(&m, 1, 2), 0);  // moves in the source space: (2, 6) more
    EXPECT_EQ(m, (Matrix2x3{2, 0, 0, 3, 12, 26}));
    ASSERT_EQ(Imp_MatrixFlipY(&m), 0);
    EXPECT_EQ(m, (Matrix2x3{2, 0, -0.0f, -3, 12, 26}));
    ASSERT_EQ(Imp_MatrixIdentity(&m), 0);
    EXPECT_EQ(m, (Matrix2x3{1, 0, 0, 1, 0, 0}));
    ASSERT_EQ(Imp_MatrixCopy(&m, &b), 0);
    EXPECT_EQ(m, b);

    // A half-turn about the middle of a 2000 x 3000 sheet, given in tenths of a millimetre.
    const ImpositionSetup s = OneUp(kPaperA);
    ASSERT_EQ(Imp_Rotate180About(&s, &m, &a, 2000, 3000), 0);
    EXPECT_EQ(m, (Matrix2x3{-2, 0, 0, -3, 1990, 2980}));

    EXPECT_EQ(Imp_MatrixIdentity(nullptr), -1);
    EXPECT_EQ(Imp_MatrixCopy(&m, nullptr), -1);
    EXPECT_EQ(Imp_MatrixMultiply(&m, &a, nullptr), -1);
    EXPECT_EQ(Imp_MatrixConcat(nullptr, &a), -1);
    EXPECT_EQ(Imp_MatrixTranslate(nullptr, 1, 1), -1);
    EXPECT_EQ(Imp_MatrixFlipY(nullptr), -1);
    EXPECT_EQ(Imp_Rotate180About(nullptr, &m, &a, 0, 0), -1);
}

TEST(ImpositionUnits, TenthsBecomeDeviceUnitsPerAxis) {
    ImpositionSetup s = OneUp(kPaperA);
    s.resolutionX = 600;
    s.resolutionY = 1200;
    FLOAT v = -1;
    ASSERT_EQ(Imp_TenthsToDevice(&s, &v, 127, 1), 0);
    EXPECT_EQ(v, 300.0f);
    ASSERT_EQ(Imp_TenthsToDevice(&s, &v, 127, 0), 0);
    EXPECT_EQ(v, 600.0f);
    s.resolutionY = 0;  // leaves the value alone
    ASSERT_EQ(Imp_TenthsToDevice(&s, &v, 127, 0), 0);
    EXPECT_EQ(v, 600.0f);
    EXPECT_EQ(Imp_TenthsToDevice(&s, nullptr, 1, 1), -1);
}

TEST(ImpositionPlacementInput, LandscapeSwapsTheDocumentAxesButNeverTheOutputs) {
    ImpositionSetup s = OneUp(Paper(1100, 2100, 1000, 2000));
    s.document.marginLeft = 60;
    s.document.marginRight = 70;
    s.document.marginTop = 80;
    s.document.marginBottom = 90;
    s.landscape = 1;
    PlacementInput pi{};
    ASSERT_EQ(Imp_BuildPlacementInput(&pi, &s), 0);
    EXPECT_EQ(pi.paperX, 2100.0f);
    EXPECT_EQ(pi.paperY, 1100.0f);
    EXPECT_EQ(pi.srcX0, 50.0f);
    EXPECT_EQ(pi.srcX1, 2050.0f);
    EXPECT_EQ(pi.srcYtop, 50.0f);
    EXPECT_EQ(pi.srcYbot, 1050.0f);
    EXPECT_EQ(pi.outW, 1100.0f);
    EXPECT_EQ(pi.outL, 2100.0f);
    EXPECT_EQ(pi.outX1, 1050.0f);
    EXPECT_EQ(pi.outYbot, 2050.0f);
    EXPECT_EQ(pi.marginLeft, 60.0f);
    EXPECT_EQ(pi.marginBottom, 90.0f);
}

TEST(ImpositionOrder, OrderStatesFollowCountOrderAndTurning) {
    struct Case {
        LONG count, order, turned;
        int state;
    };
    const Case cases[] = {
        {1, 0, 0, 4},
        {1, 5, 1, 4},
        {2, 1, 0, 5},
        {2, 3, 0, 5},
        {2, 4, 0, 5},
        {2, 0, 0, 1},
        {2, 2, 0, 1},
        {2, 6, 0, 1},
        {2, 1, 1, 1},
        {2, 4, 1, 1},
        {2, 2, 1, 5},
        {2, 5, 1, 5},
        {4, 3, 0, 4},
        {4, 4, 0, 5},
        {4, 5, 0, 6},
        {4, 6, 0, 7},
        {16, 3, 1, 1},
        {16, 4, 1, 0},
        {16, 5, 1, 5},
        {16, 6, 1, 4},
        // Orders the table has no state for take the first one.
        {4, 0, 0, 0},
        {8, 1, 1, 0},
        {32, 2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Imp_OrderState(c.count, c.order, c.turned), c.state)
            << c.count << "-up order " << c.order << " turned " << c.turned;
}

TEST(ImpositionOrder, EachStateFillsTheGridItsOwnWay) {
    // A 3 x 2 grid (row 0 at the bottom); the cells in the order pages reach them.
    struct Case {
        int state;
        LONG cells[6][2];  // column, row
    };
    const Case cases[] = {
        {0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {2, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}}},
        {3, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {4, {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
        {5, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
        {6, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {7, {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases)
        for (LONG v = 0; v < 6; ++v) {
            LONG column = -1, row = -1;
            ASSERT_EQ(Imp_CellGridPosition(c.state, v, 3, 2, &column, &row), 0);
            EXPECT_EQ(column, c.cells[v][0]) << "state " << c.state << " cell " << v;
            EXPECT_EQ(row, c.cells[v][1]) << "state " << c.state << " cell " << v;
        }
    LONG column = 0, row = 0;
    EXPECT_EQ(Imp_CellGridPosition(8, 0, 3, 2, &column, &row), -1);
    EXPECT_EQ(Imp_CellGridPosition(0, 0, 0, 2, &column, &row), -1);
}

TEST(ImpositionPageCtm, OneUpOnTheSamePaperMovesThePrintableOriginOnly) {
    EXPECT_EQ(Ctm(OneUp(kPaperA), 0), (Matrix2x3{1, 0, 0, 1, 50, 50}));
    EXPECT_EQ(CellRect(OneUp(kPaperA), 0), (Rect{50, 50, 1950, 2950}));
}

TEST(ImpositionPageCtm, FourUpOrdersPlacePagesInReadingOrder) {
    const Matrix2x3 topLeft = {0.5f, 0, 0, 0.5f, 50, 50};
    const Matrix2x3 topRight = {0.5f, 0, 0, 0.5f, 1000, 50};
    const Matrix2x3 bottomLeft = {0.5f, 0, 0, 0.5f, 50, 1500};
    const Matrix2x3 bottomRight = {0.5f, 0, 0, 0.5f, 1000, 1500};
    struct Case {
        LONG order;
        Matrix2x3 pages[4];
    };
    const Case cases[] = {
        {3, {topLeft, topRight, bottomLeft, bottomRight}},
        {4, {topLeft, bottomLeft, topRight, bottomRight}},
        {5, {topRight, topLeft, bottomRight, bottomLeft}},
        {6, {topRight, bottomRight, topLeft, bottomLeft}},
    };
    for (const Case& c : cases)
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(Ctm(NUp(kPaperA, 4, c.order), cell), c.pages[cell])
                << "order " << c.order << " cell " << cell;
    EXPECT_EQ(CellRect(NUp(kPaperA, 4, 3), 1), (Rect{1000, 50, 1950, 1500}));
    EXPECT_EQ(CellRect(NUp(kPaperA, 4, 3), 2), (Rect{50, 1500, 1000, 2950}));
}

TEST(ImpositionPageCtm, TwoUpTurnsPagesAQuarterTurn) {
    // Paper B's 1000 x 2000 printable area holds two 1000 x 1000 cells; the page, turned, fits
    // its long side into the cell's width at half size. Its top lies along the sheet's left edge.
    const Matrix2x3 bottomHalf = {0, -0.5f, 0.5f, 0, 50, 2050};
    const Matrix2x3 topHalf = {0, -0.5f, 0.5f, 0, 50, 1050};
    const ImpositionSetup order1 = NUp(kPaperB, 2, 1);
    ASSERT_EQ(order1.cellsTurnedOnSheet, 1);
    EXPECT_EQ(Ctm(order1, 0), bottomHalf);
    EXPECT_EQ(Ctm(order1, 1), topHalf);
    const ImpositionSetup order2 = NUp(kPaperB, 2, 2);
    EXPECT_EQ(Ctm(order2, 0), topHalf);
    EXPECT_EQ(Ctm(order2, 1), bottomHalf);
    EXPECT_EQ(CellRect(order1, 0), (Rect{50, 1050, 1050, 2050}));
}

TEST(ImpositionPageCtm, CellNumbersWrapToTheNextSheet) {
    const ImpositionSetup s = NUp(kPaperA, 8, 3);
    EXPECT_EQ(Ctm(s, 8), Ctm(s, 0));
    EXPECT_EQ(Ctm(s, 9), Ctm(s, 1));
    EXPECT_FALSE(Ctm(s, 1) == Ctm(s, 0));
    Matrix2x3 m{};
    EXPECT_EQ(Imp_PageCtmForCell(&m, &s, 32, 0), -1);
    EXPECT_EQ(Imp_PageCtmForCell(&m, &s, -1, 0), -1);
    EXPECT_EQ(Imp_PageCtmForCell(&m, &s, 0, 2), -1);
    EXPECT_EQ(Imp_PageCtmForCell(&m, nullptr, 0, 0), -1);
    LONG r[4];
    EXPECT_EQ(Imp_CellRect(r, &s, 32, 0), -1);
}

TEST(ImpositionPageCtm, ZoomWithStartCornerFourCentresThePage) {
    ImpositionSetup s = OneUp(kPaperA);
    s.zoomOn = 1;
    s.zoomPercent = 50;
    s.startCorner = 4;
    const Matrix2x3 m = Ctm(s, 0);
    EXPECT_EQ(m, (Matrix2x3{0.5f, 0, 0, 0.5f, 525, 775}));
    // The middle of the printable area lands on the middle of the sheet.
    EXPECT_EQ(m.m11 * 950 + m.dx, 1000.0f);
    EXPECT_EQ(m.m22 * 1450 + m.dy, 1500.0f);
}

TEST(ImpositionPageCtm, StartCornersOfAHalfSizePage) {
    // At zoom 50 the page leaves 950 x 1450 free in its cell; corner 4 takes half of each.
    struct Case {
        LONG corner;
        FLOAT dx, dy;
    };
    const Case cases[] = {
        {0, 50, 50}, {1, 1000, 50}, {2, 1000, 1500}, {3, 50, 1500}, {4, 525, 775}};
    for (const Case& c : cases) {
        ImpositionSetup s = OneUp(kPaperA);
        s.zoomOn = 1;
        s.zoomPercent = 50;
        s.startCorner = c.corner;
        EXPECT_EQ(Ctm(s, 0), (Matrix2x3{0.5f, 0, 0, 0.5f, c.dx, c.dy})) << "corner " << c.corner;
    }
    // On a back side of a long-edge duplex job the corners swap left and right.
    ImpositionSetup s = OneUp(kPaperA);
    s.zoomOn = 1;
    s.zoomPercent = 50;
    s.duplexBinding = 2;
    s.startCorner = 0;
    EXPECT_EQ(Ctm(s, 0, 1), (Matrix2x3{0.5f, 0, 0, 0.5f, 1000, 50}));
    s.duplexBinding = 1;  // short edge: top and bottom swap with left and right
    EXPECT_EQ(Ctm(s, 0, 1), (Matrix2x3{0.5f, 0, 0, 0.5f, 50, 1500}));
    s.startCorner = 4;
    EXPECT_EQ(Ctm(s, 0, 1), (Matrix2x3{0.5f, 0, 0, 0.5f, 525, 775}));
}

TEST(ImpositionPageCtm, ADifferentOutputPaperScalesThePage) {
    ImpositionSetup s = OneUp(kPaperB);
    s.output = Paper(2100, 4100, 2000, 4000);
    EXPECT_EQ(Ctm(s, 0), (Matrix2x3{2, 0, 0, 2, 50, 50}));
}

TEST(ImpositionPageCtm, HalfTurnFollowsTheModeAndOrientation) {
    const Matrix2x3 upright = {1, 0, 0, 1, 50, 50};
    const Matrix2x3 turned = {-1, 0, 0, -1, 1950, 2950};
    const std::pair<BYTE, Matrix2x3> cases[] = {
        {0, upright}, {1, upright}, {2, turned}, {3, turned}};
    for (const auto& [mode, expected] : cases) {
        ImpositionSetup s = OneUp(kPaperA);
        s.rotate180Mode = mode;
        EXPECT_EQ(Ctm(s, 0), expected) << "mode " << int(mode);
    }
}

TEST(ImpositionPageCtm, LandscapePageLiesTurnedOnThePortraitSheet) {
    ImpositionSetup s = OneUp(kPaperA);
    s.landscape = 1;
    s.nupLandscape = 1;
    s.cellsTurnedOnSheet = 1;
    // The page's long side runs up the sheet from its bottom-left printable corner.
    EXPECT_EQ(Ctm(s, 0), (Matrix2x3{0, -1, 1, 0, 50, 2950}));
    s.rotate180Mode = 1;  // landscape pages turn
    EXPECT_EQ(Ctm(s, 0), (Matrix2x3{0, 1, -1, 0, 1950, 50}));
}

TEST(ImpositionBinding, MarginsKeepTheBindingEdgeClearAndTurnOverOnBackSides) {
    struct Case {
        const char* what;
        LONG duplexBinding, position, fitOption;
        SHORT front, back;
        Rect frontRect, backRect;
    };
    const Case cases[] = {
        // Long-edge duplex bound left: the front keeps 10 mm at the left, the back 15 mm at
        // the right; without the fit option the area moves instead of narrowing.
        {"long edge, narrowing", 2, 1, 1, 100, 150, {100, 50, 1950, 2950}, {50, 50, 1850, 2950}},
        {"long edge, shifting", 2, 1, 0, 100, 150, {100, 50, 2000, 2950}, {-50, 50, 1850, 2950}},
        // Short-edge binding does not turn the left edge over.
        {"short edge", 1, 1, 1, 100, 150, {100, 50, 1950, 2950}, {150, 50, 1950, 2950}},
        {"right edge", 2, 2, 1, 100, 150, {50, 50, 1900, 2950}, {150, 50, 1950, 2950}},
        // Positions 3 and 4 bind along the paper's length; short-edge duplex turns them over.
        {"position 3", 1, 3, 1, 100, 150, {50, 100, 1950, 2950}, {50, 50, 1950, 2850}},
        {"position 4", 1, 4, 1, 100, 150, {50, 50, 1950, 2900}, {50, 150, 1950, 2950}},
        // A margin inside the printable offset changes nothing.
        {"small margin", 2, 1, 0, 30, 40, {50, 50, 1950, 2950}, {50, 50, 1950, 2950}},
        // Simplex: every side is a front side.
        {"simplex", 0, 1, 1, 100, 150, {100, 50, 1950, 2950}, {100, 50, 1950, 2950}},
    };
    for (const Case& c : cases) {
        ImpositionSetup s = OneUp(kPaperA);
        s.duplexBinding = c.duplexBinding;
        s.bindingPosition = c.position;
        s.fitOption = c.fitOption;
        s.bindingMargins[0] = c.front;
        s.bindingMargins[1] = c.back;
        EXPECT_EQ(CellRect(s, 0, 0), c.frontRect) << c.what;
        EXPECT_EQ(CellRect(s, 0, 1), c.backRect) << c.what;
    }
    // A shifted area moves the page with it at full size.
    ImpositionSetup s = OneUp(kPaperA);
    s.duplexBinding = 2;
    s.bindingPosition = 1;
    s.bindingMargins[0] = 100;
    s.bindingMargins[1] = 150;
    EXPECT_EQ(Ctm(s, 0, 0), (Matrix2x3{1, 0, 0, 1, 100, 50}));
    EXPECT_EQ(Ctm(s, 0, 1), (Matrix2x3{1, 0, 0, 1, -50, 50}));
}

TEST(ImpositionShift, ImageShiftMovesTheOutputAreaPerCellDirection) {
    ImpositionSetup s = OneUp(kPaperA);
    s.imageShiftMode = 1;
    s.imageShiftX = 20;
    s.imageShiftY = 10;
    // Upright cells: x right by 20, y up the sheet by 10.
    EXPECT_EQ(CellRect(s, 0), (Rect{70, 40, 1970, 2940}));
    EXPECT_EQ(Ctm(s, 0), (Matrix2x3{1, 0, 0, 1, 70, 40}));
    // Cells lying the other way: x takes the y shift backwards and y the x shift.
    s.nupLandscape = 1;
    EXPECT_EQ(CellRect(s, 0), (Rect{40, 30, 1940, 2930}));
    s.nupLandscape = 0;
    s.imageShiftMode = 0;
    EXPECT_EQ(CellRect(s, 0), (Rect{50, 50, 1950, 2950}));
}

TEST(ImpositionOutputPaper, PagesOnTheOutputPaperItselfIgnoreTheLayout) {
    ImpositionSetup s = NUp(kPaperA, 4, 3);
    s.document = kPaperB;  // replaced by the output paper
    s.rotate180Mode = 3;
    Matrix2x3 m{};
    ASSERT_EQ(Imp_OutputPaperCtm(&m, &s, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(m, (Matrix2x3{1, 0, 0, 1, 50, 50}));
    // Offsets move by (dx, dy) device units: left + dx and top - dy, or left + dy and top + dx.
    ASSERT_EQ(Imp_OutputPaperCtm(&m, &s, 0, 0, 100, 50, 0), 0);
    EXPECT_EQ(m, (Matrix2x3{1, 0, 0, 1, 150, 100}));
    ASSERT_EQ(Imp_OutputPaperCtm(&m, &s, 0, 0, 100, 50, 1), 0);
    EXPECT_EQ(m, (Matrix2x3{1, 0, 0, 1, 100, -50}));

    s.landscape = 1;
    s.duplexBinding = 2;
    s.bindingPosition = 1;
    s.bindingMargins[1] = 300;
    s.imageShiftMode = 1;
    s.imageShiftX = 40;
    ASSERT_EQ(Imp_PlainOutputCtm(&m, &s), 0);
    EXPECT_EQ(m, (Matrix2x3{1, 0, 0, 1, 50, 50}));
    EXPECT_EQ(Imp_PlainOutputCtm(nullptr, &s), -1);
}

TEST(ImpositionDecoration, DecorationsTurnWithTheJob) {
    const Matrix2x3 upright = {1, 0, 0, 1, 50, 50};
    const Matrix2x3 halfTurned = {-1, 0, 0, -1, 1950, 2950};
    const Matrix2x3 landscape = {0, -1, 1, 0, 50, 2950};
    const Matrix2x3 landscapeTurned = {0, 1, -1, 0, 1950, 50};
    struct Case {
        const char* what;
        WORD count;
        BYTE mode;
        int booklet;
        LONG direction;
        int flag;
        Matrix2x3 expected;
    };
    const Case cases[] = {
        {"plain", 1, 0, 0, 0, 0, upright},
        {"always turned", 1, 3, 0, 0, 0, halfTurned},
        {"portrait pages turned", 1, 2, 0, 0, 0, halfTurned},
        {"landscape pages turned, portrait decoration", 1, 1, 0, 0, 0, upright},
        {"landscape pages turned, landscape decoration", 1, 1, 0, 0, 1, landscapeTurned},
        {"N-up never turns", 4, 3, 0, 0, 0, upright},
        {"booklet, portrait decoration", 1, 0, 1, 1, 0, halfTurned},
        {"booklet direction 2 turns once more", 1, 0, 1, 2, 0, upright},
        {"booklet, landscape decoration", 1, 0, 1, 1, 1, landscape},
        {"booklet direction 2, landscape decoration", 1, 0, 1, 2, 1, landscapeTurned},
    };
    for (const Case& c : cases) {
        ImpositionSetup s = NUp(kPaperA, c.count, 3);
        s.document = kPaperB;
        s.rotate180Mode = c.mode;
        const DecorationJob job{0, c.booklet, c.direction};
        Matrix2x3 m{};
        ASSERT_EQ(Imp_DecorationCtm(&m, &s, &job, 0, 0, c.flag), 0) << c.what;
        EXPECT_EQ(m, c.expected) << c.what;
    }
}

TEST(ImpositionDecoration, TurnedAnswerFollowsTheCells) {
    struct Case {
        WORD count;
        LONG landscape, nupLandscape;
        int booklet;
        int turned;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0}, {1, 1, 1, 0, 1}, {2, 0, 0, 0, 1}, {2, 1, 1, 0, 0},
        {4, 1, 0, 0, 0}, {4, 0, 1, 0, 1}, {1, 1, 0, 1, 1}, {1, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        ImpositionSetup s = NUp(kPaperA, c.count, 3, c.nupLandscape);
        s.landscape = c.landscape;
        EXPECT_EQ(Imp_DecorationTurned(&s, c.booklet), c.turned)
            << c.count << "-up landscape " << c.landscape << " booklet " << c.booklet;
    }
}

TEST(ImpositionRotationCheck, FeedOrientationFromTheJobCodes) {
    struct Case {
        WORD first, second;
        SHORT paper;
        int feed;
    };
    const Case cases[] = {
        {0x0101, 0, 9, 1},
        {0x0202, 0, 9, 1},
        {0x0303, 0, 9, 2},
        {0x0404, 0, 9, 2},
        {0x0606, 0, 9, 2},
        {0x0606, 0, 283, 2},
        {0x0606, 0, 8, 1},
        {0x0606, 0, 3, 1},
        // Either-way codes of other papers and unknown codes fall through to the second.
        {0x0606, 0x0303, 5, 2},
        {0x0606, 0, 5, 0},
        {0x0505, 0x0101, 9, 1},
        {0, 0, 9, 0},
        {0x0101, 0x0303, 9, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Imp_FeedOrientationOfCodes(c.first, c.second, c.paper), c.feed)
            << std::hex << c.first << " " << c.second << std::dec << " paper " << c.paper;

    ImpositionSetup s = OneUp(kPaperA);
    s.output.code = 267;
    s.document.code = 8;
    EXPECT_EQ(Imp_FedPaperCode(&s), 8);
    s.output.code = 11;
    EXPECT_EQ(Imp_FedPaperCode(&s), 11);
}

TEST(ImpositionRotationCheck, ImagesTurnWhenFeedAndSheetDisagree) {
    struct Case {
        int feed, booklet;
        LONG count, landscape;
        int turned;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0},
        {1, 0, 1, 1, 1},
        {2, 0, 1, 1, 0},
        // 2-, 8- and 32-up lie across the sheet.
        {1, 0, 2, 0, 1},
        {1, 0, 8, 1, 0},
        {1, 0, 32, 0, 1},
        {2, 0, 32, 0, 0},
        {1, 0, 16, 0, 0},
        {1, 1, 1, 0, 1},
        {2, 1, 1, 1, 1},
        {0, 0, 2, 0, 0},  // no feed answer
    };
    for (const Case& c : cases)
        EXPECT_EQ(Imp_ImagesTurned(c.feed, c.booklet, c.count, c.landscape), c.turned)
            << "feed " << c.feed << " booklet " << c.booklet << " " << c.count << "-up landscape "
            << c.landscape;
}

class ImpositionTrayAnswer : public MachineTest {};

TEST_F(ImpositionTrayAnswer, UsageCodesOfTheModelsTrays) {
    const modelgen::SampleModel sample = modelgen::BuildSampleModel();
    ModelHandle* h = Ddd_OpenModelFromMemory(sample.model.data(), DWORD(sample.model.size()),
                                             sample.base.data(), DWORD(sample.base.size()));
    ASSERT_NE(h, nullptr);
    struct Case {
        WORD tray;
        SHORT paper;
        BYTE option438;
        int feed;
    };
    const Case cases[] = {
        {modelgen::kSampleBypass, modelgen::kSampleLegal, 0, 1},  // usage 1
        {modelgen::kSampleBypass, modelgen::kSampleA3, 0, 2},     // usage 2
        {modelgen::kSampleBypass, modelgen::kSampleA4, 0, 1},     // usage 3 on tray 4
        {modelgen::kSampleBypass, modelgen::kSampleA4, 1, 2},
        {modelgen::kSampleTray1, modelgen::kSampleA4, 1, 2},  // usage 3 elsewhere
        // A paper the tray does not list, and a tray the model lacks, give no answer.
        {modelgen::kSampleTray3, modelgen::kSampleLegal, 0, 0},
        {99, modelgen::kSampleA4, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Imp_TrayFeedOrientation(h->model, h->base, c.tray, c.paper, c.option438), c.feed)
            << "tray " << c.tray << " paper " << c.paper;

    // The job's codes decide first; the tray answers when they cannot.
    ImpositionSetup s = OneUp(kPaperA);
    s.document.code = modelgen::kSampleA3;
    s.output.code = 267;
    RotationCheckJob job{{0x0606, 0}, 0, modelgen::kSampleBypass, 0, h->model, h->base};
    EXPECT_EQ(Imp_CheckImageRotation(&s, &job), 0);  // A3 feeds portrait: as the page lies
    s.landscape = 1;
    EXPECT_EQ(Imp_CheckImageRotation(&s, &job), 1);
    job.orientationCodes[0] = 0x0303;
    EXPECT_EQ(Imp_CheckImageRotation(&s, &job), 0);
    job.orientationCodes[0] = 0;
    s.document.code = modelgen::kSampleLegal;  // the bypass tray feeds Legal portrait
    EXPECT_EQ(Imp_CheckImageRotation(&s, &job), 1);
    job.tray = 99;
    EXPECT_EQ(Imp_CheckImageRotation(&s, &job), 0);
    Ddd_CloseModel(h);
}

}  // namespace
