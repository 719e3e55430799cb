// The drawing objects the engine hands a driver, built from plain drawing data: a path of
// figures, a clip, a solid brush, a colour translation, a bitmap surface, a transform, a font
// and a run of glyphs. Each owns the record the driver reads (PATHOBJ, CLIPOBJ, ...) and what
// the engine's services hand out of it later; the record stays valid while its owner lives.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "plat/engine.h"
#include "win/gdi_engine.h"

namespace plat::gdi {

// The public record first, then its owner: the engine's services find the owner from the
// record a driver passes back.
template <class Record, class Owner>
struct Wrapped {
    Record record{};
    Owner* owner = nullptr;
};
template <class Owner, class Record>
Owner* OwnerOf(Record* record) {
    using W = Wrapped<Record, Owner>;
    static_assert(std::is_standard_layout_v<W>);
    return record ? reinterpret_cast<W*>(record)->owner : nullptr;
}

// One piece of a path as PATHOBJ_bEnum hands it out: lines only or Béziers only. A piece that
// begins a figure starts with the figure's first point; Bézier pieces then carry three points
// a curve. Points are 28.4 device coordinates.
struct PathRecord {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
};

class Path {
  public:
    Path();
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    void MoveTo(POINTFIX point);
    void LineTo(POINTFIX point);  // needs a figure begun by MoveTo
    void BezierTo(POINTFIX control1, POINTFIX control2, POINTFIX end);
    void CloseFigure();

    // Ends the open figure and fills the record's flags and its curve count: the lines and
    // Béziers drawn, without the line that closes a figure.
    PATHOBJ* Object();
    const std::vector<PathRecord>& Records() const { return records_; }
    // A path of the same pieces, as the engine hands out a clip's outline.
    std::unique_ptr<Path> Copy() const;
    // Where PATHOBJ_bEnum stands.
    size_t enumPosition = 0;
    // The smallest rectangle holding every point; all zero for an empty path.
    RECTFX Bounds() const;

  private:
    Wrapped<PATHOBJ, Path> wrapped_;
    std::vector<PathRecord> records_;
    bool open_ = false;
};

class Clip {
  public:
    // Nothing clipped inside the surface's bounds.
    static std::unique_ptr<Clip> Trivial(RECTL surfaceBounds);
    static std::unique_ptr<Clip> Rectangle(RECTL rectangle);
    // The inside of a path, within the surface's bounds.
    static std::unique_ptr<Clip> FromPath(std::unique_ptr<Path> path, RECTL surfaceBounds);

    // The inside of a path that reaches past the surface, as GDI's region of it, which never
    // leaves the surface: the path flattened and cut along the surface's edges, which keeps
    // its inside within them by either fill rule; the bounds hold the pixels whose centres
    // the cut outline's box holds.
    static std::unique_ptr<Clip> FromPathCut(const Path& path, RECTL surfaceBounds);

    // The region of a union of rectangles, within the surface's bounds, as GDI makes one from
    // a mask: handed to the driver as a complex clip with the rectangles' outline as its path.
    static std::unique_ptr<Clip> FromRectangles(const std::vector<RECTL>& rectangles,
                                                RECTL surfaceBounds);

    CLIPOBJ* Object() { return &wrapped_.record; }
    Path* ClipPath() const { return path_.get(); }
    // The region as pixel rectangles, top to bottom and left to right: rows of equal spans
    // merged into bands. A pixel is inside when its centre is, by the even-odd rule.
    std::vector<RECTL> Rectangles() const;

    // Where CLIPOBJ_bEnum stands.
    std::vector<RECTL> enumRects;
    size_t enumPosition = 0;

