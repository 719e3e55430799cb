// What the window side's device-context files share: the contexts and the brushes, pens and
// fonts behind their handles, one lock over them all, and the pixel canvas every drawing call
// works through. Bitmaps live in vqplatform's object table (plat/gdi_dc_link.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gdi_rect.h"
#include "plat/gdi_dc_link.h"
#include "plat/regions.h"
#include "win/gdi_dc.h"

namespace plat::ddi {
struct DrawCall;
struct ClipData;
}  // namespace plat::ddi

namespace plat::dc {

struct PrinterContext;  // gdi_dc_printer.cpp

// A brush's pattern, taken when the brush is made: monochrome values are 0 or 1, colour
// values COLORREFs.
struct Pattern {
    int width = 0, height = 0;
    bool mono = false;
    std::vector<uint32_t> values;
};

struct Brush {
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    std::shared_ptr<const Pattern> pattern;
};
struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    // ExtCreatePen's: the ends and joins of a geometric pen, and user-styled dashes (in style
    // units for a cosmetic pen, in pixels for a geometric one). Only a printer's driver draws
    // them; the window side draws such a pen solid.
    DWORD endCap = 0;  // PS_ENDCAP_*
    DWORD join = 0;    // PS_JOIN_*
    std::vector<DWORD> dashes;
};
struct Face;  // gdi_dc_text.cpp
struct Font {
    LOGFONTW logFont{};
    std::shared_ptr<Face> face;  // resolved at first use, again when the font files change
    unsigned generation = 0;
};

// What SaveDC keeps.
struct State {
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = 1;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;  // memory contexts; null is the stock 1 x 1 monochrome bitmap
    POINT origin{0, 0};
    POINT current{0, 0};
    bool clipped = false;
    RECT clip{};  // device coordinates, when clipped
    // A clip region selected (SelectClipRgn, ExtSelectClipRgn), in device coordinates; `clip`
    // is then its bounding box. Never changed once made: saved states share it.
    std::shared_ptr<const Region> clipRegion;
    int polyFillMode = 1;  // ALTERNATE
    DWORD layout = 0;      // LAYOUT_RTL mirrors the drawing
    // A printer's clip made from a path (SelectClipPath), in device pixels; it stands in place
    // of the rectangle while it is set.
    std::shared_ptr<const ddi::ClipData> clipPath;
};

// A context on the screen (GetDC, BeginPaint): it draws onto the shared screen surface, its
// device point (0, 0) at `offset` of the surface, only inside `visible` (its own device
// coordinates) and its `extent`.
struct ScreenPart {
    std::shared_ptr<gdi::BitmapPixels> surface;
    POINT offset{0, 0};
    SIZE extent{0, 0};
    bool clipped = false;
    Region visible;
    // Where a mirrored context reflects its columns on the surface: the sum of the surface
    // columns of its left and right pixels.
    int mirror = 0;
    HWND window = nullptr;  // null for the whole screen
    DWORD thread = 0;       // the thread that got it, the one that may release it
};

struct Context {
    bool memory = false;
    std::shared_ptr<ScreenPart> screen;
    // A printer's context: its drawing goes to the printer's driver, not to pixels.
    std::shared_ptr<PrinterContext> printer;
    gdi::BitmapPixels own;  // a screen's pixels, or a memory context's stock bitmap
    State state;
    std::vector<State> saved;
};

using gdi::Intersect;

// The one lock of the window side's GDI; a drawing call holds it throughout and takes
// vqplatform's table lock inside it, never the other way round.
std::recursive_mutex& Lock();
Context* FindContext(HDC dc);
const Brush* FindBrush(HBRUSH brush);
const Pen* FindPen(HPEN pen);
Font* FindFont(HFONT font);
HGDIOBJ StockObject(int object);

// Colours of a target's pixel values for its format: black and white for 1 bit, the
// context's selected palette (filled up from the standard colours) for 4 and 8 bits.
std::vector<COLORREF> TargetPalette(HDC dc, WORD bitsPixel);
// The standard colours a 4- or 8-bit pixel value stands for where no palette says otherwise:
// the sixteen VGA colours, then a 6 x 6 x 6 colour cube and a grey ramp.
COLORREF StandardColour(unsigned index);

