// The graphics DDI entry points of vqrender and the DRVFN table GDI takes them from. Every entry
// is the same thin wrapper: entry trace line, one work function, exit trace line with the
// result, which it returns unchanged. The table's order and index numbers are what GDI reads.
#include <windows.h>

#include <type_traits>

#include "core/services/trace_log.h"
#include "render/ddi/ddi_driver.h"
#include "render/ddi/ddi_work.h"
#include "render/document/job_lifecycle.h"
#include "render/escapes/renderer_escapes.h"

// Forwards the graphics DDI calls to the renderer and publishes the table through which GDI finds
// them. GDI looks up DrvEnableDriver by its exported name, and that entry hands g_table to
// Rdr_EnableDriver; from then on the table entries are reached through its pointers. Text output
// goes to Fnt_TextOut, the other drawing calls go to Gfx_ functions, and device, document and font
// queries go to Rdr_ functions. A print job normally runs through enabling a device and its
// surface, starting the document and its pages, drawing, sending each page, ending the document,
// then disabling surface and device.
#define VQ_EXPORT extern "C" __attribute__((visibility("default")))

// Declared ahead of its definition because the two depend on the table in opposite ways: the
// definition at the end needs g_table, while the signature checks below the table already name
// this function.
VQ_EXPORT BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

// Exported by name only and without a row in g_table, like DrvEnableDriver and DrvQueryDriverInfo.
// The lambda captures nothing because the call has no arguments.
VQ_EXPORT void WINAPI DrvDisableDriver(void) {
    vq::TracedExportVoid(u"DrvDisableDriver", [] { Rdr_DisableDriver(); });
}

// Has no row in g_table, since it can be asked without a device or an enabled driver; it must
// therefore keep its exported name to be found.
VQ_EXPORT BOOL WINAPI DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                         PDWORD pcbNeeded) {
    return vq::TracedExport(u"DrvQueryDriverInfo", u"DrvQueryDriverInfo RetValue = %d", FALSE,
                            [&] { return Rdr_QueryDriverInfo(dwMode, pBuffer, cbBuf, pcbNeeded); });
}

// The DHPDEV returned here is the driver's own handle, which GDI passes back as dhpdev in the
// later device, surface and font calls. A null handle tells GDI that the device could not be
// created.
VQ_EXPORT DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                      HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                      ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                      LPWSTR pwszDeviceName, HANDLE hDriver) {
    // A changed "Log" value takes effect at the next device context.
    vq::GuardedExportVoid([] { Trc_ReloadConfig(); });
    // The reload above is a separate call that comes first, so this entry's own trace lines
    // already follow the reloaded setting. The cast on nullptr gives the failure value the entry's
    // return type; a bare nullptr would have the type std::nullptr_t.
    return vq::TracedExport(
        u"DrvEnablePDEV", u"DrvEnablePDEV RetValue = 0x%08X", static_cast<DHPDEV>(nullptr), [&] {
            return Rdr_EnablePdev(pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps,
                                  cjDevInfo, pdi, hdev, pwszDeviceName, hDriver);
        });
}

// Both devices exist during this call: GDI makes the new one first and then lets the driver carry
// over what must outlive the old one, as when an application changes the paper in mid-document.
// Both parameters have the same type, so swapping them would still compile.
VQ_EXPORT BOOL WINAPI DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    return vq::TracedExport(u"DrvResetPDEV", u"DrvResetPDEV RetValue = %d", FALSE,
                            [&] { return Rdr_ResetPdev(dhpdevOld, dhpdevNew); });
}

// Supplies the HDEV that GDI's own services expect, once GDI has finished setting up the device.
// It returns nothing, so this entry cannot refuse the device.
VQ_EXPORT void WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    vq::TracedExportVoid(u"DrvCompletePDEV", [&] { Rdr_CompletePdev(dhpdev, hdev); });
}

// The counterpart of DrvEnablePDEV. The handle must not be used after this call, and a surface
// enabled for the device is disabled before it.
VQ_EXPORT void WINAPI DrvDisablePDEV(DHPDEV dhpdev) {
    vq::TracedExportVoid(u"DrvDisablePDEV", [&] { Rdr_DisablePdev(dhpdev); });
}

// Returns the surface that the later drawing calls reach as a SURFOBJ; a null HSURF means failure.
// It is paired with DrvDisableSurface, which gets the device handle and not the surface.
VQ_EXPORT HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev) {
    return vq::TracedExport(u"DrvEnableSurface", u"DrvEnableSurface RetValue = 0x%08X",
                            static_cast<HSURF>(nullptr), [&] { return Rdr_EnableSurface(dhpdev); });
}

