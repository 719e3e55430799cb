// Drawing into a context's pixels: the pixel canvas of every format, the raster operations,
// brushes, pens, lines and shapes, blts between contexts, and icons. Coordinates are logical
// units, the screen's pixels moved by the viewport origin (the mapping mode is always text).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdi_dc_internal.h"
#include "gdi_rop.h"
#include "plat/gdi_bitmaps.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::dc {
namespace {

// The ternary code of a raster operation sits in bits 16 to 23 of its DWORD: SRCCOPY is
// 0x00CC0020, which gives 0xCC.
constexpr BYTE kSrcCopy = SRCCOPY >> 16;

// Rows are padded to whole 16-bit words, and each access to a surface's bits here steps by this
// size. Three pixels of 24 bits are 72 bits: (72 + 15) / 16 = 5 words, so 10 bytes and not 9.
size_t RowBytes(const gdi::BitmapPixels& p) {
    return (static_cast<size_t>(p.width) * p.bitsPixel + 15) / 16 * 2;
}

// A pixel of a 24- or 32-bit surface, blue first; a 32-bit one's fourth byte is kept 0.
uint32_t LoadPixel(const BYTE* p) {
    return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
}
// Writes exactly `bytes` bytes, so the last pixel of a 24-bit row does not spill into what follows
// it.
void StorePixel(BYTE* p, int bytes, uint32_t value) {
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
    p[2] = static_cast<BYTE>(value >> 16);
    if (bytes == 4) p[3] = 0;
}

// The squared distance, without a root, since callers just compare distances or test for 0, an
// exact match. The largest value, 3 * 255 * 255 = 195075, fits an int with ease.
int Distance(COLORREF a, COLORREF b) {
    const int r = GetRValue(a) - GetRValue(b);
    const int g = GetGValue(a) - GetGValue(b);
    const int bl = GetBValue(a) - GetBValue(b);
    return r * r + g * g + bl * bl;
}

// Puts the corners in order, so that a negative extent still names an area: x 10 with width -4
// becomes 6 to 10, the right edge left out.
RECT Normalised(int left, int top, int right, int bottom) {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

// Hatches of eight by eight pixels, by device position.
bool HatchBit(int hatch, int x, int y) {
    // Masking works for negative positions as well, where % would give negative remainders: -1 & 7
    // is 7, so the hatch runs on unbroken across zero.
    const int u = x & 7, v = y & 7;
    switch (hatch) {
        case HS_HORIZONTAL:
            return v == 4;
        case HS_VERTICAL:
            return u == 4;
        case HS_FDIAGONAL:
            return u == v;
        case HS_BDIAGONAL:
            return u + v == 7;
        case HS_CROSS:
            return u == 4 || v == 4;
        case HS_DIAGCROSS:
            return u == v || u + v == 7;
        default:
            return false;
    }
}

// Cosmetic pen styles: on and off runs in pixels.
bool StyleBit(int style, int step) {
    // Each list begins with an "on" run and then alternates, so an even index means drawn and an
    // odd one means a gap. A new style must keep that order.
    static constexpr int kDash[] = {18, 6};
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    const int* runs = nullptr;
    int count = 0, period = 0;
    switch (style) {
        case PS_DASH:
            runs = kDash, count = 2;
            break;
        case PS_DOT:
            runs = kDot, count = 2;
            break;
        case PS_DASHDOT:
            runs = kDashDot, count = 4;
            break;
        case PS_DASHDOTDOT:
            runs = kDashDotDot, count = 6;
            break;
        default:
            return true;
    }
    for (int i = 0; i < count; ++i)
        period += runs[i];
    // For PS_DASHDOT the period is 24. Step 16 passes the run of 9 (7 left) and the gap of 6 (1
    // left), then falls in run 2, which is even and so drawn.
    int at = step % period;
    for (int i = 0; i < count; ++i) {
        if (at < runs[i]) return i % 2 == 0;
        at -= runs[i];
    }
    return true;
}

// Draws with one pen under one raster operation. It holds references, so canvas, context and pen
// must outlive it. `step` runs on from one Line call to the next: a dash pattern continues round
// the corners of a figure drawn with the same painter.
struct PenPainter {
    Canvas& canvas;
    const Context& context;
    const Pen& pen;
    BYTE rop;
    int step = 0;

    // The step is counted before any clipping, so the phase of the dashes does not depend on how
    // much of the line is visible.
    void Plot(int x, int y) {
        const bool on = StyleBit(pen.style, step++);
        // The gaps of a styled pen are painted in the background colour unless the background mode
        // is transparent, when they leave the surface as it is.
        if (!on && context.state.bkMode == TRANSPARENT) return;
        const uint32_t value = canvas.Value(on ? pen.colour : context.state.background);
        // The pen is a square around the point. Width 3 covers -1 to 1; width 2 has half = 1 and
        // covers -1 to 0, so an even width leans to the left and top.
        const int half = pen.width / 2;
        for (int dy = -half; dy < pen.width - half; ++dy)
            for (int dx = -half; dx < pen.width - half; ++dx) {
                const int px = x + dx, py = y + dy;
                if (!canvas.Inside(px, py)) continue;
                canvas.Put(px, py, Rop3(rop, value, 0, canvas.Get(px, py)));
            }
    }

    // Bresenham, the end point left out as GDI leaves it.
    void Line(int x0, int y0, int x1, int y1) {
        // `error` weighs the steps in x against those in y; dy is kept negative so that one sum
        // serves both tests. From (0,0) to (3,1), dx = 3, dy = -1 and error starts at 2: the
        // points plotted are (0,0), (1,0) and (2,1), and the loop stops on reaching (3,1).
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        // A line whose ends coincide plots nothing. Leaving out the end also means that joined
        // lines do not plot their common point twice, which an exclusive-or pen would undo.
        while (x0 != x1 || y0 != y1) {
            Plot(x0, y0);
            const int e2 = 2 * error;
            if (e2 >= dy) error += dy, x0 += sx;
            if (e2 <= dx) error += dx, y0 += sy;
        }
    }
};

bool PenDraws(const Pen* pen) {
    return pen && pen->style != PS_NULL;
}

// The rows of a filled shape: for each device row, the spans inside it.
using SpanFn = std::function<void(int y, std::vector<std::pair<int, int>>* spans)>;

// Top is included and bottom is not, and the spans are half open in the same way. Each span is
// filled as a rectangle one row high, so clipping, hatches and the raster operation are handled by
// FillWithBrush. The vector is reused from row to row, which is why it is cleared before `spans`
// appends to it.
void FillSpans(Canvas& canvas, const Context& context, const Brush& brush, int top, int bottom,
               const SpanFn& spans, BYTE rop) {
    std::vector<std::pair<int, int>> row;
    for (int y = top; y < bottom; ++y) {
        row.clear();
        spans(y, &row);
        for (const auto& [from, to] : row)
            FillWithBrush(canvas, context, brush, {from, y, to, y + 1}, rop);
    }
}

// Pixels of an icon's colour rows as colours: the icon's own format, indexes read through the
// palette of the context it is drawn into.
COLORREF IconColour(const IconData& icon, const std::vector<COLORREF>& palette, int x, int y) {
    // Icon rows have the same padding to 16-bit words as those of a surface in RowBytes.
    const size_t row = (static_cast<size_t>(icon.width) * icon.bitsPixel + 15) / 16 * 2;
    const BYTE* line = icon.colour.data() + row * static_cast<size_t>(y);
    const size_t bit = static_cast<size_t>(x) * icon.bitsPixel;
    switch (icon.bitsPixel) {
        case 1:
            return (line[bit / 8] >> (7 - bit % 8)) & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        case 4:
        case 8: {
            // Of two 4-bit pixels in a byte the left one is the high half: x = 1 starts at bit 4,
            // so the shift is 0 and the low half is read. An index beyond the palette falls back
            // to StandardColour.
            const unsigned value =
                icon.bitsPixel == 4 ? (line[bit / 8] >> (bit % 8 ? 0 : 4)) & 15 : line[bit / 8];
            return value < palette.size() ? palette[value] : StandardColour(value);
        }
        case 16: {
            // Five bits for each of red, green and blue, red highest. Scaling by 255 / 31 takes 31
            // to exactly 255, so white stays white.
            const unsigned v = line[bit / 8] | (line[bit / 8 + 1] << 8);
            return RGB(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31,
                       (v & 31) * 255 / 31);
        }
        default: {
            const BYTE* p = line + bit / 8;
            return RGB(p[2], p[1], p[0]);
        }
    }
}

// The source of a blt as values of the destination's format, by the rules of colour
// conversion: a monochrome source takes the destination's text colour for 0 and background
// colour for 1; a colour source becomes 1 in a monochrome destination where it has the
// source context's background colour, else 0.
struct SourceImage {
    int width = 0, height = 0;
    // `colours` starts at this rectangle's top left corner and its rows are as wide as the
    // rectangle, whereas width and height are those of the whole surface.
    RECT part{};  // the pixels read, within width and height
    bool mono = false;
    // Three kinds of content share this vector, told apart by `mono` and `values`; read single
    // pixels through At, which takes care of the swapped byte order of values.
    std::vector<COLORREF> colours;  // those of part, or 0 and 1 when mono, or values
    // The source is of 24 or 32 bits and `colours` holds its values (blue in the low byte).
    bool values = false;
    COLORREF background = 0;

    // Coordinates are those of the source surface. Nothing is checked here: the caller must stay
    // within `part`, and the pointer may be walked rightwards up to part.right.
    const COLORREF* Row(int x, int y) const {
        const auto row = static_cast<size_t>(y - part.top);
        return &colours[row * static_cast<size_t>(part.right - part.left) +
                        static_cast<size_t>(x - part.left)];
    }
    COLORREF At(int x, int y) const {
        const COLORREF c = *Row(x, y);
        // Surface values have blue in the low byte and a COLORREF has red there, so the two are
        // exchanged to give a colour that can be compared and converted.
        return values ? RGB(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF) : c;
    }
};

// Only the pixels `wanted` covers are read: a picture composed from a small part of a window's
// surface would otherwise read the whole surface for each blt. A mirrored source is read whole.
bool ReadSource(HDC source, const RECT& wanted, SourceImage* image) {
    // Fills `image` with a copy of the source's pixels, so the destination may later be the same
    // surface: overlapping blts read the pixels as they were before drawing began.
    const Context* context = FindContext(source);
    if (!context) return false;
    const bool mirrored = context->state.layout & LAYOUT_RTL;
    WORD bitsPixel = 0;
    // `part` goes to ReadColours by address, and what it holds afterwards becomes the image's
    // part, from which Row counts. A mirrored source passes null for `values`, so its pixels come
    // as colours and the flag stays false.
    RECT part = mirrored ? RECT{0, 0, 0x8000, 0x8000} : wanted;
    if (!ReadColours(source, &image->width, &image->height, &image->colours, &bitsPixel, &part,
                     mirrored ? nullptr : &image->values))
        return false;
    image->part = part;
    // A mirrored source is read in its own count: its rows as it numbers their columns.
    if (mirrored)
        for (int y = 0; y < image->height; ++y) {
            // Reversing in steps of image->width needs complete rows, which is why a mirrored
            // source is not limited to the wanted rectangle.
            auto row = image->colours.begin() + static_cast<ptrdiff_t>(y) * image->width;
            std::reverse(row, row + image->width);
        }
    // A monochrome DIB section is copied by its colour table, as every other DIB section.
    std::vector<COLORREF> table;
    image->mono = bitsPixel == 1 && !(context->memory && context->state.bitmap &&
                                      gdi::DibColours(context->state.bitmap, &table));
    // From here a monochrome image holds flags instead of colours: white becomes 1 and anything
    // else 0. SourceValue depends on this when it picks the background or the text colour.
    if (image->mono)
        for (COLORREF& c : image->colours)
            c = c == RGB(255, 255, 255) ? 1 : 0;
    image->background = context->state.background;
    return true;
}

uint32_t SourceValue(const Canvas& canvas, const Context& dest, const SourceImage& image,
                     COLORREF pixel) {
    // Between two monochrome surfaces the bit passes unchanged, and the text and background
    // colours play no part. A colour pixel becomes 1 in a monochrome target just where it equals
    // the source's background exactly, not where it comes near it.
    const bool monoDest = canvas.BitsPixel() == 1;
    if (image.mono) {
        if (monoDest) return pixel;
        return canvas.Value(pixel ? dest.state.background : dest.state.text);
    }
    if (monoDest) return pixel == image.background ? 1 : 0;
    return canvas.Value(pixel);
}

// Calls `rows` with the raster operation `code` of a pattern-free blt as a function of a
// source and a destination value of a surface of 24 or 32 bits: the common ones spelt out, so
// that a row's loop carries no choice of its own.
template <class Rows>
void WithOperation(BYTE code, const Rows& rows) {
    // Each lambda has a type of its own, so CombineRow is compiled once for each operation and the
    // choice is made once per row instead of once per pixel. The default passes 0 for the pattern,
    // so a code that reads the pattern must not come here.
    switch (code) {
        case kSrcCopy:
            return rows([](uint32_t s, uint32_t) { return s; });
        case 0x88:  // SRCAND
            return rows([](uint32_t s, uint32_t d) { return s & d; });
        case 0xEE:  // SRCPAINT
            return rows([](uint32_t s, uint32_t d) { return s | d; });
        case 0x66:  // SRCINVERT
            return rows([](uint32_t s, uint32_t d) { return s ^ d; });
        case 0x55:  // DSTINVERT
            // The complement also sets the upper eight bits; they are masked off so that the
            // fourth byte of a 32-bit pixel is stored as 0.
            return rows([](uint32_t, uint32_t d) { return ~d & 0xFFFFFF; });
        default:
            return rows([code](uint32_t s, uint32_t d) { return Rop3(code, 0, s, d) & 0xFFFFFF; });
    }
}

// Combines `count` pixels of a row of a surface of 24 or 32 bits with the target's values
// `source` (none: zeros) by `op`. The loop reads only what is its own, so that its byte stores
// need not make it read anything again.
template <class Op>
void CombineRow(BYTE* run, int bytes, int count, const uint32_t* source, const Op& op) {
    // Four-byte pixels move as one word, through memcpy because a byte pointer promises neither
    // the alignment nor the type of a uint32_t. On a little-endian machine this puts blue in the
    // low byte, as LoadPixel does.
    if (bytes == 4) {
        for (int i = 0; i < count; ++i, run += 4) {
            uint32_t d;
            std::memcpy(&d, run, 4);
            d = op(source ? source[i] : 0, d & 0xFFFFFF);
            std::memcpy(run, &d, 4);
        }
        return;
    }
    for (int i = 0; i < count; ++i, run += 3)
        StorePixel(run, 3, op(source ? source[i] : 0, LoadPixel(run)));
}

// One blt, stretched by nearest pixels when the sizes differ; a negative size mirrors.
BOOL Blt(HDC dest, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs,
         DWORD rop) {
    // The lock spans both the reading of the source and the drawing, so that no other holder of it
    // can change the contexts in between.
    std::lock_guard lock(Lock());
    const BYTE code = static_cast<BYTE>(rop >> 16);
    SourceImage image;
    POINT sourceOrigin{0, 0};
    // The source handle is looked at just for operations that read a source; with the others it
    // may be null, as PatBlt passes it.
    if (gdi::ReadsSource(code)) {
        const Context* context = source ? FindContext(source) : nullptr;
        // Source and destination each have a viewport origin of their own. This one is added to
        // the source coordinates, while the destination's is added inside Draw.
        if (context) sourceOrigin = context->state.origin;
        const RECT wanted = Normalised(xs + sourceOrigin.x, ys + sourceOrigin.y,
                                       xs + ws + sourceOrigin.x, ys + hs + sourceOrigin.y);
        if (!context || !ReadSource(source, wanted, &image)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // This comes after the source is checked, so a bad source fails even when the blt is empty.
    // Past this point no size is zero, and the scaling below can divide by aw and ah.
    if (width == 0 || height == 0 || ws == 0 || hs == 0) return TRUE;
    return Draw(dest,
                [&](Canvas& canvas, Context& context) {
                    const Brush* brush = FindBrush(context.state.brush);
                    const RECT area =
                        Intersect(Normalised(x + context.state.origin.x, y + context.state.origin.y,
                                             x + width + context.state.origin.x,
                                             y + height + context.state.origin.y),
                                  canvas.Bounds());
                    // The corner of the whole target, not of the clipped `area`: source positions
                    // are measured from here, so clipping away the left part does not shift the
                    // picture.
                    const int left = std::min(x, x + width) + context.state.origin.x;
                    const int top = std::min(y, y + height) + context.state.origin.y;
                    const int aw = std::abs(width), ah = std::abs(height);
                    // A mirrored target mirrors pictures too, unless it keeps their
                    // orientation: then each is reflected back within its place.
                    const bool keep = canvas.Mirrored() &&
                                      (context.state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED);
                    // Two negative widths cancel, and so do two negative heights. With width -10
                    // and ws 10 the columns run backwards; with both negative they do not. `keep`
                    // turns the horizontal answer round once more and leaves the vertical one
                    // alone.
                    const bool mirrorX = ((width < 0) != (ws < 0)) != keep,
                               mirrorY = (height < 0) != (hs < 0);
                    const int sw = std::abs(ws), sh = std::abs(hs);
                    // The lower corner of the source area, whatever the signs of ws and hs; the
                    // direction of reading is already held in mirrorX and mirrorY.
                    const int sx0 = std::min(xs, xs + ws) + sourceOrigin.x;
                    const int sy0 = std::min(ys, ys + hs) + sourceOrigin.y;
                    const bool usesSource = gdi::ReadsSource(code),
                               usesPattern = gdi::ReadsPattern(code),
                               usesDest = gdi::ReadsDestination(code);
                    // A picture's neighbouring pixels mostly share a colour: the last one's
                    // value in the target's format is kept, not converted again.
                    COLORREF lastColour = 0;
                    uint32_t lastValue = 0;
                    // Needed beside lastColour, whose starting value 0 is also a real colour,
                    // black: without the flag a first black pixel would take lastValue before
                    // anything was converted.
                    bool converted = false;
                    const auto sourceValue = [&](COLORREF colour) {
                        if (!converted || colour != lastColour) {
                            lastValue = SourceValue(canvas, context, image, colour);
                            lastColour = colour, converted = true;
                        }
                        return lastValue;
                    };
                    // A picture copied or combined at its own size onto a plain colour surface
                    // goes a row at a time, straight into the row's bytes; so does an operation
                    // on the surface alone.
                    const bool runs =
                        !usesPattern &&
                        (!usesSource || (sw == aw && sh == ah && !mirrorX && !mirrorY));
                    // This is 0 for 1- and 4-bit surfaces, but it is used just where Run has given
                    // a pointer, which means 24 or 32 bits and so 3 or 4.
                    const int bytes = canvas.BitsPixel() / 8;
                    std::vector<uint32_t> values;  // a row of the source as the target's values
                    // A clip region is gone through by its rectangles, so that rows keep their
                    // runs.
                    for (const RECT& part : canvas.Parts(area))
                        for (int py = part.top; py < part.bottom; ++py) {
                            if (runs && !usesSource) {
                                // Without a clip region Parts hands back the area as it is, even
                                // when empty, so the width is tested before asking for the row's
                                // bytes. When Run gives null the row falls through to the loop
                                // over single pixels below.
                                if (BYTE* run = part.left < part.right ? canvas.Run(part.left, py)
                                                                       : nullptr) {
                                    WithOperation(code, [&](auto op) {
                                        CombineRow(run, bytes, part.right - part.left, nullptr, op);
                                    });
                                    continue;
                                }
                            } else if (runs) {
                                const int sy = sy0 + (py - top);
                                // Rows the source does not have leave the target untouched; they
                                // are not filled with black. The limits on the columns below do
                                // the same sideways.
                                if (sy < 0 || sy >= image.height) continue;
                                // The row's columns the source covers.
                                const int from = std::max<int>(part.left, left - sx0);
                                // Source column 0 falls on target column left - sx0. With left =
                                // 10, sx0 = -3 and a source 5 wide, that is column 13, so at most
                                // columns 13 to 17 are drawn.
                                const int to = std::min<int>(part.right, left - sx0 + image.width);
                                if (from >= to) continue;
                                if (BYTE* run = canvas.Run(from, py)) {
                                    const int sx = sx0 + (from - left);
                                    const uint32_t* source = image.Row(sx, sy);
                                    // A source of 24 or 32 bits already holds values in the
                                    // target's layout, blue in the low byte, so its row is
                                    // combined directly. Other sources are first converted into
                                    // `values`, whose storage is reused between rows.
                                    if (!image.values) {
                                        values.resize(static_cast<size_t>(to - from));
                                        for (int i = 0; i < to - from; ++i)
                                            values[static_cast<size_t>(i)] =
                                                sourceValue(image.At(sx + i, sy));
                                        source = values.data();
                                    }
                                    WithOperation(code, [&](auto op) {
                                        CombineRow(run, bytes, to - from, source, op);
                                    });
                                    continue;
                                }
                            }
                            // The general path: stretched or mirrored pictures, patterns, mirrored
                            // targets and surfaces below 24 bits.
                            for (int px = part.left; px < part.right; ++px) {
                                uint32_t s = 0, p = 0;
                                if (usesSource) {
                                    // Nearest pixel by integer division. Three source columns on
                                    // six target columns give u = 0, 0, 1, 1, 2, 2; six on three
                                    // give 0, 2, 4. As px - left is below aw, u stays below sw.
                                    int u = (px - left) * sw / aw, v = (py - top) * sh / ah;
                                    // Counts from the far side: with sw = 3, u = 0 becomes 2 and u
                                    // = 2 becomes 0.
                                    if (mirrorX) u = sw - 1 - u;
                                    if (mirrorY) v = sh - 1 - v;
                                    const int sx = sx0 + u, sy = sy0 + v;
                                    if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height)
                                        continue;
                                    s = sourceValue(image.At(sx, sy));
                                }
                                if (usesPattern) {
                                    // With no usable brush, or in a transparent gap of a hatch,
                                    // the pixel is skipped altogether, even if the operation reads
                                    // the source too.
                                    if (!brush || brush->style == BS_NULL) continue;
                                    if (!BrushValue(canvas, context, *brush, px, py, &p)) continue;
                                }
                                // The target is read just when the operation needs it. Rop3 may
                                // set bits above the pixel's depth; Put cuts them off.
                                canvas.Put(px, py,
                                           Rop3(code, p, s, usesDest ? canvas.Get(px, py) : 0));
                            }
                        }
                })
               ? TRUE
               : FALSE;
}

}  // namespace

// ---- The canvas -------------------------------------------------------------------------------

Canvas::Canvas(gdi::BitmapPixels* pixels, std::vector<COLORREF> palette, RECT bounds)
    : pixels_(pixels),
      palette_(std::move(palette)),
      bounds_(bounds),
      width_(pixels->width),
      height_(pixels->height) {}

// A canvas over part of a surface: canvas position plus offset is the surface pixel. On a surface
// 640 wide with offset.x = 100, the bounds can reach from column -100 up to 540 at most. The
// pixels and the region are kept as pointers and must outlive the canvas.
Canvas::Canvas(gdi::BitmapPixels* pixels, std::vector<COLORREF> palette, RECT bounds, POINT offset,
               SIZE extent, const Region* region)
    : pixels_(pixels),
      palette_(std::move(palette)),
      // Never past the surface, wherever the part lies on it.
      bounds_(Intersect(
          bounds, {-offset.x, -offset.y, pixels->width - offset.x, pixels->height - offset.y})),
      offset_(offset),
      width_(extent.cx),
      height_(extent.cy),
      region_(region) {}

// Can narrow the bounds but not widen them. The earlier bounds are returned, so that a caller can
// tell what they were before.
RECT Canvas::Restrict(const RECT& r) {
    const RECT kept = bounds_;
    bounds_ = Intersect(bounds_, r);
    return kept;
}

// `sum` is the total of a canvas column (with the offset added) and the surface column it falls
// on. With sum 99 on a surface 100 wide and no offset, column 0 falls on 99 and the bounds are 0
// to 100. Afterwards Run gives null, so that drawing goes pixel by pixel through Column.
void Canvas::Mirror(int sum) {
    mirrored_ = true;
    mirror_ = sum;
    // The target's columns as the mirrored canvas counts them.
    bounds_ = Intersect(bounds_, {sum - pixels_->width + 1 - offset_.x, bounds_.top,
                                  sum + 1 - offset_.x, bounds_.bottom});
}

// Returns the raw value in the surface's format: an index, a 16-bit word, or 24 bits with blue
// lowest. The clip region does not limit reading, and a position outside the surface reads as 0.
uint32_t Canvas::Get(int x, int y) const {
    x = Column(x), y += offset_.y;
    if (x < 0 || y < 0 || x >= pixels_->width || y >= pixels_->height) return 0;
    const BYTE* line = pixels_->bits.data() + RowBytes(*pixels_) * static_cast<size_t>(y);
    // The bit position gives both the byte and the place in it. At 1 bit, x = 10 is byte 1 with
    // shift 7 - 2 = 5, the leftmost pixel being the highest bit.
    const size_t bit = static_cast<size_t>(x) * pixels_->bitsPixel;
    switch (pixels_->bitsPixel) {
        case 1:
            return (line[bit / 8] >> (7 - bit % 8)) & 1u;
        case 4:
            return (line[bit / 8] >> (bit % 8 ? 0 : 4)) & 15u;
        case 8:
            return line[bit / 8];
        case 16:
            return line[bit / 8] | static_cast<uint32_t>(line[bit / 8 + 1]) << 8;
        default:
            return LoadPixel(line + bit / 8);
    }
}

// The clip region is tested here and not in PutPixel. Code that has already cut its area with
// Parts can call PutPixel directly and save the test for each pixel.
void Canvas::Put(int x, int y, uint32_t value) {
    if (region_ && !region_->Contains(x, y)) return;
    PutPixel(x, y, value);
}

std::vector<RECT> Canvas::Parts(const RECT& r) const {
    // Without a region the rectangle comes back unchanged, even when it is empty; with one, empty
    // pieces are dropped. Callers therefore need loops that do nothing for an empty part.
    if (!region_) return {r};
    std::vector<RECT> parts;
    // Operations that combine with what is there, such as inverting, need these rectangles not to
    // overlap: a pixel covered twice would be inverted back.
    for (const RECT& rect : region_->Rects()) {
        const RECT part = Intersect(r, rect);
        if (part.left < part.right && part.top < part.bottom) parts.push_back(part);
    }
    return parts;
}

void Canvas::Fill(const RECT& r, uint32_t value) {
    for (const RECT& part : Parts(r))
        FillPart(part, value);
}

void Canvas::FillPart(const RECT& r, uint32_t value) {
    // A 16-bit surface gives 2 here and so takes the slow loop with the indexed ones; just 3 and 4
    // go on to the direct writes.
    const int bytes = pixels_->bitsPixel / 8;
    // A plain surface of 24 or 32 bits takes its rows' bytes straight.
    if (mirrored_ || bytes < 3) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                PutPixel(x, y, value);
        return;
    }
    // The direct path has no test for each pixel, so the rectangle is moved by the offset and cut
    // to the surface first. The row pointer below is computed from this clamped column.
    const int left = std::max<int>(r.left + offset_.x, 0);
    const int right = std::min<int>(r.right + offset_.x, pixels_->width);
    const int top = std::max<int>(r.top + offset_.y, 0);
    const int bottom = std::min<int>(r.bottom + offset_.y, pixels_->height);
    for (int y = top; y < bottom; ++y) {
        BYTE* p = pixels_->bits.data() + RowBytes(*pixels_) * static_cast<size_t>(y) +
                  static_cast<size_t>(left) * bytes;
        for (int x = left; x < right; ++x, p += bytes)
            StorePixel(p, bytes, value);
    }
}

// Writes one raw value without regard to the clip region. Positions outside the surface are
// ignored.
void Canvas::PutPixel(int x, int y, uint32_t value) {
    x = Column(x), y += offset_.y;
    if (x < 0 || y < 0 || x >= pixels_->width || y >= pixels_->height) return;
    BYTE* line = pixels_->bits.data() + RowBytes(*pixels_) * static_cast<size_t>(y);
    const size_t bit = static_cast<size_t>(x) * pixels_->bitsPixel;
    // Raster operations can leave high bits set. Without the mask, inverting a 4-bit pixel would
    // spill into its neighbour, and an inverted 1 on a monochrome surface, 0xFFFFFFFE, would count
    // as set instead of clear.
    value &= Mask();
    switch (pixels_->bitsPixel) {
        case 1: {
            // The other seven pixels of the byte are kept: just the bit under `mask` is set or
            // cleared.
            const BYTE mask = static_cast<BYTE>(0x80u >> (bit % 8));
            line[bit / 8] = static_cast<BYTE>(value ? line[bit / 8] | mask : line[bit / 8] & ~mask);
            break;
        }
        case 4: {
            const int shift = bit % 8 ? 0 : 4;
            line[bit / 8] = static_cast<BYTE>((line[bit / 8] & ~(15 << shift)) | (value << shift));
            break;
        }
        case 8:
            line[bit / 8] = static_cast<BYTE>(value);
            break;
        case 16:
            line[bit / 8] = static_cast<BYTE>(value);
            line[bit / 8 + 1] = static_cast<BYTE>(value >> 8);
            break;
        default:
            StorePixel(line + bit / 8, pixels_->bitsPixel / 8, value);
    }
}

// A pointer to the bytes of a pixel, good up to the end of its row. Null means the caller has to
// go through Get and Put: the canvas is mirrored, the format is below 24 bits, or the position is
// off the surface. The clip region is not looked at, so callers cut their rows with Parts first.
BYTE* Canvas::Run(int x, int y) {
    if (mirrored_ || pixels_->bitsPixel < 24) return nullptr;
    x += offset_.x, y += offset_.y;
    if (x < 0 || y < 0 || x >= pixels_->width || y >= pixels_->height) return nullptr;
    return pixels_->bits.data() + RowBytes(*pixels_) * static_cast<size_t>(y) +
           static_cast<size_t>(x) * (pixels_->bitsPixel / 8);
}

uint32_t Canvas::Mask() const {
    // The bits a pixel's value may use: 15 for 4 bits, 0xFFFF for 16. A 32-bit surface gives 24
    // bits as well, since its fourth byte carries no colour.
    return pixels_->bitsPixel >= 24 ? 0xFFFFFFu : (1u << pixels_->bitsPixel) - 1;
}

uint32_t Canvas::Value(COLORREF colour) const {
    // A high byte of 1 marks a palette index, as PALETTEINDEX builds it, instead of red, green and
    // blue.
    const bool indexed = (colour >> 24) == 1;
    // The index is wrapped to the palette's size, so it names an existing entry: 20 in a palette
    // of 16 gives 4. On surfaces without a palette, and on monochrome ones, the index is turned
    // into a standard colour and converted like any other.
    if (indexed && !palette_.empty() && pixels_->bitsPixel > 1)
        return (colour & 0xFFFF) % palette_.size();
    if (indexed) colour = StandardColour(colour & 0xFF);
    colour &= 0xFFFFFF;
    const BYTE r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    switch (pixels_->bitsPixel) {
        case 1:
            // A monochrome DIB section's own two colours take the nearer; black and white
            // split at the middle grey.
            if (palette_.size() == 2 &&
                (palette_[0] != RGB(0, 0, 0) || palette_[1] != RGB(255, 255, 255)))
                return Distance(colour, palette_[1]) < Distance(colour, palette_[0]) ? 1u : 0u;
            // The weights add up to 100, so the sum is compared with 128 * 100. Grey 128 gives
            // 12800 and becomes 1, grey 127 becomes 0; pure green (15045) becomes 1 and pure red
            // (7650) becomes 0.
            return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 1u : 0u;
        case 4:
        case 8: {
            uint32_t best = 0;
            // The palette must have at least one entry at 4 and 8 bits. The search stops at an
            // exact match, and of equally near entries the lowest index wins, because the
            // comparison is strict.
            int bestDistance = Distance(colour, palette_[0]);
            for (uint32_t i = 1; i < palette_.size() && bestDistance; ++i) {
                const int d = Distance(colour, palette_[i]);
                if (d < bestDistance) best = i, bestDistance = d;
            }
            return best;
        }
        case 16:
            // The low three bits of each part are dropped, so colours that differ just there share
            // one value: 200 and 207 both become 25.
            return static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        default:
            return b | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16;
    }
}

// The way back from Value. It need not return the colour that went in: on a 16-bit surface a part
// of 200 is stored as 25 and comes back as 25 * 255 / 31 = 205. An index past the palette reads as
// black.
COLORREF Canvas::Colour(uint32_t value) const {
    switch (pixels_->bitsPixel) {
        case 1:
        case 4:
        case 8:
            return value < palette_.size() ? palette_[value] : 0;
        case 16: {
            const auto c = [](uint32_t v) { return static_cast<BYTE>(v * 255 / 31); };
            return RGB(c((value >> 10) & 31), c((value >> 5) & 31), c(value & 31));
        }
        default:
            return RGB(value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
    }
}

// ---- Raster operations and brushes ------------------------------------------------------------

uint32_t Rop3(BYTE rop, uint32_t pattern, uint32_t source, uint32_t dest) {
    // The operations every paint uses, at each pixel, without the walk over the minterms.
    switch (rop) {
        case 0x00:
            return 0;
        // All 32 bits are complemented, whatever the format. Callers mask the result or store it
        // through Put, which does.
        case 0x55:
            return ~dest;
        case 0x66:
            return source ^ dest;
        case 0x88:
            return source & dest;
        case 0xCC:
            return source;
        case 0xEE:
            return source | dest;
        case 0xF0:
            return pattern;
        case 0xFF:
            return ~0u;
        default:
            break;
    }
    uint32_t result = 0;
    // Bit `index` of the code is the result for pattern, source and destination bits of weight 4,
    // 2 and 1. Code 0x5A has bits 1, 3, 4 and 6 set: the terms with exactly one of pattern and
    // destination, whatever the source, which together are pattern xor destination. All 32 bit
    // positions are worked out at once.
    for (unsigned index = 0; index < 8; ++index) {
        if (!((rop >> index) & 1)) continue;
        const uint32_t p = index & 4 ? pattern : ~pattern;
        const uint32_t s = index & 2 ? source : ~source;
        const uint32_t d = index & 1 ? dest : ~dest;
        result |= p & s & d;
    }
    return result;
}

BYTE Rop3OfRop2(int rop2) {
    // The drawing modes are numbered from 1, and the mode less one is itself a truth table of four
    // bits. R2_COPYPEN is 13, so the table is 12, binary 1100: 1 wherever the pen bit is 1.
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 15;  // bit (P << 1 | D)
    BYTE rop = 0;
    for (unsigned index = 0; index < 8; ++index) {
        // The source bit of the index is passed over, so each answer is written for both of its
        // values and the code does not depend on a source. R2_COPYPEN becomes 0xF0 and R2_XORPEN
        // becomes 0x5A; callers can pass 0 as the source to Rop3.
        const unsigned p = index >> 2 & 1, d = index & 1;
        if ((table >> (p << 1 | d)) & 1) rop = static_cast<BYTE>(rop | 1u << index);
    }
    return rop;
}

bool BrushValue(const Canvas& canvas, const Context& context, const Brush& brush, int x, int y,
                uint32_t* value) {
    // Returns false where the brush leaves the pixel alone, and `value` is then not set; callers
    // must skip such a pixel rather than paint 0.
    switch (brush.style) {
        case BS_SOLID:
            *value = canvas.Value(brush.colour);
            return true;
        case BS_HATCHED:
            if (HatchBit(brush.hatch, x, y)) {
                *value = canvas.Value(brush.colour);
                return true;
            }
            if (context.state.bkMode == TRANSPARENT) return false;
            *value = canvas.Value(context.state.background);
            return true;
        case BS_PATTERN: {
            const Pattern& pattern = *brush.pattern;
            // In C++ the remainder of a negative number is negative: -3 % 8 is -3, and adding the
            // width gives 5. The pattern therefore tiles evenly to the left of and above zero, and
            // the index stays inside `values`.
            const int u = ((x % pattern.width) + pattern.width) % pattern.width;
            const int v = ((y % pattern.height) + pattern.height) % pattern.height;
            const uint32_t cell = pattern.values[static_cast<size_t>(v) * pattern.width + u];
            // Cells of a colour pattern are colours. Those of a monochrome one are bits: copied as
            // they are to a monochrome surface, otherwise 1 takes the background colour and 0 the
            // text colour, the same rule as for a monochrome source of a blt.
            if (!pattern.mono) {
                *value = canvas.Value(cell);
            } else if (canvas.BitsPixel() == 1) {
                *value = cell;
            } else {
                *value = canvas.Value(cell ? context.state.background : context.state.text);
            }
            return true;
        }
        default:
            return false;
    }
}

void FillWithBrush(Canvas& canvas, const Context& context, const Brush& brush, RECT r, BYTE rop) {
    if (brush.style == BS_NULL) return;
    // The raw pixel paths below rely on this cut to the canvas's bounds, as callers pass
    // rectangles that may reach beyond them or be empty.
    r = Intersect(r, canvas.Bounds());
    // The common fill, a solid colour copied, is one value that reads no pixel.
    if (brush.style == BS_SOLID && rop == (PATCOPY >> 16)) {
        canvas.Fill(r, canvas.Value(brush.colour) & canvas.Mask());
        return;
    }
    // Any other operation with a solid colour goes along the rows of a surface of 24 or 32 bits
    // in place, the clip region by its rectangles.
    if (brush.style == BS_SOLID && canvas.Run(r.left, r.top)) {
        // Run at the corner answered for the whole rectangle: neither the format nor the mirroring
        // changes from row to row. It is null as well when an empty rectangle's corner lies off
        // the surface; the last loop then has nothing to visit.
        const uint32_t p = canvas.Value(brush.colour);
        const int bytes = canvas.BitsPixel() / 8;
        for (const RECT& part : canvas.Parts(r))
            for (int y = part.top; y < part.bottom; ++y)
                if (BYTE* run = canvas.Run(part.left, y))
                    CombineRow(run, bytes, part.right - part.left, nullptr,
                               [&](uint32_t, uint32_t d) { return Rop3(rop, p, 0, d) & 0xFFFFFF; });
        return;
    }
    // Hatches, patterns, mirrored canvases and surfaces below 24 bits come here. The brush is
    // asked at the device position, so adjoining fills continue one pattern.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            uint32_t p = 0;
            if (BrushValue(canvas, context, brush, x, y, &p))
                canvas.Put(x, y, Rop3(rop, p, 0, canvas.Get(x, y)));
        }
}

}  // namespace plat::dc

