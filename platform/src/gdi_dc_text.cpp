// Text in the window side's contexts, with real fonts: a LOGFONTW is matched to a font file
// (through fontconfig, or the table a test sets) and drawn with FreeType, hinted, its advances
// whole pixels as GDI's are and its glyphs blended in grey levels. Metrics follow the
// TrueType rules GDI uses: the cell is the Windows ascent and descent of the OS/2 table. A
// character the face lacks is drawn from a face that has it (fontconfig's choice for that
// character, as GDI's font linking takes a CJK face for a Latin one), on the same baseline.
// An application makes a font for each run of text, so the matches and the opened faces are
// kept for the process: a face lives while a font uses it and, a bounded number of them, for
// the fonts to come.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fontconfig_binding.h"
#include "gdi_dc_internal.h"
#include "gdi_dc_libraries.h"
#include "gdi_internal.h"
#include "kept_map.h"
#include "plat/gdi_dc.h"
#include "plat/machine.h"
#include "plat/machine_facts.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/sysinfo.h"

namespace plat::dc {

// A font file at one pixel size, with the metrics a context reports for it.
struct Face {
    FT_Face face = nullptr;
    TEXTMETRICW metrics{};
    std::u16string name;
    LONG underlinePosition = 0, underlineThickness = 1;  // below the baseline, in pixels
    std::map<char16_t, int> advances;
    // What it was opened for, so that a face for characters it lacks matches it.
    int pixels = 0;
    LONG weight = FW_NORMAL;
    bool italic = false;
    // A bold font from a face without a bold design is struck twice, a pixel apart, as GDI
    // simulates bold.
    bool emboldened = false;
    // Faces for characters this one lacks, null where no face has the character, and the
    // faces found so far by the language they were found for ("" for none).
    std::map<char16_t, std::shared_ptr<Face>> fallbacks;
    std::vector<std::pair<std::string, std::shared_ptr<Face>>> linked;
    ~Face();
};

namespace {

FT_Library g_library = nullptr;
std::vector<FontFile> g_files;
bool g_filesSet = false;
// fontconfig's answers by family, weight and slant; each costs a match over every font.
using MatchKey = std::tuple<std::string, int, bool>;
KeptMap<MatchKey, std::pair<std::string, int>> g_matches(256);
// Faces by file, index, asked height and weight: fonts share them. A face a font holds stays;
// of the others the most recently used are kept for the next fonts of the same kind.
using FaceKey = std::tuple<std::string, int, LONG, LONG>;
constexpr size_t kKeptFaces = 32;
KeptMap<FaceKey, std::shared_ptr<Face>> g_faces(kKeptFaces);
// Counts changes of the font files; a font resolved under an older count is resolved again
// (the stock fonts outlive a reset).
unsigned g_generation = 1;

// fontconfig's answers are kept in the machine root for the next process while what steered
// them stands (gdi_internal.h): its configuration is read only for a family not kept.
constexpr const char* kKeptMatchesFile = "fontconfig-context-matches.cache";
constexpr const char* kKeptMatchesKind = "context matches\t1";
constexpr size_t kKeptMatches = 256;
bool g_keptTaken = false;
std::vector<std::string> g_keptLines;  // what the next process is handed
timespec g_configRead{};               // when this process first asked fontconfig

void Reset() {
    std::lock_guard lock(Lock());
    ++g_generation;
    g_faces.Clear();
    g_matches.Clear();
    g_files.clear();
    g_filesSet = false;
    g_keptTaken = false;
    g_keptLines.clear();
}

struct Registrar {
    Registrar() { RegisterReset(Reset); }
    // A process may unload this library (with the module that brought it) long before it
    // ends: FreeType goes with it, with every face still open.
    ~Registrar() {
        UnregisterReset(Reset);
        std::lock_guard lock(Lock());
        g_faces.Clear();
        g_matches.Clear();
        if (g_library) BindTextLibraries()->doneFreeType(g_library);
        g_library = nullptr;
    }
} g_registrar;

std::u16string FaceName(const LOGFONTW& font) {
    std::u16string name;
    for (size_t i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
        name += font.lfFaceName[i];
    return name;
}

LONG Weight(const LOGFONTW& font) {
    return font.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lfWeight;
}

// The dialog font names stand for the sans-serif face Windows substitutes for them.
std::string FontconfigFamily(const std::u16string& name) {
    if (name.empty() || CompareNoCase(name, u"MS Shell Dlg") == 0 ||
        CompareNoCase(name, u"MS Shell Dlg 2") == 0 || CompareNoCase(name, u"System") == 0)
        return "sans-serif";
    return ToUtf8(name);
}

// A kept answer's line: family, weight, italic, face index and file, split by tabs; empty for
// one a line cannot hold.
std::string MatchLine(const MatchKey& key, const std::string& path, int index) {
    const std::string& family = std::get<0>(key);
    if (family.empty() || path.empty() || family.find_first_of("\t\n\r") != std::string::npos ||
        path.find_first_of("\n\r") != std::string::npos)
        return {};
    return family + "\t" + std::to_string(std::get<1>(key)) + "\t" +
           (std::get<2>(key) ? "1" : "0") + "\t" + std::to_string(index) + "\t" + path;
}

bool ParseMatch(const std::string& line, MatchKey* key, std::pair<std::string, int>* answer) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; fields.size() < 4 && (tab = line.find('\t', start)) != std::string::npos;
         start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    const auto number = [](const std::string& text) {
        return !text.empty() && text.size() <= 9 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (fields.size() != 4 || start >= line.size() || fields[0].empty() || !number(fields[1]) ||
        (fields[2] != "0" && fields[2] != "1") || !number(fields[3]))
        return false;
    *key = MatchKey{fields[0], std::stoi(fields[1]), fields[2] == "1"};
    *answer = {line.substr(start), std::stoi(fields[3])};
    return true;
}

bool MatchFile(const LOGFONTW& font, std::string* path, int* index) {
    const std::u16string name = FaceName(font);
    if (g_filesSet) {
        if (g_files.empty()) return false;
        const FontFile* best = nullptr;
        long bestScore = 0;
        for (const FontFile& file : g_files) {
            long score = std::labs(file.weight - Weight(font)) +
                         (file.italic != (font.lfItalic != 0)) * 1000;
            if (CompareNoCase(file.family, name) != 0) score += 100000;
            if (!best || score < bestScore) best = &file, bestScore = score;
        }
        *path = best->path;
        *index = 0;
        return true;
    }
    const TextLibraries* lib = BindTextLibraries();
    if (!lib) return false;
    const std::string family = FontconfigFamily(name);
    const MatchKey key{family, static_cast<int>(Weight(font)), font.lfItalic != 0};
    if (!g_keptTaken) {
        g_keptTaken = true;
        std::vector<std::string> lines;
        if (gdi::ReadKeptAnswers(kKeptMatchesFile, kKeptMatchesKind, &lines))
            for (const std::string& line : lines) {
                MatchKey kept;
                std::pair<std::string, int> answer;
                if (g_keptLines.size() < kKeptMatches && ParseMatch(line, &kept, &answer)) {
                    g_matches.Add(kept, answer, [](const auto&) { return false; });
                    g_keptLines.push_back(line);
                }
            }
    }
    if (const auto* kept = g_matches.Find(key)) {
        *path = kept->first;
        *index = kept->second;
        return true;
    }
    if (g_configRead.tv_sec == 0) clock_gettime(CLOCK_REALTIME, &g_configRead);
    FcPattern* pattern = lib->patternCreate();
    lib->addString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    lib->addInteger(pattern, FC_WEIGHT, lib->weightFromOpenType(static_cast<int>(Weight(font))));
    lib->addInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    lib->substitute(nullptr, pattern, FcMatchPattern);
    lib->defaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = lib->match(nullptr, pattern, &result);
    lib->patternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    const bool found = lib->getString(match, FC_FILE, 0, &file) == FcResultMatch;
    lib->getInteger(match, FC_INDEX, 0, &faceIndex);
    if (found) *path = reinterpret_cast<const char*>(file);
    *index = faceIndex;
    lib->patternDestroy(match);
    if (found) {
        g_matches.Add(key, {*path, faceIndex}, [](const auto&) { return false; });
        const std::string line = MatchLine(key, *path, faceIndex);
        const gdi::Fontconfig* fc = gdi::BindFontconfig();
        if (!line.empty() && fc && g_keptLines.size() < kKeptMatches) {
            g_keptLines.push_back(line);
            // The configuration fontconfig made current at the first match answered it.
            gdi::KeepAnswers(kKeptMatchesFile, kKeptMatchesKind,
                             gdi::FontconfigSteering(*fc, nullptr), g_configRead, g_keptLines);
        }
    }
    return found;
}

LONG Round(double value) {
    return static_cast<LONG>(std::lround(value));
}

// The face in a font file at the size and style of `font`.
std::shared_ptr<Face> OpenFaceFile(const std::string& path, int index, const LOGFONTW& font) {
    const TextLibraries* lib = BindTextLibraries();
    if (!lib) return nullptr;
    const FaceKey key{path, index, font.lfHeight, Weight(font)};
    if (auto* kept = g_faces.Find(key)) return *kept;
    if (!g_library && lib->initFreeType(&g_library)) return nullptr;
    FT_Face ft = nullptr;
    if (lib->newFace(g_library, path.c_str(), index, &ft)) return nullptr;
    auto face = std::make_shared<Face>();
    face->face = ft;
    const double units = ft->units_per_EM ? ft->units_per_EM : 2048;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(lib->sfntTable(ft, FT_SFNT_OS2));
    const double ascent = os2 && os2->usWinAscent ? os2->usWinAscent : ft->ascender;
    const double descent = os2 && os2->usWinAscent ? os2->usWinDescent : -ft->descender;
    // A negative height is the em, a positive one the cell; 0 takes a default size.
    LONG height = font.lfHeight == 0 ? -12 : font.lfHeight;
    const double em = height < 0 ? -height : height * units / (ascent + descent);
    const int pixels = std::max(1, static_cast<int>(std::lround(em)));
    lib->setPixelSizes(ft, 0, static_cast<FT_UInt>(pixels));
    const double scale = pixels / units;
    TEXTMETRICW& m = face->metrics;
    m.tmAscent = Round(ascent * scale);
    m.tmDescent = Round(descent * scale);
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - pixels);
    const double gap = ft->height - (ft->ascender - ft->descender);
    m.tmExternalLeading = std::max<LONG>(
        0, Round((gap - ((ascent + descent) - (ft->ascender - ft->descender))) * scale));
    m.tmAveCharWidth = os2 ? Round(os2->xAvgCharWidth * scale) : pixels / 2;
    m.tmMaxCharWidth = Round((ft->bbox.xMax - ft->bbox.xMin) * scale);
    m.tmWeight = Weight(font);
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = ScreenDpi();
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFFFC;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = font.lfItalic ? 1 : 0;
    m.tmUnderlined = font.lfUnderline ? 1 : 0;
    m.tmStruckOut = font.lfStrikeOut ? 1 : 0;
    // The low bit set means a variable pitch (its name says the opposite); 0x04 TrueType,
    // 0x02 vector.
    m.tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(ft) ? 0 : 1) | 0x02 | 0x04 |
                                           (font.lfPitchAndFamily & 0xF0));
    m.tmCharSet = font.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.lfCharSet;
    face->underlinePosition = std::max<LONG>(1, Round(-ft->underline_position * scale));
    face->underlineThickness = std::max<LONG>(1, Round(ft->underline_thickness * scale));
    face->name = FromUtf8(ft->family_name ? ft->family_name : "");
    face->pixels = pixels;
    face->weight = Weight(font);
    face->italic = font.lfItalic != 0;
    face->emboldened = face->weight >= FW_SEMIBOLD && !(ft->style_flags & FT_STYLE_FLAG_BOLD);
    // Only the cache holding a face leaves it free to go.
    g_faces.Add(key, face, [](const std::shared_ptr<Face>& f) { return f.use_count() > 1; });
    return face;
}