VQ_EXPORT void WINAPI DrvDisableSurface(DHPDEV dhpdev) {
    vq::TracedExportVoid(u"DrvDisableSurface", [&] { Rdr_DisableSurface(dhpdev); });
}

// Comes before the first DrvStartPage of the document. The entries from here to DrvEscape receive
// the surface object instead of the device handle, so the work functions have to get from the
// surface to their device.
VQ_EXPORT BOOL WINAPI DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    return vq::TracedExport(u"DrvStartDoc", u"DrvStartDoc RetValue = %d", FALSE,
                            [&] { return Rdr_StartDoc(pso, pwszDocName, dwJobId); });
}

VQ_EXPORT BOOL WINAPI DrvStartPage(SURFOBJ* pso) {
    return vq::TracedExport(u"DrvStartPage", u"DrvStartPage RetValue = %d", FALSE,
                            [&] { return Rdr_StartPage(pso); });
}

// Closes what DrvStartPage opened: the drawing calls of a page fall between the two. FALSE reports
// that the page failed.
VQ_EXPORT BOOL WINAPI DrvSendPage(SURFOBJ* pso) {
    return vq::TracedExport(u"DrvSendPage", u"DrvSendPage RetValue = %d", FALSE,
                            [&] { return Rdr_SendPage(pso); });
}

// Called for a finished document and for an aborted one alike; the flags in fl tell the two apart,
// so they are passed on untouched.
VQ_EXPORT BOOL WINAPI DrvEndDoc(SURFOBJ* pso, FLONG fl) {
    return vq::TracedExport(u"DrvEndDoc", u"DrvEndDoc RetValue = %d", FALSE,
                            [&] { return Rdr_EndDoc(pso, fl); });
}

// The meaning of the result depends on the escape asked for, and 0 is the DDI's answer for an
// escape that is not supported, which is why 0 is the value given beside the work function.
VQ_EXPORT ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                 PVOID pvOut) {
    return vq::TracedExport(u"DrvEscape", u"DrvEscape RetValue = %ld", ULONG{0},
                            [&] { return Rdr_Escape(pso, iEsc, cjIn, pvIn, cjOut, pvOut); });
}

// This query has no failure result in the DDI, so the value given beside the work function is
// itself a glyph mode, kRdrGlyphMode, instead of a zero or null.
VQ_EXPORT ULONG WINAPI DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    return vq::TracedExport(u"DrvGetGlyphMode", u"DrvGetGlyphMode RetValue = %ld", kRdrGlyphMode,
                            [&] { return Rdr_GetGlyphMode(dhpdev, pfo); });
}

// The three surfaces, the two source points and the brush origin share types with their
// neighbours, so the compiler does not notice swapped arguments. The order here must match
// Gfx_BitBlt parameter by parameter.
VQ_EXPORT BOOL WINAPI DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    return vq::TracedExport(u"DrvBitBlt", u"DrvBitBlt RetValue = %d", FALSE, [&] {
        return Gfx_BitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                          pptlBrush, rop4);
    });
}

VQ_EXPORT BOOL WINAPI DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                    CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                    POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                    POINTL* pptlMask, ULONG iMode) {
    return vq::TracedExport(u"DrvStretchBlt", u"DrvStretchBlt RetValue = %d", FALSE, [&] {
        return Gfx_StretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                              prclSrc, pptlMask, iMode);
    });
}

// Takes the arguments of DrvStretchBlt followed by a brush and a raster operation, and has its own
// work function and its own index in the table.
VQ_EXPORT BOOL WINAPI DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                       CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                       POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                       POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    return vq::TracedExport(u"DrvStretchBltROP", u"DrvStretchBltROP RetValue = %d", FALSE, [&] {
        return Gfx_StretchBltRop(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                 prclSrc, pptlMask, iMode, pbo, rop4);
    });
}

// Has neither mask, brush nor raster operation: it is a plain copy with optional colour
// translation, and pptlSrc is the source point that matches the upper left corner of prclDest.
VQ_EXPORT BOOL WINAPI DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  RECTL* prclDest, POINTL* pptlSrc) {
    return vq::TracedExport(u"DrvCopyBits", u"DrvCopyBits RetValue = %d", FALSE, [&] {
        return Gfx_CopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    });
}

