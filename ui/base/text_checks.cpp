/*
 * Checks and edits text by the bytes of its ANSI form. The functions that take wide text first
 * turn it into bytes through StrictAnsi, which fails on a character without an exact equivalent;
 * the walks that follow keep a double-byte pair together, and the functions that change the text
 * send it back through WriteBack. Character sets and marks come from the resource module, so it
 * has to stay loaded during the checks. The number functions stand apart and hand out global
 * blocks that the caller frees with GlobalFree.
 */
#include "ui/base/text_checks.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/services/sys_codepage.h"
#include "core/services/sys_locks.h"
#include "core/settings/typed_values.h"
#include "ui/base/ui_utilities.h"

namespace {

constexpr UINT kDoubleByteSpaceTable[] = {9236, 0};
constexpr UINT kPrefixOne = 9239, kPrefixTwo = 9240, kSeparator = 9241;
constexpr int kMarkChars = 6;
constexpr int kNumberChars = 24;
constexpr int kRangeTextChars = 31;
constexpr UINT kUnitOther = 460, kUnitInch = 461, kRangeFormat = 730;

// A table of the resource module, freed with the holder.
class ByteTable {
  public:
    explicit ByteTable(const UINT* ids) : bytes_(ids ? Utl_LoadByteTable(ids) : nullptr) {}
    ~ByteTable() {
        if (bytes_) GlobalFree(bytes_);
    }
    // Copying is barred because two holders would free the same block.
    ByteTable(const ByteTable&) = delete;
    ByteTable& operator=(const ByteTable&) = delete;
    const BYTE* get() const { return bytes_; }

