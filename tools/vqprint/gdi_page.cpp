// Each kind of description line becomes the calls an application makes for it. Paths are
// built between BeginPath and EndPath and used by FillPath, StrokePath or StrokeAndFillPath
// (an ellipse by Ellipse, which GDI marks as one); pens come from ExtCreatePen, brushes from
// CreateSolidBrush, CreateHatchBrush or CreatePatternBrush of a monochrome bitmap, whose 0 bits
// take the text colour and 1 bits the background; text from a font of the family made for the
// run and ExtTextOutW on the baseline; bitmaps from StretchDIBits, or SetDIBitsToDevice for a
// copy at their own size. Every object made is deleted once the call is done.
#include "gdi_page.h"

#include <algorithm>
#include <cstring>
#include <variant>
#include <vector>

#include <windows.h>

#include "win/gdi_print.h"

namespace {

using namespace plat::host;

// A COLORREF keeps red in its low byte, so pure red is 0x000000FF; the colour table in Bitmap has
// the opposite order, blue first.
COLORREF Ref(const Colour& c) {
    return RGB(c.red, c.green, c.blue);
}

// A GDI object selected for one call: the previous one comes back and the new one goes.
class Selected {
  public:
    // A null object, from a creation that failed, selects nothing and leaves Ok() false, so
    // callers can pass a creation call's result directly.
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object) {
        previous_ = object_ ? SelectObject(dc_, object_) : nullptr;
    }
    // The old object goes back first, because GDI does not delete an object that is still selected
    // in a context. Stock objects pass through here as well; DeleteObject does them no harm.
    ~Selected() {
        if (previous_) SelectObject(dc_, previous_);
        if (object_) DeleteObject(object_);
    }
    // A copy would restore and delete the same object a second time.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
    bool Ok() const { return object_ && previous_; }

  private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ previous_ = nullptr;
};

// Leaves the finished path in the context for the caller's next call, which uses it up: a fill or
// stroke in Shape, or SelectClipPath in SetClip.
bool BuildPath(HDC dc, const PathData& path) {
    if (!BeginPath(dc)) return false;
    for (const PathStep& step : path.steps) {
        const Point& p = step.points[0];
        bool ok = true;
        switch (step.kind) {
            case Segment::kMove:
                ok = MoveToEx(dc, p.x, p.y, nullptr);
                break;
            case Segment::kLine:
                ok = LineTo(dc, p.x, p.y);
                break;
            case Segment::kBezier: {
                // PolyBezierTo starts at the current position, so a curve needs only its two
                // control points and its end, and an earlier step must have set the position.
                POINT points[3];
                for (int i = 0; i < 3; ++i)
                    points[i] = {step.points[i].x, step.points[i].y};
                ok = PolyBezierTo(dc, points, 3);
                break;
            }
            case Segment::kClose:
                ok = CloseFigure(dc);
                break;
        }
        if (!ok) {
            // Closes the bracket on failure too; left open, it would collect later drawing calls
            // into the path instead of drawing them.
            EndPath(dc);
            return false;
        }
    }
    return EndPath(dc);
}

// The box of an ellipse's path, which the reader built from that box.
RECT EllipseBox(const PathData& path) {
    // Starts as an empty box at the first point, so the path must have at least one step, and
    // grows with each point: from (100,25), a curve through (100,39), (78,50) and (50,50) moves
    // left to 50 and bottom to 50. Control points count as well, so for other paths the box could
    // be larger than the curve.
    RECT box{path.steps[0].points[0].x, path.steps[0].points[0].y, path.steps[0].points[0].x,
             path.steps[0].points[0].y};
    for (const PathStep& step : path.steps) {
        // A close adds no point of its own.
        if (step.kind == Segment::kClose) continue;
        const int n = step.kind == Segment::kBezier ? 3 : 1;
        for (int i = 0; i < n; ++i) {
            box.left = std::min<LONG>(box.left, step.points[i].x);
            box.top = std::min<LONG>(box.top, step.points[i].y);
            box.right = std::max<LONG>(box.right, step.points[i].x);
            box.bottom = std::max<LONG>(box.bottom, step.points[i].y);
        }
    }
    return box;
}

