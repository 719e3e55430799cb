// Page decorations drawn into the application's printer context. The renderer answers what is
// due on the page that just ended and where the printable area lies; every begin bracket is
// followed by its end bracket on every path, so that the renderer never stays in decoration
// mode; every GDI object made here is released and the context restored.
#include "ui/library/page_decoration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/capability_bits.h"
#include "core/services/sys_format.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/stamp_store.h"
#include "setting_ids.h"
#include "win/codepage.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace {

// Draws text and bitmap watermarks and annotation lines, and fills the block of annotation texts
// those lines are made from. Ui_DecoratePage fetches the due flags and the areas, then the job
// settings, and passes both to the watermark and annotation steps. Each step opens its bracket and
// hands its text to Ui_DrawTextItem or its picture to Ui_DrawBitmapWatermark, which work in device
// pixels inside the area Ui_GetDecorationArea picks. Ui_BuildAnnotationBlock shares no memory with
// the drawing: the block comes back through an escape, so it has to be built before annotations
// are drawn.
constexpr int kFailed = -1;
// A layout of this value keeps an item off the page. Ui_DrawAnnotationOnPage also writes it over
// items it has already joined to an earlier line.
constexpr WORD kItemHidden = 0xFFFF;
constexpr DWORD kNoComputerNameBit = kCapabilityBitForm + 25;
constexpr UINT kStringPageSuffix = 5145;
constexpr UINT kStringTime = 5178;
constexpr UINT kStringDateFirst = 5179;  // month-day-year; then day-month-year, year-month-day
constexpr int kDateOrders = 3;
// Stands in for a bitmap that states no resolution: 3780 pixels per metre is about 96 per inch.
constexpr int kPixelsPerMetreDefault = 3780;
constexpr LONG kColourModeMono = 1;
// The tangent of 15 degrees: the part of its height by which a slanted text is taken to lean out
// to the right.
constexpr double kItalicSlant = 0.2679492;
// Settings of the decorations that have no name in the settings vocabulary.
constexpr WORD kStampFrame = 0x012E;            // 302
constexpr WORD kStampLayout = 0x012F;           // 303
constexpr WORD kStampTextFont = 0x0130;         // 304
constexpr WORD kAnnotationColour = 0x0175;      // 373
constexpr WORD kStampImageScale = 0x0740;       // 1856
constexpr WORD kAnnotationPageNumber = 0x0513;  // 1299

// A setting that cannot be read counts as 0, so callers cannot tell a missing value from a switch
// that is off.
LONG Number(WORD ddmid, BYTE* settings) {
    LONG value = 0;
    return Ddm_GetInt(ddmid, settings, nullptr, &value) ? value : 0;
}

// The result is never null, so callers may test the first character directly to see whether a text
// is set.
const WCHAR* Text(BYTE* settings, WORD ddmid) {
    const WCHAR* text = Ddm_GetTypedText(settings, nullptr, ddmid);
    return text ? text : u"";
}

bool Font(BYTE* settings, WORD ddmid, LOGFONTW* font) {
    WORD type = 0;
    LONG length = 0;
    const LOGFONTW* value = nullptr;
    // Ddm_GetValue reports success with 0, the reverse of Ddm_GetInt above. On failure *font keeps
    // what the caller had in it.
    if (Ddm_GetValue(ddmid, settings, nullptr, &type, &length, &value) != 0 || !value) return false;
    *font = *value;
    return true;
}

// The buffer starts zeroed, so a string that cannot be loaded comes back empty; a text longer than
// 63 characters is cut.
std::u16string LoadText(UINT id) {
    WCHAR buffer[64] = {};
    LoadStringW(Sys_GetResourceModule(), id, buffer, std::size(buffer));
    return buffer;
}

int Origin(HDC dc, LONG x, LONG y) {
    const LONG origin[2] = {x, y};
    return ExtEscape(dc, static_cast<int>(RDRESC_SET_DECORATION_ORIGIN), sizeof origin,
                     reinterpret_cast<LPCSTR>(origin), 0, nullptr);
}

// Opens a bracket with kDecorationBegin and closes it with 0. The renderer's answer is dropped;
// callers look only at the escape's result, where 0 or less means it was refused.
int Bracket(HDC dc, ULONG code, DWORD value) {
    DWORD answer = 0;
    return ExtEscape(dc, static_cast<int>(code), sizeof value, reinterpret_cast<LPCSTR>(&value),
                     sizeof answer, reinterpret_cast<LPSTR>(&answer));
}

}  // namespace