std::shared_ptr<Face> OpenFace(const LOGFONTW& font) {
    std::string path;
    int index = 0;
    if (!MatchFile(font, &path, &index)) return nullptr;
    return OpenFaceFile(path, index, font);
}

// A face with a glyph for `c` in the style of `base`: among the test's font files when they are
// set, else fontconfig's best face for the character.
std::shared_ptr<Face> FallbackFace(const Face& base, char16_t c, const std::string& language) {
    LOGFONTW font{};
    font.lfHeight = -base.pixels;
    font.lfWeight = base.weight;
    font.lfItalic = base.italic ? 1 : 0;
    const TextLibraries* lib = BindTextLibraries();
    const auto hasGlyph = [&](const std::shared_ptr<Face>& face) {
        return face && lib->charIndex(face->face, c) != 0;
    };
    if (g_filesSet) {
        for (const FontFile& file : g_files)
            if (auto face = OpenFaceFile(file.path, 0, font); hasGlyph(face)) return face;
        return nullptr;
    }
    FcPattern* pattern = lib->patternCreate();
    lib->addString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    lib->addInteger(pattern, FC_WEIGHT, lib->weightFromOpenType(static_cast<int>(base.weight)));
    lib->addInteger(pattern, FC_SLANT, base.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (!language.empty())
        lib->addString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcCharSet* wanted = lib->charSetCreate();
    lib->charSetAddChar(wanted, c);
    lib->addCharSet(pattern, FC_CHARSET, wanted);
    lib->charSetDestroy(wanted);
    lib->substitute(nullptr, pattern, FcMatchPattern);
    lib->defaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = lib->match(nullptr, pattern, &result);
    lib->patternDestroy(pattern);
    if (!match) return nullptr;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    std::shared_ptr<Face> face;
    if (lib->getString(match, FC_FILE, 0, &file) == FcResultMatch) {
        lib->getInteger(match, FC_INDEX, 0, &faceIndex);
        face = OpenFaceFile(reinterpret_cast<const char*>(file), faceIndex, font);
    }
    lib->patternDestroy(match);
    return hasGlyph(face) ? face : nullptr;
}

// The language whose face should draw `c`: kana are Japanese and Hangul Korean, as the linked
// fonts GDI takes for them are; Han characters and CJK punctuation take the user's language
// where it is one of those scripts, else the language of kana or Hangul the font already drew.
std::string LanguageOf(const Face& face, char16_t c) {
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
        (c >= 0xFF66 && c <= 0xFF9F))
        return "ja";
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
        (c >= 0xAC00 && c <= 0xD7AF))
        return "ko";
    const bool han = (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
                     (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
                     (c >= 0xFF00 && c <= 0xFF65);
    if (!han) return "";
    switch (PRIMARYLANGID(Locale().uiLanguage)) {
        case LANG_JAPANESE:
            return "ja";
        case LANG_KOREAN:
            return "ko";
        case LANG_CHINESE:
            return SUBLANGID(Locale().uiLanguage) == SUBLANG_CHINESE_SIMPLIFIED ? "zh-cn" : "zh-tw";
        default:
            break;
    }
    for (const auto& [language, linked] : face.linked)
        if (language == "ja" || language == "ko") return language;
    return "";
}

// The face that draws `c`: the font's own, or a face found for the characters it lacks.
Face& GlyphFace(Face& face, char16_t c) {
    if (c < 0x20 || BindTextLibraries()->charIndex(face.face, c) != 0) return face;
    auto it = face.fallbacks.find(c);
    if (it == face.fallbacks.end()) {
        // A face already found for the same language goes first, so that a run of one script
        // keeps one face, as GDI's linked fonts do.
        const std::string language = LanguageOf(face, c);
        std::shared_ptr<Face> chosen;
        for (const auto& [found, linked] : face.linked)
            if (found == language && BindTextLibraries()->charIndex(linked->face, c) != 0) {
                chosen = linked;
                break;
            }
        if (!chosen) {
            chosen = FallbackFace(face, c, language);
            if (chosen) face.linked.emplace_back(language, chosen);
        }
        it = face.fallbacks.emplace(c, std::move(chosen)).first;
    }
    return it->second ? *it->second : face;
}

Face* SelectedFace(const Context& context) {
    Font* font = FindFont(context.state.font);
    if (!font) return nullptr;
    if (!font->face || font->generation != g_generation) {
        font->face = OpenFace(font->logFont);
        font->generation = g_generation;
    }
    return font->face.get();
}

int Advance(Face& face, char16_t c) {
    if (auto it = face.advances.find(c); it != face.advances.end()) return it->second;
    int advance = 0;
    Face& drawn = GlyphFace(face, c);
    if (!BindTextLibraries()->loadChar(drawn.face, c, FT_LOAD_DEFAULT))
        advance =
            static_cast<int>((drawn.face->glyph->advance.x + 32) >> 6) + (drawn.emboldened ? 1 : 0);
    face.advances.emplace(c, advance);
    return advance;
}

// Where tabs move the pen, in pixels from the start of the text: to the listed stops, then on
// every `every` pixels past the last of them.
struct Tabs {
    std::vector<int> stops;
    int every = 0;
    int Next(int at) const {
        for (int stop : stops)
            if (stop > at) return stop;
        const int last = stops.empty() ? 0 : stops.back();
        if (every <= 0) return at;
        return last + ((at - last) / every + 1) * every;
    }
};

// The stops a tabbed call gives, from where its text starts.
Tabs TabsOf(const Face& face, int tabCount, const INT* tabStops, int start) {
    Tabs tabs;
    if (tabCount <= 0 || !tabStops) {
        tabs.every = 8 * face.metrics.tmAveCharWidth;
    } else if (tabCount == 1) {
        tabs.every = std::abs(tabStops[0]);
    } else {
        for (int i = 0; i < tabCount; ++i)
            tabs.stops.push_back(std::abs(tabStops[i]) - start);
        tabs.every = 8 * face.metrics.tmAveCharWidth;
    }
    return tabs;
}

int Width(Face& face, std::u16string_view text, const Tabs* tabs = nullptr) {
    int width = 0;
    for (char16_t c : text)
        width = c == u'\t' && tabs ? tabs->Next(width) : width + Advance(face, c);
    return width;
}

// Draws a run of text with its top-left cell corner at device (x, y), glyphs blended into the
// canvas in grey levels; `underline` marks the characters to underline.
void DrawRun(Canvas& canvas, const Context& context, Face& face, int x, int y,
             std::u16string_view text, const std::vector<bool>* underline = nullptr,
             const Tabs* tabs = nullptr) {
    const COLORREF colour = context.state.text;
    const bool mono = canvas.BitsPixel() == 1;
    const int baseline = y + face.metrics.tmAscent;
    const bool underlineAll = face.metrics.tmUnderlined;
    // A mirrored canvas mirrors the run's place, never its reading: each column is reflected
    // within the run once more, so the text reads left to right where the mirror puts it.
    const int reflect = canvas.Mirrored() ? 2 * x + Width(face, text, tabs) - 1 : 0;
    const auto column = [&](int px) { return canvas.Mirrored() ? reflect - px : px; };
    int pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\t' && tabs) {
            pen = x + tabs->Next(pen - x);
            continue;
        }
        const int advance = Advance(face, c);
        Face& drawn = GlyphFace(face, c);
        if (!BindTextLibraries()->loadChar(drawn.face, c, FT_LOAD_RENDER)) {
            const FT_GlyphSlot g = drawn.face->glyph;
            const FT_Bitmap& b = g->bitmap;
            for (int strike = 0; strike < (drawn.emboldened ? 2 : 1); ++strike)
                for (unsigned row = 0; row < b.rows; ++row)
                    for (unsigned at = 0; at < b.width; ++at) {
                        const int px = column(pen + strike + g->bitmap_left + static_cast<int>(at));
                        const int py = baseline - g->bitmap_top + static_cast<int>(row);
                        if (!canvas.Inside(px, py)) continue;
                        const unsigned a =
                            b.buffer[static_cast<size_t>(row) *
                                         static_cast<size_t>(b.pitch < 0 ? -b.pitch : b.pitch) +
                                     at];
                        if (!a) continue;
                        if (mono) {
                            if (a >= 128) canvas.Put(px, py, canvas.Value(colour));
                            continue;
                        }
                        const COLORREF under = canvas.Colour(canvas.Get(px, py));
                        const auto mix = [a](unsigned from, unsigned to) {
                            return static_cast<BYTE>((from * (255 - a) + to * a + 127) / 255);
                        };
                        canvas.Put(px, py,
                                   canvas.Value(RGB(mix(GetRValue(under), GetRValue(colour)),
                                                    mix(GetGValue(under), GetGValue(colour)),
                                                    mix(GetBValue(under), GetBValue(colour)))));
                    }
        }
        if (underlineAll || (underline && i < underline->size() && (*underline)[i])) {
            const uint32_t value = canvas.Value(colour);
            for (int t = 0; t < face.underlineThickness; ++t)
                for (int px = pen; px < pen + advance; ++px)
                    if (canvas.Inside(column(px), baseline + face.underlinePosition + t))
                        canvas.Put(column(px), baseline + face.underlinePosition + t, value);
        }
        pen += advance;
    }
}

