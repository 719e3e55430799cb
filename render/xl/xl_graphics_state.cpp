// Graphics-state operators over the state cache. The brush and the pen share one implementation
// over their cache records; they differ only in the null attribute and the source operator.
// Comparisons are bytewise and bounded by the cache's sizes.
#include "render/xl/xl_graphics_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/device/pdev.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_page.h"
#include "render/xl/xl_points.h"
#include "render/xl/xl_raster.h"
#include "render/xl/xl_vocabulary.h"

namespace {

struct PaintTarget {
    XlPaintCache XlStateCache::*cache;
    BYTE nullAttribute;
    BYTE sourceOperator;
};
constexpr PaintTarget kBrush = {&XlStateCache::brush, xlattr::NullBrush, xlop::SetBrushSource};
constexpr PaintTarget kPen = {&XlStateCache::pen, xlattr::NullPen, xlop::SetPenSource};

XlPaintCache& CacheOf(Pdev* pdev, const PaintTarget& target) {
    return pdev->xlState.*target.cache;
}

// A one-value operator: value, attribute, operator.
int UByteOperator(Pdev* pdev, DWORD value, DWORD attribute, DWORD op) {
    if (Xl_PutUByte(pdev, value) != 0 || Xl_PutAttribute(pdev, attribute) != 0) return -1;
    return Xl_PutOperator(pdev, op);
}

// Palettes go out in a fixed size class: 2, 16 or 256 entries of 3 bytes (RGB) or 1 byte.
WORD PaddedPaletteLength(BYTE colorSpace, WORD length) {
    const WORD entry = colorSpace == kXlColorSpaceRgb ? 3 : 1;
    for (WORD entries : {2, 16, 256})
        if (length <= entries * entry) return static_cast<WORD>(entries * entry);
    return 0;
}

bool SamePrefix(const BYTE* cached, const BYTE* given, std::size_t length, std::size_t limit) {
    std::size_t n = std::min(length, limit);
    return n == 0 || (given && std::memcmp(cached, given, n) == 0);
}

void ForgetPaintKinds(Pdev* pdev) {
    pdev->xlState.brush.kind = kXlPaintUnknown;
    pdev->xlState.pen.kind = kXlPaintUnknown;
}

int PaintNull(Pdev* pdev, const PaintTarget& target) {
    XlPaintCache& cache = CacheOf(pdev, target);
    if (cache.kind == kXlPaintNull) return 0;
    if (UByteOperator(pdev, 0, target.nullAttribute, target.sourceOperator) != 0) return -1;
    cache.kind = kXlPaintNull;
    return 0;
}

int PaintGray(Pdev* pdev, const PaintTarget& target, BYTE gray) {
    XlPaintCache& cache = CacheOf(pdev, target);
    if (cache.kind == kXlPaintGray && cache.gray == gray) return 0;
    if (UByteOperator(pdev, gray, xlattr::GrayLevel, target.sourceOperator) != 0) return -1;
    cache.kind = kXlPaintGray;
    cache.gray = gray;
    return 0;
}

int PaintRgb(Pdev* pdev, const PaintTarget& target, BYTE r, BYTE g, BYTE b) {
    XlPaintCache& cache = CacheOf(pdev, target);
    const BYTE rgb[3] = {r, g, b};
    if (cache.kind == kXlPaintRgb && std::memcmp(cache.rgb, rgb, 3) == 0) return 0;
    if (Xl_PutUByteArray(pdev, 3, rgb) != 0 || Xl_PutAttribute(pdev, xlattr::RGBColor) != 0 ||
        Xl_PutOperator(pdev, target.sourceOperator) != 0)
        return -1;
    cache.kind = kXlPaintRgb;
    std::memcpy(cache.rgb, rgb, 3);
    return 0;
}

int PaintPattern(Pdev* pdev, const PaintTarget& target, SHORT id, LONG originX, LONG originY,
                 WORD width, WORD height) {
    if (Xl_PutSInt16(pdev, id) != 0 || Xl_PutAttribute(pdev, xlattr::PatternSelectID) != 0)
        return -1;
    if ((originX != 0 || originY != 0) && (Xl_PutSInt16XY(pdev, originX, originY) != 0 ||
                                           Xl_PutAttribute(pdev, xlattr::PatternOrigin) != 0))
        return -1;
    if (width != 0 && height != 0 &&
        (Xl_PutUInt16XY(pdev, width, height) != 0 ||
         Xl_PutAttribute(pdev, xlattr::NewDestinationSize) != 0))
        return -1;
    if (Xl_PutOperator(pdev, target.sourceOperator) != 0) return -1;
    // The printer now paints with a pattern the cache does not describe: whatever comes next
    // must be sent, or a cached grey or colour would be skipped while the pattern stays.
    CacheOf(pdev, target).kind = kXlPaintUnknown;
    return 0;
}

bool SamePattern(const XlPaintCache& cache, const XlRasterPattern& p) {
    if (cache.kind != kXlPaintRasterPattern || p.colorSpace != cache.patternColorSpace ||
        p.paletteLength != cache.patternPaletteLength)
        return false;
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

int PaintRastPattern(Pdev* pdev, const PaintTarget& target, const XlRasterPattern& p) {
    if (SamePattern(CacheOf(pdev, target), p)) return 0;
    int colour = p.paletteLength == 0 ? Xl_SetColorSpace(pdev, p.colorSpace)
                                      : Xl_SetColorSpacePalette(pdev, p.colorSpace, p.paletteDepth,
                                                                p.paletteLength, p.palette);
    if (colour != 0 ||
        Xl_BeginRastPattern(pdev, p.colorMapping, p.colorDepth, p.sourceWidth, p.sourceHeight,
                            p.destinationWidth, p.destinationHeight, p.patternId,
                            p.persistence) != 0 ||
        Xl_ReadRastPatternData(pdev, 0, p.sourceHeight, p.compressMode, p.padBytesMultiple,
                               p.dataLength, p.data) != 0 ||
        Xl_PutOperator(pdev, xlop::EndRastPattern) != 0 ||
        PaintPattern(pdev, target, p.patternId, p.originX, p.originY, 0, 0) != 0)
        return -1;

    XlPaintCache& cache = CacheOf(pdev, target);
    cache.kind = kXlPaintRasterPattern;
    cache.patternColorSpace = p.colorSpace;
    if (p.paletteLength > kXlPaletteMax) {
        cache.patternPaletteLength = kXlPaletteTooLong;
    } else {
        cache.patternPaletteLength = p.paletteLength;
        if (p.paletteLength != 0) {
            cache.patternPaletteDepth = p.paletteDepth;
            std::memcpy(cache.patternPalette, p.palette, p.paletteLength);
        }
    }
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

void InvalidatePaint(XlPaintCache& cache) {
    cache.kind = kXlPaintUnknown;
    cache.patternColorSpace = kXlUnknownByte;
    cache.patternPaletteLength = 0;
    std::memset(cache.rgb, 0, sizeof cache.rgb);
}

}  // namespace

int Xl_SetColorSpace(Pdev* pdev, BYTE colorSpace) {
    XlStateCache& s = pdev->xlState;
    if (colorSpace == s.colorSpace && s.paletteLength == 0) return 0;
    if (colorSpace != s.colorSpace) ForgetPaintKinds(pdev);
    if (UByteOperator(pdev, colorSpace, xlattr::ColorSpace, xlop::SetColorSpace) != 0) return -1;
    s.colorSpace = colorSpace;
    s.paletteLength = 0;
    return 0;
}

int Xl_SetColorSpacePalette(Pdev* pdev, BYTE colorSpace, BYTE depth, WORD length,
                            const BYTE* palette) {
    XlStateCache& s = pdev->xlState;
    if (colorSpace == s.colorSpace && length == s.paletteLength && depth == s.paletteDepth &&
        SamePrefix(s.palette, palette, length, kXlPaletteMax))
        return 0;
    if (colorSpace != s.colorSpace) ForgetPaintKinds(pdev);
    WORD padded = PaddedPaletteLength(colorSpace, length);
    if (padded == 0 || (length != 0 && !palette)) return -1;
    std::array<BYTE, kXlPaletteMax> buffer{};
    if (length != 0) std::memcpy(buffer.data(), palette, length);
    if (Xl_PutUByte(pdev, colorSpace) != 0 || Xl_PutAttribute(pdev, xlattr::ColorSpace) != 0 ||
        Xl_PutUByte(pdev, depth) != 0 || Xl_PutAttribute(pdev, xlattr::PaletteDepth) != 0 ||
        Xl_PutUByteArray(pdev, padded, buffer.data()) != 0 ||
        Xl_PutAttribute(pdev, xlattr::PaletteData) != 0 ||
        Xl_PutOperator(pdev, xlop::SetColorSpace) != 0)
        return -1;
    s.colorSpace = colorSpace;
    s.paletteDepth = depth;
    s.paletteLength = length;
    if (length != 0) std::memcpy(s.palette, palette, length);
    return 0;
}

int Xl_SetBrushNull(Pdev* pdev) {
    return PaintNull(pdev, kBrush);
}
int Xl_SetBrushGray(Pdev* pdev, BYTE gray) {
    return PaintGray(pdev, kBrush, gray);
}
int Xl_SetBrushRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b) {
    return PaintRgb(pdev, kBrush, r, g, b);
}
int Xl_SetBrushPattern(Pdev* pdev, SHORT id, LONG originX, LONG originY, WORD width, WORD height) {
    return PaintPattern(pdev, kBrush, id, originX, originY, width, height);
}
int Xl_SetBrushRastPattern(Pdev* pdev, const XlRasterPattern& pattern) {
    return PaintRastPattern(pdev, kBrush, pattern);
}
int Xl_SetPenNull(Pdev* pdev) {
    return PaintNull(pdev, kPen);
}
int Xl_SetPenGray(Pdev* pdev, BYTE gray) {
    return PaintGray(pdev, kPen, gray);
}
int Xl_SetPenRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b) {
    return PaintRgb(pdev, kPen, r, g, b);
}
int Xl_SetPenPattern(Pdev* pdev, SHORT id, LONG originX, LONG originY, WORD width, WORD height) {
    return PaintPattern(pdev, kPen, id, originX, originY, width, height);
}
int Xl_SetPenRastPattern(Pdev* pdev, const XlRasterPattern& pattern) {
    return PaintRastPattern(pdev, kPen, pattern);
}

