// The watermark preview painted over its picture control: a page with the watermark's text
// (turned, framed, repeated) or its image (scaled, placed, repeated), in the preview palette.
#include "ui/pictures/watermark_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/layout/stamp_placement.h"
#include "core/settings/settings_access.h"
#include "core/storage/stamp_store.h"
#include "ui/base/bitmap_file.h"
#include "ui/base/ui_utilities.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/watermark_preview.h"
#include "ui/sheet/font_list.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/gdi_regions.h"
#include "win/prsht.h"

namespace {

// The window property that holds the picture control's former procedure; its presence also marks a
// control as already subclassed.
constexpr WCHAR kReplacedProc[] = u"VqWatermarkPreviewProc";
constexpr int kImageControl = 1470;

// ok is only ever cleared, never set, so a caller can read a run of settings and test the flag
// once at the end.
LONG Number(BYTE* settings, BYTE* printerData, WORD ddmid, bool* ok) {
    LONG value = 0;
    if (!Ddm_GetInt(ddmid, settings, printerData, &value)) *ok = false;
    return value;
}

// Owns what one paint creates. Members start null, so a paint that stops halfway releases just
// what it made.
struct PaintObjects {
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HPALETTE palette = nullptr;
    ~PaintObjects() {
        // The bitmap must be selected out first, because GDI does not delete a bitmap that is
        // still selected into a device context.
        if (memory && oldBitmap) SelectObject(memory, oldBitmap);
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
        if (palette) DeleteObject(palette);
    }
};

// The page: white with a grey edge, centred; the area a watermark may cover starts 2 inside.
void DrawPage(HDC dc, const RECT& client, int orientation, COLORREF background, POINT* origin,
              SIZE* size) {
    // Any orientation other than 1 is drawn as landscape.
    const bool portrait = orientation == 1;
    size->cx = portrait ? kPreviewPageShort : kPreviewPageLong;
    size->cy = portrait ? kPreviewPageLong : kPreviewPageShort;
    HBRUSH fill = CreateSolidBrush(background);
    FillRect(dc, &client, fill);
    DeleteObject(fill);
    // The 4 extra pixels are one of grey and one of white on each side. With a client width of 100
    // and a page width of 76, x is 10: grey covers 10 to 90, white 11 to 89, and the watermark
    // area 12 to 88.
    const int x = (client.right - client.left - (size->cx + 4)) / 2;
    const int y = (client.bottom - client.top - (size->cy + 4)) / 2;
    RECT edge = {x, y, x + size->cx + 4, y + size->cy + 4};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &edge, grey);
    DeleteObject(grey);
    RECT paper = {x + 1, y + 1, x + size->cx + 3, y + size->cy + 3};
    FillRect(dc, &paper, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    origin->x = x + 2;
    origin->y = y + 2;
}

// Draws the text watermark in steps that feed each other: the preview font and pen, the text's
// measured size, the box around it with its frame, and a transform that places the turned box once
// or as tiles. Returns false if a step before the drawing fails, and the caller then leaves the
// screen alone.
bool DrawText(HWND control, HDC dc, BYTE* settings, BYTE* printerData, COLORREF colour,
              POINT origin, SIZE page) {
    HWND parent = GetParent(control);
    SheetState* state = Sht_GetWindowState(parent);
    WORD kind = 0;
    BYTE charSet = 0, pitch = 0;
    const LOGFONTW* source = Utl_ResolveFontSetting(parent, state, 305, &kind, &charSet, &pitch);
    LOGFONTW font{};
    LOGPEN pen{};
    // The pen is needed even without a frame, because its width goes into the box measurement
    // below.
    if (!Wmk_BuildPreviewFont(dc, settings, printerData, colour, source, &font, &pen)) return false;
    bool ok = true;
    const LONG italic = Number(settings, printerData, 308, &ok);
    const LONG position = Number(settings, printerData, 303, &ok);
    const LONG angle = Number(settings, printerData, 311, &ok);
    const LONG repeat = Number(settings, printerData, 1288, &ok);
    const LONG frame = Number(settings, printerData, 302, &ok);
    const WCHAR* text = Ddm_GetTypedText(settings, printerData, 299);
    // A null text ends here; an empty one goes on, so that its frame can still be drawn.
    if (!ok || !text) return false;
    HFONT made = CreateFontIndirectW(&font);
    if (!made) return false;
    const HGDIOBJ oldFont = SelectObject(dc, made);
    // Makes the output point the text's upper left corner, which is what the box offsets describe.
    SetTextAlign(dc, TA_LEFT);
    SetTextColor(dc, colour);
    RECT measure{};
    // DT_CALCRECT only measures; nothing is drawn by this call.
    DrawTextW(dc, text, -1, &measure, DT_CALCRECT | DT_NOCLIP);
    PreviewBox box{};
    bool drawn =
        Wmk_MeasureTextBox(measure.right - measure.left, measure.bottom - measure.top, italic != 0,
                           static_cast<int>(frame), static_cast<int>(pen.lopnWidth.x), &box) != 0;
    if (drawn) {
        const FloatPair area = {static_cast<float>(page.cx), static_cast<float>(page.cy)};
        const FloatPair item = {static_cast<float>(box.width), static_cast<float>(box.height)};
        StampTransform transform{};
        // The angle setting is in tenths of a degree, as the font takes it, while the transform
        // gets whole degrees: 450 becomes 45, and 455 becomes 45 too. With repeat on, the position
        // setting is ignored and 0 is passed.
        const int tiles = Lay_BuildStampTransform(
            &area, &item, static_cast<std::int16_t>(angle / 10), static_cast<int>(frame),
            repeat ? 0 : static_cast<std::uint16_t>(position), &transform);
        if (tiles < 0) drawn = false;
        // Caps the drawing work. A negative count cannot enter the loop, as drawn is already false
        // then.
        const int count = std::min(tiles, kMaxPreviewTiles);
        for (int i = 0; drawn && i < count; ++i) {
            // The text's start inside its box: the room the frame leaves on the left and top, or 0
            // without a frame.
            const FloatPair offset = {static_cast<float>(box.offsetX),
                                      static_cast<float>(box.offsetY)};
            FloatPair at{};
            // Ends the tiling but leaves drawn true, so the tiles finished so far are still shown;
            // a frame failure below does the same.
            if (Lay_MapStampPoint(&transform, &offset, i, &at) != 0) break;
            if (text[0])
                TextOutW(dc, static_cast<int>(at.x + origin.x), static_cast<int>(at.y + origin.y),
                         text, lstrlenW(text));
            if (frame != 0) {
                POINT points[4] = {};
                if (!Wmk_GetFrameOutline(&transform, static_cast<int>(frame), box.width, box.height,
                                         &pen, i, origin, points) ||
                    !Wmk_DrawFrame(dc, static_cast<int>(frame), &pen, points))
                    break;
            }
        }
    }
    // The font has to be out of the device context before it can be deleted.
    SelectObject(dc, oldFont);
    DeleteObject(made);
    return drawn;
}

// Draws the image watermark once or as a grid. It reports nothing: if the settings, the file or
// the placement fail, the page stays blank, and Wmk_PreviewProc shows it that way.
void DrawImage(HWND control, HDC dc, const RECT& client, BYTE* settings, BYTE* printerData,
               const WCHAR* file, BOOL grey, POINT origin, SIZE page) {
    bool ok = true;
    const LONG scale = Number(settings, printerData, 1856, &ok);
    const LONG position = Number(settings, printerData, 303, &ok);
    const LONG repeat = Number(settings, printerData, 1288, &ok);
    if (!ok) return;
    // The loaded block is owned here, and each path after a successful load runs down to the
    // GlobalFree at the end.
    HGLOBAL image = Wmk_LoadBitmapFile(file, control, grey);
    if (!image) return;
    BITMAPINFOHEADER header{};
    if (Wmk_GetDibHeader(image, &header)) {
        // The page picture is an A4 sheet across the whole picture, its 2-pixel edges with it:
        // 210 mm across in portrait, 297 in landscape. The text path's scale is the same.
        const bool portrait = page.cx == kPreviewPageShort;
        // For example, a portrait page 101 pixels wide would give 210 / 105 = 2 mm for each pixel.
        const double mmPerPixel = (portrait ? 210.0 : 297.0) / (page.cx + 4);
        ImagePlacement place{};
        if (Wmk_PlaceImage(&header, static_cast<int>(scale), mmPerPixel, page.cx, page.cy,
                           static_cast<WORD>(position), repeat != 0, &place)) {
            // The size is cut to whole pixels, but tile positions use the exact width so that
            // rounding does not add up: at 10.6 pixels the columns start at 0, 10, 21 and 31.
            const int w = static_cast<int>(place.width), h = static_cast<int>(place.height);
            // A negative height marks a bitmap stored top row first; the source rectangle needs
            // the plain number of rows.
            const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
            // A drawn size under a pixel shows nothing; the device is not asked to stretch to it.
            if (w < 1 || h < 1) {
            } else if (place.columns > 0) {
                for (int c = 0; c < place.columns; ++c)
                    for (int r = 0; r < place.rows; ++r)
                        Wmk_DrawDib(dc, static_cast<int>(client.left + origin.x + place.width * c),
                                    static_cast<int>(client.top + origin.y + place.height * r), w,
                                    h, image, 0, 0, header.biWidth, height, SRCCOPY);
            } else {
                // Also reached when a repeat would exceed the tile limit: Wmk_PlaceImage then
                // leaves columns, x and y at 0, and the image is drawn once at the area's corner.
                Wmk_DrawDib(dc, static_cast<int>(client.left + origin.x + place.x),
                            static_cast<int>(client.top + origin.y + place.y), w, h, image, 0, 0,
                            header.biWidth, height, SRCCOPY);
            }
        }
    }
    GlobalFree(image);
}

}  // namespace

