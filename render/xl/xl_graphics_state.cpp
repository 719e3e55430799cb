// Graphics-state operators over the state cache. The brush and the pen share one implementation
// over their cache records; they differ only in the null attribute and the source operator.
// Comparisons are bytewise and bounded by the cache's sizes.
#include "render/xl/xl_graphics_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/xl/xl_encoder.h"
#include "render/xl/xl_page.h"
#include "render/xl/xl_points.h"
#include "render/xl/xl_raster.h"
#include "render/xl/xl_stream.h"
#include "render/xl/xl_vocabulary.h"

namespace {

// What tells brush from pen. The pointer to member picks the cache record inside whichever stream
// is passed, so both constants serve all streams.
struct PaintTarget {
    XlPaintCache XlStateCache::*cache;
    BYTE nullAttribute;
    BYTE sourceOperator;
};
constexpr PaintTarget kBrush = {&XlStateCache::brush, xlattr::NullBrush, xlop::SetBrushSource};
constexpr PaintTarget kPen = {&XlStateCache::pen, xlattr::NullPen, xlop::SetPenSource};

// Returns a reference into the stream's own state, so assignments through it change what later
// calls compare against.
XlPaintCache& CacheOf(XlStream* xl, const PaintTarget& target) {
    return xl->state.*target.cache;
}

// A one-value operator: value, attribute, operator.
int UByteOperator(XlStream* xl, DWORD value, DWORD attribute, DWORD op) {
    // The first failed write ends the chain. Callers touch their cached value only after a 0, so a
    // value that did not go out completely is sent again on the next call.
    if (Xl_PutUByte(xl, value) != 0 || Xl_PutAttribute(xl, attribute) != 0) return -1;
    return Xl_PutOperator(xl, op);
}

// Palettes go out in a fixed size class: 2, 16 or 256 entries of 3 bytes (RGB) or 1 byte.
WORD PaddedPaletteLength(BYTE colorSpace, WORD length) {
    // Lengths are bytes, not entries. An RGB palette of 10 entries has 30 bytes, which is over 2 *
    // 3 = 6 but within 16 * 3 = 48, so 48 is returned. More than 768 bytes for RGB, or 256
    // otherwise, fits no class and gives 0, which the caller treats as an error.
    const WORD entry = colorSpace == kXlColorSpaceRgb ? 3 : 1;
    for (WORD entries : {2, 16, 256})
        if (length <= entries * entry) return static_cast<WORD>(entries * entry);
    return 0;
}

// Compares at most `limit` bytes, the size of the cached array, so a long input cannot read past
// it. It does not compare lengths; callers do that first. Empty input matches, and a null pointer
// with a nonzero length does not.
bool SamePrefix(const BYTE* cached, const BYTE* given, std::size_t length, std::size_t limit) {
    std::size_t n = std::min(length, limit);
    return n == 0 || (given && std::memcmp(cached, given, n) == 0);
}

// Every test that skips a paint looks at `kind` first, so resetting it alone forces the next brush
// and pen to be sent; the other cached fields can stay stale.
void ForgetPaintKinds(XlStream* xl) {
    xl->state.brush.kind = kXlPaintUnknown;
    xl->state.pen.kind = kXlPaintUnknown;
}

int PaintNull(XlStream* xl, const PaintTarget& target) {
    XlPaintCache& cache = CacheOf(xl, target);
    if (cache.kind == kXlPaintNull) return 0;
    if (UByteOperator(xl, 0, target.nullAttribute, target.sourceOperator) != 0) return -1;
    cache.kind = kXlPaintNull;
    return 0;
}

// Sends just the level and leaves the colour space alone, so the caller selects the matching space
// beforehand. Doing it afterwards would, on a change of space, mark this paint unknown again.
int PaintGray(XlStream* xl, const PaintTarget& target, BYTE gray) {
    XlPaintCache& cache = CacheOf(xl, target);
    // The kind is tested with the level because `gray` keeps its old value while another kind of
    // paint is active. Grey 128, then null, then grey 128 must send the last one again.
    if (cache.kind == kXlPaintGray && cache.gray == gray) return 0;
    if (UByteOperator(xl, gray, xlattr::GrayLevel, target.sourceOperator) != 0) return -1;
    cache.kind = kXlPaintGray;
    cache.gray = gray;
    return 0;
}

int PaintRgb(XlStream* xl, const PaintTarget& target, BYTE r, BYTE g, BYTE b) {
    XlPaintCache& cache = CacheOf(xl, target);
    const BYTE rgb[3] = {r, g, b};
    if (cache.kind == kXlPaintRgb && std::memcmp(cache.rgb, rgb, 3) == 0) return 0;
    if (Xl_PutUByteArray(xl, 3, rgb) != 0 || Xl_PutAttribute(xl, xlattr::RGBColor) != 0 ||
        Xl_PutOperator(xl, target.sourceOperator) != 0)
        return -1;
    cache.kind = kXlPaintRgb;
    std::memcpy(cache.rgb, rgb, 3);
    return 0;
}

// Selects a pattern by its id and has no skip test, so every call is sent. An origin of (0, 0) is
// left out, and so is the destination size when either side is 0.
int PaintPattern(XlStream* xl, const PaintTarget& target, SHORT id, LONG originX, LONG originY,
                 WORD width, WORD height) {
    if (Xl_PutSInt16(xl, id) != 0 || Xl_PutAttribute(xl, xlattr::PatternSelectID) != 0) return -1;
    if ((originX != 0 || originY != 0) && (Xl_PutSInt16XY(xl, originX, originY) != 0 ||
                                           Xl_PutAttribute(xl, xlattr::PatternOrigin) != 0))
        return -1;
    if (width != 0 && height != 0 &&
        (Xl_PutUInt16XY(xl, width, height) != 0 ||
         Xl_PutAttribute(xl, xlattr::NewDestinationSize) != 0))
        return -1;
    if (Xl_PutOperator(xl, target.sourceOperator) != 0) return -1;
    // The printer now paints with a pattern the cache does not describe: whatever comes next
    // must be sent, or a cached grey or colour would be skipped while the pattern stays.
    CacheOf(xl, target).kind = kXlPaintUnknown;
    return 0;
}

// Decides whether the active paint already is this pattern. Lengths are compared before bytes
// because SamePrefix looks only at a bounded prefix. The id and the persistence are not compared:
// the same pattern under another id counts as equal, and PaintRastPattern then sends nothing, not
// even the definition for the new id.
bool SamePattern(const XlPaintCache& cache, const XlRasterPattern& p) {
    if (cache.kind != kXlPaintRasterPattern || p.colorSpace != cache.patternColorSpace ||
        p.paletteLength != cache.patternPaletteLength)
        return false;
    // Without a palette the cached depth and bytes are left over from an earlier pattern, so they
    // are compared only when there is one.
    if (p.paletteLength != 0 &&
        (p.paletteDepth != cache.patternPaletteDepth ||
         !SamePrefix(cache.patternPalette, p.palette, p.paletteLength, kXlPaletteMax)))
        return false;
    if (p.dataLength != cache.patternDataLength ||
        !SamePrefix(cache.patternData, p.data, p.dataLength, kXlPatternDataMax))
        return false;
    return p.colorMapping == cache.patternColorMapping && p.colorDepth == cache.patternColorDepth &&
           p.compressMode == cache.patternCompressMode &&
           p.padBytesMultiple == cache.patternPadBytes && p.sourceWidth == cache.patternWidth &&
           p.sourceHeight == cache.patternHeight &&
           p.destinationWidth == cache.patternDestinationWidth &&
           p.destinationHeight == cache.patternDestinationHeight &&
           p.originX == cache.patternOriginX && p.originY == cache.patternOriginY;
}

// Defines a raster pattern and selects it. The order matters: colour space first, then begin, data
// and end of the pattern, and the selection by id last, once the definition is closed.
int PaintRastPattern(XlStream* xl, const PaintTarget& target, const XlRasterPattern& p) {
    if (SamePattern(CacheOf(xl, target), p)) return 0;
    // This goes through the shared colour-space cache, so a change of space also makes the other
    // paint target unknown, and a palette that is already set is not sent twice.
    int colour = p.paletteLength == 0 ? Xl_SetColorSpace(xl, p.colorSpace)
                                      : Xl_SetColorSpacePalette(xl, p.colorSpace, p.paletteDepth,
                                                                p.paletteLength, p.palette);
    if (colour != 0 ||
        Xl_BeginRastPattern(xl, p.colorMapping, p.colorDepth, p.sourceWidth, p.sourceHeight,
                            p.destinationWidth, p.destinationHeight, p.patternId,
                            p.persistence) != 0 ||
        Xl_ReadRastPatternData(xl, 0, p.sourceHeight, p.compressMode, p.padBytesMultiple,
                               p.dataLength, p.data) != 0 ||
        Xl_PutOperator(xl, xlop::EndRastPattern) != 0 ||
        PaintPattern(xl, target, p.patternId, p.originX, p.originY, 0, 0) != 0)
        return -1;

    // PaintPattern has just marked the paint unknown, so the record is filled in only now, after
    // every write has succeeded. Setting the kind earlier would be undone by that call.
    XlPaintCache& cache = CacheOf(xl, target);
    cache.kind = kXlPaintRasterPattern;
    cache.patternColorSpace = p.colorSpace;
    // A palette too large for the cache is recorded by a marker in place of its length, and no
    // bytes are copied, which keeps the memcpy below within patternPalette.
    if (p.paletteLength > kXlPaletteMax) {
        cache.patternPaletteLength = kXlPaletteTooLong;
    } else {
        cache.patternPaletteLength = p.paletteLength;
        if (p.paletteLength != 0) {
            cache.patternPaletteDepth = p.paletteDepth;
            // The palette cannot be null here: with a nonzero length, Xl_SetColorSpacePalette
            // answers 0 only for a non-null pointer, whether it sent the palette or found it
            // cached.
            std::memcpy(cache.patternPalette, p.palette, p.paletteLength);
        }
    }
    // The bound comes before the cast to WORD, so the length is not cut. Longer data is recorded
    // as length 0; the same pattern then compares unequal next time and is sent again in full.
    if (p.dataLength <= kXlPatternDataMax) {
        cache.patternDataLength = static_cast<WORD>(p.dataLength);
        if (p.dataLength != 0) std::memcpy(cache.patternData, p.data, p.dataLength);
    } else {
        cache.patternDataLength = 0;
    }
    cache.patternColorMapping = p.colorMapping;
    cache.patternColorDepth = p.colorDepth;
    cache.patternCompressMode = p.compressMode;
    cache.patternPadBytes = p.padBytesMultiple;
    cache.patternWidth = p.sourceWidth;
    cache.patternHeight = p.sourceHeight;
    cache.patternDestinationWidth = p.destinationWidth;
    cache.patternDestinationHeight = p.destinationHeight;
    cache.patternOriginX = p.originX;
    cache.patternOriginY = p.originY;
    return 0;
}

// The unknown kind is what forces the next send. `gray` and the remaining pattern fields are left
// as they are, since they are read only behind a matching kind.
void InvalidatePaint(XlPaintCache& cache) {
    cache.kind = kXlPaintUnknown;
    cache.patternColorSpace = kXlUnknownByte;
    cache.patternPaletteLength = 0;
    std::memset(cache.rgb, 0, sizeof cache.rgb);
}

}  // namespace

