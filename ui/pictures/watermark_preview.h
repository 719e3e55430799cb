// The watermark preview's measures: its 16-entry palette, the box a text watermark takes with
// its frame, and where and how large an image watermark is drawn on the page picture. Grey or
// colour is the caller's, from the sheet's or job's colour setting.
#pragma once

#include <windows.h>

#include "win/gdi_bitmaps.h"
#include "win/gdi_dc.h"

// Page area of the page picture for text watermarks, in preview pixels.
inline constexpr int kPreviewPageShort = 106;
inline constexpr int kPreviewPageLong = 151;
inline constexpr int kPreviewPaletteEntries = 16;
// PALETTEENTRY.peFlags of every entry: keep it out of the system palette's matching.
inline constexpr BYTE kPaletteEntryNoCollapse = 0x04;
inline constexpr int kPreviewDrawingEntry = 7;  // the watermark's colour; 15 its tint
// Pixels per metre taken when a bitmap names none (96 dpi).
inline constexpr LONG kDefaultPixelsPerMetre = 3780;
// The most image tiles drawn on one preview, whatever the image's drawn size.
inline constexpr int kMaxPreviewTiles = 4096;

struct PreviewBox {
    double width = 0, height = 0;     // the frame's box
    double offsetX = 0, offsetY = 0;  // of the text inside it
};

struct ImagePlacement {
    double width = 0, height = 0;  // drawn size
    double x = 0, y = 0;           // of the single image, from the page area's corner
    int columns = 0, rows = 0;     // repeated: the tiles drawn; 0 when none
};

// A channel's light tint: 128 + c / 2.
BYTE Wmk_PreviewTint(BYTE channel);
// Entries 0-6 the preset colours, 7 the watermark's, 8-15 their tints; all grey when `grey`.
int Wmk_BuildPreviewPalette(COLORREF watermark, BOOL grey, PALETTEENTRY* entries);
// The frame's box around a text of w x h pixels drawn with pen width `pen`; an italic text is
// h x tan(15 degrees) wider. 0 for a frame code other than 0, 1, 2.
int Wmk_MeasureTextBox(double textWidth, double textHeight, BOOL italic, int frame, int pen,
                       PreviewBox* box);
// The image of `header` at `scale` tenths of a percent on a page area of W x H pixels at
// `mmPerPixel`, placed by the position code or repeated. Tiles of less than a pixel are not
// drawn, and no more than kMaxPreviewTiles.
int Wmk_PlaceImage(const BITMAPINFOHEADER* header, int scale, double mmPerPixel, int areaWidth,
                   int areaHeight, WORD position, BOOL repeat, ImagePlacement* out);
