// The drawing objects built from plain data. A path keeps its pieces in the form the path
// enumeration hands out, so enumeration is a walk; the other objects fill their public record
// once, at construction. Every object gets a fresh iUniq, as drivers cache by it.
#include "plat/gdi_objects.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>

#include "plat/font_faces.h"
#include "win/gdi_font_engine.h"

namespace plat::gdi {
namespace {

// Shared by clips, translations, bitmaps and fonts, so a number identifies one object across these
// kinds until the counter wraps.
std::atomic<ULONG> g_uniq{1};

// Threads may call this together: the atomic add gives each its own number, and relaxed order
// suffices because nothing else is published through it. When the counter wraps, the caller that
// draws 0 takes the next number instead.
ULONG NextUniq() {
    ULONG value = g_uniq.fetch_add(1, std::memory_order_relaxed);
    return value ? value : g_uniq.fetch_add(1, std::memory_order_relaxed);  // 0 means "no cache"
}

// The 0 for an unknown format is the failure sign that RowBytes passes on and Bitmap::FromRows
// refuses.
int BitsPerPixel(ULONG format) {
    switch (format) {
        case BMF_1BPP:
            return 1;
        case BMF_4BPP:
            return 4;
        case BMF_8BPP:
            return 8;
        case BMF_16BPP:
            return 16;
        case BMF_24BPP:
            return 24;
        case BMF_32BPP:
            return 32;
        default:
            return 0;
    }
}

bool IsBezierPiece(const PathRecord& r) {
    return (r.flags & PD_BEZIERS) != 0;
}

// A piece that holds only the figure's first point: nothing drawn yet.
bool IsBareStart(const PathRecord& r) {
    return (r.flags & PD_BEGINSUBPATH) && r.points.size() == 1;
}

// FIX has four fraction bits, and the shift rounds toward minus infinity: 24 (1.5) gives 1 and -8
// (-0.5) gives -1, where a division by 16 would give 0.
LONG FloorPixel(FIX v) {
    return v >> 4;
}
LONG CeilPixel(FIX v) {
    // Adding 15 before the shift rounds up: 16 stays 1 and 17 becomes 2. The sum is made in 64
    // bits so that a coordinate near the top of the range does not overflow.
    return static_cast<LONG>((static_cast<int64_t>(v) + 15) >> 4);
}

}  // namespace

Path::Path() {
    // OwnerOf gets from the public record back to the object through this pointer, so the object
    // must keep its address as long as a driver may hold the record.
    wrapped_.owner = this;
}

// Ends the figure in progress and starts another. While open_ is set, records_ is not empty and
// its last record belongs to the current figure; the other building methods rely on this.
void Path::MoveTo(POINTFIX point) {
    if (open_) {
        if (IsBareStart(records_.back()))
            records_.pop_back();  // a figure that never drew is dropped
        else
            records_.back().flags |= PD_ENDSUBPATH;
    }
    records_.push_back({PD_BEGINSUBPATH, {point}});
    open_ = true;
}

// Consecutive lines share one record. After a curve a new record starts without repeating the
// current point, since it continues from the last point of the record before. With no open figure
// the call does nothing.
void Path::LineTo(POINTFIX point) {
    if (!open_) return;
    PathRecord& last = records_.back();
    if (!IsBezierPiece(last))
        last.points.push_back(point);
    else
        records_.push_back({0, {point}});
}

// MoveTo then BezierTo gives one record of four points; MoveTo, LineTo, BezierTo gives two, a line
// record of two points and a curve record of three.
void Path::BezierTo(POINTFIX control1, POINTFIX control2, POINTFIX end) {
    if (!open_) return;
    PathRecord& last = records_.back();
    // Only a bare start can turn into a curve record. Once a line has been added the record's
    // points are line ends, and the flag would make them read as control points.
    if (IsBareStart(last)) last.flags |= PD_BEZIERS;
    if (IsBezierPiece(last))
        last.points.insert(last.points.end(), {control1, control2, end});
    else
        records_.push_back({PD_BEZIERS, {control1, control2, end}});
}

// Leaves no current point behind: LineTo and BezierTo are ignored until the next MoveTo.
void Path::CloseFigure() {
    if (!open_) return;
    records_.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
    open_ = false;
}

// Finishes the path for a driver and returns the record, which still belongs to the path. An open
// figure is ended without being closed. The summary is recomputed from all records each time, so
// the call can be repeated after more figures are added.
PATHOBJ* Path::Object() {
    if (open_) {
        records_.back().flags |= PD_ENDSUBPATH;
        open_ = false;
    }
    PATHOBJ& object = wrapped_.record;
    object.fl = PO_ALL_INTEGERS;
    object.cCurves = 0;
    for (const PathRecord& r : records_) {
        // The figure's first point draws nothing and is not counted: a starting curve record of
        // four points is 3 / 3 = 1 curve, a starting line record of three points is two lines.
        const size_t points = r.points.size() - ((r.flags & PD_BEGINSUBPATH) ? 1 : 0);
        if (IsBezierPiece(r)) object.fl |= PO_BEZIERS;
        object.cCurves += static_cast<ULONG>(IsBezierPiece(r) ? points / 3 : points);
        for (const POINTFIX& p : r.points) {
            // The low four bits are the fraction, and the OR tests both coordinates at once. For
            // (16, 24) the result is 8, so this one point clears the flag for the whole path.
            if ((p.x | p.y) & 0xF) object.fl &= ~static_cast<FLONG>(PO_ALL_INTEGERS);
        }
    }
    return &object;
}

// Control points count too, so the box encloses each curve but may be larger than it. The edges
// are the extreme coordinates themselves, not exclusive limits.
RECTFX Path::Bounds() const {
    RECTFX box{std::numeric_limits<FIX>::max(), std::numeric_limits<FIX>::max(),
               std::numeric_limits<FIX>::min(), std::numeric_limits<FIX>::min()};
    bool any = false;
    for (const PathRecord& r : records_) {
        for (const POINTFIX& p : r.points) {
            box.xLeft = std::min(box.xLeft, p.x);
            box.yTop = std::min(box.yTop, p.y);
            box.xRight = std::max(box.xRight, p.x);
            box.yBottom = std::max(box.yBottom, p.y);
            any = true;
        }
    }
    // With no points the box is still inside out, from the largest value to the smallest, so an
    // empty rectangle replaces it.
    return any ? box : RECTFX{};
}

Clip::Clip() {
    wrapped_.owner = this;
    wrapped_.record.iUniq = NextUniq();
}

std::unique_ptr<Clip> Clip::Trivial(RECTL surfaceBounds) {
    std::unique_ptr<Clip> clip(new Clip);
    CLIPOBJ& object = clip->wrapped_.record;
    object.rclBounds = surfaceBounds;
    object.iDComplexity = DC_TRIVIAL;
    object.iFComplexity = FC_RECT;
    object.iMode = TC_RECTANGLES;
    return clip;
}

// Differs from a trivial clip only in iDComplexity, which tells the driver that it has to clip to
// rclBounds.
std::unique_ptr<Clip> Clip::Rectangle(RECTL rectangle) {
    std::unique_ptr<Clip> clip = Trivial(rectangle);
    clip->wrapped_.record.iDComplexity = DC_RECT;
    return clip;
}

// Takes the path over and computes the clip's bounds from it; a null path gives a null clip.
std::unique_ptr<Clip> Clip::FromPath(std::unique_ptr<Path> path, RECTL surfaceBounds) {
    if (!path) return nullptr;
    // Called for its effect, not its result: it ends the open figure and fills the summary before
    // the path is stored and later copied by CLIPOBJ_ppoGetPath.
    path->Object();
    const RECTFX box = path->Bounds();
    std::unique_ptr<Clip> clip(new Clip);
    CLIPOBJ& object = clip->wrapped_.record;
    // The path's pixels, within the surface: bounds are exclusive on the right and bottom.
    object.rclBounds.left = std::max(surfaceBounds.left, FloorPixel(box.xLeft));
    object.rclBounds.top = std::max(surfaceBounds.top, FloorPixel(box.yTop));
    // The added 1 makes the limit exclusive: an xRight of 32 is pixel 2, so right becomes 3 and
    // pixel 2 stays inside.
    object.rclBounds.right = std::min(surfaceBounds.right, CeilPixel(box.xRight) + 1);
    object.rclBounds.bottom = std::min(surfaceBounds.bottom, CeilPixel(box.yBottom) + 1);
    // A path wholly off the surface would leave the rectangle inside out: left 200 with right cut
    // to 100. Raising right to 200 makes it empty instead.
    object.rclBounds.right = std::max(object.rclBounds.right, object.rclBounds.left);
    object.rclBounds.bottom = std::max(object.rclBounds.bottom, object.rclBounds.top);
    object.iDComplexity = DC_COMPLEX;
    object.iFComplexity = FC_COMPLEX;
    object.iMode = TC_PATHOBJ;
    clip->path_ = std::move(path);
    return clip;
}

// Copies the records only; the new Path has its own owner pointer, and Object() rebuilds its
// summary. The source must have been finished by Object() first, as in Clip::FromPath, or its last
// figure lacks PD_ENDSUBPATH in the copy.
std::unique_ptr<Path> Path::Copy() const {
    auto copy = std::make_unique<Path>();
    copy->records_ = records_;
    copy->Object();
    return copy;
}

Brush::Brush(ULONG deviceColour) {
    wrapped_.owner = this;
    wrapped_.record.iSolidColor = deviceColour;
}

Brush::Brush(ULONG deviceColour, ULONG rgb) : Brush(deviceColour) {
    // 0xFFFFFFFF in iSolidColor means the brush is not a solid colour, so rgb_ keeps its default
    // then. For a solid brush only the low 24 bits are kept.
    if (deviceColour != 0xFFFFFFFF) rgb_ = rgb & 0xFFFFFF;
}

void* Brush::AllocRealization(ULONG bytes) {
    if (bytes == 0) return nullptr;
    // Each call starts with zeroed bytes and may move the buffer, which ends the life of the
    // pointer returned before. A request for 0 bytes returns earlier and leaves the old block
    // alone.
    realization_.assign(bytes, 0);
    return realization_.data();
}

Xlate::Xlate() {
    wrapped_.owner = this;
    wrapped_.record.iUniq = NextUniq();
}

std::unique_ptr<Xlate> Xlate::Trivial() {
    std::unique_ptr<Xlate> xlate(new Xlate);
    xlate->wrapped_.record.flXlate = XO_TRIVIAL;
    return xlate;
}

std::unique_ptr<Xlate> Xlate::Table(std::vector<ULONG> deviceColours) {
    std::unique_ptr<Xlate> xlate(new Xlate);
    // The table moves into the object first, because cEntries and pulXlate below describe the
    // member's storage. Resizing table_ later would leave pulXlate dangling.
    xlate->table_ = std::move(deviceColours);
    XLATEOBJ& object = xlate->wrapped_.record;
    object.flXlate = XO_TABLE;
    object.iSrcType = PAL_INDEXED;
    object.cEntries = static_cast<ULONG>(xlate->table_.size());
    object.pulXlate = xlate->table_.data();
    return xlate;
}

// The caller's masks are read only for a PAL_BITFIELDS source; for other types they follow from
// the type itself.
std::unique_ptr<Xlate> Xlate::Between(USHORT sourceType, USHORT destinationType,
                                      const FLONG (&sourceMasks)[3]) {
    std::unique_ptr<Xlate> xlate(new Xlate);
    XLATEOBJ& object = xlate->wrapped_.record;
    object.flXlate = sourceType == destinationType ? XO_TRIVIAL : 0;
    object.iSrcType = sourceType;
    object.iDstType = destinationType;
    if (sourceType == PAL_BITFIELDS)
        std::copy(std::begin(sourceMasks), std::end(sourceMasks), xlate->sourceMasks_);
    else
        LayoutMasks(sourceType, xlate->sourceMasks_);
    return xlate;
}

// Order is red, green, blue. Types other than PAL_BGR and PAL_RGB leave all three at zero, which
// XLATEOBJ_cGetPalette takes as having no masks.
void LayoutMasks(USHORT type, FLONG (&masks)[3]) {
    masks[0] = masks[1] = masks[2] = 0;
    if (type == PAL_BGR) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (type == PAL_RGB) masks[0] = 0xFF, masks[1] = 0xFF00, masks[2] = 0xFF0000;
}

Bitmap::Bitmap() {
    wrapped_.owner = this;
}

size_t Bitmap::RowBytes(LONG width, ULONG format) {
    const int bits = BitsPerPixel(format);
    if (bits == 0 || width <= 0) return 0;
    // Rounds up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2, and 3 pixels at 4 bits
    // also give 2.
    return (static_cast<size_t>(width) * bits + 7) / 8;
}

// Packs rows, the top one first, into one block. Each row must have exactly RowBytes bytes; an
// unknown format, no rows or a row of another length gives null.
std::unique_ptr<Bitmap> Bitmap::FromRows(LONG width, ULONG format,
                                         const std::vector<std::vector<BYTE>>& rows) {
    const size_t rowBytes = RowBytes(width, format);
    if (rowBytes == 0 || rows.empty() || rows.size() > static_cast<size_t>(LONG_MAX))
        return nullptr;
    // Scan lines start on 4-byte boundaries: 5 bytes of pixels take a stride of 8, and the 3 bytes
    // of padding stay zero from the assign below.
    const size_t stride = (rowBytes + 3) & ~static_cast<size_t>(3);
    // lDelta is a LONG and cjBits a ULONG, so both must hold their values. Dividing the limit by
    // the stride tests the total without forming a product that could overflow.
    if (stride > static_cast<size_t>(LONG_MAX) ||
        rows.size() > std::numeric_limits<ULONG>::max() / stride) {
        return nullptr;
    }
    std::unique_ptr<Bitmap> bitmap(new Bitmap);
    bitmap->bits_.assign(stride * rows.size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].size() != rowBytes) return nullptr;
        std::copy(rows[y].begin(), rows[y].end(), bitmap->bits_.begin() + y * stride);
    }
    SURFOBJ& object = bitmap->wrapped_.record;
    object.sizlBitmap = {width, static_cast<LONG>(rows.size())};
    object.cjBits = static_cast<ULONG>(bitmap->bits_.size());
    // Both pointers refer to bits_, which must not be resized from here on. A top-down bitmap has
    // its first row at the start of the block, so pvScan0 equals pvBits and lDelta is positive.
    object.pvBits = bitmap->bits_.data();
    object.pvScan0 = bitmap->bits_.data();
    object.lDelta = static_cast<LONG>(stride);
    object.iUniq = NextUniq();
    object.iBitmapFormat = format;
    object.iType = STYPE_BITMAP;
    object.fjBitmap = BMF_TOPDOWN;
    return bitmap;
}

