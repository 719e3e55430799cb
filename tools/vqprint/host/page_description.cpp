// The reader of page descriptions. A line is cut into words (a quoted word may hold blanks and
// the escapes \" and \\), its first word names the call, and the call's reader takes the rest
// through a cursor that checks every number against its limit as it reads it. Nothing is kept
// of a line that fails. Lines come from the stream through a buffer of its own, so no line
// and no description is held whole beyond its page.
#include "page_description.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace plat::host {
namespace {

// Counted in UTF-16 code units after conversion, so a character outside the basic plane takes two
// of the 31.
constexpr size_t kMaxFamilyLength = 31;  // a LOGFONT face name and its terminator

// The quoted flag keeps text apart from syntax: a quoted "rows" or "12" is never taken as a
// keyword or a number. An unquoted word holds at least one character, so its first character can
// be read without a length check; a quoted word may be empty.
struct Word {
    std::string text;
    bool quoted = false;
};

// The words of one line, read in order; the first failure keeps its message.
class Cursor {
  public:
    explicit Cursor(std::vector<Word> words) : words_(std::move(words)) {}

    bool Failed() const { return !message_.empty(); }
    const std::string& Message() const { return message_; }
    // Returning false lets a reader write `return cursor->Fail(...)`. The innermost reader fails
    // first, so its precise message survives when a caller adds a more general one afterwards.
    bool Fail(std::string message) {
        if (message_.empty()) message_ = std::move(message);
        return false;
    }
    bool AtEnd() const { return next_ >= words_.size(); }
    // The pointer stays valid while words are taken, because taking a word copies its text and
    // moves next_ but leaves words_ unchanged. Null means the line has no more words.
    const Word* Peek() const { return AtEnd() ? nullptr : &words_[next_]; }

    // On failure the word is not consumed and *out keeps its value, so a caller that ignores the
    // result must be ready for an unchanged string.
    bool Keyword(std::string* out, const char* what) {
        if (AtEnd() || words_[next_].quoted) return Fail(std::string("expected ") + what);
        *out = words_[next_++].text;
        return true;
    }
    bool Quoted(std::string* out, const char* what) {
        if (AtEnd() || !words_[next_].quoted) return Fail(std::string("expected ") + what);
        *out = words_[next_++].text;
        return true;
    }
    // The limits are inclusive. The word is consumed and *out is written after both checks have
    // passed, so a refused number leaves the cursor on it.
    bool Number(int64_t low, int64_t high, const char* what, int64_t* out) {
        if (AtEnd() || words_[next_].quoted) return Fail(std::string("expected ") + what);
        const std::string& text = words_[next_].text;
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so the end is compared too: "12a"
        // parses as 12 but is refused. A leading plus sign fails, and a number too large for 64
        // bits gets this same message.
        if (error != std::errc() || end != text.data() + text.size())
            return Fail(std::string(what) + " \"" + text + "\" is not a whole number");
        if (value < low || value > high) {
            return Fail(std::string(what) + " " + text + " is outside " + std::to_string(low) +
                        ".." + std::to_string(high));
        }
        ++next_;
        *out = value;
        return true;
    }
    // A code or identifier, in decimal or as 0x and hexadecimal digits.
    bool Code(int64_t low, int64_t high, const char* what, int64_t* out) {
        if (AtEnd() || words_[next_].quoted) return Fail(std::string("expected ") + what);
        const std::string& text = words_[next_].text;
        // A bare "0x" has no digits and is not treated as hexadecimal; it is then read in decimal,
        // stops at the x and is refused.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const char* first = text.data() + (hex ? 2 : 0);
        int64_t value = 0;
        const auto [end, error] =
            std::from_chars(first, text.data() + text.size(), value, hex ? 16 : 10);
        if (error != std::errc() || end != text.data() + text.size() || value < low ||
            value > high) {
            return Fail(std::string(what) + " \"" + text + "\" is not a number from " +
                        std::to_string(low) + " to " + std::to_string(high));
        }
        ++next_;
        *out = value;
        return true;
    }
    // The limits passed in must fit int32_t themselves, since the cast relies on the range check
    // in Number and on nothing else.
    bool Int(int64_t low, int64_t high, const char* what, int32_t* out) {
        int64_t value = 0;
        if (!Number(low, high, what, &value)) return false;
        *out = static_cast<int32_t>(value);
        return true;
    }
    bool Coordinate(const char* what, int32_t* out) {
        return Int(-kMaxCoordinate, kMaxCoordinate, what, out);
    }
    // The && fixes the order: x is read before y, and y is not touched when x fails.
    bool At(Point* point) { return Coordinate("x", &point->x) && Coordinate("y", &point->y); }
    bool ColourWord(Colour* colour) {
        std::string text;
        if (!Keyword(&text, "a colour #rrggbb")) return false;
        uint32_t value = 0;
        // Length and the leading # are tested before parsing, and a mismatch is turned into a
        // parse error so that one test below covers both cases. For #ff8000 the value is 0xFF8000,
        // which the shifts split into 255, 128 and 0.
        const auto [end, error] =
            text.size() == 7 && text[0] == '#'
                ? std::from_chars(text.data() + 1, text.data() + 7, value, 16)
                : std::from_chars_result{text.data(), std::errc::invalid_argument};
        // The end is checked because from_chars accepts a valid prefix: "#12g456" would otherwise
        // pass as 0x12.
        if (error != std::errc() || end != text.data() + 7)
            return Fail("colour \"" + text + "\" is not #rrggbb");
        *colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                   static_cast<uint8_t>(value)};
        return true;
    }
    // Consumes nothing, so it can be called again after success. ReadPage and ReadHead do that
    // after readers that have already checked the end themselves.
    bool End() {
        if (!AtEnd()) return Fail("unexpected \"" + words_[next_].text + "\"");
        return true;
    }

  private:
    std::vector<Word> words_;
    size_t next_ = 0;
    std::string message_;
};