// The limit counts ANSI bytes, not characters, because a double-byte code page spends two bytes on
// some characters. With n = 3, a one-byte, a two-byte and a one-byte character need 4 bytes, so
// the last one is dropped; 3 is returned and `target` holds 2 characters. When the arguments are
// refused, `target` is left untouched.
int Ui_FitToAnsiLength(const WCHAR* text, WCHAR* target, int n) {
    if (!text || !target || n < 0 || n > 1023) return 0;
    char ansi[1025] = {};
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, n + 1, nullptr, nullptr);
    if (bytes <= 0) {
        // The text did not fit whole: keep what fits into n bytes.
        bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        std::u16string cut(text);
        // The size asked for includes the terminator, hence the comparison with n + 1. Dropping
        // whole wide characters keeps a two-byte character from being cut in half.
        while (!cut.empty() && WideCharToMultiByte(CP_ACP, 0, cut.c_str(), -1, nullptr, 0, nullptr,
                                                   nullptr) > n + 1)
            cut.pop_back();
        bytes = WideCharToMultiByte(CP_ACP, 0, cut.c_str(), -1, ansi, n + 1, nullptr, nullptr);
        if (bytes <= 0) return 0;
    }
    ansi[n] = 0;
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi, -1, target, n + 1);
    if (chars <= 0) target[0] = 0;
    return bytes > 0 ? bytes - 1 : 0;
}

// Fills the texts and the `present` flag; the layouts and the page number in the block are not
// written here. The result is always 1, and `present` alone tells whether there is anything to
// print.
int Ui_BuildAnnotationBlock(AnnotationBlock* block, HANDLE, HDC, BYTE* jobSettings, BYTE*,
                            const WCHAR* documentName, ModelHandle* model) {
    // Only the low byte of a switch counts, and only the value 1 means on.
    const auto on = [&](WORD ddmid) { return (Number(ddmid, jobSettings) & 0xFF) == 1; };
    std::memset(block->user, 0, sizeof block->user);
    std::memset(block->userComputer, 0, sizeof block->userComputer);
    std::memset(block->documentName, 0, sizeof block->documentName);
    std::memset(block->date, 0, sizeof block->date);
    std::memset(block->time, 0, sizeof block->time);
    WCHAR user[kAnnotationUserChars + 200] = {};
    bool userRead = false;
    if (on(setting::kAnnotationSwitchFirst)) {
        Sys_GetUserName(user, std::size(user));
        userRead = true;
        Ui_FitToAnsiLength(user, block->user, kAnnotationUserChars - 1);
    }
    if (on(setting::kAnnotationSwitchFirst + 1)) {
        // The user name is read once: the buffer is reused if the first switch already filled it.
        if (!userRead) Sys_GetUserName(user, std::size(user));
        std::u16string joined = user;
        // Without a model the computer name is added as well; only a model that has this
        // capability bit leaves the user name standing alone.
        if (!model || !Ddd_HasCapability(model->model, kNoComputerNameBit)) {
            WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
            DWORD size = std::size(computer);
            joined += u"\\";
            joined += GetComputerNameW(computer, &size) ? computer : u"UnkownHost";
        }
        Ui_FitToAnsiLength(joined.c_str(), block->userComputer, kAnnotationUserComputerChars - 1);
    }
    if (on(setting::kAnnotationSwitchFirst + 2) && documentName) {
        // At most one character less than the field is copied, so the zero written by the memset
        // above remains as the terminator.
        const size_t n = std::min<size_t>(std::char_traits<char16_t>::length(documentName),
                                          kAnnotationDocumentChars - 1);
        std::copy_n(documentName, n, block->documentName);
    }
    const bool anyText = block->user[0] || block->userComputer[0] || block->documentName[0];
    // With both of the last two switches off no clock or locale is needed, and the block counts as
    // present only if a text was gathered or the page number is on. If either is on, date and time
    // are both filled in, and the layouts decide at drawing time which of them appear.
    if (!on(setting::kAnnotationSwitchLast - 1) && !on(setting::kAnnotationSwitchLast)) {
        block->present = anyText || on(kAnnotationPageNumber) ? 1 : 0;
        return 1;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    WCHAR order[8] = {};
    int dateOrder = 2;
    // Only a single digit from 0 to 2 is accepted, as it becomes an offset into the three date
    // strings: "1" loads string 5180, day-month-year. Any other answer keeps 2, year-month-day.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, std::size(order)) > 0 &&
        order[0] >= u'0' && order[0] <= u'2' && order[1] == 0)
        dateOrder = order[0] - u'0';
    static_assert(kDateOrders == 3);
    const std::u16string dateFormat = LoadText(kStringDateFirst + static_cast<UINT>(dateOrder));
    // The month, day, hour and minute go in as two-digit texts, the year as a number: the
    // positional format has no field widths.
    const auto twoDigits = [](WORD value, WCHAR* out) {
        out[0] = static_cast<WCHAR>(u'0' + value / 10 % 10);
        out[1] = static_cast<WCHAR>(u'0' + value % 10);
        out[2] = 0;
    };
    WCHAR month[3] = {}, day[3] = {};
    twoDigits(now.wMonth, month);
    twoDigits(now.wDay, day);
    // The arguments are the same for every date order: the year as a number, then month and day as
    // texts. Each date string has to match these types, whatever order it shows them in.
    Sys_FormatPositionalVa(block->date, kAnnotationDateChars, dateFormat.c_str(),
                           static_cast<int>(now.wYear), month, day);
    WCHAR hour[3] = {}, minute[3] = {};
    twoDigits(now.wHour, hour);
    twoDigits(now.wMinute, minute);
    Sys_FormatPositionalVa(block->time, kAnnotationTimeChars, LoadText(kStringTime).c_str(), hour,
                           minute);
    block->present = 1;
    return 1;
}

