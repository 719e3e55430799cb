// Drawing on a printer's context: each application call becomes the drawing call the driver
// host hands the renderer, in the surface's pixels (the viewport origin added, the context's
// clip rectangle as the clip). Only what a driver's decorations draw is taken: text runs of a
// TrueType face at any escapement, polygons and ellipses with the selected pen and brush, and
// whole DIBs stretched with a raster operation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "driver_host.h"
#include "gdi_dc_internal.h"
#include "win/errors.h"
#include "win/gdi_print.h"
#include "win/kernel_base.h"

namespace plat::dc {
namespace {

host::Colour Colour(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

struct Snapshot {
    State state;
    Pen pen;
    Brush brush;
    bool found = false;
};

Snapshot Take(HDC dc) {
    Snapshot s;
    std::lock_guard lock(Lock());
    const Context* context = FindContext(dc);
    if (!context) return s;
    s.state = context->state;
    if (const Pen* pen = FindPen(s.state.pen)) s.pen = *pen;
    if (const Brush* brush = FindBrush(s.state.brush)) s.brush = *brush;
    s.found = true;
    return s;
}

std::shared_ptr<const host::ClipData> ClipOf(const State& state) {
    auto clip = std::make_shared<host::ClipData>();
    if (state.clipped) {
        clip->kind = host::ClipKind::kRect;
        clip->rect = {state.clip.left, state.clip.top, state.clip.right, state.clip.bottom};
    }
    return clip;
}

host::Point Device(const State& state, LONG x, LONG y) {
    return {x + state.origin.x, y + state.origin.y};
}

// The path drawn with the selected pen and filled with the selected brush, as one call.
BOOL PlayShape(PrinterContext& printer, const Snapshot& s, host::PathData path, bool ellipse) {
    const bool stroke = s.pen.style != PS_NULL;
    const bool fill = s.brush.style != BS_NULL;
    if (!stroke && !fill) return TRUE;
    host::Pen pen;
    pen.width = std::max(1, s.pen.width);
    host::Paint paint;
    paint.colour = Colour(s.brush.colour);
    if (s.brush.style == BS_HATCHED) {
        paint.kind = host::PaintKind::kHatch;
        paint.hatch = s.brush.hatch;
        paint.back = Colour(s.state.background);
    }
    host::DrawCall call;
    call.clip = ClipOf(s.state);
    if (stroke && fill) {
        call.call = host::FillStrokeCall{
            paint, Colour(s.pen.colour), pen, host::FillRule::kAlternate, std::move(path), ellipse};
    } else if (stroke) {
        call.call = host::StrokeCall{Colour(s.pen.colour), pen, std::move(path), ellipse};
    } else {
        call.call = host::FillCall{paint, host::FillRule::kAlternate, std::move(path), ellipse};
    }
    PlayOnPrinter(printer, call);
    return TRUE;
}

size_t DibRowBytes(LONG width, WORD bitsPixel) {
    return (static_cast<size_t>(width) * bitsPixel + 31) / 32 * 4;
}

}  // namespace

BOOL PrinterTextOut(HDC dc, PrinterContext& printer, int x, int y, UINT options, const RECT* rect,
                    LPCWSTR text, UINT count, const INT* dx) {
    // Glyph-by-glyph advances and clipping rectangles are not taken on a printer here.
    if (dx || (rect && (options & (ETO_CLIPPED | ETO_OPAQUE)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (count == 0) return TRUE;
    TEXTMETRICW metrics{};
    LOGFONTW font{};
    SIZE extent{};
    const HGDIOBJ selected = GetCurrentObject(dc, OBJ_FONT);
    if (!GetTextMetricsW(dc, &metrics) || !selected ||
        GetObjectW(selected, sizeof font, &font) != static_cast<int>(sizeof font) ||
        !GetTextExtentPoint32W(dc, text, static_cast<int>(count), &extent))
        return FALSE;
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    host::TextCall call;
    call.colour = Colour(s.state.text);
    call.height = metrics.tmHeight - metrics.tmInternalLeading;
    call.family = font.lfFaceName;
    if (call.family.empty()) {
        WCHAR face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        call.family = face;
    }
    call.text.assign(text, count);
    call.bold = font.lfWeight >= FW_SEMIBOLD;
    call.italic = font.lfItalic != 0;
    call.angle = ((font.lfEscapement / 10) % 360 + 360) % 360;
    // The reference point moves to the baseline's start along the turned run: along it by the
    // horizontal alignment, across it by the vertical one.
    const double a = call.angle * 3.14159265358979323846 / 180.0;
    const double alongX = std::cos(a), alongY = -std::sin(a);
    const double downX = std::sin(a), downY = std::cos(a);
    const UINT align = s.state.textAlign;
    double along = 0, down = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        along = -extent.cx / 2.0;
    else if (align & TA_RIGHT)
        along = -extent.cx;
    if ((align & TA_BASELINE) == TA_BASELINE)
        down = 0;
    else if (align & TA_BOTTOM)
        down = -metrics.tmDescent;
    else
        down = metrics.tmAscent;
    const host::Point at = Device(s.state, x, y);
    call.origin = {static_cast<int32_t>(std::lround(at.x + along * alongX + down * downX)),
                   static_cast<int32_t>(std::lround(at.y + along * alongY + down * downY))};
    if (s.state.bkMode == OPAQUE && call.angle == 0) {
        call.opaque = true;
        call.opaqueColour = Colour(s.state.background);
        const int32_t left = call.origin.x, top = call.origin.y - metrics.tmAscent;
        call.opaqueRect = {left, top, left + extent.cx, top + metrics.tmHeight};
    }
    host::DrawCall draw;
    draw.clip = ClipOf(s.state);
    draw.call = std::move(call);
    PlayOnPrinter(printer, draw);
    return TRUE;
}

BOOL PrinterPolygon(HDC dc, PrinterContext& printer, const POINT* points, int count) {
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    host::PathData path;
    for (int i = 0; i < count; ++i) {
        host::PathStep step;
        step.kind = i == 0 ? host::Segment::kMove : host::Segment::kLine;
        step.points[0] = Device(s.state, points[i].x, points[i].y);
        path.steps.push_back(step);
    }
    path.steps.push_back({host::Segment::kClose, {}});
    return PlayShape(printer, s, std::move(path), false);
}

// Four Bézier quarters round the box, as GDI flattens an ellipse for a driver.
BOOL PrinterEllipse(HDC dc, PrinterContext& printer, int left, int top, int right, int bottom) {
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2) return TRUE;
    const host::Point c0 = Device(s.state, left, top);
    const double cx = c0.x + (right - left) / 2.0, cy = c0.y + (bottom - top) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    constexpr double kKappa = 0.5522847498;
    const auto p = [](double x, double y) {
        return host::Point{static_cast<int32_t>(std::lround(x)),
                           static_cast<int32_t>(std::lround(y))};
    };
    const double kx = rx * kKappa, ky = ry * kKappa;
    host::PathData path;
    path.steps.push_back({host::Segment::kMove, {p(cx + rx, cy)}});
    path.steps.push_back(
        {host::Segment::kBezier, {p(cx + rx, cy - ky), p(cx + kx, cy - ry), p(cx, cy - ry)}});
    path.steps.push_back(
        {host::Segment::kBezier, {p(cx - kx, cy - ry), p(cx - rx, cy - ky), p(cx - rx, cy)}});
    path.steps.push_back(
        {host::Segment::kBezier, {p(cx - rx, cy + ky), p(cx - kx, cy + ry), p(cx, cy + ry)}});
    path.steps.push_back(
        {host::Segment::kBezier, {p(cx + kx, cy + ry), p(cx + rx, cy + ky), p(cx + rx, cy)}});
    path.steps.push_back({host::Segment::kClose, {}});
    return PlayShape(printer, s, std::move(path), true);
}

// The whole DIB, in its own format, stretched to the destination with the raster operation;
// parts of a DIB, mirrored copies and palette-index colours are not taken on a printer here.
int PrinterStretchDIBits(HDC dc, PrinterContext& printer, int x, int y, int width, int height,
                         int xSource, int ySource, int widthSource, int heightSource,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (usage != DIB_RGB_COLORS || xSource != 0 || ySource != 0 || widthSource != h.biWidth ||
        heightSource != rows || width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Snapshot s = Take(dc);
    if (!s.found) return 0;
    host::BitmapCall call;
    call.bitsPerPixel = h.biBitCount;
    call.width = h.biWidth;
    const BYTE code = static_cast<BYTE>(rop >> 16);
    call.rop4 = static_cast<uint16_t>(code << 8 | code);
    const host::Point at = Device(s.state, x, y);
    call.destination = {at.x, at.y, at.x + width, at.y + height};
    if (h.biBitCount <= 8) {
        const unsigned full = 1u << h.biBitCount;
        const unsigned used = h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
        const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
        for (unsigned i = 0; i < used; ++i)
            call.palette.push_back({table[i * 4 + 2], table[i * 4 + 1], table[i * 4]});
        // Indexes beyond a short table show its first colour.
        call.palette.resize(full, call.palette.empty() ? host::Colour{} : call.palette[0]);
    }
    const size_t stride = DibRowBytes(h.biWidth, h.biBitCount);
    const size_t used = (static_cast<size_t>(h.biWidth) * h.biBitCount + 7) / 8;
    const auto* base = static_cast<const BYTE*>(bits);
    for (LONG r = 0; r < rows; ++r) {
        // Rows go top-down; a bottom-up DIB holds its last row first.
        const LONG from = h.biHeight < 0 ? r : rows - 1 - r;
        const BYTE* row = base + static_cast<size_t>(from) * stride;
        call.rows.emplace_back(row, row + used);
    }
    host::DrawCall draw;
    draw.clip = ClipOf(s.state);
    draw.call = std::move(call);
    PlayOnPrinter(printer, draw);
    return static_cast<int>(rows);
}

}  // namespace plat::dc

using namespace plat::dc;

extern "C" {

int WINAPI SetMapMode(HDC dc, int mode) {
    if (!plat::gdi::IsContext(dc) || mode != MM_TEXT) return 0;
    return MM_TEXT;
}

int WINAPI GetMapMode(HDC dc) {
    return plat::gdi::IsContext(dc) ? MM_TEXT : 0;
}

BOOL WINAPI GetWindowOrgEx(HDC dc, POINT* origin) {
    if (!origin || !plat::gdi::IsContext(dc)) return FALSE;
    *origin = {0, 0};
    return TRUE;
}

int WINAPI SelectClipRgn(HDC dc, HRGN region) {
    if (region) return 0;
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    if (!context) return 0;
    context->state.clipped = false;
    return 2;  // SIMPLEREGION
}

}  // extern "C"