// Pens wider than 1 are geometric and carry a join and a cap; others are cosmetic, for which those
// styles do not apply. A pen of width 3 without dashes gets PS_GEOMETRIC, its join, its cap and
// PS_SOLID.
HPEN MakePen(const Colour& colour, const Pen& pen) {
    // Both tables are indexed by the enumeration's value, so their order must follow that of the
    // join and cap enumerations.
    static constexpr DWORD kJoins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    static constexpr DWORD kCaps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    const LOGBRUSH brush{BS_SOLID, Ref(colour), 0};
    const bool geometric = pen.width > 1;
    // Copied because ExtCreatePen reads the dash lengths as DWORDs. Without dashes, the count must
    // be 0 and the pointer null.
    std::vector<DWORD> dashes(pen.dashes.begin(), pen.dashes.end());
    DWORD style = (geometric ? PS_GEOMETRIC | kJoins[static_cast<int>(pen.join)] |
                                   kCaps[static_cast<int>(pen.cap)]
                             : PS_COSMETIC) |
                  (dashes.empty() ? PS_SOLID : PS_USERSTYLE);
    return ExtCreatePen(style, static_cast<DWORD>(pen.width), &brush,
                        static_cast<DWORD>(dashes.size()),
                        dashes.empty() ? nullptr : dashes.data());
}

// A paint's brush; a pattern's colours go into the context's text and background colours.
HBRUSH MakeBrush(HDC dc, const Paint& paint) {
    switch (paint.kind) {
        case PaintKind::kSolid:
            return CreateSolidBrush(Ref(paint.colour));
        case PaintKind::kHatch:
            // The gaps between hatch lines take the background colour only in OPAQUE mode. Both
            // settings must last until the shape is drawn; Play's RestoreDC takes them back.
            SetBkColor(dc, Ref(paint.back));
            SetBkMode(dc, OPAQUE);
            return CreateHatchBrush(paint.hatch, Ref(paint.colour));
        case PaintKind::kPattern: {
            // CreateBitmap's rows are whole 16-bit words.
            const size_t rowBytes = (static_cast<size_t>(paint.width) + 15) / 16 * 2;
            std::vector<BYTE> bits(rowBytes * static_cast<size_t>(paint.height), 0);
            for (int y = 0; y < paint.height; ++y)
                std::copy(paint.rows[y].begin(), paint.rows[y].end(), bits.begin() + y * rowBytes);
            const HBITMAP bitmap = CreateBitmap(paint.width, paint.height, 1, 1, bits.data());
            if (!bitmap) return nullptr;
            // A monochrome pattern has no colours of its own: GDI takes them from the context when
            // the brush paints, not when it is created.
            SetTextColor(dc, Ref(paint.colour));
            SetBkColor(dc, Ref(paint.back));
            const HBRUSH brush = CreatePatternBrush(bitmap);
            // The brush keeps its own copy of the pattern, so the bitmap can go at once.
            DeleteObject(bitmap);
            return brush;
        }
    }
    return nullptr;
}

// Draws a fill, an outline or both: a null `paint` leaves out the fill and a null `stroke` the
// outline. `pen` must be given whenever `stroke` is.
bool Shape(HDC dc, const PathData& path, bool ellipse, FillRule rule, const Paint* paint,
           const Colour* stroke, const Pen* pen) {
    // The null brush keeps Ellipse from filling with whatever brush the context held before; the
    // null pen below does the same for the outline.
    Selected brush(
        dc, paint ? static_cast<HGDIOBJ>(MakeBrush(dc, *paint)) : GetStockObject(NULL_BRUSH));
    Selected penObject(
        dc, stroke ? static_cast<HGDIOBJ>(MakePen(*stroke, *pen)) : GetStockObject(NULL_PEN));
    if ((paint && !brush.Ok()) || (stroke && !penObject.Ok())) return false;
    SetPolyFillMode(dc, rule == FillRule::kWinding ? WINDING : ALTERNATE);
    // Ellipse fills and outlines in one call with the selected brush and pen, so no path is built.
    if (ellipse) {
        const RECT box = EllipseBox(path);
        return Ellipse(dc, box.left, box.top, box.right, box.bottom);
    }
    if (!BuildPath(dc, path)) return false;
    // FillPath and StrokePath each discard the path, so doing both takes this single call.
    if (paint && stroke) return StrokeAndFillPath(dc);
    return paint ? FillPath(dc) : StrokePath(dc);
}