int Ui_GetDecorationArea(const PageDecorationInfo* info, BOOL areaFlag, float* width,
                         float* height) {
    // The box holds two opposite corners, and the absolute differences make their order
    // irrelevant: 0, 7000, 4900, 0 gives 4900 by 7000.
    const FLOAT* box = areaFlag ? info->decoration : info->printable;
    *width = std::fabs(box[2] - box[0]);
    *height = std::fabs(box[3] - box[1]);
    return 1;
}

// A file that cannot be loaded, a size that rounds to nothing and too many tiles all return 1 with
// nothing drawn. Only a missing or unsaved context, or a refused tile origin, gives -1.
int Ui_DrawBitmapWatermark(HDC dc, const PageDecorationInfo* info, int resolution, WORD layout,
                           const WCHAR* fileName, BOOL andFlag, int scale, BOOL areaFlag,
                           BOOL grey) {
    if (!dc) return kFailed;
    const int saved = SaveDC(dc);
    if (!saved) return kFailed;
    // The application may have left its own mapping and clipping in the context. Pixel units are
    // needed for the sizes below, and a leftover clip region would cut the watermark.
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    float areaWidth = 0, areaHeight = 0;
    Ui_GetDecorationArea(info, areaFlag, &areaWidth, &areaHeight);
    // No owner: an unusable file is traced, and the page goes on without it.
    HGLOBAL dib = fileName ? Wmk_LoadBitmapFile(fileName, nullptr, grey) : nullptr;
    if (!dib) {
        RestoreDC(dc, saved);
        return 1;
    }
    BITMAPINFOHEADER h{};
    Wmk_GetDibHeader(dib, &h);
    const double xPerMetre = h.biXPelsPerMeter < 1 ? kPixelsPerMetreDefault : h.biXPelsPerMeter;
    const double yPerMetre = h.biYPelsPerMeter < 1 ? kPixelsPerMetreDefault : h.biYPelsPerMeter;
    // A negative height marks a bitmap stored top row first; only its magnitude is a size.
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Pixels divided by pixels per metre give metres, so a scale of 1000 makes them millimetres
    // and prints the natural size. For example, 378 pixels at 3780 per metre are 0.1 m, which at
    // scale 1000 and 600 dots per inch gives 2362 pixels.
    const int w = static_cast<int>(h.biWidth / xPerMetre * scale * resolution / 25.4);
    const int ht = static_cast<int>(rows / yPerMetre * scale * resolution / 25.4);
    // SRCAND darkens what is already on the page and lets it show through white parts of the
    // bitmap; SRCCOPY replaces it.
    const DWORD rop = andFlag ? SRCAND : SRCCOPY;
    int result = 1;
    if (w > 0 && ht > 0) {
        if (layout == kStampTiled) {
            // Rounding up covers the edge with a partial tile: an area 4900 wide with tiles of
            // 2362 takes 3 columns. The counts stay floating point until the limit is checked, so
            // their product cannot overflow an int.
            const double columns = std::ceil(areaWidth / w), down = std::ceil(areaHeight / ht);
            // A tiny bitmap on a large page would otherwise ask for millions of tiles.
            if (columns * down > kMaxWatermarkTiles) {
                GlobalFree(dib);
                RestoreDC(dc, saved);
                return 1;
            }
            for (int c = 0; c < static_cast<int>(columns) && result == 1; ++c) {
                for (int r = 0; r < static_cast<int>(down); ++r) {
                    // The position goes only into the origin, and the tile itself is drawn at 0,
                    // 0. Giving it to Wmk_DrawDib as well would count it twice. The break leaves
                    // the inner loop, and the changed result ends the outer one.
                    if (Origin(dc, c * w, r * ht) <= 0) {
                        result = kFailed;
                        break;
                    }
                    Wmk_DrawDib(dc, 0, 0, w, ht, dib, 0, 0, h.biWidth, rows, rop);
                }
            }
        } else {
            const WORD horizontal = layout & kStampHorizontalMask;
            const WORD vertical = layout & kStampVerticalMask;
            // Without a centre or right bit the bitmap sits at the left edge, and likewise at the
            // top below. In an area 4900 wide, a bitmap of 2362 starts at 1269 when centred and at
            // 2538 when right-aligned. A bitmap larger than the area gets a negative start and
            // overhangs.
            const int x = horizontal == kStampCentre  ? static_cast<int>((areaWidth - w) * 0.5)
                          : horizontal == kStampRight ? static_cast<int>(areaWidth - w)
                                                      : 0;
            const int y = vertical == kStampMiddle   ? static_cast<int>((areaHeight - ht) * 0.5)
                          : vertical == kStampBottom ? static_cast<int>(areaHeight - ht)
                                                     : 0;
            Wmk_DrawDib(dc, x, y, w, ht, dib, 0, 0, h.biWidth, rows, rop);
        }
    }
    GlobalFree(dib);
    RestoreDC(dc, saved);
    return result;
}

