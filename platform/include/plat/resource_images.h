// Icons and bitmaps as resources, laid out as Windows lays them out: a bitmap resource is a
// packed DIB (a .bmp file without its 14-byte file header); an icon is a group resource that
// lists its images, each image an RT_ICON resource holding a DIB of twice the icon's height
// (colour rows, then the 1-bit AND mask). vqrc writes them and the layer's loaders read them;
// both bound every DIB by the same check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/le_bytes.h"

namespace plat::rsrc {

inline constexpr uint16_t kBitmapType = 2;
inline constexpr uint16_t kIconType = 3;
inline constexpr uint16_t kGroupIconType = 14;

// .bmp file header: "BM", u32 file size, two reserved u16, u32 offset of the pixels.
inline constexpr size_t kBmpFileHeaderSize = 14;
inline constexpr size_t kBmpOffBits = 10;

// Icon directory (of an .ico file and of a group resource): u16 reserved 0, u16 type 1,
// u16 count; then the entries.
inline constexpr size_t kIconDirSize = 6;
inline constexpr size_t kIconDirOffType = 2;
inline constexpr size_t kIconDirOffCount = 4;
// Entry of an .ico file: u8 width, u8 height (0 means 256), u8 colours, u8 reserved,
// u16 planes, u16 bits per pixel, u32 bytes of the image, u32 offset of the image in the file.
inline constexpr size_t kIcoEntrySize = 16;
inline constexpr size_t kIcoOffBytes = 8;
inline constexpr size_t kIcoOffImage = 12;
// Entry of a group resource: the same first 12 bytes, then the u16 id of the RT_ICON image.
inline constexpr size_t kGroupEntrySize = 14;
inline constexpr size_t kGroupOffId = 12;

// BITMAPINFOHEADER fields read here.
inline constexpr size_t kDibHeaderSize = 40;
inline constexpr size_t kDibOffWidth = 4;
inline constexpr size_t kDibOffHeight = 8;
inline constexpr size_t kDibOffBitCount = 14;
inline constexpr size_t kDibOffCompression = 16;
inline constexpr size_t kDibOffColoursUsed = 32;

struct DibLayout {
    int32_t width = 0;
    int32_t height = 0;  // of the picture: an icon's DIB is twice as high
    uint16_t bitCount = 0;
    size_t colourTableOffset = 0;
    uint32_t colours = 0;  // entries of the colour table
    size_t bitsOffset = 0;
    size_t rowBytes = 0;  // colour rows, padded to 32 bits
    size_t maskRowBytes = 0;
};

// The layout of an uncompressed DIB of 1, 4, 8, 24 or 32 bits with a BITMAPINFOHEADER (or a
// larger header), bottom-up, when all of it lies within `size` bytes; an icon's DIB holds the
// AND mask after the colour rows. False for anything else.
inline bool ReadDibLayout(const uint8_t* bytes, size_t size, bool icon, DibLayout* out) {
    if (!bytes || size < kDibHeaderSize) return false;
    const uint32_t headerSize = le::Load32(bytes);
    if (headerSize < kDibHeaderSize || headerSize > size) return false;
    DibLayout d;
    d.width = static_cast<int32_t>(le::Load32(bytes + kDibOffWidth));
    const int32_t height = static_cast<int32_t>(le::Load32(bytes + kDibOffHeight));
    d.bitCount = le::Load16(bytes + kDibOffBitCount);
    const uint32_t compression = le::Load32(bytes + kDibOffCompression);
    const uint32_t used = le::Load32(bytes + kDibOffColoursUsed);
    if (compression != 0 || d.width <= 0 || d.width > 0x8000 || height <= 0 || height > 0x10000)
        return false;
    if (d.bitCount != 1 && d.bitCount != 4 && d.bitCount != 8 && d.bitCount != 24 &&
        d.bitCount != 32)
        return false;
    if (icon && height % 2) return false;
    d.height = icon ? height / 2 : height;
    // A table beyond what the depth can index (or beyond 256 entries above 8 bits) is a fault.
    const uint32_t maxColours = d.bitCount <= 8 ? 1u << d.bitCount : 256;
    if (used > maxColours) return false;
    d.colours = used ? used : d.bitCount <= 8 ? maxColours : 0;
    d.colourTableOffset = headerSize;
    d.bitsOffset = headerSize + size_t{d.colours} * 4;
    d.rowBytes = (static_cast<size_t>(d.width) * d.bitCount + 31) / 32 * 4;
    d.maskRowBytes = (static_cast<size_t>(d.width) + 31) / 32 * 4;
    const size_t need = d.bitsOffset + d.rowBytes * static_cast<size_t>(d.height) +
                        (icon ? d.maskRowBytes * static_cast<size_t>(d.height) : 0);
    if (need > size) return false;
    *out = d;
    return true;
}

}  // namespace plat::rsrc
