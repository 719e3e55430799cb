// libFuzzer target over the bitmaps made from the model's pictures for the picture controls:
// the input is a DIB (header, colour table, rows) as the model data holds it. A bitmap is made
// only when the header, colour table and every row lie inside the input; one that is made has
// the header's size, and nothing made outlives its release.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/services/sys_locks.h"
#include "plat/gdi_bitmaps.h"
#include "ui/pictures/picture_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's bytes, so that a read past them is caught.
    std::vector<BYTE> dib(data, data + size);
    const auto* header = dib.size() >= sizeof(BITMAPINFOHEADER)
                             ? reinterpret_cast<BITMAPINFOHEADER*>(dib.data())
                             : nullptr;
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    const int made = Pic_CreateBitmapFromDib(nullptr, nullptr, header,
                                             static_cast<DWORD>(dib.size()), &palette, &bitmap);
    if (made != 0) {
        if (bitmap) std::abort();
    } else {
        BITMAP facts{};
        if (!bitmap || !GetObjectW(bitmap, sizeof facts, &facts) ||
            facts.bmWidth != header->biWidth ||
            facts.bmHeight != (header->biHeight < 0 ? -header->biHeight : header->biHeight))
            std::abort();
        DeleteObject(bitmap);
    }
    if (palette) DeleteObject(palette);
    const plat::GdiObjectCounts live = plat::LiveGdiObjects();
    if (live.bitmaps || live.palettes) std::abort();
    return 0;
}
