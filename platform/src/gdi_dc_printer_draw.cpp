// Drawing on a printer's context: each application call becomes the drawing call the DDI
// device hands the renderer, in the surface's pixels (the viewport origin added, the context's
// clip rectangle or clip path as the clip). Taken: paths built between BeginPath and EndPath
// and filled, stroked or made the clip; polygons, ellipses and lines with the selected pen
// (cosmetic or geometric, its ends, joins and dashes) and brush (solid, hatched or a
// monochrome pattern); text runs of a TrueType face, or of a device font the driver offers
// under the name the font asks for, at any escapement; whole DIBs stretched with a raster
// operation or copied at their own size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "gdi_dc_internal.h"
#include "gdi_dc_printer_internal.h"
#include "gdi_rop.h"
#include "plat/gdi_ddi_device.h"
#include "win/errors.h"
#include "win/gdi_print.h"
#include "win/kernel_base.h"

namespace plat::dc {
namespace {

ddi::Colour Colour(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// What a drawing call needs from the context, copied out so that the call can be built and played
// without holding the context lock. It does not follow later changes: a pen selected after the
// copy was taken does not reach a call already under way.
struct Snapshot {
    State state;
    Pen pen;
    Brush brush;
    bool found = false;
};

// State, pen and brush are copied under one lock, so they belong to the same moment. A handle that
// names no context returns with found still false, and callers must test that before they use the
// rest. A pen or brush that cannot be found leaves its default-constructed value in the copy.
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

// A clip path wins over the clip rectangle, and with neither the default ClipData goes out. The
// path's ClipData is shared with the context rather than copied, so it must not be changed once it
// has been selected.
std::shared_ptr<const ddi::ClipData> ClipOf(const State& state) {
    if (state.clipPath) return state.clipPath;
    auto clip = std::make_shared<ddi::ClipData>();
    if (state.clipped) {
        clip->kind = ddi::ClipKind::kRect;
        // The rectangle goes in as it is stored, with no viewport origin added here, so state.clip
        // has to be in surface pixels already.
        clip->rect = {state.clip.left, state.clip.top, state.clip.right, state.clip.bottom};
    }
    return clip;
}

// Application coordinates to surface pixels. MM_TEXT is the one mapping mode accepted, so there is
// nothing to scale: with an origin of (10, 20) the point (5, 5) becomes (15, 25).
ddi::Point Device(const State& state, LONG x, LONG y) {
    return {x + state.origin.x, y + state.origin.y};
}

ddi::Pen PenOf(const Pen& p) {
    ddi::Pen pen;
    // A width of 0 is raised to one pixel, so the renderer is not handed a pen without width.
    pen.width = std::max(1, p.width);
    // Join and cap are compared after masking, and a value that is neither of the two named ones
    // becomes round, which is also GDI's zero value for both.
    pen.join = (p.join & PS_JOIN_MASK) == PS_JOIN_BEVEL   ? ddi::Join::kBevel
               : (p.join & PS_JOIN_MASK) == PS_JOIN_MITER ? ddi::Join::kMiter
                                                          : ddi::Join::kRound;
    pen.cap = (p.endCap & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE ? ddi::Cap::kSquare
              : (p.endCap & PS_ENDCAP_MASK) == PS_ENDCAP_FLAT ? ddi::Cap::kButt
                                                              : ddi::Cap::kRound;
    for (DWORD dash : p.dashes)
        pen.dashes.push_back(static_cast<int32_t>(dash));
    return pen;
}

// A monochrome pattern paints its 0 bits in the text colour and its 1 bits in the background
// colour, as GDI realizes such a brush.
ddi::Paint PaintOf(const Snapshot& s) {
    ddi::Paint paint;
    // The solid case, kept by a brush that neither branch below takes. A null brush does not need
    // a case here, since PlayShape drops the fill for it.
    paint.colour = Colour(s.brush.colour);
    if (s.brush.style == BS_HATCHED) {
        paint.kind = ddi::PaintKind::kHatch;
        paint.hatch = s.brush.hatch;
        paint.back = Colour(s.state.background);
    } else if (s.brush.style == BS_PATTERN && s.brush.pattern && s.brush.pattern->mono) {
        const Pattern& pattern = *s.brush.pattern;
        paint.kind = ddi::PaintKind::kPattern;
        paint.colour = Colour(s.state.text);
        paint.back = Colour(s.state.background);
        paint.width = pattern.width;
        paint.height = pattern.height;
        // Rows are packed at one bit a pixel and rounded up to whole bytes: a pattern 10 pixels
        // wide takes (10 + 7) / 8 = 2 bytes.
        const size_t rowBytes = (static_cast<size_t>(pattern.width) + 7) / 8;
        for (int y = 0; y < pattern.height; ++y) {
            std::vector<uint8_t> row(rowBytes, 0);
            // The leftmost pixel is the highest bit of its byte. Pixel 10 lands in row[1] as 0x80
            // >> 2 = 0x20.
            for (int x = 0; x < pattern.width; ++x)
                if (pattern.values[static_cast<size_t>(y) * pattern.width + x])
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            paint.rows.push_back(std::move(row));
        }
    }
    return paint;
}

// The path drawn with the selected pen and filled with the selected brush, as one call.
BOOL PlayShape(PrinterContext& printer, const Snapshot& s, ddi::PathData path, bool ellipse,
               bool stroke = true, bool fill = true) {
    // The caller's wish and the selected objects must both agree: a null pen cancels the stroke
    // and a null brush the fill. If nothing is left to draw, the call still counts as a success,
    // and the printer hears nothing.
    stroke = stroke && s.pen.style != PS_NULL;
    fill = fill && s.brush.style != BS_NULL;
    if (!stroke && !fill) return TRUE;
    const ddi::Pen pen = PenOf(s.pen);
    const ddi::Paint paint = PaintOf(s);
    const ddi::FillRule rule =
        s.state.polyFillMode == WINDING ? ddi::FillRule::kWinding : ddi::FillRule::kAlternate;
    ddi::DrawCall call;
    call.clip = ClipOf(s.state);
    // Fill and stroke travel as one call when both are wanted, rather than as two calls over the
    // same path. Exactly one branch runs, so the path can be moved in each.
    if (stroke && fill) {
        call.call =
            ddi::FillStrokeCall{paint, Colour(s.pen.colour), pen, rule, std::move(path), ellipse};
    } else if (stroke) {
        call.call = ddi::StrokeCall{Colour(s.pen.colour), pen, std::move(path), ellipse};
    } else {
        call.call = ddi::FillCall{paint, rule, std::move(path), ellipse};
    }
    PlayOnPrinter(printer, call);
    return TRUE;
}

// DIB rows are padded to a multiple of four bytes. A row of 10 pixels at 24 bits has 240 bits:
// (240 + 31) / 32 = 8 words, or 32 bytes, of which 30 hold pixels.
size_t DibRowBytes(LONG width, WORD bitsPixel) {
    return (static_cast<size_t>(width) * bitsPixel + 31) / 32 * 4;
}

}  // namespace

// Looks up the selected font's face name among the driver's device fonts and works out text
// metrics from the face's IFIMETRICS. False means that no device font serves, and PrinterTextOut
// then names the family instead. The lock covers just the copy of the LOGFONT, so the device is
// asked without it.
bool FindPrinterDeviceFont(HDC dc, PrinterContext& printer, PrinterDeviceFont* found) {
    LOGFONTW font{};
    {
        std::lock_guard lock(Lock());
        const Context* context = FindContext(dc);
        const Font* selected = context ? FindFont(context->state.font) : nullptr;
        if (!selected) return false;
        font = selected->logFont;
    }
    std::u16string name;
    // The length is bounded as well as the terminator tested, because a name may fill the whole
    // array.
    for (size_t i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
        name += font.lfFaceName[i];
    const ULONG face = printer.device->DeviceFace(name);
    const IFIMETRICS* ifi = face ? printer.device->DeviceFaceMetrics(face) : nullptr;
    // The em is the divisor of the scale below, so a face without a positive one cannot be used.
    if (!ifi || ifi->fwdUnitsPerEm <= 0) return false;
    const double units = ifi->fwdUnitsPerEm;
    const double ascent = ifi->fwdWinAscender, descent = ifi->fwdWinDescender;
    // A negative height is the em, a positive one the cell; 0 takes a default size.
    const LONG height = font.lfHeight == 0 ? -12 : font.lfHeight;
    // A height of -40 gives an em of 40 directly. A height of 50 is a cell: with 1000 units to the
    // em, an ascender of 900 and a descender of 350, the em is 50 * 1000 / 1250 = 40. Without a
    // usable cell the height itself serves as the em.
    const double em = height < 0             ? -static_cast<double>(height)
                      : ascent + descent > 0 ? height * units / (ascent + descent)
                                             : height;
    found->face = face;
    found->em = std::max<LONG>(1, std::lround(em));
    // The scale comes from the rounded em, so the metrics match the size that is really sent to
    // the device. An em of 40 over 1000 units is 0.04: ascent 900 becomes 36, descent 350 becomes
    // 14, the height 50 and the internal leading 10.
    const double scale = found->em / units;
    const auto scaled = [scale](double v) { return static_cast<LONG>(std::lround(v * scale)); };
    TEXTMETRICW& m = found->metrics;
    m = TEXTMETRICW{};
    m.tmAscent = scaled(ascent);
    m.tmDescent = scaled(descent);
    // Summed from the rounded parts rather than scaled by itself, so that height equals ascent
    // plus descent to the pixel.
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - found->em);
    m.tmExternalLeading = std::max<LONG>(0, scaled(ifi->fwdMacLineGap));
    m.tmAveCharWidth = scaled(ifi->fwdAveCharWidth);
    m.tmMaxCharWidth = scaled(ifi->fwdMaxCharInc);
    m.tmWeight = font.lfWeight == FW_DONTCARE ? ifi->usWinWeight : font.lfWeight;
    const LONG dpi = static_cast<LONG>(printer.device->Info().ulLogPixelsY);
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = dpi;
    m.tmFirstChar = ifi->wcFirstChar;
    m.tmLastChar = ifi->wcLastChar;
    m.tmDefaultChar = ifi->wcDefaultChar;
    m.tmBreakChar = ifi->wcBreakChar;
    m.tmItalic = font.lfItalic ? 1 : 0;
    m.tmUnderlined = font.lfUnderline ? 1 : 0;
    m.tmStruckOut = font.lfStrikeOut ? 1 : 0;
    const bool variable = (ifi->jWinPitchAndFamily & 0x03) != FIXED_PITCH;
    // TMPF_FIXED_PITCH means the opposite of its name: in TEXTMETRIC the bit is set for a
    // variable-pitch font. The upper four bits carry the family over unchanged.
    m.tmPitchAndFamily = static_cast<BYTE>((ifi->jWinPitchAndFamily & 0xF0) |
                                           (variable ? TMPF_FIXED_PITCH : 0) | TMPF_DEVICE);
    m.tmCharSet = ifi->jWinCharSet;
    const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
    found->name.clear();
    // dpwszFamilyName is a byte offset from the start of the IFIMETRICS, which is why the base is
    // a byte pointer. The text there ends with a zero, and it becomes the run's family name.
    for (const WCHAR* c = reinterpret_cast<const WCHAR*>(base + ifi->dpwszFamilyName); *c; ++c)
        found->name += *c;
    found->logFont = font;
    return true;
}

namespace {

// A run's weight, slant and angle, as the selected font asks for them.
void TakeStyle(const LOGFONTW& font, ddi::TextCall* call) {
    call->bold = font.lfWeight >= FW_SEMIBOLD;
    call->italic = font.lfItalic != 0;
    // Escapement comes in tenths of a degree and may be negative or exceed a full turn. The result
    // is a whole degree from 0 to 359: -900 gives -90 and then 270, 3650 gives 365 and then 5. A
    // fraction of a degree is dropped.
    call->angle = ((font.lfEscapement / 10) % 360 + 360) % 360;
}

// Measuring and drawing both build their run here, so the device is asked for advances with the
// same face, em and style that it later draws. Origin, colour, spacing and background are left for
// the caller to fill in.
ddi::TextCall DeviceRunOf(const PrinterDeviceFont& font, std::u16string_view text) {
    ddi::TextCall call;
    call.deviceFace = font.face;
    call.defaultChar = font.metrics.tmDefaultChar;
    call.height = font.em;
    call.family = font.name;
    call.text.assign(text);
    TakeStyle(font.logFont, &call);
    return call;
}

}  // namespace

bool PrinterDeviceTextWidth(PrinterContext& printer, const PrinterDeviceFont& font,
                            std::u16string_view text, LONG* width) {
    *width = 0;
    // An empty run has width 0 without asking the device. Since the width is cleared first, it is
    // also 0 when the device gives no advances.
    if (text.empty()) return true;
    std::vector<LONG> advances;
    if (!printer.device->DeviceAdvances(DeviceRunOf(font, text), &advances)) return false;
    for (LONG a : advances)
        *width += a;
    return true;
}

// Checks the options, measures what is needed, fills one TextCall and plays it under the context's
// clip. The font is a device face if the driver offers one, and a family name otherwise; either
// way the origin handed over is the start of the baseline, not the application's reference point.
BOOL PrinterTextOut(HDC dc, PrinterContext& printer, int x, int y, UINT options, const RECT* rect,
                    LPCWSTR text, UINT count, const INT* dx) {
    // Advances that differ from glyph to glyph and clipping rectangles are not taken on a
    // printer here; one advance for every glyph is the run's spacing.
    const bool uneven = dx && std::any_of(dx, dx + count, [&](INT d) { return d != dx[0]; });
    if (uneven || (dx && dx[0] <= 0) || (options & ETO_CLIPPED) ||
        ((options & ETO_OPAQUE) && !rect)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (count == 0) return TRUE;
    TEXTMETRICW metrics{};
    LOGFONTW font{};
    SIZE extent{};
    const HGDIOBJ selected = GetCurrentObject(dc, OBJ_FONT);
    if (!GetTextMetricsW(dc, &metrics) || !selected ||
        GetObjectW(selected, sizeof font, &font) != static_cast<int>(sizeof font))
        return FALSE;
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    // The run's extent places a centred or right-aligned run and sizes the background of an
    // opaque one; measuring it costs a pass over the run's glyphs, which a left-aligned run on
    // a transparent background never uses.
    const UINT align = s.state.textAlign;
    const bool placedByExtent = (align & TA_CENTER) == TA_CENTER || (align & TA_RIGHT);
    if ((placedByExtent || s.state.bkMode == OPAQUE) &&
        !GetTextExtentPoint32W(dc, text, static_cast<int>(count), &extent))
        return FALSE;
    ddi::TextCall call;
    PrinterDeviceFont device;
    if (FindPrinterDeviceFont(dc, printer, &device)) {
        call = DeviceRunOf(device, std::u16string_view(text, count));
    } else {
        // The cell height less the internal leading is the em, the same measure a device run
        // carries: 50 - 10 = 40.
        call.height = metrics.tmHeight - metrics.tmInternalLeading;
        call.family = font.lfFaceName;
        // The font may have been chosen without a face name. The run needs one, so the context is
        // asked which face it settled on.
        if (call.family.empty()) {
            WCHAR face[LF_FACESIZE] = {};
            GetTextFaceW(dc, LF_FACESIZE, face);
            call.family = face;
        }
        call.text.assign(text, count);
        TakeStyle(font, &call);
    }
    call.colour = Colour(s.state.text);
    // The reference point moves to the baseline's start along the turned run: along it by the
    // horizontal alignment, across it by the vertical one.
    const double a = call.angle * 3.14159265358979323846 / 180.0;
    // Unit vectors along the run and down across it. Surface y grows downwards while the angle
    // turns counter-clockwise, hence the minus: at 90 degrees along is (0, -1), up the page, and
    // down is (1, 0), to the right.
    const double alongX = std::cos(a), alongY = -std::sin(a);
    const double downX = std::sin(a), downY = std::cos(a);
    double along = 0, down = 0;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the full value must be compared, and
    // before the right-aligned case; otherwise a centred run would shift by its whole width.
    if ((align & TA_CENTER) == TA_CENTER)
        along = -extent.cx / 2.0;
    else if (align & TA_RIGHT)
        along = -extent.cx;
    // TA_BASELINE (24) likewise contains TA_BOTTOM (8) and has to be tested first. With neither
    // set the reference point is the top of the cell, and the baseline lies one ascent below it.
    if ((align & TA_BASELINE) == TA_BASELINE)
        down = 0;
    else if (align & TA_BOTTOM)
        down = -metrics.tmDescent;
    else
        down = metrics.tmAscent;
    const ddi::Point at = Device(s.state, x, y);
    // For a reference point of (100, 200), top and right alignment, extent 80 and ascent 36, along
    // is -80 and down is 36. Unturned, the origin is (100 - 80, 200 + 36) = (20, 236); at 90
    // degrees it is (100 + 36, 200 + 80) = (136, 280).
    call.origin = {static_cast<int32_t>(std::lround(at.x + along * alongX + down * downX)),
                   static_cast<int32_t>(std::lround(at.y + along * alongY + down * downY))};
    // The checks at the top made sure that all advances are equal and positive, so the first
    // stands for the whole run.
    if (dx) call.spacing = dx[0];
    if (options & ETO_OPAQUE) {
        call.opaque = true;
        call.opaqueColour = Colour(s.state.background);
        // The application's rectangle is in its own coordinates and is shifted like a point. It
        // takes precedence over the background mode, whose rectangle is worked out only without
        // ETO_OPAQUE.
        const ddi::Point from = Device(s.state, rect->left, rect->top);
        const ddi::Point to = Device(s.state, rect->right, rect->bottom);
        call.opaqueRect = {from.x, from.y, to.x, to.y};
    } else if (s.state.bkMode == OPAQUE && call.angle == 0) {
        call.opaque = true;
        call.opaqueColour = Colour(s.state.background);
        // The origin already includes the alignment, so the box is measured from it. With origin
        // (20, 236), ascent 36, height 50 and extent 80 it runs from (20, 200) to (100, 250). The
        // box is upright and so is made just for a run at angle 0.
        const int32_t left = call.origin.x, top = call.origin.y - metrics.tmAscent;
        call.opaqueRect = {left, top, left + extent.cx, top + metrics.tmHeight};
    }
    ddi::DrawCall draw;
    draw.clip = ClipOf(s.state);
    draw.call = std::move(call);
    PlayOnPrinter(printer, draw);
    return TRUE;
}

// One move, a line to each further point and a close step, which supplies the last edge; the
// caller need not repeat the first point.
BOOL PrinterPolygon(HDC dc, PrinterContext& printer, const POINT* points, int count) {
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    ddi::PathData path;
    for (int i = 0; i < count; ++i) {
        ddi::PathStep step;
        step.kind = i == 0 ? ddi::Segment::kMove : ddi::Segment::kLine;
        step.points[0] = Device(s.state, points[i].x, points[i].y);
        path.steps.push_back(step);
    }
    path.steps.push_back({ddi::Segment::kClose, {}});
    return PlayShape(printer, s, std::move(path), false);
}

// Four Bézier quarters round the box, as GDI flattens an ellipse for a driver.
BOOL PrinterEllipse(HDC dc, PrinterContext& printer, int left, int top, int right, int bottom) {
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    // The corners may come in either order. Sorting them keeps the radii positive, and a box less
    // than two pixels wide or high then succeeds without drawing.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2) return TRUE;
    const ddi::Point c0 = Device(s.state, left, top);
    // The centre stays a double because a box of odd size has it on a half pixel. Rounding waits
    // until the finished points, so the error does not build up.
    const double cx = c0.x + (right - left) / 2.0, cy = c0.y + (bottom - top) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // The usual factor for drawing a quarter circle with one cubic Bézier: each control point lies
    // this share of the radius from the quarter's end. A radius of 100 puts it about 55 pixels
    // away.
    constexpr double kKappa = 0.5522847498;
    const auto p = [](double x, double y) {
        return ddi::Point{static_cast<int32_t>(std::lround(x)),
                          static_cast<int32_t>(std::lround(y))};
    };
    const double kx = rx * kKappa, ky = ry * kKappa;
    ddi::PathData path;
    // The outline starts at the rightmost point and goes through top, left and bottom back to the
    // start. Each curve begins where the last one ended, so the order of the four steps matters.
    path.steps.push_back({ddi::Segment::kMove, {p(cx + rx, cy)}});
    path.steps.push_back(
        {ddi::Segment::kBezier, {p(cx + rx, cy - ky), p(cx + kx, cy - ry), p(cx, cy - ry)}});
    path.steps.push_back(
        {ddi::Segment::kBezier, {p(cx - kx, cy - ry), p(cx - rx, cy - ky), p(cx - rx, cy)}});
    path.steps.push_back(
        {ddi::Segment::kBezier, {p(cx - rx, cy + ky), p(cx - kx, cy + ry), p(cx, cy + ry)}});
    path.steps.push_back(
        {ddi::Segment::kBezier, {p(cx + kx, cy + ry), p(cx + rx, cy + ky), p(cx + rx, cy)}});
    path.steps.push_back({ddi::Segment::kClose, {}});
    // The last argument marks the path as an ellipse in the call; the other users of PlayShape
    // pass false.
    return PlayShape(printer, s, std::move(path), true);
}

namespace {

// The pixel format a DIB's colour masks describe: 16 bits as 5-5-5 or 5-6-5, 32 bits as
// blue, green and red bytes; false for any other.
bool DibMasks(const BITMAPINFO* info, bool* masks565) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    *masks565 = false;
    // Without BI_BITFIELDS there are no masks to read, and a 16-bit DIB counts as 5-5-5.
    if (h.biCompression != BI_BITFIELDS) return true;
    DWORD masks[3];
    std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + h.biSize, sizeof masks);
    if (h.biBitCount == 16) {
        *masks565 = masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
        return *masks565 || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F);
    }
    return h.biBitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
}

}  // namespace

// The whole DIB, in its own format, stretched to the destination with the raster operation (a
// solid brush selected goes with one that uses the brush); parts of a DIB, mirrored copies,
// palette-index colours and patterned brushes are not taken on a printer here.
int PrinterStretchDIBits(HDC dc, PrinterContext& printer, int x, int y, int width, int height,
                         int xSource, int ySource, int widthSource, int heightSource,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                         bool copyBits) {
    // Bit count, dimensions and compression are used below without a range check, and neither
    // pointer is tested. The caller must have validated them, as SetDIBitsToDevice does.
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bool masks565 = false;
    // The source rectangle has to match the DIB exactly, because the rows are sent whole and the
    // source position is not passed on.
    if (usage != DIB_RGB_COLORS || xSource != 0 || ySource != 0 || widthSource != h.biWidth ||
        heightSource != rows || width <= 0 || height <= 0 || !DibMasks(info, &masks565)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Snapshot s = Take(dc);
    if (!s.found) return 0;
    ddi::BitmapCall call;
    call.bitsPerPixel = h.biBitCount;
    call.width = h.biWidth;
    const BYTE code = static_cast<BYTE>(rop >> 16);
    // A ROP4 holds one ROP3 code for each value of a mask. Repeating the code makes both alike, so
    // no mask is needed: SRCCOPY, 0x00CC0020, gives the code 0xCC and the ROP4 0xCCCC.
    call.rop4 = static_cast<uint16_t>(code << 8 | code);
    call.copyBits = copyBits;
    call.masks565 = masks565;
    // The brush matters just when the operation's result depends on the pattern. Then a null brush
    // goes on without one, and a brush that is neither solid nor null is refused.
    if (gdi::ReadsPattern(code) && s.brush.style != BS_NULL) {
        if (s.brush.style != BS_SOLID) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        call.hasBrush = true;
        call.brush = Colour(s.brush.colour);
    }
    const ddi::Point at = Device(s.state, x, y);
    call.destination = {at.x, at.y, at.x + width, at.y + height};
    if (h.biBitCount <= 8) {
        const unsigned full = 1u << h.biBitCount;
        // A biClrUsed of 0 means a full table, and a count above the format's limit is cut to it:
        // a 4-bit DIB has at most 16 entries, whatever the header says.
        const unsigned used = h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
        const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
        // Table entries are four bytes in the order blue, green, red, reserved, so the indexes run
        // backwards to give red, green, blue.
        for (unsigned i = 0; i < used; ++i)
            call.palette.push_back({table[i * 4 + 2], table[i * 4 + 1], table[i * 4]});
        // Indexes beyond a short table show its first colour.
        call.palette.resize(full, call.palette.empty() ? ddi::Colour{} : call.palette[0]);
    }
    const size_t stride = DibRowBytes(h.biWidth, h.biBitCount);
    // Rows are found by the padded stride but copied without the padding. A 1-bit row of 100
    // pixels is 16 bytes apart from the next and sends 13.
    const size_t used = (static_cast<size_t>(h.biWidth) * h.biBitCount + 7) / 8;
    const auto* base = static_cast<const BYTE*>(bits);
    for (LONG r = 0; r < rows; ++r) {
        // Rows go top-down; a bottom-up DIB holds its last row first.
        const LONG from = h.biHeight < 0 ? r : rows - 1 - r;
        const BYTE* row = base + static_cast<size_t>(from) * stride;
        call.rows.emplace_back(row, row + used);
    }
    ddi::DrawCall draw;
    draw.clip = ClipOf(s.state);
    draw.call = std::move(call);
    PlayOnPrinter(printer, draw);
    return static_cast<int>(rows);
}

// Outside a path there is nothing to send. Inside one, the step keeps its default kind, which
// serves as the move; the default kind of a PathStep must therefore stay the move. The context's
// current point is not written here.
BOOL PrinterMoveTo(HDC dc, PrinterContext& printer, int x, int y) {
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    if (printer.pathOpen) {
        ddi::PathStep step;
        step.points[0] = Device(s.state, x, y);
        printer.path.steps.push_back(step);
    }
    return TRUE;
}

// While a path is open the line is recorded and nothing is drawn; otherwise it is stroked at once
// from the current point. The current point is read here but not moved.
BOOL PrinterLineTo(HDC dc, PrinterContext& printer, int x, int y) {
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    ddi::PathStep to;
    to.kind = ddi::Segment::kLine;
    to.points[0] = Device(s.state, x, y);
    if (printer.pathOpen) {
        // A path's first line starts from the current point, as a figure of its own.
        if (printer.path.steps.empty()) {
            ddi::PathStep from;
            from.points[0] = Device(s.state, s.state.current.x, s.state.current.y);
            printer.path.steps.push_back(from);
        }
        printer.path.steps.push_back(to);
        return TRUE;
    }
    ddi::PathData line;
    line.steps.push_back(
        {ddi::Segment::kMove, {Device(s.state, s.state.current.x, s.state.current.y)}});
    line.steps.push_back(to);
    // Stroke without fill, since a single line encloses no area.
    return PlayShape(printer, s, std::move(line), false, true, false);
}

}  // namespace plat::dc

using namespace plat::dc;

namespace {

// The printer's context of a path call; null (the error set) for a context that is none.
std::shared_ptr<PrinterContext> PathPrinter(HDC dc) {
    auto printer = FindPrinterContext(dc);
    // The two errors tell a context that exists but is no printer's from a handle that is no
    // context at all.
    if (!printer)
        SetLastError(plat::gdi::IsContext(dc) ? ERROR_CALL_NOT_IMPLEMENTED : ERROR_INVALID_HANDLE);
    return printer;
}

// The ended path, taken out of the context for the call that uses it; an open path, no path
// or one without a line or curve answers false.
bool TakePath(PrinterContext& printer, plat::ddi::PathData* path) {
    if (printer.pathOpen || !printer.pathEnded) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return false;
    }
    // The path is used up at this point, even if the check below then finds nothing to draw in it.
    // A second call needs a new BeginPath and EndPath.
    printer.pathEnded = false;
    *path = std::move(printer.path);
    // A moved-from path has no defined content, so it is emptied explicitly.
    printer.path = {};
    return std::any_of(path->steps.begin(), path->steps.end(), [](const plat::ddi::PathStep& s) {
        return s.kind == plat::ddi::Segment::kLine || s.kind == plat::ddi::Segment::kBezier;
    });
}

// The points were turned into surface pixels as the path was built, so a later change of origin
// does not move them. Pen, brush, fill mode and clip are read now and are those of the moment of
// drawing.
BOOL UsePath(HDC dc, bool stroke, bool fill) {
    auto printer = PathPrinter(dc);
    plat::ddi::PathData path;
    if (!printer || !TakePath(*printer, &path)) return FALSE;
    const Snapshot s = Take(dc);
    return s.found && PlayShape(*printer, s, std::move(path), false, stroke, fill);
}

}  // namespace