// The one drawing entry that goes to the font code and not to a Gfx_ function. The foreground and
// opaque brushes have the same type, as do the two rectangles, so their order matters.
VQ_EXPORT BOOL WINAPI DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                 RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                 BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    return vq::TracedExport(u"DrvTextOut", u"DrvTextOut RetValue = %d", FALSE, [&] {
        return Fnt_TextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                           mix);
    });
}

VQ_EXPORT BOOL WINAPI DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                    BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                    MIX mix) {
    return vq::TracedExport(u"DrvStrokePath", u"DrvStrokePath RetValue = %d", FALSE, [&] {
        return Gfx_StrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    });
}

VQ_EXPORT BOOL WINAPI DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    return vq::TracedExport(u"DrvFillPath", u"DrvFillPath RetValue = %d", FALSE, [&] {
        return Gfx_FillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    });
}

// Carries two brushes of one type, the stroke brush before the line attributes and the fill brush
// after them. Both share one brush origin, while the mix belongs to the fill.
VQ_EXPORT BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                           BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                           BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                           FLONG flOptions) {
    return vq::TracedExport(
        u"DrvStrokeAndFillPath", u"DrvStrokeAndFillPath RetValue = %d", FALSE, [&] {
            return Gfx_StrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill,
                                         pptlBrushOrg, mixFill, flOptions);
        });
}

// GDI calls this back when a drawing function asks for the realized form of a brush, so it can run
// inside another entry and its trace lines can fall between those of that entry.
VQ_EXPORT BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                      SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch) {
    return vq::TracedExport(u"DrvRealizeBrush", u"DrvRealizeBrush RetValue = %d", FALSE, [&] {
        return Gfx_RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
    });
}

VQ_EXPORT PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                          ULONG_PTR* pid) {
    return vq::TracedExport(u"DrvQueryFont", u"DrvQueryFont RetValue = 0x%08X",
                            static_cast<PIFIMETRICS>(nullptr),
                            [&] { return Rdr_QueryFont(dhpdev, iFile, iFace, pid); });
}

// The result is a count or size, so zero can be a valid answer. Failure is FD_ERROR, all bits set,
// which the cast turns into -1 to fit the signed return type.
VQ_EXPORT LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                                       GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
    return vq::TracedExport(
        u"DrvQueryFontData", u"DrvQueryFontData RetValue = %ld", static_cast<LONG>(FD_ERROR),
        [&] { return Rdr_QueryFontData(dhpdev, pfo, iMode, hg, pgd, pv, cjSize); });
}

VQ_EXPORT PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                        ULONG_PTR* pid) {
    return vq::TracedExport(u"DrvQueryFontTree", u"DrvQueryFontTree RetValue = 0x%08X",
                            static_cast<PVOID>(nullptr),
                            [&] { return Rdr_QueryFontTree(dhpdev, iFile, iFace, iMode, pid); });
}

VQ_EXPORT BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                            PVOID pvWidths, ULONG cGlyphs) {
    return vq::TracedExport(
        u"DrvQueryAdvanceWidths", u"DrvQueryAdvanceWidths RetValue = %d", FALSE,
        [&] { return Rdr_QueryAdvanceWidths(dhpdev, pfo, iMode, phg, pvWidths, cGlyphs); });
}