// A pixel target under its lock: values in the target's own format (palette indexes, bits,
// or blue-green-red packed in the low 24 bits), and the colours they stand for.
class Canvas {
  public:
    Canvas(gdi::BitmapPixels* pixels, std::vector<COLORREF> palette, RECT bounds);
    // A part of a larger surface: device point (0, 0) at `offset`, `extent` in size, drawn
    // only inside `region` (device coordinates) when given.
    Canvas(gdi::BitmapPixels* pixels, std::vector<COLORREF> palette, RECT bounds, POINT offset,
           SIZE extent, const Region* region);
    int Width() const { return width_; }
    int Height() const { return height_; }
    WORD BitsPixel() const { return pixels_->bitsPixel; }
    const RECT& Bounds() const { return bounds_; }  // the clip within the target
    // Narrows the clip for one part of a call; answers the clip to restore after it.
    RECT Restrict(const RECT& r);
    void Restore(const RECT& bounds) { bounds_ = bounds; }
    bool Inside(int x, int y) const {
        return x >= bounds_.left && x < bounds_.right && y >= bounds_.top && y < bounds_.bottom;
    }
    uint32_t Get(int x, int y) const;
    void Put(int x, int y, uint32_t value);
    // Puts `value` into every pixel of `r` (within the clip) that the region lets through.
    void Fill(const RECT& r, uint32_t value);
    // The parts of `r` that the region lets through (its rectangles within `r`), or `r` itself
    // without a region.
    std::vector<RECT> Parts(const RECT& r) const;
    // Where the pixel (x, y) lies in a canvas of 24 or 32 bits that is not mirrored, for a run
    // of pixels read or written in place within one of Parts and the clip; null for any other
    // canvas or a point outside the surface.
    BYTE* Run(int x, int y);
    uint32_t Mask() const;
    uint32_t Value(COLORREF colour) const;
    COLORREF Colour(uint32_t value) const;
    // Mirrors the canvas: a point's target column is `sum` less the column it would have had
    // (for a target of its own, sum is its width - 1).
    void Mirror(int sum);
    bool Mirrored() const { return mirrored_; }

  private:
    int Column(int x) const { return mirrored_ ? mirror_ - (x + offset_.x) : x + offset_.x; }
    // Put without the region's test.
    void PutPixel(int x, int y, uint32_t value);
    // Fill inside one rectangle of the region (or the whole clip).
    void FillPart(const RECT& r, uint32_t value);
    gdi::BitmapPixels* pixels_;
    std::vector<COLORREF> palette_;
    RECT bounds_;
    POINT offset_{0, 0};
    int width_ = 0, height_ = 0;
    const Region* region_ = nullptr;
    bool mirrored_ = false;
    int mirror_ = 0;
};

// Drops a context's clip rectangle and region.
void ClearClip(State& state);
// Runs `draw` on the context's target with its clip; false for a handle that is no context.
bool Draw(HDC dc, const std::function<void(Canvas&, Context&)>& draw);
// A screen context over a part of the screen; RemoveScreenContext deletes it when it is one of
// `window`'s, got by the calling thread, and answers whether it did.
HDC AddScreenContext(std::shared_ptr<ScreenPart> screen);
bool RemoveScreenContext(HDC dc, HWND window);
// The surface screen contexts draw on now, and the screen point at its top left: the screen,
// or a picture's own surface while one is made (ScreenRedirect).
std::shared_ptr<gdi::BitmapPixels> ScreenSurface(POINT* origin);
class ScreenRedirect {
  public:
    ScreenRedirect(std::shared_ptr<gdi::BitmapPixels> surface, POINT origin);
    ScreenRedirect(const ScreenRedirect&) = delete;
    ScreenRedirect& operator=(const ScreenRedirect&) = delete;
    ~ScreenRedirect();

  private:
    std::shared_ptr<gdi::BitmapPixels> surface_;
    POINT origin_;
};
// The screen column where a window's client area starts, its parents' layouts taken in.
LONG ClientLeft(HWND window);
// The painter's context calls (gdi_dc_screen.cpp).
HDC WindowContext(HWND window, DWORD flags, const Region* clip);
int ReleaseWindowContext(HWND window, HDC dc);
// The frame a top-level window with a caption shows around its client area, in pixels.
struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};
FrameMargins FrameOf(HWND window);

