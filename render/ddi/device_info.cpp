// What GDI asks of a Pdev: GDIINFO and DEVINFO, and its device fonts. GDI lays out the
// application's page from these values, so the printable size and offset come from the same
// page geometry the surface is made from; the colour description is fixed for every model. The
// font questions read the Pdev's device-font tables; a handle that is no Pdev gives none, which
// each question refuses.
#include "render/ddi/device_info.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/settings/settings_access.h"
#include "render/ddi/ddi_work.h"
#include "render/device/dma_binding.h"
#include "render/device/page_geometry.h"
#include "render/device/pdev.h"
#include "render/font/font_queries.h"
#include "setting_ids.h"

namespace {

constexpr ULONG kGdiInfoVersion = 0x400;
constexpr ULONG kTextCaps = 0x19F7;
constexpr FLONG kGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                                GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;
// The six bits add up to 0x1 + 0x2 + 0x4 + 0x8 + 0x10 + 0x100 = 0x11F, so adding or dropping a
// capability stops the build until this number changes with it.
static_assert(kGraphicsCaps == 0x11F);
constexpr SHORT kDmColourColour = 2;

std::optional<DeviceFontSet> FontsOf(DHPDEV handle) {
    const auto* pdev = static_cast<Pdev*>(handle);
    if (!Rdr_IsValidPdev(pdev)) return std::nullopt;
    return Rdr_DeviceFontsOf(*pdev);
}

// The pointer leads into the caller's optional. A temporary passed here lives until the end of the
// calling expression, long enough for the font calls below, but a stored pointer would dangle.
const DeviceFontSet* OrNull(const std::optional<DeviceFontSet>& fonts) {
    return fonts ? &*fonts : nullptr;
}

// Values carry four implied decimals: a gamma of 12500 means 1.25, and the white point is x
// 0.3127, y 0.3290.
constexpr COLORINFO kColourInfo = {{6380, 3350, 0},
                                   {2345, 6075, 0},
                                   {1410, 932, 0},
                                   {2000, 2450, 0},
                                   {5210, 2100, 0},
                                   {4750, 5100, 0},
                                   {3127, 3290, 0},
                                   12500,
                                   12500,
                                   12500,
                                   585,
                                   120,
                                   0,
                                   0,
                                   0,
                                   10000};

// Rows must stay in falling order of minimumDpi because the search stops at the first one reached;
// with the 400 row in front, 2400 dpi would get 7 instead of 15.
struct PatternStep {
    LONG minimumDpi;
    ULONG size;
};
// The first row whose resolution is reached; below 180 dpi 3, otherwise 5.
constexpr PatternStep kPatternSteps[] = {{2400, 15}, {1800, 13}, {1200, 11}, {900, 9}, {400, 7}};

}  // namespace

ULONG Rdr_HalftonePatternSize(LONG dpi) {
    for (const PatternStep& step : kPatternSteps)
        if (dpi >= step.minimumDpi) return step.size;
    // 600 dpi finds 7 in the table, while 300 falls through to 5 and 150 to 3. A resolution that
    // could not be read arrives as 0 and gives 3.
    return dpi < 180 ? 3 : 5;
}

// Needs a Pdev whose settings, printer data and logicalResolution are already set. The record is
// built locally and copied out last, so a failed page geometry leaves caps untouched.
int Rdr_FillGdiInfo(Pdev* pdev, ULONG size, ULONG* caps) {
    PageGeometry page{};
    if (!Rdr_GetPageGeometry(pdev, &page, 0)) return 0;
    const LONG dpi = Rdr_GetSettingShort(pdev, setting::kPrintQuality);
    const LONG scale = Rdr_GetSettingShort(pdev, setting::kScale);
    const bool colour = Rdr_GetSettingShort(pdev, setting::kColor) == kDmColourColour;
    GDIINFO info{};
    info.ulVersion = kGdiInfoVersion;
    info.ulTechnology = DT_RASPRINTER;
    // The scale enters the millimetres and the logical resolution, but not the pixel counts, which
    // follow the device resolution alone.
    info.ulHorzSize = static_cast<ULONG>(Rdr_TenthsToMillimetres(page.printableWidth, scale));
    info.ulVertSize = static_cast<ULONG>(Rdr_TenthsToMillimetres(page.printableHeight, scale));
    // Rdr_EnableSurface sizes the surface with the same conversion, so a change here has to be
    // made there too.
    info.ulHorzRes = static_cast<ULONG>(Rdr_TenthsToPixels(page.printableWidth, dpi));
    info.ulVertRes = static_cast<ULONG>(Rdr_TenthsToPixels(page.printableHeight, dpi));
    info.cBitsPixel = colour ? 24 : 1;
    info.cPlanes = 1;
    if (colour) {
        // Only the low byte decides, and only the value 1 reports full colour; either way the
        // depth stays 24 bits.
        const LONG trueColour =
            Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kTrueColor) & 0xFF;
        info.ulNumColors = trueColour == 1 ? 0xFFFFFF : 16;
    } else {
        info.ulNumColors = 2;
    }
    info.ulLogPixelsX = info.ulLogPixelsY = static_cast<ULONG>(pdev->logicalResolution);
    info.flTextCaps = kTextCaps;
    info.ulAspectX = info.ulAspectY = static_cast<ULONG>(dpi);
    // The diagonal is the resolution times the square root of 2 in whole numbers: 600 dpi gives
    // 848.
    info.ulAspectXY = static_cast<ULONG>(dpi * 1414 / 1000);
    info.xStyleStep = info.yStyleStep = 1;
    // A dash unit is about 1/25 inch, 24 pixels at 600 dpi and 12 at 300, so styled lines keep
    // their length on paper at any resolution.
    info.denStyleStep = dpi / 25;
    info.ptlPhysOffset = {Rdr_TenthsToPixels(page.leftOffset, dpi),
                          Rdr_TenthsToPixels(page.topOffset, dpi)};
    info.szlPhysSize = {Rdr_TenthsToPixels(page.paperWidth, dpi),
                        Rdr_TenthsToPixels(page.paperHeight, dpi)};
    info.ciDevice = kColourInfo;
    info.ulHTPatternSize = Rdr_HalftonePatternSize(dpi);
    info.ulHTOutputFormat = colour && Rdr_GetSettingShort(pdev, setting::kColorMode) != 1
                                ? HT_FORMAT_4BPP
                                : HT_FORMAT_1BPP;
    info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    // A caller with a shorter buffer gets the leading part of the record; bytes beyond the record
    // are left as they were.
    if (caps) std::memcpy(caps, &info, std::min<size_t>(size, sizeof info));
    return 1;
}

