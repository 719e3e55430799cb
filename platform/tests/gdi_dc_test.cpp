// The window side's device contexts, checked against GDI's documented rules: the raster
// operations' boolean formulas, colour conversion between monochrome and colour bitmaps, DIB
// orientation and colour tables, the pen and brush conventions of the shapes, icons' mask and
// image, palettes, and what the screen answers for its capabilities, colours and metrics.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/gdi_bitmaps.h"
#include "plat/gdi_dc.h"
#include "plat/machine.h"
#include "win/gdi_dc.h"
#include "win/gdi_print.h"
#include "win/gdi_regions.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A BITMAPINFO with room for a full colour table.
struct DibInfo {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
};

DibInfo Dib(LONG width, LONG height, WORD bits, std::vector<COLORREF> table = {}) {
    DibInfo info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bits;
    info.header.biCompression = BI_RGB;
    for (size_t i = 0; i < table.size(); ++i)
        info.colours[i] = RGBQUAD{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
    return info;
}

const BITMAPINFO* AsInfo(const DibInfo& info) {
    return reinterpret_cast<const BITMAPINFO*>(&info);
}

class GdiDc : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        screen_ = plat::CreateScreenDC(16, 16);
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        DeleteDC(screen_);
        MachineTest::TearDown();
    }
    COLORREF At(HDC dc, int x, int y) {
        plat::Picture picture;
        EXPECT_TRUE(plat::ReadPicture(dc, &picture));
        return picture.At(x, y);
    }
    // A memory context holding a new bitmap compatible with the screen.
    HDC MemoryOf(int width, int height, HBITMAP* bitmap) {
        HDC memory = CreateCompatibleDC(screen_);
        *bitmap = CreateCompatibleBitmap(screen_, width, height);
        SelectObject(memory, *bitmap);
        return memory;
    }
    HDC screen_ = nullptr;
};

TEST_F(GdiDc, EachRasterOperationCombinesPatternSourceAndDestinationByItsFormula) {
    constexpr DWORD p = 0x00F0CC, s = 0x0F33AA, d = 0x3C5A99;  // as 0xRRGGBB
    const auto colour = [](DWORD v) { return RGB(v >> 16, v >> 8 & 0xFF, v & 0xFF); };
    struct Case {
        DWORD rop;
        DWORD expected;
    } const cases[] = {
        {SRCCOPY, s},         {SRCPAINT, s | d}, {SRCAND, s & d},         {SRCINVERT, s ^ d},
        {SRCERASE, s & ~d},   {NOTSRCCOPY, ~s},  {NOTSRCERASE, ~(s | d)}, {MERGECOPY, p & s},
        {MERGEPAINT, ~s | d}, {PATCOPY, p},      {PATPAINT, p | ~s | d},  {PATINVERT, p ^ d},
        {DSTINVERT, ~d},      {BLACKNESS, 0},    {WHITENESS, 0xFFFFFF},
    };
    HBITMAP sourceBitmap = nullptr;
    HDC source = MemoryOf(4, 4, &sourceBitmap);
    RECT all{0, 0, 4, 4};
    HBRUSH sourceBrush = CreateSolidBrush(colour(s));
    FillRect(source, &all, sourceBrush);
    HBRUSH pattern = CreateSolidBrush(colour(p));
    HBRUSH destBrush = CreateSolidBrush(colour(d));
    SelectObject(screen_, pattern);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        FillRect(screen_, &all, destBrush);
        ASSERT_TRUE(BitBlt(screen_, 1, 1, 2, 2, source, 0, 0, c.rop));
        EXPECT_EQ(At(screen_, 1, 1), colour(c.expected & 0xFFFFFF));
        EXPECT_EQ(At(screen_, 2, 2), colour(c.expected & 0xFFFFFF));
        EXPECT_EQ(At(screen_, 3, 3), colour(d));  // outside the blt
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(sourceBrush), static_cast<HGDIOBJ>(pattern),
                           static_cast<HGDIOBJ>(destBrush), static_cast<HGDIOBJ>(sourceBitmap)})
        EXPECT_TRUE(DeleteObject(object));
    EXPECT_TRUE(DeleteDC(source));
}

