// A small rendering library for the driver host's tests: it does what a printer driver does
// towards the engine (a palette, a device surface with hooks, a glyph set) and writes one line
// for every call it gets, with what it read of the engine objects, so a test sees the calls,
// their order and their objects. TestDrv_Configure makes a step fail or drops hooks.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "plat/gdi_objects.h"
#include "plat/machine.h"

// Acts as a printer driver that draws nothing and records everything. DrvEnableDriver hands the
// engine a table of functions; the engine then creates a device, completes it, enables its
// surface, and sends documents, pages and drawing calls, ending with the matching disable calls.
// Each entry formats its arguments into a line of the shared log, which the test reads through
// TestDrv_Log. The settings, page counter and glyph set are globals of the library, shared by all
// devices. The macro gives the exported functions C names that can be looked up in the loaded
// library.
#define TESTDRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Config {
    bool failEnablePdev = false;
    int failStartPage = 0;  // the page number whose start fails; 0: none
    // Handed over when a surface is enabled, so a change has no effect on a surface that already
    // exists.
    FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                  HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
};
Config g_config;
// Grows for as long as the library stays loaded; enabling the driver again does not empty it.
std::vector<std::string> g_log;
// Exists between DrvEnableDriver and DrvDisableDriver. QueryFontTree lends it out and keeps
// ownership.
FD_GLYPHSET* g_glyphs = nullptr;
// Pages started since DrvEnableDriver, counted on across documents.
int g_page = 0;

// The driver's own record of a device, which the engine holds as an opaque handle. The palette and
// the surface are created and deleted here, while `device` is the engine's handle.
struct TestPdev {
    HDEV device = nullptr;
    HPALETTE palette = nullptr;
    HSURF surface = nullptr;
};

// The attribute lets the compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer text is cut at 1023 characters. That also holds for a path or clip text passed in as
    // a string, so tests should keep their paths short.
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

