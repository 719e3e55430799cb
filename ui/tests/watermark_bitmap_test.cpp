// A watermark's bitmap file as the preview and the printed page read it: a packed DIB whose
// header, colour table and rows the file holds, and nothing else; its warnings; its drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/script.h"
#include "resource_module_fixture.h"
#include "ui/base/bitmap_file.h"
#include "ui/library/page_decoration.h"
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

// The packed DIB of `file` read from memory; empty when refused.
struct Read {
    std::vector<BYTE> block;
    BITMAPINFOHEADER header{};
    UINT note = 0;
};
Read ReadBytes(const std::vector<BYTE>& file, BOOL grey = FALSE) {
    Read r;
    HGLOBAL block = Wmk_ReadDibFromBytes(file.data(), file.size(), grey, &r.note);
    if (!block) return r;
    const auto* bytes = static_cast<const BYTE*>(block);
    r.block.assign(bytes, bytes + GlobalSize(block));
    Wmk_GetDibHeader(block, &r.header);
    GlobalFree(block);
    return r;
}

void SetHeader(std::vector<BYTE>* file, size_t at, DWORD value, size_t bytes) {
    std::memcpy(file->data() + 14 + at, &value, bytes);
}

// Every bad shape is refused with the header box's text, without a read or write outside.
TEST(WatermarkBitmap, BadShapesAreRefused) {
    const auto with = [](std::vector<BYTE> file, size_t at, DWORD value, size_t bytes) {
        SetHeader(&file, at, value, bytes);
        return file;
    };
    std::vector<BYTE> cut = BitmapFile(3, 2, 24, 0);
    cut.pop_back();
    std::vector<BYTE> headOnly = BitmapFile(1, 1, 24, 0);
    headOnly.resize(14);
    std::vector<BYTE> farBits = BitmapFile(1, 1, 24, 0);
    const DWORD far = 0x7FFFFFF0;
    std::memcpy(&farBits[10], &far, 4);
    const std::vector<BYTE> ok = BitmapFile(4, 4, 8, 2);
    const struct {
        const char* what;
        std::vector<BYTE> file;
    } cases[] = {
        {"header size 20", with(ok, 0, 20, 4)},
        {"header size 0", with(ok, 0, 0, 4)},
        {"header size past the file", with(ok, 0, 0xFFFF, 4)},
        {"two planes", with(ok, 12, 2, 2)},
        {"12 bits a pixel", BitmapFile(2, 2, 12, 0)},
        {"0 bits a pixel", with(ok, 14, 0, 2)},
        {"compressed (run lengths)", with(ok, 16, 1, 4)},
        {"width 0", with(ok, 4, 0, 4)},
        {"negative width", with(ok, 4, static_cast<DWORD>(-4), 4)},
        {"height 0", with(ok, 8, 0, 4)},
        {"lowest height", with(ok, 8, 0x80000000u, 4)},
        {"257 colours of 8 bits", with(ok, 32, 257, 4)},
        {"3 colours of 1 bit", with(BitmapFile(8, 1, 1, 2), 32, 3, 4)},
        {"300 colours of 24 bits", with(BitmapFile(1, 1, 24, 0), 32, 300, 4)},
        {"image size below the rows", with(ok, 20, 15, 4)},
        {"image size huge", with(ok, 20, 0xFFFFFFF0u, 4)},
        {"rows of 4 GiB", with(with(BitmapFile(1, 1, 32, 0), 4, 0x10000, 4), 8, 0x10000, 4)},
        {"the last row cut", cut},
        {"the bits offset past the file", farBits},
        {"only the file head", headOnly},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        const Read r = ReadBytes(c.file);
        EXPECT_TRUE(r.block.empty()) << c.what;
        EXPECT_EQ(r.note, kDibNoteHeaderUnreadable) << c.what;
    }
    // An image size past the rows and past the file's end: the block holds the rows and what
    // the file has behind them, not the size declared (a 58-byte file declaring 200 MiB).
    std::vector<BYTE> padded = BitmapFile(1, 1, 24, 0);
    padded.push_back(0x5A);
    SetHeader(&padded, 20, 200u << 20, 4);
    padded[14 + 40] = 0x11;
    const Read p = ReadBytes(padded);
    ASSERT_FALSE(p.block.empty());
    EXPECT_EQ(p.header.biSizeImage, 5u);
    EXPECT_EQ(p.block.size(), 40u + 5);
    EXPECT_EQ(p.block[40], 0x11);
    EXPECT_EQ(p.block[44], 0x5A);
    // A table the file lacks is no refusal: the missing entries stay zero.
    EXPECT_FALSE(ReadBytes(with(BitmapFile(4, 4, 8, 0), 32, 0, 4)).block.empty());
}

