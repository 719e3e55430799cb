// The grey tests stop at the first colour pixel, and an all-grey palette settles an indexed
// image without reading its pixels. Indexes beyond a short palette read as black, so neither
// the tests nor the page's colour set read past the palette an image brings.
#include "render/colour/colour_detect.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kBlack[3] = {0, 0, 0};

// Tolerance of the near test by the mean's quarter of the byte range: bright greys must be
// closer, since a tint shows more on them.
constexpr int kNearTolerance[4] = {5, 5, 5, 2};

bool IsExactGrey(const BYTE* p) {
    return p[0] == p[1] && p[1] == p[2];
}

bool IsGrey(const BYTE* p, int mode) {
    return mode == kGreyTestExact ? IsExactGrey(p) : Clr_IsNearGrey(p[0], p[1], p[2]) != 0;
}

bool IsIndexDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8;
}

DWORD IndexedRowBytes(DWORD width, int bits) {
    return static_cast<DWORD>((ULONGLONG{width} * bits + 7) / 8);
}

int GreyResult(int mode) {
    return mode == kGreyTestExact ? kCheckGreyExact : kCheckGreyNear;
}

// The palette as every index of the depth can reach it: the image's own when it is long
// enough, else a copy with black behind its entries.
const BYTE* ReachablePalette(const BYTE* palette, DWORD entries, int bits, BYTE (&full)[768]) {
    const DWORD reachable = 1u << bits;
    if (entries >= reachable) return palette;
    std::memset(full, 0, sizeof full);
    std::memcpy(full, palette, size_t{entries} * 3);
    return full;
}

}  // namespace

int Clr_CreatePageColourCheck(PageColourCheck** check) {
    if (!check) return -1;
    *check = static_cast<PageColourCheck*>(GlobalAlloc(GPTR, sizeof(PageColourCheck)));
    return *check ? 0 : -2;
}

int Clr_FreePageColourCheck(PageColourCheck** check) {
    if (!check) return -1;
    if (*check) GlobalFree(*check);
    *check = nullptr;
    return 0;
}

int Clr_IsNearGrey(BYTE c0, BYTE c1, BYTE c2) {
    if (c0 == c1 && c1 == c2) return 1;
    const double mean = (c0 + c1 + c2) / 3.0;
    const int tolerance = kNearTolerance[static_cast<int>(mean) / 64];
    const int low = std::min({c0, c1, c2});
    const int high = std::max({c0, c1, c2});
    return low >= mean - tolerance && high <= mean + tolerance ? 1 : 0;
}

int Clr_CheckRgbRows(const BYTE* data, DWORD width, DWORD rows, int mode) {
    if (mode != kGreyTestExact && mode != kGreyTestNear) return kCheckNotChecked;
    const size_t pixels = size_t{width} * rows;
    if (pixels && !data) return kCheckNotChecked;
    for (size_t p = 0; p < pixels; ++p)
        if (!IsGrey(data + 3 * p, mode)) return kCheckColour;
    return GreyResult(mode);
}

int Clr_CheckIndexedRows(const BYTE* data, DWORD width, DWORD rows, const BYTE* palette,
                         DWORD entries, int bitsPerPixel, int mode) {
    if (!IsIndexDepth(bitsPerPixel)) return kCheckNotChecked;
    if (mode != kGreyTestExact && mode != kGreyTestNear) return kCheckNotChecked;
    if (!palette) return kCheckNotChecked;
    // Entries past the depth's reach cannot colour a pixel.
    const DWORD reachable = std::min<DWORD>(entries, 1u << bitsPerPixel);
    bool allGrey = true;
    for (DWORD i = 0; i < reachable && allGrey; ++i)
        allGrey = IsGrey(palette + 3 * i, mode);
    if (allGrey) return GreyResult(mode);
    if (width && rows && !data) return kCheckNotChecked;

    const DWORD stride = IndexedRowBytes(width, bitsPerPixel);
    const DWORD mask = (1u << bitsPerPixel) - 1;
    for (DWORD y = 0; y < rows; ++y) {
        const BYTE* row = data + size_t{y} * stride;
        for (DWORD x = 0; x < width; ++x) {
            const DWORD bit = x * static_cast<DWORD>(bitsPerPixel);
            const DWORD index = (row[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & mask;
            const BYTE* entry = index < reachable ? palette + 3 * index : kBlack;
            if (!IsGrey(entry, mode)) return kCheckColour;
        }
    }
    return GreyResult(mode);
}

int Clr_CheckImageColour(PageColourCheck* check, ColourSet* set, const PageColourState* page,
                         const BYTE* data, DWORD width, DWORD rows, const BYTE* palette,
                         DWORD entries, int kind, int bitsPerPixel) {
    if (!check) return -1;
    check->result = kCheckNotChecked;
    if (!set || !page || !data) return -1;

    const bool rgb = kind == kImageRgb && bitsPerPixel == 24;
    const bool indexed = kind == kImageIndexed && IsIndexDepth(bitsPerPixel) && palette;
    bool error = false;
    if (!Rdr_IsPageColourSettled(page)) {
        const int mode = Rdr_UseExactGreyTest(page) == 1 ? kGreyTestExact : kGreyTestNear;
        int answer = kCheckNotChecked;
        if (rgb)
            answer = Clr_CheckRgbRows(data, width, rows, mode);
        else if (indexed)
            answer = Clr_CheckIndexedRows(data, width, rows, palette, entries, bitsPerPixel, mode);
        check->result = answer;
        error = answer == kCheckNotChecked;
        if (answer == kCheckColour && Rdr_MarkPageColour(page) != 0) error = true;
    }
    if (!error && set->active && (rgb || indexed)) {
        BYTE full[768];
        const int scanned =
            rgb ? Rdr_ColourSetScanRows(set, data, width, rows, 24, nullptr)
                : Rdr_ColourSetScanRows(set, data, width, rows, bitsPerPixel,
                                        ReachablePalette(palette, entries, bitsPerPixel, full));
        error = scanned != 0;
    }
    return error ? -1 : 0;
}

int Clr_QueryGreyData(const PageColourCheck* check, const BYTE* data, DWORD width, DWORD rows,
                      int kind, int bitsPerPixel, BOOL shortcut) {
    const LONG stored = check ? check->result : kCheckNone;
    if (shortcut && stored == kCheckColour) return kCheckColour;
    if (stored == kCheckGreyExact) return kCheckGreyExact;
    if (kind != kImageRgb || bitsPerPixel != 24 || !data) return -1;
    return Clr_CheckRgbRows(data, width, rows, kGreyTestExact);
}
