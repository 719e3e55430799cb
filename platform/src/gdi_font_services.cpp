// The engine's font services: glyph rasters and outlines of a font object from its face,
// under the font's transform and simulations; the face's TrueType file and glyph handles; and
// the hand-out of a run's glyph positions in batches. Glyph data handed out stays valid while
// the font object lives, as a driver may keep the pointer through its run. As GDI realizes a
// font once for all its uses, the glyphs of a face under one transform and simulation are
// shared by every font object of that kind: an application makes a font for each run.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "kept_map.h"

#include "gdi_engine_internal.h"
#include "plat/font_faces.h"
#include "plat/gdi_objects.h"
#include "win/errors.h"
#include "win/gdi_font_engine.h"
#include "win/kernel_base.h"

namespace plat::gdi {

struct GlyphEntry {
    GLYPHDATA data{};
    std::vector<BYTE> bits;  // GLYPHBITS with its rows
    std::unique_ptr<Path> path;
};
struct GlyphCache {
    std::shared_ptr<FaceFont> face;  // kept open while its glyphs are
    std::mutex lock;                 // fonts of several threads share the entries
    std::map<std::pair<ULONG, HGLYPH>, std::unique_ptr<GlyphEntry>> entries;
};

namespace {

// A realization: the face, the transform's four terms, the simulations and the em height.
using RealizationKey = std::tuple<const FaceFont*, FLOATL, FLOATL, FLOATL, FLOATL, FLONG, LONG>;
// How many realizations no font uses a process keeps for the fonts to come.
constexpr size_t kKeptRealizations = 64;

}  // namespace

Font::~Font() = default;

GlyphCache& Font::Glyphs() {
    if (glyphs_) return *glyphs_;
    if (!face_) {
        glyphs_ = std::make_shared<GlyphCache>();
        return *glyphs_;
    }
    static std::mutex lock;
    static KeptMap<RealizationKey, std::shared_ptr<GlyphCache>> realized(kKeptRealizations);
    // The key names the face by its address, which stays its own while the cache holds it.
    const RealizationKey key{
        face_.get(),    transform_.m11, transform_.m12,
        transform_.m21, transform_.m22, wrapped_.record.flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC),
        height_};
    std::lock_guard<std::mutex> hold(lock);
    if (auto* kept = realized.Find(key)) {
        glyphs_ = *kept;
    } else {
        glyphs_ = std::make_shared<GlyphCache>();
        glyphs_->face = face_;
        realized.Add(key, glyphs_,
                     [](const std::shared_ptr<GlyphCache>& g) { return g.use_count() > 1; });
    }
    return *glyphs_;
}

}  // namespace plat::gdi

using plat::gdi::FaceFont;
using plat::gdi::Font;
using plat::gdi::GlyphEntry;
using plat::gdi::OwnerOf;
using plat::gdi::Text;

namespace {

XFORML XformOf(Font* font) {
    const plat::gdi::Transform& t = font->FontTransform();
    return {t.m11, t.m12, t.m21, t.m22, 0, 0};
}

FLONG Simulations(Font* font) {
    return font->Object()->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC);
}

std::unique_ptr<GlyphEntry> MakeGlyph(Font* font, ULONG mode, HGLYPH glyph) {
    FaceFont* face = font->Face();
    auto entry = std::make_unique<GlyphEntry>();
    entry->data.hg = glyph;
    const XFORML xform = XformOf(font);
    if (mode == FO_GLYPHBITS) {
        plat::gdi::GlyphRaster raster;
        if (!face->Raster(glyph, xform, Simulations(font), &raster)) return nullptr;
        entry->bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(raster.rows.size(), 1), 0);
        auto* bits = reinterpret_cast<GLYPHBITS*>(entry->bits.data());
        bits->ptlOrigin = {raster.left, raster.top};
        bits->sizlBitmap = {raster.width, raster.height};
        if (!raster.rows.empty()) std::memcpy(bits->aj, raster.rows.data(), raster.rows.size());
        entry->data.gdf.pgb = bits;
        entry->data.rclInk = {raster.left, raster.top, raster.left + raster.width,
                              raster.top + raster.height};
    } else {
        entry->path = std::make_unique<plat::gdi::Path>();
        if (!face->Outline(glyph, xform, Simulations(font), entry->path.get())) return nullptr;
        entry->data.gdf.ppo = entry->path->Object();
    }
    // The advance along the baseline, 28.4.
    entry->data.fxD = face->Advance(glyph, font->Height()) / 4;
    entry->data.fxA = 0;
    entry->data.fxAB = entry->data.fxD;
    return entry;
}

}  // namespace

extern "C" {

ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                PVOID* ppvGlyph) {
    LONG_PTR slot = 0;
    if (!plat::BeginEngineCall("FONTOBJ_cGetGlyphs",
                               {static_cast<LONG_PTR>(iMode), static_cast<LONG_PTR>(cGlyph),
                                phg ? static_cast<LONG_PTR>(*phg) : -1},
                               &slot)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ULONG answered = 0;
    Font* font = OwnerOf<Font>(pfo);
    if (font && font->Face() && phg && ppvGlyph && cGlyph == 1 &&
        (iMode == FO_GLYPHBITS || iMode == FO_PATHOBJ)) {
        plat::gdi::GlyphCache& glyphs = font->Glyphs();
        std::lock_guard<std::mutex> hold(glyphs.lock);
        auto& entries = glyphs.entries;
        const auto key = std::make_pair(iMode, *phg);
        auto found = entries.find(key);
        if (found == entries.end()) {
            if (auto made = MakeGlyph(font, iMode, *phg))
                found = entries.emplace(key, std::move(made)).first;
        }
        if (found != entries.end()) {
            *ppvGlyph = &found->second->data;
            answered = 1;
        }
    }
    if (!answered) SetLastError(ERROR_INVALID_PARAMETER);
    plat::EndEngineCall(slot, static_cast<LONG_PTR>(answered));
    return answered;
}

PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    Font* font = OwnerOf<Font>(pfo);
    if (pcjFile) *pcjFile = 0;
    if (!font || !font->Face() || !(pfo->flFontType & FO_TYPE_TRUETYPE)) return nullptr;
    const std::span<const BYTE> bytes = font->Face()->FileBytes();
    if (pcjFile) *pcjFile = static_cast<ULONG>(bytes.size());
    return const_cast<BYTE*>(bytes.data());
}

ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
    Font* font = OwnerOf<Font>(pfo);
    if (!font || !font->Face()) return 0;
    const ULONG count = font->Face()->GlyphCount();
    for (ULONG i = 0; phg && i < count; ++i)
        phg[i] = i;
    return count;
}

void WINAPI STROBJ_vEnumStart(STROBJ* pstro) {
    if (Text* text = OwnerOf<Text>(pstro)) text->enumPosition = 0;
}

BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    Text* text = OwnerOf<Text>(pstro);
    if (!text || !pc || !ppgpos) return static_cast<BOOL>(DDI_ERROR);
    auto& glyphs = const_cast<std::vector<GLYPHPOS>&>(text->Glyphs());
    const size_t batch = text->Batch() ? text->Batch() : glyphs.size();
    const size_t at = std::min(text->enumPosition, glyphs.size());
    const size_t n = std::min(batch, glyphs.size() - at);
    *pc = static_cast<ULONG>(n);
    *ppgpos = n ? glyphs.data() + at : nullptr;
    text->enumPosition = at + n;
    return text->enumPosition < glyphs.size() ? TRUE : FALSE;
}

}  // extern "C"