int Xl_SetColorSpace(XlStream* xl, BYTE colorSpace) {
    XlStateCache& s = xl->state;
    // An equal colour space is skipped only when no palette is recorded with it. After
    // Xl_SetColorSpacePalette, the same space goes out again on its own and the cached palette
    // length returns to 0.
    if (colorSpace == s.colorSpace && s.paletteLength == 0) return 0;
    // A brush or pen set under the old space must be sent again even if its value is the same.
    // This runs before the write, so a failed write costs at most a repeated paint operator.
    if (colorSpace != s.colorSpace) ForgetPaintKinds(xl);
    if (UByteOperator(xl, colorSpace, xlattr::ColorSpace, xlop::SetColorSpace) != 0) return -1;
    s.colorSpace = colorSpace;
    s.paletteLength = 0;
    return 0;
}

int Xl_SetColorSpacePalette(XlStream* xl, BYTE colorSpace, BYTE depth, WORD length,
                            const BYTE* palette) {
    XlStateCache& s = xl->state;
    // `length` is the caller's length, not the padded one. RGB palettes of 30 and 48 bytes both go
    // out as 48 but count as different here.
    if (colorSpace == s.colorSpace && length == s.paletteLength && depth == s.paletteDepth &&
        SamePrefix(s.palette, palette, length, kXlPaletteMax))
        return 0;
    if (colorSpace != s.colorSpace) ForgetPaintKinds(xl);
    WORD padded = PaddedPaletteLength(colorSpace, length);
    // Rejects a palette that fits no size class, or a missing one, before the first byte is
    // written, so no half operator is left in the stream.
    if (padded == 0 || (length != 0 && !palette)) return -1;
    // The array starts as zeros, so the entries between the caller's palette and the padded length
    // have a fixed value instead of stack contents.
    std::array<BYTE, kXlPaletteMax> buffer{};
    if (length != 0) std::memcpy(buffer.data(), palette, length);
    if (Xl_PutUByte(xl, colorSpace) != 0 || Xl_PutAttribute(xl, xlattr::ColorSpace) != 0 ||
        Xl_PutUByte(xl, depth) != 0 || Xl_PutAttribute(xl, xlattr::PaletteDepth) != 0 ||
        Xl_PutUByteArray(xl, padded, buffer.data()) != 0 ||
        Xl_PutAttribute(xl, xlattr::PaletteData) != 0 ||
        Xl_PutOperator(xl, xlop::SetColorSpace) != 0)
        return -1;
    s.colorSpace = colorSpace;
    s.paletteDepth = depth;
    s.paletteLength = length;
    if (length != 0) std::memcpy(s.palette, palette, length);
    return 0;
}

