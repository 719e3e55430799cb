// The blt's triage by ROP4. Fills become one Rectangle each; an unscaled fill under a single
// clip rectangle is cut to it instead of sending a clip. Bitmaps of a ROP3 go to image output.
#include "render/image/blt.h"

#include <algorithm>
#include <cstdlib>

#include "render/colour/colour_engine.h"
#include "render/colour/image_queue.h"
#include "render/device/dma_binding.h"
#include "render/device/page_colour.h"
#include "render/device/pdev.h"
#include "render/draw/brushes.h"
#include "render/draw/draw_port.h"
#include "render/draw/paths.h"
#include "render/image/image_output.h"
#include "render/image/image_rows.h"
#include "render/image/resampler.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_paths.h"
#include "setting_ids.h"

namespace {

// A ROP4 packs two ROP3s: the low byte applies where the mask is 1, the high byte where it is 0.
// Equal bytes make the mask irrelevant, and 0xAA is the destination itself, so 0xAAAA changes no
// pixel.
constexpr ROP4 kRopBlack = 0x0000;
constexpr ROP4 kRopWhite = 0xFFFF;
constexpr ROP4 kRopNop = 0xAAAA;
constexpr ROP4 kRopSourceOnBrush = 0xCCAA;
// The high byte 0xAA keeps the destination where the mask is 0; the low byte paints where it is 1.
// Without a mask these count as brush fills.
constexpr ROP4 kMaskedFills[] = {0xAAA0, 0xAAF0};
// A ROP3 ignores the source when each of its hex digits is 0, 5, A or F. That gives sixteen; 0x00,
// 0xFF and 0xAA are handled on their own, and these are the other thirteen.
constexpr ROP4 kBrushFills[] = {0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5555, 0x5A5A, 0x5F5F,
                                0xA0A0, 0xA5A5, 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA};
// A ROP3 ignores the brush when its two hex digits are equal. 0x00, 0x55, 0xAA and 0xFF also fit
// that pattern but read no source, so they are not listed and Gfx_RopUsesBrush answers 1 for them.
constexpr BYTE kSourceOnlyRops[] = {0x11, 0x22, 0x33, 0x44, 0x66, 0x77,
                                    0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE};
constexpr BYTE kRopPatternCopy = 0xF0;
constexpr BYTE kFillNonZero = 1;

template <class T, size_t N>
bool In(const T (&table)[N], T value) {
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// The length between two coordinates, in a width that cannot wrap.
LONG Span(LONG a, LONG b) {
    // Two LONGs can lie up to 4294967295 apart, so the difference is taken in 64 bits and capped
    // at 2147483647. The order of the ends does not matter: 10 to 4 gives 6.
    const LONGLONG d = LONGLONG{b} - a;
    return static_cast<LONG>(std::min<LONGLONG>(d < 0 ? -d : d, 0x7FFFFFFF));
}

// Spans carry no sign, so a mirrored destination of equal size also counts as the same size; a
// caller that cares about direction must test it separately.
bool SameSize(SIZEL size, const RECTL* d) {
    return size.cx == Span(d->left, d->right) && size.cy == Span(d->top, d->bottom);
}

// The clip of a fill; the rectangle may be cut to a clip rectangle instead.
int ClipFill(Pdev* pdev, CLIPOBJ* clip, SIZEL size, RECTL* rect) {
    // The cut is made in the caller's rectangle, which is the one painted afterwards, so the null
    // clip loses nothing. A fill of 0..100 under a clip of 20..60 becomes 20..60.
    if (Gfx_IsRectClippedBlt(size, clip, rect)) {
        Gfx_ClipBltRect(clip, rect);
        return Gfx_ApplyClip(pdev, nullptr, rect);
    }
    // Whether the clip holds the fill is asked of the area it covers: a destination given right
    // to left would otherwise seem to lie inside a clip it reaches past.
    RECTL bounds{};
    Gfx_NormaliseRect(&bounds, rect->left, rect->top, rect->right, rect->bottom);
    return Gfx_ApplyClip(pdev, clip, &bounds);
}

int FillRectangle(Pdev* pdev, const RECTL& r) {
    RECTL n{};
    Gfx_NormaliseRect(&n, r.left, r.top, r.right, r.bottom);
    // The write's result is not the blt's: a failed channel fails the job on its own.
    Xl_Rectangle(&pdev->xl, POINTL{n.left, n.top}, POINTL{n.right, n.bottom});
    return 1;
}

int SolidFill(Pdev* pdev, CLIPOBJ* clip, SIZEL size, RECTL rect, bool white) {
    // Queued images belong to earlier drawing and must reach the page before any state or
    // rectangle of this fill.
    if (Gfx_FlushImages(pdev, 0) != 0) return 0;
    if (ClipFill(pdev, clip, size, &rect) != 1) return 0;
    const BYTE level = white ? 255 : 0;
    XlStream* xl = &pdev->xl;
    // The brush is set as a grey level whatever the page's colours; the colour engine's answer
    // only picks the colour space the rectangle is painted under.
    if (Xl_SetColorSpace(xl, kXlColorSpaceGray) != 0 || Xl_SetBrushGray(xl, level) != 0 ||
        Xl_SetPenNull(xl) != 0)
        return 0;
    const BYTE triple[3] = {level, level, level};
    BYTE out[3] = {};
    const PageColourState page = Rdr_PageColourOf(pdev);
    const int answer =
        Clr_ConvertColours(pdev->colourEngine, pdev->pageColourCheck, &page, pdev->settings, triple,
                           out, 1, 1, 0, kPipelineGraphics, FALSE);
    if (answer < 0) return 0;
    const bool grey = answer == kConvertedGrey;
    // The blt's own ROP is not sent: black or white already sits in the brush as level 0 or 255,
    // so an opaque pattern copy paints either one.
    if (Xl_SetColorSpace(xl, grey ? kXlColorSpaceGray : kXlColorSpaceRgb) != 0 ||
        Xl_SetFillMode(xl, kFillNonZero) != 0 || Xl_SetPenNull(xl) != 0 ||
        Xl_SetRop(xl, kRopPatternCopy) != 0 || Xl_SetPaintTxMode(xl, kXlTxOpaque) != 0 ||
        Xl_SetSourceTxMode(xl, kXlTxOpaque) != 0)
        return 0;
    return FillRectangle(pdev, rect);
}

int BrushFill(Pdev* pdev, CLIPOBJ* clip, SIZEL size, RECTL rect, BRUSHOBJ* brush,
              const POINTL* origin, ROP4 rop4) {
    if (Gfx_FlushImages(pdev, 0) != 0) return 0;
    if (ClipFill(pdev, clip, size, &rect) != 1) return 0;
    const POINTL zero{0, 0};
    // The raster operation goes along with the brush here, by address, and no Xl_SetRop follows as
    // it does in SolidFill. A missing origin counts as 0,0.
    if (!Gfx_SelectBrush(pdev, kSelectBrush, origin ? origin : &zero, brush, &rop4)) return 0;
    if (Xl_SetPenNull(&pdev->xl) != 0 || Xl_SetFillMode(&pdev->xl, kFillNonZero) != 0) return 0;
    return FillRectangle(pdev, rect);
}

int BltBitmap(Pdev* pdev, CLIPOBJ* clip, SURFOBJ* source, SIZEL size, POINTL point,
              const RECTL* destination, XLATEOBJ* xlate, BRUSHOBJ* brush, const POINTL* origin,
              BYTE rop3) {
    if (source) {
        // Only a 24-bit source may come without a colour translation; other formats fail here,
        // before the ROP or brush is set.
        if (!xlate && source->iBitmapFormat != BMF_24BPP) return 0;
        // A source origin outside the surface moves the destination with it, in proportion,
        // so the visible part keeps its scale instead of being stretched over the whole.
        RECTL d = *destination;
        // Both extents keep their sign, so the cuts below also work on a mirrored destination.
        // With left 100, right 0 and 10 of 50 source columns cut at the left, left moves by -20 to
        // 80.
        const LONG dw = d.right - d.left, dh = d.bottom - d.top;
        const LONG sw = size.cx, sh = size.cy;
        if (sw <= 0 || sh <= 0) return 1;
        // For point.x -10, 100 columns and a surface 60 wide, cutLeft is 10 and cutRight is 30. A
        // destination of 0..200 shrinks to 20..140, and the 60 columns left, read from x 0, keep
        // their scale of 2.
        LONG cutLeft = point.x < 0 ? -point.x : 0, cutTop = point.y < 0 ? -point.y : 0;
        LONG cutRight = std::max<LONG>(0, point.x + sw - source->sizlBitmap.cx);
        LONG cutBottom = std::max<LONG>(0, point.y + sh - source->sizlBitmap.cy);
        // No source pixel is visible, which is a finished blt, not a failure. Past this test the
        // trimmed size is at least 1 by 1.
        if (cutLeft + cutRight >= sw || cutTop + cutBottom >= sh) return 1;
        d.left += static_cast<LONG>(LONGLONG{dw} * cutLeft / sw);
        d.right -= static_cast<LONG>(LONGLONG{dw} * cutRight / sw);
        d.top += static_cast<LONG>(LONGLONG{dh} * cutTop / sh);
        d.bottom -= static_cast<LONG>(LONGLONG{dh} * cutBottom / sh);
        point = {point.x + cutLeft, point.y + cutTop};
        size = {sw - cutLeft - cutRight, sh - cutTop - cutBottom};
        // The test sees the trimmed size and point, the same ones that are sent below.
        const bool mono = Gfx_IsMonoRopImage(source, size, point, xlate, brush, rop3) != 0;
        if (Xl_SetRop(&pdev->xl, rop3) != 0) return 0;
        const POINTL zero{0, 0};
        // A brush that the ROP does not read is replaced by null, but the selection still runs.
        BRUSHOBJ* used = brush && Gfx_RopUsesBrush(rop3) ? brush : nullptr;
        if (!Gfx_SelectBrush(pdev, kSelectBrush, origin ? origin : &zero, used, nullptr)) return 0;
        if (mono) return Gfx_SendMonoRopImage(pdev, source, size, point, &d, xlate, clip);
        // The resampler is built for the trimmed size and serves this one send. The result is held
        // in a variable so that the resampler is released whether or not the send worked.
        Resampler* resampler = Gfx_SetUpResampling(pdev, source, size, &d, rop3);
        const int sent = Gfx_SendBitmapImage(pdev, source, size, point, &d, xlate, clip,
                                             rop3 == kRopSourceCopy ? TRUE : FALSE, resampler);
        Rsm_Free(resampler);
        return sent;
    }
    return 1;
}

// The engine draws the blt and hands the result back through DrvCopyBits; what is queued
// goes first so the page keeps its drawing order. A stretched or mirrored blt is the engine's
// stretching blt, over the source rectangle from the source point; the mask point is the
// mask's pixel under that rectangle's top left.
BOOL LeaveToEngine(Pdev* pdev, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* xlate, SIZEL size, const RECTL* destination, const POINTL* sourcePoint,
                   const POINTL* maskPoint, BRUSHOBJ* brush, const POINTL* brushOrigin, ROP4 rop4) {
    if (Gfx_FlushImages(pdev, 0) != 0) return FALSE;
    POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
    POINTL at = maskPoint ? *maskPoint : POINTL{0, 0};
    POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
    // SameSize cannot see mirroring, so direction is tested here. It matters only with a source or
    // mask, since a brush alone has no picture to flip.
    const bool backwards =
        destination->right < destination->left || destination->bottom < destination->top;
    if ((source || mask) && (backwards || !SameSize(size, destination))) {
        RECTL d = *destination;
        // The source rectangle is rebuilt from point and size: from 10,20 with 30 by 40 it is
        // 10,20,40,60.
        RECTL s{from.x, from.y, static_cast<LONG>(LONGLONG{from.x} + size.cx),
                static_cast<LONG>(LONGLONG{from.y} + size.cy)};
        return EngStretchBltROP(target, source, mask, clip, xlate, nullptr, &origin, &d, &s, &at,
                                COLORONCOLOR, brush, rop4);
    }
    // EngBitBlt needs an ordered rectangle. What arrives here is either unmirrored or has neither
    // source nor mask, so ordering the corners loses nothing.
    RECTL d{};
    Gfx_NormaliseRect(&d, destination->left, destination->top, destination->right,
                      destination->bottom);
    return EngBitBlt(target, source, mask, clip, xlate, &d, &from, &at, brush, &origin, rop4);
}

}  // namespace

Resampler* Gfx_SetUpResampling(Pdev* pdev, SURFOBJ* source, SIZEL size, const RECTL* destination,
                               BYTE rop3) {
    // Null is an ordinary answer meaning that the bitmap is not to be reduced, and the caller
    // sends it all the same. Other ROPs combine source bits with what lies beneath, so only a
    // plain copy qualifies.
    if (!source || rop3 != kRopSourceCopy) return nullptr;
    const int bits = Gfx_FormatBits(source->iBitmapFormat);
    if (bits != 16 && bits != 24 && bits != 32) return nullptr;
    if ((Rdr_GetSettingInt(pdev, setting::kImageDownSampling) & 0xFF) == 0) return nullptr;
    const LONG target = Rdr_GetSettingInt(pdev, setting::kImageTargetResolution);
    if (target <= 0) return nullptr;
    Resampler* r = Rsm_Create();
    if (!r) return nullptr;
    DWORD width = 0, height = 0;
    const DWORD w = static_cast<DWORD>(size.cx), h = static_cast<DWORD>(size.cy);
    // The steps run in order and the first refusal releases the resampler. It is dropped when
    // neither side shrinks; 400 by 100 reduced to 200 by 100 still goes on, because one smaller
    // side is enough.
    if (!Rsm_Init(r, kResampleReady, Rdr_GetSettingInt(pdev, setting::kPrintQuality),
                  Rdr_GetSettingInt(pdev, setting::kYResolution), target) ||
        !Rsm_OutputSize(r, w, h, static_cast<DWORD>(Span(destination->left, destination->right)),
                        static_cast<DWORD>(Span(destination->top, destination->bottom)), &width,
                        &height) ||
        (width >= w && height >= h) || !Rsm_Prepare(r, w, h, width, height)) {
        Rsm_Free(r);
        return nullptr;
    }
    return r;
}

int Gfx_RopUsesBrush(BYTE rop3) {
    return In(kSourceOnlyRops, rop3) ? 0 : 1;
}

// A scaled blt answers 0 even when the clip cuts it, and so does a clip that holds the whole
// destination, edges included. In both cases the clip object stays in use.
int Gfx_IsRectClippedBlt(SIZEL sourceSize, CLIPOBJ* clip, const RECTL* destination) {
    if (!clip || clip->iDComplexity != DC_RECT || !SameSize(sourceSize, destination)) return 0;
    RECTL d{};
    Gfx_NormaliseRect(&d, destination->left, destination->top, destination->right,
                      destination->bottom);
    const RECTL& c = clip->rclBounds;
    return c.left > d.left || c.top > d.top || c.right < d.right || c.bottom < d.bottom;
}

// The clip must not be null; ClipFill calls this only after Gfx_IsRectClippedBlt has answered 1.
// The result is ordered even if the input was mirrored.
void Gfx_ClipBltRect(CLIPOBJ* clip, RECTL* rect) {
    RECTL d{};
    Gfx_NormaliseRect(&d, rect->left, rect->top, rect->right, rect->bottom);
    const RECTL& c = clip->rclBounds;
    *rect = {std::max(d.left, c.left), std::max(d.top, c.top), std::min(d.right, c.right),
             std::min(d.bottom, c.bottom)};
    // A clip beside the rectangle would leave the edges crossed: 0..10 against 20..30 gives left
    // 20 and right 10. Right is then set to 20, an empty rectangle.
    if (rect->right < rect->left) rect->right = rect->left;
    if (rect->bottom < rect->top) rect->bottom = rect->top;
}

BOOL Gfx_StretchBltRopWork(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                           XLATEOBJ* xlate, const RECTL* destination, const RECTL* sourceRect,
                           const POINTL* sourcePoint, const POINTL* maskPoint, BRUSHOBJ* brush,
                           const POINTL* brushOrigin, ROP4 rop4) {
    Pdev* pdev = target ? static_cast<Pdev*>(target->dhpdev) : nullptr;
    if (!Rdr_IsValidPdev(pdev) || !destination) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without a source rectangle the size is 0 by 0. No destination with an area matches that, so
    // a fill keeps its clip object instead of being cut.
    const SIZEL size = sourceRect ? SIZEL{Span(sourceRect->left, sourceRect->right),
                                          Span(sourceRect->top, sourceRect->bottom)}
                                  : SIZEL{0, 0};
    if (pdev->jobFailed || (pdev->ddiFlags & kPdevDdiFailed)) return FALSE;
    if (Rdr_EnsurePageStarted(pdev) == -1) return FALSE;

    const BYTE high = static_cast<BYTE>(rop4 >> 8), low = static_cast<BYTE>(rop4);
    // The order of these tests matters: the masked fills must meet the mask test before they can
    // pass as brush fills, and only what no fill claims goes on to the bitmap path.
    if (rop4 == kRopBlack || rop4 == kRopWhite)
        return SolidFill(pdev, clip, size, *destination, rop4 == kRopWhite);
    if (In(kMaskedFills, rop4) && mask)
        return LeaveToEngine(pdev, target, source, mask, clip, xlate, size, destination,
                             sourcePoint, maskPoint, brush, brushOrigin, rop4);
    if (In(kMaskedFills, rop4) || In(kBrushFills, rop4))
        return BrushFill(pdev, clip, size, *destination, brush, brushOrigin, rop4);
    // Nothing is painted, yet the queued images are still sent and their failure is reported.
    if (rop4 == kRopNop) return Gfx_FlushImages(pdev, 0) == 0 ? TRUE : FALSE;
    if (rop4 == kRopSourceOnBrush && !mask && brush) return TRUE;
    // Different bytes mean that the result depends on the mask, which the bitmap path does not
    // take. Below this point both bytes are equal, so the low one is the whole operation.
    if (high != low)
        return LeaveToEngine(pdev, target, source, mask, clip, xlate, size, destination,
                             sourcePoint, maskPoint, brush, brushOrigin, rop4);
    // A missing source counts as 0 bits and is therefore announced as indexed; more than 8 bits is
    // announced as RGB.
    const int bits = source ? Gfx_FormatBits(source->iBitmapFormat) : 0;
    if (Clr_PrepareImage(pdev->colourEngine, pdev->imageQueue, pdev->settings, nullptr,
                         static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy), bits,
                         kImageClassBlt, low, bits > 8 ? kImageRgb : kImageIndexed) != 0)
        return FALSE;
    const POINTL point = sourcePoint ? *sourcePoint : POINTL{0, 0};
    return BltBitmap(pdev, clip, source, size, point, destination, xlate, brush, brushOrigin, low)
               ? TRUE
               : FALSE;
}