  private:
    BYTE* bytes_;
};

// The first byte of a resource string's ANSI form; 0 when there is none.
char MarkByte(UINT id) {
    WCHAR text[kMarkChars + 1] = {};
    LoadStringW(Sys_GetResourceModule(), id, text, kMarkChars + 1);
    char ansi[2 * kMarkChars + 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi[0];
}

bool InSingleRanges(const BYTE* table, BYTE b) {
    // Entries are inclusive low and high pairs, ended by a zero low byte; the bytes 30 39 hex
    // would admit the digits 0 to 9.
    for (const BYTE* p = table; p[0] != 0; p += 2)
        if (b >= p[0] && b <= p[1]) return true;
    return false;
}

bool InDoubleRanges(const BYTE* table, unsigned c) {
    for (const BYTE* p = table; p[0] != 0; p += 4) {
        // Four bytes make one entry, lead before trail at both ends: 81 40 81 7E hex would cover
        // 0x8140 to 0x817E.
        const unsigned low = p[0] * 256u + p[1], high = p[2] * 256u + p[3];
        if (c >= low && c <= high) return true;
    }
    return false;
}

bool InSingles(const BYTE* table, BYTE b) {
    for (const BYTE* p = table; p[0] != 0; ++p)
        if (*p == b) return true;
    return false;
}

bool InDoubles(const BYTE* table, BYTE lead, BYTE trail) {
    for (const BYTE* p = table; p[0] != 0; p += 2)
        if (p[0] == lead && p[1] == trail) return true;
    return false;
}

// The text's ANSI form converted back over the caller's text.
int WriteBack(const std::string& ansi, WCHAR* text) {
    WCHAR* wide = nullptr;
    int length = 0;
    if (!Sys_CodePageToWideAlloc(ansi.c_str(), &wide, &length, CP_ACP)) return 0;
    // There is no capacity to check against, so the result must fit the caller's buffer; the
    // callers here pass only a shortened or unchanged form of the same text. The extra character
    // is the terminator.
    std::memcpy(text, wide, (std::char_traits<char16_t>::length(wide) + 1) * sizeof(WCHAR));
    GlobalFree(wide);
    return 1;
}

bool StrictAnsi(const WCHAR* text, std::string* ansi) {
    char* bytes = nullptr;
    int length = 0;
    if (!Utl_WideToAnsiStrict(text, &bytes, &length)) return false;
    ansi->assign(bytes, static_cast<size_t>(length));
    GlobalFree(bytes);
    return true;
}

}  // namespace

int Utl_PreprocessText(WORD flags, WORD maximum, const char* text, int* length, char* out) {
    if (!text || !length || !out) return 0;
    const char prefixOne = MarkByte(kPrefixOne), prefixTwo = MarkByte(kPrefixTwo);
    const char separator = MarkByte(kSeparator);
    std::string prepared(text, static_cast<size_t>(*length));
    if ((flags & kCheckPrefix) && !prepared.empty() &&
        (prepared[0] == prefixOne || prepared[0] == prefixTwo)) {
        // Dropping wins when both prefix flags are set; with neither, the prefix stays in the text
        // and meets the later checks.
        if (flags & kCheckDropPrefix) {
            prepared.erase(0, 1);
        } else if (flags & kCheckRefusePrefix) {
            return 0;
        }
    }
    if (flags & kCheckSeparator) {
        const size_t at = prepared.find(separator);
        if (at != std::string::npos) {
            if (prepared.find(separator, at + 1) != std::string::npos) return 0;
            // The limit applies to the bytes after the separator: with `maximum` 2 and a separator
            // at offset 2 of a 6-byte text, 6 - 2 - 1 = 3 bytes follow and the text is refused. A
            // text without a separator is not limited here.
            if (!(flags & kCheckEmptyPasses) && prepared.size() - at - 1 > maximum) return 0;
            prepared.erase(at, 1);
        }
    }
    // Bytes are only removed above, so the result and its terminator fit in `out`. An empty result
    // is still written although the return is 0, while the refusals above leave `out` and *length
    // alone.
    std::memcpy(out, prepared.c_str(), prepared.size() + 1);
    *length = static_cast<int>(prepared.size());
    return prepared.empty() ? 0 : 1;
}

int Utl_ValidateText(const WCHAR* text, const UINT* singleRanges, const UINT* doubleRanges,
                     const UINT* refusedSingles, const UINT* refusedDoubles, WORD flags,
                     WORD maximum) {
    std::string ansi;
    if (!text || !StrictAnsi(text, &ansi)) return 0;
    // The flag lets through only a text that is empty to begin with; one that becomes empty when
    // its prefix is dropped is refused by Utl_PreprocessText.
    if (ansi.empty()) return (flags & kCheckEmptyPasses) ? 1 : 0;
    // The blank test compares with the length less a dropped prefix; a removed separator
    // still counts, so blanks around a separator pass.
    size_t counted = ansi.size();
    if ((flags & kCheckPrefix) && (flags & kCheckDropPrefix) &&
        (ansi[0] == MarkByte(kPrefixOne) || ansi[0] == MarkByte(kPrefixTwo)))
        --counted;
    if (flags & (kCheckPrefix | kCheckSeparator)) {
        std::string prepared(ansi.size() + 1, '\0');
        int length = static_cast<int>(ansi.size());
        if (!Utl_PreprocessText(flags, maximum, ansi.c_str(), &length, prepared.data())) return 0;
        // Cuts off the terminator and the unused tail, which the loop below would otherwise check
        // as characters.
        prepared.resize(static_cast<size_t>(length));
        ansi = prepared;
    }
    const ByteTable singles(singleRanges), doubles(doubleRanges);
    const ByteTable refusedOnes(refusedSingles), refusedTwos(refusedDoubles);
    const ByteTable space(kDoubleByteSpaceTable);
    size_t blanks = 0;
    for (size_t i = 0; i < ansi.size(); ++i) {
        const auto b = static_cast<BYTE>(ansi[i]);
        // A lead byte at the very end has no partner and is checked as a single byte.
        if (IsDBCSLeadByte(b) && i + 1 < ansi.size()) {
            const auto trail = static_cast<BYTE>(ansi[++i]);
            if (doubles.get() && !InDoubleRanges(doubles.get(), b * 256u + trail)) return 0;
            if (refusedTwos.get() && InDoubles(refusedTwos.get(), b, trail)) return 0;
            // Adds two because `counted` is in bytes: one double-byte space and one ordinary blank
            // make 3 of 3 bytes, so such a text is blank.
            if (space.get() && space.get()[0] == b && space.get()[1] == trail) blanks += 2;
            continue;
        }
        if (singles.get() && !InSingleRanges(singles.get(), b)) return 0;
        if (refusedOnes.get() && InSingles(refusedOnes.get(), b)) return 0;
        if (std::isspace(b)) ++blanks;
    }
    if ((flags & kCheckNotBlank) && blanks == counted) return 0;
    return 1;
}

WORD Utl_AnsiByteLength(const WCHAR* text) {
    std::string ansi;
    // An empty text gives 0 as well, so the result alone does not tell a failed conversion from no
    // text.
    if (!text || !StrictAnsi(text, &ansi)) return 0;
    return static_cast<WORD>(ansi.size());
}

int Utl_TruncateToAnsiBytes(WORD maximum, WCHAR* text) {
    std::string ansi;
    if (!text || !StrictAnsi(text, &ansi)) return 0;
    // Lead bytes must be judged by the same code page that Utl_WideToAnsiStrict used to make them.
    const UINT codePage = Sys_ResolveCodePage(CP_ACP);
    size_t kept = 0;
    while (kept < ansi.size()) {
        const size_t width =
            IsDBCSLeadByteEx(codePage, static_cast<BYTE>(ansi[kept])) && kept + 1 < ansi.size() ? 2
                                                                                                : 1;
        // With `maximum` 3 and two double-byte characters, the first takes 2 bytes and the second
        // would reach 4, so 2 bytes are kept.
        if (kept + width > maximum) break;
        kept += width;
    }
    return WriteBack(ansi.substr(0, kept), text);
}

int Utl_StripCharacters(WCHAR* text, const WCHAR* characters) {
    std::string ansi;
    if (!text || !characters || !StrictAnsi(text, &ansi)) return 0;
    for (const WCHAR* c = characters; *c; ++c) {
        // Compared as signed bytes, only characters below 0x80 can ever match.
        if (*c >= 0x80) continue;
        std::string kept;
        for (size_t i = 0; i < ansi.size(); ++i) {
            const auto b = static_cast<BYTE>(ansi[i]);
            // A pair is copied whole, since its trail byte may have the value of an ASCII
            // character without being that character.
            if (IsDBCSLeadByte(b) && i + 1 < ansi.size()) {
                kept += ansi[i];
                kept += ansi[++i];
            } else if (b != *c) {
                kept += ansi[i];
            }
        }
        ansi = kept;
    }
    return WriteBack(ansi, text);
}

int Utl_FormatNumber(WCHAR** out, int decimals, int isSigned, WORD type, LONG value) {
    if (!out) return 0;
    // `type` matters only without decimals and `isSigned` only with them.
    if (decimals)
        return Utl_FormatFixedPoint(out, decimals, isSigned, kFormatFixed,
                                    static_cast<DWORD>(value));
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, kNumberChars * sizeof(WCHAR)));
    if (!text) return 0;
    if (!Opt_FormatValue(type, &value, text, kNumberChars)) {
        GlobalFree(text);
        return 0;
    }
    *out = text;
    return 1;
}