int Xl_SetBrushNull(XlStream* xl) {
    return PaintNull(xl, kBrush);
}
int Xl_SetBrushGray(XlStream* xl, BYTE gray) {
    return PaintGray(xl, kBrush, gray);
}
int Xl_SetBrushRgb(XlStream* xl, BYTE r, BYTE g, BYTE b) {
    return PaintRgb(xl, kBrush, r, g, b);
}
int Xl_SetBrushPattern(XlStream* xl, SHORT id, LONG originX, LONG originY, WORD width,
                       WORD height) {
    return PaintPattern(xl, kBrush, id, originX, originY, width, height);
}
int Xl_SetBrushRastPattern(XlStream* xl, const XlRasterPattern& pattern) {
    return PaintRastPattern(xl, kBrush, pattern);
}
// The pen functions mirror the brush ones through kPen. Each target has its own record, so setting
// a pen never hides a brush change, while the colour space is shared by both.
int Xl_SetPenNull(XlStream* xl) {
    return PaintNull(xl, kPen);
}
int Xl_SetPenGray(XlStream* xl, BYTE gray) {
    return PaintGray(xl, kPen, gray);
}
int Xl_SetPenRgb(XlStream* xl, BYTE r, BYTE g, BYTE b) {
    return PaintRgb(xl, kPen, r, g, b);
}
int Xl_SetPenPattern(XlStream* xl, SHORT id, LONG originX, LONG originY, WORD width, WORD height) {
    return PaintPattern(xl, kPen, id, originX, originY, width, height);
}
int Xl_SetPenRastPattern(XlStream* xl, const XlRasterPattern& pattern) {
    return PaintRastPattern(xl, kPen, pattern);
}