std::string Rect(const RECTL& r) {
    return Format("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
}

std::string Clip(CLIPOBJ* clip) {
    if (!clip) return "clip none";
    std::string text = Format("clip %u %s", clip->iDComplexity, Rect(clip->rclBounds).c_str());
    // Only a complex clip has an outline to report; for the others the bounds say it all.
    if (clip->iDComplexity == DC_COMPLEX) {
        // Gets from the structure the driver interface passes to the engine object that contains
        // it, which knows the path. With no owner or no path the text says "path 0".
        plat::gdi::Clip* owner = plat::gdi::OwnerOf<plat::gdi::Clip>(clip);
        const plat::gdi::Path* path = owner ? owner->ClipPath() : nullptr;
        text += Format(" path %zu", path ? path->Records().size() : size_t{0});
        // Where its outline reaches, in pixels: a region never leaves the surface.
        if (path) {
            const RECTFX reach = path->Bounds();
            text += Format(" reach %d,%d,%d,%d", reach.xLeft >> 4, reach.yTop >> 4,
                           reach.xRight >> 4, reach.yBottom >> 4);
        }
    }
    return text;
}

// Each piece: its flags and points in pixels (28.4 shifted down).
std::string Path(PATHOBJ* path) {
    std::string text = Format("fl %u curves %u:", path->fl, path->cCurves);
    // The shift drops the fraction: a coordinate of 168, which is 10.5 pixels, is logged as 10,
    // and -8 as -1.
    for (const plat::gdi::PathRecord& r : plat::gdi::OwnerOf<plat::gdi::Path>(path)->Records()) {
        text += Format(" [%u", r.flags);
        for (const POINTFIX& p : r.points)
            text += Format(" %d,%d", p.x >> 4, p.y >> 4);
        text += "]";
    }
    return text;
}

std::string Surface(SURFOBJ* so) {
    std::string text = Format("%dx%d format %u delta %d bytes", so->sizlBitmap.cx,
                              so->sizlBitmap.cy, so->iBitmapFormat, so->lDelta);
    const BYTE* bits = static_cast<const BYTE*>(so->pvScan0);
    // The first eight bytes are enough to recognise a test image and keep the line short. A
    // smaller bitmap shows only what it has.
    for (ULONG i = 0; i < so->cjBits && i < 8; ++i)
        text += Format(" %02x", bits[i]);
    return text;
}

std::string Xlate(XLATEOBJ* xlate) {
    std::string text = Format("xlate %u", xlate->flXlate);
    // A translation without a table has no entries, so only its flags are logged.
    for (ULONG i = 0; i < xlate->cEntries; ++i)
        text += Format(" %06x", xlate->pulXlate[i]);
    return text;
}

void Log(std::string line) {
    g_log.push_back(std::move(line));
}

// Has two uses: EnablePDEV asks it whether to fail, and its address fills the table's last entry.
BOOL WINAPI EnablePdevFailsOrNot(void) {
    return !g_config.failEnablePdev;
}

DHPDEV WINAPI EnablePDEV(DEVMODEW* devmode, LPWSTR port, ULONG patterns, HSURF*, ULONG capsSize,
                         ULONG* caps, ULONG infoSize, DEVINFO* info, HDEV device, LPWSTR name,
                         HANDLE printer) {
    // Logged before the failure test, so a refused call shows up too. The printer handle is
    // reduced to 0 or 1 because its value may differ between runs.
    Log(Format("EnablePDEV devmode %d port %s patterns %u caps %u info %u name %s printer %d",
               devmode ? devmode->dmSize + devmode->dmDriverExtra : 0,
               port ? plat::ToUtf8(port).c_str() : "-", patterns, capsSize, infoSize,
               name ? plat::ToUtf8(name).c_str() : "-", printer != nullptr));
    if (!EnablePdevFailsOrNot()) return nullptr;
    auto* gdi = reinterpret_cast<GDIINFO*>(caps);
    *gdi = GDIINFO{};
    // The same 1000 by 800 pixels as the surface made in EnableSurface, so change both together.
    // At 600 dots per inch the page is about 1.67 by 1.33 inches.
    gdi->ulHorzRes = 1000;
    gdi->ulVertRes = 800;
    gdi->ulLogPixelsX = gdi->ulLogPixelsY = 600;
    gdi->cBitsPixel = 24;
    *info = DEVINFO{};
    auto* pdev = new TestPdev;
    pdev->device = device;
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    // The engine uses the palette as the device's default, but the driver still owns it and
    // deletes it in DisablePDEV.
    info->hpalDefault = pdev->palette;
    return pdev;
}

void WINAPI CompletePDEV(DHPDEV pdev, HDEV device) {
    // This is the handle EnableSurface associates its surface with, so the call has to come before
    // that one.
    static_cast<TestPdev*>(pdev)->device = device;
    Log("CompletePDEV");
}

// The surface must be disabled first: DisableSurface still needs the record that is deleted here.
void WINAPI DisablePDEV(DHPDEV handle) {
    auto* pdev = static_cast<TestPdev*>(handle);
    EngDeletePalette(pdev->palette);
    delete pdev;
    Log("DisablePDEV");
}

HSURF WINAPI EnableSurface(DHPDEV handle) {
    auto* pdev = static_cast<TestPdev*>(handle);
    pdev->surface = EngCreateDeviceSurface(pdev, SIZEL{1000, 800}, BMF_24BPP);
    // Ties the surface to the device and tells the engine which drawing calls to send to this
    // library. A call whose bit is missing is left to the engine.
    EngAssociateSurface(pdev->surface, pdev->device, g_config.hooks);
    Log("EnableSurface");
    return pdev->surface;
}

void WINAPI DisableSurface(DHPDEV handle) {
    auto* pdev = static_cast<TestPdev*>(handle);
    EngDeleteSurface(pdev->surface);
    // The record outlives its surface, and a later EnableSurface can fill the field again.
    pdev->surface = nullptr;
    Log("DisableSurface");
}

BOOL WINAPI StartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
    // The last number is 1 when the engine passed a surface that carries a device handle.
    Log(Format("StartDoc %s job %u pdev %d", plat::ToUtf8(name).c_str(), job,
               so && so->dhpdev != nullptr));
    return TRUE;
}

BOOL WINAPI StartPage(SURFOBJ*) {
    // Counted before the comparison, so a failed start uses up its number. With failStartPage 2
    // the first page starts, the second is logged and fails, and the third starts again. As
    // counting begins at 1, the value 0 matches no page.
    ++g_page;
    Log(Format("StartPage %d", g_page));
    return g_page != g_config.failStartPage;
}

