// Imposition geometry: the page transform that places a page drawn in the document paper's
// device space (origin at the printable area's top-left, y down) on the sheet that is printed:
// N-up cells in eight orders, turned cells, fit and zoom, start corners, binding margins that
// change sides on duplex back sides, image shift and the half-turn. Plain float arithmetic over
// a copy of the page-setup fields it needs, so that the page pipeline, booklet and poster code
// can ask for any cell without touching the job's state.
#pragma once

#include <windows.h>

#include <cstddef>

#include "render/xl/ctm_state.h"

struct ModelFile;

// The paper fields of one paper block of the page setup, all in tenths of a millimetre.
struct ImpositionPaper {
    SHORT code;  // for the output paper, 267 means "the document paper"
    SHORT width, length;
    SHORT printableWidth, printableLength;
    SHORT leftOffset, topOffset;  // of the printable area
    SHORT marginLeft, marginRight, marginTop, marginBottom;
};

// The page-setup fields the geometry reads: the two paper blocks, the landscape flag and the
// layout options, with the values the job-option loader leaves in them.
struct ImpositionSetup {
    ImpositionPaper document;
    LONG landscape;
    ImpositionPaper output;
    BYTE rotate180Mode;       // 0 never, 1 landscape pages, 2 portrait pages, 3 always
    LONG duplexBinding;       // 0 none, 1 short edge, 2 long edge
    LONG bindingPosition;     // 0 none; 1 to 4 name the edge of the output area that binds
    SHORT bindingMargins[2];  // front, back (tenths of a millimetre)
    LONG zoomOn;
    WORD zoomPercent;
    LONG fitOption;  // 0: a binding margin shifts the output area instead of narrowing it
    LONG nupOrder;
    WORD nupCount;
    LONG turnedCells;  // N-up counts 2, 8 and 32: cells a quarter turn against the sheet
    WORD columns, rows;
    LONG nupLandscape;
    LONG cellsTurnedOnSheet;  // N-up landscape XOR turned cells
    WORD resolutionX, resolutionY;
    LONG startCorner;  // 0 to 3 a corner of the cell, 4 centred
    LONG imageShiftMode;
    SHORT imageShiftX, imageShiftY;
};

// The setup in device units as one cell placement works on it; all lengths are floats.
struct PlacementInput {
    FLOAT paperX, paperY;
    FLOAT srcX0, srcX1, srcYtop, srcYbot;  // printable area of the document paper
    FLOAT outW, outL;
    FLOAT outX0, outX1, outYtop, outYbot;  // printable area of the output paper
    LONG rotate180Mode;
    LONG zoomOn;
    LONG zoomPercent;
    LONG landscape;
    LONG nupLandscape;
    LONG duplexBinding;
    LONG nupOrder;
    LONG nupCount;
    LONG turnedCells;
    LONG columns, rows;
    LONG cellsTurnedOnSheet;
    LONG bindingPosition;
    LONG fitOption;
    LONG startCorner;
    LONG imageShiftMode;
    FLOAT bindingMargin1, bindingMargin2;
    FLOAT shiftX, shiftY;
    FLOAT marginLeft, marginRight, marginTop, marginBottom;
};

// A cell in the y-up sheet space of the placement (row 0 at the bottom of the sheet).
struct CellRectF {
    FLOAT x0, x1, yLow, yHigh;
};

// The 8 ways to fill a grid with cells.
inline constexpr int kImpOrderStates = 8;

// Matrix helpers; a product A x B applies A first. Each answers 0, or -1 on a null argument.
int Imp_MatrixIdentity(Matrix2x3* m);
int Imp_MatrixCopy(Matrix2x3* out, const Matrix2x3* m);
int Imp_MatrixMultiply(Matrix2x3* out, const Matrix2x3* a, const Matrix2x3* b);
int Imp_MatrixConcat(Matrix2x3* a, const Matrix2x3* b);
// Moves the origin by (x, y) in the matrix's own source space.
int Imp_MatrixTranslate(Matrix2x3* m, FLOAT x, FLOAT y);
int Imp_MatrixFlipY(Matrix2x3* m);
// m = base x a half-turn about (x, y) / 2, with x and y in tenths of a millimetre.
int Imp_Rotate180About(const ImpositionSetup* setup, Matrix2x3* m, const Matrix2x3* base, LONG x,
                       LONG y);

