// Pages as plain drawing data, and the reader of their text form: one drawing call a line
// (paths filled or stroked, bitmaps, text runs, application escapes) under the clip set by the
// lines before it, and the settings of the job's DEVMODE with the application's ResetDC between
// pages. The text comes from outside, so every count, size and coordinate is checked against
// the limits below before anything is built from it; an error names its line. The reader takes
// a description page by page from a stream, so a job of any length is held a page or two at a
// time.
// Coordinates are device pixels. The format is described in
// docs/page-descriptions.md.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "plat/draw_calls.h"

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

// A fill's pattern, a pen's dashes, a text run's underline and strike-out rectangles.
inline constexpr int32_t kMaxPatternSide = 64;
inline constexpr size_t kMaxDashEntries = 16;
inline constexpr int32_t kMaxDashLength = 10'000;
inline constexpr size_t kMaxExtraRects = 8;

// The drawing-call records, by the names the reader has always used.
using ddi::BitmapCall;
using ddi::Cap;
using ddi::ClipData;
using ddi::ClipKind;
using ddi::Colour;
using ddi::DrawCall;
using ddi::EscapeCall;
using ddi::FillCall;
using ddi::FillRule;
using ddi::FillStrokeCall;
using ddi::Join;
using ddi::Paint;
using ddi::PaintKind;
using ddi::PathData;
using ddi::PathStep;
using ddi::Pen;
using ddi::Point;
using ddi::Rect;
using ddi::Segment;
using ddi::StrokeCall;
using ddi::TextCall;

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
    // The calls read so far at each place of a page, with their lines: a job that repeats its
    // page is read once, its later pages copied from these, so a reader holds two pages.
    struct KeptCall {
        std::string text;
        std::string name;
        DrawCall call;
    };
    std::vector<KeptCall> kept_;
    // Blank and comment lines met so far, the first few short ones.
    static constexpr size_t kMaxQuietLines = 16;
    static constexpr size_t kMaxQuietBytes = 256;
    std::vector<std::string> quiet_;
};

// A whole description at once, for descriptions the caller holds.
bool ParsePageDescription(std::string_view text, PageDescription* description, ParseError* error);

}  // namespace plat::host