// The block: the 40-byte header, the table in 4-byte entries, then the image size's bytes.
TEST(WatermarkBitmap, TheBlockHoldsHeaderTableAndRows) {
    // A 1-bit image of width 33 and height 2 with no image size: 8 bytes a row, 16 in all.
    const Read one = ReadBytes(BitmapFile(33, 2, 1, 0));
    ASSERT_FALSE(one.block.empty());
    EXPECT_EQ(one.header.biSizeImage, 16u);
    EXPECT_EQ(one.header.biClrUsed, 2u);
    EXPECT_EQ(one.block.size(), 40u + 2 * 4 + 16);

    // A 12-byte core header of an 8-bit image: 256 three-byte entries become four-byte ones.
    std::vector<BYTE> core(14 + 12 + 256 * 3 + 8, 0);
    core[0] = 'B', core[1] = 'M';
    const DWORD coreBits = 14 + 12 + 256 * 3;
    std::memcpy(&core[10], &coreBits, 4);
    const BYTE coreHead[12] = {12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 8, 0};
    std::memcpy(&core[14], coreHead, 12);
    for (int i = 0; i < 256; ++i) {
        core[26 + i * 3] = static_cast<BYTE>(i);            // blue
        core[26 + i * 3 + 1] = static_cast<BYTE>(i ^ 1);    // green
        core[26 + i * 3 + 2] = static_cast<BYTE>(255 - i);  // red
    }
    core[coreBits] = 7;
    const Read c = ReadBytes(core);
    ASSERT_EQ(c.block.size(), 40u + 256 * 4 + 8);
    EXPECT_EQ(c.header.biSize, 40u);
    EXPECT_EQ(c.header.biClrUsed, 256u);
    EXPECT_EQ(c.header.biWidth, 2);
    EXPECT_EQ(c.header.biHeight, 2);
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(c.block[40 + i * 4], i) << i;
        EXPECT_EQ(c.block[40 + i * 4 + 1], i ^ 1) << i;
        EXPECT_EQ(c.block[40 + i * 4 + 2], 255 - i) << i;
        EXPECT_EQ(c.block[40 + i * 4 + 3], 0) << i;
    }
    EXPECT_EQ(c.block[40 + 256 * 4], 7);

    // A header longer than 40 bytes: the table behind it, the block's header 40 bytes long.
    std::vector<BYTE> v5 = BitmapFile(1, 1, 1, 2);
    v5.insert(v5.begin() + 14 + 40, 84, 0);
    SetHeader(&v5, 0, 124, 4);
    const DWORD v5Bits = 14 + 124 + 8;
    std::memcpy(&v5[10], &v5Bits, 4);
    v5[14 + 124 + 4 + 2] = 0xAA;  // red of the second entry
    const Read v = ReadBytes(v5);
    ASSERT_FALSE(v.block.empty());
    EXPECT_EQ(v.header.biSize, 40u);
    EXPECT_EQ(v.block[40 + 4 + 2], 0xAA);
}