using namespace plat::dc;

namespace {

// Fills a logical rectangle with a brush handle (or a system colour index plus one, as
// FillRect takes it) under the given raster operation.
int FillLogical(HDC dc, const RECT* rect, HBRUSH handle, BYTE rop) {
    if (!rect) return 0;
    std::lock_guard lock(Lock());
    Brush sysBrush;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(handle);
    const Brush* brush = FindBrush(handle);
    // A real brush handle is tried first; failing that, 1 to 31 is a system colour index plus one,
    // so COLOR_WINDOW + 1 = 6 asks for colour 5. sysBrush is declared outside this block because
    // `brush` points to it until drawing is done, and its other fields keep their defaults.
    if (!brush && raw > 0 && raw <= 31) {
        sysBrush.colour = GetSysColor(static_cast<int>(raw - 1));
        brush = &sysBrush;
    }
    if (!brush) return 0;
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        // The brush is looked up before Draw, but the origin has to wait until the context is at
        // hand.
        const POINT o = context.state.origin;
        FillWithBrush(canvas, context, *brush,
                      {rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y},
                      rop);
    });
}

constexpr BYTE kPatCopy = PATCOPY >> 16;

}  // namespace

extern "C" {

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource,
                   int ySource, DWORD rop) {
    // The source takes the target's own width and height, signs included, so nothing is scaled and
    // a negative size mirrors nothing by itself.
    return Blt(dest, x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource,
                       int ySource, int widthSource, int heightSource, DWORD rop) {
    return Blt(dest, x, y, width, height, source, xSource, ySource, widthSource, heightSource, rop);
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (plat::gdi::ReadsSource(static_cast<BYTE>(rop >> 16))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With no source to read, its size of 1 by 1 merely gets past the test for empty sizes in Blt.
    return Blt(dc, x, y, width, height, nullptr, 0, 0, 1, 1, rop);
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour) {
    // Stays the answer when Draw does not run the function or the point lies outside the canvas.
    COLORREF set = CLR_INVALID;
    Draw(dc, [&](Canvas& canvas, Context& context) {
        const int px = x + context.state.origin.x, py = y + context.state.origin.y;
        if (!canvas.Inside(px, py)) return;
        canvas.Put(px, py, canvas.Value(colour));
        // The pixel is read back, so the caller gets the colour the surface could hold, which on
        // an indexed or 16-bit surface may differ from the one asked for.
        set = canvas.Colour(canvas.Get(px, py));
    });
    return set;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    COLORREF got = CLR_INVALID;
    Draw(dc, [&](Canvas& canvas, Context& context) {
        const int px = x + context.state.origin.x, py = y + context.state.origin.y;
        if (canvas.Inside(px, py)) got = canvas.Colour(canvas.Get(px, py));
    });
    return got;
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, POINT* previous) {
    // For a printer the move is passed on first, and the context's own position is then updated
    // below as for any other; if the printer refuses, the position stays as it was.
    if (auto printer = FindPrinterContext(dc))
        if (!PrinterMoveTo(dc, *printer, x, y)) return FALSE;
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    if (!context) return FALSE;
    if (previous) *previous = context->state.current;
    context->state.current = {x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
    if (auto printer = FindPrinterContext(dc)) {
        if (!PrinterLineTo(dc, *printer, x, y)) return FALSE;
        std::lock_guard lock(Lock());
        // The printer has drawn the line, so here just the context's current position is brought
        // up to date for the next LineTo.
        if (Context* context = FindContext(dc)) context->state.current = {x, y};
        return TRUE;
    }
    std::lock_guard lock(Lock());
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        const Pen* pen = FindPen(context.state.pen);
        const POINT o = context.state.origin, from = context.state.current;
        // The start was copied into `from` first. The position moves even when a null pen draws
        // nothing, so that a following LineTo starts from the right place.
        context.state.current = {x, y};
        if (!PenDraws(pen)) return;
        PenPainter painter{canvas, context, *pen, Rop3OfRop2(context.state.rop2)};
        painter.Line(from.x + o.x, from.y + o.y, x + o.x, y + o.y);
    });
}

BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    std::lock_guard lock(Lock());
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        const Pen* pen = FindPen(context.state.pen);
        if (!PenDraws(pen)) return;
        const POINT o = context.state.origin;
        // One painter for all the segments keeps the dashes running through the corners. The
        // current position is neither used nor changed, and the very last point is not plotted.
        PenPainter painter{canvas, context, *pen, Rop3OfRop2(context.state.rop2)};
        for (int i = 1; i < count; ++i)
            painter.Line(points[i - 1].x + o.x, points[i - 1].y + o.y, points[i].x + o.x,
                         points[i].y + o.y);
    });
}