int Xl_SetFillMode(Pdev* pdev, BYTE mode) {
    if (mode == pdev->xlState.fillMode) return 0;
    if (UByteOperator(pdev, mode, xlattr::FillMode, xlop::SetFillMode) != 0) return -1;
    pdev->xlState.fillMode = mode;
    return 0;
}

int Xl_SetMiterLimit(Pdev* pdev, WORD length) {
    XlStateCache& s = pdev->xlState;
    if (length == s.miterLimit) return 0;
    if (Xl_PutUInt16(pdev, length) != 0 || Xl_PutAttribute(pdev, xlattr::MiterLength) != 0 ||
        Xl_PutOperator(pdev, xlop::SetMiterLimit) != 0)
        return -1;
    s.miterLimit = length;
    return 0;
}

int Xl_SetMiterLimitReal(Pdev* pdev, FLOAT length) {
    if (length >= 0.0f && length <= 65535.0f && std::floor(length) == length)
        return Xl_SetMiterLimit(pdev, static_cast<WORD>(length));
    // A real32 MiterLength stops the printer's interpreter and loses the rest of the job, so a
    // fraction goes out as the nearest whole limit. Below 1 it is 1, which bevels exactly the
    // same joins: no miter is shorter than the line is wide.
    const FLOAT held = length > 65535.0f ? 65535.0f : length >= 1.0f ? length : 1.0f;
    return Xl_SetMiterLimit(pdev, static_cast<WORD>(std::lround(held)));
}

