// The engine's own drawing on bitmaps: erasing a rectangle and the general blt. A blt onto a
// device surface is drawn into a bitmap of the engine's and handed to the driver's
// DrvCopyBits, clipped to the pixels it changes: a printer's page cannot be read back, so a
// ROP that would combine with what the page holds there is refused rather than guessed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "gdi_engine_internal.h"
#include "gdi_rect.h"
#include "gdi_rop.h"
#include "plat/engine.h"
#include "plat/gdi_objects.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace {

constexpr BYTE kRopDestination = 0xAA;
constexpr ULONG kNotSolid = 0xFFFFFFFF;

LONG_PTR Value(const void* p) {
    return reinterpret_cast<LONG_PTR>(p);
}

int FormatBits(ULONG format) {
    constexpr int kBits[] = {0, 1, 4, 8, 16, 24, 32};
    return format >= BMF_1BPP && format <= BMF_32BPP ? kBits[format] : 0;
}

bool Inside(const SURFOBJ* so, LONG x, LONG y) {
    return x >= 0 && y >= 0 && x < so->sizlBitmap.cx && y < so->sizlBitmap.cy;
}

BYTE* RowOf(const SURFOBJ* so, LONG y) {
    return static_cast<BYTE*>(so->pvScan0) + static_cast<LONG_PTR>(y) * so->lDelta;
}

ULONG ReadPixel(const SURFOBJ* so, LONG x, LONG y) {
    const BYTE* row = RowOf(so, y);
    switch (FormatBits(so->iBitmapFormat)) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        case 8:
            return row[x];
        case 16:
            return static_cast<ULONG>(row[x * 2] | row[x * 2 + 1] << 8);
        case 24:
            return static_cast<ULONG>(row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16);
        case 32: {
            ULONG v = 0;
            std::memcpy(&v, row + x * 4, 4);
            return v;
        }
        default:
            return 0;
    }
}

void WritePixel(const SURFOBJ* so, LONG x, LONG y, ULONG v) {
    BYTE* row = RowOf(so, y);
    switch (FormatBits(so->iBitmapFormat)) {
        case 1: {
            const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            row[x / 8] = static_cast<BYTE>((v & 1) ? row[x / 8] | bit : row[x / 8] & ~bit);
            break;
        }
        case 4: {
            const int shift = x % 2 ? 0 : 4;
            row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0xF << shift)) | (v & 0xF) << shift);
            break;
        }
        case 8:
            row[x] = static_cast<BYTE>(v);
            break;
        case 16:
            row[x * 2] = static_cast<BYTE>(v), row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
            break;
        case 24:
            row[x * 3] = static_cast<BYTE>(v), row[x * 3 + 1] = static_cast<BYTE>(v >> 8);
            row[x * 3 + 2] = static_cast<BYTE>(v >> 16);
            break;
        case 32:
            std::memcpy(row + x * 4, &v, 4);
            break;
        default:
            break;
    }
}

// A surface the engine may read or write: its sizes, stride and bits agree.
bool Readable(const SURFOBJ* so) {
    if (!so || so->iType != STYPE_BITMAP || !so->pvScan0 || so->sizlBitmap.cx <= 0 ||
        so->sizlBitmap.cy <= 0)
        return false;
    const int bits = FormatBits(so->iBitmapFormat);
    const LONGLONG rowBytes = (LONGLONG{so->sizlBitmap.cx} * bits + 7) / 8;
    const LONGLONG stride = so->lDelta < 0 ? -LONGLONG{so->lDelta} : so->lDelta;
    return bits && stride >= rowBytes && stride * so->sizlBitmap.cy <= so->cjBits;
}

// One ROP3 over pattern, source and destination bits: bit i of the code is the result where
// (P, S, D) spell i.
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
    ULONG result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return result;
}
using plat::gdi::ReadsDestination;
using plat::gdi::ReadsPattern;
using plat::gdi::ReadsSource;

using plat::gdi::Intersect;

