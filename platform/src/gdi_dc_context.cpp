// The window side's device contexts and drawing objects: the table behind their handles, what
// a context selects and keeps (SaveDC), the stock objects, and what the screen answers for its
// capabilities, colours and metrics. The calls that vqplatform serves for every context
// (DeleteDC, DeleteObject, GetObjectW, palettes) reach this table through its extension.
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <variant>

#include "gdi_dc_internal.h"
#include "plat/gdi_bitmaps.h"
#include "plat/gdi_dc.h"
#include "plat/machine.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/kernel_base.h"

namespace plat::dc {
namespace {

using Object = std::variant<Brush, Pen, Font>;

// Handles live apart from vqplatform's contexts (0x01...) and objects (0x02...).
constexpr uintptr_t kFirstObject = 0x03000000;
// Bitmaps, brush and context handles all arrive as plain pointers, so the separate ranges keep an
// id of one kind from matching an entry of another. Both counters start at their base and step by
// kStep.
constexpr uintptr_t kFirstContext = 0x04000000;
constexpr uintptr_t kStep = 4;
constexpr uintptr_t kStockBase = 0x03F00000;      // GetStockObject(i)
constexpr uintptr_t kSysColourBase = 0x03F10000;  // GetSysColorBrush(i)
constexpr uintptr_t kStockBitmap = 0x03F20000;    // a memory context's 1 x 1 monochrome bitmap
// DC_PEN is the highest stock index used here, so the stock handles span kStockCount slots of
// kStep each, including slots for which GetStockObject gives no handle.
constexpr int kStockCount = DC_PEN + 1;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// Guards both maps, both counters and g_dpi. It is recursive because locked calls nest:
// ReadColours holds it while Draw takes it again, and GetDeviceCaps holds it while gdi::IsContext
// may come back through IsOurContext.
std::recursive_mutex g_mutex;
// Keyed by handle value. A printer's context is entered under the handle vqplatform gave out, so
// the keys are not only those counted by g_nextContext.
std::map<uintptr_t, Context> g_contexts;
std::map<uintptr_t, Object> g_objects;
// Ids only go up until Reset, so a handle that has been deleted does not come to mean a newer
// object.
uintptr_t g_nextObject = kFirstObject;
uintptr_t g_nextContext = kFirstContext;
// Kept above zero by SetScreenDpi, since GetDeviceCaps divides by it.
int g_dpi = 96;

// Windows 7's default colours, by COLOR_ index (25 has none).
constexpr COLORREF kSysColours[] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(51, 153, 255),  RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240)};
// GetSysColor, GetSysColorBrush and FindBrush all take their bound from this, so extending the
// table extends the range of valid indexes and brush handles with it.
constexpr int kSysColourCount = static_cast<int>(std::size(kSysColours));

// Metrics at 96 dpi; `scaled` ones grow with the density as Windows scales them.
struct Metric {
    int index;
    int value;
    bool scaled;
};
// GetSystemMetrics searches this by index, so the order is free, and an index that is absent
// answers 0.
constexpr Metric kMetrics[] = {{SM_CXSCREEN, kScreenWidth, false},
                               {SM_CYSCREEN, kScreenHeight, false},
                               {SM_CXVSCROLL, 17, true},
                               {SM_CYHSCROLL, 17, true},
                               {SM_CYCAPTION, 22, true},
                               {SM_CXBORDER, 1, false},
                               {SM_CYBORDER, 1, false},
                               {SM_CXDLGFRAME, 3, false},
                               {SM_CYDLGFRAME, 3, false},
                               {SM_CYVTHUMB, 17, true},
                               {SM_CXHTHUMB, 17, true},
                               {SM_CXICON, 32, true},
                               {SM_CYICON, 32, true},
                               {SM_CXCURSOR, 32, true},
                               {SM_CYCURSOR, 32, true},
                               {SM_CYMENU, 20, true},
                               {SM_CXFULLSCREEN, kScreenWidth, false},
                               {SM_CYFULLSCREEN, kScreenHeight - 62, false},
                               {SM_CYVSCROLL, 17, true},
                               {SM_CXHSCROLL, 17, true},
                               {SM_CXMIN, 132, true},
                               {SM_CYMIN, 38, true},
                               {SM_CXSIZE, 36, true},
                               {SM_CYSIZE, 22, true},
                               {SM_CXFRAME, 8, true},
                               {SM_CYFRAME, 8, true},
                               {SM_CXEDGE, 2, false},
                               {SM_CYEDGE, 2, false},
                               {SM_CXSMICON, 16, true},
                               {SM_CYSMICON, 16, true},
                               {SM_CYSMCAPTION, 22, true},
                               {SM_CXVIRTUALSCREEN, kScreenWidth, false},
                               {SM_CYVIRTUALSCREEN, kScreenHeight, false},
                               {SM_CMONITORS, 1, false}};

// Adding 48, half of 96, rounds to the nearest pixel instead of down. At 144 dpi a value of 17
// gives (2448 + 48) / 96 = 26; at 120 dpi it gives 2088 / 96 = 21. Reads g_dpi, so the caller
// holds the lock.
int Scale(int value) {
    return (value * g_dpi + 48) / 96;
}

// An index that is not a visible brush becomes a null brush. That covers NULL_BRUSH itself and
// also fills the slots of pens and fonts, which FindBrush refuses to hand out.
Brush StockBrush(int index) {
    Brush brush;
    switch (index) {
        case WHITE_BRUSH:
            brush.colour = RGB(255, 255, 255);
            break;
        case LTGRAY_BRUSH:
            brush.colour = RGB(192, 192, 192);
            break;
        case GRAY_BRUSH:
            brush.colour = RGB(128, 128, 128);
            break;
        case DKGRAY_BRUSH:
            brush.colour = RGB(64, 64, 64);
            break;
        case BLACK_BRUSH:
            brush.colour = RGB(0, 0, 0);
            break;
        case DC_BRUSH:
            brush.colour = RGB(255, 255, 255);
            break;
        default:
            brush.style = BS_NULL;
            break;
    }
    return brush;
}

// One range test covers the stock objects, the system colour brushes and the stock bitmap, as
// their three bases follow one another and kStockBitmap is the last value used.
bool IsStock(uintptr_t id) {
    return id >= kStockBase && id <= kStockBitmap;
}