// Works in the box's own coordinates and lets Lay_MapStampPoint move them to the placement.
// `points` must have room for four entries, though a circle fills only the first two.
int Ui_ComputeFrameShape(const StampTransform* placement, int frameKind, FloatPair frameOrigin,
                         FloatPair box, int penWidth, int placementIndex, POINT* points) {
    // GDI centres a pen on the outline, so pulling the shape in by half the pen width keeps the
    // whole stroke inside the box.
    const float p = static_cast<float>(penWidth / 2);
    const auto map = [&](float x, float y) {
        FloatPair in{x, y}, out{};
        Lay_MapStampPoint(placement, &in, placementIndex, &out);
        return out;
    };
    if (frameKind == kFrameCircle) {
        // Turning a circle changes nothing but its centre, so only that is mapped and an upright
        // square is laid round it. The box has to be square, as only box.x is read. With a side of
        // 100, a pen of 6 and a centre at 500, 500, the corners are 453, 453 and 547, 547.
        const FloatPair centre = map(frameOrigin.x + box.x / 2, frameOrigin.y + box.y / 2);
        const float half = box.x / 2;
        points[0] = {static_cast<LONG>(centre.x - half + p),
                     static_cast<LONG>(centre.y - half + p)};
        points[1] = {static_cast<LONG>(centre.x + half - p),
                     static_cast<LONG>(centre.y + half - p)};
        return 1;
    }
    if (frameKind != kFrameRectangle) return 0;
    const float x0 = frameOrigin.x + p, y0 = frameOrigin.y + p;
    const float across = box.x - static_cast<float>(penWidth);
    const float down = box.y - static_cast<float>(penWidth);
    // Each corner is mapped by itself, so a rotated placement yields a rotated frame. They run
    // round the outline in order; swapping two would make Polygon cross itself.
    const FloatPair corners[4] = {map(x0, y0), map(x0 + across, y0), map(x0 + across, y0 + down),
                                  map(x0, y0 + down)};
    for (int i = 0; i < 4; ++i)
        points[i] = {static_cast<LONG>(corners[i].x), static_cast<LONG>(corners[i].y)};
    return 1;
}