int Utl_FormatRange(HMODULE module, LONG low, LONG high, int decimals, int unitSelector,
                    WCHAR** out) {
    if (!out) return 0;
    constexpr WORD kLongType = 4;
    WCHAR* lowText = nullptr;
    WCHAR* highText = nullptr;
    WCHAR unit[kRangeTextChars + 1] = {}, format[kRangeTextChars + 1] = {};
    int result = 0;
    // The chain stops at the first failure, so pointers not reached remain null and the common
    // clean-up below can test them.
    if (Utl_FormatNumber(&lowText, decimals, 1, kLongType, low) &&
        Utl_FormatNumber(&highText, decimals, 1, kLongType, high) &&
        LoadStringW(module, unitSelector == 1 ? kUnitInch : kUnitOther, unit, kRangeTextChars + 1) >
            0 &&
        LoadStringW(module, kRangeFormat, format, kRangeTextChars + 1) > 0) {
        // This is an upper bound as long as the format inserts each of the three texts once,
        // because its placeholders are counted too and vanish in the output.
        const size_t chars = std::char_traits<char16_t>::length(format) +
                             std::char_traits<char16_t>::length(lowText) +
                             std::char_traits<char16_t>::length(highText) +
                             std::char_traits<char16_t>::length(unit) + 1;
        auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
        if (text && wsprintfW(text, format, lowText, highText, unit) >= 0) {
            *out = text;
            result = 1;
        } else if (text) {
            GlobalFree(text);
        }
    }
    if (lowText) GlobalFree(lowText);
    if (highText) GlobalFree(highText);
    return result;
}
