// Picture tables and the loaders that make their bitmaps from the resource module's DIBs and the
// model's pictures. Every DIB is measured against the bytes it came in (its header, colour table
// and rows) before GDI sees it, so a short or lying resource or model picture gives no bitmap
// rather than a read past its end.
#include "ui/pictures/picture_table.h"

#include <cstring>
#include <vector>

namespace {

// Colour tables of more entries than this are refused: no DIB needs them and a logical palette
// cannot hold them.
constexpr DWORD kMaxColours = 256;

struct DibLayout {
    DWORD colours;     // entries of the colour table
    const void* bits;  // the first row
};

// The colour count by the rule of the picture loaders: the header's count, or for a zero count
// 2 at 1 bit, 16 at 4 bits and none otherwise.
DWORD ColourCount(const BITMAPINFOHEADER* dib) {
    if (dib->biClrUsed) return dib->biClrUsed;
    if (dib->biBitCount == 1) return 2;
    if (dib->biBitCount == 4) return 16;
    return 0;
}

// The DIB's colour table and rows when they lie within `size` bytes; false for a header, depth,
// compression or colour count this code does not draw.
bool MeasureDib(const BITMAPINFOHEADER* dib, DWORD size, DibLayout* layout) {
    if (!dib || size < sizeof(BITMAPINFOHEADER) || dib->biSize < sizeof(BITMAPINFOHEADER) ||
        dib->biSize > size)
        return false;
    const WORD bpp = dib->biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (dib->biCompression != BI_RGB || dib->biWidth <= 0 || dib->biHeight == 0) return false;
    const DWORD colours = ColourCount(dib);
    if (colours > kMaxColours) return false;
    const unsigned long long height =
        dib->biHeight < 0 ? 0ull - static_cast<long long>(dib->biHeight) : dib->biHeight;
    const unsigned long long stride =
        (static_cast<unsigned long long>(dib->biWidth) * bpp + 31) / 32 * 4;
    const unsigned long long needed =
        static_cast<unsigned long long>(dib->biSize) + colours * 4ull + stride * height;
    if (needed > size) return false;
    layout->colours = colours;
    layout->bits = reinterpret_cast<const BYTE*>(dib) + dib->biSize + colours * 4;
    return true;
}

// DIBs of 256 colours or of 8 bits per pixel are drawn through a palette.
bool NeedsPalette(const BITMAPINFOHEADER* dib, DWORD colours) {
    return colours == kMaxColours || dib->biBitCount == 8;
}

// The window's device context for the time of one load.
class WindowDc {
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// A DIB of 8 bits or fewer whose colour table is shorter than its pixels can index, copied
// with the table filled up (the missing entries black): GDI looks a pixel's value up in the
// table it is given, so a value past a short table would be read from the bytes after it.
struct FullTable {
    std::vector<BYTE> header;  // header and full colour table
    const BITMAPINFOHEADER* dib;
};

void FillUpTable(const BITMAPINFOHEADER* dib, const DibLayout& layout, FullTable* out) {
    out->dib = dib;
    if (dib->biBitCount > 8) return;
    const DWORD full = 1u << dib->biBitCount;
    if (layout.colours >= full) return;
    out->header.assign(sizeof(BITMAPINFOHEADER) + full * sizeof(RGBQUAD), 0);
    std::memcpy(out->header.data(), dib, sizeof(BITMAPINFOHEADER));
    std::memcpy(out->header.data() + sizeof(BITMAPINFOHEADER),
                reinterpret_cast<const BYTE*>(dib) + dib->biSize, layout.colours * sizeof(RGBQUAD));
    auto* copy = reinterpret_cast<BITMAPINFOHEADER*>(out->header.data());
    copy->biSize = sizeof(BITMAPINFOHEADER);
    copy->biClrUsed = full;
    out->dib = copy;
}

// 0 with the bitmap, 2 without a palette, 6 on failure; the common end of both loaders.
int MakeBitmap(HWND window, const BITMAPINFOHEADER* dib, DWORD size, HPALETTE* palette,
               HBITMAP* bitmap, bool byPalette) {
    DibLayout layout{};
    FullTable table{};
    if (!MeasureDib(dib, size, &layout)) return 6;
    FillUpTable(dib, layout, &table);
    if (byPalette) {
        if (!*palette) *palette = Pic_CreateDibPalette(dib, size);
        if (!*palette) return 2;
        *bitmap = Pic_CreateBitmapViaPalette(window, table.dib, layout.bits, *palette);
        return *bitmap ? 0 : 6;
    }
    WindowDc dc(window);
    if (!dc.get()) return 6;
    *bitmap = CreateDIBitmap(dc.get(), table.dib, CBM_INIT, layout.bits,
                             reinterpret_cast<const BITMAPINFO*>(table.dib), DIB_RGB_COLORS);
    return *bitmap ? 0 : 6;
}

}  // namespace

int Pic_FreeBitmapTable(PictureTable table) {
    if (!table) return 1;
    for (PictureEntry* entry = table; entry->bitmap; ++entry)
        DeleteObject(entry->bitmap);
    GlobalFree(table);
    return 0;
}

PictureTable Pic_NewSingleTable(HBITMAP bitmap) {
    auto* table = static_cast<PictureTable>(GlobalAlloc(GPTR, 2 * sizeof(PictureEntry)));
    if (table) table[0].bitmap = bitmap;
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

// A locked resource stays mapped with its module, so releasing it has nothing to free; the call
// stays so that every lock has its release where a later platform needs one.
void Pic_FreeBitmapResource(HGLOBAL) {}

int Pic_LoadBitmapResource(HINSTANCE resources, HWND window, int bitmapId, HPALETTE* palette,
                           HBITMAP* bitmap) {
    if (!bitmap || !palette) return 6;
    *bitmap = nullptr;
    HGLOBAL resource = nullptr;
    DWORD size = 0;
    const BITMAPINFOHEADER* dib = Pic_LockBitmapResource(resources, bitmapId, &resource, &size);
    if (!dib) return 5;
    DibLayout layout{};
    int status = 6;
    if (!MeasureDib(dib, size, &layout)) {
        status = 6;
    } else if (NeedsPalette(dib, layout.colours)) {
        status = MakeBitmap(window, dib, size, palette, bitmap, true);
    } else {
        *bitmap = LoadBitmapW(resources, MAKEINTRESOURCEW(bitmapId));
        status = *bitmap ? 0 : 6;
    }
    Pic_FreeBitmapResource(resource);
    return status;
}

int Pic_CreateBitmapFromDib(HINSTANCE, HWND window, const BITMAPINFOHEADER* dib, DWORD size,
                            HPALETTE* palette, HBITMAP* bitmap) {
    if (!bitmap || !palette) return 6;
    *bitmap = nullptr;
    DibLayout layout{};
    if (!MeasureDib(dib, size, &layout)) return 6;
    return MakeBitmap(window, dib, size, palette, bitmap, NeedsPalette(dib, layout.colours));
}

HPALETTE Pic_CreateDibPalette(const BITMAPINFOHEADER* dib, DWORD size) {
    DibLayout layout{};
    // A palette of no entries (24 bits per pixel without a colour table, or an 8-bit DIB that
    // gives no count) cannot be made; CreatePalette refuses it too.
    if (!MeasureDib(dib, size, &layout) || layout.colours == 0) return nullptr;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + layout.colours * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(layout.colours);
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib) + dib->biSize);
    auto* entries =
        reinterpret_cast<PALETTEENTRY*>(block.data() + offsetof(LOGPALETTE, palPalEntry));
    for (DWORD n = 0; n < layout.colours; ++n)
        entries[n] = {table[n].rgbRed, table[n].rgbGreen, table[n].rgbBlue, 0};
    return CreatePalette(logical);
}