Transform::Transform(FLOATL scale) : m11(scale), m22(scale) {
    wrapped_.owner = this;
}

Font::Font(LONG height, LONG dpi) : height_(height) {
    wrapped_.owner = this;
    FONTOBJ& object = wrapped_.record;
    object.iUniq = NextUniq();
    object.sizLogResPpi = {dpi, dpi};
    // The height in points, rounded to nearest: 50 pixels at 300 dpi give (3600 + 150) / 300 = 12.
    // A dpi of 0 or less gives 0 instead of a division by zero.
    object.ulStyleSize =
        dpi > 0 ? static_cast<ULONG>((static_cast<int64_t>(height) * 72 + dpi / 2) / dpi) : 0;
}

void Font::SetUnitsPerEm(LONG units) {
    // A height of 64 pixels over 2048 units gives 0.03125 pixels per unit. Unknown units keep a
    // scale of 1.
    const FLOATL scale = units > 0 ? static_cast<FLOATL>(height_) / static_cast<FLOATL>(units) : 1;
    transform_.m11 = transform_.m22 = scale;
}

std::unique_ptr<Font> Font::Device(ULONG face, LONG height, LONG dpi) {
    std::unique_ptr<Font> font(new Font(height, dpi));
    font->wrapped_.record.iFace = face;
    font->wrapped_.record.flFontType = FO_TYPE_DEVICE;
    return font;
}

