// UTF-16 <-> UTF-8 for tools and tests, and the case folding Windows applies to names.
#include "plat/machine.h"
#include "utf8_codec.h"

namespace plat {

// Measures, converts and compares UTF-16 text. The pointer form of ToUtf8 measures its text with
// WideLength and passes a view to the other form, while FoldedText and CompareNoCase both rest on
// FoldCase and so agree on which names are equal. A lone surrogate or an invalid byte becomes
// U+FFFD instead of an error. The functions share no state.
size_t WideLength(const WCHAR* text) {
    size_t n = 0;
    if (text) {
        while (text[n])
            ++n;
    }
    return n;
}

// The terminator may sit at index limit itself: with limit 3, "abc" is accepted after four units
// are read, and a fourth letter gives nullopt.
std::optional<std::u16string_view> BoundedWide(const WCHAR* text, size_t limit) {
    if (!text) return std::nullopt;
    for (size_t n = 0; n <= limit; ++n) {
        if (!text[n]) return std::u16string_view(text, n);
    }
    return std::nullopt;
}

std::string ToUtf8(const WCHAR* text) {
    return ToUtf8(std::u16string_view(text, WideLength(text)));
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length;) {
        int units;
        char32_t c = utf8::CodePointAt(text.data(), length, i, &units);
        i += units;
        char bytes[4];
        out.append(bytes, utf8::Encode(utf8::IsSurrogate(c) ? 0xFFFD : c, bytes));
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length;) {
        char32_t c;
        int used;
        char16_t units[2];
        if (utf8::Decode(in + i, length - i, &c, &used)) {
            out.append(units, utf8::EncodeUtf16(c, units));
            i += used;
        } else {
            out += u'\uFFFD';  // each byte of an invalid sequence stands for itself
            ++i;
        }
    }
    return out;
}

WCHAR FoldCase(WCHAR c) {
    if (c >= u'a' && c <= u'z') return c - 0x20;
    if (c < 0xE0) return c;
    // 0xF7 is the division sign, which has no case.
    if (c <= 0xFE && c != 0xF7) return c - 0x20;  // Latin-1 lower half
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A pairs, odd is lower
        // In these two runs the capital is the odd one: 0x13A folds to 0x139, while elsewhere
        // 0x101 folds to 0x100.
        bool oddLower = !(c >= 0x139 && c <= 0x148) && !(c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddLower ? (c & 1) : !(c & 1)) return c - 1;
        return c;
    }
    // Final sigma, 0x3C2, stays as it is, since no capital lies 0x20 below it.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

std::u16string FoldedText(std::u16string_view text) {
    std::u16string folded(text);
    for (WCHAR& c : folded)
        c = FoldCase(c);
    return folded;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;  // most names compared are spelt alike
        // Order follows the folded units, so "a" counts as 0x41 and sorts before "_" (0x5F).
        WCHAR x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace plat
