/*
 * Works out the numbers behind the watermark preview without drawing anything: its palette, the
 * box around a text with its frame, and the size, position or tile grid of an image. The functions
 * share no state; results go to the caller's structures, and a return of 0 means they are not to
 * be used.
 */
#include "ui/pictures/watermark_preview.h"

#include <cmath>

#include "core/settings/typed_values.h"
#include "ui/base/bitmap_file.h"

namespace {

constexpr int kPresetEntries = 7;
constexpr double kItalicSlant = 0.2679492;  // tan 15 degrees
constexpr double kRectangleMargin = 1.2;

PALETTEENTRY Entry(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c), kPaletteEntryNoCollapse};
}

// One coordinate of a position code's byte: 1 start, 2 centre, 3 end; -1 another.
double Place(int part, double area, double drawn) {
    // In an area of 100 with 40 drawn, the three parts give 0, 29 and 58.
    switch (part) {
        case 1:
            return 0;
        case 2:
            return (area - drawn) * 0.5 - 1;
        case 3:
            return area - drawn - 2;
        default:
            return -1;
    }
}

}  // namespace

BYTE Wmk_PreviewTint(BYTE channel) {
    // Halves the distance to white: 0 becomes 128 and 255 stays 255, so the byte cannot overflow.
    return static_cast<BYTE>(128 + channel / 2);
}

int Wmk_BuildPreviewPalette(COLORREF watermark, BOOL grey, PALETTEENTRY* entries) {
    if (!entries) return 0;
    for (int i = 0; i < kPresetEntries; ++i) {
        DWORD colour = 0;
        if (!Opt_GetPresetColor(0, &colour, i)) return 0;
        entries[i] = Entry(colour);
    }
    entries[kPreviewDrawingEntry] = Entry(watermark);
    // Runs once the watermark's colour is in place, so that it gets a tint as well. Greying comes
    // last and covers colours and tints alike.
    for (int i = 0; i <= kPreviewDrawingEntry; ++i) {
        const PALETTEENTRY& base = entries[i];
        entries[i + 8] = {Wmk_PreviewTint(base.peRed), Wmk_PreviewTint(base.peGreen),
                          Wmk_PreviewTint(base.peBlue), kPaletteEntryNoCollapse};
    }
    if (grey) {
        for (int i = 0; i < kPreviewPaletteEntries; ++i) {
            PALETTEENTRY& e = entries[i];
            e.peRed = e.peGreen = e.peBlue = Wmk_GreyOf(e.peRed, e.peGreen, e.peBlue);
        }
    }
    return 1;
}

int Wmk_MeasureTextBox(double textWidth, double textHeight, BOOL italic, int frame, int pen,
                       PreviewBox* box) {
    if (!box) return 0;
    // Slanted letters lean over to the side: a height of 20 adds about 5.4 to the width.
    const double w = italic ? textWidth + textHeight * kItalicSlant : textWidth;
    const double h = textHeight;
    switch (frame) {
        case 0:
            *box = {w, h, 0, 0};
            return 1;
        case 1:
            // A text of 100 by 20 with a pen of 2 gets a box of 122 by 26, with the text 11 and 3
            // inside.
            box->width = w * kRectangleMargin + pen;
            box->height = h * kRectangleMargin + pen;
            break;
        case 2:
            // The text's diagonal is the circle's inner diameter: 30 by 40 with a pen of 1 gives
            // 50 + 2 = 52.
            box->width = box->height = std::sqrt(w * w + h * h) + 2.0 * pen;
            break;
        default:
            return 0;
    }
    box->offsetX = (box->width - w) * 0.5;
    box->offsetY = (box->height - h) * 0.5;
    return 1;
}

int Wmk_PlaceImage(const BITMAPINFOHEADER* header, int scale, double mmPerPixel, int areaWidth,
                   int areaHeight, WORD position, BOOL repeat, ImagePlacement* out) {
    if (!header || !out || mmPerPixel <= 0) return 0;
    *out = {};
    const double xPerMetre =
        header->biXPelsPerMeter < 1 ? kDefaultPixelsPerMetre : header->biXPelsPerMeter;
    const double yPerMetre =
        header->biYPelsPerMeter < 1 ? kDefaultPixelsPerMetre : header->biYPelsPerMeter;
    const double rows = std::fabs(static_cast<double>(header->biHeight));
    // A scale of 1000 is actual size: 1000 pixels at 10000 per metre are 100 mm, or 50 preview
    // pixels at 2 mm each.
    out->width = header->biWidth * static_cast<double>(scale) / xPerMetre / mmPerPixel;
    out->height = rows * static_cast<double>(scale) / yPerMetre / mmPerPixel;
    if (repeat && scale != 0) {
        // A drawn size under a pixel would ask for countless tiles that draw nothing.
        if (out->width < 1 || out->height < 1) return 1;
        // The extra tile fills the remainder: an area of 100 with tiles of 30 takes 4 columns, the
        // last one running over the edge.
        const double columns = std::floor(areaWidth / out->width) + 1;
        const double down = std::floor(areaHeight / out->height) + 1;
        // Still a success, but with no columns, which the caller takes as a single image at 0, 0.
        if (columns * down > kMaxPreviewTiles) return 1;
        out->columns = static_cast<int>(columns);
        out->rows = static_cast<int>(down);
        return 1;
    }
    // The high byte places across and the low byte down: 0x0203 is centred horizontally and at the
    // bottom.
    const double x = Place(position >> 8, areaWidth, out->width);
    const double y = Place(position & 0xFF, areaHeight, out->height);
    // The codes are tested themselves because -1 from Place is ambiguous: a centred image as large
    // as the area gives it too.
    const bool known = (position >> 8) >= 1 && (position >> 8) <= 3 && (position & 0xFF) >= 1 &&
                       (position & 0xFF) <= 3;
    out->x = known ? x : 0;
    out->y = known ? y : 0;
    return 1;
}