extern "C" {

// The previous mode is the return value, and it can only have been MM_TEXT, as no other is
// accepted. 0 reports a failure.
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

// Starts over: a path still open, or ended but not yet used, is dropped. The order is BeginPath,
// the figures, EndPath, then one call that uses the path.
BOOL WINAPI BeginPath(HDC dc) {
    auto printer = PathPrinter(dc);
    if (!printer) return FALSE;
    printer->path = {};
    printer->pathOpen = true;
    printer->pathEnded = false;
    return TRUE;
}

BOOL WINAPI EndPath(HDC dc) {
    auto printer = PathPrinter(dc);
    if (!printer || !printer->pathOpen) {
        if (printer) SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    printer->pathOpen = false;
    printer->pathEnded = true;
    return TRUE;
}

BOOL WINAPI CloseFigure(HDC dc) {
    auto printer = PathPrinter(dc);
    // A close step needs a figure before it, so an empty path is refused.
    if (!printer || !printer->pathOpen || printer->path.steps.empty()) {
        if (printer) SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    printer->path.steps.push_back({plat::ddi::Segment::kClose, {}});
    return TRUE;
}

BOOL WINAPI PolyBezierTo(HDC dc, const POINT* points, DWORD count) {
    auto printer = PathPrinter(dc);
    if (!printer) return FALSE;
    // Each curve takes three points, two controls and an end, and starts where the path stands.
    // Six points make two curves; a count of four is an error and adds nothing.
    if (!points || count == 0 || count % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Outside a path the curves are not drawn here: only a path takes them on a printer.
    if (!printer->pathOpen) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    const Snapshot s = Take(dc);
    if (!s.found) return FALSE;
    // As with a first line, the figure needs a start before its first curve, and the current point
    // provides it.
    if (printer->path.steps.empty()) {
        plat::ddi::PathStep from;
        from.points[0] = Device(s.state, s.state.current.x, s.state.current.y);
        printer->path.steps.push_back(from);
    }
    for (DWORD i = 0; i < count; i += 3) {
        plat::ddi::PathStep curve;
        curve.kind = plat::ddi::Segment::kBezier;
        for (DWORD k = 0; k < 3; ++k)
            curve.points[k] = Device(s.state, points[i + k].x, points[i + k].y);
        printer->path.steps.push_back(curve);
    }
    // Take locked and released on its own, so the context is looked up again here and may be gone
    // by now. The point is stored in the application's coordinates, without the origin, because it
    // is shifted again on each use.
    std::lock_guard lock(Lock());
    if (Context* context = FindContext(dc)) context->state.current = points[count - 1];
    return TRUE;
}

BOOL WINAPI FillPath(HDC dc) {
    return UsePath(dc, false, true);
}

BOOL WINAPI StrokePath(HDC dc) {
    return UsePath(dc, true, false);
}

// Both in one call: FillPath followed by StrokePath would not do, as the first uses up the path.
BOOL WINAPI StrokeAndFillPath(HDC dc) {
    return UsePath(dc, true, true);
}

BOOL WINAPI SelectClipPath(HDC dc, int mode) {
    auto printer = PathPrinter(dc);
    if (!printer) return FALSE;
    // Checked before the path is taken, so a refused mode leaves the ended path available.
    if (mode != RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A new object is filled rather than the selected one changed, since a drawing call may still
    // share the old clip.
    auto clip = std::make_shared<plat::ddi::ClipData>();
    if (!TakePath(*printer, &clip->path)) return FALSE;
    clip->kind = plat::ddi::ClipKind::kPath;
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    if (!context) return FALSE;
    // The path replaces the rectangle instead of being intersected with it.
    context->state.clipped = false;
    context->state.clipPath = std::move(clip);
    return TRUE;
}

int WINAPI SetPolyFillMode(HDC dc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    // The answer is the mode that was set before, or 0 if there is no such context.
    return context ? std::exchange(context->state.polyFillMode, mode) : 0;
}

int WINAPI GetPolyFillMode(HDC dc) {
    std::lock_guard lock(Lock());
    const Context* context = FindContext(dc);
    return context ? context->state.polyFillMode : 0;
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                         const DWORD* styles) {
    const DWORD kind = style & PS_STYLE_MASK;
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    const bool user = kind == PS_USERSTYLE;
    // A cosmetic pen is one pixel wide; user styles need their entries, others none.
    if (!brush || brush->lbStyle != BS_SOLID || (kind != PS_SOLID && !user) ||
        (!geometric && width != 1) || width == 0 || (user != (styleCount > 0)) || styleCount > 16 ||
        (styleCount && !styles) ||
        ((style & PS_TYPE_MASK) != PS_GEOMETRIC && (style & PS_TYPE_MASK) != PS_COSMETIC)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The pen is made as a plain solid one and refined afterwards; a user style survives as the
    // dash list alone, which PenOf later copies into the device's pen.
    const HPEN pen = CreatePen(PS_SOLID, static_cast<int>(width), brush->lbColor);
    if (!pen) return nullptr;
    std::lock_guard lock(Lock());
    if (auto* object = const_cast<Pen*>(FindPen(pen))) {
        // A cosmetic pen keeps the cap and join that CreatePen gave it, whatever its style bits
        // say.
        if (geometric) {
            object->endCap = style & PS_ENDCAP_MASK;
            object->join = style & PS_JOIN_MASK;
        }
        object->dashes.assign(styles, styles + styleCount);
    }
    return pen;
}

int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSource,
                             int ySource, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage) {
    auto printer = FindPrinterContext(dc);
    if (!printer || !bits || !info || startScan != 0) {
        SetLastError(printer ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const WORD b = h.biBitCount;
    // These limits are what PrinterStretchDIBits relies on: a known bit count for the row
    // arithmetic, positive dimensions, and masks just where the format can have them.
    const bool format =
        h.biSize >= sizeof(BITMAPINFOHEADER) && h.biWidth > 0 && h.biWidth <= 0x8000 && rows > 0 &&
        rows <= 0x8000 && (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) &&
        (h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (b == 16 || b == 32)));
    // The DIB must come in one piece, with all its rows in this call. The bound on width and
    // height also keeps their casts to int positive.
    if (!format || static_cast<LONG>(lines) != rows || width > 0x8000 || height > 0x8000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Width and height are given as both source and destination, which makes the copy one to one.
    // They must equal the DIB's own size, or the call is refused there with 0; on success the row
    // count comes back.
    return PrinterStretchDIBits(dc, *printer, x, y, static_cast<int>(width),
                                static_cast<int>(height), xSource, ySource, static_cast<int>(width),
                                static_cast<int>(height), bits, info, usage, SRCCOPY, true);
}

}  // extern "C"
