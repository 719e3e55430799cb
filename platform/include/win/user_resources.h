// Pictures from a module's resources: icons (a group of images of which the one nearest the
// standard icon size is taken) and bitmaps, in the forms of plat/resource_images.h.
#pragma once

#include "win/types.h"

extern "C" {
// The icon named in the module, made once and shared by every caller (DestroyIcon leaves it
// alive). Null with ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND when absent
// and ERROR_RESOURCE_DATA_NOT_FOUND when its data is faulty; null for a null module (the
// system's own icons are not kept here).
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
// A new bitmap of the module's bitmap resource, which the caller deletes, of 24 bits a pixel
// (the colour table of a DIB of 8 bits or fewer applied). Errors as LoadIconW.
HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);

// LoadImageW and CopyImage.
#define LR_DEFAULTCOLOR 0x00000000
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000
// A bitmap, icon or cursor of a module's resources as the Load calls make them, or (with
// LR_LOADFROMFILE) of a .bmp or .ico file, the file's icon nearest the size asked (or the
// standard size). A bitmap is made at its own size.
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// A new bitmap or icon like the given one, a bitmap scaled (nearest pixel) to cx by cy when
// they are given; LR_COPYDELETEORG deletes the original.
HANDLE WINAPI CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);
}