// The parts of the target the blt may change: the clip's rectangles within the target.
std::vector<RECTL> Region(CLIPOBJ* clip, const RECTL& target) {
    std::vector<RECTL> parts;
    auto* owner = clip ? plat::gdi::OwnerOf<plat::gdi::Clip>(clip) : nullptr;
    const std::vector<RECTL> rects =
        owner ? owner->Rectangles()
              : (clip && clip->iDComplexity != DC_TRIVIAL ? std::vector<RECTL>{clip->rclBounds}
                                                          : std::vector<RECTL>{target});
    for (const RECTL& r : rects) {
        const RECTL in = Intersect(r, target);
        if (in.left < in.right && in.top < in.bottom) parts.push_back(in);
    }
    return parts;
}

// One blt as the engine draws it: every target pixel takes the source and mask pixel its
// place in the target stands for, so a blt that is not stretched reads them one for one and a
// stretched one samples the nearest (GDI's COLORONCOLOR, whatever the mode asked).
struct Blt {
    SURFOBJ* source;
    SURFOBJ* mask;
    XLATEOBJ* xlate;
    RECTL target;       // well-ordered
    SIZEL span;         // the source pixels the target covers
    bool flipX, flipY;  // the source runs against the target
    POINTL sourceAt, maskAt;
    ULONG pattern;
    BYTE foreground, background;

    // The source offset of a target pixel, 0 .. span - 1.
    LONG OffsetX(LONG x) const {
        return Sample(x - target.left, target.right - target.left, span.cx, flipX);
    }
    LONG OffsetY(LONG y) const {
        return Sample(y - target.top, target.bottom - target.top, span.cy, flipY);
    }
    static LONG Sample(LONG i, LONG length, LONG sourceLength, bool flip) {
        if (flip) i = length - 1 - i;
        if (length == sourceLength) return i;
        // The source pixel under the centre of target pixel i.
        return static_cast<LONG>((2 * LONGLONG{i} + 1) * sourceLength / (2 * LONGLONG{length}));
    }
    BYTE RopAt(LONG x, LONG y) const {
        if (!mask) return foreground;
        return ReadPixel(mask, maskAt.x + OffsetX(x), maskAt.y + OffsetY(y)) ? foreground
                                                                             : background;
    }
    ULONG SourceAt(LONG x, LONG y) const {
        if (!source) return 0;
        const ULONG raw = ReadPixel(source, sourceAt.x + OffsetX(x), sourceAt.y + OffsetY(y));
        return xlate ? XLATEOBJ_iXlate(xlate, raw) : raw;
    }
};

bool Covers(const SURFOBJ* so, POINTL at, SIZEL span) {
    return span.cx > 0 && span.cy > 0 && Inside(so, at.x, at.y) &&
           Inside(so, static_cast<LONG>(LONGLONG{at.x} + span.cx - 1),
                  static_cast<LONG>(LONGLONG{at.y} + span.cy - 1));
}

