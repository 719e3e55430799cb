// DIBs in and out of the window side's contexts: StretchDIBits draws one through a raster
// operation, its colours from its own colour table (or, with DIB_PAL_COLORS, from the
// context's palette), and GetDIBits reads a bitmap back in any DIB format with its colour
// table. Uncompressed DIBs with a BITMAPINFOHEADER, bottom-up or top-down.
#include <algorithm>
#include <cstring>

#include "gdi_dc_internal.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat::dc {
namespace {

// Rows are padded to whole 32-bit words, as DIBs require. Five pixels of 24 bits are 120 bits:
// (120 + 31) / 32 gives 4 words, so 16 bytes.
size_t DibRowBytes(LONG width, WORD bitsPixel) {
    return (static_cast<size_t>(width) * bitsPixel + 31) / 32 * 4;
}

// StretchDIBits relies on these limits before it does any arithmetic on the header: width is
// positive, and height is non-zero and may be negative for a top-down DIB, so it can be negated
// and used as a row count.
bool ValidDib(const BITMAPINFOHEADER& h) {
    const WORD b = h.biBitCount;
    // Colour masks only for the formats whose pixels are words; a printer's driver takes them.
    const bool masks = h.biCompression == BI_BITFIELDS && (b == 16 || b == 32);
    return h.biSize >= sizeof(BITMAPINFOHEADER) && (h.biCompression == BI_RGB || masks) &&
           h.biWidth > 0 && h.biWidth <= 0x8000 && h.biHeight != 0 && h.biHeight >= -0x8000 &&
           h.biHeight <= 0x8000 && (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32);
}

// A biClrUsed of zero, or one not below the full size, means a full table: at 4 bits, 5 gives 5
// entries, while 0 or 20 gives 16. Deeper formats have no table to read here.
unsigned TableSize(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    const unsigned full = 1u << h.biBitCount;
    return h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
}

// The table is found through the header's own biSize, not sizeof, so that longer headers are
// stepped over too.
const BYTE* Colours(const BITMAPINFO* info) {
    return reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
}

// The colour of one pixel of a DIB row.
COLORREF DibPixel(const BYTE* row, WORD bitsPixel, int x, const std::vector<COLORREF>& table) {
    const size_t bit = static_cast<size_t>(x) * bitsPixel;
    switch (bitsPixel) {
        case 1:
        case 4:
        case 8: {
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 starts at
            // bit 12, which is the low half of byte 1; at 1 bit, x = 10 is byte 1 shifted right by
            // 5.
            const unsigned value = bitsPixel == 8   ? row[bit / 8]
                                   : bitsPixel == 4 ? (row[bit / 8] >> (bit % 8 ? 0 : 4)) & 15u
                                                    : (row[bit / 8] >> (7 - bit % 8)) & 1u;
            // A table shortened by biClrUsed may not cover every pixel value; those beyond its end
            // come out black.
            return value < table.size() ? table[value] : 0;
        }
        case 16: {
            // Low byte first, five bits for each colour with red highest; the top bit is ignored.
            // Scaling by 255 / 31 makes 31 a full 255, and 16 becomes 131.
            const unsigned v = row[bit / 8] | row[bit / 8 + 1] << 8;
            const auto c = [](unsigned f) { return static_cast<BYTE>(f * 255 / 31); };
            return RGB(c(v >> 10 & 31), c(v >> 5 & 31), c(v & 31));
        }
        // 24 and 32 bits share this path, since only the offset differs; the bytes lie blue,
        // green, red, and a fourth byte is not looked at.
        default: {
            const BYTE* p = row + bit / 8;
            return RGB(p[2], p[1], p[0]);
        }
    }
}

// The 1- and 4-bit cases OR into a byte shared with neighbouring pixels, so the row must be zeroed
// first and each pixel written only once. The value is a table index up to 8 bits, and the packed
// pixel itself above that.
void PutDibPixel(BYTE* row, WORD bitsPixel, int x, uint32_t value) {
    const size_t bit = static_cast<size_t>(x) * bitsPixel;
    switch (bitsPixel) {
        case 1:
            row[bit / 8] = static_cast<BYTE>(row[bit / 8] | (value & 1) << (7 - bit % 8));
            break;
        case 4:
            row[bit / 8] = static_cast<BYTE>(row[bit / 8] | (value & 15) << (bit % 8 ? 0 : 4));
            break;
        case 8:
            row[bit / 8] = static_cast<BYTE>(value);
            break;
        case 16:
            row[bit / 8] = static_cast<BYTE>(value);
            row[bit / 8 + 1] = static_cast<BYTE>(value >> 8);
            break;
        default: {
            BYTE* p = row + bit / 8;
            p[0] = static_cast<BYTE>(value);
            p[1] = static_cast<BYTE>(value >> 8);
            p[2] = static_cast<BYTE>(value >> 16);
            if (bitsPixel == 32) p[3] = 0;
        }
    }
}

// Smallest squared distance over red, green and blue. On a tie the lower index wins, an exact
// match ends the search, and an empty table gives 0.
uint32_t Nearest(COLORREF colour, const std::vector<COLORREF>& table) {
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (uint32_t i = 0; i < table.size(); ++i) {
        const int r = GetRValue(colour) - GetRValue(table[i]);
        const int g = GetGValue(colour) - GetGValue(table[i]);
        const int b = GetBValue(colour) - GetBValue(table[i]);
        const int d = r * r + g * g + b * b;
        if (d < bestDistance) best = i, bestDistance = d;
        if (!d) break;
    }
    return best;
}

}  // namespace
}  // namespace plat::dc

