// The model's side of the device picture: the pictures (record kind 9) whose conditions the
// current settings meet, in index order, as DIBs with their positions. Kept apart from the
// bitmaps so that it needs no window and no display.
#pragma once

#include <windows.h>

#include <vector>

struct ModelHandle;

struct DevicePicturePart {
    std::vector<BYTE> dib;  // header, colour table and bits
    LONG x = 0;
    LONG y = 0;
};

enum class DevicePictureRead {
    kCollected,
    kNullArgument,
    kSettingUnreadable,
    kModelFailed,
};

// Pictures whose blob is missing are left out.
DevicePictureRead Pic_CollectDevicePictures(ModelHandle* model, int controlId, BYTE* settings,
                                            BYTE* printerData,
                                            std::vector<DevicePicturePart>* parts);
