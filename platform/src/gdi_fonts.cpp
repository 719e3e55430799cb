// Font families and faces of a device context. The machine's fonts come from fontconfig,
// bound at run time so that the layer links nothing beyond what every build of it has (the
// 32-bit build has no fontconfig of its architecture; there a context sees no fonts). A font
// table in the machine root (one face a line, fields split by tabs) takes fontconfig's place.
// fontconfig's listing is kept in the machine root for the next process, with the state of
// every file and folder that steered it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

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

bool ParseNumber(std::string_view text, unsigned long max, unsigned long* value) {
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    unsigned long long number = 0;
    for (char c : text)
        number = number * 10 + static_cast<unsigned>(c - '0');
    *value = static_cast<unsigned long>(std::min<unsigned long long>(number, max + 1ULL));
    return number <= max;
}

// The fields of `text` split at each `separator`.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// family, full name, style, kind, weight, italic (0 or 1), character sets ("0,204").
bool ParseFace(std::string_view line, FontFace* face) {
    const std::vector<std::string_view> fields = Split(line, '\t');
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
    for (std::string_view set : Split(fields[6], ',')) {
        if (!ParseNumber(set, 255, &number)) return false;
        face->charSets.push_back(static_cast<BYTE>(number));
    }
    return !face->charSets.empty();
}

// The table line of a face, without its line end; empty when a name would break the line.
std::string FaceLine(const FontFace& face) {
    auto plain = [](const std::u16string& name) {
        return std::none_of(name.begin(), name.end(),
                            [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    };
    if (face.family.empty() || !plain(face.family) || !plain(face.fullName) || !plain(face.style) ||
        face.charSets.empty() || face.weight < 0 || face.weight > 1000)
        return {};
    std::string line = ToUtf8(face.family) + "\t" + ToUtf8(face.fullName) + "\t" +
                       ToUtf8(face.style) + "\t" + kKindWords[static_cast<int>(face.kind)] + "\t" +
                       std::to_string(face.weight) + "\t" + (face.italic ? "1" : "0") + "\t";
    for (size_t i = 0; i < face.charSets.size(); ++i)
        line += (i ? "," : "") + std::to_string(face.charSets[i]);
    return line;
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

// Names of what a configuration read and names, in `paths`.
void AddPaths(const Fontconfig& fc, FcStrList* list, std::vector<std::string>* paths) {
    if (!list) return;
    while (const FcChar8* path = fc.strListNext(list))
        paths->emplace_back(reinterpret_cast<const char*>(path));
    fc.strListDone(list);
}

// The files and folders whose change may change the listing: the configuration files read and
// the folders they lie in (a file added beside them may be included), the configuration and
// font folders with the folders below them (a font added or removed changes its folder), and
// the user's configuration and fonts, which are looked for whether or not they exist yet.
std::vector<std::string> SteeringPaths(const Fontconfig& fc, FcConfig* config) {
    std::vector<std::string> paths;
    AddPaths(fc, fc.configFiles(config), &paths);
    const size_t files = paths.size();
    for (size_t i = 0; i < files; ++i)
        paths.push_back(std::filesystem::path(paths[i]).parent_path().string());
    // fontconfig's own file, whose upgrade may list otherwise.
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(fc.loadConfig), &library) && library.dli_fname)
        paths.emplace_back(library.dli_fname);
    AddPaths(fc, fc.configDirs(config), &paths);
    AddPaths(fc, fc.fontDirs(config), &paths);
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string homeDir = home ? home : "";
    const std::string userConfig =
        (configHome && *configHome ? std::string(configHome) : homeDir + "/.config") +
        "/fontconfig";
    const std::string userData =
        dataHome && *dataHome ? std::string(dataHome) : homeDir + "/.local/share";
    for (const std::string& user :
         {userConfig, userConfig + "/fonts.conf", userConfig + "/conf.d", homeDir + "/.fonts.conf",
          homeDir + "/.fonts.conf.d", homeDir + "/.fonts", userData + "/fonts"})
        paths.push_back(user);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::vector<FontFace> ListFontconfigFaces(std::vector<std::string>* steering) {
    std::vector<FontFace> faces;
    const Fontconfig* fc = BindFontconfig();
    if (!fc) return faces;
    // A configuration of our own, destroyed after the listing: the process-wide one that
    // fontconfig would make keeps blocks it never frees.
    FcConfig* config = fc->loadConfig();
    if (!config) return faces;
    *steering = SteeringPaths(*fc, config);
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

    // Every Windows machine has its core faces, and documents and stored settings name them. A
    // machine holding their metric twins, which fontconfig serves under the Windows names, lists
    // each twin under that name too, so that a face the fonts can be made from is also offered.
    static constexpr std::pair<const char16_t*, const char16_t*> kTwins[] = {
        {u"Liberation Sans", u"Arial"},
        {u"Liberation Serif", u"Times New Roman"},
        {u"Liberation Mono", u"Courier New"}};
    for (const auto& [twin, windowsName] : kTwins) {
        const auto named = [&](const char16_t* family) {
            return std::any_of(faces.begin(), faces.end(),
                               [&](const FontFace& f) { return f.family == family; });
        };
        if (!named(twin) || named(windowsName)) continue;
        const size_t listed = faces.size();
        for (size_t i = 0; i < listed; ++i) {
            if (faces[i].family != twin) continue;
            FontFace face = faces[i];
            const std::u16string family(twin);
            if (face.fullName.starts_with(family))
                face.fullName = windowsName + face.fullName.substr(family.size());
            face.family = windowsName;
            faces.push_back(std::move(face));
        }
    }

    // fontconfig lists in no particular order and may list one face from two files.
    auto key = [](const FontFace& f) { return std::tie(f.family, f.fullName, f.style); };
    std::sort(faces.begin(), faces.end(),
              [&](const FontFace& a, const FontFace& b) { return key(a) < key(b); });
    faces.erase(std::unique(faces.begin(), faces.end(),
                            [&](const FontFace& a, const FontFace& b) { return key(a) == key(b); }),
                faces.end());
    return faces;
}

// ---- The listing kept for the next process ----------------------------------------------------

// Reading fontconfig's configuration (some sixty XML files on a desktop machine) costs a new
// process more than all else it does before its first page, while the listing rarely changes.
// The kept listing names the variables that choose fontconfig's files, then each steering file
// or folder (fontconfig's library among them) with its state, then the faces; a process takes it
// only when all of these are as they were. A font file rewritten in place goes unseen, as it does
// for fontconfig's own caches, which look at folders only.
constexpr const char* kSteeringVariables[] = {"FONTCONFIG_FILE",    "FONTCONFIG_PATH",
                                              "FONTCONFIG_SYSROOT", "HOME",
                                              "XDG_CONFIG_HOME",    "XDG_DATA_HOME"};

std::string KeptListingPath() {
    return MachineRoot() + "/system/fontconfig-faces.cache";
}

// The file's identity, size and times; "-" when it cannot be looked at. A file changed since
// `listed` began (less a margin for the coarse clock of file times) may or may not have been
// seen by that listing: `fresh` tells it.
std::string StateOf(const std::string& path, const timespec* listed = nullptr,
                    bool* fresh = nullptr) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "-";
    if (listed && fresh) {
        constexpr long long kMarginNs = 100'000'000;
        const long long changed = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
        const long long began = listed->tv_sec * 1'000'000'000LL + listed->tv_nsec;
        if (changed >= began - kMarginNs) *fresh = true;
    }
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

bool Plain(const std::string& text) {
    return text.find_first_of("\t\n\r") == std::string::npos;
}

// Written aside and renamed over the kept file, so a reader in another process sees the old
// file or the new one whole, never a part.
void WriteKeptFile(const std::string& path, const std::string& text) {
    const std::string aside = path + "." + std::to_string(getpid());
    std::error_code error;
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << text;
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(aside, error);
            return;
        }
    }
    std::filesystem::rename(aside, path, error);
    if (error) std::filesystem::remove(aside, error);
}