// The handle is computed and nothing is stored: SYSTEM_FONT, index 13, is 0x03F00000 + 13 * 4 =
// 0x03F00034. FindBrush, FindPen and FindFont undo the same sum, so base and step must agree with
// theirs. The index is not checked here.
HGDIOBJ Stock(uintptr_t base, int index) {
    return reinterpret_cast<HGDIOBJ>(base + static_cast<uintptr_t>(index) * kStep);
}

uintptr_t Id(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

// The variant remembers which type was added; the Find functions use it to tell a brush handle
// from a pen or a font handle, since the ids themselves look alike.
template <typename T>
HGDIOBJ AddObject(T object) {
    std::lock_guard lock(g_mutex);
    const uintptr_t id = g_nextObject;
    g_nextObject += kStep;
    g_objects.emplace(id, std::move(object));
    return reinterpret_cast<HGDIOBJ>(id);
}

// The context is moved into the map, which owns it from then on; callers keep only the handle and
// look it up again under the lock.
HDC AddContext(Context context) {
    std::lock_guard lock(g_mutex);
    const uintptr_t id = g_nextContext;
    g_nextContext += kStep;
    g_contexts.emplace(id, std::move(context));
    return reinterpret_cast<HDC>(id);
}

// The selections are real stock handles and not null, so the first SelectObject on a new context
// returns something the caller can select back later.
State FreshState() {
    State state;
    state.brush = static_cast<HBRUSH>(Stock(kStockBase, WHITE_BRUSH));
    state.pen = static_cast<HPEN>(Stock(kStockBase, BLACK_PEN));
    state.font = static_cast<HFONT>(Stock(kStockBase, SYSTEM_FONT));
    return state;
}

gdi::BitmapPixels Pixels(LONG width, LONG height, WORD bitsPixel) {
    gdi::BitmapPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.bitsPixel = bitsPixel;
    // Rows are padded to whole 16-bit words and start out zeroed. One pixel of 1 bit takes (1 +
    // 15) / 16 * 2 = 2 bytes; ten pixels of 24 bits take 255 / 16 * 2 = 30. The width is widened
    // to size_t before multiplying so that large surfaces do not overflow an int.
    pixels.bits.assign(
        (static_cast<size_t>(width) * bitsPixel + 15) / 16 * 2 * static_cast<size_t>(height), 0);
    return pixels;
}

// The answer is the region code that the clip calls return to their callers.
int ClipKind(const Region& region) {
    if (region.Empty()) return NULLREGION;
    // However its rectangles are cut, a region that fills its box is one rectangle.
    return region.SameAs(Region(region.Box())) ? SIMPLEREGION : COMPLEXREGION;
}

// ---- vqplatform's calls on this side's handles ------------------------------------------------

bool IsOurContext(HDC dc) {
    // Called from gdi::IsContext, which has released vqplatform's own lock by then.
    std::lock_guard lock(g_mutex);
    return g_contexts.count(Id(dc)) != 0;
}

// Answers TRUE when the context was wholly ours, and -1 when DeleteDC must go on to its own table.
// A printer's context ends in -1 on purpose, because its handle has an entry on both sides.
int DeleteOurContext(HDC dc) {
    // This copy keeps the printer's part alive after the lock is released, whatever happens to the
    // map entry in the meantime.
    std::shared_ptr<PrinterContext> printer;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_contexts.find(Id(dc));
        if (it == g_contexts.end()) return -1;
        printer = it->second.printer;
        if (!printer) {
            g_contexts.erase(it);
            return TRUE;
        }
    }
    // A printer's context: its driver hears of the deletion while the handle still works;
    // then vqplatform drops its own part of the handle.
    ClosePrinterContext(dc, printer);
    // The entry is erased by handle and not through the earlier iterator, as the map may have
    // changed while the lock was free.
    std::lock_guard lock(g_mutex);
    g_contexts.erase(Id(dc));
    return -1;
}

// As with contexts, -1 tells the caller that the handle is not in this table. TRUE for a stock
// handle changes nothing, so the handle still works afterwards.
int DeleteOurObject(HGDIOBJ object) {
    std::lock_guard lock(g_mutex);
    const uintptr_t id = Id(object);
    if (IsStock(id)) return TRUE;  // stock objects survive deletion
    return g_objects.erase(id) ? TRUE : -1;
}

// Follows GetObject's convention: a null buffer asks for the size needed, a buffer that is too
// small gets 0 and stays untouched, and otherwise the whole record is copied. A larger buffer is
// filled only up to the record's size.
template <typename T>
int CopyOut(const T& record, int size, void* buffer) {
    if (!buffer) return sizeof(T);
    if (size < static_cast<int>(sizeof(T))) return 0;
    std::memcpy(buffer, &record, sizeof(T));
    return sizeof(T);
}

// The handle's type is found by trying each lookup in turn; each gives null for a handle of
// another type, so at most one of them matches. An answer of -1 means the handle belongs to none
// of them, which differs from the 0 of a buffer that is too small.
int GetOurObject(HGDIOBJ object, int size, void* buffer) {
    std::lock_guard lock(g_mutex);
    const uintptr_t id = Id(object);
    // The stock bitmap has no entry in any table, so its description is made up here: one
    // monochrome pixel in a row padded to 2 bytes.
    if (id == kStockBitmap) {
        BITMAP bitmap{};
        bitmap.bmWidth = bitmap.bmHeight = 1;
        bitmap.bmWidthBytes = 2;
        bitmap.bmPlanes = bitmap.bmBitsPixel = 1;
        return CopyOut(bitmap, size, buffer);
    }
    if (const Brush* brush = FindBrush(static_cast<HBRUSH>(object))) {
        LOGBRUSH out{brush->style, brush->colour, static_cast<ULONG_PTR>(brush->hatch)};
        return CopyOut(out, size, buffer);
    }
    if (const Pen* pen = FindPen(static_cast<HPEN>(object))) {
        // LOGPEN carries the width in the x of a POINT; y is left at 0, and CreatePenIndirect
        // likewise reads only x.
        LOGPEN out{static_cast<UINT>(pen->style), {pen->width, 0}, pen->colour};
        return CopyOut(out, size, buffer);
    }
    if (const Font* font = FindFont(static_cast<HFONT>(object))) {
        return CopyOut(font->logFont, size, buffer);
    }
    return -1;
}