// Draws a run turned by `tenths` of a degree counter-clockwise about the reference point (x, y),
// the run's box placed against it at (left, top) before the turn, as a font's escapement turns
// text. The glyphs are laid out upright into a coverage block first, and each pixel of the
// turned box takes the coverage at its place in the block, so the turn leaves no gaps.
void DrawTurnedRun(Canvas& canvas, const Context& context, Face& face, int x, int y, int left,
                   int top, std::u16string_view text, LONG tenths, bool opaque) {
    const int width = Width(face, text), height = face.metrics.tmHeight;
    if (width <= 0 || height <= 0) return;
    std::vector<BYTE> cover(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int pen = 0;
    for (char16_t c : text) {
        Face& drawn = GlyphFace(face, c);
        if (!BindTextLibraries()->loadChar(drawn.face, c, FT_LOAD_RENDER)) {
            const FT_GlyphSlot g = drawn.face->glyph;
            const FT_Bitmap& b = g->bitmap;
            const size_t pitch = static_cast<size_t>(b.pitch < 0 ? -b.pitch : b.pitch);
            for (int strike = 0; strike < (drawn.emboldened ? 2 : 1); ++strike)
                for (unsigned row = 0; row < b.rows; ++row)
                    for (unsigned at = 0; at < b.width; ++at) {
                        const int u = pen + strike + g->bitmap_left + static_cast<int>(at);
                        const int v = face.metrics.tmAscent - g->bitmap_top + static_cast<int>(row);
                        if (u < 0 || v < 0 || u >= width || v >= height) continue;
                        BYTE& kept = cover[static_cast<size_t>(v) * width + u];
                        kept = std::max(kept, b.buffer[row * pitch + at]);
                    }
        }
        pen += Advance(face, c);
    }
    const double turn = tenths * 3.14159265358979323846 / 1800.0;
    const double cs = std::cos(turn), sn = std::sin(turn);
    // Upright (X, Y) from the reference point lands at (X cos + Y sin, Y cos - X sin): y runs
    // down the page, so a positive turn lifts the run's end.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const auto& [cx, cy] :
         {std::pair{left, top}, std::pair{left + width, top}, std::pair{left, top + height},
          std::pair{left + width, top + height}}) {
        const double tx = cx * cs + cy * sn, ty = cy * cs - cx * sn;
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    const COLORREF colour = context.state.text;
    const bool mono = canvas.BitsPixel() == 1;
    for (int py = static_cast<int>(std::floor(minY)); py <= static_cast<int>(std::ceil(maxY));
         ++py) {
        for (int px = static_cast<int>(std::floor(minX)); px <= static_cast<int>(std::ceil(maxX));
             ++px) {
            if (!canvas.Inside(x + px, y + py)) continue;
            const double dx = px + 0.5, dy = py + 0.5;
            const double u = dx * cs - dy * sn - left, v = dx * sn + dy * cs - top;
            if (u < 0 || v < 0 || u >= width || v >= height) continue;
            const unsigned a = cover[static_cast<size_t>(v) * width + static_cast<size_t>(u)];
            COLORREF under = canvas.Colour(canvas.Get(x + px, y + py));
            if (opaque) under = context.state.background;
            if (mono) {
                canvas.Put(x + px, y + py, canvas.Value(a >= 128 ? colour : under));
                continue;
            }
            const auto mix = [a](unsigned from, unsigned to) {
                return static_cast<BYTE>((from * (255 - a) + to * a + 127) / 255);
            };
            canvas.Put(x + px, y + py,
                       canvas.Value(RGB(mix(GetRValue(under), GetRValue(colour)),
                                        mix(GetGValue(under), GetGValue(colour)),
                                        mix(GetBValue(under), GetBValue(colour)))));
        }
    }
}

// ---- DrawTextW's layout -----------------------------------------------------------------------

struct Line {
    std::u16string text;
    std::vector<bool> underline;
};

// Takes out the prefix characters: "&x" underlines x and "&&" is one "&".
Line StripPrefixes(std::u16string_view text, UINT format) {
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
        bool mark = false;
        if (!(format & DT_NOPREFIX) && text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            mark = text[i] != u'&' && !(format & DT_HIDEPREFIX);
        }
        line.text += text[i];
        line.underline.push_back(mark);
    }
    return line;
}