// The border takes the pen along the rectangle's inside edge; a null pen leaves the fill one
// pixel smaller on the right and bottom, as Windows does.
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
    std::lock_guard lock(Lock());
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        const POINT o = context.state.origin;
        const RECT r = Normalised(left + o.x, top + o.y, right + o.x, bottom + o.y);
        const Pen* pen = FindPen(context.state.pen);
        const Brush* brush = FindBrush(context.state.brush);
        const BYTE rop = Rop3OfRop2(context.state.rop2);
        if (!PenDraws(pen)) {
            if (brush)
                FillWithBrush(canvas, context, *brush, {r.left, r.top, r.right - 1, r.bottom - 1},
                              rop);
            return;
        }
        const int w = pen->width;
        // The fill keeps off the pen's width on each side, so that under a combining raster
        // operation the border does not mix with the brush. A pen wider than half the rectangle
        // leaves nothing to fill.
        if (brush)
            FillWithBrush(canvas, context, *brush,
                          {r.left + w, r.top + w, r.right - w, r.bottom - w}, rop);
        Brush edge;
        edge.colour = pen->colour;
        if (pen->style != PS_SOLID && pen->style != PS_INSIDEFRAME) {
            PenPainter painter{canvas, context, *pen, rop};
            // The four lines run clockwise and each starts at the point its predecessor left out,
            // so a corner is not skipped and the dashes go round without a restart.
            painter.Line(r.left, r.top, r.right - 1, r.top);
            painter.Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
            painter.Line(r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
            painter.Line(r.left, r.bottom - 1, r.left, r.top);
            return;
        }
        // The four strips share no pixel, so exclusive or does not cancel at the corners: the
        // sides leave out the rows of the top and bottom. The min and max handle thick pens: with
        // height 3 and width 2 the top takes rows 0 and 1, and the bottom starts at row 2 instead
        // of 1.
        FillWithBrush(canvas, context, edge,
                      {r.left, r.top, r.right, std::min(r.top + w, r.bottom)}, rop);
        FillWithBrush(canvas, context, edge,
                      {r.left, std::max(r.bottom - w, r.top + w), r.right, r.bottom}, rop);
        FillWithBrush(canvas, context, edge,
                      {r.left, r.top + w, std::min(r.left + w, r.right), r.bottom - w}, rop);
        FillWithBrush(canvas, context, edge,
                      {std::max(r.right - w, r.left + w), r.top + w, r.right, r.bottom - w}, rop);
    });
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
    if (auto printer = FindPrinterContext(dc))
        return PrinterEllipse(dc, *printer, left, top, right, bottom);
    std::lock_guard lock(Lock());
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        const POINT o = context.state.origin;
        const RECT r = Normalised(left + o.x, top + o.y, right + o.x, bottom + o.y);
        // Halves are kept as doubles: a shape with an odd width or height has its centre in the
        // middle of a pixel.
        const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
        if (rx <= 0 || ry <= 0) return;
        const BYTE rop = Rop3OfRop2(context.state.rop2);
        // The half-width of the ellipse of radii (a, b) at a row's centre.
        const auto span = [&](double a, double b, int y, int* from, int* to) {
            // A pixel counts as inside when its centre is. For a circle 4 wide from 0, row 0 gives
            // v = -0.75 and half = 1.32, so from = ceil(0.18) = 1 and to = floor(2.82) + 1 = 3:
            // pixels 1 and 2. Row 1 covers all four.
            const double v = (y + 0.5 - cy) / b;
            if (a <= 0 || b <= 0 || std::fabs(v) > 1) return false;
            const double half = a * std::sqrt(1 - v * v);
            *from = static_cast<int>(std::ceil(cx - half - 0.5));
            *to = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
            return *to > *from;
        };
        const Pen* pen = FindPen(context.state.pen);
        // With no pen to draw, w is 0 and the fill reaches the outer ellipse; otherwise it stops
        // where the ring begins.
        const int w = PenDraws(pen) ? pen->width : 0;
        if (const Brush* brush = FindBrush(context.state.brush))
            FillSpans(
                canvas, context, *brush, r.top, r.bottom,
                [&](int y, std::vector<std::pair<int, int>>* spans) {
                    int from, to;
                    if (span(rx - w, ry - w, y, &from, &to)) spans->push_back({from, to});
                },
                rop);
        if (!w) return;
        Brush edge;
        edge.colour = pen->colour;
        // The ring between the outer ellipse and the one the pen's width inside it.
        FillSpans(
            canvas, context, edge, r.top, r.bottom,
            [&](int y, std::vector<std::pair<int, int>>* spans) {
                int from, to, innerFrom, innerTo;
                if (!span(rx, ry, y, &from, &to)) return;
                // Rows above and below the inner ellipse have no hole, so the ring covers the
                // whole of their outer span.
                if (!span(rx - w, ry - w, y, &innerFrom, &innerTo)) {
                    spans->push_back({from, to});
                    return;
                }
                // The hole is the very span the brush filled, from the same function and radii, so
                // ring and fill neither overlap nor leave a gap. Either piece may be empty, which
                // fills nothing.
                spans->push_back({from, innerFrom});
                spans->push_back({innerTo, to});
            },
            rop);
    });
}