int Xl_SetLineCap(Pdev* pdev, BYTE cap) {
    if (cap == pdev->xlState.lineCap) return 0;
    if (UByteOperator(pdev, cap, xlattr::LineCapStyle, xlop::SetLineCap) != 0) return -1;
    pdev->xlState.lineCap = cap;
    return 0;
}

int Xl_SetLineJoin(Pdev* pdev, BYTE join) {
    if (join == pdev->xlState.lineJoin) return 0;
    if (UByteOperator(pdev, join, xlattr::LineJoinStyle, xlop::SetLineJoin) != 0) return -1;
    pdev->xlState.lineJoin = join;
    return 0;
}

int Xl_SetLineSolid(Pdev* pdev) {
    if (pdev->xlState.dashCount == 0) return 0;
    if (UByteOperator(pdev, 0, xlattr::SolidLine, xlop::SetLineDash) != 0) return -1;
    pdev->xlState.dashCount = 0;
    return 0;
}

int Xl_SetLineDash(Pdev* pdev, WORD count, const WORD* values, SHORT offset) {
    XlStateCache& s = pdev->xlState;
    const std::size_t kept = std::min<std::size_t>(count, kXlDashMax);
    if (count == s.dashCount && offset == s.dashOffset &&
        (kept == 0 || std::memcmp(s.dashValues, values, kept * sizeof(WORD)) == 0))
        return 0;
    // The printer refuses a longer dash and the job with it; its first values still dash the
    // line as the pattern begins.
    const WORD sent = static_cast<WORD>(std::min<std::size_t>(count, kXlLineDashMax));
    if (Xl_PutUInt16Array(pdev, sent, values) != 0 ||
        Xl_PutAttribute(pdev, xlattr::LineDashStyle) != 0)
        return -1;
    if (offset != 0 && (Xl_PutUInt16(pdev, static_cast<WORD>(offset)) != 0 ||
                        Xl_PutAttribute(pdev, xlattr::DashOffset) != 0))
        return -1;
    if (Xl_PutOperator(pdev, xlop::SetLineDash) != 0) return -1;
    s.dashOffset = offset;
    if (count <= kXlDashMax) {
        s.dashCount = count;
        if (count != 0) std::memcpy(s.dashValues, values, count * sizeof(WORD));
    } else {
        s.dashCount = -1;
    }
    return 0;
}