GdiPlay Text(HDC dc, const TextCall& t) {
    // The family must leave room for the terminator in lfFaceName, so the longest that fits has
    // LF_FACESIZE - 1 = 31 characters.
    if (t.deviceFace != 0 || t.bitmapFont || t.scalePercent != 100 || t.shearPercent != 0 ||
        !t.extra.empty() || t.family.size() >= LF_FACESIZE)
        return GdiPlay::kNoEquivalent;
    // Zeroed, which also ends the face name, as the copy below adds no terminator.
    LOGFONTW font{};
    font.lfHeight = -t.height;  // the em, not the cell
    // GDI counts in tenths of a degree, so 90 becomes 900. Escapement turns the line and
    // orientation the characters; equal values keep the characters upright on their baseline.
    font.lfEscapement = font.lfOrientation = t.angle * 10;
    font.lfWeight = t.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = t.italic ? 1 : 0;
    std::copy(t.family.begin(), t.family.end(), font.lfFaceName);
    Selected selected(dc, CreateFontIndirectW(&font));
    if (!selected.Ok()) return GdiPlay::kFailed;
    SetTextColor(dc, Ref(t.colour));
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    // Leaves the page visible between the strokes of the characters; ETO_OPAQUE still fills its
    // rectangle in this mode.
    SetBkMode(dc, TRANSPARENT);
    RECT opaque{};
    UINT options = 0;
    if (t.opaque) {
        options |= ETO_OPAQUE;
        opaque = {t.opaqueRect.left, t.opaqueRect.top, t.opaqueRect.right, t.opaqueRect.bottom};
        SetBkColor(dc, Ref(t.opaqueColour));
    }
    // With a spacing, each character advances by the same amount: 50 and "abc" give {50, 50, 50}.
    // A spacing of 0 leaves the list empty, and the null passed below selects the font's own
    // widths.
    const std::vector<INT> advances(t.spacing ? t.text.size() : 0, t.spacing);
    return ExtTextOutW(dc, t.origin.x, t.origin.y, options, t.opaque ? &opaque : nullptr,
                       t.text.c_str(), static_cast<UINT>(t.text.size()),
                       advances.empty() ? nullptr : advances.data())
               ? GdiPlay::kDrawn
               : GdiPlay::kFailed;
}

GdiPlay Bitmap(HDC dc, const BitmapCall& b) {
    // The two bytes are the raster operations for the two sides of a mask. Without a mask only one
    // can apply, so they must agree: 0xCCCC goes on as 0xCC, while 0xAACC is refused.
    const BYTE low = static_cast<BYTE>(b.rop4), high = static_cast<BYTE>(b.rop4 >> 8);
    if (!b.mask.empty() || low != high) return GdiPlay::kNoEquivalent;
    // The header, then the masks or the colour table.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = b.width;
    header->biHeight = -static_cast<LONG>(b.rows.size());  // top-down, as the rows are
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(b.bitsPerPixel);
    header->biCompression = BI_RGB;
    BYTE* table = info.data() + sizeof(BITMAPINFOHEADER);
    // At 16 bits BI_RGB means 5-5-5, so 5-6-5 pixels need their masks spelled out. The masks lie
    // where the colour table would start, so such a bitmap must come without a palette.
    if (b.bitsPerPixel == 16 && b.masks565) {
        header->biCompression = BI_BITFIELDS;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(table, masks, sizeof masks);
    }
    header->biClrUsed = static_cast<DWORD>(b.palette.size());
    // Table entries are RGBQUADs: blue, green, red and a reserved byte that stays 0.
    for (size_t i = 0; i < b.palette.size(); ++i) {
        table[i * 4] = b.palette[i].blue;
        table[i * 4 + 1] = b.palette[i].green;
        table[i * 4 + 2] = b.palette[i].red;
    }
    // DIB rows are whole 32-bit words.
    const size_t stride = (static_cast<size_t>(b.width) * b.bitsPerPixel + 31) / 32 * 4;
    std::vector<BYTE> bits(stride * b.rows.size(), 0);
    for (size_t r = 0; r < b.rows.size(); ++r)
        std::copy(b.rows[r].begin(), b.rows[r].end(), bits.begin() + r * stride);
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
    const int rows = static_cast<int>(b.rows.size());
    const int width = b.destination.right - b.destination.left;
    const int height = b.destination.bottom - b.destination.top;
    // This call takes neither a raster operation nor a brush, so both are left unused here. It
    // returns the number of scan lines set, hence the comparison with `rows`.
    if (b.copyBits) {
        return SetDIBitsToDevice(dc, b.destination.left, b.destination.top,
                                 static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                 static_cast<UINT>(rows), bits.data(), bitmapInfo,
                                 DIB_RGB_COLORS) == rows
                   ? GdiPlay::kDrawn
                   : GdiPlay::kFailed;
    }
    // Raster operations that combine a pattern with the bitmap read the selected brush.
    Selected brush(dc, b.hasBrush ? static_cast<HGDIOBJ>(CreateSolidBrush(Ref(b.brush)))
                                  : GetStockObject(NULL_BRUSH));
    if (!brush.Ok()) return GdiPlay::kFailed;
    // GDI expects the operation's index in the third byte, so 0xCC becomes 0x00CC0000.
    const DWORD rop = static_cast<DWORD>(low) << 16;
    return StretchDIBits(dc, b.destination.left, b.destination.top, width, height, 0, 0, b.width,
                         rows, bits.data(), bitmapInfo, DIB_RGB_COLORS, rop) == rows
               ? GdiPlay::kDrawn
               : GdiPlay::kFailed;
}

}  // namespace