// Filled by the alternate rule at pixel centres, then outlined with the pen.
BOOL WINAPI Polygon(HDC dc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    if (auto printer = FindPrinterContext(dc)) return PrinterPolygon(dc, *printer, points, count);
    std::lock_guard lock(Lock());
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        const POINT o = context.state.origin;
        const BYTE rop = Rop3OfRop2(context.state.rop2);
        // Measured in logical units, the origin being added when the rows are filled. Row `bottom`
        // can be left out, because its centre lies half a pixel below the lowest point.
        int top = points[0].y, bottom = points[0].y;
        for (int i = 0; i < count; ++i) {
            top = std::min(top, points[i].y);
            bottom = std::max(bottom, points[i].y);
        }
        if (const Brush* brush = FindBrush(context.state.brush))
            FillSpans(
                canvas, context, *brush, top + o.y, bottom + o.y,
                [&](int y, std::vector<std::pair<int, int>>* spans) {
                    // The row's centre, back in logical units. As it lies halfway between whole
                    // numbers, no corner of the polygon falls exactly on it.
                    const double sy = y - o.y + 0.5;
                    std::vector<double> crossings;
                    for (int i = 0; i < count; ++i) {
                        // The remainder joins the last point to the first, so the caller need not
                        // repeat it.
                        const POINT a = points[i], b = points[(i + 1) % count];
                        // An edge counts when its ends lie on different sides of the row's centre.
                        // Horizontal edges drop out here, which also keeps b.y - a.y below from
                        // being 0.
                        if ((a.y <= sy) == (b.y <= sy)) continue;
                        crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
                    }
                    std::sort(crossings.begin(), crossings.end());
                    // After sorting, the inside lies between crossings 0 and 1, 2 and 3, and so
                    // on; what lies between 1 and 2 is a hole.
                    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                        // Both ends are rounded alike: crossings at 1.0 and 4.0 give from = 1 and
                        // to = 4, so pixels 1 to 3. A polygon that shares the edge at 4.0 begins
                        // with pixel 4, without overlap or gap.
                        const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
                        const int to = static_cast<int>(std::ceil(crossings[i + 1] - 0.5));
                        if (to > from) spans->push_back({from + o.x, to + o.x});
                    }
                },
                rop);
        const Pen* pen = FindPen(context.state.pen);
        if (!PenDraws(pen)) return;
        PenPainter painter{canvas, context, *pen, rop};
        // The closing edge is included. Since each line leaves out its end, a corner is plotted as
        // the start of the next edge.
        for (int i = 0; i < count; ++i) {
            const POINT a = points[i], b = points[(i + 1) % count];
            painter.Line(a.x + o.x, a.y + o.y, b.x + o.x, b.y + o.y);
        }
    });
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return FillLogical(dc, rect, brush, kPatCopy);
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    const RECT& r = *rect;
    // Four strips one pixel thick, inside the rectangle. They overlap at the corners, which does
    // no harm because the colour is copied and not combined.
    const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& side : sides)
        if (!FillLogical(dc, &side, brush, kPatCopy)) return 0;
    return 1;
}

