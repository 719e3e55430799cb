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
}
