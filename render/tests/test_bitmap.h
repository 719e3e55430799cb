// Bitmaps of a test's own bytes, laid out as GDI lays them out.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// A bitmap over caller-held bytes, top-down or bottom-up as GDI lays them out.
struct TestBitmap {
    std::vector<BYTE> bits;
    SURFOBJ surface{};
    TestBitmap(ULONG format, LONG width, LONG height, LONG stride, bool bottomUp,
               const std::vector<BYTE>& rowsTopDown) {
        bits.assign(static_cast<size_t>(stride) * height, 0);
        for (LONG y = 0; y < height; ++y) {
            const LONG at = bottomUp ? height - 1 - y : y;
            std::copy_n(rowsTopDown.begin() + y * stride, stride, bits.begin() + at * stride);
        }
        surface.sizlBitmap = {width, height};
        surface.cjBits = static_cast<ULONG>(bits.size());
        surface.pvBits = bits.data();
        surface.pvScan0 = bottomUp ? bits.data() + (height - 1) * stride : bits.data();
        surface.lDelta = bottomUp ? -stride : stride;
        surface.iBitmapFormat = format;
        surface.iType = STYPE_BITMAP;
    }
};