BOOL WINAPI SendPage(SURFOBJ*) {
    // Shows the number of the page started last, which lets a test pair the two lines.
    Log(Format("SendPage %d", g_page));
    return TRUE;
}

BOOL WINAPI EndDoc(SURFOBJ*, FLONG flags) {
    Log(Format("EndDoc %u", flags));
    return TRUE;
}

ULONG WINAPI Escape(SURFOBJ*, ULONG code, ULONG inSize, PVOID, ULONG outSize, PVOID) {
    // Each code is answered with 1, including a query whether an escape is supported. The data
    // buffers are neither read nor written.
    Log(Format("Escape 0x%X in %u out %u", code, inSize, outSize));
    return 1;
}

BOOL WINAPI FillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix,
                     FLONG options) {
    // The colour is the brush's solid colour in hexadecimal, and the mode is the fill rule the
    // engine passed.
    Log(Format("FillPath %06x mode %u mix %x %s %s", brush->iSolidColor, options, mix,
               Clip(clip).c_str(), Path(path).c_str()));
    return TRUE;
}

BOOL WINAPI StrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                       POINTL*, LINEATTRS* line, MIX) {
    // The width is a union: a geometric line holds a floating-point number and any other line an
    // integer, so the flag must choose which member is read. The temporary strings live until the
    // whole statement ends, which keeps their c_str() pointers valid.
    Log(Format("StrokePath %06x pen %u %s xform %d %s %s", brush->iSolidColor, line->fl,
               line->fl & LA_GEOMETRIC ? Format("%g", line->elWidth.e).c_str()
                                       : Format("%d", line->elWidth.l).c_str(),
               xform != nullptr, Clip(clip).c_str(), Path(path).c_str()));
    return TRUE;
}

BOOL WINAPI StrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* stroke,
                              LINEATTRS*, BRUSHOBJ* fill, POINTL*, MIX, FLONG options) {
    // The stroke colour comes first, then the fill colour. The clip is not logged here.
    Log(Format("StrokeAndFillPath %06x %06x mode %u %s", stroke->iSolidColor, fill->iSolidColor,
               options, Path(path).c_str()));
    return TRUE;
}

BOOL WINAPI BitBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate,
                   RECTL* target, POINTL* from, POINTL*, BRUSHOBJ*, POINTL*, ROP4 rop) {
    // `from` is the point in the source that lands on the target's top left corner. The source's
    // leading bytes are logged along with it, so a test can tell which image arrived.
    Log(Format("BitBlt %s to %s from %d,%d rop %x %s %s", Surface(source).c_str(),
               Rect(*target).c_str(), from->x, from->y, rop, Xlate(xlate).c_str(),
               Clip(clip).c_str()));
    return TRUE;
}

BOOL WINAPI StretchBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ*, XLATEOBJ* xlate,
                       COLORADJUSTMENT*, POINTL*, RECTL* target, RECTL* from, POINTL*, ULONG mode) {
    // Target and source rectangles are both logged, so the scale can be worked out from the line.
    Log(Format("StretchBlt %s to %s from %s mode %u %s", Surface(source).c_str(),
               Rect(*target).c_str(), Rect(*from).c_str(), mode, Xlate(xlate).c_str()));
    return TRUE;
}

BOOL WINAPI TextOut(SURFOBJ*, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL*, RECTL*,
                    BRUSHOBJ* foreground, BRUSHOBJ*, POINTL*, MIX) {
    std::string line =
        Format("TextOut %06x face %u type %u style %u glyphs %u box %s %s", foreground->iSolidColor,
               font->iFace, font->flFontType, font->ulStyleSize, text->cGlyphs,
               Rect(text->rclBkGround).c_str(), Clip(clip).c_str());
    // Each glyph is appended by a Format call of its own, so a long text is not cut at that
    // function's limit. Glyph 5 at 10,20 adds " 5@10,20".
    for (ULONG i = 0; i < text->cGlyphs; ++i)
        line += Format(" %u@%d,%d", text->pgp[i].hg, text->pgp[i].ptl.x, text->pgp[i].ptl.y);
    Log(line);
    return TRUE;
}