// Words are appended to *words, which the caller passes in empty. A blank line succeeds with no
// words; the one failure is a quoted text that runs to the end of the line.
bool Split(std::string_view line, std::vector<Word>* words, std::string* message) {
    size_t i = 0;
    while (true) {
        // The carriage return counts as a blank, so lines ending in CR LF read the same as lines
        // ending in LF, whose newline the line reader has already removed.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size()) return true;
        Word word;
        if (line[i] == '"') {
            word.quoted = true;
            for (++i;; ++i) {
                if (i >= line.size()) {
                    *message = "a quoted text is not closed";
                    return false;
                }
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    ++i;
                }
                word.text += line[i];
            }
            // Steps over the closing quote. No blank is needed after it: "a"b is cut into the
            // quoted word a and the unquoted word b.
            ++i;
        } else {
            // A quote inside an unquoted word is an ordinary character, so ab"c is one word.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word.text += line[i++];
        }
        words->push_back(std::move(word));
    }
}

// Strict UTF-8 to UTF-16: overlong forms, surrogates and truncated sequences are refused.
bool Utf8ToUtf16(const std::string& text, std::u16string* out) {
    // Characters are appended to *out, and a refusal can leave those converted so far in it, so
    // callers convert into an object they drop on failure.
    for (size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        int extra = 0;
        if ((b0 & 0xE0) == 0xC0)
            extra = 1;
        else if ((b0 & 0xF0) == 0xE0)
            extra = 2;
        else if ((b0 & 0xF8) == 0xF0)
            extra = 3;
        else if (b0 >= 0x80)
            return false;
        // The sequence needs its lead byte and `extra` more. This check comes before the loop that
        // reads them, so a sequence cut short at the end of the text never reads past it.
        if (text.size() - i <= static_cast<size_t>(extra)) return false;
        // The shift leaves the payload bits of the lead byte: 0x1F for a two-byte sequence, 0x0F
        // for three and 0x07 for four.
        uint32_t code = extra == 0 ? b0 : b0 & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = code << 6 | (b & 0x3F);
        }
        // The smallest code each length may carry, indexed by the number of continuation bytes. C0
        // 80 decodes to 0, which is below 0x80 for one continuation byte, and is refused as
        // overlong.
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // Codes beyond 16 bits become a surrogate pair. For U+1F600 the remainder is 0xF600: its
        // upper bits, 0x3D, give D83D and its lower ten bits, 0x200, give DE00.
        if (code >= 0x10000) {
            out->push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(code));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Takes digits of either case and writes *out only when both are valid.
bool HexByte(char high, char low, uint8_t* out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int h = digit(high), l = digit(low);
    if (h < 0 || l < 0) return false;
    *out = static_cast<uint8_t>(h << 4 | l);
    return true;
}

// One row of `bytes` bytes written as hexadecimal digits; `label` names the row in a refusal
// ("pattern row 2"), `description` the word expected.
bool ReadHexRow(Cursor* cursor, const char* description, const std::string& label, size_t bytes,
                std::vector<uint8_t>* row) {
    std::string hex;
    if (!cursor->Keyword(&hex, description)) return false;
    // The length is compared before decoding, which keeps the index 2 * k + 1 inside the word. A
    // row of 2 bytes must have exactly 4 digits: "A05F" gives 0xA0 and 0x5F.
    if (hex.size() != bytes * 2)
        return cursor->Fail(label + " has " + std::to_string(hex.size()) + " hexadecimal digits, " +
                            std::to_string(bytes * 2) + " expected");
    row->assign(bytes, 0);
    for (size_t k = 0; k < bytes; ++k) {
        if (!HexByte(hex[2 * k], hex[2 * k + 1], &(*row)[k]))
            return cursor->Fail(label + " is not hexadecimal");
    }
    return true;
}

// The four Béziers GDI builds for an ellipse in a box, starting at its right end and going
// the way the box's corners go. kKappa is the control distance of a quarter circle.
void AppendEllipse(const Rect& box, PathData* path) {
    constexpr double kKappa = 0.5522847498;
    // Centre and radii are kept as doubles, since a box with an odd side has its centre on a half
    // unit. Rounding each finished point once, instead of the parts, keeps the error within half a
    // unit.
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // Rounds to the nearest whole number with halves away from zero. The cast alone cuts towards
    // zero, which would pull points on both sides of the origin inwards.
    auto at = [](double x, double y) {
        return Point{static_cast<int32_t>(x >= 0 ? x + 0.5 : x - 0.5),
                     static_cast<int32_t>(y >= 0 ? y + 0.5 : y - 0.5)};
    };
    const double kx = rx * kKappa, ky = ry * kKappa;
    PathStep move;
    move.kind = Segment::kMove;
    move.points[0] = at(cx + rx, cy);
    path->steps.push_back(move);
    // Each row holds two control points and an end point, and starts where the row before ended;
    // the last ends at the point of the move. For the box 0 0 100 50 the move goes to 100,25 and
    // the first curve is 100,39 then 78,50 then 50,50.
    const double quarters[4][6] = {
        {cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry},
        {cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy},
        {cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry},
        {cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy},
    };
    for (const auto& q : quarters) {
        PathStep curve;
        curve.kind = Segment::kBezier;
        curve.points = {at(q[0], q[1]), at(q[2], q[3]), at(q[4], q[5])};
        path->steps.push_back(curve);
    }
    PathStep close;
    close.kind = Segment::kClose;
    path->steps.push_back(close);
}

// M x y, L x y, C x1 y1 x2 y2 x3 y3 and Z, to the end of the line. A figure starts with M;
// the path must draw at least one line or curve. `E L T R B` alone is an ellipse in that box.
bool ReadPath(Cursor* cursor, PathData* path, bool* ellipse = nullptr) {
    // The ellipse form is open to callers that pass a flag to record it. A clip passes none, so
    // there an E falls through to the step loop and is refused as an unknown step.
    const Word* first = cursor->Peek();
    if (ellipse && first && !first->quoted && first->text == "E") {
        std::string word;
        cursor->Keyword(&word, "E");
        Rect box;
        if (!cursor->Coordinate("left", &box.left) || !cursor->Coordinate("top", &box.top) ||
            !cursor->Coordinate("right", &box.right) || !cursor->Coordinate("bottom", &box.bottom))
            return false;
        // The corners must be in order; a box with no width or height, or with swapped sides, is
        // refused and not normalised.
        if (box.left >= box.right || box.top >= box.bottom)
            return cursor->Fail("an ellipse's box is empty");
        AppendEllipse(box, path);
        *ellipse = true;
        return cursor->End();
    }
    // `open` tells whether a figure is under way and `drew` whether something visible has been
    // added. Steps go straight into *path, so after a failure it holds part of a path and the
    // caller has to drop it.
    bool open = false, drew = false;
    size_t points = 0;
    while (!cursor->AtEnd()) {
        std::string step;
        if (!cursor->Keyword(&step, "a path step (M, L, C or Z)")) return false;
        PathStep s;
        int count = 0;
        if (step == "M") {
            s.kind = Segment::kMove;
            count = 1;
        } else if (step == "L") {
            s.kind = Segment::kLine;
            count = 1;
        } else if (step == "C") {
            s.kind = Segment::kBezier;
            count = 3;
        } else if (step == "Z") {
            s.kind = Segment::kClose;
        } else {
            return cursor->Fail("\"" + step + "\" is not a path step (M, L, C or Z)");
        }
        // In `M 0 0 L 10 0 Z L 5 5` the Z closes the figure, so the second L is refused: after a Z
        // the next step must be an M. A Z with no figure open is refused here as well.
        if (s.kind != Segment::kMove && !open)
            return cursor->Fail(step + " before the M that starts a figure");
        for (int k = 0; k < count; ++k) {
            if (!cursor->At(&s.points[k])) return false;
        }
        // A Z adds no point, yet it needs an M since the last Z, so limiting the points limits the
        // number of steps too.
        points += static_cast<size_t>(count);
        if (points > kMaxPathPoints)
            return cursor->Fail("a path has more than " + std::to_string(kMaxPathPoints) +
                                " points");
        open = s.kind != Segment::kClose;
        drew = drew || s.kind == Segment::kLine || s.kind == Segment::kBezier;
        path->steps.push_back(s);
    }
    // A line made of M and Z steps alone reaches this point, as does a line with no steps at all.
    if (!drew) return cursor->Fail("a path needs at least one line or curve");
    return true;
}

// The rule is optional: without one, *rule keeps the default it came with. The words cannot be
// confused with a path, whose steps are single capital letters.
bool ReadRule(Cursor* cursor, FillRule* rule) {
    const Word* next = cursor->Peek();
    if (next && !next->quoted && (next->text == "winding" || next->text == "alternate")) {
        std::string word;
        cursor->Keyword(&word, "a fill rule");
        *rule = word == "winding" ? FillRule::kWinding : FillRule::kAlternate;
    }
    return true;
}

// Tests for an optional keyword. When the next word is another one, nothing is consumed and no
// failure is recorded, so the caller can go on to try something else.
bool NextIs(Cursor* cursor, const char* word) {
    const Word* next = cursor->Peek();
    if (!next || next->quoted || next->text != word) return false;
    std::string taken;
    cursor->Keyword(&taken, word);
    return true;
}

// #rrggbb, hatch STYLE #line #back, or pattern W H #zero #one ROW... (H hexadecimal rows).
bool ReadPaint(Cursor* cursor, Paint* paint) {
    if (NextIs(cursor, "hatch")) {
        paint->kind = PaintKind::kHatch;
        // The six GDI hatch styles are numbered 0 to 5. The line colour goes to `colour` and the
        // background to `back`.
        return cursor->Int(0, 5, "hatch style", &paint->hatch) &&
               cursor->ColourWord(&paint->colour) && cursor->ColourWord(&paint->back);
    }
    if (NextIs(cursor, "pattern")) {
        paint->kind = PaintKind::kPattern;
        if (!cursor->Int(1, kMaxPatternSide, "pattern width", &paint->width) ||
            !cursor->Int(1, kMaxPatternSide, "pattern height", &paint->height) ||
            !cursor->ColourWord(&paint->colour) || !cursor->ColourWord(&paint->back))
            return false;
        // A row has one bit a pixel, rounded up to whole bytes: a width of 10 gives (10 + 7) / 8 =
        // 2 bytes, so four hexadecimal digits, with the last six bits unused.
        const size_t bytes = static_cast<size_t>(paint->width + 7) / 8;
        for (int32_t r = 0; r < paint->height; ++r) {
            std::vector<uint8_t> row;
            if (!ReadHexRow(cursor, "a pattern row", "pattern row " + std::to_string(r + 1), bytes,
                            &row))
                return false;
            paint->rows.push_back(std::move(row));
        }
        return true;
    }
    // With neither keyword present the word must be a colour, and a misspelt keyword is reported
    // as a bad colour.
    paint->kind = PaintKind::kSolid;
    return cursor->ColourWord(&paint->colour);
}

// WIDTH, then join round|bevel|miter and cap round|square|butt in either order, then
// dash N...
bool ReadPen(Cursor* cursor, Pen* pen) {
    if (!cursor->Int(1, kMaxPenWidth, "pen width", &pen->width)) return false;
    // The loop ends at the first word that is neither join nor cap and leaves that word in place.
    // An option given twice takes its last value, and one left out keeps the default in Pen.
    while (true) {
        std::string word;
        if (NextIs(cursor, "join")) {
            if (!cursor->Keyword(&word, "a join")) return false;
            if (word == "round")
                pen->join = Join::kRound;
            else if (word == "bevel")
                pen->join = Join::kBevel;
            else if (word == "miter")
                pen->join = Join::kMiter;
            else
                return cursor->Fail("join \"" + word + "\" is not round, bevel or miter");
        } else if (NextIs(cursor, "cap")) {
            if (!cursor->Keyword(&word, "a cap")) return false;
            if (word == "round")
                pen->cap = Cap::kRound;
            else if (word == "square")
                pen->cap = Cap::kSquare;
            else if (word == "butt")
                pen->cap = Cap::kButt;
            else
                return cursor->Fail("cap \"" + word + "\" is not round, square or butt");
        } else {
            break;
        }
    }
    if (NextIs(cursor, "dash")) {
        // The list has no count or end mark. It stops at the first word that does not begin with a
        // digit, which works because what follows, a fill rule or a path, begins with a letter.
        while (const Word* next = cursor->Peek()) {
            if (next->quoted || next->text.empty() || next->text[0] < '0' || next->text[0] > '9')
                break;
            if (pen->dashes.size() == kMaxDashEntries)
                return cursor->Fail("a dash has more than " + std::to_string(kMaxDashEntries) +
                                    " entries");
            int32_t entry = 0;
            if (!cursor->Int(1, kMaxDashLength, "dash entry", &entry)) return false;
            pen->dashes.push_back(entry);
        }
        if (pen->dashes.empty()) return cursor->Fail("a dash needs at least one entry");
    }
    return true;
}

// The words come in a fixed order: paint, optional rule, path. The call is built in a local and
// moved into *call on success, so a refused line leaves *call as it was. ReadPath runs to the end
// of the line, so no End is needed.
bool ReadFill(Cursor* cursor, DrawCall* call) {
    FillCall fill;
    if (!ReadPaint(cursor, &fill.paint) || !ReadRule(cursor, &fill.rule) ||
        !ReadPath(cursor, &fill.path, &fill.ellipse)) {
        return false;
    }
    call->call = std::move(fill);
    return true;
}

bool ReadStroke(Cursor* cursor, DrawCall* call) {
    StrokeCall stroke;
    if (!cursor->ColourWord(&stroke.colour) || !ReadPen(cursor, &stroke.pen) ||
        !ReadPath(cursor, &stroke.path, &stroke.ellipse)) {
        return false;
    }
    call->call = std::move(stroke);
    return true;
}

// The fill's paint comes first, then the stroke's colour and pen, then the rule. The rule must
// follow the pen, because the pen's options and dashes end at the first word they do not know.
bool ReadFillStroke(Cursor* cursor, DrawCall* call) {
    FillStrokeCall both;
    if (!ReadPaint(cursor, &both.fill) || !cursor->ColourWord(&both.stroke) ||
        !ReadPen(cursor, &both.pen) || !ReadRule(cursor, &both.rule) ||
        !ReadPath(cursor, &both.path, &both.ellipse)) {
        return false;
    }
    call->call = std::move(both);
    return true;
}

// bitmap X Y W H BPP SOURCE-WIDTH SOURCE-HEIGHT [palette #rrggbb...] [rop HHHH]
//        [bitfields 555|565] [brush #rrggbb] [mask HEX...] [copybits] rows HEX...
bool ReadBitmap(Cursor* cursor, DrawCall* call) {
    BitmapCall bitmap;
    Point at;
    int32_t width = 0, height = 0, rowCount = 0;
    if (!cursor->At(&at) || !cursor->Int(1, kMaxCoordinate, "width", &width) ||
        !cursor->Int(1, kMaxCoordinate, "height", &height) ||
        !cursor->Int(1, 32, "bits a pixel", &bitmap.bitsPerPixel) ||
        !cursor->Int(1, kMaxBitmapSide, "source width", &bitmap.width) ||
        !cursor->Int(1, kMaxBitmapSide, "source height", &rowCount)) {
        return false;
    }
    const int bpp = bitmap.bitsPerPixel;
    // The range check above lets through values such as 2 or 12, which are not bitmap depths; the
    // row size and palette rules below count on one of these six.
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return cursor->Fail("bits a pixel must be 1, 4, 8, 16, 24 or 32");
    // The sums are made in 64 bits so that the check sees the true edge before the cast back to
    // 32. The left and top edges need no check, as At has already limited them.
    const int64_t right = int64_t{at.x} + width, bottom = int64_t{at.y} + height;
    if (right > kMaxCoordinate || bottom > kMaxCoordinate)
        return cursor->Fail("the bitmap reaches beyond " + std::to_string(kMaxCoordinate));
    bitmap.destination = {at.x, at.y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    // Rows are rounded up to a byte and not to the four bytes of a DIB row: 5 pixels of 4 bits are
    // 20 bits, so 3 bytes and 6 digits.
    const size_t rowBytes = (static_cast<size_t>(bitmap.width) * bpp + 7) / 8;
    // Checked before the first row is decoded. The mask needs no limit of its own, since at one
    // bit a pixel its rows are never longer than the bitmap's.
    if (rowBytes * static_cast<size_t>(rowCount) > kMaxBitmapBytes)
        return cursor->Fail("the bitmap holds more than " + std::to_string(kMaxBitmapBytes) +
                            " bytes");
    // From here on `word` holds the keyword that has been taken but not yet handled: palette, one
    // of the options or rows.
    std::string word;
    if (!cursor->Keyword(&word, "palette or rows")) return false;
    if (word == "palette") {
        if (bpp > 8) return cursor->Fail("a bitmap of more than 8 bits a pixel has no palette");
        // The number of colours a pixel can select: 2, 16 or 256 for 1, 4 or 8 bits.
        const size_t most = size_t{1} << bpp;
        while (const Word* next = cursor->Peek()) {
            if (next->quoted || next->text.empty() || next->text[0] != '#') break;
            if (bitmap.palette.size() == most)
                return cursor->Fail("more than " + std::to_string(most) + " palette entries");
            Colour colour;
            if (!cursor->ColourWord(&colour)) return false;
            bitmap.palette.push_back(colour);
        }
        if (!cursor->Keyword(&word, "rows")) return false;
    }
    // Also catches the keyword palette with no colour after it.
    if (bpp <= 8 && bitmap.palette.empty())
        return cursor->Fail("a bitmap of 1, 4 or 8 bits a pixel needs a palette");
    // The options before the rows, each once, in any order.
    auto hexRows = [&](const char* what, size_t bytes, std::vector<std::vector<uint8_t>>* out) {
        for (int32_t y = 0; y < rowCount; ++y) {
            // Tested here so that missing rows are reported with the number found, where
            // ReadHexRow could say no more than that a row was expected.
            if (cursor->AtEnd())
                return cursor->Fail("expected " + std::to_string(rowCount) + " " + what +
                                    "s, found " + std::to_string(y));
            std::vector<uint8_t> row;
            if (!ReadHexRow(cursor, "a row of hexadecimal bytes",
                            std::string(what) + " " + std::to_string(y + 1), bytes, &row))
                return false;
            out->push_back(std::move(row));
        }
        return true;
    };
    std::vector<std::string> seen;
    // Each option takes its own words and the end of the loop fetches the next keyword, so an
    // option that read too few or too many would put the rest of the line out of step.
    while (word != "rows") {
        if (std::find(seen.begin(), seen.end(), word) != seen.end())
            return cursor->Fail("\"" + word + "\" is given twice");
        seen.push_back(word);
        if (word == "rop") {
            std::string hex;
            uint8_t high = 0, low = 0;
            if (!cursor->Keyword(&hex, "a ROP4 of four hexadecimal digits")) return false;
            if (hex.size() != 4 || !HexByte(hex[0], hex[1], &high) ||
                !HexByte(hex[2], hex[3], &low))
                return cursor->Fail("a ROP4 is four hexadecimal digits");
            // The first two digits form the high byte, so "AACC" becomes 0xAACC.
            bitmap.rop4 = static_cast<uint16_t>(high << 8 | low);
        } else if (word == "bitfields") {
            std::string layout;
            if (bpp != 16) return cursor->Fail("only a bitmap of 16 bits a pixel has bitfields");
            if (!cursor->Keyword(&layout, "555 or 565")) return false;
            if (layout != "555" && layout != "565") return cursor->Fail("bitfields are 555 or 565");
            bitmap.masks565 = layout == "565";
        } else if (word == "brush") {
            if (!cursor->ColourWord(&bitmap.brush)) return false;
            bitmap.hasBrush = true;
        } else if (word == "mask") {
            // The mask has as many rows as the bitmap, at one bit a pixel: a source width of 20
            // gives 3 bytes, or 6 digits, a row.
            if (!hexRows("mask row", (static_cast<size_t>(bitmap.width) + 7) / 8, &bitmap.mask))
                return false;
        } else if (word == "copybits") {
            bitmap.copyBits = true;
        } else {
            return cursor->Fail("expected rows, found \"" + word + "\"");
        }
        if (!cursor->Keyword(&word, "rows")) return false;
    }
    // Tested after the loop because the options may come in any order: a rop or mask may stand
    // after copybits. 0xCCCC is the source copy in both halves of the ROP4.
    if (bitmap.copyBits) {
        if (bitmap.rop4 != 0xCCCC || bitmap.hasBrush || !bitmap.mask.empty())
            return cursor->Fail("copybits is a plain source copy");
        if (width != bitmap.width || height != rowCount)
            return cursor->Fail("copybits draws the bitmap at its own size");
    }
    // Takes exactly as many rows as the source height; one row too many is caught by End.
    if (!hexRows("row", rowBytes, &bitmap.rows) || !cursor->End()) return false;
    call->call = std::move(bitmap);
    return true;
}

// The corners are taken as written, without the ordering check that an ellipse's box and a clip
// rectangle get.
bool ReadRect(Cursor* cursor, Rect* rect) {
    Point a, b;
    if (!cursor->At(&a) || !cursor->At(&b)) return false;
    *rect = {a.x, a.y, b.x, b.y};
    return true;
}

// The options between the font and the text.
bool ReadTextOptions(Cursor* cursor, TextCall* text) {
    while (const Word* next = cursor->Peek()) {
        // The quoted word is the text itself and is left for ReadText. When the words run out
        // first, the loop ends with success and ReadText reports the missing text.
        if (next->quoted) return true;
        std::string word;
        if (!cursor->Keyword(&word, "a text option")) return false;
        // Valid for a TrueType face alone. After a device face the test fails, no later branch
        // matches, and the word is refused as an unknown option. ReadText must therefore set
        // deviceFace before it reads the options.
        if (word == "bitmap" && text->deviceFace == 0) {
            text->bitmapFont = true;
        } else if (word == "bold") {
            text->bold = true;
        } else if (word == "italic") {
            text->italic = true;
        } else if (word == "angle") {
            if (!cursor->Int(0, 359, "angle", &text->angle)) return false;
        } else if (word == "scale") {
            if (!cursor->Int(10, 1000, "scale", &text->scalePercent)) return false;
        } else if (word == "shear") {
            if (!cursor->Int(-100, 100, "shear", &text->shearPercent)) return false;
        } else if (word == "spacing") {
            if (!cursor->Int(1, kMaxCoordinate, "spacing", &text->spacing)) return false;
        } else if (word == "opaque") {
            text->opaque = true;
            if (!cursor->ColourWord(&text->opaqueColour) || !ReadRect(cursor, &text->opaqueRect))
                return false;
        } else if (word == "extra") {
            // This option adds a rectangle each time it is given; the others replace what an
            // earlier one set.
            if (text->extra.size() == kMaxExtraRects)
                return cursor->Fail("at most " + std::to_string(kMaxExtraRects) +
                                    " extra rectangles");
            Rect rect;
            if (!ReadRect(cursor, &rect)) return false;
            // GDI closes its list with an all-zero rectangle, so none of its own is one.
            if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0)
                return cursor->Fail("an extra rectangle of four zeros ends GDI's list");
            text->extra.push_back(rect);
        } else {
            return cursor->Fail("unknown text option \"" + word + "\"");
        }
    }
    return true;
}

// text COLOUR X Y HEIGHT device FACE [OPTIONS] "TEXT"
// text COLOUR X Y HEIGHT truetype "FAMILY" [OPTIONS] "TEXT"
bool ReadText(Cursor* cursor, DrawCall* call) {
    TextCall text;
    std::string kind, family, body;
    if (!cursor->ColourWord(&text.colour) || !cursor->At(&text.origin) ||
        !cursor->Int(1, kMaxTextHeight, "text height", &text.height) ||
        !cursor->Keyword(&kind, "device or truetype")) {
        return false;
    }
    if (kind == "device") {
        int64_t face = 0;
        // Faces start at 1, which leaves 0 to mean that the text has no device face.
        if (!cursor->Number(1, kMaxDeviceFace, "device face", &face)) return false;
        text.deviceFace = static_cast<uint32_t>(face);
    } else if (kind == "truetype") {
        if (!cursor->Quoted(&family, "a quoted family name")) return false;
        if (!Utf8ToUtf16(family, &text.family) || text.family.empty() ||
            text.family.size() > kMaxFamilyLength) {
            return cursor->Fail("the family name must be 1 to " + std::to_string(kMaxFamilyLength) +
                                " characters of UTF-8");
        }
    } else {
        return cursor->Fail("expected device or truetype, found \"" + kind + "\"");
    }
    if (!ReadTextOptions(cursor, &text)) return false;
    if (!cursor->Quoted(&body, "a quoted text")) return false;
    if (!Utf8ToUtf16(body, &text.text)) return cursor->Fail("the text is not UTF-8");
    // The length is in UTF-16 code units, so a character that needs a surrogate pair counts twice.
    if (text.text.empty() || text.text.size() > kMaxTextLength)
        return cursor->Fail("a text run holds 1 to " + std::to_string(kMaxTextLength) +
                            " characters");
    if (!cursor->End()) return false;
    call->call = std::move(text);
    return true;
}

// escape CODE HEX: the bytes an application hands ExtEscape.
bool ReadEscape(Cursor* cursor, DrawCall* call) {
    EscapeCall escape;
    int64_t code = 0;
    std::string hex;
    if (!cursor->Code(0, UINT32_MAX, "escape code", &code) ||
        !cursor->Keyword(&hex, "the escape's bytes in hexadecimal")) {
        return false;
    }
    // The lower bound needs no test: an unquoted word is never empty, and an odd count is refused,
    // so at least one byte is present.
    if (hex.size() % 2 != 0 || hex.size() > kMaxEscapeBytes * 2)
        return cursor->Fail("an escape holds 1 to " + std::to_string(kMaxEscapeBytes) +
                            " bytes, two hexadecimal digits each");
    escape.code = static_cast<uint32_t>(code);
    escape.data.resize(hex.size() / 2);
    for (size_t i = 0; i < escape.data.size(); ++i) {
        if (!HexByte(hex[2 * i], hex[2 * i + 1], &escape.data[i]))
            return cursor->Fail("the escape's bytes are not hexadecimal");
    }
    if (!cursor->End()) return false;
    call->call = std::move(escape);
    return true;
}

// set IDENTIFIER VALUE: a whole number, a quoted text for a text setting, or
// font "FAMILY" POINTS [bold] [italic] for a font setting.
bool ReadSetting(Cursor* cursor, SettingLine* setting) {
    int64_t identifier = 0;
    if (!cursor->Code(1, UINT16_MAX, "setting identifier", &identifier)) return false;
    setting->identifier = static_cast<uint16_t>(identifier);
    // The first word of the value chooses the form: an unquoted font, a quoted text, or else a
    // number. A text that reads "font" is still a text, because it is quoted.
    const Word* value = cursor->Peek();
    if (value && !value->quoted && value->text == "font") {
        std::string kind, family;
        cursor->Keyword(&kind, "font");
        if (!cursor->Quoted(&family, "a quoted family name")) return false;
        // An empty family is accepted here, unlike in a text call.
        if (!Utf8ToUtf16(family, &setting->text) || setting->text.size() > kMaxFamilyLength)
            return cursor->Fail("a family name must be at most " +
                                std::to_string(kMaxFamilyLength) + " characters");
        if (!cursor->Int(1, kMaxFontPoints, "font size in points", &setting->fontPoints))
            return false;
        setting->isFont = true;
        while (!cursor->AtEnd()) {
            std::string style;
            // The result may be ignored: if the word is quoted, Keyword records its message and
            // `style` stays empty, so the last branch returns false with that first message kept.
            // This also ends the loop, though the word was not consumed.
            cursor->Keyword(&style, "bold or italic");
            if (style == "bold")
                setting->fontBold = true;
            else if (style == "italic")
                setting->fontItalic = true;
            else
                return cursor->Fail("a font's style \"" + style + "\" is not bold or italic");
        }
        return true;
    }
    if (value && value->quoted) {
        std::string text;
        cursor->Quoted(&text, "a quoted text");
        setting->isText = true;
        if (!Utf8ToUtf16(text, &setting->text) || setting->text.size() > kMaxSettingText)
            return cursor->Fail("a setting's text must be at most " +
                                std::to_string(kMaxSettingText) + " characters of UTF-8");
    } else if (!cursor->Code(INT32_MIN, UINT32_MAX, "setting value", &setting->number)) {
        return false;
    }
    // Reached by the text and number forms; the font form has already read up to the end of the
    // line.
    return cursor->End();
}

bool ReadClip(Cursor* cursor, ClipData* clip) {
    std::string kind;
    if (!cursor->Keyword(&kind, "none, rect or path")) return false;
    // Read into a local, so *clip changes once the whole line has proved good.
    ClipData next;
    if (kind == "none") {
        next.kind = ClipKind::kNone;
    } else if (kind == "rect") {
        next.kind = ClipKind::kRect;
        Rect& r = next.rect;
        if (!cursor->Coordinate("left", &r.left) || !cursor->Coordinate("top", &r.top) ||
            !cursor->Coordinate("right", &r.right) || !cursor->Coordinate("bottom", &r.bottom)) {
            return false;
        }
        if (r.left >= r.right || r.top >= r.bottom)
            return cursor->Fail("a clip rectangle needs left < right and top < bottom");
    } else if (kind == "path") {
        next.kind = ClipKind::kPath;
        // Called without the ellipse flag, so a clip path is made of M, L, C and Z steps only.
        if (!ReadPath(cursor, &next.path)) return false;
    } else {
        return cursor->Fail("expected none, rect or path, found \"" + kind + "\"");
    }
    if (!cursor->End()) return false;
    *clip = std::move(next);
    return true;
}

// Ties the first word of a line to the function that reads the rest. A new drawing call needs its
// entry in kCalls; page, set, clip and resetdc are handled by PageReader before the table is
// searched.
struct CallReader {
    const char* name;
    bool (*read)(Cursor*, DrawCall*);
};
// The one call that may stand before the first page.
constexpr const char* kEscapeCall = "escape";
constexpr CallReader kCalls[] = {
    {"fill", ReadFill},     {"stroke", ReadStroke}, {"fillstroke", ReadFillStroke},
    {"bitmap", ReadBitmap}, {"text", ReadText},     {kEscapeCall, ReadEscape},
};

// Null for an unknown name. The pointer leads into the constant table, so it stays valid for the
// whole run.
const CallReader* FindCall(const std::string& name) {
    for (const CallReader& r : kCalls) {
        if (name == r.name) return &r;
    }
    return nullptr;
}

// A line that is more than blank or a comment: the name of its call and the cursor over the
// rest. False with the reason for a line that cannot be cut into words.
struct Line {
    // Empty for a blank line or a comment, and then `cursor` may still hold the words of an
    // earlier line, so `name` has to be tested first.
    std::string name;
    std::optional<Cursor> cursor;
};
bool CutLine(std::string_view text, Line* line, std::string* message) {
    std::vector<Word> words;
    if (!Split(text, &words, message)) return false;
    line->name.clear();
    // A # makes a comment only at the start of a line's first word; further on it begins a colour.
    // The short-circuit matters, as a quoted first word may be empty and has no character to look
    // at.
    if (words.empty() || (!words[0].quoted && words[0].text[0] == '#')) return true;
    if (words[0].quoted) {
        *message = "a line starts with the name of a call";
        return false;
    }
    line->name = words[0].text;
    line->cursor.emplace(std::vector<Word>(words.begin() + 1, words.end()));
    return true;
}

// A view of text the caller holds, read as a stream.
class ViewBuffer : public std::streambuf {
  public:
    // The view is not copied, so its text must outlive the buffer. setg takes non-const pointers,
    // hence the cast; this class only sets up a read area and writes nothing through it.
    explicit ViewBuffer(std::string_view text) {
        char* first = const_cast<char*>(text.data());
        setg(first, first, first + text.size());
    }
};

constexpr size_t kChunkBytes = 64u << 10;

}  // namespace

