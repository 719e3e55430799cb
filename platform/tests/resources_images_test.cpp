// Icons and bitmaps from an .ico and a .bmp file written here byte by byte, compiled by vqrc
// into a module: LoadIconW takes the image nearest the standard size, LoadBitmapW applies the
// colour table, and icon and bitmap statics of a template show them when the dialog is drawn.
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/gdi_bitmaps.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "plat/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// BITMAPINFOHEADER and a colour table of {blue, green, red, 0} entries.
Bytes DibHeader(int width, int height, int bits, const std::vector<COLORREF>& colours) {
    Bytes b;
    Put32(&b, 40);
    Put32(&b, static_cast<uint32_t>(width));
    Put32(&b, static_cast<uint32_t>(height));
    Put16(&b, 1);
    Put16(&b, static_cast<uint32_t>(bits));
    for (int i = 0; i < 4; ++i)
        Put32(&b, 0);
    Put32(&b, static_cast<uint32_t>(colours.size()));
    Put32(&b, 0);
    for (COLORREF c : colours)
        b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    return b;
}

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

// A 4-bit icon image of size x size: index 1 (red) on the left half, 2 (blue) on the right,
// the top-left 4 x 4 pixels transparent; or all index 3 (green) when `plain`.
Bytes IconImage(int size, bool plain) {
    Bytes b = DibHeader(size, size * 2, 4, {0, kRed, kBlue, kGreen});
    const size_t rowBytes = (static_cast<size_t>(size) * 4 + 31) / 32 * 4;
    for (int row = 0; row < size; ++row) {  // bottom-up
        const int y = size - 1 - row;
        Bytes line(rowBytes, 0);
        for (int x = 0; x < size; ++x) {
            const int index = plain ? 3 : (x < 4 && y < 4) ? 0 : x < size / 2 ? 1 : 2;
            line[static_cast<size_t>(x) / 2] |= static_cast<uint8_t>(index << (x % 2 ? 0 : 4));
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    const size_t maskBytes = (static_cast<size_t>(size) + 31) / 32 * 4;
    for (int row = 0; row < size; ++row) {
        const int y = size - 1 - row;
        Bytes line(maskBytes, 0);
        if (!plain && y < 4) line[0] = 0xF0;
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

Bytes IcoFile(const std::vector<std::pair<int, Bytes>>& images) {
    Bytes b;
    Put16(&b, 0);
    Put16(&b, 1);
    Put16(&b, static_cast<uint32_t>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (const auto& [size, data] : images) {
        b.insert(b.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size), 16, 0});
        Put16(&b, 1);
        Put16(&b, 4);
        Put32(&b, static_cast<uint32_t>(data.size()));
        Put32(&b, offset);
        offset += static_cast<uint32_t>(data.size());
    }
    for (const auto& image : images)
        b.insert(b.end(), image.second.begin(), image.second.end());
    return b;
}

// An 8-bit bitmap of 5 x 3 pixels with a three-entry table: the top row red, the middle blue,
// the bottom green.
Bytes BmpFile() {
    Bytes dib = DibHeader(5, 3, 8, {kGreen, kBlue, kRed});
    for (int row = 0; row < 3; ++row) {  // bottom-up: the first row is the bottom one
        Bytes line(8, 0);
        for (int x = 0; x < 5; ++x)
            line[static_cast<size_t>(x)] = static_cast<uint8_t>(row);
        dib.insert(dib.end(), line.begin(), line.end());
    }
    Bytes b{'B', 'M'};
    Put32(&b, static_cast<uint32_t>(14 + dib.size()));
    Put32(&b, 0);
    Put32(&b, 14 + 40 + 12);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

INT_PTR CALLBACK Shown(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class ResourceImages : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c");
    }
    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream(Root() + "/c/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    int Compile(const std::string& source) {
        std::ofstream(Root() + "/c/src.rc.txt") << source;
        std::string command = std::string(VQ_VQRC_PATH) + " '" + Root() + "/c/src.rc.txt' '" +
                              Root() + "/c/out.xrs' 2>/dev/null";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    HMODULE CompileSample() {
        Write("two.ico", IcoFile({{16, IconImage(16, true)}, {32, IconImage(32, false)}}));
        Write("rows.bmp", BmpFile());
        EXPECT_EQ(Compile("ICON 7 two.ico\nBITMAP 8 rows.bmp\n"
                          "DIALOGEX 1 0 0 100 60\nSTYLE WS_POPUP|WS_VISIBLE\n"
                          "CONTROL 7 11 Static SS_ICON|WS_VISIBLE 4 4 20 20\n"
                          "CONTROL 8 12 Static SS_BITMAP|WS_VISIBLE 40 4 20 20\nEND\n"),
                  0);
        return LoadLibraryExW(u"C:\\out.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
};

}  // namespace

TEST_F(ResourceImages, AnIconTakesTheImageOfTheStandardSizeWithItsMask) {
    HMODULE module = CompileSample();
    ASSERT_NE(module, nullptr);
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(7));
    ASSERT_NE(icon, nullptr);
    plat::IconData data;
    ASSERT_TRUE(plat::GetIconData(icon, &data));
    ASSERT_EQ(data.width, 32);
    ASSERT_EQ(data.height, 32);
    ASSERT_EQ(data.bitsPixel, 24);
    const size_t colourRow = (32 * 24 + 15) / 16 * 2, maskRow = 4;
    auto colour = [&](int x, int y) {
        const BYTE* p = data.colour.data() + colourRow * static_cast<size_t>(y) + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    auto transparent = [&](int x, int y) {
        return (data.mask[maskRow * static_cast<size_t>(y) + x / 8] >> (7 - x % 8)) & 1;
    };
    EXPECT_EQ(colour(8, 20), kRed);
    EXPECT_EQ(colour(20, 20), kBlue);
    EXPECT_EQ(colour(0, 0), RGB(0, 0, 0));
    EXPECT_TRUE(transparent(3, 3));
    EXPECT_FALSE(transparent(4, 3));
    EXPECT_FALSE(transparent(3, 4));
    // Shared: the same handle again, and destroying it leaves it usable.
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(7)), icon);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(plat::GetIconData(icon, &data));

    SetLastError(0);
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(9)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(7)), nullptr);
}

TEST_F(ResourceImages, ABitmapTakesItsColoursFromItsTable) {
    HMODULE module = CompileSample();
    ASSERT_NE(module, nullptr);
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(8));
    ASSERT_NE(bitmap, nullptr);
    BITMAP facts{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof facts, &facts), static_cast<int>(sizeof facts));
    EXPECT_EQ(facts.bmWidth, 5);
    EXPECT_EQ(facts.bmHeight, 3);
    std::vector<BYTE> bits(static_cast<size_t>(facts.bmWidthBytes) * 3);
    ASSERT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data()),
              static_cast<LONG>(bits.size()));
    const COLORREF rows[] = {kRed, kBlue, kGreen};  // top-down
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const BYTE* p = bits.data() + static_cast<size_t>(facts.bmWidthBytes) * y + x * 3;
            EXPECT_EQ(RGB(p[2], p[1], p[0]), rows[y]) << x << "," << y;
        }
    }
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(LoadBitmapW(module, MAKEINTRESOURCEW(7)), nullptr);  // an icon, not a bitmap
}

