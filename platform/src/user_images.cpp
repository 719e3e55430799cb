// LoadIconW and LoadBitmapW over a module's resources. Both read the DIB through the bounded
// layout of plat/resource_images.h, so a faulty resource gives no picture rather than a read
// past its end. Icons are made once per image and shared, as Windows shares the
// icons LoadIconW answers; bitmaps are new objects that the caller deletes.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "plat/gdi_dc_link.h"
#include "plat/machine.h"
#include "plat/resource_images.h"
#include "win/errors.h"
#include "win/gdi_bitmaps.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/user_resources.h"

namespace {

namespace rsrc = plat::rsrc;

// The standard icon size (SM_CXICON): the image of a group nearest to it is taken.
constexpr int kIconSize = 32;

// Icons by the bytes of the image they were made from: a module unloaded and another loaded
// at the same handle cannot be answered the old module's icon.
std::mutex g_mutex;
std::map<std::vector<uint8_t>, HICON> g_icons;

void Reset() {
    std::lock_guard lock(g_mutex);
    g_icons.clear();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

// The resource's bytes; null with the reason set when it is absent.
const uint8_t* FindBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, size_t* size) {
    HRSRC found = FindResourceW(instance, name, type);
    if (!found) return nullptr;
    *size = SizeofResource(instance, found);
    return static_cast<const uint8_t*>(LockResource(LoadResource(instance, found)));
}

// One pixel of a DIB row as blue, green, red.
void PixelOf(const uint8_t* dib, const rsrc::DibLayout& d, const uint8_t* row, int x,
             uint8_t bgr[3]) {
    const size_t bit = static_cast<size_t>(x) * d.bitCount;
    if (d.bitCount <= 8) {
        const unsigned index =
            (row[bit / 8] >> (8 - d.bitCount - bit % 8)) & ((1u << d.bitCount) - 1);
        if (index >= d.colours) {
            bgr[0] = bgr[1] = bgr[2] = 0;
            return;
        }
        std::memcpy(bgr, dib + d.colourTableOffset + size_t{index} * 4, 3);
        return;
    }
    std::memcpy(bgr, row + bit / 8, 3);
}

size_t Row16(int width, int bits) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bits) + 15) / 16 * 2;
}

HICON MakeIcon(HINSTANCE instance, const uint8_t* dib, size_t size) {
    rsrc::DibLayout d;
    if (!rsrc::ReadDibLayout(dib, size, true, &d)) return nullptr;
    // Colour rows become 24-bit rows top-down; the mask keeps one bit a pixel.
    std::vector<BYTE> colour(Row16(d.width, 24) * static_cast<size_t>(d.height));
    std::vector<BYTE> mask(Row16(d.width, 1) * static_cast<size_t>(d.height));
    const uint8_t* maskBits = dib + d.bitsOffset + d.rowBytes * static_cast<size_t>(d.height);
    for (int y = 0; y < d.height; ++y) {
        const size_t from = static_cast<size_t>(d.height - 1 - y);
        const uint8_t* row = dib + d.bitsOffset + d.rowBytes * from;
        BYTE* to = colour.data() + Row16(d.width, 24) * static_cast<size_t>(y);
        for (int x = 0; x < d.width; ++x)
            PixelOf(dib, d, row, x, to + static_cast<size_t>(x) * 3);
        std::memcpy(mask.data() + Row16(d.width, 1) * static_cast<size_t>(y),
                    maskBits + d.maskRowBytes * from, Row16(d.width, 1));
    }
    return CreateIcon(instance, d.width, d.height, 1, 24, mask.data(), colour.data());
}

// The group entry whose image is nearest the standard size, the deepest among equals.
int ChooseImage(const uint8_t* group, size_t size) {
    if (size < rsrc::kIconDirSize || le::Load16(group + rsrc::kIconDirOffType) != 1) return -1;
    const size_t count = le::Load16(group + rsrc::kIconDirOffCount);
    if (count == 0 || size < rsrc::kIconDirSize + count * rsrc::kGroupEntrySize) return -1;
    int best = -1, bestDistance = 0, bestBits = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = group + rsrc::kIconDirSize + i * rsrc::kGroupEntrySize;
        const int width = e[0] ? e[0] : 256;
        const int distance = width > kIconSize ? width - kIconSize : kIconSize - width;
        const int bits = le::Load16(e + 6);
        if (best < 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = static_cast<int>(le::Load16(e + rsrc::kGroupOffId));
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

}  // namespace

extern "C" {

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
    if (!instance || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    size_t groupSize = 0;
    const uint8_t* group = FindBytes(instance, name, RT_GROUP_ICON, &groupSize);
    if (!group) return nullptr;
    const int image = ChooseImage(group, groupSize);
    size_t size = 0;
    const uint8_t* dib =
        image > 0 ? FindBytes(instance, MAKEINTRESOURCEW(image), RT_ICON, &size) : nullptr;
    if (!dib) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    std::vector<uint8_t> key(dib, dib + size);
    std::lock_guard lock(g_mutex);
    if (auto it = g_icons.find(key); it != g_icons.end()) return it->second;
    HICON icon = MakeIcon(instance, dib, size);
    if (!icon) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    plat::gdi::MarkIconShared(icon);
    g_icons.emplace(std::move(key), icon);
    return icon;
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    if (!instance || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    size_t size = 0;
    const uint8_t* dib = FindBytes(instance, name, RT_BITMAP, &size);
    if (!dib) return nullptr;
    rsrc::DibLayout d;
    if (!rsrc::ReadDibLayout(dib, size, false, &d)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Every depth becomes 24 bits here, the colour table read within its bounds.
    HBITMAP bitmap = plat::gdi::CreateBitmapObject(d.width, d.height, 24);
    if (!bitmap) return nullptr;
    plat::gdi::WithBitmap(bitmap, [&](plat::gdi::BitmapPixels& pixels) {
        for (int y = 0; y < d.height; ++y) {
            const uint8_t* row =
                dib + d.bitsOffset + d.rowBytes * static_cast<size_t>(d.height - 1 - y);
            BYTE* to = pixels.bits.data() + Row16(d.width, 24) * static_cast<size_t>(y);
            for (int x = 0; x < d.width; ++x)
                PixelOf(dib, d, row, x, to + static_cast<size_t>(x) * 3);
        }
    });
    return bitmap;
}

}  // extern "C"