HWND WindowOfContext(HDC dc) {
    std::lock_guard lock(g_mutex);
    const Context* context = FindContext(dc);
    // Only contexts with a screen part belong to a window; memory contexts, printers' contexts and
    // those of CreateScreenDC answer null.
    return context && context->screen ? context->screen->window : nullptr;
}

// A printer's context thus answers with its driver's depth and other known contexts with 32, a
// memory context included, whatever bitmap it has selected.
int BitsPixelOfContext(HDC dc) {
    return GetDeviceCaps(dc, BITSPIXEL);
}

// The entries are matched by position, so their order must be that of DcExtension's members. Being
// constexpr, the table exists before any constructor runs, and its address can be handed over
// during static initialisation.
constexpr gdi::DcExtension kExtension{IsOurContext,      DeleteOurContext,   DeleteOurObject,
                                      GetOurObject,      OpenPrinterContext, WindowOfContext,
                                      BitsPixelOfContext};

// Restarting the counters means that handles from before a reset may be given out again. Stock
// objects are not in g_objects and stay valid throughout.
void Reset() {
    std::lock_guard lock(g_mutex);
    g_contexts.clear();
    g_objects.clear();
    g_nextObject = kFirstObject;
    g_nextContext = kFirstContext;
    g_dpi = 96;
}

// Loading this side is what connects it to vqplatform: from construction on, DeleteDC and
// CreateDCW there call through kExtension. The destructor disconnects it first, so that later
// calls do not reach functions whose tables are being torn down. As g_registrar is defined after
// the maps and the mutex, it is built after them and destroyed before them.
struct Registrar {
    Registrar() {
        RegisterReset(Reset);
        gdi::SetDcExtension(&kExtension);
    }
    ~Registrar() {
        gdi::SetDcExtension(nullptr);
        UnregisterReset(Reset);
    }
} g_registrar;

// Any index other than SYSTEM_FONT gets the dialog font. A positive lfHeight is the height of the
// character cell and a negative one that of the characters without internal leading, so 16 and -11
// are measured differently. The zeroed record supplies the end of the face name.
LOGFONTW StockFont(int index) {
    LOGFONTW font{};
    const std::u16string name = index == SYSTEM_FONT ? u"System" : u"MS Shell Dlg";
    std::copy(name.begin(), name.end(), font.lfFaceName);
    font.lfHeight = index == SYSTEM_FONT ? 16 : -11;
    font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
    return font;
}

}  // namespace

// Hold this around FindContext, FindBrush, FindPen and FindFont and for as long as their pointers
// are in use; they do not lock by themselves.
std::recursive_mutex& Lock() {
    return g_mutex;
}

// The handle comes from the caller and not from AddContext, so one HDC is known on both sides and
// the calls here can select objects into it. An entry already under that handle is replaced.
void AddPrinterContext(HDC dc, std::shared_ptr<PrinterContext> printer) {
    Context context;
    // Text is measured on a context's pixels; a printer's are never drawn on.
    context.own = Pixels(1, 1, 32);
    context.state = FreshState();
    context.printer = std::move(printer);
    std::lock_guard lock(g_mutex);
    g_contexts[Id(dc)] = std::move(context);
}

// The pointer goes into the map. Adding other contexts leaves it valid, but deleting this one or a
// reset ends it, so it must not outlive the lock.
Context* FindContext(HDC dc) {
    auto it = g_contexts.find(Id(dc));
    return it == g_contexts.end() ? nullptr : &it->second;
}

// Resolves three kinds of handle: a stock index, a system colour index, or an id in g_objects. The
// modulo test rejects values that fall between two slots. Null comes back for pens, fonts and
// unknown handles, and SelectObject relies on that to sort objects by type.
const Brush* FindBrush(HBRUSH brush) {
    const uintptr_t id = Id(brush);
    if (id >= kStockBase && id < kStockBase + kStockCount * kStep &&
        (id - kStockBase) % kStep == 0) {
        // Built once on first use and never changed, so the pointers into it stay good across
        // Reset.
        static const std::vector<Brush> stock = [] {
            std::vector<Brush> all;
            for (int i = 0; i < kStockCount; ++i)
                all.push_back(StockBrush(i));
            return all;
        }();
        const int index = static_cast<int>((id - kStockBase) / kStep);
        // The slots between NULL_BRUSH and DC_BRUSH belong to pens and fonts. Were they answered
        // with their filler null brush, SelectObject would take a stock pen for a brush.
        return index <= NULL_BRUSH || index == DC_BRUSH ? &stock[static_cast<size_t>(index)]
                                                        : nullptr;
    }
    if (id >= kSysColourBase && id < kSysColourBase + kSysColourCount * kStep &&
        (id - kSysColourBase) % kStep == 0) {
        static const std::vector<Brush> system = [] {
            std::vector<Brush> all(kSysColourCount);
            for (int i = 0; i < kSysColourCount; ++i)
                all[static_cast<size_t>(i)].colour = kSysColours[i];
            return all;
        }();
        return &system[(id - kSysColourBase) / kStep];
    }
    auto it = g_objects.find(id);
    return it == g_objects.end() ? nullptr : std::get_if<Brush>(&it->second);
}

namespace {
Pen StockPen(int style, COLORREF colour) {
    Pen pen;
    pen.style = style;
    pen.colour = colour;
    return pen;
}
}  // namespace

// The stock pens are few and scattered among the indexes, so they are compared one by one and not
// by range. DC_PEN shares the black pen.
const Pen* FindPen(HPEN pen) {
    const uintptr_t id = Id(pen);
    if (id == Id(Stock(kStockBase, WHITE_PEN)) || id == Id(Stock(kStockBase, BLACK_PEN)) ||
        id == Id(Stock(kStockBase, NULL_PEN)) || id == Id(Stock(kStockBase, DC_PEN))) {
        static const Pen white = StockPen(PS_SOLID, RGB(255, 255, 255));
        static const Pen black = StockPen(PS_SOLID, RGB(0, 0, 0));
        static const Pen none = StockPen(PS_NULL, 0);
        if (id == Id(Stock(kStockBase, WHITE_PEN))) return &white;
        if (id == Id(Stock(kStockBase, NULL_PEN))) return &none;
        return &black;
    }
    auto it = g_objects.find(id);
    return it == g_objects.end() ? nullptr : std::get_if<Pen>(&it->second);
}

