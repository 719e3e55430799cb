// Widths come back in 28.4 device units rounded to whole pixels, as the printer places each
// glyph on a whole pixel.
#include "render/font/font_queries.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/font/device_fonts.h"
#include "render/font/glyph_sets.h"

namespace {

// Answers questions about device fonts from the tables it is handed. Questions about a face turn
// its 1-based number into an entry through EntryOf, then read the entry's metrics or, for sizes,
// put font-unit vectors through the font's XFORMOBJ and measure them with Fnt_VectorLength. Glyph
// metrics and advance widths scale the same width by the same 4096-unit base vector, so both give
// a glyph the same advance. The glyph-set question enters the glyph-set section around its lookup,
// as that may build the set. The default font is found by id number, not by face.
constexpr BYTE kShiftJisCharSet = 0x80;
constexpr LONG kWidthScale = 4096;
constexpr ULONG kDeviceMetricsSize = sizeof(FD_DEVICEMETRICS);
static_assert(kDeviceMetricsSize == 124);

// Rounds to the nearest whole pixel but stays in 28.4, halves going up: 24 (1.5 pixels) gives 32,
// 23 gives 16 and -24 gives -16.
LONG Pixels(LONG fix) {
    return (fix + 8) & ~LONG{15};
}

// The division truncates, so half the divisor is added first with the quotient's sign, which
// rounds halves away from zero: -7 * 1 / 2 becomes (-7 - 1) / 2 = -4. A zero divisor gives -1.
LONG MulDivRound(LONG a, LONG b, LONG c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = (product < 0) != (c < 0) ? -(std::llabs(c) / 2) : std::llabs(c) / 2;
    return static_cast<LONG>((product + half) / c);
}

template <class R>
R Refuse(R answer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return answer;
}

// The entry of a face, or null after the error of a bad Pdev or face (`*offered` false then).
DeviceFontEntry* EntryOf(const DeviceFontSet* fonts, ULONG face, bool* offered = nullptr) {
    if (offered) *offered = false;
    if (!fonts || face < 1 || face > fonts->offeredCount) return Refuse<DeviceFontEntry*>(nullptr);
    if (offered) *offered = true;
    // An offered face without an entry is null too, but with no error set; `offered` lets callers
    // tell the two nulls apart.
    return fonts->entries ? fonts->entries[face - 1] : nullptr;
}

bool Apply(XFORMOBJ* transform, ULONG mode, LONG x, LONG y, POINTL* out) {
    POINTL in{x, y};
    return XFORMOBJ_bApplyXform(transform, mode, 1, &in, out) != FALSE;
}

// The width of a code in thousandths of the em, the average width where the font has none.
LONG WidthOf(DeviceFontEntry* entry, HGLYPH glyph) {
    SHORT w = -1;
    // -1 is both the reader's mark for a missing width and the start value, so an entry whose
    // readerOk is false falls back to the average width the same way.
    if (entry->readerOk) w = Fnt_GetCharWidth(&entry->reader, static_cast<WORD>(glyph & 0xFFFF));
    return w == -1 ? Fnt_EntryMetrics(entry)->fwdAveCharWidth : w;
}

POINTE Unit(XFORMOBJ* transform, LONG x, LONG y) {
    POINTL p{};
    Apply(transform, XF_LTOL, x, y, &p);
    const double length = std::sqrt(double{1.0} * p.x * p.x + double{1.0} * p.y * p.y);
    // A vector that the transform shrinks to nothing has no direction, and dividing by its length
    // would not give a usable one.
    if (length == 0) return POINTE{0, 0};
    return POINTE{static_cast<FLOATL>(p.x / length), static_cast<FLOATL>(p.y / length)};
}

// Fills a zeroed local first, so fields that do not apply to the font stay 0, and copies it out at
// the end. `out` must have room for kDeviceMetricsSize bytes, which is also the answer.
LONG MaxExtents(LONG yDpi, const IFIMETRICS* ifi, XFORMOBJ* transform, FD_DEVICEMETRICS* out) {
    FD_DEVICEMETRICS m{};
    const LONG em = ifi->fwdUnitsPerEm;
    m.pteBase = Unit(transform, em, 0);
    m.pteSide = Unit(transform, 0, -em);
    POINTL side{};
    Apply(transform, XF_LTOFX, 0, -em, &side);
    // The em's height in whole pixels: the 28.4 length loses its fraction. At 600 dpi an em of 167
    // pixels is 167 * 72 / 600 = 20 points.
    const LONG e = std::abs(Fnt_VectorLength(side.x, side.y)) >> 4;
    const LONG points = MulDivRound(e, 72, yDpi);
    // The leading is chosen in points and turned into pixels below. The family bits are tested one
    // at a time, so a family with both bits set takes the first branch.
    LONG leading;
    if (ifi->jWinPitchAndFamily & 0x10)
        leading = 2;
    else if (ifi->jWinPitchAndFamily & 0x20)
        leading = points <= 12 ? 2 : points == 13 ? 3 : 4;
    else
        leading = MulDivRound(points, 196, em);
    const RECTL& box = ifi->rclFontBox;
    // What the font box is taller than the em, in pixels. With a box from 1900 to -500, an em of
    // 2048 units and 167 pixels, 352 * 167 / 2048 rounds to 29.
    LONG internal = MulDivRound(box.top - box.bottom - em, e, em);
    if (internal < 0) internal = 0;
    const bool fixed = (ifi->jWinPitchAndFamily & 3) == FIXED_PITCH;
    const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
    if (!fixed && !dbcsFixed) {
        // The internal leading already counts towards the wanted gap, so only the rest is
        // external: 4 points at 600 dpi are 33 pixels, less 29 leaves 4, stored as 64 in 28.4.
        const LONG external = (MulDivRound(leading, yDpi, 72) - internal) * 16;
        m.lNonLinearExtLeading = external < 0 ? 0 : external;
        m.lNonLinearIntLeading = internal * 16;
    }
    POINTL p{};
    Apply(transform, XF_LTOL, ifi->fwdMaxCharInc, 0, &p);
    m.cxMax = static_cast<ULONG>(Fnt_VectorLength(p.x, p.y));
    if (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) m.lD = static_cast<LONG>(m.cxMax);
    // The sign of y does not matter here, as only the length of the result is kept.
    Apply(transform, XF_LTOFX, 0, box.top, &p);
    m.fxMaxAscender = Pixels(Fnt_VectorLength(p.x, p.y));
    LONG depth = std::abs(box.bottom);
    // For a box bottom below the baseline this leaves em - top, so that ascender and descender
    // together span one em: 500 + 2048 - 1900 - 500 = 148. A top above the em would make it
    // negative, hence the clamp.
    if (fixed && !dbcsFixed) depth += em - box.top + box.bottom;
    if (depth < 0) depth = 0;
    Apply(transform, XF_LTOFX, 0, depth, &p);
    m.fxMaxDescender = Pixels(Fnt_VectorLength(p.x, p.y));
    // Font y grows upwards and device y downwards, so positions are negated; the thickness is a
    // plain extent.
    Apply(transform, XF_LTOL, 0, -ifi->fwdUnderscorePosition, &m.ptlUnderline1);
    Apply(transform, XF_LTOL, 0, -ifi->fwdStrikeoutPosition, &m.ptlStrikeOut);
    Apply(transform, XF_LTOL, 0, ifi->fwdUnderscoreSize, &m.ptlULThickness);
    m.ptlSOThickness = m.ptlULThickness;
    std::memcpy(out, &m, sizeof m);
    return static_cast<LONG>(kDeviceMetricsSize);
}

LONG GlyphMetrics(DeviceFontEntry* entry, XFORMOBJ* transform, HGLYPH glyph, GLYPHDATA* data) {
    const IFIMETRICS* ifi = Fnt_EntryMetrics(entry);
    const LONG w = WidthOf(entry, glyph);
    // A length has no sign, so the side of the baseline is put back from `v`. Top and bottom come
    // from the font box, and are thus the same for each glyph of the font.
    auto inkOf = [&](LONG v) {
        POINTL p{};
        Apply(transform, XF_LTOFX, 0, v, &p);
        const LONG length = Fnt_VectorLength(p.x, p.y);
        return Pixels(v < 0 ? -length : length);
    };
    data->fxInkTop = inkOf(ifi->rclFontBox.top);
    data->fxInkBottom = inkOf(ifi->rclFontBox.bottom);
    POINTL base{};
    // A 4096-unit vector keeps fraction bits that a single unit would lose; the shift by 12 takes
    // the factor out again. At half a pixel per unit the length is 32768, and width 501 gives
    // 4008, rounded to 4016, or 251 pixels.
    Apply(transform, XF_LTOFX, kWidthScale, 0, &base);
    const LONG length = Fnt_VectorLength(base.x, base.y);
    data->fxD = data->fxAB = Pixels(static_cast<LONG>((static_cast<long long>(length) * w) >> 12));
    data->fxA = 0;
    data->ptqD.x.u.LowPart = data->ptqD.y.u.LowPart = 0;
    // ptqD is 28.36 fixed point, so its high half is a 28.4 number and the low half stays 0 for
    // whole pixels. Unlike fxD, it keeps the direction of rotated text.
    data->ptqD.x.u.HighPart = Pixels(static_cast<LONG>((static_cast<long long>(base.x) * w) >> 12));
    data->ptqD.y.u.HighPart = Pixels(static_cast<LONG>((static_cast<long long>(base.y) * w) >> 12));
    data->hg = glyph;
    return 0;
}

}  // namespace

