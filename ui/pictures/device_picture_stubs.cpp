// Stand-ins for the device and colour pictures until their own files replace this one: no
// picture applies, no preview data is made, no state icon is shown.
#include "ui/pictures/device_picture_port.h"

WORD Pic_DevicePictureProvider(HINSTANCE, HWND, int, PictureTable* table, HPALETTE*) {
    if (table) *table = nullptr;
    return kPictureMissing;
}

WORD Pic_AdjustPreviewProvider(HINSTANCE, HWND, int, PictureTable* table, HPALETTE*) {
    if (table) *table = nullptr;
    return kPictureMissing;
}

WORD Pic_LoadAdjustPreviewBase(HINSTANCE, SheetState*) {
    return kPictureMissing;
}

void Pic_FreeAdjustPreview(SheetState*) {}

int Pic_ShowStateIcon(HINSTANCE, HWND, BYTE*, int) {
    return 1;
}