// The stock fonts are single static objects shared by all contexts, and the pointer is not const,
// so a change made through it is seen wherever that font is selected and also survives Reset.
Font* FindFont(HFONT font) {
    const uintptr_t id = Id(font);
    if (id == Id(Stock(kStockBase, SYSTEM_FONT)) || id == Id(Stock(kStockBase, DEFAULT_GUI_FONT))) {
        static Font system{StockFont(SYSTEM_FONT), nullptr};
        static Font gui{StockFont(DEFAULT_GUI_FONT), nullptr};
        return id == Id(Stock(kStockBase, SYSTEM_FONT)) ? &system : &gui;
    }
    auto it = g_objects.find(id);
    return it == g_objects.end() ? nullptr : std::get_if<Font>(&it->second);
}

// Gives a handle for any index without checking it; GetStockObject is the call that refuses
// unknown ones.
HGDIOBJ StockObject(int object) {
    return Stock(kStockBase, object);
}

// Covers 256 indexes in three runs: 16 VGA colours, a 6 x 6 x 6 cube from 16 to 231, and 24 greys
// from 232. Index 100 is cube entry 84, with levels 2, 2 and 0, giving RGB(102, 102, 0). The greys
// run from 8 to 238 in steps of 10. Callers keep the index below 256, as the grey is cut to a
// byte.
COLORREF StandardColour(unsigned index) {
    static constexpr COLORREF kVga[16] = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    if (index < 16) return kVga[index];
    if (index < 232) {
        const unsigned cube = index - 16;
        const auto level = [](unsigned v) { return static_cast<BYTE>(v * 51); };
        return RGB(level(cube / 36), level(cube / 6 % 6), level(cube % 6));
    }
    const BYTE grey = static_cast<BYTE>(8 + (index - 232) * 10);
    return RGB(grey, grey, grey);
}

// Gives the colour of each pixel value for a surface of this depth. One bit is fixed to black and
// white, and above 8 bits the list is empty, since there the pixels hold their colours themselves.
std::vector<COLORREF> TargetPalette(HDC dc, WORD bitsPixel) {
    if (bitsPixel == 1) return {RGB(0, 0, 0), RGB(255, 255, 255)};
    if (bitsPixel > 8) return {};
    std::vector<COLORREF> colours;
    std::vector<PALETTEENTRY> entries;
    const HPALETTE selected = SelectedPalette(dc);
    // The default palette stands for the screen's standard colours; a logical palette's
    // entries come first, as realising it maps them onto the first values.
    if (selected && GetPaletteEntries(selected, &entries) && entries.size() > 2) {
        for (const PALETTEENTRY& e : entries)
            colours.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
    }
    // The list is made exactly as long as the depth has values. At 8 bits a palette of 20 entries
    // fills values 0 to 19 and the standard colours fill 20 to 255 by their own index; at 4 bits
    // the same palette is cut to its first 16.
    const size_t count = size_t{1} << bitsPixel;
    if (colours.size() > count) colours.resize(count);
    for (size_t i = colours.size(); i < count; ++i)
        colours.push_back(bitsPixel == 4 ? StandardColour(static_cast<unsigned>(i))
                                         : StandardColour(static_cast<unsigned>(i)));
    return colours;
}

// Drops the rectangle and the region together, because Draw looks at each separately and a
// leftover region would still cut the drawing. The clip path is left alone; ExtSelectClipRgn
// clears that itself.
void ClearClip(State& state) {
    state.clipped = false;
    state.clipRegion.reset();
}

// Finds the surface a context draws on and runs the callback once with a canvas over it: the
// window's surface, the selected bitmap, or the context's own pixels. The lock is held throughout,
// so the Context reference stays good inside the callback but must not be kept. False means an
// unknown context or a bitmap that no longer exists, and then the callback has not run.
bool Draw(HDC dc, const std::function<void(Canvas&, Context&)>& draw) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context) return false;
    const State& state = context->state;
    // Shared by the two cases whose surface is a plain pixel buffer starting at 0, 0. The bounds
    // are the buffer cut by the clip rectangle, and the clip region goes along for shapes that a
    // rectangle can't describe.
    const auto run = [&](gdi::BitmapPixels& pixels, std::vector<COLORREF> palette) {
        RECT bounds{0, 0, pixels.width, pixels.height};
        if (state.clipped) {
            const RECT& c = state.clip;
            bounds = {std::max(bounds.left, c.left), std::max(bounds.top, c.top),
                      std::min(bounds.right, c.right), std::min(bounds.bottom, c.bottom)};
        }
        Canvas canvas(&pixels, std::move(palette), bounds, POINT{0, 0},
                      SIZE{pixels.width, pixels.height}, state.clipRegion.get());
        if (state.layout & LAYOUT_RTL) canvas.Mirror(pixels.width - 1);
        draw(canvas, *context);
    };
    if (const auto& screen = context->screen) {
        // Bounds are counted from the context's own corner, and the offset places them on the
        // surface, which the context may share with others.
        RECT bounds{0, 0, screen->extent.cx, screen->extent.cy};
        // What the context may draw on: the part of its window that shows (the update region
        // inside BeginPaint), within any clip region the caller selected.
        Region shape;
        const Region* region = nullptr;
        if (screen->clipped && state.clipRegion) {
            shape = screen->visible;
            shape.Intersect(*state.clipRegion);
            region = &shape;
        } else if (screen->clipped) {
            region = &screen->visible;
        } else if (state.clipRegion) {
            region = state.clipRegion.get();
        }
        if (screen->clipped) {
            // The box of the visible part narrows the bounds as well, so that even before the
            // region is consulted no work is done outside it. An empty part leaves bounds with no
            // area.
            const RECT box = screen->visible.Box();
            bounds = {std::max(bounds.left, box.left), std::max(bounds.top, box.top),
                      std::min(bounds.right, box.right), std::min(bounds.bottom, box.bottom)};
        }
        if (state.clipped) {
            const RECT& c = state.clip;
            bounds = {std::max(bounds.left, c.left), std::max(bounds.top, c.top),
                      std::min(bounds.right, c.right), std::min(bounds.bottom, c.bottom)};
        }
        Canvas canvas(screen->surface.get(), TargetPalette(dc, 32), bounds, screen->offset,
                      screen->extent, region);
        if (state.layout & LAYOUT_RTL) canvas.Mirror(screen->mirror);
        draw(canvas, *context);
        return true;
    }
    const HBITMAP bitmap = context->state.bitmap;
    // A memory context without a selected bitmap draws on its own single monochrome pixel, which
    // plays the part of the stock bitmap. Contexts from CreateScreenDC come this way too, with
    // their full-sized pixels.
    if (!context->memory || !bitmap) {
        run(context->own, TargetPalette(dc, context->own.bitsPixel));
        return true;
    }
    // The palette is read before the table's lock is taken: both live behind that lock.
    WORD bitsPixel = 0;
    // A first visit only fetches the depth, which TargetPalette needs. If the bitmap has gone, the
    // depth stays 0 and the second visit below reports the failure.
    gdi::WithBitmap(bitmap, [&](gdi::BitmapPixels& p) { bitsPixel = p.bitsPixel; });
    // A DIB section's values stand for its own colour table, whatever palette is selected.
    std::vector<COLORREF> palette;
    if (!gdi::DibColours(bitmap, &palette)) palette = TargetPalette(dc, bitsPixel);
    return gdi::WithBitmap(bitmap, [&](gdi::BitmapPixels& p) { run(p, palette); });
}

