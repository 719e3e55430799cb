// The bitmap watermark's file as the decorations take it: a DIB whose header, colour table and
// rows lie inside the file, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "ui/library/page_decoration.h"
#include "ui/library/watermark_bitmap.h"
#include "win/files.h"

namespace {

// A bitmap file of `bits` bits a pixel, `width` x `height` (negative: top-down), with `colours`
// table entries, its rows zero; the caller may cut or change it.
std::vector<BYTE> BitmapFile(LONG width, LONG height, WORD bits, DWORD colours) {
    const DWORD stride = (static_cast<DWORD>(width) * bits + 31) / 32 * 4;
    const DWORD rows = static_cast<DWORD>(height < 0 ? -height : height);
    const DWORD offset = 14 + 40 + colours * 4;
    std::vector<BYTE> file(offset + stride * rows, 0);
    file[0] = 'B';
    file[1] = 'M';
    const DWORD total = static_cast<DWORD>(file.size());
    std::memcpy(&file[2], &total, 4);
    std::memcpy(&file[10], &offset, 4);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biClrUsed = colours;
    std::memcpy(&file[14], &h, sizeof h);
    return file;
}

TEST(WatermarkBitmap, ADibIsTakenOnlyWhenItLiesWholeInsideTheFile) {
    std::vector<BYTE> cut = BitmapFile(3, 2, 24, 0);
    cut.pop_back();
    std::vector<BYTE> shortTable = BitmapFile(8, 8, 8, 0);  // 256 entries implied, none there
    std::vector<BYTE> notBm = BitmapFile(1, 1, 24, 0);
    notBm[0] = 'X';
    std::vector<BYTE> compressed = BitmapFile(4, 4, 8, 2);
    compressed[14 + 16] = 1;  // BI_RLE8
    std::vector<BYTE> headOnly = BitmapFile(1, 1, 24, 0);
    headOnly.resize(14);
    std::vector<BYTE> hugeHeader = BitmapFile(1, 1, 24, 0);
    hugeHeader[14] = 0xFF;
    hugeHeader[15] = 0xFF;
    const struct {
        const char* what;
        std::vector<BYTE> file;
        bool taken;
        DWORD bitsOffset;
    } cases[] = {
        {"24 bits, bottom-up", BitmapFile(3, 2, 24, 0), true, 40},
        {"1 bit with its two colours, top-down", BitmapFile(9, -3, 1, 2), true, 48},
        {"8 bits with a short table", BitmapFile(4, 4, 8, 3), true, 52},
        {"the last row cut", cut, false, 0},
        {"a colour table beyond the file", shortTable, false, 0},
        {"no bitmap file", notBm, false, 0},
        {"compressed", compressed, false, 0},
        {"a header larger than the file", hugeHeader, false, 0},
        {"12 bits a pixel", BitmapFile(2, 2, 12, 0), false, 0},
        {"only the file head", headOnly, false, 0},
    };
    for (const auto& c : cases) {
        WatermarkDib dib;
        EXPECT_EQ(Ui_ParseWatermarkBitmap(c.file.data(), c.file.size(), &dib), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(dib.bitsOffset, c.bitsOffset) << c.what;
            EXPECT_EQ(dib.bytes.size(), c.file.size() - 14) << c.what;
        }
    }
    WatermarkDib dib;
    EXPECT_FALSE(Ui_ParseWatermarkBitmap(nullptr, 100, &dib));
}

}  // namespace

// ---- Drawing: the bitmap on a screen context, where the decoration rules place and size it.

namespace {

class BitmapWatermarkDrawing : public MachineTest {
  protected:
    // A red square of `side` pixels at `perMetre` pixels a metre, as a file of the machine.
    std::u16string RedSquare(LONG side, LONG perMetre) {
        std::vector<BYTE> file = BitmapFile(side, side, 24, 0);
        BITMAPINFOHEADER h{};
        std::memcpy(&h, &file[14], sizeof h);
        h.biXPelsPerMeter = h.biYPelsPerMeter = perMetre;
        std::memcpy(&file[14], &h, sizeof h);
        const DWORD stride = (static_cast<DWORD>(side) * 24 + 31) / 32 * 4;
        for (LONG y = 0; y < side; ++y)
            for (LONG x = 0; x < side; ++x)
                file[54 + y * stride + x * 3 + 2] = 0xFF;
        const std::u16string name = u"C:\\logo.bmp";
        HANDLE out =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(out, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
        CloseHandle(out);
        return name;
    }
    // The box of the red pixels of a 850 x 1100 page drawn at 100 dpi.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    Box Draw(const std::u16string& file, WORD layout, int scale) {
        HDC page = plat::CreateScreenDC(850, 1100);
        RECT all{0, 0, 850, 1100};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(page, &all, white);
        DeleteObject(white);
        PageDecorationInfo info{};
        const FLOAT printable[4] = {0, 0, 850, 1100};
        std::memcpy(info.decoration, printable, sizeof printable);
        std::memcpy(info.printable, printable, sizeof printable);
        EXPECT_EQ(
            Ui_DrawBitmapWatermark(page, &info, 100, layout, file.c_str(), FALSE, scale, TRUE), 1);
        plat::Picture picture;
        EXPECT_TRUE(plat::ReadPicture(page, &picture));
        DeleteDC(page);
        Box box;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.At(x, y) == RGB(255, 0, 0)) {
                    box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
};

// The size is the bitmap's own at the page's resolution (scale 1000 is full size); a bitmap
// without resolution counts 3780 pixels a metre. Centred, or at the right and bottom.
TEST_F(BitmapWatermarkDrawing, TheBitmapTakesItsOwnSizeWhereTheLayoutPutsIt) {
    const struct {
        const char* what;
        LONG perMetre;
        WORD layout;
        int scale;
        int left, top, side;  // side = int(96 / 3780 * scale * 100 / 25.4)
    } cases[] = {
        {"centre, full size", 3780, 0x202, 1000, (850 - 99) / 2, (1100 - 99) / 2, 99},
        {"no resolution given", 0, 0x202, 1000, (850 - 99) / 2, (1100 - 99) / 2, 99},
        {"right and bottom, half size", 3780, 0x303, 500, 850 - 49, 1100 - 49, 49},
        {"left and top", 3780, 0x101, 1000, 0, 0, 99},
    };
    for (const auto& c : cases) {
        const Box box = Draw(RedSquare(96, c.perMetre), c.layout, c.scale);
        EXPECT_EQ(box.left, c.left) << c.what;
        EXPECT_EQ(box.top, c.top) << c.what;
        EXPECT_EQ(box.right - box.left + 1, c.side) << c.what;
        EXPECT_EQ(box.bottom - box.top + 1, c.side) << c.what;
    }
}

// A file that is no usable bitmap draws nothing and is no failure.
TEST_F(BitmapWatermarkDrawing, AnUnusableFileDrawsNothing) {
    const Box box = Draw(u"C:\\missing.bmp", 0x202, 1000);
    EXPECT_EQ(box.right, -1);
}

}  // namespace
