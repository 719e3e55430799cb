// The work of the drawing entries: the blts reach the one blt with their own ROP4, brush and
// source rectangle; the paths and brushes go to their own code (render/draw/).
#include "render/ddi/ddi_work.h"

#include <algorithm>

#include "render/draw/brushes.h"
#include "render/draw/paths.h"
#include "render/image/blt.h"

namespace {

constexpr ROP4 kRopSourceCopy4 = 0xCCCC;
// What a read of the device surface gives: the page cannot be read back.
constexpr ULONG kEraseWhite = 0xFFFFFFFF;

BOOL InvalidParameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The top left of a source rectangle, whichever way round it is given.
POINTL SourceOrigin(const RECTL* r) {
    if (!r) return {0, 0};
    return {std::min(r->left, r->right), std::min(r->top, r->bottom)};
}

}  // namespace

BOOL Gfx_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                POINTL* brushOrigin, ROP4 rop4) {
    // Unscaled: the source rectangle is the destination's copy.
    return Gfx_StretchBltRopWork(target, source, mask, clip, xlate, targetRect, targetRect,
                                 sourcePoint, maskPoint, brush, brushOrigin, rop4);
}

BOOL Gfx_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT*, POINTL*, RECTL* targetRect, RECTL* sourceRect,
                    POINTL* maskPoint, ULONG) {
    if (!target || !sourceRect) return InvalidParameter();
    const POINTL point = SourceOrigin(sourceRect);
    return Gfx_StretchBltRopWork(target, source, mask, clip, xlate, targetRect, sourceRect, &point,
                                 maskPoint, nullptr, nullptr, kRopSourceCopy4);
}

BOOL Gfx_StretchBltRop(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                       XLATEOBJ* xlate, COLORADJUSTMENT*, POINTL* halftoneOrigin, RECTL* targetRect,
                       RECTL* sourceRect, POINTL* maskPoint, ULONG, BRUSHOBJ* brush, DWORD rop4) {
    if (!target || !sourceRect) return InvalidParameter();
    const POINTL point = SourceOrigin(sourceRect);
    // The halftone origin is where the brush's pattern starts.
    return Gfx_StretchBltRopWork(target, source, mask, clip, xlate, targetRect, sourceRect, &point,
                                 maskPoint, brush, halftoneOrigin,
                                 static_cast<ROP4>(rop4 & 0xFFFF));
}

BOOL Gfx_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* targetRect, POINTL* sourcePoint) {
    if (!target || !source || !targetRect) return InvalidParameter();
    // GDI reading the device back into a bitmap.
    if (source->iType != STYPE_BITMAP) return EngEraseSurface(target, targetRect, kEraseWhite);
    if (target->iType != STYPE_DEVICE) return InvalidParameter();
    return Gfx_StretchBltRopWork(target, source, nullptr, clip, xlate, targetRect, targetRect,
                                 sourcePoint, nullptr, nullptr, nullptr, kRopSourceCopy4);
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