HBITMAP Pic_CreateBitmapViaPalette(HWND window, const BITMAPINFOHEADER* header, const void* bits,
                                   HPALETTE palette) {
    if (!header || !bits || !palette) return nullptr;
    WindowDc dc(window);
    if (!dc.get()) return nullptr;
    HDC memory = CreateCompatibleDC(dc.get());
    if (!memory) return nullptr;
    HPALETTE previous = SelectPalette(memory, palette, FALSE);
    HBITMAP bitmap = nullptr;
    if (previous) {
        RealizePalette(memory);
        const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        bitmap = CreateCompatibleBitmap(dc.get(), header->biWidth, height);
        if (bitmap &&
            SetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bits,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS) != height) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
        SelectPalette(memory, previous, FALSE);
    }
    DeleteDC(memory);
    return bitmap;
}

WORD Pic_LoadControlBitmap(HINSTANCE resources, HWND dialog, int /*controlId*/, int bitmapId,
                           PictureTable* table, HPALETTE* palette) {
    if (!resources || !dialog || !table || !palette) return kPictureNullArgument;
    *table = nullptr;
    HBITMAP bitmap = nullptr;
    // The loader's "no palette" is no lack of memory: a DIB whose colour table makes no
    // palette is a picture that cannot be drawn, as any other failure.
    const int loaded = Pic_LoadBitmapResource(resources, dialog, bitmapId, palette, &bitmap);
    if (loaded == 5) return kPictureMissing;
    if (loaded != 0) return kPictureFailed;
    *table = Pic_NewSingleTable(bitmap);
    if (!*table) {
        DeleteObject(bitmap);
        return kPictureNoMemory;
    }
    return kPictureBuilt;
}