PVOID WINAPI QueryFontTree(DHPDEV, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
    *id = 0;
    Log(Format("QueryFontTree face %u mode %u", face, mode));
    // Only face 1 has a glyph set. Another face or another kind of table gets null, which tells
    // the engine there is none.
    return face == 1 && mode == QFT_GLYPHSET ? g_glyphs : nullptr;
}

// Faces 1 and 2 have an em of 1000 units (face 2 has no glyph set); 'H' advances 40 pixels
// and every other glyph 12.
IFIMETRICS g_metrics = [] {
    IFIMETRICS m{};
    m.cjThis = sizeof m;
    m.fwdUnitsPerEm = 1000;
    return m;
}();

PIFIMETRICS WINAPI QueryFont(DHPDEV, ULONG_PTR, ULONG face, ULONG_PTR* id) {
    *id = 0;
    Log(Format("QueryFont face %u", face));
    // Points at static data, so the engine has nothing to give back. Null says that the face does
    // not exist.
    return face == 1 || face == 2 ? &g_metrics : nullptr;
}

BOOL WINAPI QueryAdvanceWidths(DHPDEV, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                               ULONG count) {
    Log(Format("QueryAdvanceWidths face %u mode %u count %u", font->iFace, mode, count));
    auto* out = static_cast<USHORT*>(widths);
    for (ULONG i = 0; i < count; ++i)
        out[i] = static_cast<USHORT>((glyphs[i] == 'H' ? 40 : 12) * 16);
    // Other faces are refused, whatever was written to the buffer.
    return font->iFace == 1;
}

// The table holds one generic function type, so the cast removes the signature and with it the
// compiler's check. Each function must have exactly the signature its index stands for.
template <class F>
PFN Entry(F f) {
    return reinterpret_cast<PFN>(f);
}

// A new drawing function needs an entry here and, where the interface has one, its hook bit in
// Config as well.
DRVFN g_table[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&EnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DisableSurface)},
    {INDEX_DrvStartDoc, Entry(&StartDoc)},
    {INDEX_DrvStartPage, Entry(&StartPage)},
    {INDEX_DrvSendPage, Entry(&SendPage)},
    {INDEX_DrvEndDoc, Entry(&EndDoc)},
    {INDEX_DrvEscape, Entry(&Escape)},
    {INDEX_DrvFillPath, Entry(&FillPath)},
    {INDEX_DrvStrokePath, Entry(&StrokePath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&StrokeAndFillPath)},
    {INDEX_DrvBitBlt, Entry(&BitBlt)},
    {INDEX_DrvStretchBlt, Entry(&StretchBlt)},
    {INDEX_DrvTextOut, Entry(&TextOut)},
    {INDEX_DrvQueryFont, Entry(&QueryFont)},
    {INDEX_DrvQueryFontTree, Entry(&QueryFontTree)},
    {INDEX_DrvQueryAdvanceWidths, Entry(&QueryAdvanceWidths)},
    {200, Entry(&EnablePdevFailsOrNot)},  // an index the engine does not know
};

}  // namespace

TESTDRV_EXPORT BOOL WINAPI DrvEnableDriver(ULONG version, ULONG size, DRVENABLEDATA* data) {
    Log(Format("EnableDriver 0x%x %u", version, size));
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    // Taken from the table itself, so an added entry is counted without further change.
    data->c = static_cast<ULONG>(std::size(g_table));
    data->pdrvfn = g_table;
    // Covers 256 characters from 0 on, and is ready before the engine can ask for fonts.
    g_glyphs = EngComputeGlyphSet(0, 0, 256);
    g_page = 0;
    return TRUE;
}

TESTDRV_EXPORT void WINAPI DrvDisableDriver(void) {
    GlobalFree(g_glyphs);
    // Cleared so that a late font query gets null and not a freed block.
    g_glyphs = nullptr;
    Log("DisableDriver");
}

TESTDRV_EXPORT const std::vector<std::string>* TestDrv_Log(void) {
    // The live log, not a copy: later driver calls append to it, and references to its lines can
    // become invalid as it grows.
    return &g_log;
}

TESTDRV_EXPORT void TestDrv_Configure(bool failEnablePdev, int failStartPage, FLONG hooks) {
    // Replaces all three settings at once, so a test that changes one must pass the others too.
    // They stay in force until the next call; disabling the driver does not restore the defaults.
    g_config = {failEnablePdev, failStartPage, hooks};
}