// The kept listing's first lines, which must be the same for its reader; empty when a
// variable's value would break its line. A reader need not load fontconfig: a build of the
// layer of another width, which may have none, never takes the listing.
std::string KeptHead(const char* kind = "machine fonts\t3") {
    std::string head = std::string(kind) + "\t" + std::to_string(sizeof(void*) * 8) + "\n";
    for (const char* name : kSteeringVariables) {
        const char* value = std::getenv(name);
        if (value && !Plain(value)) return {};
        head += std::string("variable\t") + name + "\t" + (value ? "=" + std::string(value) : "-") +
                "\n";
    }
    return head;
}

bool ReadKeptListing(std::vector<FontFace>* faces) {
    const std::string head = KeptHead();
    std::ifstream in(KeptListingPath(), std::ios::binary);
    if (head.empty() || !in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.compare(0, head.size(), head) != 0) return false;
    std::stringstream lines(text.substr(head.size()));
    for (std::string line; std::getline(lines, line);) {
        if (line == "end") return lines.peek() == std::char_traits<char>::eof();
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) return false;
        const std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
        if (kind == "path") {
            const size_t last = rest.rfind('\t');
            if (last == std::string::npos || StateOf(rest.substr(0, last)) != rest.substr(last + 1))
                return false;
        } else if (kind == "face") {
            FontFace face;
            if (!ParseFace(rest, &face)) return false;
            faces->push_back(std::move(face));
        } else {
            return false;
        }
    }
    return false;  // cut short
}

