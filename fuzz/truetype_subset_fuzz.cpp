// libFuzzer target of the TrueType download: any bytes as a font file (or a collection, its
// member chosen by a fixed name), then the subset header in both forms and every glyph's
// character data, components included. Nothing may be read outside the bytes, and a header
// must be as long as its segment says and be found to match the tables it was built of.
#include <cstdint>
#include <vector>

#include "render/font/truetype_subset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's length, so that a read past it is caught.
    const std::vector<BYTE> file(data, data + size);
    TrueTypeFontInfo info{};
    if (Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), u"Fuzz Sans", &info) != 0)
        return 0;
    for (bool withMetrics : {false, true}) {
        std::vector<BYTE> header;
        if (Fnt_BuildTrueTypeHeader(info, 1024, withMetrics, &header) == 0) {
            if (header.size() < 20) __builtin_trap();
            const DWORD segment = static_cast<DWORD>(header[10]) << 24 |
                                  static_cast<DWORD>(header[11]) << 16 |
                                  static_cast<DWORD>(header[12]) << 8 | header[13];
            if (segment + 14u + 6u != header.size()) __builtin_trap();
            // A header the job kept is answered again only for the tables it was built of.
            if (!Fnt_HeaderMatches(info, 1024, withMetrics, header)) __builtin_trap();
            if (Fnt_HeaderMatches(info, 1023, withMetrics, header)) __builtin_trap();
        }
        std::vector<GlyphRecord> records;
        const DWORD glyphs = info.glyphCount < 512 ? info.glyphCount + 1u : 512u;
        for (DWORD g = 0; g < glyphs; ++g)
            Fnt_BuildTrueTypeGlyph(info, static_cast<WORD>(g), 0, withMetrics, &records);
    }
    return 0;
}
