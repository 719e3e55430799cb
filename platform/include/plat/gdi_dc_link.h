// What vqplatform's GDI shares with the window side's device contexts (vqplatform_dc), which
// live in a library of their own so that the renderer links none of them: the pixels of the
// bitmaps both draw with, and the calls that must reach the contexts and objects the window
// side made (DeleteDC, DeleteObject, GetObjectW, palette selection).
#pragma once

#include <functional>
#include <vector>

#include "win/devmode.h"
#include "win/types.h"

namespace plat::gdi {

// A device-dependent bitmap: rows top-down, each padded to 16 bits, as Windows keeps them.
struct BitmapPixels {
    LONG width = 0, height = 0;
    WORD bitsPixel = 0;
    std::vector<BYTE> bits;
};

// A zero-filled bitmap of 1, 4, 8, 16, 24 or 32 bits a pixel; null for another format or size.
HBITMAP CreateBitmapObject(LONG width, LONG height, WORD bitsPixel);
// Runs `use` on the bitmap's pixels under the object table's lock (so `use` calls no GDI);
// false when the handle is no bitmap. The size and format must stay as they are.
bool WithBitmap(HBITMAP bitmap, const std::function<void(BitmapPixels&)>& use);
// A DIB section's colour table (COLORREFs, a full 2, 16 or 256 of them); false for a bitmap
// that is no section or a section of more than 8 bits a pixel.
bool DibColours(HBITMAP bitmap, std::vector<DWORD>* colours);
// An icon loaded from a module's resources: shared by every caller, so DestroyIcon keeps it.
void MarkIconShared(HICON icon);

// The window side's answers for the handles it made; each answers -1 for a handle not its own.
struct DcExtension {
    bool (*isContext)(HDC dc);
    int (*deleteContext)(HDC dc);
    int (*deleteObject)(HGDIOBJ object);
    int (*getObject)(HGDIOBJ object, int size, void* buffer);
    // Makes vqplatform's new printer context `dc` a printing one (the printer's driver loaded
    // behind it); FALSE with the last error set when the driver refuses. Its deleteContext
    // answers -1 for such a context after closing it, so that vqplatform drops its own part.
    BOOL (*openPrinter)(HDC dc, LPCWSTR device, const DEVMODEW* devmode);
    // The window a screen context draws in: null for the desktop's or another context, or a
    // handle not its own.
    HWND (*windowOf)(HDC dc);
    // The bits a pixel of the device behind a context (GetDeviceCaps's BITSPIXEL): the
    // format CreateDIBitmap makes its bitmaps in; 0 for a handle it does not know.
    int (*bitsPixel)(HDC dc);
};
void SetDcExtension(const DcExtension* extension);
const DcExtension* CurrentDcExtension();

// A context of either side: vqplatform's display and printer contexts or the window side's.
bool IsContext(HDC dc);

}  // namespace plat::gdi
