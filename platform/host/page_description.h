// Pages as plain drawing data, and the reader of their text form: one drawing call a line
// (paths filled or stroked, bitmaps, text runs) under the clip set by the lines before it.
// The text comes from outside, so every count, size and coordinate is checked against the
// limits below before anything is built from it; an error names its line. Coordinates are
// device pixels. The format is described in the README ("vqprint").
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat::host {

// Pixels from the origin a coordinate may lie, so that 28.4 fixed point cannot overflow.
inline constexpr int32_t kMaxCoordinate = 1'000'000;
inline constexpr size_t kMaxPathPoints = 100'000;
inline constexpr int32_t kMaxPenWidth = 10'000;
inline constexpr int32_t kMaxBitmapSide = 16'384;
inline constexpr size_t kMaxBitmapBytes = 64u << 20;
inline constexpr size_t kMaxTextLength = 1'024;  // UTF-16 units
inline constexpr int32_t kMaxTextHeight = 100'000;
inline constexpr uint32_t kMaxDeviceFace = 65'535;
inline constexpr size_t kMaxPages = 10'000;
inline constexpr size_t kMaxCallsPerPage = 100'000;
inline constexpr size_t kMaxDescriptionBytes = 256u << 20;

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

struct FillCall {
    Colour colour;
    FillRule rule = FillRule::kAlternate;
    PathData path;
};
struct StrokeCall {
    Colour colour;
    int32_t width = 1;
    PathData path;
};
struct FillStrokeCall {
    Colour fill;
    Colour stroke;
    int32_t width = 1;
    FillRule rule = FillRule::kAlternate;
    PathData path;
};
// Rows top-down, each exactly as many bytes as its pixels need; pixels of 16 bits and more
// are little-endian words as in a Windows bitmap (blue in the low bits).
struct BitmapCall {
    Rect destination;
    int bitsPerPixel = 0;
    int32_t width = 0;
    std::vector<Colour> palette;  // bitmaps of 1, 4 and 8 bits a pixel
    std::vector<std::vector<uint8_t>> rows;
};
struct TextCall {
    Colour colour;
    Point origin;  // on the baseline
    int32_t height = 0;
    uint32_t deviceFace = 0;  // 0: the TrueType family below
    std::u16string family;
    std::u16string text;
};

struct DrawCall {
    int line = 0;
    std::shared_ptr<const ClipData> clip;  // never null
    std::variant<FillCall, StrokeCall, FillStrokeCall, BitmapCall, TextCall> call;
};
struct Page {
    std::vector<DrawCall> calls;
};
struct PageDescription {
    std::vector<Page> pages;
};

struct ParseError {
    int line = 0;  // 0: the description as a whole
    std::string message;
    std::string Text() const;  // "line 7: ..."
};

bool ParsePageDescription(std::string_view text, PageDescription* description, ParseError* error);

}  // namespace plat::host