// The screen part is shared with the caller, so changes made to its visible region or surface
// reach this context at its next Draw.
HDC AddScreenContext(std::shared_ptr<ScreenPart> screen) {
    Context context;
    context.screen = std::move(screen);
    context.state = FreshState();
    return AddContext(std::move(context));
}

// The context goes only if it was made for this window and by the calling thread; anything else,
// including a memory or printer's context, is left in place and answers false.
bool RemoveScreenContext(HDC dc, HWND window) {
    std::lock_guard lock(g_mutex);
    auto it = g_contexts.find(Id(dc));
    if (it == g_contexts.end() || !it->second.screen) return false;
    const ScreenPart& part = *it->second.screen;
    if (part.window != window || part.thread != GetCurrentThreadId()) return false;
    g_contexts.erase(it);
    return true;
}

// Copies a rectangle of pixels row by row, top to bottom. With values given, surfaces of 24 or 32
// bits yield their raw pixel values and *values becomes true; shallower ones yield colours and it
// becomes false. part is cut to the surface and written back, so the caller learns which pixels it
// got, possibly none.
bool ReadColours(HDC dc, int* width, int* height, std::vector<COLORREF>* colours, WORD* bitsPixel,
                 RECT* part, bool* values) {
    // Held from here to the end, so that no other thread sees the context while its clip and
    // layout are set aside.
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context) return false;
    // Reading ignores the clip.
    const State kept = context->state;
    ClearClip(context->state);
    context->state.layout = 0;  // nor the layout: the pixels as they lie
    const bool found = Draw(dc, [&](Canvas& canvas, Context&) {
        *width = canvas.Width();
        *height = canvas.Height();
        if (bitsPixel) *bitsPixel = canvas.BitsPixel();
        RECT read{0, 0, *width, *height};
        if (part) *part = read = Intersect(*part, read);
        // A part wholly outside the surface gives a negative or zero side, which is raised to 0 so
        // that the list is empty and not enormous.
        colours->resize(static_cast<size_t>(std::max<LONG>(read.right - read.left, 0)) *
                        static_cast<size_t>(std::max<LONG>(read.bottom - read.top, 0)));
        COLORREF* out = colours->data();
        // 3 or 4 for the depths read by bytes; 1-bit and 4-bit surfaces give 0, which is why the
        // test for raw values is at least 3.
        const int bytes = canvas.BitsPixel() / 8;
        if (values) *values = bytes >= 3;
        for (int y = read.top; y < read.bottom; ++y) {
            // Rows of 24 or 32 bits are read from their bytes, where the surface holds them whole.
            const BYTE* run = read.left < read.right && canvas.Run(read.right - 1, y)
                                  ? canvas.Run(read.left, y)
                                  : nullptr;
            // Raw values keep the order of memory, lowest byte first: bytes 10, 20, 30 in hex
            // become 0x302010. The fourth byte of a 32-bit pixel is skipped.
            if (run && values) {
                for (int x = read.left; x < read.right; ++x, run += bytes)
                    *out++ = static_cast<COLORREF>(run[0] | run[1] << 8 | run[2] << 16);
                continue;
            }
            // Memory holds blue, green, red, while a COLORREF has red in its lowest byte, so the
            // ends are swapped: bytes 10, 20, 30 in hex become RGB(0x30, 0x20, 0x10).
            if (run) {
                for (int x = read.left; x < read.right; ++x, run += bytes)
                    *out++ = RGB(run[2], run[1], run[0]);
                continue;
            }
            if (values && *values) {
                for (int x = read.left; x < read.right; ++x)
                    *out++ = canvas.Get(x, y);
                continue;
            }
            // The slow path looks up each value through the canvas, which is how palette surfaces
            // turn into colours.
            for (int x = read.left; x < read.right; ++x)
                *out++ = canvas.Colour(canvas.Get(x, y));
        }
    });
    // Restores the state whether or not the surface was found; every path after the change must
    // pass here.
    context->state = kept;
    return found;
}

}  // namespace plat::dc

namespace plat {

// Sides from 1 to 32768 are accepted; others give null. The context owns its pixels and is neither
// a memory nor a window context, so SelectObject takes no bitmap for it.
HDC CreateScreenDC(int width, int height) {
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000) return nullptr;
    dc::Context context;
    context.own = dc::Pixels(width, height, 32);
    context.state = dc::FreshState();
    return dc::AddContext(std::move(context));
}