// Turns the watermark's point sizes into a preview font and a frame pen. Returns 0 if a setting
// cannot be read or the resolution is not positive, since the scale divides by it.
int Wmk_BuildPreviewFont(HDC, BYTE* settings, BYTE* printerData, COLORREF colour,
                         const LOGFONTW* source, LOGFONTW* font, LOGPEN* pen) {
    if (!font || !pen) return 0;
    bool ok = true;
    const LONG resolution = Number(settings, printerData, 20, &ok);
    const LONG size = Number(settings, printerData, 306, &ok);
    const LONG width = Number(settings, printerData, 319, &ok);
    const LONG angle = Number(settings, printerData, 311, &ok);
    const LONG weight = Number(settings, printerData, 307, &ok);
    const LONG italic = Number(settings, printerData, 308, &ok);
    if (!ok || resolution <= 0) return 0;
    // Brings 202 mm of printer dots to 106 preview pixels. At 600 dpi that is 4771.7 dots and a
    // scale of about 0.0222, so 72 points, or 600 dots, become about 13 pixels. The resolution
    // cancels out: 1200 dpi gives the same preview size.
    const float scale = 106.0f / (static_cast<float>(resolution) * 202.0f / 25.4f);
    // Sizes are points. A negative size, left by an earlier build, is read as its magnitude, as
    // the printed page reads it.
    const float dots = static_cast<float>(MulDiv(Usr_StampFontPoints(size), resolution, 72));
    *font = source ? *source : LOGFONTW{};
    // A negative height asks GDI for the character height rather than the cell height. At least 4
    // pixels are kept, which also avoids 0, GDI's request for a default size.
    font->lfHeight = -std::max(4, static_cast<int>(dots * scale));
    // A width of 0, whether set or cut down to it, lets GDI choose the width that matches the
    // height.
    font->lfWidth = static_cast<LONG>(static_cast<float>(MulDiv(width, resolution, 72)) * scale);
    // Both angles are set alike because GDI's default graphics mode expects them to be equal.
    font->lfEscapement = font->lfOrientation = angle;
    font->lfWeight = weight;
    font->lfItalic = static_cast<BYTE>(italic);
    // The frame line is 7 percent of the text size at weight 700 and 6 percent otherwise, but at
    // least 1 pixel. At weight 700, 200 points make about 37 pixels of height and a pen of 2.
    const float share = weight == 700 ? 0.07f : 0.06f;
    *pen = {PS_SOLID, {std::max(1, static_cast<int>(dots * share * scale)), 0}, colour};
    return 1;
}

