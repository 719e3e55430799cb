// Text of the PJL job header: where a writer writes (a bounded place in the caller's buffer),
// the process-wide string-code mode that makes the header UTF-8, the text writers every other
// writer goes through, and the checks that keep application and user texts from ending a PJL
// line or command.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>

// Where a writer writes: a position in the caller's buffer and the bytes left from there, the
// terminating NUL included. A writer answers what it wrote and leaves a NUL behind it, which
// the next writer overwrites; it never writes past `room`.
struct PjlOut {
    char* at = nullptr;
    size_t room = 0;
};
// The caller's buffer; byte counts are ints, so a header never takes more than INT_MAX bytes.
inline PjlOut Pjl_Output(char* at, DWORD capacity) {
    constexpr DWORD kLargest = 0x7FFFFFFF;
    return PjlOut{at, capacity < kLargest ? capacity : kLargest};
}
inline PjlOut Pjl_After(PjlOut out, int written) {
    return written <= 0 ? out : PjlOut{out.at + written, out.room - static_cast<size_t>(written)};
}

// Appends pieces one after another at a writer's output and keeps the first failure, so a
// writer reads as the list of its pieces.
class PjlAppender {
  public:
    explicit PjlAppender(PjlOut out) : out_(out) {}
    // Takes a piece's result; false once anything failed.
    bool Add(int result) {
        if (error_ != 0) return false;
        if (result < 0) {
            error_ = result;
            return false;
        }
        total_ += result;
        return true;
    }
    PjlOut Next() const { return Pjl_After(out_, total_); }
    int Total() const { return total_; }
    int Result() const { return error_ != 0 ? error_ : total_; }

  private:
    PjlOut out_;
    int total_ = 0;
    int error_ = 0;
};

// String-code mode: 1 writes UTF-8. Its initial value (all bits set) reads as 0.
inline constexpr WORD kPjlStringCodeUtf8 = 1;
void Pjl_SetStringCodeMode(WORD mode);
WORD Pjl_GetStringCodeMode();

// The wide text in the header's encoding (UTF-8, else the system ANSI code page).
int Pjl_PutText(const WCHAR* text, PjlOut out);
// ANSI text of the system code page, converted to UTF-8 in the string-code mode.
int Pjl_PutAnsi(const char* text, PjlOut out);
int Pjl_PutPair(const WCHAR* first, const WCHAR* second, PjlOut out);
// ESC and "%-12345X", the universal exit language that starts and ends a job.
int Pjl_PutUel(PjlOut out);
inline constexpr int kPjlUelLength = 9;

// Byte and pair ranges of a text check. A pair is a lead byte of the system code page and the
// byte after it, taken as lead << 8 | trail.
struct PjlByteRange {
    BYTE low, high;
};
struct PjlPairRange {
    WORD low, high;
};
// The document-name ranges: printable ASCII and the single-byte katakana.
inline constexpr PjlByteRange kPjlNameBytes[] = {{0x20, 0x7E}, {0xA1, 0xDF}};
// A pair list that no pair passes (an empty list lets every pair pass).
inline constexpr PjlPairRange kPjlNoPair[] = {{0xFFFF, 0x0000}};
// A PJL value ends at the double quote; control characters never reach a value at all.
inline constexpr BYTE kPjlValueEnders[] = {'"'};

struct PjlTextRule {
    std::span<const PjlByteRange> bytes;
    std::span<const PjlPairRange> pairs;  // empty: every pair passes
    std::span<const BYTE> excludedBytes;
    std::span<const WORD> excludedPairs;
    DWORD flags = 0;  // kPjlBlankPasses
};
inline constexpr DWORD kPjlBlankPasses = 1;

// 1 when the ANSI text passes the rule; null, empty and all-blank texts fail unless the rule
// lets them pass.
int Pjl_CheckTextRanges(const char* ansi, const PjlTextRule& rule);
// 1 when a value text from an application or user can stand inside a PJL value: no control
// character and no double quote.
int Pjl_IsValueText(const WCHAR* text);
int Pjl_IsValueAnsi(const char* text);
// The text in the system ANSI code page; false when it cannot be converted.
bool Pjl_ToAnsi(const WCHAR* text, std::string* ansi);
// Keeps the whole characters of `text` whose ANSI bytes (two for a double-byte character)
// stay within `limit`; answers that byte count.
int Pjl_CutAnsiLength(const WCHAR* text, int limit, std::u16string* out);
// The same in the header's encoding: UTF-8 in the string-code mode, else ANSI.
int Pjl_CutTextLength(const WCHAR* text, int limit, std::u16string* out);
// The text checked (single bytes 0x20-0x7E and 0xA1-0xDF, pairs of lead 0x81-0xFC and trail
// 0x40-0xFC, no double quote) and cut before the character that would pass `limit` ANSI bytes.
// 1 passed; 0 for a byte out of range, or an empty or all-blank text.
int Pjl_CopyCheckedAnsi(const WCHAR* text, int limit, std::u16string* out);