using namespace plat::dc;

extern "C" {

int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int xSource, int ySource,
                         int widthSource, int heightSource, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (!bits || !info || !ValidDib(info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Printers are tried before the compression test below because ValidDib lets BI_BITFIELDS
    // through for them alone; the drawing code here reads BI_RGB only.
    if (auto printer = FindPrinterContext(dc))
        return PrinterStretchDIBits(dc, *printer, x, y, width, height, xSource, ySource,
                                    widthSource, heightSource, bits, info, usage, rop);
    if (info->bmiHeader.biCompression != BI_RGB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(Lock());
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG dibHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    std::vector<COLORREF> table;
    const std::vector<COLORREF> palette = TargetPalette(dc, 8);
    for (unsigned i = 0; i < TableSize(h); ++i) {
        // With DIB_PAL_COLORS the entries are 16-bit palette indexes, two bytes apart, instead of
        // four-byte quads. An index beyond the palette becomes black.
        if (usage == DIB_PAL_COLORS) {
            const BYTE* p = Colours(info) + i * 2;
            const unsigned index = p[0] | p[1] << 8;
            table.push_back(index < palette.size() ? palette[index] : 0);
        } else {
            const BYTE* q = Colours(info) + i * 4;
            table.push_back(RGB(q[2], q[1], q[0]));
        }
    }
    // An empty extent draws nothing and sets no error. It also keeps the divisions by the
    // destination size below from dividing by zero.
    if (width == 0 || height == 0 || widthSource == 0 || heightSource == 0) return 0;
    // The operation's truth table is the third byte of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
    const BYTE code = static_cast<BYTE>(rop >> 16);
    const size_t rowBytes = DibRowBytes(h.biWidth, h.biBitCount);
    // Source rows counted from the image's top; a bottom-up DIB's ySource counts from its
    // bottom row.
    const int sw = std::abs(widthSource), sh = std::abs(heightSource);
    // A negative extent runs back from its start, so the lower edge is the smaller of the two
    // ends: xSource 10 with width -4 covers columns 6 to 9.
    const int sx0 = std::min(xSource, xSource + widthSource);
    const int syBottom = std::min(ySource, ySource + heightSource);
    // For a bottom-up DIB of 100 rows, ySource 10 and height 20 give 100 - 10 - 20 = 70, so rows
    // 70 to 89 from the top.
    const int sy0 = h.biHeight < 0 ? syBottom : dibHeight - syBottom - sh;
    int drawn = 0;
    const bool found = Draw(dc, [&](Canvas& canvas, Context& context) {
        const POINT o = context.state.origin;
        const int left = std::min(x, x + width) + o.x, top = std::min(y, y + height) + o.y;
        const int aw = std::abs(width), ah = std::abs(height);
        // Only a difference in sign mirrors the image; two negative extents cancel out.
        const bool mirrorX = (width < 0) != (widthSource < 0);
        const bool mirrorY = (height < 0) != (heightSource < 0);
        const Brush* brush = FindBrush(context.state.brush);
        for (int v = 0; v < ah; ++v) {
            const int py = top + v;
            // Each destination row takes one source row, with no blending. Three source rows over
            // five destination rows give 0, 0, 1, 1, 2.
            int sv = v * sh / ah;
            if (mirrorY) sv = sh - 1 - sv;
            const int sy = sy0 + sv;
            // Source rows outside the DIB leave the destination as it was, and must be skipped
            // before a row pointer is formed from them. Columns are treated the same way below.
            if (sy < 0 || sy >= dibHeight) continue;
            const int memoryRow = h.biHeight < 0 ? sy : dibHeight - 1 - sy;
            const BYTE* row =
                static_cast<const BYTE*>(bits) + rowBytes * static_cast<size_t>(memoryRow);
            bool any = false;
            for (int u = 0; u < aw; ++u) {
                const int px = left + u;
                if (!canvas.Inside(px, py)) continue;
                int su = u * sw / aw;
                if (mirrorX) su = sw - 1 - su;
                const int sx = sx0 + su;
                if (sx < 0 || sx >= h.biWidth) continue;
                // The pattern stays 0 when there is no brush or a null one.
                uint32_t p = 0;
                if (brush && brush->style != BS_NULL)
                    BrushValue(canvas, context, *brush, px, py, &p);
                // The source colour is first turned into the canvas's own pixel value, so that
                // Rop3 combines it with the pattern and the existing pixel in the same form.
                const uint32_t s = canvas.Value(DibPixel(row, h.biBitCount, sx, table));
                canvas.Put(px, py, Rop3(code, p, s, canvas.Get(px, py)));
                any = true;
            }
            if (any) ++drawn;
        }
    });
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Counted are destination rows in which at least one pixel was put, capped at the DIB's
    // height: 10 rows stretched over 40 return 10. A picture clipped away entirely returns 0 with
    // no error set.
    return drawn ? std::min(drawn, dibHeight) : 0;
}

int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                     UINT /*usage*/) {
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || !plat::gdi::IsContext(dc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(Lock());
    plat::gdi::BitmapPixels copy;
    if (!plat::gdi::WithBitmap(bitmap, [&](plat::gdi::BitmapPixels& p) { copy = p; })) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Only the header is asked for: the bitmap's own format.
        h.biWidth = copy.width;
        h.biHeight = copy.height;
        h.biPlanes = 1;
        h.biBitCount = copy.bitsPixel;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibRowBytes(copy.width, copy.bitsPixel) *
                                           static_cast<size_t>(copy.height));
        h.biClrUsed = 0;
        return copy.height;
    }
    const WORD target = h.biBitCount;
    // No scaling is done, so the width must match the bitmap's. Of biHeight only the sign is used
    // further on, to choose the row order.
    if (h.biWidth != copy.width || h.biCompression != BI_RGB ||
        !(target == 1 || target == 4 || target == 8 || target == 16 || target == 24 ||
          target == 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The bitmap's colours as its context would show them.
    std::vector<COLORREF> source;
    if (!plat::gdi::DibColours(bitmap, &source)) source = TargetPalette(dc, copy.bitsPixel);
    Canvas canvas(&copy, source, RECT{0, 0, copy.width, copy.height});
    // A bitmap of the same paletted format keeps its values and palette; any other is
    // matched to the standard colours of the target's depth.
    std::vector<COLORREF> table;
    if (target <= 8) table = target == copy.bitsPixel ? source : TargetPalette(nullptr, target);
    h.biSizeImage =
        static_cast<DWORD>(DibRowBytes(copy.width, target) * static_cast<size_t>(copy.height));
    h.biClrUsed = 0;
    // Written before the test for null bits, so a call that passes no buffer still gets the colour
    // table and biSizeImage. The caller must leave room after the header for all entries, 256 at 8
    // bits with a full palette.
    for (size_t i = 0; i < table.size(); ++i) {
        RGBQUAD quad{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
        std::memcpy(reinterpret_cast<BYTE*>(info) + h.biSize + i * 4, &quad, 4);
    }
    if (!bits) return copy.height;
    const bool topDown = h.biHeight < 0;
    const size_t rowBytes = DibRowBytes(copy.width, target);
    int copied = 0;
    // A picture's colours come back again and again: each one's match is kept, by the colour,
    // in a small table, and not searched for again.
    struct Match {
        // CLR_INVALID marks an empty slot; colours built by RGB have a zero top byte and cannot
        // equal it.
        COLORREF colour = CLR_INVALID;
        uint32_t index = 0;
    };
    // The slots exist only when indexes have to be matched, which is the same condition under
    // which the loop below calls nearest.
    std::vector<Match> matches(target <= 8 && target != copy.bitsPixel ? 1024 : 0);
    const auto nearest = [&](COLORREF colour) {
        // The product wraps at 32 bits and its top 10 bits pick one of the 1024 slots. Two colours
        // sharing a slot replace each other, which costs a new search but never gives a wrong
        // index.
        Match& m = matches[(colour * 2654435761u) >> 22];
        if (m.colour != colour) m = {colour, Nearest(colour, table)};
        return m.index;
    };
    for (UINT i = 0; i < lines; ++i) {
        const UINT line = start + i;  // scan line of the DIB: 0 is its first row in memory
        if (line >= static_cast<UINT>(copy.height)) break;
        const int y = topDown ? static_cast<int>(line) : copy.height - 1 - static_cast<int>(line);
        // Placed by i, not by line, so the buffer begins with the first line asked for.
        BYTE* row = static_cast<BYTE*>(bits) + rowBytes * i;
        // PutDibPixel ORs small pixels into place and needs zeroed bytes; this also clears the
        // padding at the row's end.
        std::memset(row, 0, rowBytes);
        // A bitmap of 24 or 32 bits is read from its row's bytes.
        const BYTE* from = canvas.Run(0, y);
        const int step = copy.bitsPixel / 8;
        for (int x = 0; x < copy.width; ++x) {
            uint32_t value = 0;
            COLORREF colour;
            if (from) {
                colour = RGB(from[2], from[1], from[0]);
                from += step;
            } else {
                value = canvas.Get(x, y);
                colour = canvas.Colour(value);
            }
            uint32_t out;
            // At equal depth the index is kept unmatched, which is right because the table written
            // above is then the bitmap's own palette.
            if (target == copy.bitsPixel && target <= 8) {
                out = value;
            } else if (target <= 8) {
                out = nearest(colour);
            } else if (target == 16) {
                // The top five bits of each colour are kept: RGB(255, 128, 0) becomes 31, 16 and
                // 0, packed as 0x7E00.
                out = static_cast<uint32_t>((GetRValue(colour) >> 3) << 10 |
                                            (GetGValue(colour) >> 3) << 5 | GetBValue(colour) >> 3);
            } else {
                // A COLORREF has red in its low byte while the DIB stores blue first, so the two
                // are swapped here.
                out = GetBValue(colour) | static_cast<uint32_t>(GetGValue(colour)) << 8 |
                      static_cast<uint32_t>(GetRValue(colour)) << 16;
            }
            PutDibPixel(row, target, x, out);
        }
        ++copied;
    }
    return copied;
}

}  // extern "C"
