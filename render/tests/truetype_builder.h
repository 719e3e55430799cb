// Small synthetic TrueType fonts and collections for the download tests: tables given as bytes,
// glyphs as simple or composite records, and a Windows full name. Built from the sfnt layout
// alone, so that the expected bytes come from the format, not from the code under test.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace ttb {

using Bytes = std::vector<BYTE>;

inline void Put16(Bytes* b, DWORD v) {
    b->push_back(static_cast<BYTE>(v >> 8));
    b->push_back(static_cast<BYTE>(v));
}
inline void Put32(Bytes* b, DWORD v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
inline DWORD Get32(const Bytes& b, size_t at) {
    return static_cast<DWORD>(b.at(at)) << 24 | static_cast<DWORD>(b.at(at + 1)) << 16 |
           static_cast<DWORD>(b.at(at + 2)) << 8 | b.at(at + 3);
}
inline WORD Get16(const Bytes& b, size_t at) {
    return static_cast<WORD>(b.at(at) << 8 | b.at(at + 1));
}

// A simple glyph: one contour's header and `extra` bytes standing for its points.
inline Bytes SimpleGlyph(BYTE fill, size_t extra = 6) {
    Bytes g;
    Put16(&g, 1);  // numberOfContours
    for (int i = 0; i < 4; ++i)
        Put16(&g, static_cast<DWORD>(i * 100));
    g.insert(g.end(), extra, fill);
    return g;
}
// A composite glyph of these components, byte arguments and no scale.
inline Bytes CompositeGlyph(const std::vector<WORD>& components) {
    Bytes g;
    Put16(&g, 0xFFFF);  // -1 contours
    for (int i = 0; i < 4; ++i)
        Put16(&g, 0);
    for (size_t i = 0; i < components.size(); ++i) {
        Put16(&g, i + 1 < components.size() ? 0x0020 : 0);
        Put16(&g, components[i]);
        g.push_back(0);
        g.push_back(0);
    }
    return g;
}

struct Font {
    std::vector<Bytes> glyphs;
    std::vector<std::pair<WORD, SHORT>> metrics;  // advance, left side bearing
    std::u16string fullName = u"Test Face";
    bool longLoca = false;
    std::map<std::string, Bytes> extra{{"cvt ", Bytes{0, 1, 0, 2, 0, 3}},
                                       {"fpgm", Bytes{0xB0, 0x01}},
                                       {"prep", Bytes{0xB0, 0x02, 0x01}}};
    std::vector<std::string> drop;  // tables left out

    std::map<std::string, Bytes> Tables() const {
        std::map<std::string, Bytes> t = extra;
        Bytes glyf, loca;
        for (const Bytes& g : glyphs) {
            if (longLoca)
                Put32(&loca, static_cast<DWORD>(glyf.size()));
            else
                Put16(&loca, static_cast<DWORD>(glyf.size() / 2));
            glyf.insert(glyf.end(), g.begin(), g.end());
            if (glyf.size() % 2) glyf.push_back(0);
        }
        if (longLoca)
            Put32(&loca, static_cast<DWORD>(glyf.size()));
        else
            Put16(&loca, static_cast<DWORD>(glyf.size() / 2));
        t["glyf"] = glyf;
        t["loca"] = loca;
        Bytes head(54, 0);
        head[18] = 0x08;  // unitsPerEm 2048
        head[51] = longLoca ? 1 : 0;
        t["head"] = head;
        Bytes hhea(36, 0);
        hhea[34] = static_cast<BYTE>(metrics.size() >> 8);
        hhea[35] = static_cast<BYTE>(metrics.size());
        t["hhea"] = hhea;
        Bytes maxp;
        Put32(&maxp, 0x00010000);
        Put16(&maxp, static_cast<DWORD>(glyphs.size()));
        t["maxp"] = maxp;
        Bytes hmtx;
        for (auto [advance, bearing] : metrics) {
            Put16(&hmtx, advance);
            Put16(&hmtx, static_cast<WORD>(bearing));
        }
        t["hmtx"] = hmtx;
        Bytes name;
        Put16(&name, 0);
        Put16(&name, 1);
        Put16(&name, 18);
        for (DWORD v : {3u, 1u, 0x409u, 4u, static_cast<DWORD>(fullName.size() * 2), 0u})
            Put16(&name, v);
        for (char16_t c : fullName)
            Put16(&name, c);
        t["name"] = name;
        for (const std::string& d : drop)
            t.erase(d);
        return t;
    }
};

// An offset table and directory at `base` (offsets from the file start) with the tables after.
inline void AppendSfnt(Bytes* file, const std::map<std::string, Bytes>& tables) {
    const size_t base = file->size();
    Put32(file, 0x00010000);
    Put16(file, static_cast<DWORD>(tables.size()));
    Put16(file, 0);
    Put16(file, 0);
    Put16(file, 0);
    size_t offset = base + 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        for (char c : tag)
            file->push_back(static_cast<BYTE>(c));
        Put32(file, 0);
        Put32(file, static_cast<DWORD>(offset));
        Put32(file, static_cast<DWORD>(data.size()));
        offset += (data.size() + 3) & ~size_t{3};
    }
    for (const auto& [tag, data] : tables) {
        file->insert(file->end(), data.begin(), data.end());
        file->resize((file->size() + 3) & ~size_t{3}, 0);
    }
}

inline Bytes Sfnt(const Font& font) {
    Bytes file;
    AppendSfnt(&file, font.Tables());
    return file;
}

// A collection of the fonts, each member's tables after its own offset table.
inline Bytes Collection(const std::vector<Font>& fonts) {
    Bytes file;
    Put32(&file, 0x74746366);
    Put32(&file, 0x00010000);
    Put32(&file, static_cast<DWORD>(fonts.size()));
    const size_t offsetsAt = file.size();
    file.resize(file.size() + 4 * fonts.size(), 0);
    for (size_t i = 0; i < fonts.size(); ++i) {
        const DWORD at = static_cast<DWORD>(file.size());
        for (int k = 0; k < 4; ++k)
            file[offsetsAt + 4 * i + static_cast<size_t>(k)] =
                static_cast<BYTE>(at >> (24 - 8 * k));
        AppendSfnt(&file, fonts[i].Tables());
    }
    return file;
}

}  // namespace ttb