  private:
    Clip();
    // A region's corners are pixel edges, not pixels: its bounds end where its pixels do, and
    // are empty when it has none.
    void EndBoundsAt(const std::vector<RECTL>& rectangles, RECTL surfaceBounds);
    Wrapped<CLIPOBJ, Clip> wrapped_;
    std::unique_ptr<Path> path_;
};

class Brush {
  public:
    // A solid colour given as the device palette's value of it; 0xFFFFFFFF is a brush the
    // driver realizes.
    explicit Brush(ULONG deviceColour);
    // A solid brush that also knows the RGB colour (0x00BBGGRR) it was made of.
    Brush(ULONG deviceColour, ULONG rgb);
    BRUSHOBJ* Object() { return &wrapped_.record; }
    // 0xFFFFFFFF for a brush the driver realizes.
    ULONG Rgb() const { return rgb_; }
    // The block of the driver's realization, zero-filled; null for a size of 0.
    void* AllocRealization(ULONG bytes);

  private:
    Wrapped<BRUSHOBJ, Brush> wrapped_;
    std::vector<BYTE> realization_;
    ULONG rgb_ = 0xFFFFFFFF;
};

class Xlate {
  public:
    // Source and destination share one colour layout.
    static std::unique_ptr<Xlate> Trivial();
    // Each source index maps to the device colour of that entry.
    static std::unique_ptr<Xlate> Table(std::vector<ULONG> deviceColours);
    // Between two colour layouts (PAL_RGB, PAL_BGR, PAL_BITFIELDS).
    // A PAL_BITFIELDS source takes the masks of its channels (5-5-5 when none are given, the
    // layout of a 16-bit bitmap without masks).
    static std::unique_ptr<Xlate> Between(USHORT sourceType, USHORT destinationType,
                                          const FLONG (&sourceMasks)[3] = kMasks555);

    XLATEOBJ* Object() { return &wrapped_.record; }
    const std::vector<ULONG>& Entries() const { return table_; }
    // The red, green and blue masks of the source's layout; all zero for an indexed source.
    const FLONG (&SourceMasks() const)[3] { return sourceMasks_; }

    static constexpr FLONG kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
    static constexpr FLONG kMasks565[3] = {0xF800, 0x07E0, 0x001F};

  private:
    Xlate();
    Wrapped<XLATEOBJ, Xlate> wrapped_;
    std::vector<ULONG> table_;
    FLONG sourceMasks_[3] = {};
};

// The masks of red, green and blue in a 24- or 32-bit layout (PAL_BGR: blue in the low byte).
void LayoutMasks(USHORT type, FLONG (&masks)[3]);

// A bitmap surface: rows top-down, each padded to whole 32-bit words as on Windows.
class Bitmap {
  public:
    // Bytes of one unpadded row of `width` pixels of a BMF_ format; 0 for another format.
    static size_t RowBytes(LONG width, ULONG format);
    // Null when a row's length is not RowBytes or a size is not positive.
    static std::unique_ptr<Bitmap> FromRows(LONG width, ULONG format,
                                            const std::vector<std::vector<BYTE>>& rows);
    SURFOBJ* Object() { return &wrapped_.record; }

  private:
    Bitmap();
    Wrapped<SURFOBJ, Bitmap> wrapped_;
    std::vector<BYTE> bits_;
};

// A transform from world to device space: (x, y) → (m11·x + m21·y + dx, m12·x + m22·y + dy).
class Transform {
  public:
    explicit Transform(FLOATL scale = 1.0f);
    XFORMOBJ* Object() { return &wrapped_.record; }
    FLOATL m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  private:
    Wrapped<XFORMOBJ, Transform> wrapped_;
};

class FaceFont;
struct GlyphCache;

// What a text call asks of a TrueType face beyond its size.
struct FontStyle {
    bool bold = false;  // simulated when the face is not bold itself
    bool italic = false;
    LONG angle = 0;       // of the baseline, tenths of a degree counter-clockwise
    FLOATL scaleX = 1;    // width against height
    FLOATL shear = 0;     // x moved per unit of height above the baseline
    bool raster = false;  // a bitmap font: glyph bitmaps only, no TrueType file
};

class Font {
  public:
    // A device font by its face number, or a TrueType family; `height` is the em height in
    // device pixels at `dpi`.
    static std::unique_ptr<Font> Device(ULONG face, LONG height, LONG dpi);
    static std::unique_ptr<Font> TrueType(std::u16string family, LONG height, LONG dpi);
    // A font of a face file: its metrics, glyphs and file are the face's, its transform that
    // of the height and style, its simulations what the style asks beyond the face.
    // `servedAs` names the family the face stands in for (see FindFaceFile), empty for its own.
    static std::unique_ptr<Font> OfFace(std::shared_ptr<FaceFont> face, LONG height, LONG dpi,
                                        const FontStyle& style,
                                        const std::u16string& servedAs = {});
    ~Font();