// Grey = ((R + B) x 85 + G x 86) >> 8, in the table and in 24-bit rows; the rows' padding stays.
TEST(WatermarkBitmap, GreyTurnsColoursButNotPadding) {
    EXPECT_EQ(Wmk_GreyOf(255, 0, 0), 84);
    EXPECT_EQ(Wmk_GreyOf(0, 255, 0), 85);
    EXPECT_EQ(Wmk_GreyOf(0, 0, 255), 84);

    // 24 bits, width 3: 9 bytes of pixels and 3 of padding a row, two rows.
    std::vector<BYTE> file = BitmapFile(3, 2, 24, 0);
    for (size_t row = 0; row < 2; ++row) {
        BYTE* r = &file[54 + row * 12];
        r[2] = 255;              // red
        r[4] = 255;              // green
        r[6] = r[7] = r[8] = 9;  // grey already
        r[9] = 0x11, r[10] = 0x22, r[11] = 0x33;
    }
    for (BOOL grey : {FALSE, TRUE}) {
        const Read r = ReadBytes(file, grey);
        ASSERT_EQ(r.block.size(), 40u + 24) << grey;
        for (size_t row = 0; row < 2; ++row) {
            const BYTE* p = &r.block[40 + row * 12];
            const std::vector<BYTE> got(p, p + 12);
            const std::vector<BYTE> want =
                grey ? std::vector<BYTE>{84, 84, 84, 85, 85, 85, 9, 9, 9, 0x11, 0x22, 0x33}
                     : std::vector<BYTE>{0, 0, 255, 0, 255, 0, 9, 9, 9, 0x11, 0x22, 0x33};
            EXPECT_EQ(got, want) << "grey " << grey << " row " << row;
        }
    }
    // An 8-bit image: its table turns grey, its indexes stay.
    std::vector<BYTE> indexed = BitmapFile(1, 1, 8, 2);
    indexed[54 + 4 + 2] = 255;  // the second entry red
    indexed[62] = 1;
    const Read r = ReadBytes(indexed, TRUE);
    ASSERT_FALSE(r.block.empty());
    EXPECT_EQ(r.block[40 + 4], 84);
    EXPECT_EQ(r.block[40 + 4 + 1], 84);
    EXPECT_EQ(r.block[40 + 4 + 2], 84);
    EXPECT_EQ(r.block[48], 1);
}

