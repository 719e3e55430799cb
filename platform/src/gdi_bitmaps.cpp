// GDI palettes, bitmaps and icons, held in memory: a table of objects behind their handles and
// the palette each device context has selected. A bitmap made from a DIB takes the format of
// the context's device and the DIB's colours, as Windows makes it; rows top-down and padded
// to 16 bits as Windows keeps device-dependent bitmaps. A DIB section's pixels live twice: in the
// caller's memory, in the DIB's own row order, and in the bitmap every GDI call works on; each
// use under the table's lock copies the caller's rows in first and the result back after, so a
// direct write is seen by the next call and a call's drawing is in the memory when it returns.
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <variant>

#include "gdi_internal.h"
#include "plat/gdi_bitmaps.h"
#include "plat/gdi_dc_link.h"
#include "plat/machine.h"
#include "plat/regions.h"
#include "user_palette.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace {

struct Palette {
    std::vector<PALETTEENTRY> entries;
    bool stock = false;
};
using Bitmap = plat::gdi::BitmapPixels;
using Object = std::variant<Palette, Bitmap, plat::IconData>;

// GDI handles live apart from kernel handles and from the device contexts.
constexpr uintptr_t kFirstObject = 0x02000000;
constexpr uintptr_t kObjectStep = 4;
constexpr uintptr_t kDefaultPalette = 0x01FFFFF0;  // the stock palette every context starts with

// The caller's side of a DIB section.
struct DibSection {
    std::vector<BYTE> memory;  // never resized: the caller holds a pointer into it
    size_t rowBytes = 0;       // padded to 32 bits
    bool topDown = false;
    BITMAPINFOHEADER header{};
    std::vector<DWORD> colours;  // its colour table as COLORREFs, for 8 bits a pixel and fewer
};

std::mutex g_mutex;
std::map<uintptr_t, Object> g_objects;
std::map<uintptr_t, DibSection> g_sections;  // bitmap -> the caller's memory of a DIB section
std::map<uintptr_t, uintptr_t> g_selected;   // context -> palette
std::set<uintptr_t> g_background;   // contexts whose palette was selected for the background
std::set<uintptr_t> g_sharedIcons;  // loaded from resources: DestroyIcon keeps them
uintptr_t g_next = kFirstObject;

