// Drawing calls as plain records in device pixels: paths filled or stroked, bitmaps, text runs
// and application escapes, each under its clip. A printer's device context makes them from the
// application's drawing and a DDI device (plat/gdi_ddi_device.h) plays them to a driver as
// engine objects; the print tool reads them from page descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace plat::ddi {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
};

enum class Segment : uint8_t { kMove, kLine, kBezier, kClose };
struct PathStep {
    Segment kind = Segment::kMove;
    std::array<Point, 3> points{};  // a move or line uses the first, a Bézier all three
};
struct PathData {
    std::vector<PathStep> steps;
};

enum class ClipKind : uint8_t { kNone, kRect, kPath };
struct ClipData {
    ClipKind kind = ClipKind::kNone;
    Rect rect;
    PathData path;
};

enum class FillRule : uint8_t { kAlternate, kWinding };

// What a fill paints with: a solid colour, one of GDI's six hatches (lines in `colour` on
// `back`), or a one-bit pattern (0 bits `colour`, 1 bits `back`) of rows top-down, each
// (width + 7) / 8 bytes, repeated from the page's origin.
enum class PaintKind : uint8_t { kSolid, kHatch, kPattern };
struct Paint {
    PaintKind kind = PaintKind::kSolid;
    Colour colour;
    Colour back;
    int32_t hatch = 0;  // 0-5: horizontal, vertical, forward, backward, cross, diagonal cross
    int32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> rows;
};

enum class Join : uint8_t { kRound, kBevel, kMiter };
enum class Cap : uint8_t { kRound, kSquare, kButt };
// A pen wider than one pixel is geometric: its joins, caps and dashes (in pixels) are its own.
// A one-pixel pen is cosmetic; its dashes are in the device's style units.
struct Pen {
    int32_t width = 1;
    Join join = Join::kRound;
    Cap cap = Cap::kRound;
    std::vector<int32_t> dashes;  // on, off, on, ...; empty for a solid line
};

struct FillCall {
    Paint paint;
    FillRule rule = FillRule::kAlternate;
    PathData path;
    bool ellipse = false;  // the path is an ellipse, marked as GDI marks one
};
struct StrokeCall {
    Colour colour;
    Pen pen;
    PathData path;
    bool ellipse = false;
};
struct FillStrokeCall {
    Paint fill;
    Colour stroke;
    Pen pen;
    FillRule rule = FillRule::kAlternate;
    PathData path;
    bool ellipse = false;
};
// Rows top-down, each exactly as many bytes as its pixels need; pixels of 16 bits and more
// are little-endian words as in a Windows bitmap (blue in the low bits).
struct BitmapCall {
    Rect destination;
    int bitsPerPixel = 0;
    int32_t width = 0;
    std::vector<Colour> palette;  // bitmaps of 1, 4 and 8 bits a pixel
    std::vector<std::vector<uint8_t>> rows;
    uint16_t rop4 = 0xCCCC;  // the blt's ROP4; a plain source copy unless the line says
    bool copyBits = false;   // a same-size copy handed to DrvCopyBits
    bool masks565 = false;   // 16 bits a pixel as 5-6-5; else 5-5-5
    bool hasBrush = false;   // a solid brush handed with the blt
    Colour brush;
    std::vector<std::vector<uint8_t>> mask;  // 1 bit a pixel, one row a source row; or none
};
struct TextCall {
    Colour colour;
    Point origin;  // on the baseline
    int32_t height = 0;
    uint32_t deviceFace = 0;  // 0: the TrueType family below
    // A character the device face has no glyph for is drawn as this one, as GDI draws a
    // realised font's default character; 0: such a run is left out.
    char16_t defaultChar = 0;
    std::u16string family;
    std::u16string text;
    // What the line asks beyond the run itself.
    bool bitmapFont = false;  // the TrueType face as a bitmap font: glyph bitmaps only
    bool bold = false;        // simulated where the family has no such face
    bool italic = false;
    int32_t angle = 0;           // of the baseline, whole degrees counter-clockwise, 0 to 359
    int32_t scalePercent = 100;  // width against height
    int32_t shearPercent = 0;    // x moved per 100 pixels of height
    int32_t spacing = 0;         // pixels from glyph to glyph; 0: each glyph's own advance
    bool opaque = false;         // a background rectangle painted first
    Colour opaqueColour;
    Rect opaqueRect;
    std::vector<Rect> extra;  // rectangles GDI adds for underline and strike-out
};

// An application's escape: DrvEscape with the code and these bytes in, nothing out.
struct EscapeCall {
    uint32_t code = 0;
    std::vector<uint8_t> data;  // 1 to kMaxEscapeBytes bytes
};

struct DrawCall {
    int line = 0;
    std::shared_ptr<const ClipData> clip;  // never null
    std::variant<FillCall, StrokeCall, FillStrokeCall, BitmapCall, TextCall, EscapeCall> call;
};

}  // namespace plat::ddi