// The size and the pixels are filled in one locked read, so they belong together. A null picture
// or an unknown context gives false.
bool ReadPicture(HDC dc, Picture* picture) {
    return picture && dc::ReadColours(dc, &picture->width, &picture->height, &picture->pixels);
}

// A density of zero or less goes back to 96. The change shows at once in the scaled metrics and in
// GetDeviceCaps, while existing contexts and their pixels stay as they are.
void SetScreenDpi(int dpi) {
    std::lock_guard lock(dc::g_mutex);
    dc::g_dpi = dpi > 0 ? dpi : 96;
}

int ScreenDpi() {
    std::lock_guard lock(dc::g_mutex);
    return dc::g_dpi;
}

}  // namespace plat

using namespace plat::dc;
using plat::Region;

extern "C" {

// The given context is only checked for existence; null is allowed, and nothing is copied from it.
// The new context starts with a 1 x 1 monochrome surface whatever the other's depth, so callers
// select a bitmap before drawing.
HDC WINAPI CreateCompatibleDC(HDC dc) {
    if (dc && !plat::gdi::IsContext(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Context context;
    context.memory = true;
    context.own = Pixels(1, 1, 1);
    context.state = FreshState();
    return AddContext(std::move(context));
}

// The depth follows what the context draws on: 32 bits in general, but for a memory context that
// of its selected bitmap. A fresh memory context has only the monochrome stock bitmap, so it
// yields a 1-bit bitmap.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    WORD bitsPixel = 32;
    {
        std::lock_guard lock(g_mutex);
        const Context* context = FindContext(dc);
        if (!context && !plat::gdi::IsContext(dc)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (context && context->memory) {
            bitsPixel = 1;
            if (context->state.bitmap)
                plat::gdi::WithBitmap(context->state.bitmap,
                                      [&](plat::gdi::BitmapPixels& p) { bitsPixel = p.bitsPixel; });
        }
    }
    HBITMAP bitmap = plat::gdi::CreateBitmapObject(width, height, bitsPixel);
    if (!bitmap) SetLastError(ERROR_INVALID_PARAMETER);
    return bitmap;
}

// A null bits pointer leaves the new bitmap's pixels as they were created. Otherwise the buffer
// must hold as many bytes as the bitmap stores and have the same row padding, as it is copied in
// one piece.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
    if (planes != 1 || bitsPixel > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP bitmap = plat::gdi::CreateBitmapObject(width, height, static_cast<WORD>(bitsPixel));
    if (!bitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bits)
        plat::gdi::WithBitmap(bitmap, [&](plat::gdi::BitmapPixels& p) {
            std::memcpy(p.bits.data(), bits, p.bits.size());
        });
    return bitmap;
}

// The object's type is not in the handle, so each lookup is tried and the first match decides
// which slot is swapped. The state stores handles and does not own the objects. The previous
// handle is returned for the caller to select back.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    State& state = context->state;
    const auto swap = [](auto& slot, auto value) {
        auto old = slot;
        slot = value;
        return static_cast<HGDIOBJ>(old);
    };
    if (FindBrush(static_cast<HBRUSH>(object)))
        return swap(state.brush, static_cast<HBRUSH>(object));
    if (FindPen(static_cast<HPEN>(object))) return swap(state.pen, static_cast<HPEN>(object));
    if (FindFont(static_cast<HFONT>(object))) return swap(state.font, static_cast<HFONT>(object));
    const bool stockBitmap = Id(object) == kStockBitmap;
    // The empty callback makes WithBitmap a plain test of whether the bitmap exists.
    if (stockBitmap ||
        plat::gdi::WithBitmap(static_cast<HBITMAP>(object), [](plat::gdi::BitmapPixels&) {})) {
        if (!context->memory) return nullptr;  // only memory contexts select bitmaps
        // A null bitmap in the state means the stock bitmap. It is turned into kStockBitmap on the
        // way out and back to null on the way in, so the usual save and restore of the old bitmap
        // works and returns the context to its own pixel.
        HGDIOBJ old = state.bitmap ? static_cast<HGDIOBJ>(state.bitmap)
                                   : reinterpret_cast<HGDIOBJ>(kStockBitmap);
        state.bitmap = stockBitmap ? nullptr : static_cast<HBITMAP>(object);
        // A new surface starts unclipped.
        ClearClip(state);
        return old;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Shows an unselected bitmap as kStockBitmap, just as SelectObject does, so both calls agree on
// what is selected.
HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
    std::lock_guard lock(g_mutex);
    const Context* context = FindContext(dc);
    if (!context) return nullptr;
    switch (type) {
        case OBJ_BRUSH:
            return context->state.brush;
        case OBJ_PEN:
            return context->state.pen;
        case OBJ_FONT:
            return context->state.font;
        case OBJ_BITMAP:
            return context->state.bitmap ? static_cast<HGDIOBJ>(context->state.bitmap)
                                         : reinterpret_cast<HGDIOBJ>(kStockBitmap);
        default:
            return nullptr;
    }
}

// Only indexes that one of the Find functions can resolve get a handle, so a caller does not
// receive one that SelectObject would then reject.
HGDIOBJ WINAPI GetStockObject(int object) {
    const bool known = (object >= WHITE_BRUSH && object <= NULL_PEN) || object == SYSTEM_FONT ||
                       object == DEFAULT_GUI_FONT || object == DC_BRUSH || object == DC_PEN;
    return known ? Stock(kStockBase, object) : nullptr;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    Brush brush;
    brush.colour = colour;
    return static_cast<HBRUSH>(AddObject(brush));
}

// The hatch is checked here once, so a hatched brush in the table has one of the six HS_ patterns.
HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Brush brush;
    brush.style = BS_HATCHED;
    brush.colour = colour;
    brush.hatch = hatch;
    return static_cast<HBRUSH>(AddObject(brush));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
    auto pattern = std::make_shared<Pattern>();
    // Worked out before the bitmap is visited, for the reason given in Draw: palettes and bitmaps
    // sit behind the same lock.
    const std::vector<COLORREF> standard = TargetPalette(nullptr, 8);
    const bool found = plat::gdi::WithBitmap(bitmap, [&](plat::gdi::BitmapPixels& p) {
        Canvas canvas(&p,
                      p.bitsPixel == 1 ? std::vector<COLORREF>{0, 0xFFFFFF}
                                       : (p.bitsPixel <= 8 ? standard : std::vector<COLORREF>{}),
                      RECT{0, 0, p.width, p.height});
        // The brush gets its own copy of the pixels, so the bitmap may be changed or deleted
        // afterwards. Pixel x, y lies at y * width + x.
        pattern->width = p.width;
        pattern->height = p.height;
        pattern->mono = p.bitsPixel == 1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t value = canvas.Get(x, y);
                // A monochrome pattern keeps its bare 0 and 1 and is marked mono, so its colours
                // are still open; deeper patterns are fixed to colours now.
                pattern->values.push_back(pattern->mono ? value : canvas.Colour(value));
            }
    });
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Brush brush;
    brush.style = BS_PATTERN;
    brush.pattern = std::move(pattern);
    return static_cast<HBRUSH>(AddObject(brush));
}

// Each style reuses the call that makes it, along with that call's checks. A null brush is the
// shared stock one and not a new object, so deleting it does no harm. For BS_PATTERN, lbHatch
// carries the bitmap's handle.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(brush->lbColor);
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
        case BS_NULL:
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_PATTERN:
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

// Widths of 0 or less become 1. A PS_DOT pen of width 3 is stored as PS_SOLID with width 3, while
// PS_NULL and PS_INSIDEFRAME keep their style at any width. GetObject later reports the stored
// values, not the requested ones.
HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Pen pen;
    pen.style = style;
    // Styled lines are one pixel wide; a wider styled pen draws solid, as on Windows.
    pen.width = std::max(width, 1);
    if (pen.width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) pen.style = PS_SOLID;
    pen.colour = colour;
    return static_cast<HPEN>(AddObject(pen));
}