void Reset() {
    std::lock_guard lock(g_mutex);
    g_objects.clear();
    g_sections.clear();
    g_selected.clear();
    g_background.clear();
    g_sharedIcons.clear();
    g_next = kFirstObject;
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

size_t RowBytes16(LONG width, WORD bitsPixel) {
    return (static_cast<size_t>(width) * bitsPixel + 15) / 16 * 2;
}
size_t RowBytes32(LONG width, WORD bitsPixel) {
    return (static_cast<size_t>(width) * bitsPixel + 31) / 32 * 4;
}

bool ValidBitCount(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

uintptr_t Add(Object object) {
    const uintptr_t id = g_next;
    g_next += kObjectStep;
    g_objects.emplace(id, std::move(object));
    return id;
}

template <typename T>
T* Find(const void* handle) {
    auto it = g_objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_objects.end() ? nullptr : std::get_if<T>(&it->second);
}

const Palette& DefaultPalette() {
    static const Palette palette{{{0, 0, 0, 0}, {255, 255, 255, 0}}, true};
    return palette;
}

// One DIB pixel as red, green and blue, its colour table read for 8 bits and fewer.
void DibColour(const BYTE* row, const BITMAPINFO* info, LONG x, BYTE rgb[3]) {
    const WORD bitsPixel = info->bmiHeader.biBitCount;
    const size_t bit = static_cast<size_t>(x) * bitsPixel;
    if (bitsPixel <= 8) {
        const unsigned value =
            (row[bit / 8] >> (8 - bitsPixel - bit % 8)) & ((1u << bitsPixel) - 1);
        // The table holds biClrUsed entries when it names a count: a value past them has no
        // colour there to read, and shows black.
        const DWORD used = info->bmiHeader.biClrUsed;
        if (used != 0 && value >= used) {
            rgb[0] = rgb[1] = rgb[2] = 0;
            return;
        }
        const BYTE* quad = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize + value * 4;
        rgb[0] = quad[2], rgb[1] = quad[1], rgb[2] = quad[0];
    } else if (bitsPixel == 16) {
        const unsigned v = row[bit / 8] | row[bit / 8 + 1] << 8;
        rgb[0] = static_cast<BYTE>((v >> 10 & 31) * 255 / 31);
        rgb[1] = static_cast<BYTE>((v >> 5 & 31) * 255 / 31);
        rgb[2] = static_cast<BYTE>((v & 31) * 255 / 31);
    } else {
        rgb[0] = row[bit / 8 + 2], rgb[1] = row[bit / 8 + 1], rgb[2] = row[bit / 8];
    }
}

// A row of another depth, converted by colour into a bitmap of 1 (the nearer of black and
// white), 16, 24 or 32 bits; a paletted bitmap holds indexes of a palette the DIB's table
// does not name, so it takes only its own depth.
void ConvertRow(const BYTE* from, const BITMAPINFO* info, Bitmap* bitmap, BYTE* to) {
    const WORD bitsPixel = bitmap->bitsPixel;
    std::memset(to, 0, RowBytes16(bitmap->width, bitsPixel));
    for (LONG x = 0; x < bitmap->width; ++x) {
        BYTE rgb[3];
        DibColour(from, info, x, rgb);
        const size_t bit = static_cast<size_t>(x) * bitsPixel;
        if (bitsPixel == 1) {
            if (rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11 >= 128 * 100)
                to[bit / 8] = static_cast<BYTE>(to[bit / 8] | 0x80u >> (bit % 8));
        } else if (bitsPixel == 16) {
            const unsigned v = (rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | rgb[2] >> 3;
            to[bit / 8] = static_cast<BYTE>(v), to[bit / 8 + 1] = static_cast<BYTE>(v >> 8);
        } else {
            to[bit / 8] = rgb[2], to[bit / 8 + 1] = rgb[1], to[bit / 8 + 2] = rgb[0];
        }
    }
}

// The colours of a DIB of 8 bits or fewer, each read from its table when a pixel first names
// it: a table is read no further than the pixels reach.
struct IndexedColours {
    const BITMAPINFO* info;
    std::array<std::array<BYTE, 3>, 256> rgb{};
    std::array<bool, 256> known{};

    const std::array<BYTE, 3>& Of(unsigned value) {
        if (!known[value]) {
            const BYTE row[4] = {static_cast<BYTE>(value << (8 - info->bmiHeader.biBitCount))};
            DibColour(row, info, 0, rgb[value].data());
            known[value] = true;
        }
        return rgb[value];
    }
};

// A row of 8 bits or fewer into a bitmap of 24 or 32 bits.
void ConvertIndexedRow(const BYTE* from, IndexedColours* colours, Bitmap* bitmap, BYTE* to) {
    const WORD indexBits = colours->info->bmiHeader.biBitCount;
    const size_t bytes = bitmap->bitsPixel / 8;
    const unsigned mask = (1u << indexBits) - 1;
    for (LONG x = 0; x < bitmap->width; ++x, to += bytes) {
        const size_t bit = static_cast<size_t>(x) * indexBits;
        const std::array<BYTE, 3>& rgb =
            colours->Of((from[bit / 8] >> (8 - indexBits - bit % 8)) & mask);
        to[0] = rgb[2], to[1] = rgb[1], to[2] = rgb[0];
        if (bytes == 4) to[3] = 0;
    }
}

// Rows [start, start + lines) of a bottom-up DIB (top-down when its height is negative).
int SetRows(Bitmap* bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const bool converted = h.biBitCount != bitmap->bitsPixel;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB ||
        h.biWidth != bitmap->width || !bits || !ValidBitCount(h.biBitCount) ||
        (converted && (bitmap->bitsPixel == 4 || bitmap->bitsPixel == 8))) {
        return 0;
    }
    const size_t source = RowBytes32(h.biWidth, h.biBitCount);
    const size_t target = RowBytes16(bitmap->width, bitmap->bitsPixel);
    const size_t copied = (static_cast<size_t>(bitmap->width) * bitmap->bitsPixel + 7) / 8;
    const bool topDown = h.biHeight < 0;
    // A colour of the table is read once, not at every pixel that names it.
    const bool indexed = converted && h.biBitCount <= 8 && bitmap->bitsPixel >= 24;
    IndexedColours colours{info};
    int set = 0;
    for (UINT i = 0; i < lines; ++i) {
        const UINT line = start + i;  // scan line of the DIB: 0 is its first row in memory
        if (line >= static_cast<UINT>(bitmap->height)) break;
        const LONG row = topDown ? static_cast<LONG>(line) : bitmap->height - 1 - line;
        const BYTE* from = static_cast<const BYTE*>(bits) + static_cast<size_t>(i) * source;
        BYTE* to = bitmap->bits.data() + static_cast<size_t>(row) * target;
        if (indexed)
            ConvertIndexedRow(from, &colours, bitmap, to);
        else if (converted)
            ConvertRow(from, info, bitmap, to);
        else
            std::memcpy(to, from, copied);
        ++set;
    }
    return set;
}

constexpr DWORD ColourRef(BYTE red, BYTE green, BYTE blue) {
    return red | static_cast<DWORD>(green) << 8 | static_cast<DWORD>(blue) << 16;
}

// The display's depth, for vqplatform's own contexts where the window side is not loaded:
// the same the window side answers for its screen.
constexpr WORD kDisplayBitsPixel = 32;

WORD DeviceBitsPixel(HDC dc) {
    const auto* extension = plat::gdi::CurrentDcExtension();
    const int bits = extension && extension->bitsPixel ? extension->bitsPixel(dc) : 0;
    return bits > 0 && bits <= 32 ? static_cast<WORD>(bits) : kDisplayBitsPixel;
}

DibSection* SectionOf(const void* handle) {
    auto it = g_sections.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_sections.end() ? nullptr : &it->second;
}

// The bytes of a row both copies hold; the padding of each stays its own.
size_t RowPixelBytes(const Bitmap& bitmap) {
    return (static_cast<size_t>(bitmap.width) * bitmap.bitsPixel + 7) / 8;
}

BYTE* SectionRow(DibSection& section, const Bitmap& bitmap, LONG row) {
    const LONG line = section.topDown ? row : bitmap.height - 1 - row;
    return section.memory.data() + static_cast<size_t>(line) * section.rowBytes;
}

void ReadSection(DibSection& section, Bitmap& bitmap) {
    const size_t target = RowBytes16(bitmap.width, bitmap.bitsPixel);
    for (LONG row = 0; row < bitmap.height; ++row)
        std::memcpy(bitmap.bits.data() + static_cast<size_t>(row) * target,
                    SectionRow(section, bitmap, row), RowPixelBytes(bitmap));
}

void WriteSection(DibSection& section, const Bitmap& bitmap) {
    const size_t source = RowBytes16(bitmap.width, bitmap.bitsPixel);
    for (LONG row = 0; row < bitmap.height; ++row)
        std::memcpy(SectionRow(section, bitmap, row),
                    bitmap.bits.data() + static_cast<size_t>(row) * source, RowPixelBytes(bitmap));
}

// Runs `use` on a bitmap with its DIB section's memory taken in before and given back after.
template <typename Use>
void UseBitmap(const void* handle, Bitmap& bitmap, Use&& use) {
    DibSection* section = SectionOf(handle);
    if (section) ReadSection(*section, bitmap);
    use(bitmap);
    if (section) WriteSection(*section, bitmap);
}

}  // namespace

namespace plat::gdi {

HBITMAP CreateBitmapObject(LONG width, LONG height, WORD bitsPixel) {
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000 || !ValidBitCount(bitsPixel))
        return nullptr;
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPixel = bitsPixel;
    bitmap.bits.assign(RowBytes16(width, bitsPixel) * static_cast<size_t>(height), 0);
    std::lock_guard lock(g_mutex);
    return reinterpret_cast<HBITMAP>(Add(std::move(bitmap)));
}

bool WithBitmap(HBITMAP bitmap, const std::function<void(BitmapPixels&)>& use) {
    std::lock_guard lock(g_mutex);
    Bitmap* found = Find<Bitmap>(bitmap);
    if (!found) return false;
    UseBitmap(bitmap, *found, use);
    return true;
}

bool DibColours(HBITMAP bitmap, std::vector<DWORD>* colours) {
    std::lock_guard lock(g_mutex);
    const DibSection* section = SectionOf(bitmap);
    if (!section || section->colours.empty()) return false;
    *colours = section->colours;
    return true;
}

void MarkIconShared(HICON icon) {
    std::lock_guard lock(g_mutex);
    if (Find<IconData>(icon)) g_sharedIcons.insert(reinterpret_cast<uintptr_t>(icon));
}

void ForgetContextSelections(HDC dc) {
    std::lock_guard lock(g_mutex);
    g_selected.erase(reinterpret_cast<uintptr_t>(dc));
    g_background.erase(reinterpret_cast<uintptr_t>(dc));
}

}  // namespace plat::gdi

