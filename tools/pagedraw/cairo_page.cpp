// Cairo over the page description. The user space is the description's device pixels: the
// surface's pixels scaled by the two resolutions and moved by the printable area's origin.
// Hatches are built here from their definition (0 bits are lines), not from the driver's
// tables, so that a wrong table in the driver shows; bitmaps from the description's own pixels.
#include "cairo_page.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vq::pagedraw {
namespace {

using namespace plat::host;

// Turns UTF-16 into the UTF-8 that Cairo's text calls take. D83D DE00 joins to 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600 and leaves as F0 9F 98 80.
std::string ToUtf8Text(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            // The increment inside the expression consumes the second half of the pair, so the
            // loop does not meet it again as a character of its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Shifts bind tighter than |, so the lead byte is 0xE0 | (c >> 12): U+20AC gives E2 82
            // AC.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// What the Draw overloads share for one pass over a page. DrawWith builds it on its stack, and it
// refers to the caller's geometry without copying it.
struct Context {
    cairo_t* cairo;
    const PageGeometry& geometry;
    double thinLine;  // user units of a one-pixel cosmetic line
};

void SetColour(cairo_t* cairo, const Colour& c) {
    cairo_set_source_rgb(cairo, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// Replaces the current path. Points go through the transformation in force at the time of the
// call, so scale and origin must be set before this.
void AddPath(cairo_t* cairo, const PathData& path) {
    cairo_new_path(cairo);
    for (const PathStep& s : path.steps) {
        switch (s.kind) {
            case Segment::kMove:
                cairo_move_to(cairo, s.points[0].x, s.points[0].y);
                break;
            case Segment::kLine:
                cairo_line_to(cairo, s.points[0].x, s.points[0].y);
                break;
            case Segment::kBezier:
                // The curve starts at the current point; the first two points are its controls and
                // the third is its end.
                cairo_curve_to(cairo, s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y,
                               s.points[2].x, s.points[2].y);
                break;
            case Segment::kClose:
                cairo_close_path(cairo);
                break;
        }
    }
}

// A 0 bit of hatch `style` at row r, column c of its 16 x 16 cell.
bool HatchLine(int style, int r, int c) {
    // Lines are two pixels thick and the straight ones sit in the middle of the cell.
    const bool horizontal = r == 7 || r == 8;
    const bool vertical = c == 7 || c == 8;
    // The modulo carries a diagonal over the cell's edge so that neighbouring tiles join: row 15
    // has columns 15 and 0. The backward one does the same in row 0, with columns 15 and 0, then
    // 14 and 15 in row 1.
    const bool forward = c == r || c == (r + 1) % 16;
    const bool backward = c == 15 - r || c == (16 - r) % 16;
    switch (style) {
        case 0:
            return horizontal;
        case 1:
            return vertical;
        case 2:
            return forward;
        case 3:
            return backward;
        case 4:
            return horizontal || vertical;
        default:
            return forward || backward;
    }
}

// True where the paint's foreground colour goes. Pattern rows hold the leftmost pixel in the top
// bit: column 10 is byte 1, shifted right by 5.
bool ZeroBit(const Paint& paint, int r, int c) {
    return paint.kind == PaintKind::kHatch ? HatchLine(paint.hatch, r, c)
                                           : !((paint.rows[r][c / 8] >> (7 - c % 8)) & 1);
}

// Sets the source to the paint; the tile repeats from the printable area's corner, one bit on
// one device pixel, as GDI paints a brush.
void SetPaint(const Context& context, const Paint& paint) {
    if (paint.kind == PaintKind::kSolid) {
        SetColour(context.cairo, paint.colour);
        return;
    }
    const int width = paint.kind == PaintKind::kHatch ? 16 : paint.width;
    const int height = paint.kind == PaintKind::kHatch ? 16 : paint.height;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    // CAIRO_FORMAT_RGB24 keeps a pixel in a native 32-bit word with red in bits 16 to 23, so it is
    // written as a whole word and not byte by byte.
    auto pixel = [](const Colour& c) {
        return 0xFF000000u | static_cast<uint32_t>(c.red) << 16 |
               static_cast<uint32_t>(c.green) << 8 | c.blue;
    };
    for (int r = 0; r < height; ++r) {
        // Rows are found by the stride Cairo chose, which need not be taken as width times 4.
        auto* row = reinterpret_cast<uint32_t*>(data + r * stride);
        for (int c = 0; c < width; ++c)
            row[c] = pixel(ZeroBit(paint, r, c) ? paint.colour : paint.back);
    }
    // Cairo must be told that the pixels were changed behind its back, or it may go on using what
    // it knew of the surface before.
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Nearest keeps the bits hard-edged in their two colours when the page is scaled; a smoothing
    // filter would blend them.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(context.cairo, pattern);
    // The context holds its own reference to the pattern and the pattern one to the tile, so
    // dropping both here leaves the source usable.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

// Sets each stroke attribute anew, so nothing of the previous pen remains. A width of 1 or less
// means a cosmetic pen: it takes the context's thin line, mitred joins and butt caps whatever the
// pen asks for.
void SetPen(const Context& context, const Pen& pen) {
    cairo_t* cairo = context.cairo;
    const bool cosmetic = pen.width <= 1;
    cairo_set_line_width(cairo, cosmetic ? context.thinLine : pen.width);
    cairo_set_line_join(cairo, cosmetic                   ? CAIRO_LINE_JOIN_MITER
                               : pen.join == Join::kBevel ? CAIRO_LINE_JOIN_BEVEL
                               : pen.join == Join::kMiter ? CAIRO_LINE_JOIN_MITER
                                                          : CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cairo, cosmetic                  ? CAIRO_LINE_CAP_BUTT
                              : pen.cap == Cap::kSquare ? CAIRO_LINE_CAP_SQUARE
                              : pen.cap == Cap::kButt   ? CAIRO_LINE_CAP_BUTT
                                                        : CAIRO_LINE_CAP_ROUND);
    cairo_set_miter_limit(cairo, 10);
    std::vector<double> dashes;
    // A cosmetic pen's dashes count style units and are converted to device pixels: with 3 pixels
    // a unit, a dash of 4 becomes 12. A wider pen's dashes are already pixels.
    for (int32_t d : pen.dashes)
        dashes.push_back(cosmetic ? d * context.geometry.styleUnitPixels : d);
    // With no dashes the count is 0, which makes the line solid again after a dashed one.
    cairo_set_dash(cairo, dashes.data(), static_cast<int>(dashes.size()), 0);
}

void SetClip(const Context& context, const ClipData& clip) {
    cairo_t* cairo = context.cairo;
    // cairo_clip can only shrink the clip, so the old one has to go first. A kind that is neither
    // rectangle nor path leaves the page unclipped.
    cairo_reset_clip(cairo);
    if (clip.kind == ClipKind::kRect) {
        cairo_rectangle(cairo, clip.rect.left, clip.rect.top, clip.rect.right - clip.rect.left,
                        clip.rect.bottom - clip.rect.top);
        cairo_clip(cairo);
    } else if (clip.kind == ClipKind::kPath) {
        AddPath(cairo, clip.path);
        // The clip takes the fill rule in force, and the rule stays set afterwards. Path fills
        // therefore choose their own through SetRule; the plain rectangles of bitmaps and text
        // come out the same under either rule.
        cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cairo);
    }
}

void SetRule(cairo_t* cairo, FillRule rule) {
    cairo_set_fill_rule(
        cairo, rule == FillRule::kWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

// The Draw overloads are picked by std::visit in DrawWith from the type of the call. Their result
// says whether the call has a form here, not whether Cairo met an error.
bool Draw(const Context& context, const FillCall& fill) {
    SetPaint(context, fill.paint);
    AddPath(context.cairo, fill.path);
    SetRule(context.cairo, fill.rule);
    cairo_fill(context.cairo);
    return true;
}
bool Draw(const Context& context, const StrokeCall& stroke) {
    SetColour(context.cairo, stroke.colour);
    SetPen(context, stroke.pen);
    AddPath(context.cairo, stroke.path);
    cairo_stroke(context.cairo);
    return true;
}
bool Draw(const Context& context, const FillStrokeCall& both) {
    SetPaint(context, both.fill);
    AddPath(context.cairo, both.path);
    SetRule(context.cairo, both.rule);
    // A plain fill would consume the path, and the outline below needs it again. Filling first
    // leaves the outline on top.
    cairo_fill_preserve(context.cairo);
    SetColour(context.cairo, both.stroke);
    SetPen(context, both.pen);
    cairo_stroke(context.cairo);
    return true;
}
// A bitmap pixel's colour by the rules of a Windows bitmap: palette indexes, 16 bits of 5-5-5 or
// 5-6-5 in a little-endian word, deeper pixels blue, green, red.
uint32_t PixelOf(const BitmapCall& b, int x, int y) {
    // Row y of the description becomes row y of the image, so no flipping takes place here.
    const std::vector<uint8_t>& row = b.rows[static_cast<size_t>(y)];
    const auto ux = static_cast<size_t>(x);
    auto rgb = [](int r, int g, int bl) {
        return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
               static_cast<uint32_t>(bl);
    };
    auto indexed = [&](size_t index) {
        // An index past the end of the palette is painted black and not read.
        if (index >= b.palette.size()) return rgb(0, 0, 0);
        const Colour& c = b.palette[index];
        return rgb(c.red, c.green, c.blue);
    };
    switch (b.bitsPerPixel) {
        case 1:
            return indexed(row[ux / 8] >> (7 - ux % 8) & 1);
        case 4:
            // The left pixel of a pair is in the high four bits: x = 3 reads the low half of byte
            // 1.
            return indexed(row[ux / 2] >> (ux % 2 ? 0 : 4) & 0xF);
        case 8:
            return indexed(row[ux]);
        case 16: {
            const int v = row[ux * 2] | row[ux * 2 + 1] << 8;
            const int greenBits = b.masks565 ? 6 : 5;
            const int greenTop = (1 << greenBits) - 1;
            // Each field is stretched so that its top value reaches 255. In 5-6-5, 0xF800 has red
            // 31, giving 255, and the other two 0; a red of 16 gives 16 * 255 / 31 = 131. In 5-5-5
            // red starts at bit 10 instead of 11.
            return rgb((v >> (5 + greenBits) & 31) * 255 / 31, (v >> 5 & greenTop) * 255 / greenTop,
                       (v & 31) * 255 / 31);
        }
        default: {
            // 24 bits step by 3 bytes and 32 bits by 4; the fourth byte is not looked at.
            const uint8_t* p = row.data() + ux * static_cast<size_t>(b.bitsPerPixel / 8);
            return rgb(p[2], p[1], p[0]);
        }
    }
}

// A plain source copy is the bitmap's pixels scaled into its rectangle, each pixel a cell, as
// the image of a PDF carries it at its own resolution. Raster operations, masks and brushes
// have no Cairo form: such bitmaps are left out.
bool Draw(const Context& context, const BitmapCall& bitmap) {
    // 0xCCCC is SRCCOPY for both halves of the raster operation. A refusal here makes DrawWith
    // report the page as not fully drawn.
    if (bitmap.rop4 != 0xCCCC || bitmap.hasBrush || !bitmap.mask.empty()) return false;
    const int width = bitmap.width, height = static_cast<int>(bitmap.rows.size());
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            out[x] = PixelOf(bitmap, x, y);
    }
    cairo_surface_mark_dirty(image);
    cairo_t* cairo = context.cairo;
    const Rect& d = bitmap.destination;
    // The bitmap's own translation and scale must not reach the calls that follow.
    cairo_save(cairo);
    cairo_translate(cairo, d.left, d.top);
    // From here one user unit is one bitmap pixel: 100 pixels into a rectangle 200 wide scale by
    // 2. The width by height rectangle below thus covers the destination exactly.
    cairo_scale(cairo, static_cast<double>(d.right - d.left) / width,
                static_cast<double>(d.bottom - d.top) / height);
    cairo_set_source_surface(cairo, image, 0, 0);
    // The filter belongs to the pattern that cairo_set_source_surface has just made, so it can
    // only be set after that call.
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cairo, 0, 0, width, height);
    cairo_fill(cairo);
    cairo_restore(cairo);
    cairo_surface_destroy(image);
    return true;
}
// A run through Cairo's own fonts (fontconfig maps the family as for the driver host, and
// FreeType draws the glyphs), not anti-aliased, as a printer paints: the glyphs advance by
// Cairo's hinted widths, or by the line's spacing; bold and italic are Cairo's faces or its
// own synthesis. Device fonts are drawn in the machine's Courier, the printer's font 1.
bool Draw(const Context& context, const TextCall& text) {
    cairo_t* cairo = context.cairo;
    cairo_save(cairo);
    // Takes corners in either order, so a rectangle given right to left still covers the same
    // pixels.
    auto rect = [&](const Rect& r) {
        cairo_rectangle(cairo, std::min(r.left, r.right), std::min(r.top, r.bottom),
                        std::abs(r.right - r.left), std::abs(r.bottom - r.top));
        cairo_fill(cairo);
    };
    // The background goes down before the glyphs and before the rotation, so it stays parallel to
    // the page even under turned text.
    if (text.opaque) {
        SetColour(cairo, text.opaqueColour);
        rect(text.opaqueRect);
    }
    SetColour(cairo, text.colour);
    const std::string family = text.deviceFace ? "Courier" : ToUtf8Text(text.family);
    cairo_select_font_face(cairo, family.c_str(),
                           text.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           text.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cairo, options);
    cairo_font_options_destroy(options);
    cairo_translate(cairo, text.origin.x, text.origin.y);
    // Cairo's positive angles turn clockwise on a page whose y runs down; the sign makes the
    // text's angle counter-clockwise, so 90 degrees reads upwards.
    cairo_rotate(cairo, -text.angle * 3.14159265358979323846 / 180.0);
    const double k = text.shearPercent / 100.0;
    cairo_matrix_t font;
    // Width is scaled apart from height, and the shear moves points above the baseline, where y is
    // negative, to the right. Height 50, scale 80 and shear 20 give 40, -10 and 50: the top of the
    // em shifts right by 10.
    cairo_matrix_init(&font, text.height * text.scalePercent / 100.0, 0, -k * text.height,
                      text.height, 0, 0);
    cairo_set_font_matrix(cairo, &font);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const std::string utf8 = ToUtf8Text(text.text);
    // Fetched once face, options, rotation and font matrix are all set, since the scaled font is
    // made from them. The context owns it, so it is not released here.
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cairo);
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS) {
        // Fixed spacing replaces Cairo's advances along the turned baseline: 30 puts the glyphs at
        // 0, 30, 60. Zero keeps Cairo's positions.
        if (text.spacing)
            for (int i = 0; i < count; ++i)
                glyphs[i].x = static_cast<double>(i) * text.spacing;
        cairo_show_glyphs(cairo, glyphs, count);
        cairo_glyph_free(glyphs);
    }
    // Back to the page's own axes for the extra rectangles. The restore also brings back the
    // earlier source, which is why the colour is set a second time.
    cairo_restore(cairo);
    SetColour(cairo, text.colour);
    for (const Rect& r : text.extra)
        rect(r);
    return true;
}
// What an escape draws, if anything, is the driver's to say.
bool Draw(const Context&, const EscapeCall&) {
    return false;
}

// Draws the calls in order and returns false if at least one of them was left out. The
// transformation, clip and source are restored at the end, so the same context can take the page
// again for another copy.
bool DrawWith(cairo_t* cairo, const Page& page, const PageGeometry& geometry, double thinLine) {
    const double scale = geometry.outputDpi / geometry.deviceDpi;
    cairo_save(cairo);
    // Scale before translation, so the origin counts in device pixels: at 600 dpi on a 72 dpi
    // surface the scale is 0.12 and an origin of 100 lands 12 units in.
    cairo_scale(cairo, scale, scale);
    cairo_translate(cairo, geometry.originX, geometry.originY);
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    const Context context{cairo, geometry, thinLine};
    bool all = true;
    const ClipData* clip = nullptr;
    for (const DrawCall& call : page.calls) {
        // Clips are compared by address, not content: a run of calls sharing one clip object sets
        // it once. This holds because the Draw overloads leave the clip as they found it.
        if (call.clip.get() != clip) {
            clip = call.clip.get();
            SetClip(context, *clip);
        }
        // Draw stands before the && so that it still runs after an earlier call was refused; the
        // other way round, the rest of the page would be skipped.
        all = std::visit([&](const auto& c) { return Draw(context, c); }, call.call) && all;
    }
    cairo_restore(cairo);
    return all;
}

}  // namespace

bool DrawPage(cairo_t* cairo, const Page& page, const PageGeometry& geometry) {
    // A thin line is one pixel of the surface, however fine the device's pixels are.
    const double scale = geometry.outputDpi / geometry.deviceDpi;
    // At scale 0.5 a thin line is 2 device pixels, one on the surface. At scale 2 it stays 1
    // device pixel, which is 2 on the surface.
    return DrawWith(cairo, page, geometry, std::max(1.0, 1.0 / scale));
}

// Gives packed red, green, blue bytes, top row first and without padding, or an empty vector if
// the surface cannot be made. Calls that cannot be drawn are simply absent from the picture.
std::vector<unsigned char> RasterisePage(const Page& page, const PageGeometry& geometry, int width,
                                         int height) {
    std::vector<unsigned char> rgb;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return rgb;
    }
    cairo_t* cairo = cairo_create(surface);
    // A new image surface starts out black, so the paper has to be painted first.
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    DrawPage(cairo, page, geometry);
    cairo_destroy(cairo);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            // The output has no stride: at width 100, pixel 5 of row 2 starts at (200 + 5) * 3 =
            // 615.
            unsigned char* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<unsigned char>(row[x] >> 16);
            out[1] = static_cast<unsigned char>(row[x] >> 8);
            out[2] = static_cast<unsigned char>(row[x]);
        }
    }
    cairo_surface_destroy(surface);
    return rgb;
}

