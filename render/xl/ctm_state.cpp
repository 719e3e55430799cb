// The document's page-transform memory. Matrices compare bytewise over their 24 bytes (so 0.0
// and -0.0 differ): a repeated page CTM then costs nothing in the stream, and the all-zero
// matrix of a reset equals no real transform.
#include "render/xl/ctm_state.h"

#include <cstring>

#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_page.h"

namespace {

bool IsCurrent(const CtmState* state, const Matrix2x3& matrix) {
    return state->current->known &&
           std::memcmp(&state->current->matrix, &matrix, sizeof(Matrix2x3)) == 0;
}

}  // namespace

CtmRecord* Gfx_CreateCtmRecord() {
    CtmRecord* record = static_cast<CtmRecord*>(GlobalAlloc(GPTR, sizeof(CtmRecord)));
    if (record) record->known = 1;
    return record;
}

CtmState* Gfx_CreateCtmState(XlStream* owner) {
    CtmState* state = static_cast<CtmState*>(GlobalAlloc(GPTR, sizeof(CtmState)));
    if (!state) return nullptr;
    state->current = Gfx_CreateCtmRecord();
    if (!state->current) {
        GlobalFree(state);
        return nullptr;
    }
    state->owner = owner;
    state->mode1 = 1;
    state->mode2 = 1;
    return state;
}

int Gfx_FreeCtmState(CtmState* state) {
    if (state) {
        GlobalFree(state->current);
        GlobalFree(state);
    }
    return 0;
}

void Gfx_SetCtmStateModes(CtmState* state, LONG mode1, LONG mode2) {
    state->mode1 = mode1;
    state->mode2 = mode2;
}

int Gfx_InvalidateXlState(CtmState* state) {
    Xl_InvalidateStateCache(state->owner);
    return 0;
}

int Gfx_ResetCtmState(CtmState* state) {
    // Imposed pages invalidate once more first; the stream is the same either way.
    if (state->mode2 == 1) Xl_InvalidateStateCache(state->owner);
    Xl_InvalidateStateCache(state->owner);
    std::memset(&state->current->matrix, 0, sizeof(Matrix2x3));
    return 0;
}

LONG Gfx_SetCtmKnown(CtmState* state, LONG known) {
    LONG previous = state->current->known;
    state->current->known = known;
    return previous;
}

int Gfx_ApplyPageCtm(CtmState* state, const Matrix2x3& matrix) {
    if (IsCurrent(state, matrix)) return 0;
    if (Xl_SendPageCtm(state->owner, matrix) != 0) return -1;
    state->current->matrix = matrix;
    return 0;
}

int Gfx_RecordPageCtm(CtmState* state, const Matrix2x3& matrix) {
    if (!IsCurrent(state, matrix)) state->current->matrix = matrix;
    return 0;
}

int Gfx_GetPageCtm(const CtmState* state, Matrix2x3* matrix) {
    *matrix = state->current->matrix;
    return 0;
}

int Gfx_ClearPageClip(CtmState* state) {
    return Xl_SetClipToPage(state->owner);
}