// The pattern of the simple setters below: return if the cached value matches, send, then store.
// Storing before the send would make a retry after a failure skip the operator.
int Xl_SetFillMode(XlStream* xl, BYTE mode) {
    if (mode == xl->state.fillMode) return 0;
    if (UByteOperator(xl, mode, xlattr::FillMode, xlop::SetFillMode) != 0) return -1;
    xl->state.fillMode = mode;
    return 0;
}

int Xl_SetMiterLimit(XlStream* xl, WORD length) {
    XlStateCache& s = xl->state;
    if (length == s.miterLimit) return 0;
    if (Xl_PutUInt16(xl, length) != 0 || Xl_PutAttribute(xl, xlattr::MiterLength) != 0 ||
        Xl_PutOperator(xl, xlop::SetMiterLimit) != 0)
        return -1;
    s.miterLimit = length;
    return 0;
}

int Xl_SetMiterLimitReal(XlStream* xl, FLOAT length) {
    // Whole values from 0 to 65535 pass unchanged, 0 included; only the rest are adjusted below.
    if (length >= 0.0f && length <= 65535.0f && std::floor(length) == length)
        return Xl_SetMiterLimit(xl, static_cast<WORD>(length));
    // A real32 MiterLength stops the printer's interpreter and loses the rest of the job, so a
    // fraction goes out as the nearest whole limit. Below 1 it is 1, which bevels exactly the
    // same joins: no miter is shorter than the line is wide.
    const FLOAT held = length > 65535.0f ? 65535.0f : length >= 1.0f ? length : 1.0f;
    // Examples: 2.5 rounds away from zero to 3, 0.4 and -3 become 1, and 70000 becomes 65535. A
    // NaN fails every comparison and so also becomes 1. The clamp comes first, so the rounded
    // result fits a WORD.
    return Xl_SetMiterLimit(xl, static_cast<WORD>(std::lround(held)));
}

