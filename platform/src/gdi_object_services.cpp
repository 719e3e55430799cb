// The engine's services over the drawing objects of plat/gdi_objects.h: path enumeration and
// bounds, a clip's outline and its rectangles, brush realizations and colours, colour
// translation and its masks, and transforms. Each finds
// the object's owner from the record the driver passes back; a record that no owner made is
// not ours to answer, so a null record gets the empty answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "gdi_engine_internal.h"
#include "plat/gdi_objects.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel_base.h"

using plat::gdi::Brush;
using plat::gdi::Font;
using plat::gdi::OwnerOf;
using plat::gdi::Path;
using plat::gdi::PathRecord;
using plat::gdi::Transform;
using plat::gdi::Xlate;

namespace {

// Pointers and counts go into the BeginEngineCall and EndEngineCall argument lists as LONG_PTR, so
// record pointers are converted here.
LONG_PTR Value(const void* p) {
    return reinterpret_cast<LONG_PTR>(p);
}

}  // namespace

// The cursor lives in the Path itself, so a path has one enumeration at a time and starting again
// rewinds it for everyone who holds the record.
void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (Path* path = OwnerOf<Path>(ppo)) path->enumPosition = 0;
}

// Each call hands out one stored record and advances the cursor; TRUE means more remain. With two
// records the answers are TRUE, then FALSE, and both calls carry data, so a caller must use ppd
// before it tests the result. An empty path or a call past the end gives FALSE with count 0.
BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    Path* path = OwnerOf<Path>(ppo);
    if (!ppd) return FALSE;
    *ppd = PATHDATA{};
    if (!path) return FALSE;
    // Const access: the points handed out belong to the path.
    const std::vector<PathRecord>& records = path->Records();
    if (path->enumPosition >= records.size()) return FALSE;
    const PathRecord& r = records[path->enumPosition++];
    ppd->flags = r.flags;
    ppd->count = static_cast<ULONG>(r.points.size());
    // The driver gets a pointer into the path's own storage, not a copy: it stays good only until
    // the path's records change or the path is deleted. The cast is there because the public field
    // is not const.
    ppd->pptfx = const_cast<POINTFIX*>(r.points.data());
    return path->enumPosition < records.size() ? TRUE : FALSE;
}

void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    if (!prectfx) return;
    const Path* path = OwnerOf<Path>(ppo);
    *prectfx = path ? path->Bounds() : RECTFX{};
}

// The caller owns the returned path and gives it back through EngDeletePath. It is a copy, so
// deleting it leaves the clip's own outline alone; a clip without a path answers null.
PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall("CLIPOBJ_ppoGetPath", {Value(pco)}, &slot)) return nullptr;
    plat::gdi::Clip* clip = OwnerOf<plat::gdi::Clip>(pco);
    PATHOBJ* result = nullptr;
    // release() gives up the copy here; from then on the owner pointer in its record is the way
    // back to the Path for EngDeletePath.
    if (clip && clip->ClipPath()) result = clip->ClipPath()->Copy().release()->Object();
    plat::EndEngineCall(slot, Value(result));
    return result;
}

void WINAPI EngDeletePath(PATHOBJ* ppo) {
    LONG_PTR slot = 0;
    plat::BeginEngineCall("EngDeletePath", {Value(ppo)}, &slot);
    // The points go with the Path, so a pptfx taken from PATHOBJ_bEnum must not be used
    // afterwards.
    delete OwnerOf<Path>(ppo);
}

PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall("BRUSHOBJ_pvAllocRbrush", {Value(pbo), static_cast<LONG_PTR>(cj)},
                               &slot)) {
        return nullptr;
    }
    Brush* brush = OwnerOf<Brush>(pbo);
    // The block stays the brush's property, and a later allocation on the same brush reuses its
    // buffer, so the driver must not free it or keep an older pointer.
    void* block = brush ? brush->AllocRealization(cj) : nullptr;
    plat::EndEngineCall(slot, Value(block));
    return block;
}

// Reads the public field directly, without looking for an owner, and does not realize a brush when
// the field is null.
PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    return pbo ? pbo->pvRbrush : nullptr;
}

namespace {

// A channel of a pixel through its mask, scaled to 8 bits so that a full channel is 255.
ULONG Channel(ULONG pixel, FLONG mask) {
    // Without this test the loop below would find no set bit to stop at, and the division by top
    // would be by zero.
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    const ULONG top = mask >> shift;
    const ULONG value = (pixel & mask) >> shift;
    // With mask 0xF800 shift is 11 and top is 31, so a channel value of 16 gives (4080 + 15) / 31
    // = 132, and 31 gives 255. The product is taken in 64 bits because a wide mask times 255 does
    // not fit in 32.
    return static_cast<ULONG>((static_cast<uint64_t>(value) * 255 + top / 2) / top);
}

}  // namespace

