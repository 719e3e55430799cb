// EngComputeGlyphSet: the glyph set of a range of single-byte codes. Each code becomes its
// Unicode character through the code page; characters that follow each other make one run, and
// a character's glyph handle is the code it came from, so a driver's device font maps a glyph
// straight back to the byte it prints.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gdi_engine_internal.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/gdi_engine.h"
#include "win/kernel.h"
#include "win/kernel_base.h"

namespace {

constexpr int kSingleByteCodes = 256;
constexpr FLONG kEightBitHandles = 0x2;  // GS_8BIT_HANDLES

struct Mapping {
    WCHAR character;
    HGLYPH code;
};

// Characters in ascending order, each once (the lowest code wins).
std::vector<Mapping> MapCodes(UINT codePage, int first, int count) {
    std::vector<Mapping> mapped;
    for (int code = first; code < first + count; ++code) {
        const char byte = static_cast<char>(code);
        WCHAR character = 0;
        if (MultiByteToWideChar(codePage, 0, &byte, 1, &character, 1) == 1)
            mapped.push_back({character, static_cast<HGLYPH>(code)});
    }
    std::stable_sort(mapped.begin(), mapped.end(),
                     [](const Mapping& a, const Mapping& b) { return a.character < b.character; });
    mapped.erase(
        std::unique(mapped.begin(), mapped.end(),
                    [](const Mapping& a, const Mapping& b) { return a.character == b.character; }),
        mapped.end());
    return mapped;
}

FD_GLYPHSET* Build(const std::vector<Mapping>& mapped) {
    std::vector<std::pair<size_t, size_t>> runs;  // first index, length
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (!runs.empty() && mapped[i].character == mapped[i - 1].character + 1)
            ++runs.back().second;
        else
            runs.push_back({i, 1});
    }
    const size_t runCount = std::max<size_t>(runs.size(), 1);
    const size_t handlesAt = offsetof(FD_GLYPHSET, awcrun) + runCount * sizeof(WCRUN);
    const size_t bytes = handlesAt + mapped.size() * sizeof(HGLYPH);
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    if (!block) return nullptr;
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block);
    auto* handles = reinterpret_cast<HGLYPH*>(block + handlesAt);
    set->cjThis = static_cast<ULONG>(bytes);
    set->flAccel = kEightBitHandles;
    set->cGlyphsSupported = static_cast<ULONG>(mapped.size());
    set->cRuns = static_cast<ULONG>(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        const auto [start, length] = runs[r];
        set->awcrun[r].wcLow = mapped[start].character;
        set->awcrun[r].cGlyphs = static_cast<USHORT>(length);
        set->awcrun[r].phg = handles + start;
        for (size_t i = 0; i < length; ++i)
            handles[start + i] = mapped[start + i].code;
    }
    return set;
}

}  // namespace

extern "C" FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall("EngComputeGlyphSet", {nCodePage, nFirstChar, cChars}, &slot)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    FD_GLYPHSET* set = nullptr;
    if (nCodePage < 0 || nFirstChar < 0 || cChars <= 0 || nFirstChar > kSingleByteCodes - cChars)
        SetLastError(ERROR_INVALID_PARAMETER);
    else
        set = Build(
            MapCodes(nCodePage == 0 ? CP_ACP : static_cast<UINT>(nCodePage), nFirstChar, cChars));
    plat::EndEngineCall(slot, reinterpret_cast<LONG_PTR>(set));
    return set;
}
