// Text of the PJL job header. Every byte of a header passes through the writers here, which
// measure before they copy, so no header writer can pass the end of the caller's buffer. The
// range checks read ANSI text as the printer will: a lead byte of the system code page and its
// trail byte are one character.
#include "core/jobheader/pjl_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/jobheader/pjl_codes.h"

namespace {

// The initial value is all bits set; the first read settles it to "off".
constexpr WORD kModeUnset = 0xFFFF;
std::atomic<WORD> g_stringCodeMode{kModeUnset};

UINT HeaderCodePage() {
    return Pjl_GetStringCodeMode() == kPjlStringCodeUtf8 ? CP_UTF8 : CP_ACP;
}

// Converts a wide text whole, terminator included, into the output; the size is measured
// first so a text that does not fit writes nothing.
int PutConverted(UINT codePage, const WCHAR* text, PjlOut out) {
    if (!out.at || !text) return kPjlNoRoom;
    const int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return kPjlConversionFailed;
    if (static_cast<size_t>(needed) > out.room) return kPjlNoRoom;
    if (WideCharToMultiByte(codePage, 0, text, -1, out.at, needed, nullptr, nullptr) != needed)
        return kPjlConversionFailed;
    return needed - 1;
}

bool InByteRanges(BYTE b, std::span<const PjlByteRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [b](const PjlByteRange& r) { return b >= r.low && b <= r.high; });
}

bool InPairRanges(WORD pair, std::span<const PjlPairRange> ranges) {
    return ranges.empty() ||
           std::any_of(ranges.begin(), ranges.end(),
                       [pair](const PjlPairRange& r) { return pair >= r.low && pair <= r.high; });
}

// White space of the C locale, which the blank test of names counts.
bool IsSingleByteBlank(BYTE b) {
    return b == ' ' || (b >= '\t' && b <= '\r');
}
constexpr WORD kDoubleByteBlank = 0x8140;

bool IsDoubleByteAt(const BYTE* text, size_t i, size_t length) {
    return i + 1 < length && IsDBCSLeadByte(text[i]);
}

// Bytes of one character of a wide text in a code page (a surrogate pair is one character).
int CharBytes(UINT codePage, const WCHAR* unit, int units) {
    char scratch[8];
    const int n =
        WideCharToMultiByte(codePage, 0, unit, units, scratch, sizeof scratch, nullptr, nullptr);
    return n > 0 ? n : 1;
}
int CharUnits(const WCHAR* at) {
    return at[0] >= 0xD800 && at[0] <= 0xDBFF && at[1] >= 0xDC00 && at[1] <= 0xDFFF ? 2 : 1;
}

int CutLength(UINT codePage, const WCHAR* text, int limit, std::u16string* out) {
    if (!text || !out) return 0;
    out->clear();
    int bytes = 0;
    for (const WCHAR* at = text; *at;) {
        const int units = CharUnits(at);
        const int size = CharBytes(codePage, at, units);
        if (bytes + size > limit) break;
        bytes += size;
        out->append(at, static_cast<size_t>(units));
        at += units;
    }
    return bytes;
}

}  // namespace

void Pjl_SetStringCodeMode(WORD mode) {
    g_stringCodeMode.store(mode, std::memory_order_relaxed);
}

WORD Pjl_GetStringCodeMode() {
    WORD mode = g_stringCodeMode.load(std::memory_order_relaxed);
    if (mode == kModeUnset) {
        g_stringCodeMode.compare_exchange_strong(mode, 0, std::memory_order_relaxed);
        return 0;
    }
    return mode;
}

int Pjl_PutText(const WCHAR* text, PjlOut out) {
    return PutConverted(HeaderCodePage(), text, out);
}

int Pjl_PutAnsi(const char* text, PjlOut out) {
    if (!out.at || !text) return kPjlNoRoom;
    if (Pjl_GetStringCodeMode() == kPjlStringCodeUtf8) {
        const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        if (chars <= 0) return kPjlConversionFailed;
        std::u16string wide(static_cast<size_t>(chars), u'\0');
        if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), chars) != chars)
            return kPjlConversionFailed;
        return PutConverted(CP_UTF8, wide.c_str(), out);
    }
    const size_t length = std::strlen(text);
    if (length + 1 > out.room) return kPjlNoRoom;
    std::memcpy(out.at, text, length + 1);
    return static_cast<int>(length);
}

int Pjl_PutPair(const WCHAR* first, const WCHAR* second, PjlOut out) {
    PjlAppender line(out);
    line.Add(Pjl_PutText(first, line.Next()));
    line.Add(Pjl_PutText(second, line.Next()));
    return line.Result();
}

