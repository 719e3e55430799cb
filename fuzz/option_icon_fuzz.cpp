// libFuzzer target over the icons made from the model's item pictures: the input is a picture
// (a bitmap header, its colour table, the colour image and the mask). An icon is made only
// when every part lies inside the input; one that is made must carry the mask and colour rows
// its picture gives, and nothing it made may outlive its release.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/rules/option_lists.h"
#include "core/services/sys_locks.h"
#include "plat/gdi_bitmaps.h"

// The lock slots exist from the library's start, as DllMain or DrvEnableDriver make them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Sys_InitAllLocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's bytes, so that a read past them is caught.
    std::vector<BYTE> picture(data, data + size);
    HICON icon = nullptr;
    HPALETTE palette = nullptr;
    const int made = Opt_CreateIconFromBitmap(nullptr, picture.empty() ? nullptr : picture.data(),
                                              static_cast<DWORD>(picture.size()), &icon, &palette);
    if (made != 1) {
        if (icon || palette) std::abort();
    } else {
        plat::IconData icon_data;
        if (!plat::GetIconData(icon, &icon_data) || icon_data.width > kIconMaskColumns ||
            icon_data.height > kIconMaskRows || icon_data.mask.empty()) {
            std::abort();
        }
        DestroyIcon(icon);
        if (palette) DeleteObject(palette);
    }
    const plat::GdiObjectCounts live = plat::LiveGdiObjects();
    if (live.icons || live.bitmaps || live.palettes || live.selections) std::abort();
    return 0;
}