int Xl_SetLineCap(XlStream* xl, BYTE cap) {
    if (cap == xl->state.lineCap) return 0;
    if (UByteOperator(xl, cap, xlattr::LineCapStyle, xlop::SetLineCap) != 0) return -1;
    xl->state.lineCap = cap;
    return 0;
}

int Xl_SetLineJoin(XlStream* xl, BYTE join) {
    if (join == xl->state.lineJoin) return 0;
    if (UByteOperator(xl, join, xlattr::LineJoinStyle, xlop::SetLineJoin) != 0) return -1;
    xl->state.lineJoin = join;
    return 0;
}

// Shares dashCount with Xl_SetLineDash, where 0 means solid. A dash sets it to something else, so
// the next solid request is sent.
int Xl_SetLineSolid(XlStream* xl) {
    if (xl->state.dashCount == 0) return 0;
    if (UByteOperator(xl, 0, xlattr::SolidLine, xlop::SetLineDash) != 0) return -1;
    xl->state.dashCount = 0;
    return 0;
}

int Xl_SetLineDash(XlStream* xl, WORD count, const WORD* values, SHORT offset) {
    XlStateCache& s = xl->state;
    // Limits the comparison to what the cache holds. A longer dash never matches anyway, because
    // it is stored with count -1.
    const std::size_t kept = std::min<std::size_t>(count, kXlDashMax);
    if (count == s.dashCount && offset == s.dashOffset &&
        (kept == 0 || std::memcmp(s.dashValues, values, kept * sizeof(WORD)) == 0))
        return 0;
    // The printer refuses a longer dash and the job with it; its first values still dash the
    // line as the pattern begins.
    const WORD sent = static_cast<WORD>(std::min<std::size_t>(count, kXlLineDashMax));
    if (Xl_PutUInt16Array(xl, sent, values) != 0 || Xl_PutAttribute(xl, xlattr::LineDashStyle) != 0)
        return -1;
    if (offset != 0 && (Xl_PutUInt16(xl, static_cast<WORD>(offset)) != 0 ||
                        Xl_PutAttribute(xl, xlattr::DashOffset) != 0))
        return -1;
    if (Xl_PutOperator(xl, xlop::SetLineDash) != 0) return -1;
    s.dashOffset = offset;
    // The cache keeps the caller's whole count and values, not the shortened list that was sent,
    // so repeating the same call matches. A dash beyond the cache's size is marked -1 and goes out
    // every time.
    if (count <= kXlDashMax) {
        s.dashCount = count;
        if (count != 0) std::memcpy(s.dashValues, values, count * sizeof(WORD));
    } else {
        s.dashCount = -1;
    }
    return 0;
}

