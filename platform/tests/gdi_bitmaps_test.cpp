// Palettes, bitmaps and icons of a display context: what the option lists rely on. A palette
// is selected and realised in a context and the previous one comes back; a bitmap made from a
// DIB holds its rows top-down; an icon keeps the mask and colour rows it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/gdi_bitmaps.h"
#include "win/gdi_dc.h"

class GdiBitmaps : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        dc_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
        MachineTest::TearDown();
    }
    HDC dc_ = nullptr;
};

TEST_F(GdiBitmaps, APaletteIsSelectedRealisedAndGivenBack) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    logical->palPalEntry[2] = PALETTEENTRY{1, 2, 3, 0};
    HPALETTE palette = CreatePalette(logical);
    ASSERT_NE(palette, nullptr);
    const HPALETTE initial = plat::SelectedPalette(dc_);
    EXPECT_EQ(SelectPalette(dc_, palette, FALSE), initial);
    EXPECT_EQ(RealizePalette(dc_), 3u);
    EXPECT_EQ(SelectPalette(dc_, initial, FALSE), palette);
    std::vector<PALETTEENTRY> entries;
    ASSERT_TRUE(plat::GetPaletteEntries(palette, &entries));
    EXPECT_EQ(entries[2].peBlue, 3);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_FALSE(DeleteObject(palette));
    EXPECT_TRUE(DeleteObject(initial));  // the default palette survives
    EXPECT_EQ(RealizePalette(dc_), 2u);

    logical->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(logical), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SelectPalette(reinterpret_cast<HDC>(8), initial, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(reinterpret_cast<HDC>(8)), GDI_ERROR);
}

// Handles of contexts are never given out again, so a selection a deleted context kept would
// be held for the life of the process: one for every icon an option list ever made.
TEST_F(GdiBitmaps, ADeletedContextKeepsNoPaletteSelection) {
    std::vector<BYTE> block(sizeof(LOGPALETTE));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 1;
    HPALETTE palette = CreatePalette(logical);
    ASSERT_NE(palette, nullptr);
    for (const BOOL background : {FALSE, TRUE}) {
        HDC other = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(SelectPalette(other, palette, background), nullptr);
        EXPECT_EQ(plat::LiveGdiObjects().selections, 1u);
        EXPECT_TRUE(DeleteDC(other));
        EXPECT_EQ(plat::LiveGdiObjects().selections, 0u);
    }
    EXPECT_TRUE(DeleteObject(palette));
}

// A bitmap made from a DIB is the device's (32 bits a pixel on the display), holding the
// colours the DIB's own table gives its indexes, not the indexes: they would name another
// palette's colours. Rows go top-down; an icon keeps the parts it was given.
TEST_F(GdiBitmaps, ABitmapFromADibTakesTheDevicesFormatWithTheDibsColours) {
    // A 10 x 3 DIB of 8 bits a pixel, bottom-up, rows padded to 32 bits (12 bytes); its table
    // gives indexes 1, 2, 3 colours no standard palette has at those places.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 10;
    h.biHeight = 3;
    h.biPlanes = 1;
    h.biBitCount = 8;
    std::memcpy(info.data(), &h, sizeof h);
    const RGBQUAD table[4] = {{0, 0, 0, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    std::memcpy(info.data() + sizeof h, table, sizeof table);
    std::vector<BYTE> bits(12 * 3);
    for (int row = 0; row < 3; ++row)
        bits[static_cast<size_t>(row) * 12] = static_cast<BYTE>(row + 1);
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
    HBITMAP bitmap = CreateDIBitmap(dc_, &h, CBM_INIT, bits.data(), bitmapInfo, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    BITMAP shape{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof shape, &shape), static_cast<int>(sizeof shape));
    EXPECT_EQ(shape.bmWidth, 10);
    EXPECT_EQ(shape.bmHeight, 3);
    EXPECT_EQ(shape.bmBitsPixel, GetDeviceCaps(dc_, BITSPIXEL));
    EXPECT_EQ(shape.bmBitsPixel, 32);
    EXPECT_EQ(shape.bmWidthBytes, 40);
    std::vector<BYTE> read(120);
    ASSERT_EQ(GetBitmapBits(bitmap, 120, read.data()), 120);
    // Blue, green, red of the first pixel of each row, top row first: the DIB's last row.
    const BYTE expected[3][3] = {{70, 80, 90}, {40, 50, 60}, {10, 20, 30}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(read[row * 40], expected[row][0]);
        EXPECT_EQ(read[row * 40 + 1], expected[row][1]);
        EXPECT_EQ(read[row * 40 + 2], expected[row][2]);
        EXPECT_EQ(read[row * 40 + 4], 0);  // index 0: black
    }
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(plat::LiveGdiObjects().bitmaps, 0u);

    const BYTE mask[6] = {1, 2, 3, 4, 5, 6};  // three rows of 16 bits
    HICON icon = CreateIcon(nullptr, 10, 3, 1, 32, mask, read.data());
    ASSERT_NE(icon, nullptr);
    plat::IconData data;
    ASSERT_TRUE(plat::GetIconData(icon, &data));
    EXPECT_EQ(data.mask, std::vector<BYTE>(mask, mask + 6));
    EXPECT_EQ(data.colour, read);
    EXPECT_FALSE(DeleteObject(icon));  // icons go with DestroyIcon
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
}

// A DIB whose table names fewer colours than its pixels reach: the pixels past the table have
// no colour to read there and come out black, not from the bytes after the table.
TEST_F(GdiBitmaps, PixelsPastAShortColourTableAreBlack) {
    struct ShortTable {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    };
    auto* info = new ShortTable{};  // on the heap alone, so a read past it is seen
    info->header.biSize = sizeof(BITMAPINFOHEADER);
    info->header.biWidth = 4;
    info->header.biHeight = 1;
    info->header.biPlanes = 1;
    info->header.biBitCount = 8;
    info->header.biClrUsed = 2;
    info->colours[0] = {0, 0, 255, 0};  // red
    info->colours[1] = {255, 0, 0, 0};  // blue
    const BYTE row[4] = {0, 1, 2, 255};
    BITMAPINFOHEADER deep = info->header;
    deep.biBitCount = 32;
    deep.biClrUsed = 0;
    HBITMAP bitmap = CreateDIBitmap(dc_, &deep, 0, nullptr, nullptr, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SetDIBits(dc_, bitmap, 0, 1, row, reinterpret_cast<const BITMAPINFO*>(info),
                        DIB_RGB_COLORS),
              1);
    BYTE read[16] = {};
    ASSERT_EQ(GetBitmapBits(bitmap, sizeof read, read), 16);
    const BYTE expected[16] = {0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(read, read + 16), std::vector<BYTE>(expected, expected + 16));
    DeleteObject(bitmap);
    delete info;
}