int Rdr_FillDevInfo(Pdev* pdev, ULONG size, DEVINFO* out) {
    DEVINFO info{};
    info.flGraphicsCaps = kGraphicsCaps;
    // A failed read also yields 0, so journalling is then switched off as well.
    if (Rdr_GetSettingInt(pdev, setting::kEmfSpooling) == 0)
        info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
    const bool noDeviceFonts =
        Rdr_GetSettingShort(pdev, setting::kTrueTypeHandling) == 1 ||
        Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kNoDeviceFonts) == 1;
    // Only the count told to GDI drops to 0. The Pdev keeps its tables, and the default font below
    // still depends on offeredFontCount.
    info.cFonts = noDeviceFonts ? 0 : pdev->offeredFontCount;
    // GDI takes the default font by name, so a Pdev offering fonts must be able to name it.
    if (pdev->offeredFontCount) {
        const WORD fontId = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kDefaultFontId));
        // 600 dpi and a size of 120 give -100. The negative sign asks for a character height, not
        // a cell height, as in any LOGFONT.
        const LONG height = Rdr_GetSettingShort(pdev, setting::kPrintQuality) *
                            Rdr_GetSettingShort(pdev, setting::kDefaultFontSize) / -720;
        if (!Fnt_GetDefaultLogFont(Rdr_DeviceFontsOf(*pdev), fontId, height, &info)) return 0;
    }
    info.iDitherFormat = BMF_24BPP;
    // Deleting the previous palette first lets this be called again without a leak. The Pdev owns
    // the new one, and Rdr_DisablePdev deletes it.
    if (pdev->palette) EngDeletePalette(pdev->palette);
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    if (!pdev->palette) return 0;
    info.hpalDefault = pdev->palette;
    if (out) std::memcpy(out, &info, std::min<size_t>(size, sizeof info));
    return 1;
}

DeviceFontSet Rdr_DeviceFontsOf(const Pdev& pdev) {
    return {pdev.offeredFontCount, pdev.fontEntries, pdev.fontRecordCount, pdev.fontInfos};
}

// GDI's file identifier, the unnamed argument, is ignored: a Pdev has a single set of device
// fonts, and the face alone selects within it.
PIFIMETRICS Rdr_QueryFont(DHPDEV pdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
    return Fnt_QueryFont(OrNull(FontsOf(pdev)), face, id);
}

PVOID Rdr_QueryFontTree(DHPDEV pdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
    return Fnt_QueryFontTree(OrNull(FontsOf(pdev)), face, mode, id);
}

LONG Rdr_QueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                       PVOID buffer, ULONG) {
    // Held in a local because the set is both tested for the resolution and pointed to in the call
    // that follows.
    const std::optional<DeviceFontSet> fonts = FontsOf(pdev);
    // Only the extents are measured at the resolution, which is read for them alone.
    const LONG yDpi = fonts && mode == QFD_MAXEXTENTS && buffer
                          ? Rdr_GetSettingShort(static_cast<Pdev*>(pdev), setting::kYResolution)
                          : 0;
    return Fnt_QueryFontData(OrNull(fonts), yDpi, font, mode, glyph, data, buffer);
}

BOOL Rdr_QueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count) {
    return Fnt_QueryAdvanceWidths(OrNull(FontsOf(pdev)), font, mode, glyphs, widths, count);
}
