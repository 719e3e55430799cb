// Font families and faces of a device context. The machine's fonts come from fontconfig,
// bound at run time so that the layer links nothing beyond what every build of it has (the
// 32-bit build has no fontconfig of its architecture; there a context sees no fonts). A font
// table in the machine root (one face a line, fields split by tabs) takes fontconfig's place.
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "fontconfig_binding.h"
#include "gdi_internal.h"
#include "plat/machine.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/kernel_base.h"

namespace plat::gdi {
namespace {

// ---- The machine root's font table ------------------------------------------------------------

constexpr const char* kKindWords[] = {"truetype", "raster", "device", "vector"};

std::string FontTablePath() {
    return MachineRoot() + "/system/fonts.txt";
}

bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value) {
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *value = std::stoul(text);
    return *value <= max;
}

// family, full name, style, kind, weight, italic (0 or 1), character sets ("0,204").
bool ParseFace(const std::string& line, FontFace* face) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    if (fields.size() != 7 || fields[0].empty()) return false;
    face->family = FromUtf8(fields[0]);
    face->fullName = FromUtf8(fields[1]);
    face->style = FromUtf8(fields[2]);
    const auto kind = std::find(std::begin(kKindWords), std::end(kKindWords), fields[3]);
    if (kind == std::end(kKindWords)) return false;
    face->kind = static_cast<FontKind>(kind - std::begin(kKindWords));
    unsigned long number = 0;
    if (!ParseNumber(fields[4], 1000, &number)) return false;
    face->weight = static_cast<LONG>(number);
    if (fields[5] != "0" && fields[5] != "1") return false;
    face->italic = fields[5] == "1";
    face->charSets.clear();
    std::stringstream sets(fields[6]);
    for (std::string set; std::getline(sets, set, ',');) {
        if (!ParseNumber(set, 255, &number)) return false;
        face->charSets.push_back(static_cast<BYTE>(number));
    }
    return !face->charSets.empty();
}

// False when the root has no font table; lines that do not parse are passed over.
bool ReadFontTable(std::vector<FontFace>* faces) {
    std::ifstream in(FontTablePath());
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        FontFace face;
        if (!line.empty() && line[0] != '#' && ParseFace(line, &face)) faces->push_back(face);
    }
    return true;
}

// ---- fontconfig -------------------------------------------------------------------------------

// A face covers a Windows character set when it has that set's sample character; a face that
// covers none of them is a symbol font.
struct CharSetSample {
    BYTE charSet;
    FcChar32 sample;
};
constexpr CharSetSample kCharSetSamples[] = {
    {ANSI_CHARSET, 0x00E9},   {EASTEUROPE_CHARSET, 0x0150}, {RUSSIAN_CHARSET, 0x0416},
    {GREEK_CHARSET, 0x03A9},  {TURKISH_CHARSET, 0x011E},    {HEBREW_CHARSET, 0x05D0},
    {ARABIC_CHARSET, 0x0627}, {BALTIC_CHARSET, 0x0116},     {VIETNAMESE_CHARSET, 0x1EA0},
    {THAI_CHARSET, 0x0E01},   {SHIFTJIS_CHARSET, 0x3042},   {HANGUL_CHARSET, 0xAC00},
    {GB2312_CHARSET, 0x4E2D},
};

std::u16string Text(const Fontconfig& fc, FcPattern* pattern, const char* object) {
    FcChar8* text = nullptr;
    if (fc.getString(pattern, object, 0, &text) != FcResultMatch || !text) return {};
    return FromUtf8(reinterpret_cast<const char*>(text));
}

FontFace FaceOf(const Fontconfig& fc, FcPattern* pattern) {
    FontFace face;
    face.family = Text(fc, pattern, FC_FAMILY);
    face.style = Text(fc, pattern, FC_STYLE);
    face.fullName = Text(fc, pattern, FC_FULLNAME);
    if (face.fullName.empty()) {
        face.fullName = face.family;
        if (!face.style.empty() && face.style != u"Regular") face.fullName += u" " + face.style;
    }
    FcBool outline = FcFalse;
    fc.getBool(pattern, FC_OUTLINE, 0, &outline);
    const std::u16string format = Text(fc, pattern, FC_FONTFORMAT);
    if (!outline)
        face.kind = FontKind::Raster;
    else if (format == u"TrueType" || format == u"CFF")
        face.kind = FontKind::TrueType;
    else
        face.kind = FontKind::Vector;
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    fc.getInteger(pattern, FC_WEIGHT, 0, &weight);
    fc.getInteger(pattern, FC_SLANT, 0, &slant);
    face.weight = std::clamp(fc.weightToOpenType(weight), 1, 1000);
    face.italic = slant != FC_SLANT_ROMAN;
    face.charSets.clear();
    FcCharSet* coverage = nullptr;
    if (fc.getCharSet(pattern, FC_CHARSET, 0, &coverage) == FcResultMatch && coverage) {
        for (const CharSetSample& s : kCharSetSamples)
            if (fc.hasChar(coverage, s.sample)) face.charSets.push_back(s.charSet);
    }
    if (face.charSets.empty()) face.charSets.push_back(SYMBOL_CHARSET);
    return face;
}