std::unique_ptr<Font> Font::TrueType(std::u16string family, LONG height, LONG dpi) {
    std::unique_ptr<Font> font(new Font(height, dpi));
    FONTOBJ& object = font->wrapped_.record;
    object.flFontType = FO_TYPE_TRUETYPE;
    object.iTTUniq = object.iUniq;
    object.iFile = object.iUniq;  // a font file of the engine's own, named by its number
    font->family_ = std::move(family);
    return font;
}

// Needs flFontType to hold the font's type already, as the simulation bits are added to it with
// OR.
void Font::ApplyStyle(const FontStyle& style, LONG units, bool faceBold, bool faceItalic) {
    FONTOBJ& object = wrapped_.record;
    // Emboldening or slanting is asked of the driver only when the face does not have the style
    // itself; otherwise a bold face would be made bold twice.
    if (style.bold && !faceBold) object.flFontType |= FO_SIM_BOLD;
    if (style.italic && !faceItalic) object.flFontType |= FO_SIM_ITALIC;
    // Notional units to device pixels, y down: the x axis along the baseline, turned by the
    // angle and stretched by the width factor; the y axis sheared, then turned.
    const double s = units > 0 ? static_cast<double>(height_) / units : 1;
    // A right angle turns exactly: cos(pi/2) in doubles is 6e-17, not 0, and the driver's
    // angle, truncated to whole degrees, would read 89 and a shear from it.
    double c = 0, n = 0;
    // Angles are in tenths of a degree, and the double remainder brings negative ones into range:
    // -900 becomes 2700, and 4500 becomes 900.
    switch (((style.angle % 3600) + 3600) % 3600) {
        case 0:
            c = 1;
            break;
        case 900:
            n = 1;
            break;
        case 1800:
            c = -1;
            break;
        case 2700:
            n = -1;
            break;
        default: {
            const double a = style.angle * 3.14159265358979323846 / 1800.0;
            c = std::cos(a), n = std::sin(a);
        }
    }
    const double k = style.shear;
    // At angle 0 without shear this is s * scaleX and s on the diagonal. At 900, with c 0 and n 1,
    // m12 is -s * scaleX: the baseline runs up the page, as y grows downwards. A shear of 0.2 at
    // angle 0 makes m21 -0.2 * s.
    transform_.m11 = static_cast<FLOATL>(s * style.scaleX * c);
    transform_.m12 = static_cast<FLOATL>(-s * style.scaleX * n);
    transform_.m21 = static_cast<FLOATL>(s * (n - k * c));
    transform_.m22 = static_cast<FLOATL>(s * (c + k * n));
}