// Measures the text, sizes a box round it, has the layout code place that box, and then draws text
// and frame for each placement. After the font is made, failures only set `result`, so that
// control still reaches the cleanup at the end.
int Ui_DrawTextItem(HDC dc, const PageDecorationInfo* info, int resolution, WORD layout,
                    const LOGFONTW* logFont, const WCHAR* text, COLORREF colour, int frameKind,
                    BOOL areaFlag) {
    if (!dc) return kFailed;
    const int saved = SaveDC(dc);
    if (!saved) return kFailed;
    SetMapMode(dc, MM_TEXT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SelectClipRgn(dc, nullptr);
    LOGFONTW scaled = *logFont;
    // The height in points, a negative one of an earlier build as its magnitude: the character
    // height in the printer's pixels, as the preview draws it.
    const int points = Usr_StampFontPoints(logFont->lfHeight);
    // A negative height asks GDI for the character height without internal leading: 12 points at
    // 600 dots per inch give -100. A width of 0 stays 0, which leaves the proportions to the font.
    scaled.lfHeight = -MulDiv(points, resolution, 72);
    scaled.lfWidth = -MulDiv(logFont->lfWidth, resolution, 72);
    HFONT font = CreateFontIndirectW(&scaled);
    if (!font) {
        RestoreDC(dc, saved);
        return kFailed;
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    HPEN pen = nullptr;
    HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
    int result = 1;
    const size_t length = std::char_traits<char16_t>::length(text);
    RECT extent{0, 0, 0, 0};
    // DT_CALCRECT only measures and draws nothing. The font must already be selected at this
    // point, or the extent would belong to another one.
    DrawTextW(dc, text, static_cast<int>(length), &extent, DT_CALCRECT | DT_NOCLIP);
    float textW = static_cast<float>(extent.right - extent.left);
    const float textH = static_cast<float>(extent.bottom - extent.top);
    // The measured extent leaves out the lean of the last letter: a text 100 pixels high gets
    // about 26 more in width.
    if (scaled.lfItalic) textW += static_cast<float>(textH * kItalicSlant);
    float areaWidth = 0, areaHeight = 0;
    Ui_GetDecorationArea(info, areaFlag, &areaWidth, &areaHeight);
    POINT window{};
    GetWindowOrgEx(dc, &window);
    FloatPair box{textW, textH}, textAt{0, 0};
    int penWidth = 0;
    if (frameKind != kFrameNone) {
        const int dots = MulDiv(points, resolution, 72);
        // The stroke follows the text size: 100 pixels of height give a pen of 6, or 7 for bold.
        // Small text may come to 0, which GDI draws one pixel wide.
        penWidth = static_cast<int>(dots * (logFont->lfWeight == FW_BOLD ? 0.07 : 0.06));
        pen = CreatePen(PS_SOLID, penWidth, colour);
        oldPen = SelectObject(dc, pen);
        // The hollow brush leaves the inside of the frame unfilled, so that the text drawn before
        // it stays visible.
        oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        if (frameKind == kFrameRectangle) {
            // A fifth is added to each side, plus one pen width: a text of 500 by 100 with a pen
            // of 6 gets a box of 606 by 126, and the text starts at 53, 13 inside it.
            box = {textW * 1.2f + static_cast<float>(penWidth),
                   textH * 1.2f + static_cast<float>(penWidth)};
        } else if (frameKind == kFrameCircle) {
            // The diagonal is the smallest diameter that encloses all four corners of the text;
            // the stroke adds its width on both sides.
            const float side = std::sqrt(textW * textW + textH * textH) + 2.0f * penWidth;
            box = {side, side};
        } else {
            result = kFailed;
        }
        textAt = {(box.x - textW) / 2, (box.y - textH) / 2};
    }
    StampTransform placement{};
    const FloatPair area{areaWidth, areaHeight};
    // The font keeps its angle in tenths of a degree, so 450 is passed as 45. The result is the
    // number of placements, negative on failure. An unknown frame kind skips the call.
    const int count =
        result == 1 ? Lay_BuildStampTransform(&area, &box,
                                              static_cast<std::int16_t>(logFont->lfEscapement / 10),
                                              frameKind, layout, &placement)
                    : -1;
    if (count < 0) result = kFailed;
    // A box under a pixel draws nothing; a small box tiled over a large page draws no more than
    // the tiles the preview shows, the first rows of them.
    const int tilesDrawn = box.x < 1 || box.y < 1 ? 0 : std::min(count, kMaxWatermarkTiles);
    // GDI subtracts the window origin from every coordinate, so adding the application's origin
    // here cancels it out.
    placement.offsetX += static_cast<float>(window.x);
    placement.offsetY += static_cast<float>(window.y);
    SetROP2(dc, R2_COPYPEN);
    SetTextColor(dc, colour);
    FloatPair first{};
    Lay_MapStampPoint(&placement, &textAt, 0, &first);
    for (int i = 0; result == 1 && i < tilesDrawn; ++i) {
        FloatPair at{};
        Lay_MapStampPoint(&placement, &textAt, i, &at);
        FloatPair origin{0, 0};
        if (layout == kStampTiled) {
            // Origins are taken relative to the first cell, so every cell draws at the same
            // coordinates. With the first text at 80, 40 and the next at 680, 40, the origin is
            // 600, 0 and the text is again drawn at 80, 40.
            origin = {at.x - first.x, at.y - first.y};
            if (Origin(dc, static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)) <= 0) {
                result = kFailed;
                break;
            }
        } else if (!areaFlag) {
            // A single item in the printable area sends its whole position as the origin and is
            // drawn at 0, 0. One in the decoration area sends no origin and is drawn at its full
            // position.
            origin = first;
            if (Origin(dc, static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)) <= 0) {
                result = kFailed;
                break;
            }
        }
        // The renderer adds the origin it was sent to everything drawn after it, so the text
        // leaves it out wherever one was sent, as the frame does; otherwise a tiled cell's text
        // would land at twice its distance from the first cell.
        const FloatPair drawAt{at.x - origin.x, at.y - origin.y};
        if (!TextOutW(dc, static_cast<int>(drawAt.x), static_cast<int>(drawAt.y), text,
                      static_cast<int>(length))) {
            result = kFailed;
            break;
        }
        if (frameKind != kFrameNone) {
            POINT shape[4] = {};
            if (!Ui_ComputeFrameShape(&placement, frameKind, {0, 0}, box, penWidth, i, shape)) {
                result = kFailed;
                break;
            }
            // The frame points come back at their full position, so a tiled frame must drop the
            // same origin as its text. The callers here never pair a frame with a single
            // printable-area item: the watermark is tiled there, and annotations pass kFrameNone.
            if (layout == kStampTiled)
                for (POINT& p : shape)
                    p = {p.x - static_cast<LONG>(origin.x), p.y - static_cast<LONG>(origin.y)};
            const BOOL drawn = frameKind == kFrameRectangle
                                   ? Polygon(dc, shape, 4)
                                   : Ellipse(dc, shape[0].x, shape[0].y, shape[1].x, shape[1].y);
            if (!drawn) {
                result = kFailed;
                break;
            }
        }
    }
    // GDI does not delete an object that is still selected, so the old font, pen and brush go back
    // in before the deletes.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    if (pen) {
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
    }
    RestoreDC(dc, saved);
    return result;
}

