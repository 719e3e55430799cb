// Path drawing and the printer's clip. The clip is resent only when it changes: the PathCache
// remembers whether the printer clips to the page, a rectangle or a path (kept byte for byte
// to recognise the same path again), and a rectangle inside the current one is sent without a
// reset because SetClipRectangle intersects. Every failed write fails the job.
#include "render/draw/paths.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/colour/image_flush.h"
#include "render/device/decoration_state.h"
#include "render/device/dma_binding.h"
#include "render/device/page_colour.h"
#include "render/device/pdev.h"
#include "render/draw/brushes.h"
#include "render/draw/draw_port.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_paths.h"
#include "setting_ids.h"

namespace {

// These are the values handed to Xl_SetLineJoin and Xl_SetLineCap. GDI numbers its own joins and
// caps differently (round is 0 in both), so a LINEATTRS value must go through the mapping in
// Gfx_SetLineAttributes and can't be passed straight on.
constexpr BYTE kJoinMiter = 0, kJoinRound = 1, kJoinBevel = 2;
constexpr BYTE kCapButt = 0, kCapRound = 1, kCapSquare = 2;

// Sets both failure marks that Gfx_DrawPath tests on entry, so later path drawing is refused. It
// returns 0 so that a caller can fail and report in one statement.
int WriteFailed(Pdev* pdev) {
    pdev->jobFailed = 1;
    pdev->ddiFlags |= kPdevDdiFailed;
    return 0;
}

// FIX holds sixteenths of a pixel. The shift rounds down, not towards zero: 24 (1.5 pixels) gives
// 1 and -8 (half a pixel left of 0) gives -1.
LONG Pixel(FIX v) {
    return v >> 4;
}

// Makes the cache on first use from the Pdev's heap. Zeroed memory means no path block and no
// known surface; kClipUnknown makes the first Gfx_SetClip send the page clip before it relies on
// any state. Null when the heap is out of memory, which callers must test.
PathCache* CacheOf(Pdev* pdev) {
    if (!pdev->pathCache) {
        pdev->pathCache =
            static_cast<PathCache*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(PathCache)));
        if (pdev->pathCache) pdev->pathCache->clipState = kClipUnknown;
    }
    return pdev->pathCache;
}

// Leaves clipState as it is. With the sizes at 0, a later path of any length can't match the freed
// block even while clipState still says kClipPath.
void FreeBlock(Pdev* pdev, PathCache* cache) {
    if (cache->pathBlock) HeapFree(pdev->heap, 0, cache->pathBlock);
    cache->pathBlock = nullptr;
    cache->pathBytes = cache->pathRecords = 0;
}

// Exactly 4 lines that go across, down, across and up (or the reverse of each), closed.
bool IsAxisRectangle(const PATHDATA& d) {
    // The count is tested first because four points are read below. In sixteenths, (0,0) (160,0)
    // (160,80) (0,80) passes; the same rectangle started downwards, (0,0) (0,80) and so on, fails
    // and is sent as a general path. Four equal points pass too, which Gfx_DrawPath handles as a
    // dot.
    if (d.count != 4 || (d.flags & PD_BEZIERS) || !(d.flags & PD_CLOSEFIGURE)) return false;
    const POINTFIX* p = d.pptfx;
    return p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
}

// The first record and whether another follows.
bool FirstRecord(PATHOBJ* path, PATHDATA* d, bool* more) {
    // Restarts the enumeration, so any enumeration under way on the same path is lost. The points
    // d refers to belong to GDI and hold until the path is enumerated again.
    PATHOBJ_vEnumStart(path);
    *more = PATHOBJ_bEnum(path, d) != FALSE;
    return d->count > 0 || *more;
}

// Tells whether a stroke may go out as the printer's own ellipse or rectangle instead of point by
// point. Dashed pens may not. A geometric pen may only for a rectangle under the identity
// transform, because DrawEllipse and DrawRectangle do not apply the world transform to the pen as
// DrawGeneral does.
bool PenAllowsShortcut(const LINEATTRS* line, XFORMOBJ* transform, bool rectangle) {
    if (!line) return true;
    if (line->cstyle != 0 && line->pstyle) return false;
    if (line->fl & LA_GEOMETRIC) {
        if (!rectangle) return false;
        XFORML m{};
        return XFORMOBJ_iGetXform(transform, &m) == GX_IDENTITY;
    }
    return true;
}