// Builds a font over a loaded face, which it shares with other holders. No face or a height of 0
// or less gives null.
std::unique_ptr<Font> Font::OfFace(std::shared_ptr<FaceFont> face, LONG height, LONG dpi,
                                   const FontStyle& style, const std::u16string& servedAs) {
    if (!face || height <= 0) return nullptr;
    std::unique_ptr<Font> font(new Font(height, dpi));
    FONTOBJ& object = font->wrapped_.record;
    // A raster face gets no TrueType identity: iTTUniq and iFile are filled only in the other
    // branch.
    if (style.raster) {
        object.flFontType = FO_TYPE_RASTER;
    } else {
        object.flFontType = FO_TYPE_TRUETYPE;
        object.iTTUniq = object.iUniq;
        object.iFile = object.iUniq;
    }
    font->metrics_ = face->MetricsAs(servedAs);
    font->ApplyStyle(style, face->UnitsPerEm(), face->Bold(), face->Italic());
    // The move comes last because the metrics, units and style flags above are read through face,
    // which is empty afterwards.
    font->face_ = std::move(face);
    return font;
}

// Lays out a run whose glyph positions are already known. There must be one handle and one
// position for each UTF-16 unit of the text; unequal counts or an empty text give null.
std::unique_ptr<Text> Text::Place(std::u16string text, std::vector<HGLYPH> handles,
                                  std::vector<POINTL> positions, FLONG accel, ULONG charInc,
                                  RECTL background, size_t batch) {
    if (text.empty() || handles.size() != text.size() || positions.size() != handles.size())
        return nullptr;
    std::unique_ptr<Text> run(new Text);
    run->text_ = std::move(text);
    run->glyphs_.resize(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        run->glyphs_[i].hg = handles[i];
        run->glyphs_[i].ptl = positions[i];
    }
    // A batch counts only when it splits the run: of 10 glyphs, a batch of 4 is kept, while 10 or
    // more becomes 0. With a batch, pgp below is null, which tells the driver to fetch the glyphs
    // by enumeration.
    run->batch_ = batch > 0 && batch < handles.size() ? batch : 0;
    STROBJ& object = run->wrapped_.record;
    object.cGlyphs = static_cast<ULONG>(handles.size());
    object.flAccel = accel;
    object.ulCharInc = charInc;
    object.rclBkGround = background;
    object.pgp = run->batch_ ? nullptr : run->glyphs_.data();
    // Points into the run's own text_, as pgp does into glyphs_, so neither may change while a
    // driver holds the record.
    object.pwszOrg = run->text_.data();
    return run;
}