// A text takes precedence: the image is used only when the text is empty. With neither set, 1 is
// returned before any bracket is opened.
int Ui_DrawWatermarkOnPage(HDC dc, BYTE* settings, const PageDecorationInfo* info) {
    const WCHAR* name = Text(settings, setting::kStampText);
    const WCHAR* image = Text(settings, setting::kStampImage);
    if (!name[0] && !image[0]) return 1;
    if (Bracket(dc, RDRESC_WATERMARK_BRACKET, kDecorationBegin) <= 0) return kFailed;
    const BOOL areaFlag = Number(setting::kStampInFront, settings) == 0;
    // Without `areaFlag` the stored layout is ignored and the watermark is tiled over the
    // printable area.
    const WORD layout =
        areaFlag ? static_cast<WORD>(Number(kStampLayout, settings) & 0xFFFF) : kStampTiled;
    const int resolution = static_cast<int>(Number(setting::kPrintQuality, settings));
    // Starting from failure makes an unreadable font report -1 while control still passes the
    // closing bracket.
    int result = kFailed;
    if (!name[0]) {
        result = Ui_DrawBitmapWatermark(
            dc, info, resolution, layout, image, Number(setting::kStampSecondPass, settings) != 0,
            static_cast<int>(Number(kStampImageScale, settings) & 0xFFFF), areaFlag,
            Number(setting::kColorMode, settings) == kColourModeMono);
    } else {
        LOGFONTW font{};
        if (Font(settings, kStampTextFont, &font))
            result =
                Ui_DrawTextItem(dc, info, resolution, layout, &font, name,
                                static_cast<COLORREF>(Number(setting::kStampColor, settings)),
                                static_cast<int>(Number(kStampFrame, settings) & 0xFFFF), areaFlag);
    }
    Bracket(dc, RDRESC_WATERMARK_BRACKET, 0);
    return result;
}