std::string ParseError::Text() const {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

// Lines of a stream, each without its newline. Reading stops once the stream has given more
// than a description may hold, so no line is longer than that either.
class PageReader::Lines {
  public:
    explicit Lines(std::streambuf* in) : in_(in), buffer_(kChunkBytes) {}
    enum Result { kLine, kEnd, kTooLarge };

    // Copies up to the next newline, refilling the buffer as often as a line needs. The caller's
    // string is cleared and reused, so its storage serves line after line.
    Result Next(std::string* line) {
        line->clear();
        bool any = false;
        while (true) {
            // The stream's end closes a last line that has no newline: "a\nb" gives a and b, while
            // "a\n" gives just a. Too much data wins over both, even when part of a line has been
            // collected.
            if (next_ == end_ && !Fill()) {
                if (tooLarge_) return kTooLarge;
                return any ? kLine : kEnd;
            }
            // Set even when the newline comes at once, so that an empty line counts as a line and
            // not as the end.
            any = true;
            const char* start = buffer_.data() + next_;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - next_));
            const size_t take = newline ? static_cast<size_t>(newline - start) : end_ - next_;
            line->append(start, take);
            next_ += take;
            if (newline) {
                ++next_;
                return kLine;
            }
        }
    }

  private:
    bool Fill() {
        if (tooLarge_) return false;
        const std::streamsize got =
            in_->sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        if (got <= 0) return false;
        read_ += static_cast<size_t>(got);
        // The total is tested after each chunk, so at most one chunk is read beyond the limit, and
        // that chunk is not handed out.
        tooLarge_ = read_ > kMaxDescriptionBytes;
        next_ = 0;
        end_ = static_cast<size_t>(got);
        return !tooLarge_;
    }

    std::streambuf* in_;
    std::vector<char> buffer_;
    size_t next_ = 0, end_ = 0;
    size_t read_ = 0;
    bool tooLarge_ = false;
};