// Shared edges count as contained, so a rectangle contains itself.
bool Contains(const RECTL& outer, const RECTL& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// A one-rectangle fill that the rectangle clip cuts: drawn as the intersection instead.
bool RectClipCutsRectangle(PATHOBJ* path, CLIPOBJ* clip, const RECTL& bounds) {
    // Gfx_DrawPath and DrawRectangle both ask this and must get the same answer: on true the first
    // leaves the rectangle clip unsent and relies on the second to cut the shape. A change to one
    // caller's bounds needs the same change in the other's.
    if (!clip || clip->iDComplexity != DC_RECT || Contains(clip->rclBounds, bounds)) return false;
    PATHDATA d{};
    bool more = false;
    FirstRecord(path, &d, &more);
    return !more && IsAxisRectangle(d);
}

RECTL PathBounds(PATHOBJ* path) {
    RECTFX b{};
    PATHOBJ_vGetBounds(path, &b);
    // Right and bottom become the pixel after the one holding the edge: 160 gives 11, as does 168.
    // This is the same rounding as Pixel(v) + 1 in DrawRectangle, and it keeps the bounds from
    // being too small when they are tested against a clip.
    return RECTL{Pixel(b.xLeft), Pixel(b.yTop), (b.xRight + 16) >> 4, (b.yBottom + 16) >> 4};
}

// Whether a clip path's points, fetched from GDI or recorded before, reach past the surface:
// a point on its edge does not.
bool PathReachesPast(const RECTL& surface, PATHOBJ* fetched, const RecordedPath* recorded) {
    RECTFX b{};
    if (fetched) {
        PATHOBJ_vGetBounds(fetched, &b);
    } else {
        // Recorded points include Bezier control points, so a curve that stays inside may still
        // count as reaching past. The cost is one extra intersection with the surface, not a wrong
        // clip.
        const auto* records = reinterpret_cast<const PathBlockRecord*>(recorded->block);
        bool any = false;
        for (LONG i = 0; i < recorded->records; ++i) {
            for (ULONG j = 0; j < records[i].count; ++j) {
                const POINTFIX& p = records[i].points[j];
                // The first point sets the bounds outright. Starting from the zeroed b would pull
                // the origin in: points from 160 to 320 would report a left edge of 0.
                b.xLeft = any ? std::min(b.xLeft, p.x) : p.x;
                b.yTop = any ? std::min(b.yTop, p.y) : p.y;
                b.xRight = any ? std::max(b.xRight, p.x) : p.x;
                b.yBottom = any ? std::max(b.yBottom, p.y) : p.y;
                any = true;
            }
        }
    }
    // The surface is in pixels and the points in sixteenths, hence the factor 16. On a surface 100
    // pixels wide, a point at 1600 is on the edge and passes; 1601 is past it.
    return b.xLeft < surface.left * 16 || b.yTop < surface.top * 16 ||
           b.xRight > surface.right * 16 || b.yBottom > surface.bottom * 16;
}

// The printer's clip cut to the surface's rectangle. SetClipRectangle would not do: the
// printer takes it for the whole clip and forgets the path.
bool IntersectWithSurface(Pdev* pdev, const RECTL& s) {
    // Three lines from the top left corner; closing the subpath draws the fourth side. This
    // replaces the printer's current path, so it must come after the clip path has been taken by
    // Xl_SetClipReplace. The caller turns false into a failed job.
    const POINTL corners[3] = {{s.right, s.top}, {s.right, s.bottom}, {s.left, s.bottom}};
    return Xl_NewPath(&pdev->xl) == 0 && Xl_SetCursor(&pdev->xl, POINTL{s.left, s.top}) == 0 &&
           Xl_SendLinePoints(&pdev->xl, 3, corners, POINTL{s.left, s.top}) == 0 &&
           Xl_CloseSubPath(&pdev->xl) == 0 && Xl_SetClipIntersect(&pdev->xl, kXlClipInterior) == 0;
}

// Byte size and record count of a GDI path as a PathRecordBlock.
bool MeasurePath(PATHOBJ* path, LONGLONG* bytes, LONG* records) {
    *bytes = 0;
    *records = 0;
    // The block is an array of records followed by the points of all of them, 8 bytes a point: two
    // records of 4 and 3 points take two records plus 56 bytes. An empty path returns true with 0
    // bytes, so callers test the size as well.
    PATHOBJ_vEnumStart(path);
    PATHDATA d{};
    bool more = true;
    while (more) {
        more = PATHOBJ_bEnum(path, &d) != FALSE;
        // A path with nothing in it still answers one enumeration with no points; it must not
        // count as a record.
        if (d.count == 0 && !more && *records == 0) break;
        *bytes +=
            static_cast<LONGLONG>(sizeof(PathBlockRecord)) + static_cast<LONGLONG>(d.count) * 8;
        ++*records;
        // Sizes are kept in a LONG by the cache and by recorded paths, so a larger path is refused
        // here before any cast could cut it short.
        if (*bytes > 0x7FFFFFFF) return false;
    }
    return true;
}

// The block must have the size MeasurePath gave, and the path must be unchanged since, because the
// loop trusts the record count and does not check for the end of the block.
void FillPathBlock(PATHOBJ* path, BYTE* block, LONG records) {
    auto* r = reinterpret_cast<PathBlockRecord*>(block);
    auto* points =
        reinterpret_cast<POINTFIX*>(block + static_cast<size_t>(records) * sizeof(PathBlockRecord));
    PATHOBJ_vEnumStart(path);
    PATHDATA d{};
    for (LONG i = 0; i < records; ++i) {
        PATHOBJ_bEnum(path, &d);
        r[i].flags = d.flags;
        r[i].count = d.count;
        // Points into the block itself, so the block can't be moved or copied byte for byte
        // without mending these pointers; CopyPathRecords does that.
        r[i].points = points;
        if (d.count) std::memcpy(points, d.pptfx, static_cast<size_t>(d.count) * 8);
        points += d.count;
    }
}

// Copies a recorded block, its point pointers rebased into the copy.
void CopyPathRecords(BYTE* to, const BYTE* from, LONG bytes, LONG records) {
    // The plain copy leaves pointers into the source block, which may be freed at once, as the
    // scratch block in CacheClipPath is. The loop then recomputes them from the counts.
    std::memcpy(to, from, static_cast<size_t>(bytes));
    auto* r = reinterpret_cast<PathBlockRecord*>(to);
    auto* points =
        reinterpret_cast<POINTFIX*>(to + static_cast<size_t>(records) * sizeof(PathBlockRecord));
    for (LONG i = 0; i < records; ++i) {
        r[i].points = points;
        points += r[i].count;
    }
}

// Flags, counts and point bytes; the pointers differ between blocks.
bool SamePathRecords(const BYTE* a, const BYTE* b, LONG bytes, LONG records) {
    // The caller must already have found both byte size and record count equal; the loops and the
    // memcmp read both blocks to the same length.
    const auto* ra = reinterpret_cast<const PathBlockRecord*>(a);
    const auto* rb = reinterpret_cast<const PathBlockRecord*>(b);
    for (LONG i = 0; i < records; ++i)
        if (ra[i].flags != rb[i].flags || ra[i].count != rb[i].count) return false;
    const size_t head = static_cast<size_t>(records) * sizeof(PathBlockRecord);
    return std::memcmp(a + head, b + head, static_cast<size_t>(bytes) - head) == 0;
}

// Gfx_SetClip acts on these: empty refuses the clip, same sends nothing, stored sends the cached
// copy, and not stored sends the path from its source because memory ran out.
enum CacheAnswer { kCacheEmpty = 0, kCacheSame = 1, kCacheStored = 2, kCacheNotStored = 3 };

// Uses recorded when it is given and path otherwise. The stored block is compared only while
// clipState is kClipPath: after a page or rectangle clip the block may still be there, but the
// printer no longer clips to it.
int CacheClipPath(Pdev* pdev, PathCache* cache, PATHOBJ* path, const RecordedPath* recorded) {
    if (recorded) {
        if (cache->clipState == kClipPath && recorded->bytes == cache->pathBytes &&
            recorded->records == cache->pathRecords &&
            SamePathRecords(recorded->block, cache->pathBlock, recorded->bytes, recorded->records))
            return kCacheSame;
        // Must follow the comparison, which reads the old block.
        FreeBlock(pdev, cache);
        if (recorded->bytes <= 0) return kCacheEmpty;
        cache->pathBlock = static_cast<BYTE*>(
            HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(recorded->bytes)));
        if (!cache->pathBlock) return kCacheNotStored;
        CopyPathRecords(cache->pathBlock, recorded->block, recorded->bytes, recorded->records);
        cache->pathBytes = recorded->bytes;
        cache->pathRecords = recorded->records;
        return kCacheStored;
    }
    LONGLONG bytes = 0;
    LONG records = 0;
    if (!MeasurePath(path, &bytes, &records) || bytes == 0) return kCacheEmpty;
    if (cache->clipState == kClipPath && bytes == cache->pathBytes &&
        records == cache->pathRecords) {
        // Sizes match, so the path is laid out in a scratch block to be compared. If it differs,
        // the old block has exactly the right size and is overwritten in place, leaving pathBytes
        // and pathRecords correct.
        BYTE* scratch = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
        if (!scratch) {
            // The new path will be sent without being remembered, so the old one must go:
            // otherwise it would later be taken for the printer's current clip.
            FreeBlock(pdev, cache);
            return kCacheNotStored;
        }
        FillPathBlock(path, scratch, records);
        const bool same =
            SamePathRecords(scratch, cache->pathBlock, static_cast<LONG>(bytes), records);
        if (!same) CopyPathRecords(cache->pathBlock, scratch, static_cast<LONG>(bytes), records);
        GlobalFree(scratch);
        return same ? kCacheSame : kCacheStored;
    }
    FreeBlock(pdev, cache);
    cache->pathBlock =
        static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(bytes)));
    if (!cache->pathBlock) return kCacheNotStored;
    FillPathBlock(path, cache->pathBlock, records);
    cache->pathBytes = static_cast<LONG>(bytes);
    cache->pathRecords = records;
    return kCacheStored;
}