// A blt takes the source's pixels at the source point (moved by the source's viewport origin),
// scaled by nearest pixels when stretched; destination pixels whose source lies beyond the
// source's edge keep what they showed.
TEST_F(GdiDc, BltsTakeTheSourcePixelsTheyNameAndLeaveThoseBeyondItsEdge) {
    HBITMAP sourceBitmap = nullptr;
    HDC source = MemoryOf(4, 4, &sourceBitmap);
    const auto pixel = [](int x, int y) { return RGB(10 + 40 * x, 20 + 50 * y, 90); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(source, x, y, pixel(x, y));
    const COLORREF shown = RGB(1, 2, 3);
    HBRUSH backdrop = CreateSolidBrush(shown);
    const RECT all{0, 0, 16, 16};
    struct Case {
        const char* name;
        POINT sourceOrigin;
        RECT to, from;       // left, top, width, height
        POINT at, expected;  // a destination pixel and the source pixel it shows, or -1
    } const cases[] = {
        {"part", {0, 0}, {0, 0, 2, 2}, {1, 2, 2, 2}, {1, 1}, {2, 3}},
        {"part's first", {0, 0}, {5, 5, 2, 2}, {1, 2, 2, 2}, {5, 5}, {1, 2}},
        {"within the edge", {0, 0}, {0, 0, 3, 3}, {2, 2, 3, 3}, {1, 1}, {3, 3}},
        {"beyond the edge", {0, 0}, {0, 0, 3, 3}, {2, 2, 3, 3}, {2, 2}, {-1, -1}},
        {"moved origin", {1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0}, {1, 1}},
        {"stretched first", {0, 0}, {0, 0, 4, 4}, {1, 1, 2, 2}, {1, 1}, {1, 1}},
        {"stretched last", {0, 0}, {0, 0, 4, 4}, {1, 1, 2, 2}, {3, 3}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillRect(screen_, &all, backdrop);
        SetViewportOrgEx(source, c.sourceOrigin.x, c.sourceOrigin.y, nullptr);
        ASSERT_TRUE(StretchBlt(screen_, c.to.left, c.to.top, c.to.right, c.to.bottom, source,
                               c.from.left, c.from.top, c.from.right, c.from.bottom, SRCCOPY));
        EXPECT_EQ(At(screen_, c.at.x, c.at.y),
                  c.expected.x < 0 ? shown : pixel(c.expected.x, c.expected.y));
    }
    EXPECT_TRUE(DeleteObject(backdrop));
    EXPECT_TRUE(DeleteDC(source));
    EXPECT_TRUE(DeleteObject(sourceBitmap));
}

TEST_F(GdiDc, BltsConvertBetweenMonochromeAndColourByTheContextsColours) {
    // A fresh memory context holds a 1 x 1 monochrome bitmap, so its compatible bitmaps are
    // monochrome too.
    HDC mono = CreateCompatibleDC(screen_);
    HBITMAP monoBitmap = CreateCompatibleBitmap(mono, 2, 1);
    BITMAP facts{};
    ASSERT_EQ(GetObjectW(monoBitmap, sizeof facts, &facts), static_cast<int>(sizeof facts));
    EXPECT_EQ(facts.bmBitsPixel, 1);
    HGDIOBJ stock = SelectObject(mono, monoBitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(GetObjectW(stock, sizeof facts, &facts), static_cast<int>(sizeof facts));
    EXPECT_EQ(facts.bmWidth, 1);
    SetPixel(mono, 0, 0, kBlack);
    SetPixel(mono, 1, 0, kWhite);

    // Monochrome to colour: 0 bits take the destination's text colour, 1 bits its background.
    SetTextColor(screen_, RGB(200, 0, 0));
    SetBkColor(screen_, RGB(0, 0, 200));
    ASSERT_TRUE(BitBlt(screen_, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
    EXPECT_EQ(At(screen_, 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(At(screen_, 1, 0), RGB(0, 0, 200));

    // Colour to monochrome: the source's background colour becomes white, all else black.
    SetPixel(screen_, 0, 1, RGB(10, 20, 30));
    SetPixel(screen_, 1, 1, RGB(255, 255, 255));
    SetBkColor(screen_, RGB(10, 20, 30));
    ASSERT_TRUE(BitBlt(mono, 0, 0, 2, 1, screen_, 0, 1, SRCCOPY));
    EXPECT_EQ(At(mono, 0, 0), kWhite);
    EXPECT_EQ(At(mono, 1, 0), kBlack);

    EXPECT_EQ(SelectObject(mono, stock), monoBitmap);
    EXPECT_TRUE(DeleteObject(monoBitmap));
    EXPECT_TRUE(DeleteDC(mono));
    EXPECT_FALSE(DeleteDC(mono));
    // Only memory contexts select bitmaps.
    HBITMAP other = CreateCompatibleBitmap(screen_, 1, 1);
    EXPECT_EQ(SelectObject(screen_, other), nullptr);
    DeleteObject(other);
}

TEST_F(GdiDc, DibsOfEveryDepthDrawWithTheirColourTablesBottomUpOrTopDown) {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    struct Case {
        WORD bits;
        std::vector<COLORREF> table;
        std::vector<BYTE> rows;  // two rows of two pixels, padded to 32 bits, first row in memory
        COLORREF firstRow[2], secondRow[2];
    } const cases[] = {
        // A monochrome DIB takes its own table's colours, not the context's text colours.
        {1, {red, green}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, {red, green}, {green, red}},
        {4,
         {kBlack, red, green, blue},
         {0x12, 0, 0, 0, 0x30, 0, 0, 0},
         {red, green},
         {blue, kBlack}},
        {8, {kBlack, red, green, blue}, {3, 2, 0, 0, 1, 0, 0, 0}, {blue, green}, {red, kBlack}},
        {24,
         {},
         {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0},
         {red, green},
         {blue, kBlack}},
        {32,
         {},
         {255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0},
         {blue, kBlack},
         {green, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        for (LONG height : {2, -2}) {
            const DibInfo info = Dib(2, height, c.bits, c.table);
            ASSERT_EQ(StretchDIBits(screen_, 0, 0, 2, 2, 0, 0, 2, 2, c.rows.data(), AsInfo(info),
                                    DIB_RGB_COLORS, SRCCOPY),
                      2);
            // The first row in memory is the picture's bottom row unless the height is negative.
            const int firstY = height > 0 ? 1 : 0;
            EXPECT_EQ(At(screen_, 0, firstY), c.firstRow[0]);
            EXPECT_EQ(At(screen_, 1, firstY), c.firstRow[1]);
            EXPECT_EQ(At(screen_, 0, 1 - firstY), c.secondRow[0]);
            EXPECT_EQ(At(screen_, 1, 1 - firstY), c.secondRow[1]);
        }
    }
    // The source rectangle of a bottom-up DIB counts its rows from the bottom, and sizes of
    // opposite signs mirror.
    const DibInfo info = Dib(2, 2, 24);
    const BYTE rows[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(
        StretchDIBits(screen_, 4, 0, 2, 1, 0, 0, 2, 1, rows, AsInfo(info), DIB_RGB_COLORS, SRCCOPY),
        1);
    EXPECT_EQ(At(screen_, 4, 0), red);
    EXPECT_EQ(At(screen_, 5, 0), green);
    ASSERT_EQ(StretchDIBits(screen_, 6, 0, -2, 1, 0, 1, 2, 1, rows, AsInfo(info), DIB_RGB_COLORS,
                            SRCCOPY),
              1);
    EXPECT_EQ(At(screen_, 5, 0), blue);
    EXPECT_EQ(At(screen_, 4, 0), kBlack);
    // Stretching repeats pixels.
    ASSERT_GT(
        StretchDIBits(screen_, 8, 0, 4, 2, 0, 0, 2, 1, rows, AsInfo(info), DIB_RGB_COLORS, SRCCOPY),
        0);
    EXPECT_EQ(At(screen_, 9, 1), red);
    EXPECT_EQ(At(screen_, 10, 0), green);

    DibInfo bad = Dib(2, 2, 24);
    bad.header.biCompression = 1;
    EXPECT_EQ(
        StretchDIBits(screen_, 0, 0, 2, 2, 0, 0, 2, 2, rows, AsInfo(bad), DIB_RGB_COLORS, SRCCOPY),
        0);
}

TEST_F(GdiDc, GetDibitsReadsABitmapBackInAnyDepthWithItsColourTable) {
    HBITMAP bitmap = nullptr;
    HDC memory = MemoryOf(3, 2, &bitmap);
    SetPixel(memory, 0, 0, RGB(255, 0, 0));
    SetPixel(memory, 1, 0, RGB(255, 255, 255));
    SetPixel(memory, 2, 1, RGB(0, 0, 255));
    SelectObject(memory, GetCurrentObject(screen_, OBJ_BITMAP));  // no-op on a screen
    HDC other = CreateCompatibleDC(nullptr);

    // Asked with bit count 0, only the header is filled in, in the bitmap's own format.
    DibInfo query = Dib(0, 0, 0);
    ASSERT_EQ(GetDIBits(other, bitmap, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&query),
                        DIB_RGB_COLORS),
              2);
    EXPECT_EQ(query.header.biWidth, 3);
    EXPECT_EQ(query.header.biHeight, 2);
    EXPECT_EQ(query.header.biBitCount, 32);
    EXPECT_EQ(query.header.biSizeImage, 24u);

    // 24 bits, bottom-up: the first row in memory is the bitmap's bottom row.
    DibInfo deep = Dib(3, 2, 24);
    std::vector<BYTE> bits(2 * 12, 0xEE);
    ASSERT_EQ(GetDIBits(other, bitmap, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&deep),
                        DIB_RGB_COLORS),
              2);
    const std::vector<BYTE> expected = {0, 0, 0,   0,   0,   0,   255, 0, 0, 0, 0, 0,
                                        0, 0, 255, 255, 255, 255, 0,   0, 0, 0, 0, 0};
    EXPECT_EQ(bits, expected);

    // 1 bit, top-down: the table is black and white, and colours go to the nearer.
    DibInfo mono = Dib(3, -2, 1);
    std::vector<BYTE> monoBits(8, 0xEE);
    ASSERT_EQ(GetDIBits(other, bitmap, 0, 2, monoBits.data(), reinterpret_cast<BITMAPINFO*>(&mono),
                        DIB_RGB_COLORS),
              2);
    EXPECT_EQ(mono.colours[0].rgbRed, 0);
    EXPECT_EQ(mono.colours[1].rgbRed, 255);
    EXPECT_EQ(monoBits[0], 0x40);  // only the white pixel of the top row
    EXPECT_EQ(monoBits[4], 0x00);

    EXPECT_EQ(GetDIBits(other, reinterpret_cast<HBITMAP>(8), 0, 2, bits.data(),
                        reinterpret_cast<BITMAPINFO*>(&deep), DIB_RGB_COLORS),
              0);
    DeleteDC(other);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// A bitmap of 24 bits (as LoadBitmap makes a picture's) is read by its rows of three bytes a
// pixel: copied and combined onto the display's 32 bits, and read back as a DIB of 32 bits.
TEST_F(GdiDc, ABitmapOf24BitsIsReadByItsOwnRows) {
    // 3 x 2, rows padded to 16 bits (10 bytes): blue, green, red a pixel.
    const BYTE rows[20] = {0x10, 0x20, 0x30, 0xFF, 0x00, 0xFF, 0x01, 0x02, 0x03, 0,
                           0xFF, 0xFF, 0xFF, 0x80, 0x40, 0x20, 0x00, 0x00, 0x00, 0};
    HBITMAP deep = CreateBitmap(3, 2, 1, 24, rows);
    ASSERT_NE(deep, nullptr);
    HDC source = CreateCompatibleDC(screen_);
    SelectObject(source, deep);
    HBITMAP bitmap = nullptr;
    HDC memory = MemoryOf(3, 2, &bitmap);
    ASSERT_TRUE(BitBlt(memory, 0, 0, 3, 2, source, 0, 0, SRCCOPY));
    EXPECT_EQ(At(memory, 0, 0), RGB(0x30, 0x20, 0x10));
    EXPECT_EQ(At(memory, 1, 0), RGB(0xFF, 0x00, 0xFF));
    EXPECT_EQ(At(memory, 2, 0), RGB(0x03, 0x02, 0x01));
    EXPECT_EQ(At(memory, 1, 1), RGB(0x20, 0x40, 0x80));
    // Combined: a white target keeps the source, through an AND.
    RECT all{0, 0, 3, 2};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(BitBlt(memory, 1, 0, 2, 2, source, 0, 0, SRCAND));
    EXPECT_EQ(At(memory, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(memory, 1, 0), RGB(0x30, 0x20, 0x10));
    EXPECT_EQ(At(memory, 2, 1), RGB(0x20, 0x40, 0x80));

    DibInfo wide = Dib(3, -2, 32);
    std::vector<BYTE> bits(24, 0xEE);
    ASSERT_EQ(GetDIBits(memory, deep, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&wide),
                        DIB_RGB_COLORS),
              2);
    const std::vector<BYTE> expected = {0x10, 0x20, 0x30, 0, 0xFF, 0x00, 0xFF, 0,
                                        0x01, 0x02, 0x03, 0, 0xFF, 0xFF, 0xFF, 0,
                                        0x80, 0x40, 0x20, 0, 0x00, 0x00, 0x00, 0};
    EXPECT_EQ(bits, expected);
    DeleteDC(source);
    DeleteDC(memory);
    DeleteObject(deep);
    DeleteObject(bitmap);
}

TEST_F(GdiDc, SetDibitsConvertsADibOfAnotherDepthByItsColours) {
    HBITMAP bitmap = nullptr;
    HDC memory = MemoryOf(3, 2, &bitmap);
    // Bottom-up, 4 bits: the bottom row 1 2 0, the top row 2 0 1.
    const DibInfo info = Dib(3, 2, 4, {RGB(0, 0, 0), RGB(9, 8, 7), RGB(250, 200, 150)});
    const BYTE rows[8] = {0x12, 0x00, 0, 0, 0x20, 0x10, 0, 0};
    ASSERT_EQ(SetDIBits(memory, bitmap, 0, 2, rows, AsInfo(info), DIB_RGB_COLORS), 2);
    EXPECT_EQ(At(memory, 0, 1), RGB(9, 8, 7));
    EXPECT_EQ(At(memory, 1, 1), RGB(250, 200, 150));
    EXPECT_EQ(At(memory, 0, 0), RGB(250, 200, 150));
    EXPECT_EQ(At(memory, 2, 0), RGB(9, 8, 7));
    // Into a monochrome bitmap each colour goes to the nearer of black and white.
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, nullptr);
    ASSERT_EQ(SetDIBits(memory, mono, 0, 2, rows, AsInfo(info), DIB_RGB_COLORS), 2);
    BYTE bits[4] = {};
    GetBitmapBits(mono, 4, bits);
    EXPECT_EQ(bits[0], 0x80);  // the top row: light, black, dark
    EXPECT_EQ(bits[2], 0x40);
    DeleteDC(memory);
    DeleteObject(bitmap);
    DeleteObject(mono);
}

// A solid brush under a mix other than copying combines with each pixel it covers, inside the
// clip region only: XOR with red turns white cyan, and a second pass turns it back.
TEST_F(GdiDc, ASolidFillUnderAnotherMixCombinesWithWhatItCovers) {
    HBITMAP bitmap = nullptr;
    HDC memory = MemoryOf(8, 4, &bitmap);
    RECT all{0, 0, 8, 4};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HRGN clip = CreateRectRgn(0, 0, 2, 4);
    HRGN more = CreateRectRgn(4, 0, 6, 4);
    CombineRgn(clip, clip, more, RGN_OR);
    SelectClipRgn(memory, clip);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(memory, red);
    SelectObject(memory, GetStockObject(NULL_PEN));
    SetROP2(memory, R2_XORPEN);
    ASSERT_TRUE(Rectangle(memory, 0, 0, 9, 5));  // a null pen leaves one pixel off each side
    EXPECT_EQ(At(memory, 0, 0), RGB(0, 255, 255));
    EXPECT_EQ(At(memory, 5, 3), RGB(0, 255, 255));
    EXPECT_EQ(At(memory, 2, 1), RGB(255, 255, 255));  // outside the clip
    EXPECT_EQ(At(memory, 7, 1), RGB(255, 255, 255));
    ASSERT_TRUE(Rectangle(memory, 0, 0, 9, 5));
    EXPECT_EQ(At(memory, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(memory, 5, 3), RGB(255, 255, 255));
    SelectClipRgn(memory, nullptr);
    DeleteObject(clip);
    DeleteObject(more);
    DeleteDC(memory);
    DeleteObject(red);
    DeleteObject(bitmap);
}

TEST_F(GdiDc, ShapesFollowThePenAndBrushConventions) {
    RECT all{0, 0, 16, 16};
    FillRect(screen_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(screen_, pen);
    SelectObject(screen_, brush);
    // The border runs along the inside of the rectangle; right and bottom are excluded.
    ASSERT_TRUE(Rectangle(screen_, 1, 1, 5, 5));
    EXPECT_EQ(At(screen_, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(At(screen_, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(At(screen_, 2, 2), RGB(0, 0, 255));
    EXPECT_EQ(At(screen_, 5, 5), kWhite);
    // With the null pen the fill is one pixel smaller on the right and bottom.
    SelectObject(screen_, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(screen_, 6, 1, 10, 5));
    EXPECT_EQ(At(screen_, 6, 1), RGB(0, 0, 255));
    EXPECT_EQ(At(screen_, 8, 3), RGB(0, 0, 255));
    EXPECT_EQ(At(screen_, 9, 3), kWhite);
    EXPECT_EQ(At(screen_, 8, 4), kWhite);
    // A line leaves out its end point.
    SelectObject(screen_, pen);
    MoveToEx(screen_, 0, 8, nullptr);
    ASSERT_TRUE(LineTo(screen_, 4, 8));
    EXPECT_EQ(At(screen_, 0, 8), RGB(255, 0, 0));
    EXPECT_EQ(At(screen_, 3, 8), RGB(255, 0, 0));
    EXPECT_EQ(At(screen_, 4, 8), kWhite);
    // Under R2_XORPEN drawing the same line twice restores it.
    SetROP2(screen_, R2_XORPEN);
    MoveToEx(screen_, 0, 9, nullptr);
    LineTo(screen_, 4, 9);
    EXPECT_EQ(At(screen_, 1, 9), RGB(0, 255, 255));
    MoveToEx(screen_, 0, 9, nullptr);
    LineTo(screen_, 4, 9);
    EXPECT_EQ(At(screen_, 1, 9), kWhite);
    SetROP2(screen_, R2_COPYPEN);
    // An ellipse fills its middle and leaves its box's corners.
    ASSERT_TRUE(Ellipse(screen_, 10, 10, 16, 16));
    EXPECT_EQ(At(screen_, 13, 13), RGB(0, 0, 255));
    EXPECT_EQ(At(screen_, 10, 10), kWhite);
    EXPECT_EQ(At(screen_, 15, 15), kWhite);
    // A polygon fills its inside.
    const POINT triangle[] = {{0, 10}, {8, 10}, {0, 16}};
    ASSERT_TRUE(Polygon(screen_, triangle, 3));
    EXPECT_EQ(At(screen_, 2, 12), RGB(0, 0, 255));
    EXPECT_EQ(At(screen_, 7, 15), kWhite);
    // FillRect takes a system colour as its index plus one.
    RECT corner{14, 0, 16, 2};
    ASSERT_TRUE(FillRect(screen_, &corner, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)));
    EXPECT_EQ(At(screen_, 15, 1), GetSysColor(COLOR_HIGHLIGHT));
    SelectObject(screen_, GetStockObject(BLACK_PEN));
    SelectObject(screen_, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(GdiDc, HatchesAndPatternsTakeTheContextsColoursAndBackgroundMode) {
    RECT all{0, 0, 16, 16};
    FillRect(screen_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SetBkColor(screen_, RGB(0, 255, 0));
    RECT top{0, 0, 8, 8};
    ASSERT_TRUE(FillRect(screen_, &top, hatch));
    int red = 0, green = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const COLORREF c = At(screen_, x, y);
            red += c == RGB(255, 0, 0);
            green += c == RGB(0, 255, 0);
        }
    EXPECT_EQ(red, 15);  // a cross: one row and one column of the eight by eight cell
    EXPECT_EQ(green, 64 - 15);
    // Transparent mode leaves the gaps alone.
    SetBkMode(screen_, TRANSPARENT);
    RECT bottom{0, 8, 8, 16};
    FillRect(screen_, &bottom, hatch);
    int white = 0;
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            white += At(screen_, x, y) == kWhite;
    EXPECT_EQ(white, 64 - 15);
    SetBkMode(screen_, OPAQUE);

    // A monochrome pattern: 0 bits take the text colour, 1 bits the background colour.
    const BYTE rows[4] = {0x40, 0, 0x80, 0};  // rows padded to 16 bits: 01, 10
    HBITMAP patternBitmap = CreateBitmap(2, 2, 1, 1, rows);
    HBRUSH pattern = CreatePatternBrush(patternBitmap);
    DeleteObject(patternBitmap);  // the brush keeps its own copy
    SetTextColor(screen_, RGB(1, 2, 3));
    SetBkColor(screen_, RGB(4, 5, 6));
    RECT square{8, 0, 10, 2};
    ASSERT_TRUE(FillRect(screen_, &square, pattern));
    EXPECT_EQ(At(screen_, 8, 0), RGB(1, 2, 3));
    EXPECT_EQ(At(screen_, 9, 0), RGB(4, 5, 6));
    EXPECT_EQ(At(screen_, 8, 1), RGB(4, 5, 6));
    DeleteObject(hatch);
    DeleteObject(pattern);
}

TEST_F(GdiDc, AnIconIsDrawnByItsMaskAndThenItsImage) {
    // Four pixels: mask 0 with red, mask 0 with black, mask 1 with black (transparent) and
    // mask 1 with white (the background inverted).
    const BYTE mask[] = {0x30, 0};
    const BYTE colour[] = {0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};  // 32 bits
    HICON icon = CreateIcon(nullptr, 4, 1, 1, 32, mask, colour);
    ASSERT_NE(icon, nullptr);
    RECT all{0, 0, 16, 16};
    HBRUSH back = CreateSolidBrush(RGB(0, 128, 255));
    FillRect(screen_, &all, back);
    ASSERT_TRUE(DrawIconEx(screen_, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(At(screen_, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(At(screen_, 1, 0), kBlack);
    EXPECT_EQ(At(screen_, 2, 0), RGB(0, 128, 255));
    EXPECT_EQ(At(screen_, 3, 0), RGB(255, 127, 0));
    EXPECT_EQ(At(screen_, 4, 0), RGB(0, 128, 255));  // the icon's own size
    // Stretched to twice its size, each pixel doubles.
    ASSERT_TRUE(DrawIconEx(screen_, 0, 2, icon, 8, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(At(screen_, 1, 3), RGB(255, 0, 0));
    EXPECT_EQ(At(screen_, 5, 3), RGB(0, 128, 255));
    EXPECT_FALSE(
        DrawIconEx(screen_, 0, 0, reinterpret_cast<HICON>(8), 0, 0, 0, nullptr, DI_NORMAL));
    DestroyIcon(icon);
    DeleteObject(back);
}

TEST_F(GdiDc, APaletteSelectedInAMemoryContextGivesItsBitmapsColours) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 4;
    logical->palPalEntry[0] = {0, 0, 0, 0};
    logical->palPalEntry[1] = {10, 20, 30, 0};
    logical->palPalEntry[2] = {40, 50, 60, 0};
    logical->palPalEntry[3] = {70, 80, 90, 0};
    HPALETTE palette = CreatePalette(logical);
    HDC memory = CreateCompatibleDC(screen_);
    ASSERT_NE(SelectPalette(memory, palette, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(memory), 4u);
    // A bitmap of 8 bits a pixel, as a palette device's, holds palette indexes.
    const BYTE values[2] = {1, 3};
    HBITMAP bitmap = CreateBitmap(2, 1, 1, 8, values);
    ASSERT_NE(bitmap, nullptr);
    SelectObject(memory, bitmap);
    ASSERT_TRUE(BitBlt(screen_, 0, 0, 2, 1, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(At(screen_, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(At(screen_, 1, 0), RGB(70, 80, 90));
    // A PALETTEINDEX colour names the entry.
    EXPECT_EQ(SetPixel(memory, 0, 0, PALETTEINDEX(2)), RGB(40, 50, 60));
    std::vector<BYTE> bits(2);
    GetBitmapBits(bitmap, 2, bits.data());
    EXPECT_EQ(bits[0], 2);
    DeleteDC(memory);
    DeleteObject(bitmap);
    DeleteObject(palette);
}

TEST_F(GdiDc, ADibSectionsMemoryAndItsBitmapAreTheSamePixels) {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    // 3 x 2 at 24 bits: rows padded to 32 bits (12 bytes, where a bitmap pads to 16 bits and
    // would take 10), the bottom row first in memory.
    DibInfo info = Dib(3, 2, 24);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen_, AsInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* bytes = static_cast<BYTE*>(bits);
    EXPECT_EQ(bytes[0] | bytes[23], 0);  // zeroed, all 24 bytes
    bytes[12 + 2 * 3 + 2] = 255;         // second row in memory, third pixel: red
    HDC memory = CreateCompatibleDC(screen_);
    ASSERT_NE(SelectObject(memory, section), nullptr);
    EXPECT_EQ(At(memory, 2, 0), red);  // a direct write is seen at once
    EXPECT_EQ(At(memory, 2, 1), kBlack);
    HBRUSH brush = CreateSolidBrush(blue);
    const RECT bottomLeft{0, 1, 1, 2};
    FillRect(memory, &bottomLeft, brush);
    ASSERT_TRUE(GdiFlush());
    EXPECT_EQ(bytes[0], 255);  // blue, green, red in memory
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[12 + 2 * 3 + 2], 255);  // GDI kept the caller's write

    BITMAP bitmap{};
    ASSERT_EQ(GetObjectW(section, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmBits, bits);
    EXPECT_EQ(bitmap.bmWidthBytes, 12);
    EXPECT_EQ(bitmap.bmHeight, 2);
    DIBSECTION whole{};
    ASSERT_EQ(GetObjectW(section, sizeof whole, &whole), static_cast<int>(sizeof whole));
    EXPECT_EQ(whole.dsBm.bmBits, bits);
    EXPECT_EQ(whole.dsBmih.biBitCount, 24);
    EXPECT_EQ(whole.dsBmih.biSizeImage, 24u);
    EXPECT_EQ(whole.dshSection, nullptr);
    // A top-down section keeps its first row at the top.
    info.header.biHeight = -2;
    void* topDownBits = nullptr;
    HBITMAP topDown =
        CreateDIBSection(screen_, AsInfo(info), DIB_RGB_COLORS, &topDownBits, nullptr, 0);
    ASSERT_NE(topDown, nullptr);
    static_cast<BYTE*>(topDownBits)[1] = 255;
    SelectObject(memory, topDown);
    EXPECT_EQ(At(memory, 0, 0), green);
    SelectObject(memory, section);
    EXPECT_TRUE(DeleteObject(topDown));

    // Paletted sections show their own table, given as colours or as indexes of the context's
    // selected palette, whatever palette the drawing context has.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 3;
    logical->palPalEntry[0] = {10, 20, 30, 0};
    logical->palPalEntry[1] = {40, 50, 60, 0};
    logical->palPalEntry[2] = {70, 80, 90, 0};
    HPALETTE palette = CreatePalette(logical);
    HDC owner = CreateCompatibleDC(screen_);
    SelectPalette(owner, palette, FALSE);
    DibInfo indexed = Dib(2, 1, 8, {kBlack, red, green});
    void* indexedBits = nullptr;
    HBITMAP eight =
        CreateDIBSection(owner, AsInfo(indexed), DIB_RGB_COLORS, &indexedBits, nullptr, 0);
    DibInfo byPalette = Dib(8, 1, 1);
    const WORD indexes[2] = {2, 0};
    std::memcpy(byPalette.colours, indexes, sizeof indexes);
    void* monoBits = nullptr;
    HBITMAP mono =
        CreateDIBSection(owner, AsInfo(byPalette), DIB_PAL_COLORS, &monoBits, nullptr, 0);
    ASSERT_NE(eight, nullptr);
    ASSERT_NE(mono, nullptr);
    static_cast<BYTE*>(indexedBits)[1] = 2;
    static_cast<BYTE*>(monoBits)[0] = 0x40;  // the second pixel takes entry 1: palette entry 0
    SelectObject(memory, eight);
    EXPECT_EQ(At(memory, 1, 0), green);
    EXPECT_EQ(SetPixel(memory, 0, 0, red), red);
    EXPECT_EQ(static_cast<BYTE*>(indexedBits)[0], 1);
    SelectObject(memory, mono);
    EXPECT_EQ(At(memory, 0, 0), RGB(70, 80, 90));
    EXPECT_EQ(At(memory, 1, 0), RGB(10, 20, 30));
    // A colour goes to the nearer of the two, not to black or white.
    SetPixel(memory, 7, 0, RGB(20, 20, 20));
    EXPECT_EQ(static_cast<BYTE*>(monoBits)[0] & 1, 1);
    // The bitmap copies out with its own colours.
    ASSERT_TRUE(BitBlt(screen_, 0, 0, 2, 1, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(At(screen_, 0, 0), RGB(70, 80, 90));

    // What is refused: no header, an unknown usage, compression, a file mapping's section,
    // and DIB_PAL_COLORS without a context.
    void* none = &none;
    EXPECT_EQ(CreateDIBSection(screen_, nullptr, DIB_RGB_COLORS, &none, nullptr, 0), nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateDIBSection(screen_, AsInfo(info), 2, &none, nullptr, 0), nullptr);
    DibInfo compressed = Dib(2, 2, 8);
    compressed.header.biCompression = 1;
    EXPECT_EQ(CreateDIBSection(screen_, AsInfo(compressed), DIB_RGB_COLORS, &none, nullptr, 0),
              nullptr);
    EXPECT_EQ(CreateDIBSection(screen_, AsInfo(info), DIB_RGB_COLORS, &none,
                               reinterpret_cast<HANDLE>(4), 0),
              nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, AsInfo(byPalette), DIB_PAL_COLORS, &none, nullptr, 0),
              nullptr);
    DibInfo empty = Dib(0, 2, 24);
    EXPECT_EQ(CreateDIBSection(screen_, AsInfo(empty), DIB_RGB_COLORS, &none, nullptr, 0), nullptr);
    // 4 GiB of pixels: more than the size's field holds.
    DibInfo huge = Dib(0x8000, -0x8000, 32);
    EXPECT_EQ(CreateDIBSection(screen_, AsInfo(huge), DIB_RGB_COLORS, &none, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

    DeleteDC(memory);
    DeleteDC(owner);
    EXPECT_TRUE(DeleteObject(section));
    EXPECT_FALSE(DeleteObject(section));
    DeleteObject(eight);
    DeleteObject(mono);
    DeleteObject(brush);
    DeleteObject(palette);
}

TEST_F(GdiDc, StateIsSavedAndTheOriginAndClipMoveTheDrawing) {
    RECT all{0, 0, 16, 16};
    FillRect(screen_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int level = SaveDC(screen_);
    EXPECT_EQ(level, 1);
    SetViewportOrgEx(screen_, 4, 4, nullptr);
    EXPECT_EQ(IntersectClipRect(screen_, 0, 0, 2, 2), 2);
    RECT clip{};
    EXPECT_EQ(GetClipBox(screen_, &clip), 2);
    EXPECT_EQ(clip.right, 2);
    RECT big{0, 0, 8, 8};
    FillRect(screen_, &big, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(At(screen_, 4, 4), kWhite);
    EXPECT_EQ(At(screen_, 5, 5), kWhite);
    EXPECT_EQ(At(screen_, 6, 6), kBlack);
    EXPECT_EQ(At(screen_, 0, 0), kBlack);
    SetTextColor(screen_, RGB(1, 1, 1));
    EXPECT_TRUE(RestoreDC(screen_, -1));
    EXPECT_EQ(GetTextColor(screen_), kBlack);
    POINT origin{};
    GetViewportOrgEx(screen_, &origin);
    EXPECT_EQ(origin.x, 0);
    FillRect(screen_, &big, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(At(screen_, 0, 0), kWhite);
    EXPECT_FALSE(RestoreDC(screen_, 1));  // no save is left
}

TEST_F(GdiDc, TheScreenAnswersItsDensityColoursAndMetrics) {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    for (HDC dc : {screen_, display}) {
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
        EXPECT_FALSE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    plat::SetScreenDpi(120);
    EXPECT_EQ(GetDeviceCaps(screen_, LOGPIXELSX), 120);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 40);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    plat::ResetAll();
    EXPECT_EQ(plat::ScreenDpi(), 96);
    EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(8), LOGPIXELSX), 0);

    EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), kBlack);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    LOGBRUSH logical{};
    ASSERT_EQ(GetObjectW(face, sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lbColor, RGB(240, 240, 240));
    EXPECT_TRUE(DeleteObject(face));  // a system colour brush is a stock object
    EXPECT_EQ(GetObjectW(face, sizeof logical, &logical), static_cast<int>(sizeof logical));
    DeleteDC(display);
}

TEST_F(GdiDc, ObjectsAreReadBackAndDeletedThroughTheCommonCalls) {
    HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
    LOGPEN logical{};
    ASSERT_EQ(GetObjectW(pen, sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(logical.lopnColor, RGB(1, 2, 3));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetObjectW(pen, sizeof logical, &logical), 0);
    // The same pen from its record.
    const LOGPEN dotted{PS_DOT, {1, 0}, RGB(4, 5, 6)};
    pen = CreatePenIndirect(&dotted);
    ASSERT_EQ(GetObjectW(pen, sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(logical.lopnWidth.x, 1);
    EXPECT_EQ(logical.lopnColor, RGB(4, 5, 6));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(CreatePenIndirect(nullptr), nullptr);
    // Regions are GDI objects too.
    HRGN region = CreateRectRgn(0, 0, 4, 4);
    EXPECT_TRUE(DeleteObject(region));
    EXPECT_FALSE(DeleteObject(region));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_NE(GetObjectW(GetStockObject(BLACK_PEN), sizeof logical, &logical), 0);
    EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);
    EXPECT_EQ(SelectObject(screen_, reinterpret_cast<HGDIOBJ>(8)), nullptr);
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(8)), nullptr);
}

}  // namespace