    FONTOBJ* Object() { return &wrapped_.record; }
    Transform& FontTransform() { return transform_; }
    // The engine scales a face's notional units to its em height once it knows how many units
    // the face's em has.
    void SetUnitsPerEm(LONG units);
    // The transform of an em of `units` notional units turned, stretched and sheared as the
    // style asks, and the simulations of the style that `faceBold` and `faceItalic` lack.
    void ApplyStyle(const FontStyle& style, LONG units, bool faceBold, bool faceItalic);
    // A TrueType face's metrics as the engine hands them to a driver; not owned.
    void SetMetrics(IFIMETRICS* metrics) { metrics_ = metrics; }
    IFIMETRICS* Metrics() const { return metrics_; }
    const std::u16string& Family() const { return family_; }
    LONG Height() const { return height_; }
    FaceFont* Face() const { return face_.get(); }
    // The glyph data FONTOBJ_cGetGlyphs has handed out, kept while the font lives.
    GlyphCache& Glyphs();

  private:
    Font(LONG height, LONG dpi);
    Wrapped<FONTOBJ, Font> wrapped_;
    Transform transform_;
    IFIMETRICS* metrics_ = nullptr;
    std::u16string family_;
    LONG height_ = 0;
    std::shared_ptr<FaceFont> face_;
    std::shared_ptr<GlyphCache> glyphs_;  // shared: its type is the font services' own
};

// A run of glyphs on one baseline, every glyph `advance` pixels after the one before.
class Text {
  public:
    // Null when the handles and the text differ in length or the text is empty.
    static std::unique_ptr<Text> Build(std::u16string text, std::vector<HGLYPH> handles,
                                       POINTL origin, LONG advance, LONG height);
    // Each glyph placed by its own advance, in whole pixels; null also when the advances and
    // the handles differ in count.
    static std::unique_ptr<Text> Build(std::u16string text, std::vector<HGLYPH> handles,
                                       POINTL origin, const std::vector<LONG>& advances,
                                       LONG height);
    // Glyphs at given positions with the run's accelerator flags and character increment; a
    // `batch` below the glyph count leaves pgp null, so that the driver takes the positions
    // from STROBJ_bEnum that many at a time, as GDI does with runs beyond its glyph cache.
    static std::unique_ptr<Text> Place(std::u16string text, std::vector<HGLYPH> handles,
                                       std::vector<POINTL> positions, FLONG accel, ULONG charInc,
                                       RECTL background, size_t batch);
    STROBJ* Object() { return &wrapped_.record; }
    const std::vector<GLYPHPOS>& Glyphs() const { return glyphs_; }
    size_t Batch() const { return batch_; }
    // Where STROBJ_bEnum stands.
    size_t enumPosition = 0;

  private:
    Text();
    Wrapped<STROBJ, Text> wrapped_;
    std::vector<GLYPHPOS> glyphs_;
    std::u16string text_;
    size_t batch_ = 0;  // 0: the whole run at once
};

// The value of an RGB colour in a device palette: its layout, or the nearest entry of an
// indexed palette.
ULONG DeviceColour(const PaletteInfo& palette, BYTE red, BYTE green, BYTE blue);

}  // namespace plat::gdi
