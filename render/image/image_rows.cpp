// Rows of a GDI bitmap in the printer's pixel forms. A surface's rows are read only inside the
// span the surface says its bits hold; a bottom-up surface (negative stride) is read from its
// first scan line downwards in memory, as GDI lays it out.
#include "render/image/image_rows.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "render/image/resampler.h"

namespace {

// Reads a rectangle of a GDI surface into tightly packed rows of 1, 4, 8 or 24 bits.
// Gfx_ConvertBitmapRows checks the surface, probes the colour translation once, then takes row
// after row through translation, resampling or bit shifting, and mirrors last. Indexed rows keep
// their indexes, and Gfx_PaletteOf supplies their colours separately. The caller owns the block
// and returns it through Gfx_FreeConvertedRows.
constexpr int kFormatBits[] = {0, 1, 4, 8, 16, 24, 32};

BYTE g_reversed[256];
std::once_flag g_reversedOnce;

// The table is built at the first call, once even if threads race for it. Each byte maps to its
// bits in reverse order, for example 0x13 to 0xC8.
const BYTE* ReversedBits() {
    std::call_once(g_reversedOnce, [] {
        for (int i = 0; i < 256; ++i) {
            BYTE r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b)) r = static_cast<BYTE>(r | (0x80 >> b));
            g_reversed[i] = r;
        }
    });
    return g_reversed;
}

// Writes the low byte first: 0x00FF8040 becomes 0x40, 0x80, 0xFF.
void TripleOf(ULONG colour, BYTE* out) {
    out[0] = static_cast<BYTE>(colour);
    out[1] = static_cast<BYTE>(colour >> 8);
    out[2] = static_cast<BYTE>(colour >> 16);
}

void TranslateRow(const BYTE* in, BYTE* out, DWORD width, int bits, int kind, XLATEOBJ* xlate) {
    // The step is 2, 3 or 4 bytes, so depths below 16 must not come here.
    const int step = bits / 8;
    for (DWORD x = 0; x < width; ++x, in += step, out += 3) {
        switch (kind) {
            case kTranslateSwap:
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
                break;
            case kTranslateDropTop:
            case kTranslateNone:
                out[0] = in[0], out[1] = in[1], out[2] = in[2];
                break;
            default: {
                // Starts at zero because a 16-bit or 24-bit pixel fills just the low bytes of the
                // value.
                ULONG pixel = 0;
                std::memcpy(&pixel, in, static_cast<size_t>(step));
                TripleOf(XLATEOBJ_iXlate(xlate, pixel), out);
            }
        }
    }
}

}  // namespace

int Gfx_FormatBits(ULONG format) {
    return format >= 1 && format <= 6 ? kFormatBits[format] : 0;
}

// Four probe colours decide whether rows can be copied or have red and blue exchanged without a
// call per pixel. Any other result falls back to translating each pixel. Depths below 16 need
// nothing here, as their palette is translated instead.
int Gfx_ProbeTranslation(XLATEOBJ* xlate, int bitsPerPixel) {
    if (bitsPerPixel < 16) return kTranslateNone;
    if (bitsPerPixel == 16) return kTranslateEach;
    const ULONG blue = XLATEOBJ_iXlate(xlate, 0x0000FF);
    const ULONG green = XLATEOBJ_iXlate(xlate, 0x00FF00);
    const ULONG red = XLATEOBJ_iXlate(xlate, 0xFF0000);
    const ULONG top = XLATEOBJ_iXlate(xlate, 0xFF000000);
    if (blue == 0xFF0000 && green == 0x00FF00 && red == 0x0000FF && top == 0) return kTranslateSwap;
    const bool same = blue == 0x0000FF && green == 0x00FF00 && red == 0xFF0000;
    if (same && top == 0) return bitsPerPixel == 24 ? kTranslateEach : kTranslateDropTop;
    if (same && top == 0xFF000000 && bitsPerPixel == 24) return kTranslateNone;
    return kTranslateEach;
}