namespace plat {

bool GetIconData(HICON icon, IconData* data) {
    std::lock_guard lock(g_mutex);
    const IconData* found = Find<IconData>(icon);
    if (!found || !data) return false;
    *data = *found;
    return true;
}

bool GetPaletteEntries(HPALETTE palette, std::vector<PALETTEENTRY>* entries) {
    std::lock_guard lock(g_mutex);
    const Palette* found = reinterpret_cast<uintptr_t>(palette) == kDefaultPalette
                               ? &DefaultPalette()
                               : Find<Palette>(palette);
    if (!found || !entries) return false;
    *entries = found->entries;
    return true;
}

HPALETTE SelectedPalette(HDC dc) {
    std::lock_guard lock(g_mutex);
    auto it = g_selected.find(reinterpret_cast<uintptr_t>(dc));
    return reinterpret_cast<HPALETTE>(it == g_selected.end() ? kDefaultPalette : it->second);
}

GdiObjectCounts LiveGdiObjects() {
    std::lock_guard lock(g_mutex);
    GdiObjectCounts counts;
    for (const auto& [id, object] : g_objects) {
        if (std::holds_alternative<Palette>(object)) ++counts.palettes;
        if (std::holds_alternative<Bitmap>(object)) ++counts.bitmaps;
        if (std::holds_alternative<IconData>(object)) ++counts.icons;
    }
    counts.selections = g_selected.size();
    return counts;
}

}  // namespace plat