namespace {

// Drops the entry's real signature, because DRVFN holds one generic pointer type. After this cast
// the compiler can no longer spot a wrong parameter list, so the type checks below the table do
// that.
template <class Entry>
PFN Entry_(Entry entry) {
    return reinterpret_cast<PFN>(entry);
}

// GDI takes the entries by their index; the order is the driver's own.
DRVFN g_table[] = {
    {INDEX_DrvEnablePDEV, Entry_(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry_(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry_(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry_(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry_(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry_(&DrvDisableSurface)},
    {INDEX_DrvBitBlt, Entry_(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry_(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, Entry_(&DrvCopyBits)},
    {INDEX_DrvTextOut, Entry_(&DrvTextOut)},
    {INDEX_DrvQueryFont, Entry_(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry_(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry_(&DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, Entry_(&DrvQueryAdvanceWidths)},
    {INDEX_DrvSendPage, Entry_(&DrvSendPage)},
    {INDEX_DrvStrokePath, Entry_(&DrvStrokePath)},
    {INDEX_DrvFillPath, Entry_(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry_(&DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Entry_(&DrvRealizeBrush)},
    {INDEX_DrvStartPage, Entry_(&DrvStartPage)},
    {INDEX_DrvStartDoc, Entry_(&DrvStartDoc)},
    {INDEX_DrvEscape, Entry_(&DrvEscape)},
    {INDEX_DrvEndDoc, Entry_(&DrvEndDoc)},
    {INDEX_DrvGetGlyphMode, Entry_(&DrvGetGlyphMode)},
    {INDEX_DrvStretchBltROP, Entry_(&DrvStretchBltROP)},
};
// The count is passed to Rdr_EnableDriver separately from the array. A row added or removed
// without changing kRdrEntryCount stops the build here, before GDI could miss a row or read past
// the end.
static_assert(std::size(g_table) == kRdrEntryCount);

// Each entry has the signature GDI calls it with.
static_assert(std::is_same_v<decltype(&DrvEnableDriver), PFN_DrvEnableDriver>);
static_assert(std::is_same_v<decltype(&DrvDisableDriver), PFN_DrvDisableDriver>);
static_assert(std::is_same_v<decltype(&DrvQueryDriverInfo), PFN_DrvQueryDriverInfo>);
// This line and those down to DrvQueryAdvanceWidths cover the functions that have a row in
// g_table. A new row needs a check here too, as a wrong signature would otherwise show only when
// GDI calls through the pointer.
static_assert(std::is_same_v<decltype(&DrvEnablePDEV), PFN_DrvEnablePDEV>);
static_assert(std::is_same_v<decltype(&DrvResetPDEV), PFN_DrvResetPDEV>);
static_assert(std::is_same_v<decltype(&DrvCompletePDEV), PFN_DrvCompletePDEV>);
static_assert(std::is_same_v<decltype(&DrvDisablePDEV), PFN_DrvDisablePDEV>);
static_assert(std::is_same_v<decltype(&DrvEnableSurface), PFN_DrvEnableSurface>);
static_assert(std::is_same_v<decltype(&DrvDisableSurface), PFN_DrvDisableSurface>);
static_assert(std::is_same_v<decltype(&DrvStartDoc), PFN_DrvStartDoc>);
static_assert(std::is_same_v<decltype(&DrvStartPage), PFN_DrvStartPage>);
static_assert(std::is_same_v<decltype(&DrvSendPage), PFN_DrvSendPage>);
static_assert(std::is_same_v<decltype(&DrvEndDoc), PFN_DrvEndDoc>);
static_assert(std::is_same_v<decltype(&DrvEscape), PFN_DrvEscape>);
static_assert(std::is_same_v<decltype(&DrvGetGlyphMode), PFN_DrvGetGlyphMode>);
static_assert(std::is_same_v<decltype(&DrvBitBlt), PFN_DrvBitBlt>);
static_assert(std::is_same_v<decltype(&DrvStretchBlt), PFN_DrvStretchBlt>);
static_assert(std::is_same_v<decltype(&DrvStretchBltROP), PFN_DrvStretchBltROP>);
static_assert(std::is_same_v<decltype(&DrvCopyBits), PFN_DrvCopyBits>);
static_assert(std::is_same_v<decltype(&DrvTextOut), PFN_DrvTextOut>);
static_assert(std::is_same_v<decltype(&DrvStrokePath), PFN_DrvStrokePath>);
static_assert(std::is_same_v<decltype(&DrvFillPath), PFN_DrvFillPath>);
static_assert(std::is_same_v<decltype(&DrvStrokeAndFillPath), PFN_DrvStrokeAndFillPath>);
static_assert(std::is_same_v<decltype(&DrvRealizeBrush), PFN_DrvRealizeBrush>);
static_assert(std::is_same_v<decltype(&DrvQueryFont), PFN_DrvQueryFont>);
static_assert(std::is_same_v<decltype(&DrvQueryFontTree), PFN_DrvQueryFontTree>);
static_assert(std::is_same_v<decltype(&DrvQueryFontData), PFN_DrvQueryFontData>);
static_assert(std::is_same_v<decltype(&DrvQueryAdvanceWidths), PFN_DrvQueryAdvanceWidths>);

}  // namespace

// Defined last so that the finished table is in view. The table has static storage, so a pointer
// to it stays valid after this call for as long as the library is loaded.
VQ_EXPORT BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    return vq::TracedExport(u"DrvEnableDriver", u"DrvEnableDriver RetValue = %d", FALSE, [&] {
        return Rdr_EnableDriver(iEngineVersion, cj, pded, g_table, kRdrEntryCount);
    });
}
