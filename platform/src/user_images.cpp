// LoadIconW, LoadBitmapW and LoadImageW over a module's resources or a picture file, and
// CopyImage. Both read the DIB through the bounded
// layout of plat/resource_images.h, so a faulty resource gives no picture rather than a read
// past its end. Icons are made once per image and shared, as Windows shares the
// icons LoadIconW answers; bitmaps are new objects that the caller deletes.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "plat/gdi_bitmaps.h"
#include "plat/gdi_dc_link.h"
#include "plat/le_bytes.h"
#include "plat/machine.h"
#include "plat/resource_images.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi_bitmaps.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/user_controls.h"
#include "win/user_resources.h"
#include "win/user_windows.h"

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

// A 24-bit bitmap of a DIB's pixels; null for a faulty DIB.
HBITMAP MakeBitmap(const uint8_t* dib, size_t size) {
    rsrc::DibLayout d;
    if (!rsrc::ReadDibLayout(dib, size, false, &d)) return nullptr;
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

// A file's bytes, read through the layer's own file calls; empty when it cannot be read or is
// beyond any picture's size.
std::vector<uint8_t> ReadPictureFile(LPCWSTR path) {
    constexpr DWORD kMaxPicture = 64u << 20;
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    const DWORD size = GetFileSize(file, nullptr);
    DWORD read = 0;
    if (size != INVALID_FILE_SIZE && size <= kMaxPicture) {
        bytes.resize(size);
        if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size) bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

// The image of an .ico file nearest `want` pixels wide, as a new icon; null for a faulty file.
HICON IconOfFile(const std::vector<uint8_t>& file, int want) {
    constexpr size_t kFileEntrySize = 16;  // ICONDIRENTRY: its image's size and offset last
    if (file.size() < rsrc::kIconDirSize || le::Load16(file.data() + rsrc::kIconDirOffType) != 1)
        return nullptr;
    const size_t count = le::Load16(file.data() + rsrc::kIconDirOffCount);
    if (count == 0 || file.size() < rsrc::kIconDirSize + count * kFileEntrySize) return nullptr;
    const uint8_t* best = nullptr;
    int bestDistance = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = file.data() + rsrc::kIconDirSize + i * kFileEntrySize;
        const int width = e[0] ? e[0] : 256;
        const int distance = width > want ? width - want : want - width;
        if (!best || distance < bestDistance) best = e, bestDistance = distance;
    }
    const size_t length = le::Load32(best + 8), offset = le::Load32(best + 12);
    if (offset > file.size() || length > file.size() - offset) return nullptr;
    return MakeIcon(nullptr, file.data() + offset, length);
}

HANDLE ImageOfFile(LPCWSTR path, UINT type, int cx) {
    const std::vector<uint8_t> file = ReadPictureFile(path);
    if (file.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    HANDLE image = nullptr;
    if (type == IMAGE_BITMAP) {
        // BITMAPFILEHEADER: "BM", the file's size, two reserved words, the pixels' offset.
        constexpr size_t kFileHeaderSize = 14;
        if (file.size() > kFileHeaderSize && file[0] == 'B' && file[1] == 'M')
            image = MakeBitmap(file.data() + kFileHeaderSize, file.size() - kFileHeaderSize);
    } else if (type == IMAGE_ICON) {
        image = IconOfFile(file, cx > 0 ? cx : kIconSize);
    }
    if (!image) SetLastError(ERROR_INVALID_DATA);
    return image;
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
    HBITMAP bitmap = MakeBitmap(dib, size);
    if (!bitmap) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return bitmap;
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int, UINT flags) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & LR_LOADFROMFILE)
        return IS_INTRESOURCE(name) ? nullptr : ImageOfFile(name, type, cx);
    switch (type) {
        case IMAGE_BITMAP:
            return LoadBitmapW(instance, name);
        case IMAGE_ICON:
            return LoadIconW(instance, name);
        case IMAGE_CURSOR:
            return LoadCursorW(instance, name);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HANDLE WINAPI CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
    HANDLE copy = nullptr;
    if (type == IMAGE_BITMAP) {
        BITMAP facts{};
        if (!GetObjectW(image, sizeof facts, &facts)) return nullptr;
        const LONG width = cx > 0 ? cx : facts.bmWidth, height = cy > 0 ? cy : facts.bmHeight;
        plat::gdi::BitmapPixels from;
        plat::gdi::WithBitmap(static_cast<HBITMAP>(image),
                              [&](plat::gdi::BitmapPixels& pixels) { from = pixels; });
        HBITMAP made = plat::gdi::CreateBitmapObject(width, height, from.bitsPixel);
        if (!made) return nullptr;
        // Each pixel of the copy takes the original's pixel nearest its centre.
        const size_t bytesPixel = from.bitsPixel / 8;
        plat::gdi::WithBitmap(made, [&](plat::gdi::BitmapPixels& to) {
            for (LONG y = 0; y < height; ++y)
                for (LONG x = 0; x < width; ++x) {
                    const LONG sx =
                        static_cast<LONG>((2 * x + 1) * int64_t{from.width} / (2 * width));
                    const LONG sy =
                        static_cast<LONG>((2 * y + 1) * int64_t{from.height} / (2 * height));
                    if (bytesPixel == 0) {
                        const size_t fromBit = static_cast<size_t>(sx) * from.bitsPixel;
                        const size_t toBit = static_cast<size_t>(x) * from.bitsPixel;
                        const BYTE* fromRow = from.bits.data() + Row16(from.width, from.bitsPixel) *
                                                                     static_cast<size_t>(sy);
                        BYTE* toRow =
                            to.bits.data() + Row16(width, from.bitsPixel) * static_cast<size_t>(y);
                        const unsigned mask = (1u << from.bitsPixel) - 1;
                        const unsigned value =
                            (fromRow[fromBit / 8] >> (8 - from.bitsPixel - fromBit % 8)) & mask;
                        const unsigned shift = 8 - from.bitsPixel - toBit % 8;
                        toRow[toBit / 8] = static_cast<BYTE>((toRow[toBit / 8] & ~(mask << shift)) |
                                                             (value << shift));
                    } else {
                        std::memcpy(
                            to.bits.data() + Row16(width, from.bitsPixel) * static_cast<size_t>(y) +
                                static_cast<size_t>(x) * bytesPixel,
                            from.bits.data() +
                                Row16(from.width, from.bitsPixel) * static_cast<size_t>(sy) +
                                static_cast<size_t>(sx) * bytesPixel,
                            bytesPixel);
                    }
                }
        });
        copy = made;
        if (flags & LR_COPYDELETEORG) DeleteObject(image);
    } else if (type == IMAGE_ICON) {
        plat::IconData icon;
        if (!plat::GetIconData(static_cast<HICON>(image), &icon)) return nullptr;
        copy = CreateIcon(nullptr, icon.width, icon.height, icon.planes, icon.bitsPixel,
                          icon.mask.data(), icon.colour.data());
        if (flags & LR_COPYDELETEORG) DestroyIcon(static_cast<HICON>(image));
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return copy;
}

}  // extern "C"
