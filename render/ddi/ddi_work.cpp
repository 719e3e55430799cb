// The work functions whose own code is still to come. Each answers as its entry answers a
// handle that is not a PDEV: the last error ERROR_INVALID_PARAMETER and the entry's failure
// result.
#include "render/ddi/ddi_work.h"

#include "render/draw/brushes.h"
#include "render/draw/paths.h"

namespace {

template <class R>
R NotAPdev(R failure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return failure;
}

}  // namespace

BOOL Gfx_BitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                BRUSHOBJ*, POINTL*, ROP4) {
    return NotAPdev<BOOL>(FALSE);
}

BOOL Gfx_StretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                    RECTL*, RECTL*, POINTL*, ULONG) {
    return NotAPdev<BOOL>(FALSE);
}

BOOL Gfx_StretchBltRop(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                       RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
    return NotAPdev<BOOL>(FALSE);
}

BOOL Gfx_CopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return NotAPdev<BOOL>(FALSE);
}

BOOL Gfx_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                    BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
    return Gfx_StrokePathWork(surface, path, clip, transform, brush, brushOrigin, line, mix);
}

BOOL Gfx_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                  POINTL* brushOrigin, MIX mix, FLONG options) {
    return Gfx_FillPathWork(surface, path, clip, brush, brushOrigin, mix, options);
}

BOOL Gfx_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                           BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                           POINTL* brushOrigin, MIX fillMix, FLONG options) {
    return Gfx_StrokeAndFillPathWork(surface, path, clip, transform, strokeBrush, line, fillBrush,
                                     brushOrigin, fillMix, options);
}

BOOL Gfx_RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                      XLATEOBJ* xlate, ULONG hatch) {
    return Gfx_RealizeBrushWork(brush, target, pattern, mask, xlate, hatch);
}

BOOL Fnt_TextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                 POINTL*, MIX) {
    return NotAPdev<BOOL>(FALSE);
}