Text::Text() {
    wrapped_.owner = this;
}

// The fixed-pitch form: it repeats one advance for each glyph, lets the general form do the
// layout, then records the common advance in ulCharInc.
std::unique_ptr<Text> Text::Build(std::u16string text, std::vector<HGLYPH> handles, POINTL origin,
                                  LONG advance, LONG height) {
    // Built before the call below, since handles is moved away there and its size would be lost.
    const std::vector<LONG> advances(handles.size(), advance);
    auto run = Build(std::move(text), std::move(handles), origin, advances, height);
    if (run) run->wrapped_.record.ulCharInc = advance > 0 ? static_cast<ULONG>(advance) : 0;
    return run;
}

std::unique_ptr<Text> Text::Build(std::u16string text, std::vector<HGLYPH> handles, POINTL origin,
                                  const std::vector<LONG>& advances, LONG height) {
    if (text.empty() || handles.size() != text.size() || advances.size() != handles.size())
        return nullptr;
    std::unique_ptr<Text> run(new Text);
    run->text_ = std::move(text);
    run->glyphs_.resize(handles.size());
    // The pen position is summed in 64 bits and narrowed only when stored. From x 100 with
    // advances 10 and 12 the glyphs stand at 100 and 110, and the background ends at 122.
    int64_t x = origin.x;
    for (size_t i = 0; i < handles.size(); ++i) {
        run->glyphs_[i].hg = handles[i];
        run->glyphs_[i].ptl = {static_cast<LONG>(x), origin.y};
        x += advances[i];
    }
    STROBJ& object = run->wrapped_.record;
    object.cGlyphs = static_cast<ULONG>(handles.size());
    object.flAccel = SO_HORIZONTAL;
    object.ulCharInc = 0;  // glyphs of their own widths
    // The baseline is the bottom of the box; one em above it is its top.
    object.rclBkGround = {origin.x, origin.y - height, static_cast<LONG>(x), origin.y};
    object.pgp = run->glyphs_.data();
    object.pwszOrg = run->text_.data();
    return run;
}