BOOL WINAPI InvertRect(HDC dc, const RECT* rect) {
    if (!rect) return FALSE;
    // DSTINVERT reads neither source nor pattern, so PatBlt accepts it and the context's brush has
    // no influence. A rectangle with its corners reversed becomes a negative size, which Blt puts
    // in order.
    return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                  DSTINVERT);
}

// A dotted frame drawn by exclusive or, so that drawing it twice takes it away.
BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
    if (!rect) return FALSE;
    std::lock_guard lock(Lock());
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        const POINT o = context.state.origin;
        const RECT r{rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y};
        // Exclusive or with all the bits of a pixel's value inverts it in the surface's format; on
        // an indexed surface that is the index, not the colour.
        const uint32_t mask = canvas.Mask();
        const auto flip = [&](int x, int y) {
            // Every second pixel by device position, not by distance from the corner. To take a
            // frame away it must be drawn again with the same rectangle and the same origin.
            if (((x + y) & 1) == 0 && canvas.Inside(x, y))
                canvas.Put(x, y, canvas.Get(x, y) ^ mask);
        };
        for (int x = r.left; x < r.right; ++x)
            flip(x, r.top), flip(x, r.bottom - 1);
        // The corner rows are left out, as the loop above has already flipped them; a second flip
        // would undo the first.
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            flip(r.left, y), flip(r.right - 1, y);
    });
}