// v x R / 254 with the resolution of the axis; a resolution of 0 leaves *out as it was.
int Imp_TenthsToDevice(const ImpositionSetup* setup, FLOAT* out, LONG tenths, int horizontal);
int Imp_BuildPlacementInput(PlacementInput* input, const ImpositionSetup* setup);

// The order state (0..7) of a cell grid.
int Imp_OrderState(LONG nupCount, LONG nupOrder, LONG cellsTurnedOnSheet);
// Column and row (row 0 at the bottom of the y-up sheet) of cell v (0-based) in a state.
int Imp_CellGridPosition(int state, LONG v, LONG columns, LONG rows, LONG* column, LONG* row);
// Cell number n (1-based, taken modulo the cell count) on side number s (1 front, 2 back), in
// the y-up sheet space; the cell rectangle when one is asked.
Matrix2x3 Imp_CellTransform(const PlacementInput& input, int n, int s, CellRectF* rect);

// The placement m of a page wrapped between the document paper's y-down device space and the
// y-down space of an output paper of that length.
Matrix2x3 Imp_ComposePageCtm(const PlacementInput& input, const Matrix2x3& m, FLOAT outputLength);

// The page transform of a cell (index 0..31) on a side (0 or 1) in output device space.
// -1 for other indexes or a null argument.
int Imp_PageCtmForCell(Matrix2x3* out, const ImpositionSetup* setup, int cellIndex, int sideIndex);
// The cell's rectangle {left, top, right, bottom} in output device units, y from the top of the
// output paper, each rounded to the nearest unit.
int Imp_CellRect(LONG out[4], const ImpositionSetup* setup, int cellIndex, int sideIndex);

// The transform of the cell for a page whose document paper is the output paper itself, with
// the printable offsets moved by (dx, dy) device units; the landscape flag exchanges dx and dy.
int Imp_OutputPaperCtm(Matrix2x3* out, const ImpositionSetup* setup, int cellIndex, int sideIndex,
                       LONG dx, LONG dy, int landscapeFlag);
// The same page with every layout option cleared (1x1 grid, nothing turned, moved or shifted).
int Imp_PlainOutputCtm(Matrix2x3* out, const ImpositionSetup* setup);

// Where a page decoration drawn on the output paper goes, with the job facts it depends on.
struct DecorationJob {
    int sideIndex;
    int booklet;
    LONG bindingDirection;  // booklet: 1 or 2
};
int Imp_DecorationCtm(Matrix2x3* out, const ImpositionSetup* setup, const DecorationJob* job,
                      LONG dx, LONG dy, int flag);
int Imp_DecorationTurned(const ImpositionSetup* setup, int booklet);

// The image-rotation check: 1 portrait feed, 2 landscape feed, 0 unknown.
// The paper the sheet is fed as: the output paper, or the document paper for code 267.
SHORT Imp_FedPaperCode(const ImpositionSetup* setup);
// From the two orientation codes of the job, the first deciding when it can.
int Imp_FeedOrientationOfCodes(WORD first, WORD second, SHORT paperCode);
// The tray's own answer from the model's tray record; option438 is that setting's byte.
int Imp_TrayFeedOrientation(ModelFile* model, ModelFile* base, WORD tray, SHORT paperCode,
                            BYTE option438);
int Imp_SheetOrientation(int booklet, LONG nupCount, LONG landscape);
// The images-turned flag: 1 when the sheet is fed the other way than its pages lie.
int Imp_ImagesTurned(int feedOrientation, int booklet, LONG nupCount, LONG landscape);

// The job facts the rotation check reads beside the page setup.
struct RotationCheckJob {
    WORD orientationCodes[2];  // the job options' feed orientation codes
    int booklet;
    WORD tray;         // the tray in use
    BYTE option438;    // the one-byte setting that turns tray 4's answer
    ModelFile* model;  // the opened model's files
    ModelFile* base;
};
// The whole check at a logical page start: the images-turned flag of the sheet.
int Imp_CheckImageRotation(const ImpositionSetup* setup, const RotationCheckJob* job);