// Writes the page once per copy into one file. The result tells whether Cairo wrote the file, not
// whether every call could be drawn.
bool WriteDocument(const Page& page, const PageGeometry& geometry, double widthPoints,
                   double heightPoints, int copies, const std::string& file, DocumentKind kind) {
    cairo_surface_t* surface =
        kind == DocumentKind::kPdf
            ? cairo_pdf_surface_create(file.c_str(), widthPoints, heightPoints)
            : cairo_ps_surface_create(file.c_str(), widthPoints, heightPoints);
    cairo_t* cairo = cairo_create(surface);
    PageGeometry points = geometry;
    // PDF and PostScript surfaces measure in points, 72 to the inch. The change is made on a copy,
    // so the caller's geometry keeps its resolution.
    points.outputDpi = 72;
    for (int i = 0; i < copies; ++i) {
        // Goes past DrawPage to keep thin lines at one device pixel; its rule would make them a
        // whole point, over 8 pixels at 600 dpi.
        DrawWith(cairo, page, points, 1.0);
        cairo_show_page(cairo);
    }
    // Cairo's errors stick to the context, so one check covers the copies, and a surface that
    // could not be created as well. It has to come before the context is destroyed.
    const bool ok = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    // Finishing writes out the rest of the file and can itself fail, so the surface's status is
    // read after it and before the surface is released.
    cairo_surface_finish(surface);
    const bool written = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace vq::pagedraw