LONG Fnt_VectorLength(LONG x, LONG y) {
    long long a = std::llabs(static_cast<long long>(x)), b = std::llabs(static_cast<long long>(y));
    if (a == 0) return static_cast<LONG>(b);
    if (b == 0) return static_cast<LONG>(a);
    if (a < b) std::swap(a, b);
    // The smallest r from a up with r² - a² ≥ b², counted up by squares.
    long long r = a, excess = 0;
    const long long target = b * b;
    // Keeps excess = r² - a², adding (r + 1)² - r² each turn, so no square root is needed. For (3,
    // 4) it starts at 4, reaches 9 in one step and gives 5; (1, 1) gives 2. Starting from the
    // longer side keeps the steps few.
    while (excess < target) {
        excess += 2 * r + 1;
        ++r;
    }
    return static_cast<LONG>(r);
}

PIFIMETRICS Fnt_QueryFont(const DeviceFontSet* fonts, ULONG face, ULONG_PTR* id) {
    if (id) *id = 0;
    DeviceFontEntry* entry = EntryOf(fonts, face);
    return entry ? Fnt_EntryMetrics(entry) : nullptr;
}

PVOID Fnt_QueryFontTree(const DeviceFontSet* fonts, ULONG face, ULONG mode, ULONG_PTR* id) {
    if (id) *id = 0;
    bool offered = false;
    DeviceFontEntry* entry = EntryOf(fonts, face, &offered);
    if (!offered) return nullptr;
    if (mode == QFT_KERNPAIRS) {
        // A font without kerning pairs gives null with no error set, unlike a bad face or mode.
        if (!entry || !entry->kerningOffset) return nullptr;
        return reinterpret_cast<BYTE*>(entry) + entry->kerningOffset;
    }
    if (mode != QFT_GLYPHSET) return Refuse<PVOID>(nullptr);
    if (!entry) return nullptr;
    // The section covers the choice because the Shift-JIS set may be built in this very call. The
    // pointer is used after leaving, so it relies on the set staying in place until the driver is
    // disabled.
    Fnt_EnterGlyphSets();
    FD_GLYPHSET* set = Fnt_EntryMetrics(entry)->jWinCharSet == kShiftJisCharSet
                           ? Fnt_ShiftJisGlyphSet()
                           : Fnt_SharedGlyphSet();
    Fnt_LeaveGlyphSets();
    return set;
}