bool GdiPainter::SetClip(const std::shared_ptr<const ClipData>& clip) {
    // Compares the pointers, not the contents: lines sharing one clip object set it once, while an
    // equal clip in another object is set again.
    if (clip == clip_) return true;
    clip_ = clip;
    // Removes the old clip first, because IntersectClipRect can only narrow the one in force.
    SelectClipRgn(dc_, nullptr);
    switch (clip->kind) {
        case ClipKind::kNone:
            return true;
        case ClipKind::kRect:
            // Zero is the error value; an empty intersection has a code of its own and counts as
            // success, with nothing visible.
            return IntersectClipRect(dc_, clip->rect.left, clip->rect.top, clip->rect.right,
                                     clip->rect.bottom) != 0;
        case ClipKind::kPath:
            // The inside of the clip path follows the context's own fill mode, since a shape's
            // mode is undone after its call.
            return BuildPath(dc_, clip->path) && SelectClipPath(dc_, RGN_COPY);
    }
    return false;
}

GdiPlay GdiPainter::Play(const DrawCall& call) {
    // What has no equivalent is known before the clip is touched: the caller hands it over
    // with its own clip.
    if (const auto* text = std::get_if<TextCall>(&call.call)) {
        if (text->deviceFace != 0 || text->bitmapFont || text->scalePercent != 100 ||
            text->shearPercent != 0 || !text->extra.empty())
            return GdiPlay::kNoEquivalent;
    }
    if (const auto* bitmap = std::get_if<BitmapCall>(&call.call)) {
        if (!bitmap->mask.empty() || (bitmap->rop4 & 0xFF) != (bitmap->rop4 >> 8))
            return GdiPlay::kNoEquivalent;
    }
    if (std::holds_alternative<EscapeCall>(call.call)) return GdiPlay::kNoEquivalent;
    // Must come before SaveDC: otherwise RestoreDC would bring back the previous clip while clip_
    // still named the new one, and the next call sharing it would draw under the wrong clip.
    if (!SetClip(call.clip)) return GdiPlay::kFailed;
    const int saved = SaveDC(dc_);
    // Stays in force if the call holds none of the kinds handled below.
    GdiPlay result = GdiPlay::kFailed;
    if (const auto* fill = std::get_if<FillCall>(&call.call)) {
        result = Shape(dc_, fill->path, fill->ellipse, fill->rule, &fill->paint, nullptr, nullptr)
                     ? GdiPlay::kDrawn
                     : GdiPlay::kFailed;
    } else if (const auto* stroke = std::get_if<StrokeCall>(&call.call)) {
        // The fill rule is a placeholder, as an outline alone does not use it.
        result = Shape(dc_, stroke->path, stroke->ellipse, FillRule::kAlternate, nullptr,
                       &stroke->colour, &stroke->pen)
                     ? GdiPlay::kDrawn
                     : GdiPlay::kFailed;
    } else if (const auto* both = std::get_if<FillStrokeCall>(&call.call)) {
        result = Shape(dc_, both->path, both->ellipse, both->rule, &both->fill, &both->stroke,
                       &both->pen)
                     ? GdiPlay::kDrawn
                     : GdiPlay::kFailed;
    } else if (const auto* text = std::get_if<TextCall>(&call.call)) {
        result = Text(dc_, *text);
    } else if (const auto* bitmap = std::get_if<BitmapCall>(&call.call)) {
        result = Bitmap(dc_, *bitmap);
    }
    // The colours, modes and objects a call set are its own; the clip stays for the next.
    RestoreDC(dc_, saved);
    return result;
}