int Xl_SetPenWidth(Pdev* pdev, WORD width) {
    if (width == pdev->xlState.penWidth) return 0;
    if (Xl_PutUInt16(pdev, width) != 0 || Xl_PutAttribute(pdev, xlattr::PenWidth) != 0 ||
        Xl_PutOperator(pdev, xlop::SetPenWidth) != 0)
        return -1;
    pdev->xlState.penWidth = width;
    return 0;
}

int Xl_SetClipReplace(Pdev* pdev, BYTE region) {
    if (UByteOperator(pdev, region, xlattr::ClipRegion, xlop::SetClipReplace) != 0) return -1;
    pdev->xlState.clipState = kXlClipPath;
    pdev->xlState.clipRegion = region;
    return 0;
}

int Xl_SetClipRectangle(Pdev* pdev, BYTE region, POINTL corner1, POINTL corner2) {
    XlStateCache& s = pdev->xlState;
    const LONG box[4] = {corner1.x, corner1.y, corner2.x, corner2.y};
    if (s.clipState == kXlClipRectangle && region == s.clipRegion &&
        std::memcmp(s.clipBox, box, sizeof box) == 0)
        return 0;
    POINTL fitted[2] = {corner1, corner2};
    XlCoordShift shift;
    Xl_FitPoints(2, fitted, &shift);
    if (Xl_PushCoordShift(pdev, shift) != 0 || Xl_PutUByte(pdev, region) != 0 ||
        Xl_PutAttribute(pdev, xlattr::ClipRegion) != 0 ||
        Xl_PutBox(pdev, fitted[0].x, fitted[0].y, fitted[1].x, fitted[1].y) != 0 ||
        Xl_PutAttribute(pdev, xlattr::BoundingBox) != 0 ||
        Xl_PutOperator(pdev, xlop::SetClipRectangle) != 0 || Xl_PopCoordShift(pdev, shift) != 0)
        return -1;
    // The clip lives in device space: moving the CTM back does not change it.
    s.clipState = kXlClipRectangle;
    s.clipRegion = region;
    std::memcpy(s.clipBox, box, sizeof box);
    return 0;
}

