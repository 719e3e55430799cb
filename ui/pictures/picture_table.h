// Picture records: the table of bitmaps a picture provider builds for one paint, the provider's
// form and answers, and the loaders that make bitmaps from the resource module's DIBs
// and the model's pictures. A table lives from the start of one WM_PAINT to its end; nothing of
// it is kept between paints, so a repaint after a settings change is all an update needs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "win/gdi_dc.h"

// One bitmap of a picture at its offset (pixels from the drawing area's top-left corner).
struct PictureEntry {
    HBITMAP bitmap;
    std::int32_t x;
    std::int32_t y;
};
static_assert(offsetof(PictureEntry, x) == sizeof(void*) &&
              sizeof(PictureEntry) % sizeof(void*) == 0);

// A PictureTable is a zero-filled GlobalAlloc array of entries ended by one whose bitmap is null.
using PictureTable = PictureEntry*;

// Answers of a picture provider; only kPictureBuilt is painted.
inline constexpr WORD kPictureBuilt = 0;
inline constexpr WORD kPictureNullArgument = 1;
inline constexpr WORD kPictureNoMemory = 2;
inline constexpr WORD kPictureSettingUnreadable = 3;
inline constexpr WORD kPictureModelFailed = 4;
inline constexpr WORD kPictureMissing = 5;  // a resource or model picture, or no picture applies
inline constexpr WORD kPictureFailed = 6;

// (resource module, dialog window, control id, out table, in/out palette) -> status above. A
// provider that needs a palette creates it when the handle is still null and reuses it
// otherwise; the painter deletes it after painting.
typedef WORD (*PictureProvider)(HINSTANCE resources, HWND dialog, int controlId,
                                PictureTable* table, HPALETTE* palette);

// Backgrounds of a picture (PictureData::background); 1 to 3 are also the fill kinds.
inline constexpr std::int32_t kPictureBackgroundNone = 0;
inline constexpr std::int32_t kPictureBackgroundSaved = 1;
inline constexpr std::int32_t kPictureBackgroundButtonFace = 2;
inline constexpr std::int32_t kPictureBackgroundPattern = 3;

// The transparent key colour of the bitmaps.
inline constexpr COLORREF kPictureKeyColour = 0xFF00FF;
// The bitmap resource whose pattern fills background kind 3.
inline constexpr int kPicturePatternBitmap = 374;

// Deletes every bitmap up to the terminator and frees the array: 0, 1 for a null table.
int Pic_FreeBitmapTable(PictureTable table);
// A new table of one bitmap at (0, 0); null when out of memory (the bitmap stays the caller's).
PictureTable Pic_NewSingleTable(HBITMAP bitmap);

// The bitmap resource's DIB, locked, with its size in bytes; null when missing.
const BITMAPINFOHEADER* Pic_LockBitmapResource(HINSTANCE resources, int bitmapId, HGLOBAL* resource,
                                               DWORD* size);
void Pic_FreeBitmapResource(HGLOBAL resource);

// 0 ok, 2 no palette, 5 no resource, 6 failure.
int Pic_LoadBitmapResource(HINSTANCE resources, HWND window, int bitmapId, HPALETTE* palette,
                           HBITMAP* bitmap);
// An in-memory DIB of `size` bytes (header, colour table, bits): 0 ok, 2 no palette, 6 failure.
int Pic_CreateBitmapFromDib(HINSTANCE resources, HWND window, const BITMAPINFOHEADER* dib,
                            DWORD size, HPALETTE* palette, HBITMAP* bitmap);
HPALETTE Pic_CreateDibPalette(const BITMAPINFOHEADER* dib, DWORD size);
HBITMAP Pic_CreateBitmapViaPalette(HWND window, const BITMAPINFOHEADER* header, const void* bits,
                                   HPALETTE palette);

// A provider's status; the table holds the bitmap at (0, 0).
WORD Pic_LoadControlBitmap(HINSTANCE resources, HWND dialog, int controlId, int bitmapId,
                           PictureTable* table, HPALETTE* palette);

// Low 16 bits: 0 ok, 1 null argument, 6 failure.
DWORD Pic_DrawBitmapTable(HINSTANCE resources, HWND control, HDC target, const RECT* rect,
                          PictureTable table, HPALETTE palette, int transparent, int fill,
                          int backgroundKind);
int Pic_DrawOnControl(HINSTANCE resources, HWND control, PictureTable table, HPALETTE palette,
                      int transparent, int fill, int backgroundKind);