int Xl_SetPenWidth(XlStream* xl, WORD width) {
    if (width == xl->state.penWidth) return 0;
    if (Xl_PutUInt16(xl, width) != 0 || Xl_PutAttribute(xl, xlattr::PenWidth) != 0 ||
        Xl_PutOperator(xl, xlop::SetPenWidth) != 0)
        return -1;
    xl->state.penWidth = width;
    return 0;
}

// Always sent: the cache notes that a path is the clip but not its shape, so two calls cannot be
// told apart. Recording kXlClipPath makes a later rectangle or page clip go out even if it equals
// the one set before.
int Xl_SetClipReplace(XlStream* xl, BYTE region) {
    if (UByteOperator(xl, region, xlattr::ClipRegion, xlop::SetClipReplace) != 0) return -1;
    xl->state.clipState = kXlClipPath;
    xl->state.clipRegion = region;
    return 0;
}

int Xl_SetClipIntersect(XlStream* xl, BYTE region) {
    if (UByteOperator(xl, region, xlattr::ClipRegion, xlop::SetClipIntersect) != 0) return -1;
    xl->state.clipState = kXlClipPath;
    xl->state.clipRegion = region;
    return 0;
}

int Xl_SetClipRectangle(XlStream* xl, BYTE region, POINTL corner1, POINTL corner2) {
    XlStateCache& s = xl->state;
    const LONG box[4] = {corner1.x, corner1.y, corner2.x, corner2.y};
    // clipBox means something only while the clip is a rectangle; after a path or page clip the
    // old numbers are still there, so the state is tested first. The corners are compared as
    // given: the same rectangle with its corners swapped is sent again.
    if (s.clipState == kXlClipRectangle && region == s.clipRegion &&
        std::memcmp(s.clipBox, box, sizeof box) == 0)
        return 0;
    POINTL fitted[2] = {corner1, corner2};
    XlCoordShift shift;
    // Fits a copy of the corners and reports the shift that makes up for it. The push must precede
    // the box and the pop must follow the operator, so that the box is read under the shifted
    // coordinates and later drawing is not.
    Xl_FitPoints(2, fitted, &shift);
    if (Xl_PushCoordShift(xl, shift) != 0 || Xl_PutUByte(xl, region) != 0 ||
        Xl_PutAttribute(xl, xlattr::ClipRegion) != 0 ||
        Xl_PutBox(xl, fitted[0].x, fitted[0].y, fitted[1].x, fitted[1].y) != 0 ||
        Xl_PutAttribute(xl, xlattr::BoundingBox) != 0 ||
        Xl_PutOperator(xl, xlop::SetClipRectangle) != 0 || Xl_PopCoordShift(xl, shift) != 0)
        return -1;
    // The clip lives in device space: moving the CTM back does not change it.
    s.clipState = kXlClipRectangle;
    s.clipRegion = region;
    // Stores the caller's corners, not the fitted ones, because the next call is compared before
    // any fitting.
    std::memcpy(s.clipBox, box, sizeof box);
    return 0;
}

int Xl_SetClipToPage(XlStream* xl) {
    // The page clip has no parameters, so the state alone decides. clipRegion and clipBox keep old
    // values, which are not read until a rectangle is recorded again.
    if (xl->state.clipState == kXlClipPage) return 0;
    if (Xl_PutOperator(xl, xlop::SetClipToPage) != 0) return -1;
    xl->state.clipState = kXlClipPage;
    return 0;
}

int Xl_SetClipMode(XlStream* xl, BYTE mode) {
    if (mode == xl->state.clipMode) return 0;
    if (UByteOperator(xl, mode, xlattr::ClipMode, xlop::SetClipMode) != 0) return -1;
    xl->state.clipMode = mode;
    return 0;
}