// The cases run from cheapest to most general: unchanged, table lookup, masks, then a byte swap.
// The flags are tested before the source type, so a trivial translation never needs an owner.
ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
    // An index at or past cEntries, or a record without a table, yields colour 0 instead of a read
    // outside the table.
    if (pxlo->flXlate & XO_TABLE)
        return pxlo->pulXlate && iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
    if (pxlo->iSrcType == PAL_BITFIELDS) {
        const Xlate* xlate = OwnerOf<Xlate>(pxlo);
        if (!xlate) return 0;
        const FLONG(&masks)[3] = xlate->SourceMasks();
        const ULONG red = Channel(iColor, masks[0]), green = Channel(iColor, masks[1]),
                    blue = Channel(iColor, masks[2]);
        // PAL_RGB keeps red in the low byte; other destinations get red in bits 16 to 23. A full
        // red pixel thus becomes 0x0000FF for PAL_RGB and 0xFF0000 otherwise.
        return pxlo->iDstType == PAL_RGB ? blue << 16 | green << 8 | red
                                         : red << 16 | green << 8 | blue;
    }
    // Between the two byte orders of 24-bit colour.
    const bool swap = (pxlo->iSrcType == PAL_RGB && pxlo->iDstType == PAL_BGR) ||
                      (pxlo->iSrcType == PAL_BGR && pxlo->iDstType == PAL_RGB);
    if (!swap) return iColor;
    // The same exchange serves both directions: 0x112233 becomes 0x332211. Bits above the low 24
    // are dropped.
    return ((iColor & 0xFF) << 16) | (iColor & 0xFF00) | ((iColor >> 16) & 0xFF);
}

// A null pPal asks for the size and gets 3; otherwise the answer is the number of masks written,
// in the order red, green, blue, and fewer than three when cPal is smaller.
ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    const Xlate* xlate = OwnerOf<Xlate>(pxlo);
    if (!xlate || (iPal != XO_SRCBITFIELDS && iPal != XO_DESTBITFIELDS)) return 0;
    FLONG masks[3] = {};
    if (iPal == XO_SRCBITFIELDS)
        std::copy(std::begin(xlate->SourceMasks()), std::end(xlate->SourceMasks()), masks);
    else
        plat::gdi::LayoutMasks(pxlo->iDstType, masks);
    if (!masks[0] && !masks[1] && !masks[2]) return 0;  // an indexed layout has no masks
    if (!pPal) return 3;
    const ULONG n = std::min<ULONG>(cPal, 3);
    std::copy(masks, masks + n, pPal);
    return n;
}

ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    const Brush* brush = OwnerOf<Brush>(pbo);
    // The failure value has its top byte set, so it cannot be mistaken for a 24-bit colour.
    return brush ? brush->Rgb() : 0xFFFFFFFF;
}

// Stores a sorted snapshot of the rectangles in the clip and rewinds its cursor; CLIPOBJ_bEnum
// then deals from that snapshot. Starting again replaces the enumeration in progress.
ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                ULONG cLimit) {
    (void)bAll;  // the region is enumerated whole either way
    LONG_PTR slot = 0;
    plat::BeginEngineCall("CLIPOBJ_cEnumStart",
                          {Value(pco), bAll, static_cast<LONG_PTR>(iType),
                           static_cast<LONG_PTR>(iDirection), static_cast<LONG_PTR>(cLimit)},
                          &slot);
    plat::gdi::Clip* clip = OwnerOf<plat::gdi::Clip>(pco);
    if (!clip || iType != CT_RECTANGLES) return 0;
    std::vector<RECTL> rects = clip->Rectangles();
    // Bands come top-down, left to right; the other orders turn the bands or the rows round.
    const bool leftwards = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
    const bool upwards = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
    // Rows compare by top first and only equal tops by left. For (top, left) pairs (0,0), (0,5),
    // (10,0), CD_LEFTUP gives (10,0), (0,5), (0,0).
    std::stable_sort(rects.begin(), rects.end(), [&](const RECTL& a, const RECTL& b) {
        if (a.top != b.top) return upwards ? a.top > b.top : a.top < b.top;
        return leftwards ? a.left > b.left : a.left < b.left;
    });
    clip->enumRects = std::move(rects);
    clip->enumPosition = 0;
    const ULONG count = static_cast<ULONG>(clip->enumRects.size());
    // A cLimit of 0 means no limit. With limit 4 and five rectangles the answer is 0xFFFFFFFF, yet
    // all five are stored and can still be enumerated.
    const ULONG answer = cLimit && count > cLimit ? 0xFFFFFFFF : count;
    plat::EndEngineCall(slot, static_cast<LONG_PTR>(answer));
    return answer;
}