// Moves the row left by 1 to 7 bits and fills with zeros at the end: 0x12 0x34 shifted by 4
// becomes 0x23 0x40. Zero is a valid request and changes nothing, which Gfx_MirrorRow relies on.
void Gfx_ShiftRowBits(BYTE* row, DWORD bytes, int bits) {
    if (bits <= 0 || bits >= 8 || bytes == 0) return;
    for (DWORD i = 0; i + 1 < bytes; ++i)
        row[i] = static_cast<BYTE>(row[i] << bits | row[i + 1] >> (8 - bits));
    row[bytes - 1] = static_cast<BYTE>(row[bytes - 1] << bits);
}

void Gfx_MirrorRow(BYTE* row, DWORD width, int bitsPerPixel) {
    const DWORD bytes = (width * static_cast<DWORD>(bitsPerPixel) + 7) / 8;
    switch (bitsPerPixel) {
        case 24:
            for (DWORD a = 0, b = width - 1; a < b; ++a, --b)
                std::swap_ranges(row + a * 3, row + a * 3 + 3, row + b * 3);
            break;
        case 8:
            std::reverse(row, row + bytes);
            break;
        case 4:
            std::reverse(row, row + bytes);
            for (DWORD i = 0; i < bytes; ++i)
                row[i] = static_cast<BYTE>(row[i] << 4 | row[i] >> 4);
            // Reversing brings the unused half byte to the front, and the shift drops it. Three
            // pixels 1, 2, 3 stored as 0x12 0x30 become 0x03 0x21 and then 0x32 0x10.
            if (width % 2) Gfx_ShiftRowBits(row, bytes, 4);
            break;
        case 1: {
            const BYTE* reversed = ReversedBits();
            std::reverse(row, row + bytes);
            for (DWORD i = 0; i < bytes; ++i)
                row[i] = reversed[row[i]];
            // The unused bits are now in front. A width of 10 leaves 6 of them to shift out, and a
            // width of 16 leaves none.
            Gfx_ShiftRowBits(row, bytes, static_cast<int>((8 - width % 8) % 8));
            break;
        }
        default:
            break;
    }
}