// The state changes only after the write succeeded. A stored path block is left alone; it is
// ignored until clipState is kClipPath again.
int ClipToPage(Pdev* pdev, PathCache* cache) {
    if (Xl_SetClipToPage(&pdev->xl) != 0) return WriteFailed(pdev);
    cache->clipState = kClipNone;
    return 1;
}

// Painting uses both the current pen and the current brush. A stroke must therefore drop the brush
// left by earlier drawing, or the shape would be filled too, and a fill must drop the pen. Stroke
// and fill keeps both.
int NullOtherSource(Pdev* pdev, WORD mode) {
    int r = 0;
    if (mode == kDrawStroke) r = Xl_SetBrushNull(&pdev->xl);
    if (mode == kDrawFill) r = Xl_SetPenNull(&pdev->xl);
    return r == 0 ? 1 : WriteFailed(pdev);
}

int PaintCurrentPath(Pdev* pdev, WORD mode) {
    if (!NullOtherSource(pdev, mode)) return 0;
    return Xl_PaintPath(&pdev->xl) == 0 ? 1 : WriteFailed(pdev);
}

// Points are row vectors, so a applies first and b second. With a scaling by 2 and b moving by 10,
// the point 5 becomes 20, not 30.
Matrix2x3 Multiply(const Matrix2x3& a, const Matrix2x3& b) {
    return Matrix2x3{a.m11 * b.m11 + a.m12 * b.m21,      a.m11 * b.m12 + a.m12 * b.m22,
                     a.m21 * b.m11 + a.m22 * b.m21,      a.m21 * b.m12 + a.m22 * b.m22,
                     a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

// The world transform followed by the page's: the printer then applies the geometric pen's
// width and dashes in world units. -1 when it could not be set, 1 when set, 0 unchanged.
int ApplyPenTransform(Pdev* pdev, XFORMOBJ* transform, const Matrix2x3& saved) {
    XFORML x{};
    const ULONG kind = XFORMOBJ_iGetXform(transform, &x);
    if (kind == GX_IDENTITY) return 0;
    Matrix2x3 world{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
    // For a pure scale only the two scale factors are taken from the XFORML; the rest are set to
    // zero.
    if (kind == GX_SCALE) world = Matrix2x3{x.eM11, 0, 0, x.eM22, 0, 0};
    const Matrix2x3 page = Multiply(world, saved);
    return Rdr_SetPageCtm(pdev, page) == 0 ? 1 : -1;
}

// The box of the path's bounds defines the ellipse, so its curve points are not sent. It has no
// clip of its own and relies on the one Gfx_DrawPath has sent.
int DrawEllipse(Pdev* pdev, PATHOBJ* path, WORD mode) {
    RECTFX b{};
    PATHOBJ_vGetBounds(path, &b);
    if (!NullOtherSource(pdev, mode)) return 0;
    if (Xl_Ellipse(&pdev->xl, POINTL{Pixel(b.xLeft), Pixel(b.yTop)},
                   POINTL{Pixel(b.xRight), Pixel(b.yBottom)}) != 0)
        return WriteFailed(pdev);
    return 1;
}

int DrawRectangle(Pdev* pdev, PATHOBJ* path, CLIPOBJ* clip, WORD mode) {
    PATHDATA d{};
    bool more = false;
    FirstRecord(path, &d, &more);
    if (more || !IsAxisRectangle(d)) return 0;
    RECTL r{};
    // Points 1 and 3 are opposite corners, in either order. r is taken now because
    // RectClipCutsRectangle enumerates the path again, after which d's points may no longer hold.
    Gfx_NormaliseRectGrow(&r, d.pptfx[3].x, d.pptfx[1].y, d.pptfx[1].x, d.pptfx[3].y);
    if (mode == kDrawFill) {
        const RECTL bounds{Pixel(r.left), Pixel(r.top), Pixel(r.right) + 1, Pixel(r.bottom) + 1};
        if (RectClipCutsRectangle(path, clip, bounds)) {
            const RECTL& c = clip->rclBounds;
            // Clip pixels become sixteenths to match r. A fill from 0 to 3200 under a clip from 50
            // to 100 pixels is cut to 800 to 1600 and sent as 50 to 100.
            const RECTL scaled{c.left * 16, c.top * 16, c.right * 16, c.bottom * 16};
            RECTL cut{std::max(r.left, scaled.left), std::max(r.top, scaled.top),
                      std::min(r.right, scaled.right), std::min(r.bottom, scaled.bottom)};
            // The clip is not sent for this fill, so the cut must stay on the surface itself.
            if (const PathCache* cache = CacheOf(pdev); cache && cache->surfaceKnown) {
                const RECTL& s = cache->surface;
                cut = RECTL{std::max(cut.left, s.left * 16), std::max(cut.top, s.top * 16),
                            std::min(cut.right, s.right * 16), std::min(cut.bottom, s.bottom * 16)};
            }
            // Without overlap the cut has its edges swapped: a right edge of 400 against a clip
            // starting at 800 gives 800 to 400, whose corners would still span pixels 25 to 50. It
            // is replaced by a zero-sized rectangle.
            if (cut.left >= cut.right || cut.top >= cut.bottom) cut = RECTL{};
            r = cut;
        }
    }
    if (!NullOtherSource(pdev, mode)) return 0;
    if (Xl_Rectangle(&pdev->xl, POINTL{Pixel(r.left), Pixel(r.top)},
                     POINTL{Pixel(r.right), Pixel(r.bottom)}) != 0)
        return WriteFailed(pdev);
    return 1;
}

int DrawGeneral(Pdev* pdev, PATHOBJ* path, XFORMOBJ* transform, const LINEATTRS* line, WORD mode) {
    int drawn = 0;
    // The points are already in device pixels, so they are sent before ApplyPenTransform changes
    // the page transform. Sent afterwards, they would be transformed a second time.
    if (!Gfx_SendPath(pdev, path, nullptr, 0, &drawn)) return 0;
    if (mode == kDrawFill) return PaintCurrentPath(pdev, mode);
    Matrix2x3 saved{};
    int changed = 0;
    if (line && (line->fl & LA_GEOMETRIC)) {
        Gfx_GetPageCtm(pdev->xl.ctmState, &saved);
        changed = ApplyPenTransform(pdev, transform, saved);
        if (changed < 0) return WriteFailed(pdev);
    }
    if (!PaintCurrentPath(pdev, mode)) return 0;
    // Puts the page transform back; otherwise later drawing on the page would be scaled or moved
    // by this pen's world transform.
    if (changed && Rdr_SetPageCtm(pdev, saved) != 0) return WriteFailed(pdev);
    return 1;
}

// Readies the pen for any mode but fill and the brush for any mode but stroke, both with the
// raster operation of the one mix. On the second watermark pass it asks Gfx_SelectBrush for its
// second-pass kinds instead.
int SetupPenAndBrush(Pdev* pdev, BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                     POINTL* origin, MIX mix, FLONG options, WORD mode, int secondPass) {
    if (mode != kDrawFill && !Gfx_SetLineAttributes(pdev, line)) return 0;
    const ROP4 rop4 = Gfx_MixToRop4(mix);
    if (mode != kDrawFill && !Gfx_SelectBrush(pdev, secondPass ? kSelectPenSecondPass : kSelectPen,
                                              origin, strokeBrush, &rop4))
        return 0;
    if (mode != kDrawStroke) {
        if (!Gfx_SelectBrush(pdev, secondPass ? kSelectBrushSecondPass : kSelectBrush, origin,
                             fillBrush, &rop4))
            return 0;
        BYTE rule;
        // A fill needs exactly one of the two rules. Any other options value refuses the drawing
        // without failing the job.
        if (options == FP_ALTERNATEMODE)
            rule = kXlFillEvenOdd;
        else if (options == FP_WINDINGMODE)
            rule = kXlFillNonZero;
        else
            return 0;
        if (Xl_SetFillMode(&pdev->xl, rule) != 0) return WriteFailed(pdev);
    }
    return 1;
}

}  // namespace

void Gfx_NormaliseRect(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2) {
    if (!out) return;
    *out = RECTL{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void Gfx_NormaliseRectGrow(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2) {
    if (!out) return;
    Gfx_NormaliseRect(out, x1, y1, x2, y2);
    // Grows only a single point. A rectangle with no width but some height is left as it is. The
    // step is one of the caller's units, so a sixteenth of a pixel for DrawRectangle.
    if (out->left == out->right && out->top == out->bottom) {
        ++out->right;
        ++out->bottom;
    }
}

// Until this has been called, Gfx_SetClip and DrawRectangle do not cut to the surface. It changes
// what later clips are cut to and sends nothing itself.
void Gfx_SetSurfaceBounds(Pdev* pdev, SIZEL size) {
    if (!pdev) return;
    PathCache* cache = CacheOf(pdev);
    if (!cache) return;
    cache->surface = RECTL{0, 0, size.cx, size.cy};
    cache->surfaceKnown = 1;
}

void Gfx_ResetPathCache(Pdev* pdev) {
    // The cache and its block live in this Pdev's heap and are never handed on: the Pdev that
    // replaces it at a reset makes its own at its first page or drawing.
    if (!pdev) return;
    PathCache* cache = CacheOf(pdev);
    if (!cache) return;
    FreeBlock(pdev, cache);
    // Unknown makes the next Gfx_SetClip send the page clip first, whatever the printer clips to
    // now. The surface bounds are kept.
    cache->clipState = kClipUnknown;
    cache->clipRect = RECTL{};
}

// On kPathRecorded the caller owns the block and frees it with GlobalFree. On other answers that
// got past the null check, the outputs are null and 0. A path too large to measure answers
// kPathEmpty, like one without points.
int Gfx_RecordPath(PATHOBJ* path, BYTE** block, LONG* bytes, LONG* records) {
    if (!block || !bytes || !records) return kPathEmpty;
    *block = nullptr;
    *bytes = *records = 0;
    LONGLONG size = 0;
    LONG count = 0;
    if (!path || !MeasurePath(path, &size, &count) || size == 0) return kPathEmpty;
    BYTE* b = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size)));
    if (!b) return kPathNoMemory;
    FillPathBlock(path, b, count);
    *block = b;
    *bytes = static_cast<LONG>(size);
    *records = count;
    return kPathRecorded;
}

// Sends either a GDI path or recorded records; path wins when both are given. It builds the
// printer's current path and paints nothing, so the caller must paint or clip with it.
int Gfx_SendPath(Pdev* pdev, PATHOBJ* path, const PathBlockRecord* records, LONG count,
                 int* drawn) {
    if (!pdev || (!path && (!records || count <= 0))) return 0;
    if (Xl_NewPath(&pdev->xl) != 0) return WriteFailed(pdev);
    int any = 0;
    // Last point sent, in pixels. It is kept across records because GDI may split one subpath over
    // several, and the next points continue from it.
    POINTL current{0, 0};
    if (path) PATHOBJ_vEnumStart(path);
    bool more = true;
    for (LONG i = 0; more; ++i) {
        PATHDATA d{};
        if (path) {
            more = PATHOBJ_bEnum(path, &d) != FALSE;
        } else {
            d.flags = records[i].flags;
            d.count = records[i].count;
            d.pptfx = records[i].points;
            more = i + 1 < count;
        }
        const POINTFIX* p = d.pptfx;
        ULONG n = d.count;
        // The first point of a subpath only places the cursor. A record of 4 points thus gives 3
        // lines, and a curve of 7 points leaves 6, two Beziers; any remainder after dividing by 3
        // is refused below.
        if ((d.flags & PD_BEGINSUBPATH) && n > 0) {
            current = POINTL{Pixel(p[0].x), Pixel(p[0].y)};
            if (Xl_SetCursor(&pdev->xl, current) != 0) return WriteFailed(pdev);
            ++p;
            --n;
        }
        if ((d.flags & PD_BEZIERS) && n % 3 != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (n > 0) {
            std::vector<POINTL> points(n + 1);
            for (ULONG k = 0; k < n; ++k)
                points[k] = POINTL{Pixel(p[k].x), Pixel(p[k].y)};
            const int r = (d.flags & PD_BEZIERS)
                              ? Xl_SendBezierPoints(&pdev->xl, n, points.data(), current)
                              : Xl_SendLinePoints(&pdev->xl, n, points.data(), current);
            if (r != 0) return WriteFailed(pdev);
            current = points[n - 1];
            any = 1;
        }
        // A figure split over several records is closed only at the record that ends the subpath;
        // closing earlier would cut it apart.
        if ((d.flags & PD_ENDSUBPATH) && (d.flags & PD_CLOSEFIGURE) &&
            Xl_CloseSubPath(&pdev->xl) != 0)
            return WriteFailed(pdev);
    }
    if (drawn) *drawn = any;
    return 1;
}

// Entries and style state are multiplied by scale into the printer's units. No entries means a
// solid line.
int Gfx_SetDash(Pdev* pdev, ULONG count, const LONG* entries, LONG styleState, FLONG flags,
                LONG scale) {
    if (count == 0 || !entries) return Xl_SetLineSolid(&pdev->xl) == 0 ? 1 : WriteFailed(pdev);
    // Products that do not fit the 16-bit fields are held at their limits, never wrapped.
    auto product = [scale](LONGLONG v) {
        return static_cast<WORD>(std::clamp<LONGLONG>(v * scale, 0, 0xFFFF));
    };
    std::vector<WORD> values(count);
    LONGLONG offset;
    // The printer's pattern starts with a dash, so a style starting with a gap is rotated by one
    // entry and the offset skips what was moved to the front. A gap of 3 and a dash of 5 become 5,
    // 3 with offset 5, and the line still begins in the gap.
    if (flags & LA_STARTGAP) {
        values[0] = product(entries[count - 1]);
        for (ULONG i = 0; i + 1 < count; ++i)
            values[i + 1] = product(entries[i]);
        offset = (static_cast<LONGLONG>(styleState) + entries[count - 1]) * scale;
    } else {
        for (ULONG i = 0; i < count; ++i)
            values[i] = product(entries[i]);
        offset = static_cast<LONGLONG>(styleState) * scale;
    }
    const SHORT off = static_cast<SHORT>(std::clamp<LONGLONG>(offset, 0, 0x7FFF));
    if (Xl_SetLineDash(&pdev->xl, static_cast<WORD>(std::min<ULONG>(count, 0xFFFF)), values.data(),
                       off) != 0)
        return WriteFailed(pdev);
    return 1;
}

// LA_GEOMETRIC decides which member of GDI's unions is valid: floats in world units for a
// geometric pen, integers for a cosmetic one. Reading the other member would give nonsense widths
// and dashes.
int Gfx_SetLineAttributes(Pdev* pdev, LINEATTRS* line) {
    if (!pdev || !line) return 0;
    if (line->fl & LA_GEOMETRIC) {
        const BYTE join = line->iJoin == JOIN_BEVEL   ? kJoinBevel
                          : line->iJoin == JOIN_MITER ? kJoinMiter
                                                      : kJoinRound;
        const BYTE cap = line->iEndCap == ENDCAP_ROUND    ? kCapRound
                         : line->iEndCap == ENDCAP_SQUARE ? kCapSquare
                                                          : kCapButt;
        if (Xl_SetLineJoin(&pdev->xl, join) != 0 || Xl_SetLineCap(&pdev->xl, cap) != 0)
            return WriteFailed(pdev);
        // Written as a negation so that a limit that is not a number is also raised to 1. It
        // changes the caller's LINEATTRS.
        if (!(line->eMiterLimit >= 1.0f)) line->eMiterLimit = 1.0f;
        Xl_SetMiterLimitReal(&pdev->xl, line->eMiterLimit);
        const FLOAT width = line->elWidth.e;
        // Limited before the cast, because converting a float outside the integer's range is
        // undefined. Fractions are dropped: 2.7 gives 2.
        const WORD w = static_cast<WORD>(width > 65535.0f ? 65535
                                         : width > 0      ? static_cast<LONG>(width)
                                                          : 0);
        if (Xl_SetPenWidth(&pdev->xl, w) != 0) return WriteFailed(pdev);
        std::vector<LONG> entries(line->pstyle ? line->cstyle : 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            const FLOAT e = line->pstyle[i].e;
            entries[i] = e > 65535.0f ? 65535 : e < -65535.0f ? -65535 : static_cast<LONG>(e);
        }
        const FLOAT state = line->elStyleState.e;
        const LONG s = state > 65535.0f ? 65535 : state < 0 ? 0 : static_cast<LONG>(state);
        // Scale 1, since geometric dashes are in world units and the page transform set by
        // ApplyPenTransform enlarges them.
        return Gfx_SetDash(pdev, static_cast<ULONG>(entries.size()), entries.data(), s, line->fl,
                           1);
    }
    const WORD w = static_cast<WORD>(std::clamp<LONG>(line->elWidth.l, 0, 0xFFFF));
    if (Xl_SetPenWidth(&pdev->xl, w) != 0) return WriteFailed(pdev);
    // One unit on and one off, unscaled; any style array in line is ignored.
    if (line->fl & LA_ALTERNATE) {
        const LONG alternate[2] = {1, 1};
        return Gfx_SetDash(pdev, 2, alternate, 0, 0, 1);
    }
    LONG resolution = Rdr_GetSettingShort(pdev, setting::kPrintQuality);
    if (resolution <= 0) resolution = 600;
    // Gives the length of one cosmetic style unit: 24 at 600 and 48 at 1200, so an entry of 3 at
    // 600 becomes 72.
    const LONG scale = resolution * 48 / 1200;
    std::vector<LONG> entries(line->pstyle ? line->cstyle : 0);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<SHORT>(line->pstyle[i].l);
    return Gfx_SetDash(pdev, static_cast<ULONG>(entries.size()), entries.data(),
                       line->elStyleState.l, line->fl, scale);
}

// Brings the printer's clip in line with clip and records it in the cache. Null bounds means the
// shape's extent is unknown, so a rectangle clip can't be dropped. recorded, when given, stands in
// for the path of a complex clip.
int Gfx_SetClip(Pdev* pdev, CLIPOBJ* clip, const RECTL* bounds, const RecordedPath* recorded) {
    if (!pdev) return 0;
    PathCache* cache = CacheOf(pdev);
    if (!cache) return 0;
    if (cache->clipState == kClipUnknown && !ClipToPage(pdev, cache)) return 0;
    const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    if (complexity == DC_TRIVIAL)
        return cache->clipState == kClipNone ? 1 : ClipToPage(pdev, cache);
    if (complexity == DC_RECT) {
        RECTL r{};
        Gfx_NormaliseRect(&r, clip->rclBounds.left, clip->rclBounds.top, clip->rclBounds.right,
                          clip->rclBounds.bottom);
        // GDI's clip never leaves the surface; one handed over reaching past it must not let
        // the printer draw into the margins.
        if (cache->surfaceKnown) {
            const RECTL& s = cache->surface;
            r = RECTL{std::max(r.left, s.left), std::max(r.top, s.top),
                      std::max(std::min(r.right, s.right), s.left),
                      std::max(std::min(r.bottom, s.bottom), s.top)};
            // A clip wholly beyond the surface ends up empty instead of inverted: 5000 to 6000 on
            // a surface 4800 wide is first cut to 5000 to 4800, then set to 5000 to 5000.
            r.right = std::max(r.right, r.left);
            r.bottom = std::max(r.bottom, r.top);
        }
        // The clip would cut nothing from the shape, so the page clip does as well, and costs
        // nothing if it is already set.
        if (bounds && Contains(r, *bounds))
            return cache->clipState == kClipNone ? 1 : ClipToPage(pdev, cache);
        const RECTL& c = cache->clipRect;
        if (cache->clipState == kClipRect && r.left == c.left && r.top == c.top &&
            r.right == c.right && r.bottom == c.bottom)
            return 1;
        // Going from 0-100 to 20-50 needs no reset. Going to 50-150 does: intersected with the old
        // clip it would stop at 100.
        if (cache->clipState == kClipPath ||
            (cache->clipState == kClipRect && !Contains(cache->clipRect, r))) {
            if (!ClipToPage(pdev, cache)) return 0;
        }
        if (Xl_SetClipRectangle(&pdev->xl, kXlClipInterior, POINTL{r.left, r.top},
                                POINTL{r.right, r.bottom}) != 0)
            return WriteFailed(pdev);
        cache->clipState = kClipRect;
        cache->clipRect = r;
        return 1;
    }
    if (complexity != DC_COMPLEX) return 0;

    PATHOBJ* fetched = recorded ? nullptr : CLIPOBJ_ppoGetPath(clip);
    if (!recorded && !fetched) return 0;
    // A path from CLIPOBJ_ppoGetPath must be deleted by the driver. The destructor does it on
    // every return below, and late enough for PathReachesPast to use the path after it was sent.
    struct Release {
        PATHOBJ* path;
        ~Release() {
            if (path) EngDeletePath(path);
        }
    } release{fetched};
    const int answer = CacheClipPath(pdev, cache, fetched, recorded);
    if (answer == kCacheEmpty) return 0;
    if (answer == kCacheSame) return 1;
    // Also sets the state to kClipNone, so if sending the path fails halfway the cache does not
    // claim that the printer clips to it.
    if (cache->clipState != kClipNone && !ClipToPage(pdev, cache)) return 0;
    int drawn = 0;
    int sent;
    if (answer == kCacheStored)
        sent =
            Gfx_SendPath(pdev, nullptr, reinterpret_cast<const PathBlockRecord*>(cache->pathBlock),
                         cache->pathRecords, &drawn);
    else if (recorded)
        sent =
            Gfx_SendPath(pdev, nullptr, reinterpret_cast<const PathBlockRecord*>(recorded->block),
                         recorded->records, &drawn);
    else
        sent = Gfx_SendPath(pdev, fetched, nullptr, 0, &drawn);
    if (!sent) return 0;
    // The mode must come first, since it decides which parts of the path count as inside when the
    // path becomes the clip.
    if (Xl_SetClipMode(&pdev->xl, kXlClipModeEvenOdd) != 0 ||
        Xl_SetClipReplace(&pdev->xl, kXlClipInterior) != 0)
        return WriteFailed(pdev);
    // The path may reach past the surface: the printer's clip must not let it into the margins.
    if (cache->surfaceKnown && PathReachesPast(cache->surface, fetched, recorded) &&
        !IntersectWithSurface(pdev, cache->surface))
        return WriteFailed(pdev);
    // Set even when the path could not be stored. Its sizes are then 0, so no later path is taken
    // for it, while a following rectangle still resets the clip first.
    cache->clipState = kClipPath;
    return 1;
}

int Gfx_ApplyClip(Pdev* pdev, CLIPOBJ* clip, const RECTL* bounds) {
    return Gfx_SetClip(pdev, clip, bounds, nullptr);
}

int Gfx_ClassifyPath(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* transform, WORD mode) {
    if (!path) return kPathGeneral;
    // An ellipse whose pen forbids the shortcut falls through; its Bezier records fail the
    // rectangle test, and it is drawn as a general path.
    if (path->fl & PO_ELLIPSE) {
        if (mode == kDrawFill || PenAllowsShortcut(line, transform, false)) return kPathEllipse;
    }
    PATHDATA d{};
    bool more = false;
    FirstRecord(path, &d, &more);
    if (!IsAxisRectangle(d) || more) return kPathGeneral;
    if (mode == kDrawFill || PenAllowsShortcut(line, transform, true)) return kPathRectangle;
    return kPathGeneral;
}

// The order matters: pending images are flushed first so that they stay beneath this shape, the
// page is started before anything is written for it, and the clip is settled before pen, brush and
// shape are sent.
int Gfx_DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                 BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin,
                 MIX mix, FLONG options, WORD mode) {
    Pdev* pdev = surface ? static_cast<Pdev*>(surface->dhpdev) : nullptr;
    if (!Rdr_IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (pdev->jobFailed || (pdev->ddiFlags & kPdevDdiFailed)) return 0;
    if (Clr_FlushImages(pdev->colourEngine, pdev->imageQueue, 0) != 0) return 0;
    if (Rdr_EnsurePageStarted(pdev) == -1) return 0;

    const RECTL bounds = PathBounds(path);
    if (!Rdr_IsClipBypassed(pdev)) {
        CLIPOBJ* used = clip;
        // The page clip is set instead, and DrawRectangle later cuts the shape itself to clip.
        if (mode == kDrawFill && RectClipCutsRectangle(path, clip, bounds)) used = nullptr;
        if (!Gfx_ApplyClip(pdev, used, &bounds)) return 0;
    }

    const int kind = Gfx_ClassifyPath(path, line, transform, mode);
    LINEATTRS rounded{};
    LINEATTRS* pen = line;
    if (kind == kPathRectangle && mode != kDrawFill && line) {
        PATHDATA d{};
        bool more = false;
        FirstRecord(path, &d, &more);
        // A rectangle of one point: round joins make it a dot rather than a square.
        if (d.pptfx[1].x == d.pptfx[3].x && d.pptfx[1].y == d.pptfx[3].y) {
            // Works on a copy so that the changed join does not reach the caller's LINEATTRS.
            rounded = *line;
            rounded.iJoin = JOIN_ROUND;
            pen = &rounded;
        }
    }

    // The second pass draws the same shape again under the same clip, with the second-pass pen and
    // brush.
    const int passes = Rdr_InDecorationDrawing(pdev) && Rdr_WatermarkSecondPass(pdev) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        if (!SetupPenAndBrush(pdev, strokeBrush, pen, fillBrush, brushOrigin, mix, options, mode,
                              pass))
            return 0;
        int drawn = 0;
        switch (kind) {
            case kPathEllipse:
                drawn = DrawEllipse(pdev, path, mode);
                break;
            case kPathRectangle:
                drawn = DrawRectangle(pdev, path, clip, mode);
                break;
            default:
                drawn = DrawGeneral(pdev, path, transform, line, mode);
                break;
        }
        if (!drawn) return 0;
    }
    return 1;
}

BOOL Gfx_StrokePathWork(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                        BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
    // A geometric pen needs the transform because PenAllowsShortcut and ApplyPenTransform query
    // it. A cosmetic pen may come without one.
    if (!surface || !path || !line || ((line->fl & LA_GEOMETRIC) && !transform)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Gfx_DrawPath(surface, path, clip, transform, brush, line, nullptr, brushOrigin, mix, 0,
                        kDrawStroke);
}

BOOL Gfx_FillPathWork(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                      POINTL* brushOrigin, MIX mix, FLONG options) {
    if (!surface || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // No transform or pen is passed; with kDrawFill the code that reads them is skipped.
    return Gfx_DrawPath(surface, path, clip, nullptr, nullptr, nullptr, brush, brushOrigin, mix,
                        options, kDrawFill);
}

BOOL Gfx_StrokeAndFillPathWork(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                               BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                               POINTL* brushOrigin, MIX fillMix, FLONG options) {
    if (!surface || !path || !line || ((line->fl & LA_GEOMETRIC) && !transform)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // GDI's one mix serves both the outline and the interior.
    return Gfx_DrawPath(surface, path, clip, transform, strokeBrush, line, fillBrush, brushOrigin,
                        fillMix, options, kDrawStrokeAndFill);
}