// The record is copied as given, so the caller's structure need not outlive the call, and
// GetObject returns the same values.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Font object;
    object.logFont = *font;
    return static_cast<HFONT>(AddObject(object));
}

// Makes a setter and getter pair over one State field. The setter returns the old value so that
// callers can put it back, and both return the failure value for an unknown context, which must
// therefore not be a usable value of the field.
#define VQ_STATE_SETTER(Name, Getter, field, Type, failure) \
    Type WINAPI Name(HDC dc, Type value) {                  \
        std::lock_guard lock(g_mutex);                      \
        Context* context = FindContext(dc);                 \
        if (!context) return failure;                       \
        const Type old = context->state.field;              \
        context->state.field = value;                       \
        return old;                                         \
    }                                                       \
    Type WINAPI Getter(HDC dc) {                            \
        std::lock_guard lock(g_mutex);                      \
        const Context* context = FindContext(dc);           \
        return context ? context->state.field : failure;    \
    }

VQ_STATE_SETTER(SetTextColor, GetTextColor, text, COLORREF, CLR_INVALID)
VQ_STATE_SETTER(SetBkColor, GetBkColor, background, COLORREF, CLR_INVALID)
#undef VQ_STATE_SETTER

int WINAPI SetBkMode(HDC dc, int mode) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    // The old mode is returned. Neither valid mode is 0, so 0 can stand for failure, and a refused
    // mode leaves the state unchanged.
    return std::exchange(context->state.bkMode, mode);
}

int WINAPI GetBkMode(HDC dc) {
    std::lock_guard lock(g_mutex);
    const Context* context = FindContext(dc);
    return context ? context->state.bkMode : 0;
}

int WINAPI SetROP2(HDC dc, int rop2) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    // The raster operations run from 1 to 16, which leaves 0 free to report failure here and in
    // GetROP2.
    if (!context || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(context->state.rop2, rop2);
}

int WINAPI GetROP2(HDC dc) {
    std::lock_guard lock(g_mutex);
    const Context* context = FindContext(dc);
    return context ? context->state.rop2 : 0;
}

UINT WINAPI SetTextAlign(HDC dc, UINT align) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    // An alignment of 0 is valid, so failure needs GDI_ERROR. The flags are stored unchecked.
    if (!context) return GDI_ERROR;
    return std::exchange(context->state.textAlign, align);
}

int WINAPI SetStretchBltMode(HDC dc, int mode) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context || mode < 1 || mode > 4) return 0;
    return std::exchange(context->state.stretchMode, mode);
}

// Saves the whole State, clip, origin, layout and selected handles included, but not the pixels.
// The copy shares its clip region with the live state, so code that changes the clip must build a
// new Region and not alter the old one. Levels count from 1, which keeps 0 for failure.
int WINAPI SaveDC(HDC dc) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context) return 0;
    context->saved.push_back(context->state);
    return static_cast<int>(context->saved.size());
}

// A positive level restores that save and drops the later ones; a negative one counts back
// from the latest.
BOOL WINAPI RestoreDC(HDC dc, int saved) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context) return FALSE;
    const int count = static_cast<int>(context->saved.size());
    // With three saves, -1 gives level 3 and -3 gives level 1; 0 and -4 both come out below 1 and
    // are refused before anything changes.
    const int level = saved < 0 ? count + 1 + saved : saved;
    if (level < 1 || level > count) return FALSE;
    context->state = context->saved[static_cast<size_t>(level - 1)];
    // The restored level is dropped along with the later ones, so the next SaveDC returns this
    // same level again.
    context->saved.resize(static_cast<size_t>(level - 1));
    return TRUE;
}

// The origin is only stored here; calls that take logical coordinates add it themselves, as
// IntersectClipRect does. A clip set earlier is in device coordinates and does not move with it.
BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context) return FALSE;
    if (previous) *previous = context->state.origin;
    context->state.origin = {x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC dc, POINT* origin) {
    std::lock_guard lock(g_mutex);
    const Context* context = FindContext(dc);
    if (!context || !origin) return FALSE;
    *origin = context->state.origin;
    return TRUE;
}