// Lines broken at line ends and, with DT_WORDBREAK, between words that pass the width; a word
// wider than the width keeps its own line whole.
std::vector<Line> Layout(Face& face, std::u16string_view text, UINT format, int width,
                         const Tabs* tabs) {
    std::vector<std::u16string_view> paragraphs;
    if (format & DT_SINGLELINE) {
        paragraphs.push_back(text);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
            paragraphs.push_back(text.substr(start, i - start));
            if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    std::vector<Line> lines;
    for (std::u16string_view paragraph : paragraphs) {
        Line whole = StripPrefixes(paragraph, format);
        whole.underline.resize(whole.text.size(), false);
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back(whole);
            continue;
        }
        size_t begin = 0;
        while (begin < whole.text.size() || lines.empty() || begin == 0) {
            size_t end = begin, lastBreak = std::u16string::npos;
            while (end < whole.text.size()) {
                if (whole.text[end] == u' ') lastBreak = end;
                if (Width(face, std::u16string_view(whole.text).substr(begin, end + 1 - begin),
                          tabs) > width &&
                    whole.text[end] != u' ')
                    break;
                ++end;
            }
            if (end < whole.text.size() && lastBreak != std::u16string::npos && lastBreak > begin) {
                end = lastBreak;
            } else if (end < whole.text.size()) {
                while (end < whole.text.size() && whole.text[end] != u' ')
                    ++end;  // a long word
            }
            Line line;
            line.text = whole.text.substr(begin, end - begin);
            line.underline.assign(whole.underline.begin() + static_cast<long>(begin),
                                  whole.underline.begin() + static_cast<long>(end));
            lines.push_back(line);
            begin = end;
            while (begin < whole.text.size() && whole.text[begin] == u' ')
                ++begin;
            if (begin >= whole.text.size()) break;
        }
    }
    return lines;
}