int Pjl_PutUel(PjlOut out) {
    static constexpr char kUel[] = "\x1b%-12345X";
    static_assert(sizeof kUel == kPjlUelLength + 1);
    if (!out.at || out.room < sizeof kUel) return kPjlNoRoom;
    std::memcpy(out.at, kUel, sizeof kUel);
    return kPjlUelLength;
}

int Pjl_CheckTextRanges(const char* ansi, const PjlTextRule& rule) {
    if (!ansi) return 0;
    const auto* text = reinterpret_cast<const BYTE*>(ansi);
    const size_t length = std::strlen(ansi);
    bool blank = true;
    for (size_t i = 0; i < length;) {
        if (IsDoubleByteAt(text, i, length)) {
            const WORD pair = static_cast<WORD>(text[i] << 8 | text[i + 1]);
            if (!InPairRanges(pair, rule.pairs) ||
                std::find(rule.excludedPairs.begin(), rule.excludedPairs.end(), pair) !=
                    rule.excludedPairs.end()) {
                return 0;
            }
            blank = blank && pair == kDoubleByteBlank;
            i += 2;
            continue;
        }
        const BYTE b = text[i];
        if (!InByteRanges(b, rule.bytes) ||
            std::find(rule.excludedBytes.begin(), rule.excludedBytes.end(), b) !=
                rule.excludedBytes.end()) {
            return 0;
        }
        blank = blank && IsSingleByteBlank(b);
        ++i;
    }
    return blank && !(rule.flags & kPjlBlankPasses) ? 0 : 1;
}

int Pjl_IsValueText(const WCHAR* text) {
    if (!text) return 0;
    for (; *text; ++text) {
        if (*text < 0x20 || *text == 0x7F || *text == u'"') return 0;
    }
    return 1;
}

int Pjl_IsValueAnsi(const char* text) {
    if (!text) return 0;
    // Trail bytes of the double-byte code pages lie at 0x40 and above and are never 0x7F, so a
    // byte test cannot mistake half of a character for a control character or a quote.
    for (const auto* b = reinterpret_cast<const BYTE*>(text); *b; ++b) {
        if (*b < 0x20 || *b == 0x7F || *b == '"') return 0;
    }
    return 1;
}

bool Pjl_ToAnsi(const WCHAR* text, std::string* ansi) {
    if (!text || !ansi) return false;
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    ansi->assign(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, ansi->data(), needed, nullptr, nullptr) != needed)
        return false;
    ansi->resize(std::strlen(ansi->c_str()));
    return true;
}

int Pjl_CutAnsiLength(const WCHAR* text, int limit, std::u16string* out) {
    return CutLength(CP_ACP, text, limit, out);
}

int Pjl_CutTextLength(const WCHAR* text, int limit, std::u16string* out) {
    return CutLength(HeaderCodePage(), text, limit, out);
}

int Pjl_CopyCheckedAnsi(const WCHAR* text, int limit, std::u16string* out) {
    constexpr PjlByteRange kLead = {0x81, 0xFC};
    constexpr PjlByteRange kTrail = {0x40, 0xFC};
    std::string ansi;
    if (!out || !Pjl_ToAnsi(text, &ansi)) return 0;
    const auto* bytes = reinterpret_cast<const BYTE*>(ansi.c_str());
    size_t kept = 0;
    bool blank = true;
    while (kept < ansi.size()) {
        size_t size = 1;
        bool isBlank = false;
        if (IsDoubleByteAt(bytes, kept, ansi.size())) {
            const BYTE lead = bytes[kept], trail = bytes[kept + 1];
            if (lead < kLead.low || lead > kLead.high || trail < kTrail.low || trail > kTrail.high)
                return 0;
            size = 2;
            isBlank = (lead << 8 | trail) == kDoubleByteBlank;
        } else {
            const BYTE b = bytes[kept];
            if (!InByteRanges(b, kPjlNameBytes) || b == '"') return 0;
            isBlank = b == ' ';
        }
        if (kept + size > static_cast<size_t>(limit)) break;
        blank = blank && isBlank;
        kept += size;
    }
    if (kept == 0 || blank) return 0;
    ansi.resize(kept);
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    if (chars <= 0) return 0;
    out->assign(static_cast<size_t>(chars), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, out->data(), chars) != chars) return 0;
    out->resize(static_cast<size_t>(chars) - 1);
    return 1;
}