LONG Fnt_QueryFontData(const DeviceFontSet* fonts, LONG yDpi, FONTOBJ* font, ULONG mode,
                       HGLYPH glyph, GLYPHDATA* data, PVOID buffer) {
    if (!font) return Refuse<LONG>(0);
    bool offered = false;
    DeviceFontEntry* entry = EntryOf(fonts, font->iFace, &offered);
    if (!offered) return static_cast<LONG>(FD_ERROR);
    XFORMOBJ* transform = FONTOBJ_pxoGetXform(font);
    if (!entry || !transform) return static_cast<LONG>(FD_ERROR);
    if (mode == QFD_GLYPHANDBITMAP) return data ? GlyphMetrics(entry, transform, glyph, data) : 0;
    if (mode == QFD_MAXEXTENTS) {
        // A null buffer asks for the size needed; no metrics are computed.
        if (!buffer) return static_cast<LONG>(kDeviceMetricsSize);
        return MaxExtents(yDpi, Fnt_EntryMetrics(entry), transform,
                          static_cast<FD_DEVICEMETRICS*>(buffer));
    }
    return static_cast<LONG>(FD_ERROR);
}

BOOL Fnt_QueryAdvanceWidths(const DeviceFontSet* fonts, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                            PVOID widths, ULONG count) {
    if (!font || !glyphs || !widths || (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS))
        return Refuse<BOOL>(FALSE);
    bool offered = false;
    DeviceFontEntry* entry = EntryOf(fonts, font->iFace, &offered);
    if (!offered) return FALSE;
    // An empty request succeeds only after the arguments and the face have passed their checks.
    if (count == 0) return TRUE;
    XFORMOBJ* transform = FONTOBJ_pxoGetXform(font);
    POINTL base{};
    if (!entry || !transform || !Apply(transform, XF_LTOFX, kWidthScale, 0, &base)) return FALSE;
    // The transform is applied once for the whole run, as each width only scales this length. Both
    // modes store the same 28.4 values.
    const long long scale = Fnt_VectorLength(base.x, base.y);
    auto* out = static_cast<USHORT*>(widths);
    for (ULONG i = 0; i < count; ++i) {
        const long long w = WidthOf(entry, glyphs[i]);
        out[i] = static_cast<USHORT>(Pixels(static_cast<LONG>((w * scale) >> 12)));
    }
    return TRUE;
}

int Fnt_GetDefaultLogFont(const DeviceFontSet& fonts, WORD fontId, LONG height, DEVINFO* info) {
    if (!info || !fonts.infos) return 0;
    const DeviceFontInfo* found = nullptr;
    // The first usable record with the id wins. Until one is found `info` is left untouched.
    for (DWORD i = 0; i < fonts.recordCount && !found; ++i) {
        const DeviceFontInfo* font = fonts.infos[i];
        if (font && font->usable && font->id == fontId) found = font;
    }
    if (!found) return 0;
    LOGFONTW& lf = info->lfDefaultFont;
    // Clearing first leaves the unset fields 0 and ends a face name shorter than lfFaceName.
    lf = LOGFONTW{};
    std::memcpy(lf.lfFaceName, found->face, sizeof found->face);
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = found->charSet;
    lf.lfPitchAndFamily = found->pitchAndFamily;
    return 1;
}