// Continues from where the last call stopped. As with paths, the last batch arrives together with
// FALSE, so out->c has to be handled before the result.
BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    plat::gdi::Clip* clip = OwnerOf<plat::gdi::Clip>(pco);
    auto* out = reinterpret_cast<ENUMRECTS*>(pul);
    // The count is written even when no rectangle is, so a buffer too small for it is refused
    // before the first write.
    if (!out || cj < offsetof(ENUMRECTS, arcl)) return FALSE;
    out->c = 0;
    if (!clip) return FALSE;
    // Only whole rectangles count: with a 4-byte header and 16-byte rectangles, cj of 68 has room
    // for 4, and so has 80.
    const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    const std::vector<RECTL>& rects = clip->enumRects;
    while (out->c < room && clip->enumPosition < rects.size())
        out->arcl[out->c++] = rects[clip->enumPosition++];
    return clip->enumPosition < rects.size() ? TRUE : FALSE;
}

// Copies the matrix out and names the simplest class that describes it. Without an owner the
// answer is GX_IDENTITY and pxform is not written.
ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    const Transform* t = OwnerOf<Transform>(pxo);
    if (!t) return GX_IDENTITY;
    if (pxform) *pxform = XFORML{t->m11, t->m12, t->m21, t->m22, t->dx, t->dy};
    // The tests go from most to least general, and the order carries the meaning: a matrix with
    // m11 of 2 and dx of 5 is GX_SCALE, not GX_OFFSET.
    if (t->m12 != 0 || t->m21 != 0) return GX_GENERAL;
    if (t->m11 != 1 || t->m22 != 1) return GX_SCALE;
    if (t->dx != 0 || t->dy != 0) return GX_OFFSET;
    return GX_IDENTITY;
}

namespace {

LONG Round(double v) {
    return static_cast<LONG>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace

// Points are row vectors: x' = x*m11 + y*m21 + dx. The inverse modes replace the matrix by its
// inverse up front, so one loop serves all modes.
BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                 PVOID pvOut) {
    const Transform* t = OwnerOf<Transform>(pxo);
    if (!t || (cPoints && (!pvIn || !pvOut)) || iMode > XF_INV_FXTOL) return FALSE;
    double m11 = t->m11, m12 = t->m12, m21 = t->m21, m22 = t->m22, dx = t->dx, dy = t->dy;
    // Fixed-point results carry four fraction bits: a device coordinate of 3 leaves XF_LTOFX as
    // 48.
    double inScale = 1, outScale = iMode == XF_LTOFX ? 16 : 1;
    if (iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL) {
        const double det = m11 * m22 - m12 * m21;
        // A singular matrix has no inverse; the call fails before any output point is written.
        if (det == 0) return FALSE;
        const double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
        // Undoing p' = p*M + d gives p = p'*inverse - d*inverse, hence the negated offset. With
        // scale 2 and dx 10, i11 is 0.5 and idx is -5, so 16 goes back to 8 - 5 = 3.
        const double idx = -(dx * i11 + dy * i21), idy = -(dx * i12 + dy * i22);
        m11 = i11, m12 = i12, m21 = i21, m22 = i22, dx = idx, dy = idy;
        if (iMode == XF_INV_FXTOL) inScale = 1.0 / 16;
    }
    const auto* in = static_cast<const POINTL*>(pvIn);
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        const double x = in[i].x * inScale, y = in[i].y * inScale;
        // Both coordinates are finished before the store, so pvIn and pvOut may be the same array.
        const POINTL p{Round((x * m11 + y * m21 + dx) * outScale),
                       Round((x * m12 + y * m22 + dy) * outScale)};
        out[i] = p;
    }
    return TRUE;
}

// The record's owner is a Transform, so a driver can pass it on to XFORMOBJ_iGetXform and
// XFORMOBJ_bApplyXform.
XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    Font* font = OwnerOf<Font>(pfo);
    return font ? font->FontTransform().Object() : nullptr;
}

IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
    const Font* font = OwnerOf<Font>(pfo);
    return font ? font->Metrics() : nullptr;
}

void WINAPI EngUnicodeToMultiByteN(LPSTR multiByte, ULONG cjMultiByte, ULONG* written,
                                   const WCHAR* unicode, ULONG cjUnicode) {
    int n = 0;
    // Both sizes are in bytes; an odd byte at the end of the Unicode text is ignored. Missing
    // buffers or an empty text leave n at 0, which is still reported through written.
    if (multiByte && unicode && cjMultiByte && cjUnicode >= sizeof(WCHAR)) {
        n = WideCharToMultiByte(CP_ACP, 0, unicode, static_cast<int>(cjUnicode / sizeof(WCHAR)),
                                multiByte, static_cast<int>(cjMultiByte), nullptr, nullptr);
        // A buffer too short for the whole text keeps what fit.
        if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            n = static_cast<int>(cjMultiByte);
    }
    if (written) *written = static_cast<ULONG>(n);
}