int Gfx_ConvertBitmapRows(SURFOBJ* source, XLATEOBJ* xlate, POINTL origin, SIZEL size, bool flip,
                          bool mirror, ConvertedRows* out, Resampler* resampler) {
    *out = {};
    if (!source) return 0;
    const int bits = Gfx_FormatBits(source->iBitmapFormat);
    if (!bits || !source->pvScan0 || size.cx <= 0 || size.cy <= 0 || origin.x < 0 || origin.y < 0 ||
        source->sizlBitmap.cx <= 0 || source->sizlBitmap.cy <= 0 ||
        origin.x > source->sizlBitmap.cx - size.cx || origin.y > source->sizlBitmap.cy - size.cy)
        return 0;
    // A stride must hold a whole row; the rows must lie inside the bits the surface declares.
    const LONGLONG surfaceRow = (LONGLONG{source->sizlBitmap.cx} * bits + 7) / 8;
    const LONGLONG stride = source->lDelta;
    if ((stride < 0 ? -stride : stride) < surfaceRow) return 0;
    // With a negative stride the first scan line lies highest in memory, so both ends are
    // compared. Three 4-byte rows with stride -4 start at offset 8 and end at 0, giving a span of
    // 0 to 12.
    if (source->pvBits) {
        const BYTE* base = static_cast<const BYTE*>(source->pvBits);
        const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
        const LONGLONG first = scan0 - base;
        const LONGLONG last = first + stride * (source->sizlBitmap.cy - 1);
        const LONGLONG low = std::min(first, last), high = std::max(first, last) + surfaceRow;
        if (low < 0 || high > LONGLONG{source->cjBits}) return 0;
    }
    const int outBits = bits <= 8 ? bits : 24;
    // The resampler works on 24-bit rows, because indexes cannot be averaged, and must have been
    // prepared for exactly this source size.
    if (resampler && (outBits != 24 || resampler->sourceWidth != static_cast<DWORD>(size.cx) ||
                      resampler->sourceHeight != static_cast<DWORD>(size.cy)))
        return 0;
    const DWORD sourceWidth = static_cast<DWORD>(size.cx),
                sourceHeight = static_cast<DWORD>(size.cy);
    const DWORD width = resampler ? resampler->outputWidth : sourceWidth;
    const DWORD height = resampler ? resampler->outputHeight : sourceHeight;
    const ULONGLONG rowBytes = (ULONGLONG{width} * outBits + 7) / 8;
    // The limit keeps the block's size and the row length within the 32-bit fields they are cast
    // to.
    if (rowBytes * height > 0x7FFFFFFF) return 0;
    const int kind = Gfx_ProbeTranslation(xlate, bits);
    // Global blocks of this platform are fixed: the handle is the block's address.
    HGLOBAL handle = GlobalAlloc(GPTR, static_cast<SIZE_T>(rowBytes * height));
    if (!handle) return 0;
    BYTE* pixels = static_cast<BYTE*>(handle);
    // The first pixel may start inside a byte. At 4 bits, x = 5 is bit 20: byte 2, shifted by 4.
    const ULONGLONG startBit = ULONGLONG{static_cast<ULONG>(origin.x)} * bits;
    const DWORD sourceBytes = static_cast<DWORD>((startBit % 8 + ULONGLONG{width} * bits + 7) / 8);
    std::vector<BYTE> full(resampler ? size_t{sourceWidth} * 3 : 0);
    DWORD r = 0;
    for (DWORD taken = 0; taken < sourceHeight && r < height; ++taken) {
        const LONG y = origin.y + static_cast<LONG>(flip ? sourceHeight - 1 - taken : taken);
        const BYTE* in = static_cast<const BYTE*>(source->pvScan0) + stride * y + startBit / 8;
        BYTE* row = pixels + r * rowBytes;
        if (resampler) {
            TranslateRow(in, full.data(), sourceWidth, bits, kind, xlate);
            const int ready = Rsm_FeedRow(resampler, full.data(), sourceWidth * 3, sourceWidth, 24);
            if (ready < 0) {
                GlobalFree(handle);
                return 0;
            }
            // The resampler needs more source rows before it can give one, so r stays where it is.
            if (ready == 0) continue;
            Rsm_GetRow(resampler, row, static_cast<DWORD>(rowBytes));
        } else if (outBits == 24) {
            TranslateRow(in, row, width, bits, kind, xlate);
        } else {
            // The row is read in whole bytes up to its last pixel, then shifted into place.
            std::memcpy(row, in, std::min<ULONGLONG>(sourceBytes, rowBytes));
            if (startBit % 8) {
                BYTE spill[2] = {};
                // Four 4-bit pixels starting mid-byte touch three source bytes but fill two. From
                // 0xAB 0xCD 0xEF the shift leaves 0xBC 0xD0, and the high half of the third byte
                // completes 0xBC 0xDE.
                if (sourceBytes > rowBytes) spill[0] = in[rowBytes];
                Gfx_ShiftRowBits(row, static_cast<DWORD>(rowBytes), static_cast<int>(startBit % 8));
                row[rowBytes - 1] =
                    static_cast<BYTE>(row[rowBytes - 1] | spill[0] >> (8 - startBit % 8));
            }
            // Bits past the last pixel stay clear.
            const int tail = static_cast<int>((width * static_cast<DWORD>(bits)) % 8);
            if (tail) row[rowBytes - 1] &= static_cast<BYTE>(0xFF << (8 - tail));
        }
        // Mirroring comes last, on the output width and depth, so it also holds for resampled
        // rows.
        if (mirror) Gfx_MirrorRow(row, width, outBits);
        ++r;
    }
    // The resampler gave fewer rows than promised, and a partly filled block is not handed out.
    if (r < height) {
        GlobalFree(handle);
        return 0;
    }
    *out = {handle, pixels, outBits, static_cast<DWORD>(rowBytes), width, height};
    return 1;
}

// Clearing the struct makes a second call harmless, which RowsOwner needs after its rows were
// given away.
void Gfx_FreeConvertedRows(ConvertedRows* rows) {
    if (rows->handle) GlobalFree(rows->handle);
    *rows = {};
}

// Writes 3 bytes an entry, so `out` must hold 6, 48 or 768 bytes for 1, 4 or 8 bits.
void Gfx_PaletteOf(XLATEOBJ* xlate, int bitsPerPixel, BYTE* out) {
    const ULONG entries = 1u << bitsPerPixel;
    for (ULONG i = 0; i < entries; ++i)
        TripleOf(XLATEOBJ_iXlate(xlate, i), out + i * 3);
}
