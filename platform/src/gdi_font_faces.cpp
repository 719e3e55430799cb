// TrueType faces for the engine's text services: fontconfig finds a family's face file and
// FreeType reads it. Both are bound at run time (the 32-bit build of the layer has neither of
// its architecture; there no face opens). Each face keeps a view of its file, which the driver
// downloads, and its own FreeType face behind a lock, as a FreeType face serves one thread.
#include "plat/font_faces.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <tuple>

#include "fontconfig_binding.h"
#include "gdi_internal.h"
#include "kept_map.h"
#include "plat/gdi_objects.h"
#include "plat/machine.h"
#include "win/gdi.h"

namespace plat::gdi {
namespace {

struct FreeType {
    decltype(&FT_Init_FreeType) init;
    decltype(&FT_New_Memory_Face) newMemoryFace;
    decltype(&FT_Done_Face) doneFace;
    decltype(&FT_Set_Pixel_Sizes) setPixelSizes;
    decltype(&FT_Load_Glyph) loadGlyph;
    decltype(&FT_Render_Glyph) renderGlyph;
    decltype(&FT_Get_Sfnt_Table) sfntTable;
    decltype(&FT_Get_Sfnt_Name_Count) nameCount;
    decltype(&FT_Get_Sfnt_Name) name;
    decltype(&FT_Outline_EmboldenXY) embolden;
    decltype(&FT_Outline_Transform) transform;
    decltype(&FT_Outline_Decompose) decompose;
    decltype(&FT_Get_Char_Index) charIndex;
    FT_Library library;
    std::mutex lock;  // FT_New_Memory_Face and FT_Done_Face share the library
};

FreeType* BindFreeType() {
    static FreeType* bound = []() -> FreeType* {
        void* library = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static FreeType ft;
        const bool all = Bind(library, "FT_Init_FreeType", &ft.init) &&
                         Bind(library, "FT_New_Memory_Face", &ft.newMemoryFace) &&
                         Bind(library, "FT_Done_Face", &ft.doneFace) &&
                         Bind(library, "FT_Set_Pixel_Sizes", &ft.setPixelSizes) &&
                         Bind(library, "FT_Load_Glyph", &ft.loadGlyph) &&
                         Bind(library, "FT_Render_Glyph", &ft.renderGlyph) &&
                         Bind(library, "FT_Get_Sfnt_Table", &ft.sfntTable) &&
                         Bind(library, "FT_Get_Sfnt_Name_Count", &ft.nameCount) &&
                         Bind(library, "FT_Get_Sfnt_Name", &ft.name) &&
                         Bind(library, "FT_Outline_EmboldenXY", &ft.embolden) &&
                         Bind(library, "FT_Outline_Transform", &ft.transform) &&
                         Bind(library, "FT_Outline_Decompose", &ft.decompose) &&
                         Bind(library, "FT_Get_Char_Index", &ft.charIndex);
        if (!all || ft.init(&ft.library) != 0) return nullptr;
        return &ft;
    }();
    return bound;
}

}  // namespace

// A read-only view of a face file, as GDI hands a driver: the pages a job touches are read from
// the page cache when touched, where a copy would read and fill every page of every face first.
// Font files are replaced by a new file, not rewritten in place, so the view stays whole.
class FaceFont::FileView {
  public:
    static std::shared_ptr<const FileView> Map(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat facts {};
        void* at = MAP_FAILED;
        if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0)
            at = mmap(nullptr, static_cast<size_t>(facts.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        if (at == MAP_FAILED) return nullptr;
        return std::shared_ptr<const FileView>(
            new FileView(static_cast<const BYTE*>(at), static_cast<size_t>(facts.st_size)));
    }
    ~FileView() { munmap(const_cast<BYTE*>(bytes_.data()), bytes_.size()); }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    std::span<const BYTE> Bytes() const { return bytes_; }

  private:
    FileView(const BYTE* data, size_t size) : bytes_(data, size) {}
    std::span<const BYTE> bytes_;
};

namespace {

// The view shared by every face opened from one file while any of them lives.
std::shared_ptr<const FaceFont::FileView> ViewOf(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<const FaceFont::FileView>> files;
    std::lock_guard<std::mutex> hold(lock);
    if (auto kept = files[path].lock()) return kept;
    auto view = FaceFont::FileView::Map(path);
    if (view) files[path] = view;
    return view;
}

// A name record of the Windows platform (3) in UTF-16BE, US English first.
std::u16string NameOf(FreeType& ft, FT_Face face, FT_UShort id) {
    std::u16string best;
    bool english = false;
    const FT_UInt count = ft.nameCount(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (ft.name(face, i, &name) != 0 || name.platform_id != TT_PLATFORM_MICROSOFT ||
            name.name_id != id)
            continue;
        if (!best.empty() && (english || name.language_id != TT_MS_LANGID_ENGLISH_UNITED_STATES))
            continue;
        std::u16string text;
        for (FT_UInt b = 0; b + 1 < name.string_len; b += 2)
            text += static_cast<char16_t>(name.string[b] << 8 | name.string[b + 1]);
        best = text;
        english = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES;
    }
    return best;
}

FWORD Clamp16(long value) {
    return static_cast<FWORD>(std::clamp<long>(value, -32768, 32767));
}

// The four names an IFIMETRICS carries: family, style, face and unique name.
struct FaceNames {
    std::u16string family, style, face, unique;
};

FaceNames NamesOf(FreeType& ft, FT_Face face) {
    const std::u16string own = FromUtf8(face->family_name ? face->family_name : "");
    FaceNames names{NameOf(ft, face, TT_NAME_ID_FONT_FAMILY),
                    NameOf(ft, face, TT_NAME_ID_FONT_SUBFAMILY),
                    NameOf(ft, face, TT_NAME_ID_FULL_NAME), NameOf(ft, face, TT_NAME_ID_UNIQUE_ID)};
    if (names.family.empty()) names.family = own;
    if (names.face.empty()) names.face = own;
    return names;
}

// The IFIMETRICS record `fields` followed by the names, at the offsets it is given.
std::vector<BYTE> WithNames(const IFIMETRICS& fields, const FaceNames& names) {
    const std::u16string* texts[4] = {&names.family, &names.style, &names.face, &names.unique};
    size_t size = sizeof(IFIMETRICS);
    PTRDIFF offsets[4];
    for (int i = 0; i < 4; ++i) {
        offsets[i] = static_cast<PTRDIFF>(size);
        size += (texts[i]->size() + 1) * sizeof(WCHAR);
    }
    size = (size + 7) & ~size_t{7};
    std::vector<BYTE> block(size);
    auto* m = reinterpret_cast<IFIMETRICS*>(block.data());
    *m = fields;
    for (int i = 0; i < 4; ++i)
        std::memcpy(block.data() + offsets[i], texts[i]->c_str(),
                    (texts[i]->size() + 1) * sizeof(WCHAR));
    m->cjThis = static_cast<ULONG>(size);
    m->dpwszFamilyName = offsets[0];
    m->dpwszStyleName = offsets[1];
    m->dpwszFaceName = offsets[2];
    m->dpwszUniqueName = offsets[3];
    return block;
}

// The Windows family of a face, which the font mapper and drivers match faces by: fixed pitch
// is modern; otherwise the PANOSE family and serif style say it, and where they do not care,
// the IBM class of the OS/2 table.
BYTE FamilyOf(const TT_OS2* os2, bool fixed) {
    if (fixed) return FF_MODERN;
    if (!os2 || os2->version == 0xFFFF) return FF_DONTCARE;
    constexpr BYTE kFamilyText = 2, kFamilyScript = 3, kFamilyDecorative = 4, kFamilyPictorial = 5;
    constexpr BYTE kSerifNormalSans = 11, kSerifPerpendicularSans = 13;
    const BYTE family = os2->panose[0], serif = os2->panose[1];
    if (family == kFamilyScript) return FF_SCRIPT;
    if (family == kFamilyDecorative || family == kFamilyPictorial) return FF_DECORATIVE;
    if (family == kFamilyText && serif > 1)
        return serif >= kSerifNormalSans && serif <= kSerifPerpendicularSans ? FF_SWISS : FF_ROMAN;
    // The IBM class (sFamilyClass, high byte): 1-7 serifs of several kinds, 8 sans serif,
    // 9 ornamental, 10 script, 12 symbolic; 0, 6, 11 and 13-15 say nothing.
    constexpr BYTE kByClass[16] = {FF_DONTCARE,   FF_ROMAN,      FF_ROMAN,    FF_ROMAN,
                                   FF_ROMAN,      FF_ROMAN,      FF_DONTCARE, FF_ROMAN,
                                   FF_SWISS,      FF_DECORATIVE, FF_SCRIPT,   FF_DONTCARE,
                                   FF_DECORATIVE, FF_DONTCARE,   FF_DONTCARE, FF_DONTCARE};
    return kByClass[(static_cast<unsigned>(os2->sFamilyClass) >> 8) & 15];
}

// IFIMETRICS followed by the family, style, face and unique names.
std::vector<BYTE> BuildMetrics(FreeType& ft, FT_Face face) {
    IFIMETRICS fields{};
    IFIMETRICS* m = &fields;
    m->jWinCharSet = ANSI_CHARSET;
    const bool fixed = FT_IS_FIXED_WIDTH(face);
    auto* os2 = static_cast<TT_OS2*>(ft.sfntTable(face, FT_SFNT_OS2));
    m->jWinPitchAndFamily =
        static_cast<BYTE>(FamilyOf(os2, fixed) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
    const bool bold = face->style_flags & FT_STYLE_FLAG_BOLD;
    const bool italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    m->usWinWeight = bold ? FW_BOLD : FW_NORMAL;
    m->flInfo = FM_INFO_ARB_XFORMS | FM_INFO_RIGHT_HANDED | (fixed ? FM_INFO_CONSTANT_WIDTH : 0);
    m->fsSelection = static_cast<USHORT>((bold ? FM_SEL_BOLD : 0) | (italic ? FM_SEL_ITALIC : 0));
    m->fwdUnitsPerEm = Clamp16(face->units_per_EM);
    m->fwdMacAscender = Clamp16(face->ascender);
    m->fwdMacDescender = Clamp16(face->descender);
    m->fwdMacLineGap = Clamp16(face->height - face->ascender + face->descender);
    m->fwdWinAscender = m->fwdMacAscender;
    m->fwdWinDescender = Clamp16(-long{face->descender});
    m->fwdTypoAscender = m->fwdMacAscender;
    m->fwdTypoDescender = m->fwdMacDescender;
    m->fwdMaxCharInc = Clamp16(face->max_advance_width);
    m->fwdUnderscoreSize = Clamp16(face->underline_thickness);
    m->fwdUnderscorePosition = Clamp16(face->underline_position);
    if (os2 && os2->version != 0xFFFF) {
        m->usWinWeight = os2->usWeightClass;
        m->fwdWinAscender = Clamp16(os2->usWinAscent);
        m->fwdWinDescender = Clamp16(os2->usWinDescent);
        m->fwdTypoAscender = os2->sTypoAscender;
        m->fwdTypoDescender = os2->sTypoDescender;
        m->fwdTypoLineGap = os2->sTypoLineGap;
        m->fwdAveCharWidth = os2->xAvgCharWidth;
        m->fwdSubscriptXSize = os2->ySubscriptXSize;
        m->fwdSubscriptYSize = os2->ySubscriptYSize;
        m->fwdSubscriptXOffset = os2->ySubscriptXOffset;
        m->fwdSubscriptYOffset = os2->ySubscriptYOffset;
        m->fwdSuperscriptXSize = os2->ySuperscriptXSize;
        m->fwdSuperscriptYSize = os2->ySuperscriptYSize;
        m->fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
        m->fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
        m->fwdStrikeoutSize = os2->yStrikeoutSize;
        m->fwdStrikeoutPosition = os2->yStrikeoutPosition;
        m->fwdCapHeight = os2->version >= 2 ? os2->sCapHeight : 0;
        m->fwdXHeight = os2->version >= 2 ? os2->sxHeight : 0;
        m->wcFirstChar = os2->usFirstCharIndex;
        m->wcLastChar = os2->usLastCharIndex;
        std::memcpy(m->achVendId, os2->achVendID, 4);
        std::memcpy(&m->panose, os2->panose, sizeof(PANOSE));
    }
    m->chFirstChar = 0x20;
    m->chLastChar = 0xFF;
    m->chDefaultChar = 0x1F;
    m->chBreakChar = 0x20;
    m->wcDefaultChar = 0x20;
    m->wcBreakChar = 0x20;
    m->ptlBaseline = {1, 0};
    m->ptlAspect = {1, 1};
    m->ptlCaret = {0, 1};
    m->rclFontBox = {static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                     static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
    return WithNames(fields, NamesOf(ft, face));
}

// How many opened faces without a font, and fontconfig answers, a process keeps.
constexpr size_t kKeptFaces = 32;
constexpr size_t kKeptMatches = 256;

// Windows simulates italic by this shear of x per unit of height.
constexpr double kItalicShear = 0.3162;

}  // namespace

struct FaceFont::State {
    FreeType* ft = nullptr;
    FT_Face face = nullptr;
    mutable std::mutex lock;
    std::map<std::u16string, std::vector<BYTE>> renamed;  // metrics under an alias's family
    // A page of text lays the same few hundred characters again and again: their glyphs, and
    // their advances at each em height, are kept in tables by index, found once a run, where the
    // cmap's search and a hash for every character cost more than the rest of the text.
    static constexpr char16_t kKeptChars = 0x800;  // Latin to Arabic
    static constexpr HGLYPH kNoGlyph = ~HGLYPH{0};
    static constexpr LONG kNoAdvance = -1;
    static constexpr size_t kKeptHeights = 16;  // a document of ever-new sizes starts afresh
    mutable std::vector<HGLYPH> glyphsByChar;
    mutable std::map<LONG, std::vector<LONG>> advances;  // by em height, then glyph

    mutable FT_UInt sizedPpem = 0;  // the em the face is set to, 0 before the first

    // GlyphOf, and the table of advances at an em of `height`, with the lock already held.
    HGLYPH GlyphOfHeld(char16_t c) const;
    std::vector<LONG>& AdvancesAt(LONG height) const;
    // The advance of `glyph` from the table of `height`, loaded into it the first time.
    LONG AdvanceIn(std::vector<LONG>& table, HGLYPH glyph, LONG height) const;

    // Loads the glyph's hinted outline at the em of the transform, simulations applied, then
    // turned by the rest of the transform; the outline stays in the face's slot.
    bool Load(HGLYPH glyph, const XFORML& x, FLONG simulations) const {
        if (glyph >= static_cast<HGLYPH>(face->num_glyphs)) return false;
        const double units = face->units_per_EM ? face->units_per_EM : 1;
        // The em in pixels is the length of the transform's y column.
        const double em = std::hypot(x.eM21, x.eM22) * units;
        const FT_UInt ppem = static_cast<FT_UInt>(std::clamp(std::lround(em), 1L, 16384L));
        // A size set again runs the face's control-value program again, though it is the same.
        if (ppem != sizedPpem) {
            sizedPpem = 0;
            if (ft->setPixelSizes(face, 0, ppem) != 0) return false;
            sizedPpem = ppem;
        }
        if (ft->loadGlyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        FT_Outline* outline = &face->glyph->outline;
        if (simulations & FO_SIM_BOLD) {
            const FT_Pos strength = std::max<FT_Pos>(64, static_cast<FT_Pos>(ppem) * 64 / 24);
            ft->embolden(outline, strength, strength);
        }
        if (simulations & FO_SIM_ITALIC) {
            FT_Matrix shear{0x10000, static_cast<FT_Fixed>(kItalicShear * 0x10000), 0, 0x10000};
            ft->transform(outline, &shear);
        }
        // The rest of the transform in FreeType's y-up space: device x = m11 X + m21 Y with the
        // notional y pointing down, so y-up coordinates change the signs of the cross terms.
        const double s = units / ppem;
        FT_Matrix rest{static_cast<FT_Fixed>(std::lround(x.eM11 * s * 0x10000)),
                       static_cast<FT_Fixed>(std::lround(-x.eM21 * s * 0x10000)),
                       static_cast<FT_Fixed>(std::lround(-x.eM12 * s * 0x10000)),
                       static_cast<FT_Fixed>(std::lround(x.eM22 * s * 0x10000))};
        if (rest.xx != 0x10000 || rest.xy || rest.yx || rest.yy != 0x10000)
            ft->transform(outline, &rest);
        return true;
    }
};

std::shared_ptr<FaceFont> FaceFont::Open(const std::string& path, int index) {
    // Text calls come in the thousands, faces in a few: a face stays open while a font uses it
    // and, a bounded number of them, for the fonts to come.
    static std::mutex lock;
    static KeptMap<std::pair<std::string, int>, std::shared_ptr<FaceFont>> opened(kKeptFaces);
    std::lock_guard<std::mutex> hold(lock);
    const auto key = std::make_pair(path, index);
    if (auto* kept = opened.Find(key)) return *kept;
    std::shared_ptr<FaceFont> face = OpenFile(path, index);
    if (face)
        opened.Add(key, face, [](const std::shared_ptr<FaceFont>& f) { return f.use_count() > 1; });
    return face;
}

std::shared_ptr<FaceFont> FaceFont::OpenFile(const std::string& path, int index) {
    FreeType* ft = BindFreeType();
    if (!ft || index < 0) return nullptr;
    auto file = ViewOf(path);
    if (!file) return nullptr;
    std::shared_ptr<FaceFont> font(new FaceFont);
    font->state_ = std::make_unique<State>();
    font->state_->ft = ft;
    font->file_ = file;
    {
        std::lock_guard<std::mutex> hold(ft->lock);
        const std::span<const BYTE> bytes = file->Bytes();
        if (ft->newMemoryFace(ft->library, bytes.data(), static_cast<FT_Long>(bytes.size()), index,
                              &font->state_->face) != 0)
            return nullptr;
    }
    FT_Face face = font->state_->face;
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
    font->metrics_ = BuildMetrics(*ft, face);
    return font;
}

FaceFont::~FaceFont() {
    if (state_ && state_->face) {
        std::lock_guard<std::mutex> hold(state_->ft->lock);
        state_->ft->doneFace(state_->face);
    }
}

IFIMETRICS* FaceFont::MetricsAs(const std::u16string& family) {
    const IFIMETRICS* own = Metrics();
    auto text = [own](PTRDIFF at) {
        return std::u16string(
            reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(own) + at));
    };
    const std::u16string ownFamily = text(own->dpwszFamilyName);
    if (family.empty() || family == ownFamily) return Metrics();
    std::lock_guard<std::mutex> hold(state_->lock);
    std::vector<BYTE>& kept = state_->renamed[family];
    if (kept.empty()) {
        // "Liberation Sans Bold" serves as "Arial Bold".
        const std::u16string face = text(own->dpwszFaceName);
        const FaceNames names{
            family, text(own->dpwszStyleName),
            face.starts_with(ownFamily) ? family + face.substr(ownFamily.size()) : family,
            text(own->dpwszUniqueName)};
        kept = WithNames(*own, names);
    }
    return reinterpret_cast<IFIMETRICS*>(kept.data());
}

std::span<const BYTE> FaceFont::FileBytes() const {
    return file_->Bytes();
}

ULONG FaceFont::GlyphCount() const {
    return static_cast<ULONG>(state_->face->num_glyphs);
}
LONG FaceFont::UnitsPerEm() const {
    return state_->face->units_per_EM;
}
bool FaceFont::Bold() const {
    return state_->face->style_flags & FT_STYLE_FLAG_BOLD;
}
bool FaceFont::Italic() const {
    return state_->face->style_flags & FT_STYLE_FLAG_ITALIC;
}

HGLYPH FaceFont::State::GlyphOfHeld(char16_t c) const {
    if (c >= kKeptChars) return ft->charIndex(face, c);
    if (glyphsByChar.empty()) glyphsByChar.assign(kKeptChars, kNoGlyph);
    HGLYPH& glyph = glyphsByChar[c];
    if (glyph == kNoGlyph) glyph = ft->charIndex(face, c);
    return glyph;
}

std::vector<LONG>& FaceFont::State::AdvancesAt(LONG height) const {
    if (advances.size() >= kKeptHeights && !advances.contains(height)) advances.clear();
    std::vector<LONG>& table = advances[height];
    if (table.empty()) table.assign(static_cast<size_t>(face->num_glyphs), kNoAdvance);
    return table;
}

LONG FaceFont::State::AdvanceIn(std::vector<LONG>& table, HGLYPH glyph, LONG height) const {
    if (glyph < table.size() && table[glyph] != kNoAdvance) return table[glyph];
    const float scale = static_cast<float>(height) / static_cast<float>(face->units_per_EM);
    const XFORML upright{scale, 0, 0, scale, 0, 0};
    if (!Load(glyph, upright, 0)) return 0;
    // Hinted advances are whole pixels, as GDI lays glyphs out.
    const LONG advance = static_cast<LONG>((face->glyph->advance.x + 32) & ~63);
    table[glyph] = advance;
    return advance;
}

HGLYPH FaceFont::GlyphOf(char16_t c) const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->GlyphOfHeld(c);
}

LONG FaceFont::Advance(HGLYPH glyph, LONG height) const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->AdvanceIn(state_->AdvancesAt(height), glyph, height);
}

void FaceFont::Lay(std::u16string_view text, LONG height, std::vector<HGLYPH>* glyphs,
                   std::vector<LONG>* advances) const {
    glyphs->reserve(glyphs->size() + text.size());
    advances->reserve(advances->size() + text.size());
    std::lock_guard<std::mutex> hold(state_->lock);
    std::vector<LONG>& table = state_->AdvancesAt(height);
    for (char16_t c : text) {
        const HGLYPH glyph = state_->GlyphOfHeld(c);
        glyphs->push_back(glyph);
        advances->push_back(state_->AdvanceIn(table, glyph, height));
    }
}

bool FaceFont::Raster(HGLYPH glyph, const XFORML& xform, FLONG simulations,
                      GlyphRaster* raster) const {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (!state_->Load(glyph, xform, simulations)) return false;
    FT_GlyphSlot slot = state_->face->glyph;
    if (state_->ft->renderGlyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
    const FT_Bitmap& bits = slot->bitmap;
    raster->left = slot->bitmap_left;
    raster->top = -slot->bitmap_top;
    raster->width = static_cast<LONG>(bits.width);
    raster->height = static_cast<LONG>(bits.rows);
    const size_t rowBytes = (bits.width + 7) / 8;
    raster->rows.assign(rowBytes * bits.rows, 0);
    for (unsigned y = 0; y < bits.rows; ++y) {
        const BYTE* row =
            bits.pitch >= 0
                ? bits.buffer + static_cast<size_t>(bits.pitch) * y
                : bits.buffer + static_cast<ptrdiff_t>(bits.pitch) *
                                    (static_cast<int>(y) - static_cast<int>(bits.rows) + 1);
        std::memcpy(raster->rows.data() + rowBytes * y, row, rowBytes);
    }
    return true;
}

namespace {

// Every contour of a glyph is closed; FreeType starts each with a move.
struct OutlineSink {
    Path* path;
    FT_Vector last;
    bool open;
};
POINTFIX Fix(const FT_Vector* v) {
    // 26.6 y-up to 28.4 y-down.
    return {static_cast<FIX>(v->x / 4), static_cast<FIX>(-v->y / 4)};
}
int MoveTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    if (sink->open) sink->path->CloseFigure();
    sink->path->MoveTo(Fix(to));
    sink->open = true;
    sink->last = *to;
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path->LineTo(Fix(to));
    sink->last = *to;
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    // The quadratic's cubic: control points two thirds of the way to its control point.
    const FT_Vector c1{sink->last.x + (control->x - sink->last.x) * 2 / 3,
                       sink->last.y + (control->y - sink->last.y) * 2 / 3};
    const FT_Vector c2{to->x + (control->x - to->x) * 2 / 3, to->y + (control->y - to->y) * 2 / 3};
    sink->path->BezierTo(Fix(&c1), Fix(&c2), Fix(to));
    sink->last = *to;
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path->BezierTo(Fix(c1), Fix(c2), Fix(to));
    sink->last = *to;
    return 0;
}

}  // namespace

bool FaceFont::Outline(HGLYPH glyph, const XFORML& xform, FLONG simulations, Path* path) const {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (!state_->Load(glyph, xform, simulations)) return false;
    FT_Outline* outline = &state_->face->glyph->outline;
    const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    OutlineSink sink{path, {0, 0}, false};
    if (state_->ft->decompose(outline, &funcs, &sink) != 0) return false;
    if (sink.open) path->CloseFigure();
    return true;
}

namespace {

// True when the match's family is one that fontconfig's configuration bound to the asked
// family as strongly as the family itself: the metric-compatible aliases follow the asked
// family in the substituted pattern with its binding, the mere fallbacks come weak.
bool ServedThroughAlias(const Fontconfig& fc, FcPattern* asked, FcPattern* match) {
    FcChar8* matched = nullptr;
    if (fc.getString(match, FC_FAMILY, 0, &matched) != FcResultMatch || !matched) return false;
    const std::string found = reinterpret_cast<const char*>(matched);
    FcValue value{};
    FcValueBinding binding = FcValueBindingWeak;
    for (int i = 0; fc.getWithBinding(asked, FC_FAMILY, i, &value, &binding) == FcResultMatch;
         ++i) {
        if (binding != FcValueBindingStrong || value.type != FcTypeString) return false;
        if (found == reinterpret_cast<const char*>(value.u.s)) return i > 0;
    }
    return false;
}

// fontconfig's configuration for matches, read once a process (the caller's lock serialises
// its use): reading it costs more than the matches of a whole job.
struct MatchConfig {
    FcConfig* config = nullptr;
    timespec loaded{};  // when it was read
};

const MatchConfig& LoadedMatchConfig(const Fontconfig& fc) {
    static const MatchConfig loaded = [&] {
        MatchConfig m;
        clock_gettime(CLOCK_REALTIME, &m.loaded);
        m.config = fc.loadConfig();
        return m;
    }();
    return loaded;
}

bool MatchFaceFile(const std::u16string& family, bool bold, bool italic, std::string* path,
                   int* index, bool* aliased) {
    const Fontconfig* fc = BindFontconfig();
    if (!fc || family.empty()) return false;
    FcConfig* config = LoadedMatchConfig(*fc).config;
    if (!config) return false;
    FcPattern* pattern = fc->patternCreate();
    bool found = false;
    if (pattern) {
        const std::string name = ToUtf8(family);
        fc->addString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        fc->addInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        fc->addInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        fc->substitute(config, pattern, FcMatchPattern);
        fc->defaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = fc->match(config, pattern, &result);
        if (match) {
            // Like GDI's font mapper, fontconfig answers a face for every family: its own, an
            // alias of it (Arial's metric twin) or the machine's default.
            FcChar8* file = nullptr;
            int member = 0;
            if (fc->getString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                *path = reinterpret_cast<const char*>(file);
                fc->getInteger(match, FC_INDEX, 0, &member);
                *index = member;
                *aliased = ServedThroughAlias(*fc, pattern, match);
                found = true;
            }
            fc->patternDestroy(match);
        }
        fc->patternDestroy(pattern);
    }
    return found;
}

}  // namespace

namespace {

constexpr const char* kKeptMatchesFile = "fontconfig-matches.cache";
constexpr const char* kKeptMatchesKind = "face matches\t1";

struct Found {
    std::string file;
    int member = 0;
    bool aliased = false;
};
using MatchKey = std::tuple<std::u16string, bool, bool>;

// A match's line: family, bold, italic, member, alias, file, split by tabs; empty for one that
// a line cannot hold.
std::string MatchLine(const MatchKey& key, const Found& f) {
    const std::string family = ToUtf8(std::get<0>(key));
    if (family.empty() || f.file.empty() || family.find_first_of("\t\n\r") != std::string::npos ||
        f.file.find_first_of("\n\r") != std::string::npos)
        return {};
    return family + "\t" + (std::get<1>(key) ? "1" : "0") + "\t" + (std::get<2>(key) ? "1" : "0") +
           "\t" + std::to_string(f.member) + "\t" + (f.aliased ? "1" : "0") + "\t" + f.file;
}

bool ParseMatch(const std::string& line, MatchKey* key, Found* f) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; fields.size() < 5 && (tab = line.find('\t', start)) != std::string::npos;
         start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    if (fields.size() != 5 || start >= line.size() || fields[0].empty()) return false;
    const auto flag = [](const std::string& text, bool* out) {
        *out = text == "1";
        return text == "0" || text == "1";
    };
    const std::string& member = fields[3];
    if (member.empty() || member.size() > 9 ||
        !std::all_of(member.begin(), member.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bool bold = false, italic = false;
    if (!flag(fields[1], &bold) || !flag(fields[2], &italic) || !flag(fields[4], &f->aliased))
        return false;
    *key = MatchKey{FromUtf8(fields[0]), bold, italic};
    f->member = std::stoi(member);
    f->file = line.substr(start);
    return true;
}

}  // namespace

bool FindFaceFile(const std::u16string& family, bool bold, bool italic, std::string* path,
                  int* index, std::u16string* servedAs) {
    // fontconfig loads its whole configuration for each match; a process asks for few faces,
    // so each answer is kept, and the answers a process before kept are taken while what
    // steered them stands, so that most processes never read the configuration.
    static std::mutex lock;
    static KeptMap<MatchKey, Found> found(kKeptMatches);
    static std::vector<std::string> known;  // the lines the next process is handed
    static bool takenKept = false;
    std::lock_guard<std::mutex> hold(lock);
    if (!takenKept) {
        takenKept = true;
        std::vector<std::string> lines;
        if (ReadKeptAnswers(kKeptMatchesFile, kKeptMatchesKind, &lines)) {
            for (const std::string& line : lines) {
                MatchKey key;
                Found f;
                if (known.size() == kKeptMatches || !ParseMatch(line, &key, &f)) continue;
                found.Add(key, f, [](const Found&) { return false; });
                known.push_back(line);
            }
        }
    }
    const auto key = std::make_tuple(family, bold, italic);
    const Found* at = found.Find(key);
    Found answer;
    if (!at) {
        if (!MatchFaceFile(family, bold, italic, &answer.file, &answer.member, &answer.aliased))
            return false;
        found.Add(key, answer, [](const Found&) { return false; });
        at = &answer;
        const std::string line = MatchLine(key, answer);
        if (!line.empty() && known.size() < kKeptMatches) {
            known.push_back(line);
            const Fontconfig* fc = BindFontconfig();
            const MatchConfig& loaded = LoadedMatchConfig(*fc);
            KeepAnswers(kKeptMatchesFile, kKeptMatchesKind, FontconfigSteering(*fc, loaded.config),
                        loaded.loaded, known);
        }
    }
    *path = at->file;
    *index = at->member;
    if (servedAs) *servedAs = at->aliased ? family : std::u16string();
    return true;
}

}  // namespace plat::gdi