// Without "BM" the bytes are a packed DIB: it loads, and says the file was no bitmap file.
TEST(WatermarkBitmap, APackedDibWithoutFileHeaderLoads) {
    std::vector<BYTE> file = BitmapFile(2, 2, 24, 0);
    file.erase(file.begin(), file.begin() + 14);
    file[40] = 0x5A;
    const Read r = ReadBytes(file);
    ASSERT_FALSE(r.block.empty());
    EXPECT_EQ(r.note, kDibNoteNotBitmapFile);
    EXPECT_EQ(r.block.size(), 40u + 16);
    EXPECT_EQ(r.block[40], 0x5A);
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
    BOOL grey_ = FALSE;
    COLORREF find_ = RGB(255, 0, 0);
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
        EXPECT_EQ(Ui_DrawBitmapWatermark(page, &info, 100, layout, file.c_str(), FALSE, scale, TRUE,
                                         grey_),
                  1);
        plat::Picture picture;
        EXPECT_TRUE(plat::ReadPicture(page, &picture));
        DeleteDC(page);
        Box box;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.At(x, y) == find_) {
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

// Tiled over the page, a bitmap drawn under a pixel, or in more than kMaxWatermarkTiles tiles,
// draws nothing and announces no tile (an announcement on this screen context would fail).
TEST_F(BitmapWatermarkDrawing, ATiledBitmapUnderAPixelOrOfTooManyTilesDrawsNothing) {
    const std::u16string file = RedSquare(96, 3780);
    for (int scale : {1, 20}) {  // 0.1 and 1.99 pixels a side: none, and 935,000 tiles
        const Box box = Draw(file, 0, scale);
        EXPECT_EQ(box.right, -1) << scale;
    }
}

// A file that is no usable bitmap draws nothing and is no failure; at print time no box shows.
TEST_F(BitmapWatermarkDrawing, AnUnusableFileDrawsNothing) {
    plat::ClearMessageBoxCalls();
    const Box box = Draw(u"C:\\missing.bmp", 0x202, 1000);
    EXPECT_EQ(box.right, -1);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// A black-and-white job prints the red square in its grey (84), whatever a preview did before.
TEST_F(BitmapWatermarkDrawing, ABlackAndWhiteJobPrintsTheBitmapGrey) {
    const std::u16string file = RedSquare(96, 3780);
    grey_ = TRUE;
    find_ = RGB(84, 84, 84);
    const Box grey = Draw(file, 0x202, 1000);
    EXPECT_EQ(grey.right - grey.left + 1, 99);
    grey_ = FALSE;
    find_ = RGB(255, 0, 0);
    const Box colour = Draw(file, 0x202, 1000);
    EXPECT_EQ(colour.right - colour.left + 1, 99);
}

// Without a block the destination is filled by PatBlt with the raster operation; with one, the
// DIB is stretched onto it.
TEST_F(BitmapWatermarkDrawing, DrawingANullBlockFillsTheRectangle) {
    HDC page = plat::CreateScreenDC(20, 20);
    RECT all{0, 0, 20, 20};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(page, &all, white);
    DeleteObject(white);
    EXPECT_NE(Wmk_DrawDib(page, 2, 2, 5, 5, nullptr, 0, 0, 0, 0, BLACKNESS), 0);
    std::vector<BYTE> file = BitmapFile(1, 1, 24, 0);
    file[54 + 2] = 0xFF;  // one red pixel
    UINT note = 0;
    HGLOBAL red = Wmk_ReadDibFromBytes(file.data(), file.size(), FALSE, &note);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(Wmk_DrawDib(page, 10, 10, 4, 4, red, 0, 0, 1, 1, SRCCOPY), 1);
    GlobalFree(red);
    plat::Picture picture;
    ASSERT_TRUE(plat::ReadPicture(page, &picture));
    DeleteDC(page);
    EXPECT_EQ(picture.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(picture.At(6, 6), RGB(0, 0, 0));
    EXPECT_EQ(picture.At(7, 7), RGB(255, 255, 255));
    EXPECT_EQ(picture.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(picture.At(13, 13), RGB(255, 0, 0));
    EXPECT_EQ(picture.At(14, 14), RGB(255, 255, 255));
}

// The loader's boxes: once for the file named last, with the strings of the resource module.
class BitmapWarnings : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        owner_ = plat::CreateTestWindow(plat::WindowSetup{});
        Wmk_ForgetWarnedFile();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        plat::DestroyTestWindow(owner_);
        ResourceModuleTest::TearDown();
    }
    std::vector<std::u16string> Load(const WCHAR* name) {
        HGLOBAL block = Wmk_LoadBitmapFile(name, owner_, FALSE);
        if (block) GlobalFree(block);
        std::vector<std::u16string> texts;
        for (const auto& box : plat::MessageBoxCalls())
            texts.push_back(box.text);
        plat::ClearMessageBoxCalls();
        return texts;
    }
    HWND owner_ = nullptr;
};

TEST_F(BitmapWarnings, EachFileWarnsOnceInARow) {
    const std::vector<std::u16string> notBitmap{u"The file is not a bitmap file."};
    const std::vector<std::u16string> unreadable{u"The image file cannot be read."};
    EXPECT_EQ(Load(u"C:\\a.bmp"), notBitmap);
    EXPECT_TRUE(Load(u"C:\\a.bmp").empty());
    EXPECT_EQ(Load(u"C:\\b.bmp"), notBitmap);

    // A packed DIB without "BM" warns once, loads, and warns no more.
    std::vector<BYTE> packed = BitmapFile(2, 2, 24, 0);
    packed.erase(packed.begin(), packed.begin() + 14);
    WriteDriveFile("packed.bmp", std::string(packed.begin(), packed.end()));
    HGLOBAL block = Wmk_LoadBitmapFile(u"C:\\packed.bmp", owner_, FALSE);
    EXPECT_NE(block, nullptr);
    GlobalFree(block);
    EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
    plat::ClearMessageBoxCalls();
    EXPECT_TRUE(Load(u"C:\\packed.bmp").empty());

    // A cut file gives the header box, and only that one even without "BM".
    std::vector<BYTE> cut = BitmapFile(2, 2, 24, 0);
    cut.resize(30);
    WriteDriveFile("cut.bmp", std::string(cut.begin(), cut.end()));
    EXPECT_EQ(Load(u"C:\\cut.bmp"), unreadable);
    packed.resize(20);
    WriteDriveFile("cutpacked.bmp", std::string(packed.begin(), packed.end()));
    EXPECT_EQ(Load(u"C:\\cutpacked.bmp"), notBitmap);
}

}  // namespace