std::vector<FontFace> ListFontconfigFaces() {
    std::vector<FontFace> faces;
    const Fontconfig* fc = BindFontconfig();
    if (!fc) return faces;
    // A configuration of our own, destroyed after the listing: the process-wide one that
    // fontconfig would make keeps blocks it never frees.
    FcConfig* config = fc->loadConfig();
    if (!config) return faces;
    FcPattern* all = fc->patternCreate();
    FcObjectSet* objects =
        fc->objectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_FONTFORMAT, FC_OUTLINE, FC_WEIGHT,
                           FC_SLANT, FC_CHARSET, static_cast<char*>(nullptr));
    FcFontSet* set = all && objects ? fc->fontList(config, all, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FontFace face = FaceOf(*fc, set->fonts[i]);
        if (!face.family.empty()) faces.push_back(std::move(face));
    }
    if (set) fc->fontSetDestroy(set);
    if (objects) fc->objectSetDestroy(objects);
    if (all) fc->patternDestroy(all);
    fc->configDestroy(config);

    // fontconfig lists in no particular order and may list one face from two files.
    auto key = [](const FontFace& f) { return std::tie(f.family, f.fullName, f.style); };
    std::sort(faces.begin(), faces.end(),
              [&](const FontFace& a, const FontFace& b) { return key(a) < key(b); });
    faces.erase(std::unique(faces.begin(), faces.end(),
                            [&](const FontFace& a, const FontFace& b) { return key(a) == key(b); }),
                faces.end());
    return faces;
}

// ---- Enumeration ------------------------------------------------------------------------------

template <size_t N>
void CopyName(WCHAR (&to)[N], const std::u16string& from) {
    const size_t n = std::min(from.size(), N - 1);
    std::copy_n(from.data(), n, to);
    to[n] = 0;
}

DWORD FontTypeOf(FontKind kind) {
    switch (kind) {
        case FontKind::TrueType:
            return TRUETYPE_FONTTYPE;
        case FontKind::Raster:
            return RASTER_FONTTYPE;
        case FontKind::Device:
            return DEVICE_FONTTYPE;
        case FontKind::Vector:
            break;
    }
    return 0;
}

int Report(const FontFace& face, BYTE charSet, FONTENUMPROCW proc, LPARAM lParam) {
    ENUMLOGFONTW font{};
    font.elfLogFont.lfWeight = face.weight;
    font.elfLogFont.lfItalic = face.italic ? 1 : 0;
    font.elfLogFont.lfCharSet = charSet;
    CopyName(font.elfLogFont.lfFaceName, face.family);
    CopyName(font.elfFullName, face.fullName);
    CopyName(font.elfStyle, face.style);
    NEWTEXTMETRICW metrics{};
    metrics.tmWeight = face.weight;
    metrics.tmItalic = face.italic ? 1 : 0;
    metrics.tmCharSet = charSet;
    metrics.ntmFlags = (face.italic ? NTM_ITALIC : 0) | (face.weight >= FW_BOLD ? NTM_BOLD : 0);
    if (metrics.ntmFlags == 0) metrics.ntmFlags = NTM_REGULAR;
    return proc(&font.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&metrics),
                FontTypeOf(face.kind), lParam);
}

}  // namespace

std::vector<FontFace> MachineFonts() {
    std::vector<FontFace> faces;
    if (ReadFontTable(&faces)) return faces;
    static const std::vector<FontFace> fromFontconfig = ListFontconfigFaces();
    return fromFontconfig;
}

}  // namespace plat::gdi

namespace plat {

bool SetFontTable(const std::vector<FontFace>& faces) {
    std::string text = "# family\tfull name\tstyle\tkind\tweight\titalic\tcharacter sets\n";
    auto plain = [](const std::u16string& name) {
        return std::none_of(name.begin(), name.end(),
                            [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    };
    for (const FontFace& face : faces) {
        if (face.family.empty() || !plain(face.family) || !plain(face.fullName) ||
            !plain(face.style) || face.charSets.empty() || face.weight < 0 || face.weight > 1000)
            return false;
        text += ToUtf8(face.family) + "\t" + ToUtf8(face.fullName) + "\t" + ToUtf8(face.style) +
                "\t" + gdi::kKindWords[static_cast<int>(face.kind)] + "\t" +
                std::to_string(face.weight) + "\t" + (face.italic ? "1" : "0") + "\t";
        for (size_t i = 0; i < face.charSets.size(); ++i)
            text += (i ? "," : "") + std::to_string(face.charSets[i]);
        text += "\n";
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(gdi::FontTablePath()).parent_path(),
                                        error);
    std::ofstream out(gdi::FontTablePath(), std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace plat

using namespace plat::gdi;

extern "C" {

int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
    const auto context = FindDeviceContext(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int result = 1;
    if (!family) {
        std::vector<const std::u16string*> given;
        for (const plat::FontFace& face : context->fonts) {
            const bool seen = std::any_of(given.begin(), given.end(), [&](const auto* name) {
                return plat::CompareNoCase(*name, face.family) == 0;
            });
            if (seen) continue;
            given.push_back(&face.family);
            result = Report(face, face.charSets.front(), proc, lParam);
            if (result == 0) break;
        }
        return result;
    }
    const std::u16string wanted(family);
    for (const plat::FontFace& face : context->fonts) {
        if (plat::CompareNoCase(face.family, wanted) != 0) continue;
        for (BYTE charSet : face.charSets) {
            result = Report(face, charSet, proc, lParam);
            if (result == 0) return 0;
        }
    }
    return result;
}

}  // extern "C"