// Maps the frame of one tile from box to device coordinates. The array needs room for four points
// with frame 1 and two with frame 2; any other frame is refused.
int Wmk_GetFrameOutline(const StampTransform* transform, int frame, double width, double height,
                        const LOGPEN* pen, int tile, POINT origin, POINT* points) {
    if (!transform || !pen || !points || (frame != 1 && frame != 2)) return 0;
    // A pen draws centred on its line, so the outline is moved in by half its width to keep the
    // stroke within the box.
    const double half = pen->lopnWidth.x / 2.0;
    auto map = [&](double x, double y, POINT* out) {
        const FloatPair in = {static_cast<float>(x), static_cast<float>(y)};
        FloatPair at{};
        if (Lay_MapStampPoint(transform, &in, tile, &at) != 0) return false;
        *out = {static_cast<LONG>(at.x + origin.x), static_cast<LONG>(at.y + origin.y)};
        return true;
    };
    if (frame == 1)
        return map(half, half, &points[0]) && map(width - half, half, &points[1]) &&
               map(width - half, height - half, &points[2]) && map(half, height - half, &points[3]);
    // An upright circle around the box's turned centre.
    const FloatPair centre = {static_cast<float>(width / 2), static_cast<float>(width / 2)};
    FloatPair at{};
    if (Lay_MapStampPoint(transform, &centre, tile, &at) != 0) return 0;
    // A box of 60 with a pen of 2 gives radii of 29; around a centre at (100, 100) the corners are
    // (71, 71) and (129, 129).
    const double rx = (width - pen->lopnWidth.x) / 2, ry = (height - pen->lopnWidth.x) / 2;
    points[0] = {static_cast<LONG>(at.x + origin.x - rx), static_cast<LONG>(at.y + origin.y - ry)};
    points[1] = {static_cast<LONG>(at.x + origin.x + rx), static_cast<LONG>(at.y + origin.y + ry)};
    return 1;
}