// Cuts the line's end to fit the width with "..." after it.
void EndEllipsis(Face& face, Line* line, int width, const Tabs* tabs) {
    if (Width(face, line->text, tabs) <= width) return;
    const int dots = Width(face, u"...");
    while (!line->text.empty() && Width(face, line->text, tabs) + dots > width) {
        line->text.pop_back();
        line->underline.pop_back();
    }
    line->text += u"...";
    line->underline.resize(line->text.size(), false);
}

}  // namespace
}  // namespace plat::dc

namespace plat {

void SetFontFiles(const std::vector<FontFile>& files) {
    std::lock_guard lock(dc::Lock());
    dc::g_files = files;
    dc::g_filesSet = true;
    dc::g_faces.Clear();
    dc::g_matches.Clear();
    ++dc::g_generation;
}

}  // namespace plat

using namespace plat::dc;

namespace {

// Runs `use` with the context and its selected font's face; false for no context or no face.
bool WithFace(HDC dc, const std::function<void(Context&, Face&)>& use) {
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    if (!context) return false;
    Face* face = SelectedFace(*context);
    if (!face) return false;
    use(*context, *face);
    return true;
}

// The printer whose driver's device font the context's selected font is realised as; null
// for any other context or font.
std::shared_ptr<PrinterContext> DeviceFontOf(HDC dc, PrinterDeviceFont* font) {
    auto printer = FindPrinterContext(dc);
    if (!printer || !FindPrinterDeviceFont(dc, *printer, font)) return nullptr;
    return printer;
}

// Where DrawTextW's first line stands: a single line may sit centred or at the bottom of its
// rectangle; every other text starts at its top.
int FirstLineTop(const RECT& rect, UINT format, int height) {
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) return rect.top + (rect.bottom - rect.top - height) / 2;
        if (format & DT_BOTTOM) return rect.bottom - height;
    }
    return rect.top;
}

