// The device picture: the printer with its installed options, drawn from the model's pictures
// (record kind 9) whose conditions the current settings meet, on the Main page and on the
// options page.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/pictures/device_picture_port.h"
#include "ui/pictures/picture_table.h"

// A PictureTable being built: its room (terminator included) and the entries in use.
struct GrowingPictureTable {
    PictureTable table = nullptr;
    std::size_t room = 0;
    std::size_t used = 0;
};
inline constexpr std::size_t kDevicePictureFirstRoom = 10;
inline constexpr std::size_t kDevicePictureGrowth = 5;

// Pic_DevicePictureProvider is declared in device_picture_port.h.

// A provider status: 0 appended, or left out when the bitmap cannot be made (a picture of a
// depth or size the display refuses is not drawn, the others are); 2 when the table cannot grow.
WORD Pic_AppendDibToTable(HINSTANCE resources, HWND window, const BITMAPINFOHEADER* dib, DWORD size,
                          LONG x, LONG y, HPALETTE* palette, GrowingPictureTable* table);