// Written aside and renamed into place, so that a reader sees a whole listing or none.
// A listing that a change may have overtaken is not kept: the next process lists again.
void KeepListing(const timespec& listed, const std::vector<std::string>& steering,
                 const std::vector<FontFace>& faces) {
    std::string text = KeptHead();
    if (text.empty()) return;
    bool fresh = false;
    for (const std::string& path : steering) {
        if (!Plain(path)) return;
        text += "path\t" + path + "\t" + StateOf(path, &listed, &fresh) + "\n";
    }
    if (fresh) return;
    for (const FontFace& face : faces) {
        const std::string line = FaceLine(face);
        if (line.empty()) return;
        text += "face\t" + line + "\n";
    }
    text += "end\n";
    WriteKeptFile(KeptListingPath(), text);
}

std::vector<FontFace> FontconfigFaces() {
    std::vector<FontFace> faces;
    if (ReadKeptListing(&faces)) return faces;
    faces.clear();
    timespec listed{};
    clock_gettime(CLOCK_REALTIME, &listed);
    std::vector<std::string> steering;
    faces = ListFontconfigFaces(&steering);
    if (!steering.empty()) KeepListing(listed, steering, faces);  // a configuration was read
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

std::shared_ptr<const std::vector<FontFace>> MachineFonts() {
    auto table = std::make_shared<std::vector<FontFace>>();
    if (ReadFontTable(table.get())) return table;
    static const auto fromFontconfig =
        std::make_shared<const std::vector<FontFace>>(FontconfigFaces());
    return fromFontconfig;
}

std::vector<std::string> FontconfigSteering(const Fontconfig& fc, FcConfig* config) {
    return SteeringPaths(fc, config);
}

bool ReadKeptAnswers(const std::string& file, const std::string& kind,
                     std::vector<std::string>* answers) {
    answers->clear();
    const std::string head = KeptHead(kind.c_str());
    std::ifstream in(MachineRoot() + "/system/" + file, std::ios::binary);
    if (head.empty() || !in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.compare(0, head.size(), head) != 0) return false;
    std::stringstream lines(text.substr(head.size()));
    for (std::string line; std::getline(lines, line);) {
        if (line == "end") {
            if (lines.peek() == std::char_traits<char>::eof()) return true;
            break;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) break;
        const std::string what = line.substr(0, tab), rest = line.substr(tab + 1);
        if (what == "path") {
            const size_t last = rest.rfind('\t');
            if (last == std::string::npos || StateOf(rest.substr(0, last)) != rest.substr(last + 1))
                break;
        } else if (what == "answer") {
            answers->push_back(rest);
        } else {
            break;
        }
    }
    answers->clear();  // cut short, or steered otherwise now
    return false;
}

void KeepAnswers(const std::string& file, const std::string& kind,
                 const std::vector<std::string>& steering, const timespec& loaded,
                 const std::vector<std::string>& answers) {
    std::string text = KeptHead(kind.c_str());
    if (text.empty() || steering.empty()) return;
    bool fresh = false;
    for (const std::string& path : steering) {
        if (!Plain(path)) return;
        text += "path\t" + path + "\t" + StateOf(path, &loaded, &fresh) + "\n";
    }
    if (fresh) return;
    for (const std::string& answer : answers)
        if (answer.find_first_of("\n\r") == std::string::npos) text += "answer\t" + answer + "\n";
    text += "end\n";
    WriteKeptFile(MachineRoot() + "/system/" + file, text);
}

}  // namespace plat::gdi

namespace plat {

bool SetFontTable(const std::vector<FontFace>& faces) {
    std::string text = "# family\tfull name\tstyle\tkind\tweight\titalic\tcharacter sets\n";
    for (const FontFace& face : faces) {
        const std::string line = gdi::FaceLine(face);
        if (line.empty()) return false;
        text += line + "\n";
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
        // Held folded, so that each face asks once whether its family was given: a machine's
        // table has some 150 faces in a few dozen families, and a printer's context lists
        // them at every CreateDC.
        std::unordered_set<std::u16string> given;
        for (const plat::FontFace& face : *context->fonts) {
            if (!given.insert(plat::FoldedText(face.family)).second) continue;
            result = Report(face, face.charSets.front(), proc, lParam);
            if (result == 0) break;
        }
        return result;
    }
    const std::u16string wanted(family);
    for (const plat::FontFace& face : *context->fonts) {
        if (plat::CompareNoCase(face.family, wanted) != 0) continue;
        for (BYTE charSet : face.charSets) {
            result = Report(face, charSet, proc, lParam);
            if (result == 0) return 0;
        }
    }
    return result;
}

}  // extern "C"