// DrawTextW in a device font on a printer: lines end at the text's line ends only (no word
// breaks, tabs, ellipses or clipping), each measured and drawn by the driver's widths.
int DeviceFontDrawText(HDC dc, PrinterContext& printer, const PrinterDeviceFont& font,
                       std::u16string_view text, RECT* rect, UINT format) {
    if (format & DT_TABSTOP) format &= ~0xFF00u;
    std::vector<std::u16string> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(StripPrefixes(text, format).text);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
            lines.push_back(StripPrefixes(text.substr(start, i - start), format).text);
            if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    std::vector<LONG> widths;
    for (const std::u16string& line : lines) {
        LONG w = 0;
        if (!PrinterDeviceTextWidth(printer, font, line, &w)) return 0;
        widths.push_back(w);
    }
    const int lineHeight = font.metrics.tmHeight;
    const int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        rect->right =
            rect->left + (widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end()));
        rect->bottom = rect->top + height;
        return height;
    }
    const int top = FirstLineTop(*rect, format, height);
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    const int width = rect->right - rect->left;
    for (size_t i = 0; i < lines.size(); ++i) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - widths[i]) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - widths[i];
        const int y = top + lineHeight * static_cast<int>(i);
        // A printer's context takes no clipping rectangle with a run; the line is drawn whole.
        ExtTextOutW(dc, x, y, 0, nullptr, lines[i].data(), static_cast<UINT>(lines[i].size()),
                    nullptr);
    }
    if (align != GDI_ERROR) SetTextAlign(dc, align);
    if (format & (DT_VCENTER | DT_BOTTOM) && format & DT_SINGLELINE)
        return top - rect->top + height;
    return height;
}

}  // namespace