// Works on its own copy of the block, so the layouts can be overwritten below without affecting
// the next page.
int Ui_DrawAnnotationOnPage(HDC dc, BYTE* settings, const PageDecorationInfo* info) {
    AnnotationBlock block{};
    if (ExtEscape(dc, static_cast<int>(RDRESC_GET_ANNOTATION), 0, nullptr, sizeof block,
                  reinterpret_cast<LPSTR>(&block)) <= 0)
        return kFailed;
    if (!block.present) return 1;
    if (Bracket(dc, RDRESC_ANNOTATION_BRACKET, kDecorationBegin) <= 0) return kFailed;
    const auto colour = static_cast<COLORREF>(Number(kAnnotationColour, settings));
    const int resolution = static_cast<int>(Number(setting::kPrintQuality, settings));
    LOGFONTW font{};
    const bool haveFont = Font(settings, setting::kStampFont, &font);
    const std::u16string suffix = LoadText(kStringPageSuffix);
    WCHAR number[32] = {};
    Sys_FormatPositionalVa(number, std::size(number), u"%d%s", static_cast<int>(block.pageNumber),
                           suffix.c_str());
    // The order must match the indices of block.layout, since both arrays are read with the same
    // index.
    const WCHAR* items[6] = {block.user, block.userComputer, block.documentName,
                             number,     block.date,         block.time};
    int result = kFailed;
    for (int i = 0; i < 6 && haveFont; ++i) {
        if (block.layout[i] == kItemHidden) continue;
        std::u16string line = items[i];
        for (int j = i + 1; j < 6; ++j) {
            // Items with the same layout would print on top of each other, so they are joined into
            // one line: a user name and a date at one place become "name : date". Marking the
            // later item hidden keeps the outer loop from drawing it again.
            if (block.layout[j] != block.layout[i]) continue;
            // An empty user\computer item leaves its line without a separator.
            if (j != 1 || items[1][0]) {
                line += u" : ";
                line += items[j];
            }
            block.layout[j] = kItemHidden;
        }
        result = Ui_DrawTextItem(dc, info, resolution, block.layout[i], &font, line.c_str(), colour,
                                 kFrameNone, FALSE);
        if (result != 1) break;
    }
    Bracket(dc, RDRESC_ANNOTATION_BRACKET, 0);
    return result;
}

// Returns 1 when the renderer gives no decoration data or no settings, or when nothing is due: the
// page then simply stays undecorated.
int Ui_DecoratePage(HDC dc, DWORD kind) {
    PageDecorationInfo info{};
    if (ExtEscape(dc, static_cast<int>(RDRESC_GET_PAGE_DECORATION), sizeof kind,
                  reinterpret_cast<LPCSTR>(&kind), sizeof info,
                  reinterpret_cast<LPSTR>(&info)) <= 0)
        return 1;
    if (!info.sheetWatermarkDue && !info.pageWatermarkDue && !info.annotationKind) return 1;
    std::vector<BYTE> settings(kEscSettingsBytes);
    if (ExtEscape(dc, static_cast<int>(RDRESC_GET_SETTINGS), 0, nullptr,
                  static_cast<int>(settings.size()), reinterpret_cast<LPSTR>(settings.data())) <= 0)
        return 1;
    int result = 1;
    // At the end of the document a sheet watermark or an annotation gets a page started here. The
    // flag makes the two share that page and limits EndPage to a page this function started.
    bool startedPage = false;
    if (info.pageWatermarkDue) result = Ui_DrawWatermarkOnPage(dc, settings.data(), &info);
    if (info.sheetWatermarkDue) {
        if (kind == kDecorateEndOfDocument) {
            StartPage(dc);
            startedPage = true;
        }
        result = Ui_DrawWatermarkOnPage(dc, settings.data(), &info);
    }
    // The annotation comes after the watermarks, so its text lies on top of them.
    if (info.annotationKind) {
        if (kind == kDecorateEndOfDocument && !startedPage) {
            StartPage(dc);
            startedPage = true;
        }
        result = Ui_DrawAnnotationOnPage(dc, settings.data(), &info);
    }
    if (startedPage) EndPage(dc);
    return result;
}