int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context) return 0;
    State& state = context->state;
    // The clip is kept in device coordinates, so the origin is added first. With an origin of 10,
    // 10, the rectangle 0, 0, 50, 50 becomes 10, 10, 60, 60, and an existing clip of 0, 0, 40, 40
    // cuts it to 10, 10, 40, 40.
    RECT r{left + state.origin.x, top + state.origin.y, right + state.origin.x,
           bottom + state.origin.y};
    if (state.clipped) {
        r = {std::max(r.left, state.clip.left), std::max(r.top, state.clip.top),
             std::min(r.right, state.clip.right), std::min(r.bottom, state.clip.bottom)};
    }
    // Rectangles that do not meet come out with right before left; they are collapsed to no width
    // or height, so the stored clip is empty but well formed and still counts as clipped.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    state.clip = r;
    state.clipped = true;
    if (state.clipRegion) {
        // A copy is narrowed, because saved states may share the present region. The clip
        // rectangle then becomes the box of what is left, keeping the two in step for Draw.
        auto narrowed = std::make_shared<Region>(*state.clipRegion);
        narrowed->Intersect(r);
        state.clip = narrowed->Box();
        const int kind = ClipKind(*narrowed);
        state.clipRegion = std::move(narrowed);
        return kind;
    }
    return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

// Combines the given region with the current clip and stores the result as both a region and its
// box. The region is taken in device coordinates, with no origin added. A null region is accepted
// only with RGN_COPY, where it removes the clip.
int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    Region given;
    if (!context || mode < RGN_AND || mode > RGN_COPY ||
        (region && !plat::gdi::RegionOf(region, &given)) || (!region && mode != RGN_COPY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    State& state = context->state;
    if (!region) {
        ClearClip(state);
        state.clipPath.reset();
        return SIMPLEREGION;
    }
    // A printer's driver is given a rectangle or a path as its clip, never a region.
    if (context->printer) return ERROR;
    // The current clip, where none is selected, is the whole surface.
    Region current;
    if (state.clipRegion)
        current = *state.clipRegion;
    else if (state.clipped)
        current = Region(state.clip);
    else
        current = Region(RECT{0, 0, 0x8000, 0x8000});
    auto next = std::make_shared<Region>();
    switch (mode) {
        case RGN_AND:
            *next = current;
            next->Intersect(given);
            break;
        case RGN_OR:
            *next = current;
            next->Add(given);
            break;
        case RGN_XOR: {
            // Exclusive or is made from the other operations: the union of both regions less their
            // overlap, which has to be worked out before the union replaces it.
            Region both = current;
            both.Intersect(given);
            *next = current;
            next->Add(given);
            next->Subtract(both);
            break;
        }
        case RGN_DIFF:
            *next = current;
            next->Subtract(given);
            break;
        default:
            *next = given;
    }
    state.clip = next->Box();
    // Set even when the result is empty, so an empty region shuts off all drawing and is not
    // mistaken for having no clip.
    state.clipped = true;
    const int kind = ClipKind(*next);
    state.clipRegion = std::move(next);
    return kind;
}

int WINAPI SelectClipRgn(HDC dc, HRGN region) {
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

// Bits other than the two supported are dropped without an error, so GetLayout may return less
// than was set. A printer's context refuses any layout.
DWORD WINAPI SetLayout(HDC dc, DWORD layout) {
    std::lock_guard lock(g_mutex);
    Context* context = FindContext(dc);
    if (!context || context->printer) return GDI_ERROR;
    return std::exchange(context->state.layout,
                         layout & (LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED));
}

DWORD WINAPI GetLayout(HDC dc) {
    std::lock_guard lock(g_mutex);
    const Context* context = FindContext(dc);
    return context ? context->state.layout : GDI_ERROR;
}

int WINAPI GetClipBox(HDC dc, RECT* box) {
    int answer = 0;
    // Nothing is drawn; Draw is used for the bounds it works out, so the box matches what real
    // drawing on this context would be held to. The origin is subtracted to give the box in
    // logical coordinates.
    const bool found = Draw(dc, [&](Canvas& canvas, Context& context) {
        const RECT& b = canvas.Bounds();
        *box = {b.left - context.state.origin.x, b.top - context.state.origin.y,
                b.right - context.state.origin.x, b.bottom - context.state.origin.y};
        answer = b.right > b.left && b.bottom > b.top ? 2 : 1;
    });
    return found && box ? answer : 0;
}

// A printer's context answers what its driver described; a context of this side, or
// vqplatform's display context, answers for the screen.
int WINAPI GetDeviceCaps(HDC dc, int index) {
    // Printers are tried first, because their handles are also known to this table and to
    // vqplatform and would otherwise get the screen's answers.
    if (auto printer = FindPrinterContext(dc)) return PrinterDeviceCaps(*printer, index);
    {
        std::lock_guard lock(g_mutex);
        if (!FindContext(dc) && !plat::gdi::IsContext(dc)) return 0;
    }
    const int dpi = plat::ScreenDpi();
    switch (index) {
        case HORZRES:
            return kScreenWidth;
        case VERTRES:
            return kScreenHeight;
        case HORZSIZE:
            // Millimetres from pixels at 25.4 to the inch, kept in whole numbers by scaling both
            // sides by ten: 1280 * 254 / 960 gives 338 at 96 dpi. A higher density makes the
            // reported screen smaller.
            return kScreenWidth * 254 / (dpi * 10);
        case VERTSIZE:
            return kScreenHeight * 254 / (dpi * 10);
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            // The usual answer for devices deeper than 8 bits, where the colours are too many to
            // count.
            return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dpi;
        case SIZEPALETTE:
            return 0;
        case NUMRESERVED:
            return 20;
        default:
            return 0;
    }
}

// An unknown index gives 0, which is also black, so the result does not show the failure;
// GetSysColorBrush does, by returning null.
COLORREF WINAPI GetSysColor(int index) {
    return index >= 0 && index < kSysColourCount ? kSysColours[index] : 0;
}

// The handle is computed from the index and nothing is allocated, so repeated calls return the
// same handle and callers need not delete it.
HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColourCount) return nullptr;
    return static_cast<HBRUSH>(Stock(kSysColourBase, index));
}

int WINAPI GetSystemMetrics(int index) {
    for (const Metric& metric : kMetrics) {
        if (metric.index != index) continue;
        if (!metric.scaled) return metric.value;
        // Only scaled metrics depend on g_dpi, so only they take the lock; the table itself is
        // constant.
        std::lock_guard lock(g_mutex);
        return Scale(metric.value);
    }
    return 0;
}

}  // extern "C"