Face::~Face() {
    // Bound before the face was opened; a face that outlived FreeType went with it.
    if (face && g_library) BindTextLibraries()->doneFace(face);
}

extern "C" {

BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    if (!metrics) return FALSE;
    PrinterDeviceFont device;
    if (DeviceFontOf(dc, &device)) {
        *metrics = device.metrics;
        return TRUE;
    }
    return WithFace(dc, [&](Context&, Face& face) { *metrics = face.metrics; });
}

int WINAPI GetTextFaceW(HDC dc, int count, LPWSTR name) {
    int answer = 0;
    const auto copy = [&](const std::u16string& faceName) {
        if (!name) {
            answer = static_cast<int>(faceName.size()) + 1;
            return;
        }
        if (count <= 0) return;
        const size_t n = std::min(faceName.size(), static_cast<size_t>(count - 1));
        std::copy_n(faceName.begin(), n, name);
        name[n] = 0;
        answer = static_cast<int>(n) + 1;
    };
    PrinterDeviceFont device;
    if (DeviceFontOf(dc, &device))
        copy(device.name);
    else
        WithFace(dc, [&](Context&, Face& face) { copy(face.name); });
    return answer;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    if (!size || count < 0 || (!text && count > 0)) return FALSE;
    PrinterDeviceFont device;
    if (auto printer = DeviceFontOf(dc, &device)) {
        LONG width = 0;
        if (!PrinterDeviceTextWidth(
                *printer, device,
                std::u16string_view(text ? text : u"", static_cast<size_t>(count)), &width))
            return FALSE;
        size->cx = width;
        size->cy = device.metrics.tmHeight;
        return TRUE;
    }
    return WithFace(dc, [&](Context&, Face& face) {
        size->cx = Width(face, std::u16string_view(text ? text : u"", static_cast<size_t>(count)));
        size->cy = face.metrics.tmHeight;
    });
}

BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx) {
    if (!text && count) return FALSE;
    if (auto printer = FindPrinterContext(dc))
        return PrinterTextOut(dc, *printer, x, y, options, rect, text, count, dx);
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    Face* face = context ? SelectedFace(*context) : nullptr;
    if (!face) return FALSE;
    const std::u16string_view run(text ? text : u"", count);
    const int width = dx ? 0 : Width(*face, run);
    int total = width;
    if (dx)
        for (UINT i = 0; i < count; ++i)
            total += dx[i];
    const UINT align = context->state.textAlign;
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left -= total / 2;
    else if (align & TA_RIGHT)
        left -= total;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= face->metrics.tmAscent;
    else if (align & TA_BOTTOM)
        top -= face->metrics.tmHeight;
    const Font* font = FindFont(context->state.font);
    const LONG escapement = font ? font->logFont.lfEscapement % 3600 : 0;
    if (escapement && !dx && !(rect && (options & (ETO_CLIPPED | ETO_OPAQUE))))
        return Draw(dc, [&](Canvas& canvas, Context& ctx) {
            DrawTurnedRun(canvas, ctx, *face, x + ctx.state.origin.x, y + ctx.state.origin.y,
                          left - x, top - y, run, escapement, ctx.state.bkMode == OPAQUE);
        });
    return Draw(dc, [&](Canvas& canvas, Context& ctx) {
        const POINT o = ctx.state.origin;
        const RECT kept = canvas.Bounds();
        if (rect && (options & ETO_CLIPPED))
            canvas.Restrict(
                {rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y});
        Brush background;
        background.colour = ctx.state.background;
        if (rect && (options & ETO_OPAQUE))
            FillWithBrush(
                canvas, ctx, background,
                {rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y},
                PATCOPY >> 16);
        else if (ctx.state.bkMode == OPAQUE)
            FillWithBrush(
                canvas, ctx, background,
                {left + o.x, top + o.y, left + o.x + total, top + o.y + face->metrics.tmHeight},
                PATCOPY >> 16);
        if (!dx) {
            DrawRun(canvas, ctx, *face, left + o.x, top + o.y, run);
        } else {
            int pen = left + o.x;
            for (UINT i = 0; i < count; ++i) {
                DrawRun(canvas, ctx, *face, pen, top + o.y, run.substr(i, 1));
                pen += dx[i];
            }
        }
        canvas.Restore(kept);
    });
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    if (count < 0) return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!rect || (!text && count != 0)) return 0;
    const size_t length = count < 0 ? plat::WideLength(text) : static_cast<size_t>(count);
    PrinterDeviceFont device;
    if (auto printer = DeviceFontOf(dc, &device))
        return DeviceFontDrawText(dc, *printer, device,
                                  std::u16string_view(text ? text : u"", length), rect, format);
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    Face* face = context ? SelectedFace(*context) : nullptr;
    if (!face) return 0;
    // DT_TABSTOP gives the characters of a tab in the format's second byte, where other flags
    // would be.
    int tabCharacters = 8;
    if (format & DT_TABSTOP) {
        tabCharacters = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;
    }
    Tabs tabs;
    tabs.every = tabCharacters * face->metrics.tmAveCharWidth;
    const Tabs* expand = (format & DT_EXPANDTABS) ? &tabs : nullptr;
    const int width = rect->right - rect->left;
    std::vector<Line> lines =
        Layout(*face, std::u16string_view(text ? text : u"", length), format, width, expand);
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
        for (Line& line : lines)
            EndEllipsis(*face, &line, width, expand);
    const int lineHeight = face->metrics.tmHeight;
    const int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, Width(*face, line.text, expand));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    const int top = FirstLineTop(*rect, format, height);
    Draw(dc, [&](Canvas& canvas, Context& ctx) {
        const POINT o = ctx.state.origin;
        RECT device{rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y};
        const RECT outer = canvas.Bounds();
        if (!(format & DT_NOCLIP)) canvas.Restrict(device);
        const RECT bounds = canvas.Bounds();
        int y = top + o.y;
        for (const Line& line : lines) {
            const int w = Width(*face, line.text, expand);
            int x = device.left;
            if (format & DT_CENTER)
                x = device.left + (width - w) / 2;
            else if (format & DT_RIGHT)
                x = device.right - w;
            if (ctx.state.bkMode == OPAQUE) {
                Brush background;
                background.colour = ctx.state.background;
                RECT box{x, y, x + w, y + lineHeight};
                box = {std::max(box.left, bounds.left), std::max(box.top, bounds.top),
                       std::min(box.right, bounds.right), std::min(box.bottom, bounds.bottom)};
                FillWithBrush(canvas, ctx, background, box, PATCOPY >> 16);
            }
            DrawRun(canvas, ctx, *face, x, y, line.text, &line.underline, expand);
            y += lineHeight;
        }
        canvas.Restore(outer);
    });
    if (format & (DT_VCENTER | DT_BOTTOM) && format & DT_SINGLELINE)
        return top - rect->top + height;
    return height;
}

LONG WINAPI TabbedTextOutW(HDC dc, int x, int y, LPCWSTR text, int count, int tabCount,
                           const INT* tabStops, int tabOrigin) {
    if ((!text && count) || count < 0) return 0;
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    Face* face = context ? SelectedFace(*context) : nullptr;
    if (!face) return 0;
    const std::u16string_view run(text ? text : u"", static_cast<size_t>(count));
    const Tabs tabs = TabsOf(*face, tabCount, tabStops, x - tabOrigin);
    const int width = Width(*face, run, &tabs);
    const int height = face->metrics.tmHeight;
    Draw(dc, [&](Canvas& canvas, Context& ctx) {
        const POINT o = ctx.state.origin;
        if (ctx.state.bkMode == OPAQUE) {
            Brush background;
            background.colour = ctx.state.background;
            FillWithBrush(canvas, ctx, background,
                          {x + o.x, y + o.y, x + o.x + width, y + o.y + height}, PATCOPY >> 16);
        }
        DrawRun(canvas, ctx, *face, x + o.x, y + o.y, run, nullptr, &tabs);
    });
    return MAKELONG(width, height);
}

DWORD WINAPI GetTabbedTextExtentW(HDC dc, LPCWSTR text, int count, int tabCount,
                                  const INT* tabStops) {
    if ((!text && count) || count < 0) return 0;
    std::lock_guard lock(Lock());
    Context* context = FindContext(dc);
    Face* face = context ? SelectedFace(*context) : nullptr;
    if (!face) return 0;
    const Tabs tabs = TabsOf(*face, tabCount, tabStops, 0);
    const int width =
        Width(*face, std::u16string_view(text ? text : u"", static_cast<size_t>(count)), &tabs);
    return static_cast<DWORD>(MAKELONG(width, face->metrics.tmHeight));
}

}  // extern "C"