// The stream buffer is not owned and must outlive the reader. The clip starts as a default
// ClipData and not as null, so each call read has a clip to point to.
PageReader::PageReader(std::streambuf* in)
    : lines_(std::make_unique<Lines>(in)), clip_(std::make_shared<const ClipData>()) {}

// Defined here because the unique_ptr needs the complete Lines type to destroy it, and that type
// is complete in this file.
PageReader::~PageReader() = default;

// The first fault is final: it is stored with its line, and later calls report it again whatever
// message they pass. That is why an empty message is enough once a fault is known.
bool PageReader::Refuse(std::string message, ParseError* error) {
    if (fault_.message.empty()) fault_ = {lineNumber_, std::move(message)};
    *error = fault_;
    return false;
}

// False means either the end of the stream or a description that is too large; the second leaves a
// fault behind, so callers look at fault_ after their loop.
bool PageReader::NextLine(std::string* line) {
    switch (lines_->Next(line)) {
        case Lines::kLine:
            ++lineNumber_;
            return true;
        case Lines::kEnd:
            return false;
        case Lines::kTooLarge:
            lineNumber_ = 0;
            fault_ = {0, "the description is larger than " + std::to_string(kMaxDescriptionBytes) +
                             " bytes"};
            return false;
    }
    return false;
}

