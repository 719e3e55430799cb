// The page transform that the printer currently has, one per document: sending a page CTM costs
// several operators and makes the printer forget its clip, so a matrix is sent only when it
// differs, bytewise, from the last one sent (or recorded, while pages are stored for replay).
#pragma once

#include <windows.h>

#include <cstddef>

struct XlStream;

// A point maps to (x * m11 + y * m21 + dx, x * m12 + y * m22 + dy).
struct Matrix2x3 {
    FLOAT m11, m12, m21, m22, dx, dy;
};
static_assert(sizeof(Matrix2x3) == 24 && offsetof(Matrix2x3, dx) == 16);

struct CtmRecord {
    LONG known;  // 0 forces the next page CTM out
    Matrix2x3 matrix;
};
static_assert(sizeof(CtmRecord) == 28 && offsetof(CtmRecord, matrix) == 4);

struct CtmState {
    XlStream* owner;  // the stream its page transforms go out on
    LONG mode1;
    LONG mode2;  // 1 when the job imposes pages (N-up, poster, booklet)
    CtmRecord* current;
};

CtmRecord* Gfx_CreateCtmRecord();
// Null when memory runs out.
CtmState* Gfx_CreateCtmState(XlStream* owner);
int Gfx_FreeCtmState(CtmState* state);
void Gfx_SetCtmStateModes(CtmState* state, LONG mode1, LONG mode2);
int Gfx_InvalidateXlState(CtmState* state);
// Forgets the state cache and the matrix; the known flag stays.
int Gfx_ResetCtmState(CtmState* state);
// Answers the previous known flag.
LONG Gfx_SetCtmKnown(CtmState* state, LONG known);
int Gfx_ApplyPageCtm(CtmState* state, const Matrix2x3& matrix);
int Gfx_RecordPageCtm(CtmState* state, const Matrix2x3& matrix);
int Gfx_GetPageCtm(const CtmState* state, Matrix2x3* matrix);
int Gfx_ClearPageClip(CtmState* state);