// A snapshot of the context's pixels as colours, rows top-down; false for no context. With
// `part`, only the pixels of that rectangle (cut to the surface, and so given back) are read,
// row by row; width and height are still the whole surface's. With `values`, a surface of 24 or
// 32 bits gives its pixels' values as they lie (blue in the low byte), and says so there.
bool ReadColours(HDC dc, int* width, int* height, std::vector<COLORREF>* colours,
                 WORD* bitsPixel = nullptr, RECT* part = nullptr, bool* values = nullptr);

// The raster operation's result for pattern, source and destination values.
uint32_t Rop3(BYTE rop, uint32_t pattern, uint32_t source, uint32_t dest);
// The third byte of the raster operation that applies a binary ROP with the pattern.
BYTE Rop3OfRop2(int rop2);
// The brush's value at a device pixel, or false where a hatch's gap is left alone.
bool BrushValue(const Canvas& canvas, const Context& context, const Brush& brush, int x, int y,
                uint32_t* value);
// Fills device rectangle `r` (already clipped by the caller or not) with the brush.
void FillWithBrush(Canvas& canvas, const Context& context, const Brush& brush, RECT r, BYTE rop);

// Printers' contexts (gdi_dc_printer.cpp). vqplatform made the handle; this side adds its
// state under the same handle.
void AddPrinterContext(HDC dc, std::shared_ptr<PrinterContext> printer);
BOOL OpenPrinterContext(HDC dc, LPCWSTR device, const DEVMODEW* devmode);
// Ends an open document as aborted, tells the interface library and unloads the driver.
void ClosePrinterContext(HDC dc, const std::shared_ptr<PrinterContext>& printer);
int PrinterDeviceCaps(const PrinterContext& printer, int index);
// The context's printer, or null for a context that is none (or no context).
std::shared_ptr<PrinterContext> FindPrinterContext(HDC dc);
void PlayOnPrinter(PrinterContext& printer, const ddi::DrawCall& call);

// A font a printer's context realises as one of its driver's device fonts: the font that
// application asked for by that font's name. Text in it is measured by the driver's metrics
// and widths and drawn in it, so that what is measured is what prints.
struct PrinterDeviceFont {
    ULONG face = 0;  // the driver's number of the font, from 1
    LONG em = 0;     // in device pixels
    TEXTMETRICW metrics{};
    std::u16string name;
    LOGFONTW logFont{};
};
// The device font the context's selected font is realised as; false for a context that is no
// printer's, or a font the driver does not offer.
bool FindPrinterDeviceFont(HDC dc, PrinterContext& printer, PrinterDeviceFont* font);
// The run's width in the device font, the sum of the advances it would be drawn with; false
// when the driver cannot say.
bool PrinterDeviceTextWidth(PrinterContext& printer, const PrinterDeviceFont& font,
                            std::u16string_view text, LONG* width);

// The drawing calls on a printer's context, as drawing calls to its driver
// (gdi_dc_printer_draw.cpp); each answers as the call it stands for.
BOOL PrinterTextOut(HDC dc, PrinterContext& printer, int x, int y, UINT options, const RECT* rect,
                    LPCWSTR text, UINT count, const INT* dx);
BOOL PrinterPolygon(HDC dc, PrinterContext& printer, const POINT* points, int count);
BOOL PrinterEllipse(HDC dc, PrinterContext& printer, int left, int top, int right, int bottom);
// `copyBits`: SetDIBitsToDevice's same-size copy, which the driver takes at DrvCopyBits.
int PrinterStretchDIBits(HDC dc, PrinterContext& printer, int x, int y, int width, int height,
                         int xSource, int ySource, int widthSource, int heightSource,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                         bool copyBits = false);
// The current point on a printer's context: inside a path it starts a figure or adds a line;
// outside one LineTo strokes the line with the selected pen.
BOOL PrinterMoveTo(HDC dc, PrinterContext& printer, int x, int y);
BOOL PrinterLineTo(HDC dc, PrinterContext& printer, int x, int y);

}  // namespace plat::dc
