// Picture tables and the loaders that make their bitmaps from the resource module's DIBs and the
// model's pictures.
#include "ui/pictures/picture_table.h"

int Pic_FreeBitmapTable(PictureTable table) {
    if (!table) return 1;
    for (PictureEntry* entry = table; entry->bitmap; ++entry)
        DeleteObject(entry->bitmap);
    GlobalFree(table);
    return 0;
}

PictureTable Pic_NewSingleTable(HBITMAP bitmap) {
    auto* table = static_cast<PictureTable>(GlobalAlloc(GPTR, 2 * sizeof(PictureEntry)));
    if (table) table[0] = {bitmap, 0, 0};
    return table;
}

const BITMAPINFOHEADER* Pic_LockBitmapResource(HINSTANCE resources, int bitmapId, HGLOBAL* resource,
                                               DWORD* size) {
    if (resource) *resource = nullptr;
    if (size) *size = 0;
    if (!resources || !resource || !size || bitmapId <= 0 || bitmapId > 0xFFFF) return nullptr;
    HRSRC found = FindResourceW(resources, MAKEINTRESOURCEW(bitmapId), RT_BITMAP);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(resources, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return nullptr;
    *resource = loaded;
    *size = SizeofResource(resources, found);
    return static_cast<const BITMAPINFOHEADER*>(data);
}

// A locked resource stays mapped with its module, so releasing it has nothing to free; the
// call stays so that every lock has its release where a later platform needs one.
void Pic_FreeBitmapResource(HGLOBAL) {}

int Pic_LoadBitmapResource(HINSTANCE, HWND, int, HPALETTE*, HBITMAP*) {
    return 6;
}

int Pic_CreateBitmapFromDib(HINSTANCE, HWND, const BITMAPINFOHEADER*, DWORD, HPALETTE*, HBITMAP*) {
    return 6;
}

HPALETTE Pic_CreateDibPalette(const BITMAPINFOHEADER*, DWORD) {
    return nullptr;
}

HBITMAP Pic_CreateBitmapViaPalette(HWND, const BITMAPINFOHEADER*, const void*, HPALETTE) {
    return nullptr;
}

WORD Pic_LoadControlBitmap(HINSTANCE, HWND, int, int, PictureTable*, HPALETTE*) {
    return kPictureFailed;
}

DWORD Pic_DrawBitmapTable(HINSTANCE, HWND, HDC, const RECT*, PictureTable, HPALETTE, int, int,
                          int) {
    return kPictureFailed;
}

int Pic_DrawOnControl(HINSTANCE, HWND, PictureTable, HPALETTE, int, int, int) {
    return kPictureFailed;
}
