// The engine's services over the drawing objects of plat/gdi_objects.h: path enumeration and
// bounds, a clip's outline, brush realizations, colour translation and transforms. Each finds
// the object's owner from the record the driver passes back; a record that no owner made is
// not ours to answer, so a null record gets the empty answer.
#include <cstring>

#include "gdi_engine_internal.h"
#include "plat/gdi_objects.h"

using plat::gdi::Brush;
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