// Edges of the plain style: raised and sunken borders in the button colours.
BOOL WINAPI DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    RECT r = *rect;
    const auto line = [&](const RECT& part, int colour) {
        RECT side = part;
        FillRect(dc, &side, GetSysColorBrush(colour));
    };
    // Draws one ring, a pixel thick, then moves in just the sides that were drawn, so that the
    // next ring nests inside. The bottom and right strips come last and so take the corners they
    // share with the top and left ones.
    const auto ring = [&](int topLeft, int bottomRight) {
        if (flags & BF_TOP) line({r.left, r.top, r.right, r.top + 1}, topLeft);
        if (flags & BF_LEFT) line({r.left, r.top, r.left + 1, r.bottom}, topLeft);
        if (flags & BF_BOTTOM) line({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        if (flags & BF_RIGHT) line({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    };
    // The outer ring has to come before the inner, since each call shrinks r. An edge with both
    // rings and all four sides moves r in by 2 on each side.
    if (edge & BDR_RAISEDOUTER) ring(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    if (edge & BDR_SUNKENOUTER) ring(COLOR_3DSHADOW, COLOR_3DHILIGHT);
    if (edge & BDR_RAISEDINNER) ring(COLOR_3DHILIGHT, COLOR_3DSHADOW);
    if (edge & BDR_SUNKENINNER) ring(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    // The caller's rectangle is changed just on request, and becomes the area left inside the
    // rings drawn.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

// The mask is applied by AND and the colour by exclusive or: where the mask is 1 the colour
// bits (black there, in a well-formed icon) leave the background showing.
BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT /*step*/,
                       HBRUSH /*flicker*/, UINT flags) {
    plat::IconData data;
    if (!plat::GetIconData(icon, &data)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A size of 0 means the system's icon size when DI_DEFAULTSIZE is given, and otherwise the
    // icon's own. Width and height are settled separately.
    if (width == 0) width = flags & DI_DEFAULTSIZE ? GetSystemMetrics(SM_CXICON) : data.width;
    if (height == 0) height = flags & DI_DEFAULTSIZE ? GetSystemMetrics(SM_CYICON) : data.height;
    // DI_NORMAL is DI_MASK and DI_IMAGE together; a caller that names neither gets both.
    if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
    std::lock_guard lock(Lock());
    // Used by IconColour to look up the indexes of 4- and 8-bit icons; it is fetched once, ahead
    // of the loop over the pixels.
    const std::vector<COLORREF> palette = TargetPalette(dc, 8);
    // The mask has one bit per pixel and rows padded to 16-bit words: an icon 32 wide has (32 +
    // 15) / 16 * 2 = 4 bytes a row.
    const size_t maskRow = (static_cast<size_t>(data.width) + 15) / 16 * 2;
    return Draw(dc, [&](Canvas& canvas, Context& context) {
        const POINT o = context.state.origin;
        for (int v = 0; v < height; ++v) {
            for (int u = 0; u < width; ++u) {
                const int px = x + u + o.x, py = y + v + o.y;
                if (!canvas.Inside(px, py)) continue;
                // Nearest pixel, as in Blt: an icon 32 wide drawn 16 wide takes column 10 for u =
                // 5.
                const int ix = u * data.width / width, iy = v * data.height / height;
                const bool keep =
                    (data.mask[maskRow * static_cast<size_t>(iy) + static_cast<size_t>(ix) / 8] >>
                     (7 - ix % 8)) &
                    1;
                uint32_t d = canvas.Get(px, py);
                // Where the mask bit is 0 the pixel is cleared, so that the exclusive or below
                // puts the icon's colour there unchanged; where it is 1 the pixel survives and is
                // combined with the colour.
                if (flags & DI_MASK) d &= keep ? canvas.Mask() : 0;
                if (flags & DI_IMAGE) {
                    const uint32_t colour = canvas.Value(IconColour(data, palette, ix, iy));
                    // With DI_IMAGE alone there is no mask step, so the colour replaces the pixel
                    // and the icon is drawn as a full rectangle.
                    d = flags & DI_MASK ? d ^ colour : colour;
                }
                canvas.Put(px, py, d);
            }
        }
    });
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    // The zero sizes together with DI_DEFAULTSIZE select the system's icon size, so the icon is
    // scaled to it whatever its own size.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

}  // extern "C"
