// The layout picture of the settings-summary items: one bitmap of the resource module chosen by
// the page layout (pages per sheet, tiling or booklet), the orientation and the 180-degree
// rotation. Shown only for models with the fax function.
#pragma once

#include <windows.h>

#include "ui/pictures/layout_snapshot.h"
#include "ui/pictures/picture_table.h"

inline constexpr int kNoLayoutPicture = -3;
inline constexpr int kUnknownLayoutKind = -6;

// The layout tables' index ((c × 2 + L) × 2 + F) for a choice c of the layout kind.
int Pic_LayoutIndex(const LayoutSnapshot& snapshot, int choice);
// Bitmap numbers for layout kinds 0 and 2, kNoLayoutPicture when the settings have none.
int Pic_LayoutBitmapByPages(const LayoutSnapshot& snapshot);
int Pic_LayoutBitmapMode2(const LayoutSnapshot& snapshot);
// The bitmap number of any layout kind: kNoLayoutPicture, or kUnknownLayoutKind.
int Pic_LayoutBitmapNumber(const LayoutSnapshot& snapshot);
// A provider status: 6 when no picture applies, else the bitmap in a one-entry table.
WORD Pic_LoadLayoutBitmap(HINSTANCE resources, HWND dialog, int controlId,
                          const LayoutSnapshot& snapshot, PictureTable* table, HPALETTE* palette);

// Provider of the settings-summary items 1186, 1212, 1534 and 1556.
WORD Pic_LayoutPictureProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                               HPALETTE* palette);