int Xl_SetPaintTxMode(XlStream* xl, BYTE mode) {
    if (mode == xl->state.paintTxMode) return 0;
    if (UByteOperator(xl, mode, xlattr::TxMode, xlop::SetPaintTxMode) != 0) return -1;
    xl->state.paintTxMode = mode;
    return 0;
}

int Xl_SetSourceTxMode(XlStream* xl, BYTE mode) {
    if (mode == xl->state.sourceTxMode) return 0;
    if (UByteOperator(xl, mode, xlattr::TxMode, xlop::SetSourceTxMode) != 0) return -1;
    xl->state.sourceTxMode = mode;
    return 0;
}

int Xl_SetRop(XlStream* xl, LONG rop) {
    // Just the low byte of the code is used, so 0x1B8 and 0xB8 are the same operation. The result
    // lies between 0 and 255 and cannot equal the -1 that marks an unknown value.
    const SHORT low = static_cast<SHORT>(rop & 0xFF);
    if (low == xl->state.rop3) return 0;
    if (UByteOperator(xl, static_cast<DWORD>(low), xlattr::ROP3, xlop::SetROP) != 0) return -1;
    xl->state.rop3 = low;
    return 0;
}

// Not cached, so every call is sent. `point` is a by-value copy, which Xl_FitPoints may change
// without touching the caller's.
int Xl_SetCursor(XlStream* xl, POINTL point) {
    XlCoordShift shift;
    Xl_FitPoints(1, &point, &shift);
    if (Xl_PushCoordShift(xl, shift) != 0 || Xl_PutXY(xl, point.x, point.y) != 0 ||
        Xl_PutAttribute(xl, xlattr::Point) != 0 || Xl_PutOperator(xl, xlop::SetCursor) != 0)
        return -1;
    return Xl_PopCoordShift(xl, shift);
}

// Forgets what the printer is believed to hold and writes nothing to the stream. Call it whenever
// the printer's state may no longer match the cache; otherwise setters would skip operators that
// are needed. A setting added to the cache needs its reset here too.
void Xl_InvalidateStateCache(XlStream* xl) {
    XlStateCache& s = xl->state;
    s.colorSpace = kXlUnknownByte;
    s.paletteLength = 0;
    InvalidatePaint(s.brush);
    InvalidatePaint(s.pen);
    s.clipState = kXlClipUnknown;
    s.clipMode = kXlUnknownByte;
    s.clipRegion = kXlUnknownByte;
    s.fillMode = kXlUnknownByte;
    s.miterLimit = -1;
    s.miterLimitReal = -1.0f;
    s.lineCap = kXlUnknownByte;
    s.lineJoin = kXlUnknownByte;
    // A count of -1 equals no real count, so neither a dash nor a solid line is skipped next.
    // dashOffset needs no reset, because it matters only once the counts agree.
    s.dashCount = -1;
    s.penWidth = -1;
    s.paintTxMode = kXlUnknownByte;
    s.sourceTxMode = kXlUnknownByte;
    s.rop3 = -1;
    Xl_ResetFontState(xl);
}

void Xl_ResetFontState(XlStream* xl) {
    XlStateCache& s = xl->state;
    // Marks the font state as unknown as a whole, since the values set below, such as scale 1 and
    // shear 0, are ordinary ones and could not show that by themselves.
    s.fontStateUnknown = 1;
    s.charAngle = 0;
    s.charScale[0] = s.charScale[1] = 1.0f;
    s.charShear[0] = s.charShear[1] = 0.0f;
    s.charBoldValue = 0.0f;
    s.charSubMode = 0;
    s.writingMode = 0;
    // Clearing the whole array first leaves no remains of a longer old name behind the terminator
    // of the new one.
    std::memset(s.fontName, 0, sizeof s.fontName);
    std::strcpy(s.fontName, "No Font");
    s.charSize = 0.0f;
    s.symbolSet = 0;
}
