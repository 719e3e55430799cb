// Setting illustrations: a picture beside a setting's combo box that shows the setting's current
// value. Each provider maps the value (and for some the orientation) to a bitmap of the resource
// module through a table; the picture's click id is the combo box's id, so a click steps the
// setting to its next value and the repaint that follows shows the new picture.
#pragma once

#include <windows.h>

#include "ui/pictures/picture_data.h"

// "No bitmap" of the lookups.
inline constexpr LONG kNoIllustration = -3;

struct ValueBitmapRow {
    WORD value;
    DWORD bitmap;
};
// Bitmaps for orientation 1 and for any other orientation.
struct OrientedBitmapRow {
    WORD value;
    DWORD portrait;
    DWORD other;
};

// The bitmap of the first row holding the item's current value; -3 when none applies or the
// value cannot be read.
LONG Pic_LookupValueBitmap(HWND dialog, const ValueBitmapRow* table, int rows, int controlId);
LONG Pic_LookupOrientedValueBitmap(HWND dialog, const OrientedBitmapRow* table, int rows,
                                   int controlId);

// The illustration providers: 0 with a one-entry table, the loader's status for a missing or
// broken bitmap, 6 otherwise.
WORD Pic_IllustrateSetting16(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting270(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting271(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting271Alt(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting291(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting293(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting320(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting334(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting341(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting390(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting438(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting448(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);
WORD Pic_IllustrateSetting1346(HINSTANCE, HWND, int, PictureTable*, HPALETTE*);

// Where the illustrations and fixed pictures stand: the page or dialog, its picture control, the
// bound setting (0 none) and the picture's data. Pages take their type-14 items' data from here.
struct IllustratedItem {
    const char* where;
    int controlId;
    WORD ddmid;
    PictureData data;
};
// The rows and their count.
const IllustratedItem* Pic_GetIllustratedItems(int* count);
// The row of a control on a page or dialog; null when none.
const IllustratedItem* Pic_FindIllustratedItem(const char* where, int controlId);