// Packs 8-bit channels the way the palette's mode lays them out, or finds the nearest entry of an
// indexed one. An unknown mode gives 0.
ULONG DeviceColour(const PaletteInfo& palette, BYTE red, BYTE green, BYTE blue) {
    switch (palette.mode) {
        case PAL_BGR:
            return static_cast<ULONG>(red) << 16 | static_cast<ULONG>(green) << 8 | blue;
        case PAL_RGB:
            return static_cast<ULONG>(blue) << 16 | static_cast<ULONG>(green) << 8 | red;
        case PAL_BITFIELDS: {
            // Each channel scaled into its mask, the top bits of the channel kept.
            auto place = [](BYTE value, FLONG mask) -> ULONG {
                // A channel without a mask contributes nothing; the search for its lowest bit
                // would otherwise never end.
                if (!mask) return 0;
                int shift = 0;
                while (!(mask & (1u << shift)))
                    ++shift;
                int width = 0;
                // The limit of 32 stops the count at the top bit, as a shift by 32 is undefined.
                while (shift + width < 32 && (mask & (1u << (shift + width))))
                    ++width;
                // For mask 0xF800 the width is 5: value 0x80 becomes 16 and lands as 0x8000. A
                // 10-bit mask shifts the other way, so 255 becomes 1020, with the low bits zero.
                const ULONG scaled = width >= 8 ? static_cast<ULONG>(value) << (width - 8)
                                                : static_cast<ULONG>(value) >> (8 - width);
                return (scaled << shift) & mask;
            };
            return place(red, palette.red) | place(green, palette.green) |
                   place(blue, palette.blue);
        }
        case PAL_INDEXED: {
            ULONG best = 0;
            int64_t bestDistance = std::numeric_limits<int64_t>::max();
            for (size_t i = 0; i < palette.colours.size(); ++i) {
                // Entries are stored as PALETTEENTRY: red in the low byte.
                const ULONG c = palette.colours[i];
                // Signed arithmetic matters here, as an entry darker than the colour sought gives
                // a negative difference.
                const int64_t dr = static_cast<int64_t>(c & 0xFF) - red;
                const int64_t dg = static_cast<int64_t>((c >> 8) & 0xFF) - green;
                const int64_t db = static_cast<int64_t>((c >> 16) & 0xFF) - blue;
                const int64_t distance = dr * dr + dg * dg + db * db;
                // The strict comparison keeps the lowest index among equally near or duplicate
                // entries. An empty palette never gets here and yields index 0.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<ULONG>(i);
                }
            }
            return best;
        }
        default:
            return 0;
    }
}

}  // namespace plat::gdi