// Reads up to and including the first page line. It collects settings and escapes, and a clip set
// here stays in force for the pages. On failure the head is emptied, so no caller can act on half
// of it.
bool PageReader::ReadHead(JobHead* head, ParseError* error) {
    *head = {};
    *error = {};
    if (!fault_.message.empty()) return Refuse({}, error);
    headRead_ = true;
    std::string text;
    Line line;
    std::string message;
    auto fail = [&](std::string why) {
        *head = {};
        return Refuse(std::move(why), error);
    };
    while (NextLine(&text)) {
        if (!CutLine(text, &line, &message)) return fail(message);
        if (line.name.empty()) continue;
        Cursor& cursor = *line.cursor;
        if (line.name == "page") {
            if (!cursor.End()) return fail(cursor.Message());
            // Only the start of the page is noted; its calls are still in the stream and ReadPage
            // continues from there.
            pages_ = 1;
            pageStarted_ = true;
            return true;
        }
        if (line.name == "set") {
            if (head->settings.size() == kMaxSettings)
                return fail("more than " + std::to_string(kMaxSettings) +
                            " settings before the first page");
            SettingLine setting;
            setting.line = lineNumber_;
            if (!ReadSetting(&cursor, &setting)) return fail(cursor.Message());
            head->settings.push_back(std::move(setting));
            continue;
        }
        if (line.name == "clip") {
            ClipData clip;
            if (!ReadClip(&cursor, &clip)) return fail(cursor.Message());
            // A new object replaces the pointer, and the old one is not altered, so calls read
            // earlier keep the clip they were read under.
            clip_ = std::make_shared<const ClipData>(std::move(clip));
            continue;
        }
        if (line.name == "resetdc") return fail("resetdc before the first page");
        const CallReader* reader = FindCall(line.name);
        if (!reader) return fail("\"" + line.name + "\" is not a drawing call");
        if (line.name != kEscapeCall) return fail(line.name + " before the first page");
        if (head->escapes.size() == kMaxCallsPerPage)
            return fail("more than " + std::to_string(kMaxCallsPerPage) +
                        " escapes before the first page");
        DrawCall call;
        call.line = lineNumber_;
        call.clip = clip_;
        if (!reader->read(&cursor, &call) || !cursor.End()) return fail(cursor.Message());
        head->escapes.push_back(std::move(call));
    }
    // An empty message repeats the fault NextLine stored; without this test a description that is
    // too large would be reported as having no page.
    if (!fault_.message.empty()) return fail({});
    return fail("the description has no page");
}

