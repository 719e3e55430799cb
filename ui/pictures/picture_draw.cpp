// Drawing a picture table onto a control: the background first, then each bitmap at its offset,
// magenta made transparent through a mask where asked. A transparent picture is composed in a
// memory bitmap and copied to the target once, so the control never shows a half-drawn state.
#include <memory>
#include <vector>

#include "core/services/sys_locale.h"
#include "ui/pictures/picture_table.h"
#include "ui/sheet/sheet_state.h"

namespace {

// A memory device context with one bitmap selected, both deleted at the end of the scope.
class MemoryBitmap {
  public:
    MemoryBitmap(HDC like, HBITMAP bitmap, bool owned) : bitmap_(bitmap), owned_(owned) {
        dc_ = bitmap ? CreateCompatibleDC(like) : nullptr;
        if (dc_) previous_ = SelectObject(dc_, bitmap);
        if (previous_ == HGDI_ERROR) previous_ = nullptr;
    }
    ~MemoryBitmap() {
        if (dc_) {
            if (previous_) SelectObject(dc_, previous_);
            DeleteDC(dc_);
        }
        if (owned_ && bitmap_) DeleteObject(bitmap_);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;
    bool ok() const { return dc_ && previous_; }
    HDC dc() const { return dc_; }

  private:
    HBITMAP bitmap_;
    bool owned_;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

bool Fill(HDC dc, const RECT& rect, HBRUSH brush) {
    return brush && FillRect(dc, &rect, brush);
}

// Every pixel of the mask that is not white becomes black, through an 8-bit copy with a
// 256-entry colour table: a 16- or 32-bit mask holds the key pixels as white but the others in
// whatever colour the inversion left them.
bool BlackenNonWhitePixels(HDC dc, HBITMAP mask, int width, int height) {
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    info->bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    const size_t stride = (static_cast<size_t>(width) * 8 + 31) / 32 * 4;
    std::vector<BYTE> bits(stride * static_cast<size_t>(height));
    if (GetDIBits(dc, mask, 0, static_cast<UINT>(height), bits.data(), info, DIB_RGB_COLORS) !=
        height)
        return false;
    const auto* table = reinterpret_cast<const RGBQUAD*>(header.data() + sizeof(BITMAPINFOHEADER));
    int white = -1, black = -1;
    for (int n = 0; n < 256; ++n) {
        const RGBQUAD& c = table[n];
        if (white < 0 && c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255) white = n;
        if (black < 0 && c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0) black = n;
    }
    if (white < 0 || black < 0) return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE& pixel = bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
            if (pixel != white) pixel = static_cast<BYTE>(black);
        }
    return SetDIBits(dc, mask, 0, static_cast<UINT>(height), bits.data(), info, DIB_RGB_COLORS) ==
           height;
}

// Into `maskDc` (w x h): white where the bitmap in `sourceDc` is magenta, black elsewhere.
bool BuildTransparencyMask(HDC target, HDC sourceDc, HDC maskDc, int width, int height) {
    HBITMAP work = CreateCompatibleBitmap(target, width, height);
    MemoryBitmap m(target, work, true);
    if (!m.ok()) return false;
    const RECT all{0, 0, width, height};
    HBRUSH key = CreateSolidBrush(kPictureKeyColour);
    const bool filled = Fill(m.dc(), all, key);
    if (key) DeleteObject(key);
    // Key XOR its inverse is white; any other colour XOR it is something else.
    if (!filled || !PatBlt(m.dc(), 0, 0, width, height, DSTINVERT) ||
        !BitBlt(m.dc(), 0, 0, width, height, sourceDc, 0, 0, SRCINVERT))
        return false;
    BITMAP facts{};
    if (!GetObjectW(work, sizeof facts, &facts)) return false;
    if (facts.bmBitsPixel == 16 || facts.bmBitsPixel == 32) {
        if (!BlackenNonWhitePixels(m.dc(), work, width, height)) return false;
    }
    return BitBlt(maskDc, 0, 0, width, height, m.dc(), 0, 0, SRCCOPY) != FALSE;
}

bool DrawTableEntry(HDC dc, const PictureEntry& entry, int left, int top, bool transparent) {
    BITMAP facts{};
    if (!GetObjectW(entry.bitmap, sizeof facts, &facts)) return false;
    const int w = facts.bmWidth, h = facts.bmHeight;
    const int x = left + entry.x, y = top + entry.y;
    MemoryBitmap source(dc, entry.bitmap, false);
    if (!source.ok()) return false;
    if (!transparent) return BitBlt(dc, x, y, w, h, source.dc(), 0, 0, SRCCOPY) != FALSE;
    MemoryBitmap mask(dc, CreateCompatibleBitmap(dc, w, h), true);
    if (!mask.ok() || !BuildTransparencyMask(dc, source.dc(), mask.dc(), w, h)) return false;
    // The opaque area of the target turns black, the bitmap's key pixels turn black (the
    // bitmap belongs to the table being painted), and the two are merged.
    return BitBlt(dc, x, y, w, h, mask.dc(), 0, 0, SRCAND) &&
           PatBlt(mask.dc(), 0, 0, w, h, DSTINVERT) &&
           BitBlt(source.dc(), 0, 0, w, h, mask.dc(), 0, 0, SRCAND) &&
           BitBlt(dc, x, y, w, h, source.dc(), 0, 0, SRCPAINT);
}

bool FillBackground(HINSTANCE resources, HWND control, HDC dc, const RECT& rect, HPALETTE palette,
                    int kind) {
    if (kind == kPictureBackgroundPattern) {
        HPALETTE own = palette;
        HBITMAP pattern = nullptr;
        const int loaded =
            Pic_LoadBitmapResource(resources, control, kPicturePatternBitmap, &own, &pattern);
        if (own != palette) DeleteObject(own);
        if (loaded != 0) return false;
        HBRUSH brush = CreatePatternBrush(pattern);
        const bool filled = Fill(dc, rect, brush);
        if (brush) DeleteObject(brush);
        DeleteObject(pattern);
        return filled;
    }
    if (kind == kPictureBackgroundSaved && Sys_IsOs51OrLater()) {
        const SavedBackground* saved = Pic_FindSavedBackground(control);
        if (saved && saved->memoryDc)
            return BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          saved->memoryDc, 0, 0, SRCCOPY) != FALSE;
    }
    return Fill(dc, rect, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace

DWORD Pic_DrawBitmapTable(HINSTANCE resources, HWND control, HDC target, const RECT* rect,
                          PictureTable table, HPALETTE palette, int transparent, int fill,
                          int backgroundKind) {
    if (!target || !rect || !table) return kPictureNullArgument;
    HPALETTE previous = nullptr;
    if (palette) {
        previous = SelectPalette(target, palette, FALSE);
        if (!previous) return kPictureFailed;
        RealizePalette(target);
    }
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    DWORD status = kPictureBuilt;
    {
        std::unique_ptr<MemoryBitmap> composed;
        HDC dc = target;
        RECT area = *rect;
        if (transparent) {
            composed = std::make_unique<MemoryBitmap>(
                target,
                width > 0 && height > 0 ? CreateCompatibleBitmap(target, width, height) : nullptr,
                true);
            dc = composed->dc();
            area = {0, 0, width, height};
            // Unfilled, the picture is composed over what the target shows now, so its key
            // pixels show that and not the memory bitmap's black.
            if (!composed->ok() ||
                (!fill && !BitBlt(dc, 0, 0, width, height, target, rect->left, rect->top, SRCCOPY)))
                status = kPictureFailed;
        }
        if (status == kPictureBuilt && fill &&
            !FillBackground(resources, control, dc, area, palette, backgroundKind))
            status = kPictureFailed;
        for (const PictureEntry* entry = table; status == kPictureBuilt && entry->bitmap; ++entry)
            if (!DrawTableEntry(dc, *entry, area.left, area.top, transparent != 0))
                status = kPictureFailed;
        if (status == kPictureBuilt && transparent &&
            !BitBlt(target, rect->left, rect->top, width, height, dc, 0, 0, SRCCOPY))
            status = kPictureFailed;
    }
    if (previous) SelectPalette(target, previous, FALSE);
    return status;
}

int Pic_DrawOnControl(HINSTANCE resources, HWND control, PictureTable table, HPALETTE palette,
                      int transparent, int fill, int backgroundKind) {
    if (!control || !table) return kPictureNullArgument;
    RECT client{};
    if (!GetClientRect(control, &client)) return kPictureFailed;
    HDC dc = GetDC(control);
    if (!dc) return kPictureFailed;
    const DWORD status = Pic_DrawBitmapTable(resources, control, dc, &client, table, palette,
                                             transparent, fill, backgroundKind);
    ReleaseDC(control, dc);
    return static_cast<int>(LOWORD(status));
}