int Wmk_DrawFrame(HDC dc, int frame, const LOGPEN* pen, const POINT* points) {
    if (!dc || !pen || !points || (frame != 1 && frame != 2)) return 0;
    HPEN made = CreatePenIndirect(pen);
    if (!made) return 0;
    const HGDIOBJ oldPen = SelectObject(dc, made);
    // Without the null brush the shape would be filled and cover the text that was drawn before
    // it.
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const BOOL drawn = frame == 1 ? Polygon(dc, points, 4)
                                  : Ellipse(dc, points[0].x, points[0].y, points[1].x, points[1].y);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(made);
    return drawn ? 1 : 0;
}

// Paints the preview itself and hands other messages to the procedure it replaced. The page is
// composed in memory and copied to the screen in one step, so no half-drawn state is seen.
LRESULT CALLBACK Wmk_PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto replaced = reinterpret_cast<WNDPROC>(GetPropW(window, kReplacedProc));
    const int id = GetDlgCtrlID(window);
    HWND parent = GetParent(window);
    SheetState* state = Sht_GetWindowState(parent);
    if (!id || !state)
        return replaced ? CallWindowProcW(replaced, window, message, wParam, lParam) : 0;
    // The last message a window gets: the property is removed and the former procedure put back.
    // The pointer was read beforehand, so the message can still be passed on.
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kReplacedProc);
        if (replaced) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replaced));
        return replaced ? CallWindowProcW(replaced, window, message, wParam, lParam) : 0;
    }
    if (message != WM_PAINT)
        return replaced ? CallWindowProcW(replaced, window, message, wParam, lParam) : 0;
    PAINTSTRUCT paint{};
    // Must be matched by EndPaint, so the code between them nests its conditions instead of
    // returning early.
    HDC screen = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    BYTE *settings = nullptr, *printerData = nullptr;
    PaintObjects objects;
    bool done = false;
    // 0xFFFF stands for settings that could not be had, and nothing is drawn then.
    const WORD colourClass =
        Sht_GetWindowSettings(parent, &settings, &printerData)
            ? Sht_GetOutputColourClass(settings, printerData, Sht_GetWindowModel(parent))
            : static_cast<WORD>(0xFFFF);
    if (settings && colourClass != 0xFFFF) {
        const BOOL grey = colourClass == 1;
        bool ok = true;
        const LONG watermarkColour = Number(settings, printerData, 301, &ok);
        const LONG tint = Number(settings, printerData, 1287, &ok);
        const LONG orientation = Number(settings, printerData, 7, &ok);
        // LOGPALETTE declares a single entry; the array behind it provides the room for the
        // others.
        struct {
            LOGPALETTE head;
            PALETTEENTRY more[kPreviewPaletteEntries - 1];
        } palette{};
        palette.head.palVersion = 0x300;
        palette.head.palNumEntries = kPreviewPaletteEntries;
        if (ok && Wmk_BuildPreviewPalette(static_cast<COLORREF>(watermarkColour), grey,
                                          palette.head.palPalEntry)) {
            objects.palette = CreatePalette(&palette.head);
            // The tinted copy of each colour lies 8 entries above it, so a nonzero tint setting
            // selects the lighter drawing colour.
            const int entry = tint ? kPreviewDrawingEntry + 8 : kPreviewDrawingEntry;
            const PALETTEENTRY& e = palette.head.palPalEntry[entry];
            const COLORREF colour = RGB(e.peRed, e.peGreen, e.peBlue);
            objects.memory = CreateCompatibleDC(screen);
            // Made from the screen's context on purpose: a new memory context holds a monochrome
            // bitmap, and one compatible with it would be monochrome too.
            objects.bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
            if (objects.memory && objects.bitmap) {
                objects.oldBitmap = SelectObject(objects.memory, objects.bitmap);
                // Every preview sits on the dialog's own face.
                const COLORREF background = GetSysColor(COLOR_BTNFACE);
                POINT origin{};
                SIZE page{};
                DrawPage(objects.memory, client, static_cast<int>(orientation), background, &origin,
                         &page);
                // Keeps turned or repeated watermarks inside the page area. It is set after
                // DrawPage, whose edge and surroundings lie outside this region.
                HRGN clip =
                    CreateRectRgn(origin.x, origin.y, origin.x + page.cx, origin.y + page.cy);
                ExtSelectClipRgn(objects.memory, clip, RGN_COPY);
                WCHAR file[261] = {};
                // At most 260 characters are copied, plus the terminator. A file name that is not
                // empty selects the image; otherwise the text is drawn.
                if (const WCHAR* name = Ddm_GetTypedText(settings, printerData, 1857))
                    lstrcpynW(file, name, 261);
                if (file[0]) {
                    DrawImage(window, objects.memory, client, settings, printerData, file, grey,
                              origin, page);
                    done = true;
                } else {
                    done = DrawText(window, objects.memory, settings, printerData, colour, origin,
                                    page);
                }
                ExtSelectClipRgn(objects.memory, nullptr, RGN_COPY);
                // Selecting a clip region copies it, so the handle remains ours to delete.
                DeleteObject(clip);
                if (done)
                    BitBlt(screen, 0, 0, client.right, client.bottom, objects.memory, 0, 0,
                           SRCCOPY);
            }
        }
    }
    EndPaint(window, &paint);
    return 0;
}

// Installs the preview procedure when the dialog starts and afterwards only invalidates the
// control; the drawing takes place in Wmk_PreviewProc. Returns 0 in every case.
INT_PTR Wmk_PreviewItemHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                               const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    if (!dialog || !item) return 0;
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return 0;
    if (message == WM_INITDIALOG) {
        // Subclassing twice would store Wmk_PreviewProc as its own predecessor, and forwarding a
        // message would then never end.
        if (!GetPropW(control, kReplacedProc)) {
            const LONG_PTR old = SetWindowLongPtrW(control, GWLP_WNDPROC,
                                                   reinterpret_cast<LONG_PTR>(Wmk_PreviewProc));
            SetPropW(control, kReplacedProc, reinterpret_cast<HANDLE>(old));
        }
    } else if (message == kRefreshMessage ||
               (message == WM_NOTIFY && lParam &&
                reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE))) {
        InvalidateRect(control, nullptr, TRUE);
    } else if (message == WM_PAINT && item->controlId == kImageControl) {
        InvalidateRect(control, nullptr, TRUE);
    }
    return 0;
}
