// Pages as plain drawing data, and the reader of their text form: one drawing call a line
// (paths filled or stroked, bitmaps, text runs, application escapes) under the clip set by the
// lines before it, and the settings of the job's DEVMODE with the application's ResetDC between
// pages. The text comes from outside, so every count, size and coordinate is checked against
// the limits below before anything is built from it; an error names its line. The reader takes
// a description page by page from a stream, so a job of any length is held one page at a time.
// Coordinates are device pixels. The format is described in
// docs/page-descriptions.md.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <streambuf>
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
// Settings of one group: before the first page, or between a resetdc and its page.
inline constexpr size_t kMaxSettings = 1'024;
inline constexpr size_t kMaxSettingText = 1'024;  // UTF-16 units
// Enough for the largest record an application escape takes (a JPEG piece of 0xFF00 bytes
// with its transfer record).
inline constexpr size_t kMaxEscapeBytes = 64u << 10;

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

inline constexpr int32_t kMaxPatternSide = 64;
inline constexpr size_t kMaxDashEntries = 16;
inline constexpr int32_t kMaxDashLength = 10'000;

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
inline constexpr size_t kMaxExtraRects = 8;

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

// A setting of the job's DEVMODE by its identifier (a DDMID): a whole number, or a text for a
// text setting. Whether the identifier names a setting of that kind is the settings model's to
// say; the reader bounds the numbers and the text.
struct SettingLine {
    int line = 0;
    uint16_t identifier = 0;
    bool isText = false;
    int64_t number = 0;   // -2^31 .. 2^32 - 1
    std::u16string text;  // a text setting's text, or a font's family
    // A font setting: the family in `text`, its size in points and style.
    bool isFont = false;
    int32_t fontPoints = 0;
    bool fontBold = false, fontItalic = false;
};
inline constexpr int32_t kMaxFontPoints = 1'000;

// What stands before the first page: the settings the job starts with, and the application's
// escapes before the document starts (each call an EscapeCall).
struct JobHead {
    std::vector<SettingLine> settings;
    std::vector<DrawCall> escapes;
};
struct Page {
    // An application's ResetDC before this page, with these settings changed in the DEVMODE
    // it hands over (the job's settings so far are kept).
    bool reset = false;
    std::vector<SettingLine> settings;
    std::vector<DrawCall> calls;
};
struct PageDescription {
    JobHead head;
    std::vector<Page> pages;
};

struct ParseError {
    int line = 0;  // 0: the description as a whole
    std::string message;
    std::string Text() const;  // "line 7: ..."
};

// Reads a description from a stream (not owned): the head first, then page after page. The
// first fault ends the reading; every later call answers it again.
class PageReader {
  public:
    explicit PageReader(std::streambuf* in);
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // The lines before the first page; a description without a page is a fault.
    bool ReadHead(JobHead* head, ParseError* error);
    // The next page; false at the end (with an empty error) or at a fault.
    bool ReadPage(Page* page, ParseError* error);
    // The fault that ended the reading; an empty message while there is none.
    const ParseError& Fault() const { return fault_; }

  private:
    class Lines;
    bool Refuse(std::string message, ParseError* error);
    bool NextLine(std::string* line);

    std::unique_ptr<Lines> lines_;
    int lineNumber_ = 0;
    size_t pages_ = 0;
    bool headRead_ = false;
    bool pageStarted_ = false;  // the line that starts the next page has been read
    Page next_;                 // the next page's reset and settings, read with its start
    std::shared_ptr<const ClipData> clip_;
    ParseError fault_;
};

// A whole description at once, for descriptions the caller holds.
bool ParsePageDescription(std::string_view text, PageDescription* description, ParseError* error);

}  // namespace plat::host