TEST_F(ResourceImages, IconAndBitmapStaticsOfATemplateShowTheirPictures) {
    HMODULE module = CompileSample();
    ASSERT_NE(module, nullptr);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, Shown, 0);
    ASSERT_NE(dialog, nullptr);
    HWND iconControl = GetDlgItem(dialog, 11), bitmapControl = GetDlgItem(dialog, 12);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(iconControl, STM_GETICON, 0, 0)),
              LoadIconW(module, MAKEINTRESOURCEW(7)));
    EXPECT_NE(SendMessageW(bitmapControl, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

    // Drawn: the icon's halves and the bitmap's rows where the controls stand.
    HDC screen = plat::PaintDialog(plat::PictureOfWindow(dialog));
    ASSERT_NE(screen, nullptr);
    plat::Picture picture;
    ASSERT_TRUE(plat::ReadPicture(screen, &picture));
    DeleteDC(screen);
    RECT icon{}, bitmap{};
    GetWindowRect(iconControl, &icon);
    GetWindowRect(bitmapControl, &bitmap);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The painter draws a frame around the dialog (it has no caption).
    const int border = GetSystemMetrics(SM_CXDLGFRAME);
    const int ix = icon.left - frame.left + border, iy = icon.top - frame.top + border;
    EXPECT_EQ(picture.At(ix + 8, iy + 20), kRed);
    EXPECT_EQ(picture.At(ix + 24, iy + 20), kBlue);
    const int bx = bitmap.left - frame.left + border, by = bitmap.top - frame.top + border;
    EXPECT_EQ(picture.At(bx + 2, by), kRed);
    EXPECT_EQ(picture.At(bx + 2, by + 1), kBlue);
    EXPECT_EQ(picture.At(bx + 2, by + 2), kGreen);
    DestroyWindow(dialog);
}

TEST_F(ResourceImages, FaultyImageFilesStopTheCompiler) {
    Bytes cutIcon = IcoFile({{32, IconImage(32, false)}});
    cutIcon.resize(cutIcon.size() - 1);  // the image's last byte missing
    Bytes notIcon = IcoFile({{32, IconImage(32, false)}});
    notIcon[2] = 2;  // a cursor file
    Bytes compressed = BmpFile();
    compressed[14 + 16] = 1;  // BI_RLE8
    Bytes shifted = BmpFile();
    shifted[10] = 14 + 40;  // pixels said to start inside the colour table
    Bytes cutBitmap = BmpFile();
    cutBitmap.resize(cutBitmap.size() - 1);
    const std::pair<const char*, Bytes> cases[] = {
        {"ICON 1 f\n", cutIcon},      {"ICON 1 f\n", notIcon},
        {"BITMAP 1 f\n", compressed}, {"BITMAP 1 f\n", shifted},
        {"BITMAP 1 f\n", cutBitmap},  {"BITMAP 1 f\nICON 1 f\n", BmpFile()},
        {"BITMAP 0 f\n", BmpFile()},  {"ICON 1\n", IcoFile({{32, IconImage(32, false)}})},
    };
    for (const auto& [source, file] : cases) {
        Write("f", file);
        EXPECT_EQ(Compile(source), 1) << source;
        EXPECT_FALSE(std::filesystem::exists(Root() + "/c/out.xrs")) << source;
    }
}

namespace {

// A 24-bit bitmap's pixel, rows top-down as GDI keeps them.
COLORREF BitmapPixel(HBITMAP bitmap, int x, int y) {
    BITMAP facts{};
    GetObjectW(bitmap, sizeof facts, &facts);
    std::vector<BYTE> bits(static_cast<size_t>(facts.bmWidthBytes) * facts.bmHeight);
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    const BYTE* p = bits.data() + static_cast<size_t>(facts.bmWidthBytes) * y + x * 3;
    return RGB(p[2], p[1], p[0]);
}

}  // namespace

TEST_F(ResourceImages, ImagesLoadFromResourcesOrFilesAndCopyAtAnySize) {
    HMODULE module = CompileSample();
    ASSERT_NE(module, nullptr);
    // From the module: as the Load calls make them.
    auto fromModule = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(8), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(fromModule, nullptr);
    EXPECT_EQ(BitmapPixel(fromModule, 0, 0), kRed);
    EXPECT_EQ(LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_ICON, 0, 0, LR_SHARED),
              LoadIconW(module, MAKEINTRESOURCEW(7)));
    EXPECT_EQ(LoadImageW(nullptr, IDC_HAND, IMAGE_CURSOR, 0, 0, LR_SHARED),
              LoadCursorW(nullptr, IDC_HAND));

    // From the files: the same pictures, the icon the one nearest the size asked.
    auto fromFile = static_cast<HBITMAP>(
        LoadImageW(nullptr, u"C:\\rows.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(fromFile, nullptr);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(BitmapPixel(fromFile, 2, y), BitmapPixel(fromModule, 2, y)) << y;
    auto small = static_cast<HICON>(
        LoadImageW(nullptr, u"C:\\two.ico", IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    ASSERT_NE(small, nullptr);
    plat::IconData data;
    ASSERT_TRUE(plat::GetIconData(small, &data));
    EXPECT_EQ(data.width, 16);
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\none.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    Write("cut.bmp", Bytes{'B', 'M', 1, 2, 3});
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\cut.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);

    // A copy at twice the size takes each pixel's nearest: rows of two.
    auto twice = static_cast<HBITMAP>(CopyImage(fromFile, IMAGE_BITMAP, 10, 6, 0));
    ASSERT_NE(twice, nullptr);
    const COLORREF rows[] = {kRed, kRed, kBlue, kBlue, kGreen, kGreen};
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(BitmapPixel(twice, 9, y), rows[y]) << y;
    // An icon's copy is its own, and LR_COPYDELETEORG takes the original away.
    auto copy = static_cast<HICON>(CopyImage(small, IMAGE_ICON, 0, 0, LR_COPYDELETEORG));
    ASSERT_NE(copy, nullptr);
    plat::IconData copied;
    ASSERT_TRUE(plat::GetIconData(copy, &copied));
    EXPECT_EQ(copied.colour, data.colour);
    EXPECT_EQ(copied.mask, data.mask);
    EXPECT_FALSE(plat::GetIconData(small, &data));
    DestroyIcon(copy);
    DeleteObject(twice);
    DeleteObject(fromFile);
    DeleteObject(fromModule);
}

TEST_F(ResourceImages, ACentredBitmapStaticShowsItsPictureInItsMiddle) {
    Write("rows.bmp", BmpFile());
    ASSERT_EQ(Compile("BITMAP 8 rows.bmp\n"
                      "DIALOGEX 1 0 0 60 24\nSTYLE WS_POPUP|WS_VISIBLE\n"
                      "CONTROL 8 11 Static SS_BITMAP|SS_CENTERIMAGE|WS_VISIBLE 0 0 20 16\n"
                      "CONTROL 8 12 Static SS_BITMAP|WS_VISIBLE 40 0 20 16\n"
                      "CONTROL 8 13 Static SS_BITMAP|SS_REALSIZEIMAGE|WS_VISIBLE 40 18 2 2\n"
                      "END\n"),
              0);
    HMODULE module = LoadLibraryExW(u"C:\\out.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, Shown, 0);
    ASSERT_NE(dialog, nullptr);
    HDC dc = plat::PaintWindow(dialog);
    ASSERT_NE(dc, nullptr);
    plat::Picture p;
    ASSERT_TRUE(plat::ReadPicture(dc, &p));
    DeleteDC(dc);
    // 20 x 16 dialog units are 30 x 26 pixels: the 5 x 3 bitmap starts at (12, 11), and the
    // room around it takes its top-left pixel's red.
    EXPECT_EQ(p.At(12, 11), kRed);
    EXPECT_EQ(p.At(16, 12), kBlue);
    EXPECT_EQ(p.At(12, 13), kGreen);
    EXPECT_EQ(p.At(1, 1), kRed);
    EXPECT_EQ(p.At(28, 24), kRed);
    // Without SS_CENTERIMAGE: at the top left, the rest of the control left as it was.
    EXPECT_EQ(p.At(60, 0), kRed);
    EXPECT_EQ(p.At(60, 1), kBlue);
    EXPECT_NE(p.At(60 + 20, 20), kRed);
    // SS_REALSIZEIMAGE: the 3 x 3 pixels keep their size and show the bitmap's top left at
    // its own size, clipped, as every picture static here does.
    RECT small{};
    GetClientRect(GetDlgItem(dialog, 13), &small);
    EXPECT_EQ(small.right, 3);
    EXPECT_EQ(small.bottom, 3);
    EXPECT_EQ(p.At(60, 29), kRed);
    EXPECT_EQ(p.At(62, 30), kBlue);
    EXPECT_NE(p.At(63, 29), kRed);
    DestroyWindow(dialog);
}