extern "C" {

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
        palette->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Palette object;
    object.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    std::lock_guard lock(g_mutex);
    return reinterpret_cast<HPALETTE>(Add(std::move(object)));
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
    if (!plat::gdi::IsContext(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    const auto id = reinterpret_cast<uintptr_t>(palette);
    if (id != kDefaultPalette && !Find<Palette>(palette)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto [it, inserted] = g_selected.try_emplace(reinterpret_cast<uintptr_t>(dc), kDefaultPalette);
    const uintptr_t old = it->second;
    it->second = id;
    if (background)
        g_background.insert(it->first);
    else
        g_background.erase(it->first);
    return reinterpret_cast<HPALETTE>(old);
}

UINT WINAPI RealizePalette(HDC dc) {
    if (!plat::gdi::IsContext(dc)) return GDI_ERROR;
    std::vector<PALETTEENTRY> entries;
    bool logical = false, background = false;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_selected.find(reinterpret_cast<uintptr_t>(dc));
        logical = it != g_selected.end() && it->second != kDefaultPalette;
        const Palette* palette =
            logical ? Find<Palette>(reinterpret_cast<void*>(it->second)) : &DefaultPalette();
        if (!palette) return GDI_ERROR;
        entries = palette->entries;
        background = g_background.count(reinterpret_cast<uintptr_t>(dc)) != 0;
    }
    // A logical palette realised in a window's context may change the system palette, which
    // the windows hear of; the lock is free while they do.
    const auto* extension = plat::gdi::CurrentDcExtension();
    if (logical && extension && extension->windowOf)
        plat::user::PaletteRealized(extension->windowOf(dc), entries, background);
    return static_cast<UINT>(entries.size());
}

HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT /*usage*/) {
    if (!plat::gdi::IsContext(dc) || !header || header->biSize < sizeof(BITMAPINFOHEADER) ||
        header->biWidth <= 0 || header->biWidth > 0x8000 || header->biHeight == 0 ||
        header->biHeight < -0x8000 || header->biHeight > 0x8000 ||
        header->biCompression != BI_RGB || !ValidBitCount(header->biBitCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The bitmap is the device's: a DIB's colour indexes would name colours of a palette the
    // device does not hold, so its pixels go in by colour.
    Bitmap bitmap;
    bitmap.width = header->biWidth;
    bitmap.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    bitmap.bitsPixel = DeviceBitsPixel(dc);
    bitmap.bits.assign(RowBytes16(bitmap.width, bitmap.bitsPixel) * bitmap.height, 0);
    if ((init & CBM_INIT) &&
        (!info || SetRows(&bitmap, 0, static_cast<UINT>(bitmap.height), bits, info) == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    return reinterpret_cast<HBITMAP>(Add(std::move(bitmap)));
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD /*offset*/) {
    if (bits) *bits = nullptr;
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > 0x8000 ||
        h.biHeight == 0 || h.biHeight < -0x8000 || height > 0x8000 || h.biPlanes != 1 ||
        h.biCompression != BI_RGB || !ValidBitCount(h.biBitCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DibSection dib;
    dib.header = h;
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.topDown = h.biHeight < 0;
    dib.rowBytes = RowBytes32(h.biWidth, h.biBitCount);
    // The size must fit biSizeImage and a signed 32-bit count, as GDI's own limit has it;
    // a larger one would be cut when stored and the rows read past the memory.
    const uint64_t size = static_cast<uint64_t>(dib.rowBytes) * static_cast<uint64_t>(height);
    if (size > 0x7FFFFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    dib.header.biSizeImage = static_cast<DWORD>(size);
    if (h.biBitCount <= 8) {
        const DWORD full = 1u << h.biBitCount;
        const DWORD count = h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
        // The table follows the header, whatever size the header says it has.
        const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
        std::vector<PALETTEENTRY> entries;
        if (usage == DIB_PAL_COLORS) {
            // Indexes into the logical palette the context has selected, as RealizePalette
            // would map them; one past its end takes its last entry.
            if (!plat::gdi::IsContext(dc) ||
                !plat::GetPaletteEntries(plat::SelectedPalette(dc), &entries) || entries.empty()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        }
        for (DWORD i = 0; i < count; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD index;
                std::memcpy(&index, table + i * sizeof(WORD), sizeof index);
                const PALETTEENTRY& e = entries[std::min<size_t>(index, entries.size() - 1)];
                dib.colours.push_back(ColourRef(e.peRed, e.peGreen, e.peBlue));
            } else {
                const BYTE* quad = table + i * sizeof(RGBQUAD);
                dib.colours.push_back(ColourRef(quad[2], quad[1], quad[0]));
            }
        }
        // Values past a short table stand for black.
        dib.colours.resize(full, 0);
    }
    dib.memory.assign(dib.header.biSizeImage, 0);
    Bitmap bitmap;
    bitmap.width = h.biWidth;
    bitmap.height = height;
    bitmap.bitsPixel = h.biBitCount;
    bitmap.bits.assign(RowBytes16(bitmap.width, bitmap.bitsPixel) * static_cast<size_t>(height), 0);
    std::lock_guard lock(g_mutex);
    const uintptr_t id = Add(std::move(bitmap));
    DibSection& kept = g_sections.emplace(id, std::move(dib)).first->second;
    if (bits) *bits = kept.memory.data();
    return reinterpret_cast<HBITMAP>(id);
}

BOOL WINAPI GdiFlush(void) {
    return TRUE;
}

int WINAPI SetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT /*usage*/) {
    std::lock_guard lock(g_mutex);
    Bitmap* found = Find<Bitmap>(bitmap);
    if (!found || !info) return 0;
    int set = 0;
    UseBitmap(bitmap, *found, [&](Bitmap& b) { set = SetRows(&b, start, lines, bits, info); });
    return set;
}

LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, void* bits) {
    std::lock_guard lock(g_mutex);
    Bitmap* found = Find<Bitmap>(bitmap);
    if (!found || size <= 0 || !bits) return 0;
    const size_t count = std::min(static_cast<size_t>(size), found->bits.size());
    UseBitmap(bitmap, *found, [&](Bitmap& b) { std::memcpy(bits, b.bits.data(), count); });
    return static_cast<LONG>(count);
}

int WINAPI GetObjectW(HGDIOBJ object, int size, void* buffer) {
    if (const auto* extension = plat::gdi::CurrentDcExtension()) {
        const int answer = extension->getObject(object, size, buffer);
        if (answer >= 0) return answer;
    }
    std::lock_guard lock(g_mutex);
    if (const Bitmap* bitmap = Find<Bitmap>(object)) {
        DibSection* section = SectionOf(object);
        // A section answers a DIBSECTION to a caller with room for one, else its BITMAP.
        const bool whole = section && size >= static_cast<int>(sizeof(DIBSECTION));
        if (!buffer) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        DIBSECTION out{};
        out.dsBm.bmWidth = bitmap->width;
        out.dsBm.bmHeight = bitmap->height;
        out.dsBm.bmWidthBytes = static_cast<LONG>(RowBytes16(bitmap->width, bitmap->bitsPixel));
        out.dsBm.bmPlanes = 1;
        out.dsBm.bmBitsPixel = bitmap->bitsPixel;
        if (section) {
            out.dsBm.bmWidthBytes = static_cast<LONG>(section->rowBytes);
            out.dsBm.bmBits = section->memory.data();
            out.dsBmih = section->header;
        }
        if (whole) {
            std::memcpy(buffer, &out, sizeof out);
            return sizeof(DIBSECTION);
        }
        std::memcpy(buffer, &out.dsBm, sizeof out.dsBm);
        return sizeof(BITMAP);
    }
    const Palette* palette = reinterpret_cast<uintptr_t>(object) == kDefaultPalette
                                 ? &DefaultPalette()
                                 : Find<Palette>(object);
    if (palette) {
        if (!buffer) return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD))) return 0;
        const WORD count = static_cast<WORD>(palette->entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return sizeof(WORD);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    if (const int answer = plat::gdi::DeleteRegion(object); answer >= 0) return answer;
    if (const auto* extension = plat::gdi::CurrentDcExtension()) {
        const int answer = extension->deleteObject(object);
        if (answer >= 0) return answer;
    }
    std::lock_guard lock(g_mutex);
    const auto id = reinterpret_cast<uintptr_t>(object);
    if (id == kDefaultPalette) return TRUE;  // stock objects survive deletion
    auto it = g_objects.find(id);
    if (it == g_objects.end() || std::holds_alternative<plat::IconData>(it->second)) return FALSE;
    g_objects.erase(it);
    g_sections.erase(id);
    return TRUE;
}

HICON WINAPI CreateIcon(HINSTANCE /*instance*/, int width, int height, BYTE planes, BYTE bitsPixel,
                        const BYTE* andBits, const BYTE* xorBits) {
    if (width <= 0 || height <= 0 || planes == 0 || !ValidBitCount(bitsPixel) || !andBits ||
        !xorBits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    plat::IconData icon;
    icon.width = width;
    icon.height = height;
    icon.planes = planes;
    icon.bitsPixel = bitsPixel;
    const size_t maskBytes = RowBytes16(width, 1) * height;
    const size_t colourBytes = RowBytes16(width, bitsPixel) * height * planes;
    icon.mask.assign(andBits, andBits + maskBytes);
    icon.colour.assign(xorBits, xorBits + colourBytes);
    std::lock_guard lock(g_mutex);
    return reinterpret_cast<HICON>(Add(std::move(icon)));
}

BOOL WINAPI DestroyIcon(HICON icon) {
    std::lock_guard lock(g_mutex);
    auto it = g_objects.find(reinterpret_cast<uintptr_t>(icon));
    if (it == g_objects.end() || !std::holds_alternative<plat::IconData>(it->second)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A shared icon stays valid for every other holder, as on Windows.
    if (!g_sharedIcons.count(it->first)) g_objects.erase(it);
    return TRUE;
}

}  // extern "C"
