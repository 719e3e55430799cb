// The machine's TrueType faces as the engine reads them for text: a face file found through
// fontconfig by family and style, and FreeType over the file's bytes for the metrics GDI puts
// into IFIMETRICS, the glyph of each character, hinted advance widths, and each glyph's 1-bit
// raster and outline under a font's transform with bold and italic simulated. FreeType and
// fontconfig are bound at run time, as the 32-bit build of the layer has neither.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win/gdi_engine.h"

namespace plat::gdi {

class Path;

// The file of the face fontconfig maps `family` and the style to, as GDI's font mapper always
// finds a face; false only when fontconfig is missing or knows no font at all. `servedAs`
// (when given) receives `family` where fontconfig serves it through a metric-compatible
// alias (Liberation Sans for Arial), so that the face goes by the name the application asked
// for, as on a machine that has the face; else it is empty and the face keeps its own names.
bool FindFaceFile(const std::u16string& family, bool bold, bool italic, std::string* path,
                  int* index, std::u16string* servedAs = nullptr);

// A glyph's raster: rows top-down, (width + 7) / 8 bytes each, most significant bit first;
// left and top place its top-left corner from the glyph origin (top upwards is negative).
struct GlyphRaster {
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> rows;
};

class FaceFont {
  public:
    // Null when the file cannot be read or FreeType refuses it or its member `index`. A face
    // is opened once a process and shared by every font of it.
    static std::shared_ptr<FaceFont> Open(const std::string& path, int index);
    ~FaceFont();
    FaceFont(const FaceFont&) = delete;
    FaceFont& operator=(const FaceFont&) = delete;

    // The face's IFIMETRICS with its names, as GDI hands it out; lives as long as the face.
    IFIMETRICS* Metrics() { return reinterpret_cast<IFIMETRICS*>(metrics_.data()); }
    // The same metrics with the family `family` in place of the face's own (its face name
    // following); the face's own for an empty family. Lives as long as the face.
    IFIMETRICS* MetricsAs(const std::u16string& family);
    // The face's file, read-only, as long as the face lives.
    std::span<const BYTE> FileBytes() const;
    ULONG GlyphCount() const;
    LONG UnitsPerEm() const;
    bool Bold() const;
    bool Italic() const;
    // The glyph index of a character through the face's Unicode cmap; 0 when it has none.
    HGLYPH GlyphOf(char16_t c) const;
    // The hinted advance along the baseline at an em of `height` pixels, in 1/64 pixel.
    LONG Advance(HGLYPH glyph, LONG height) const;
    // GlyphOf and Advance of every character of a run, appended to `glyphs` and `advances`.
    void Lay(std::u16string_view text, LONG height, std::vector<HGLYPH>* glyphs,
             std::vector<LONG>* advances) const;
    // The glyph under `xform` (notional units to device pixels, y down) with the simulations of
    // `simulations` (FO_SIM_BOLD, FO_SIM_ITALIC); false for a glyph the face lacks.
    bool Raster(HGLYPH glyph, const XFORML& xform, FLONG simulations, GlyphRaster* raster) const;
    // The outline in 28.4 device units from the glyph origin.
    bool Outline(HGLYPH glyph, const XFORML& xform, FLONG simulations, Path* path) const;

    class FileView;  // a mapped face file, shared by the faces of one file

  private:
    FaceFont() = default;
    static std::shared_ptr<FaceFont> OpenFile(const std::string& path, int index);
    struct State;
    std::unique_ptr<State> state_;
    std::shared_ptr<const FileView> file_;
    std::vector<BYTE> metrics_;
};

}  // namespace plat::gdi
