// The engine's services over the drawing objects of plat/gdi_objects.h: path enumeration and
// bounds, a clip's outline, brush realizations, colour translation and transforms. Each finds
// the object's owner from the record the driver passes back; a record that no owner made is
// not ours to answer, so a null record gets the empty answer.
#include <cstring>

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

LONG_PTR Value(const void* p) {
    return reinterpret_cast<LONG_PTR>(p);
}

}  // namespace

void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (Path* path = OwnerOf<Path>(ppo)) path->enumPosition = 0;
}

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
    ppd->pptfx = const_cast<POINTFIX*>(r.points.data());
    return path->enumPosition < records.size() ? TRUE : FALSE;
}

void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    if (!prectfx) return;
    const Path* path = OwnerOf<Path>(ppo);
    *prectfx = path ? path->Bounds() : RECTFX{};
}

PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall("CLIPOBJ_ppoGetPath", {Value(pco)}, &slot)) return nullptr;
    plat::gdi::Clip* clip = OwnerOf<plat::gdi::Clip>(pco);
    PATHOBJ* result = nullptr;
    if (clip && clip->ClipPath()) result = clip->ClipPath()->Copy().release()->Object();
    plat::EndEngineCall(slot, Value(result));
    return result;
}

void WINAPI EngDeletePath(PATHOBJ* ppo) {
    LONG_PTR slot = 0;
    plat::BeginEngineCall("EngDeletePath", {Value(ppo)}, &slot);
    delete OwnerOf<Path>(ppo);
}

PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall("BRUSHOBJ_pvAllocRbrush", {Value(pbo), static_cast<LONG_PTR>(cj)},
                               &slot)) {
        return nullptr;
    }
    Brush* brush = OwnerOf<Brush>(pbo);
    void* block = brush ? brush->AllocRealization(cj) : nullptr;
    plat::EndEngineCall(slot, Value(block));
    return block;
}

PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    return pbo ? pbo->pvRbrush : nullptr;
}

ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
    if (pxlo->flXlate & XO_TABLE)
        return pxlo->pulXlate && iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
    // Between the two byte orders of 24-bit colour.
    const bool swap = (pxlo->iSrcType == PAL_RGB && pxlo->iDstType == PAL_BGR) ||
                      (pxlo->iSrcType == PAL_BGR && pxlo->iDstType == PAL_RGB);
    if (!swap) return iColor;
    return ((iColor & 0xFF) << 16) | (iColor & 0xFF00) | ((iColor >> 16) & 0xFF);
}

ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    const Transform* t = OwnerOf<Transform>(pxo);
    if (!t) return GX_IDENTITY;
    if (pxform) *pxform = XFORML{t->m11, t->m12, t->m21, t->m22, t->dx, t->dy};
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

BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                 PVOID pvOut) {
    const Transform* t = OwnerOf<Transform>(pxo);
    if (!t || (cPoints && (!pvIn || !pvOut)) || iMode > XF_INV_FXTOL) return FALSE;
    double m11 = t->m11, m12 = t->m12, m21 = t->m21, m22 = t->m22, dx = t->dx, dy = t->dy;
    double inScale = 1, outScale = iMode == XF_LTOFX ? 16 : 1;
    if (iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL) {
        const double det = m11 * m22 - m12 * m21;
        if (det == 0) return FALSE;
        const double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
        const double idx = -(dx * i11 + dy * i21), idy = -(dx * i12 + dy * i22);
        m11 = i11, m12 = i12, m21 = i21, m22 = i22, dx = idx, dy = idy;
        if (iMode == XF_INV_FXTOL) inScale = 1.0 / 16;
    }
    const auto* in = static_cast<const POINTL*>(pvIn);
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        const double x = in[i].x * inScale, y = in[i].y * inScale;
        const POINTL p{Round((x * m11 + y * m21 + dx) * outScale),
                       Round((x * m12 + y * m22 + dy) * outScale)};
        out[i] = p;
    }
    return TRUE;
}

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
    if (multiByte && unicode && cjMultiByte && cjUnicode >= sizeof(WCHAR)) {
        n = WideCharToMultiByte(CP_ACP, 0, unicode, static_cast<int>(cjUnicode / sizeof(WCHAR)),
                                multiByte, static_cast<int>(cjMultiByte), nullptr, nullptr);
        // A buffer too short for the whole text keeps what fit.
        if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            n = static_cast<int>(cjMultiByte);
    }
    if (written) *written = static_cast<ULONG>(n);
}