// The line that starts a page is consumed while the page before it is read, so each call runs up
// to the next page line. What a resetdc introduces is gathered in next_ and handed over by the
// following call. False with an empty error means that there are no more pages.
bool PageReader::ReadPage(Page* page, ParseError* error) {
    *page = {};
    *error = {};
    if (!fault_.message.empty()) return Refuse({}, error);
    // A caller that skips ReadHead still gets the pages, but the settings and escapes before the
    // first page are dropped with this local.
    if (!headRead_) {
        JobHead head;
        if (!ReadHead(&head, error)) return false;
    }
    if (!pageStarted_) return false;
    *page = std::move(next_);
    next_ = {};
    pageStarted_ = false;
    // Doubles as a flag and as the place to report: line numbers start at 1, so 0 means no resetdc
    // is waiting for its page.
    int resetLine = 0;
    std::string text;
    Line line;
    std::string message;
    auto fail = [&](std::string why) {
        *page = {};
        next_ = {};
        return Refuse(std::move(why), error);
    };
    while (NextLine(&text)) {
        const size_t index = page->calls.size();
        // With A, B, C on one page and A, X, C on the next, A and C are copied from kept_ and X
        // alone is read, replacing B. The limit on calls needs no test here, since kept_ never
        // grows beyond kMaxCallsPerPage entries.
        if (index < kept_.size() && kept_[index].text == text) {
            // The same line as the call at this place of the page before: a call's reading
            // depends on its words alone, so the call read then is this one too.
            const KeptCall& kept = kept_[index];
            if (resetLine) return fail(kept.name + " between a resetdc and its page");
            // Line and clip are the two things that can differ between equal lines, so both are
            // set afresh on the copy.
            DrawCall call = kept.call;
            call.line = lineNumber_;
            call.clip = clip_;
            page->calls.push_back(std::move(call));
            continue;
        }
        // A blank or comment line the pages before held too says nothing either.
        if (std::find(quiet_.begin(), quiet_.end(), text) != quiet_.end()) continue;
        if (!CutLine(text, &line, &message)) return fail(message);
        if (line.name.empty()) {
            // Both limits keep the search above short and the memory bounded, however many
            // different comments a description holds. A line that is not kept is simply cut again
            // each time.
            if (quiet_.size() < kMaxQuietLines && text.size() <= kMaxQuietBytes)
                quiet_.push_back(text);
            continue;
        }
        Cursor& cursor = *line.cursor;
        if (line.name == "page") {
            if (!cursor.End()) return fail(cursor.Message());
            if (pages_ == kMaxPages)
                return fail("more than " + std::to_string(kMaxPages) + " pages");
            ++pages_;
            // Stored for the page that starts now, not for the one being returned, which ended at
            // this line.
            next_.reset = resetLine != 0;
            pageStarted_ = true;
            return true;
        }
        if (line.name == "resetdc") {
            if (!cursor.End()) return fail(cursor.Message());
            if (resetLine) return fail("resetdc twice before a page");
            resetLine = lineNumber_;
            continue;
        }
        if (line.name == "set") {
            if (!resetLine) return fail("a setting after the first page needs a resetdc before it");
            // The limit applies to each resetdc separately, since next_ starts empty for each
            // page.
            if (next_.settings.size() == kMaxSettings)
                return fail("more than " + std::to_string(kMaxSettings) + " settings at a resetdc");
            SettingLine setting;
            setting.line = lineNumber_;
            if (!ReadSetting(&cursor, &setting)) return fail(cursor.Message());
            next_.settings.push_back(std::move(setting));
            continue;
        }
        if (line.name == "clip") {
            ClipData clip;
            if (!ReadClip(&cursor, &clip)) return fail(cursor.Message());
            // The clip belongs to the reader and not to the page: it lasts across page lines until
            // another clip line changes it.
            clip_ = std::make_shared<const ClipData>(std::move(clip));
            continue;
        }
        const CallReader* reader = FindCall(line.name);
        if (!reader) return fail("\"" + line.name + "\" is not a drawing call");
        if (resetLine) return fail(line.name + " between a resetdc and its page");
        if (page->calls.size() == kMaxCallsPerPage)
            return fail("more than " + std::to_string(kMaxCallsPerPage) + " calls on a page");
        DrawCall call;
        call.line = lineNumber_;
        call.clip = clip_;
        if (!reader->read(&cursor, &call) || !cursor.End()) return fail(cursor.Message());
        // The earlier calls of this page are all in kept_, so the index is at most one past its
        // end and this adds a single entry.
        if (index >= kept_.size()) kept_.resize(index + 1);
        // Copied before the call is moved into the page; in the other order an emptied call would
        // be kept and repeated on later pages.
        kept_[index] = {text, line.name, call};
        page->calls.push_back(std::move(call));
    }
    if (!fault_.message.empty()) return fail({});
    if (resetLine) {
        // Set back so that the fault names the resetdc line and not the last line of the
        // description.
        lineNumber_ = resetLine;
        return fail("resetdc without a page after it");
    }
    return true;
}

// Holds the whole description at once by running PageReader over the text. The text is needed only
// during the call, and on failure *description is left empty.
bool ParsePageDescription(std::string_view text, PageDescription* description, ParseError* error) {
    *description = {};
    ViewBuffer buffer(text);
    PageReader reader(&buffer);
    if (!reader.ReadHead(&description->head, error)) return false;
    Page page;
    // ReadPage empties `page` before filling it, so the moved-from object can be passed in again.
    while (reader.ReadPage(&page, error))
        description->pages.push_back(std::move(page));
    // The loop ends in the same way after the last page and after a fault; the message tells the
    // two apart. Pages read before a fault are dropped with the rest.
    if (!error->message.empty()) {
        *description = {};
        return false;
    }
    return true;
}

}  // namespace plat::host