int Xl_SetClipToPage(Pdev* pdev) {
    if (pdev->xlState.clipState == kXlClipPage) return 0;
    if (Xl_PutOperator(pdev, xlop::SetClipToPage) != 0) return -1;
    pdev->xlState.clipState = kXlClipPage;
    return 0;
}

int Xl_SetClipMode(Pdev* pdev, BYTE mode) {
    if (mode == pdev->xlState.clipMode) return 0;
    if (UByteOperator(pdev, mode, xlattr::ClipMode, xlop::SetClipMode) != 0) return -1;
    pdev->xlState.clipMode = mode;
    return 0;
}

int Xl_SetPaintTxMode(Pdev* pdev, BYTE mode) {
    if (mode == pdev->xlState.paintTxMode) return 0;
    if (UByteOperator(pdev, mode, xlattr::TxMode, xlop::SetPaintTxMode) != 0) return -1;
    pdev->xlState.paintTxMode = mode;
    return 0;
}

int Xl_SetSourceTxMode(Pdev* pdev, BYTE mode) {
    if (mode == pdev->xlState.sourceTxMode) return 0;
    if (UByteOperator(pdev, mode, xlattr::TxMode, xlop::SetSourceTxMode) != 0) return -1;
    pdev->xlState.sourceTxMode = mode;
    return 0;
}

int Xl_SetRop(Pdev* pdev, LONG rop) {
    const SHORT low = static_cast<SHORT>(rop & 0xFF);
    if (low == pdev->xlState.rop3) return 0;
    if (UByteOperator(pdev, static_cast<DWORD>(low), xlattr::ROP3, xlop::SetROP) != 0) return -1;
    pdev->xlState.rop3 = low;
    return 0;
}

int Xl_SetCursor(Pdev* pdev, POINTL point) {
    XlCoordShift shift;
    Xl_FitPoints(1, &point, &shift);
    if (Xl_PushCoordShift(pdev, shift) != 0 || Xl_PutXY(pdev, point.x, point.y) != 0 ||
        Xl_PutAttribute(pdev, xlattr::Point) != 0 || Xl_PutOperator(pdev, xlop::SetCursor) != 0)
        return -1;
    return Xl_PopCoordShift(pdev, shift);
}

void Xl_InvalidateStateCache(Pdev* pdev) {
    XlStateCache& s = pdev->xlState;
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
    s.dashCount = -1;
    s.penWidth = -1;
    s.paintTxMode = kXlUnknownByte;
    s.sourceTxMode = kXlUnknownByte;
    s.rop3 = -1;
    Xl_ResetFontState(pdev);
}

void Xl_ResetFontState(Pdev* pdev) {
    XlStateCache& s = pdev->xlState;
    s.fontStateUnknown = 1;
    s.charAngle = 0;
    s.charScale[0] = s.charScale[1] = 1.0f;
    s.charShear[0] = s.charShear[1] = 0.0f;
    s.charBoldValue = 0.0f;
    s.charSubMode = 0;
    s.writingMode = 0;
    std::memset(s.fontName, 0, sizeof s.fontName);
    std::strcpy(s.fontName, "No Font");
    s.charSize = 0.0f;
    s.symbolSet = 0;
}
