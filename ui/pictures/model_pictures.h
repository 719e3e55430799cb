// The model's own pictures as picture providers: its picture (header attribute 1) and its
// second picture (header attribute 40), each a DIB of the model data made into a one-entry
// table. This header stays apart from the picture control's data: the model reader has a
// record of that name.
#pragma once

#include <windows.h>

#include "ui/pictures/picture_table.h"

WORD Pic_ModelPictureProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                              HPALETTE* palette);
WORD Pic_ModelPicture2Provider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                               HPALETTE* palette);