BOOL OntoDevice(SURFOBJ* device, const Blt& blt, const std::vector<RECTL>& region) {
    PFN_DrvCopyBits copyBits = plat::DeviceCopyBits(device->hdev);
    plat::SurfaceInfo info;
    if (!copyBits || !plat::GetSurfaceInfo(device->hsurf, &info) || !(info.hooks & HOOK_COPYBITS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The scratch bitmap covers only what the blt may change on the surface, so a rectangle
    // reaching far off the page costs nothing.
    const RECTL surface{0, 0, device->sizlBitmap.cx, device->sizlBitmap.cy};
    RECTL t{surface.right, surface.bottom, surface.left, surface.top};
    for (const RECTL& r : region) {
        const RECTL in = Intersect(r, surface);
        if (in.left >= in.right || in.top >= in.bottom) continue;
        t = {std::min(t.left, in.left), std::min(t.top, in.top), std::max(t.right, in.right),
             std::max(t.bottom, in.bottom)};
    }
    if (t.left >= t.right || t.top >= t.bottom) return TRUE;
    const LONG width = t.right - t.left, height = t.bottom - t.top;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const size_t total = stride * static_cast<size_t>(height);
    if (total > 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::unique_ptr<BYTE[]> bits(new (std::nothrow) BYTE[total]);
    if (!bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memset(bits.get(), 0xFF, total);
    SURFOBJ scratch{};
    scratch.sizlBitmap = {width, height};
    scratch.cjBits = static_cast<ULONG>(total);
    scratch.pvBits = scratch.pvScan0 = bits.get();
    scratch.lDelta = static_cast<LONG>(stride);
    scratch.iBitmapFormat = BMF_24BPP;
    scratch.iType = STYPE_BITMAP;
    scratch.fjBitmap = BMF_TOPDOWN;
    // The pixels the blt changes, as rows of spans; pixels of a ROP3 that keeps the
    // destination stay out of the copy.
    std::vector<RECTL> changed;
    for (const RECTL& part : region) {
        const RECTL r = Intersect(part, t);
        for (LONG y = r.top; y < r.bottom; ++y) {
            LONG runStart = -1;
            for (LONG x = r.left; x <= r.right; ++x) {
                const bool keep = x < r.right && blt.RopAt(x, y) != kRopDestination;
                if (keep) {
                    const ULONG v = Rop3(blt.RopAt(x, y), blt.pattern, blt.SourceAt(x, y), 0);
                    WritePixel(&scratch, x - t.left, y - t.top, v & 0xFFFFFF);
                    if (runStart < 0) runStart = x;
                } else if (runStart >= 0) {
                    changed.push_back({runStart, y, x, y + 1});
                    runStart = -1;
                }
            }
        }
    }
    if (changed.empty()) return TRUE;
    auto clip = plat::gdi::Clip::FromRectangles(changed, surface);
    auto same = plat::gdi::Xlate::Trivial();
    RECTL target = t;
    POINTL origin{0, 0};
    return copyBits(device, &scratch, clip->Object(), same->Object(), &target, &origin);
}

}  // namespace

BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall("EngEraseSurface",
                               {Value(pso), Value(prcl), static_cast<LONG_PTR>(iColor)}, &slot))
        return FALSE;
    BOOL done = FALSE;
    if (Readable(pso) && prcl) {
        const RECTL r = Intersect(*prcl, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                WritePixel(pso, x, y, iColor);
        done = TRUE;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    plat::EndEngineCall(slot, done);
    return done;
}

namespace {

RECTL Ordered(const RECTL& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// A rectangle whose width and height fit a LONG.
bool Measurable(const RECTL& r) {
    return std::llabs(LONGLONG{r.right} - r.left) <= 0x7FFFFFFF &&
           std::llabs(LONGLONG{r.bottom} - r.top) <= 0x7FFFFFFF;
}

// The engine's blt of one call: the ROP4 over source, mask and solid brush, clipped; `span` is
// the source rectangle's size, `flip` how it runs against the target. A failure sets the error.
BOOL DrawBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             const RECTL& target, POINTL sourceAt, SIZEL span, bool flipX, bool flipY,
             POINTL maskAt, BRUSHOBJ* pbo, ROP4 rop4) {
    auto fail = [](DWORD error) {
        SetLastError(error);
        return FALSE;
    };
    if (!psoTrg || target.left >= target.right || target.top >= target.bottom || span.cx <= 0 ||
        span.cy <= 0)
        return fail(ERROR_INVALID_PARAMETER);
    Blt blt{};
    blt.target = target;
    blt.span = span;
    blt.flipX = flipX;
    blt.flipY = flipY;
    blt.foreground = static_cast<BYTE>(rop4);
    blt.background = static_cast<BYTE>(rop4 >> 8);
    const bool masked = blt.foreground != blt.background;
    const bool anySource = ReadsSource(blt.foreground) || (masked && ReadsSource(blt.background));
    const bool anyPattern =
        ReadsPattern(blt.foreground) || (masked && ReadsPattern(blt.background));
    if (anySource) {
        if (!Readable(psoSrc) || !Covers(psoSrc, sourceAt, span))
            return fail(ERROR_INVALID_PARAMETER);
        blt.source = psoSrc;
        blt.sourceAt = sourceAt;
        blt.xlate = pxlo;
    }
    if (masked && psoMask) {
        if (!Readable(psoMask) || psoMask->iBitmapFormat != BMF_1BPP ||
            !Covers(psoMask, maskAt, span))
            return fail(ERROR_INVALID_PARAMETER);
        blt.mask = psoMask;
        blt.maskAt = maskAt;
    }
    if (anyPattern) {
        // The engine emulates solid brushes; a pattern the driver realized is its own.
        if (!pbo || pbo->iSolidColor == kNotSolid) return fail(ERROR_NOT_SUPPORTED);
        blt.pattern = pbo->iSolidColor;
    }
    const std::vector<RECTL> region = Region(pco, blt.target);
    if (psoTrg->iType == STYPE_DEVICE) {
        const bool readsPage =
            (blt.foreground != kRopDestination && ReadsDestination(blt.foreground)) ||
            (blt.mask && blt.background != kRopDestination && ReadsDestination(blt.background));
        if (readsPage) return fail(ERROR_NOT_SUPPORTED);
        return OntoDevice(psoTrg, blt, region);
    }
    if (!Readable(psoTrg)) return fail(ERROR_INVALID_PARAMETER);
    const RECTL whole{0, 0, psoTrg->sizlBitmap.cx, psoTrg->sizlBitmap.cy};
    const ULONG keep = FormatBits(psoTrg->iBitmapFormat) == 32
                           ? 0xFFFFFFFF
                           : (1u << FormatBits(psoTrg->iBitmapFormat)) - 1;
    for (const RECTL& part : region) {
        const RECTL r = Intersect(part, whole);
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                WritePixel(psoTrg, x, y,
                           Rop3(blt.RopAt(x, y), blt.pattern, blt.SourceAt(x, y),
                                ReadPixel(psoTrg, x, y)) &
                               keep);
    }
    return TRUE;
}

}  // namespace

BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                      BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    (void)pptlBrush;  // solid brushes only: the origin moves nothing
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall(
            "EngBitBlt",
            {Value(psoTrg), Value(psoSrc), Value(psoMask), Value(pco), Value(pxlo), Value(prclTrg),
             Value(pbo), static_cast<LONG_PTR>(rop4)},
            &slot))
        return FALSE;
    BOOL done = FALSE;
    if (!prclTrg || !Measurable(*prclTrg)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        const RECTL& t = *prclTrg;
        done = DrawBlt(psoTrg, psoSrc, psoMask, pco, pxlo, t, pptlSrc ? *pptlSrc : POINTL{0, 0},
                       SIZEL{t.right - t.left, t.bottom - t.top}, false, false,
                       pptlMask ? *pptlMask : POINTL{0, 0}, pbo, rop4);
    }
    plat::EndEngineCall(slot, done);
    return done;
}

BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                             XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                             RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                             BRUSHOBJ* pbo, DWORD rop4) {
    // Nearest-pixel sampling in every mode, and solid brushes only: neither the colour
    // adjustment, the halftone origin nor the mode changes what is drawn.
    (void)pca, (void)pptlHTOrg;
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall(
            "EngStretchBltROP",
            {Value(psoDest), Value(psoSrc), Value(psoMask), Value(pco), Value(pxlo),
             Value(prclDest), Value(prclSrc), static_cast<LONG_PTR>(iMode), Value(pbo),
             static_cast<LONG_PTR>(rop4)},
            &slot))
        return FALSE;
    BOOL done = FALSE;
    if (!prclDest || !prclSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        // Either rectangle may run backwards: the source is then mirrored or flipped on the
        // target. Sizes are taken in 64 bits, so that no corner wraps.
        const RECTL& d = *prclDest;
        const RECTL& s = *prclSrc;
        const RECTL target = Ordered(d), from = Ordered(s);
        if (!Measurable(target) || !Measurable(from)) {
            SetLastError(ERROR_INVALID_PARAMETER);
        } else {
            done = DrawBlt(
                psoDest, psoSrc, psoMask, pco, pxlo, target, {from.left, from.top},
                SIZEL{from.right - from.left, from.bottom - from.top},
                (d.right < d.left) != (s.right < s.left), (d.bottom < d.top) != (s.bottom < s.top),
                pptlMask ? *pptlMask : POINTL{0, 0}, pbo, static_cast<ROP4>(rop4 & 0xFFFF));
        }
    }
    plat::EndEngineCall(slot, done);
    return done;
}
