// Picture controls and setting illustrations: the bitmap loaders against DIBs of every shape,
// the drawing of a picture table with and without the magenta key, and the pictures of a fixture
// page as a user sees them: the bitmap of each setting's value, a click that steps the setting,
// an erase that leaves the screen alone, the empty binding that hides a picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "plat/facts.h"
#include "plat/gdi_bitmaps.h"
#include "plat/gdi_dc.h"
#include "plat/gdi_dc_paint.h"
#include "setting_ids.h"
#include "sheet_fixture.h"
#include "ui/controls/picture_port.h"
#include "ui/pictures/model_pictures.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/setting_illustrations.h"
#include "win/gdi_bitmaps.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// ---- DIBs as the resource module and the model data hold them ----

// A BI_RGB DIB of `width` x `height` at `bpp` with `tableEntries` colour-table entries; pixel
// (x, y) (top row first) takes colour index or RGB value pick(x, y). `clrUsed` is the header's
// count; `cut` bytes are left off the end.
template <typename Pick>
std::vector<BYTE> MakeDib(int width, int height, WORD bpp, DWORD clrUsed, DWORD tableEntries,
                          const std::vector<COLORREF>& table, Pick pick, size_t cut = 0) {
    const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + tableEntries * 4 + stride * height);
    BITMAPINFOHEADER header{
        sizeof(BITMAPINFOHEADER), width, height, 1, bpp, BI_RGB, 0, 0, 0, clrUsed, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    for (DWORD n = 0; n < tableEntries && n < table.size(); ++n) {
        const RGBQUAD q{GetBValue(table[n]), GetGValue(table[n]), GetRValue(table[n]), 0};
        std::memcpy(dib.data() + sizeof header + n * 4, &q, 4);
    }
    BYTE* bits = dib.data() + sizeof header + tableEntries * 4;
    for (int y = 0; y < height; ++y) {
        BYTE* row = bits + stride * (height - 1 - y);  // bottom-up
        for (int x = 0; x < width; ++x) {
            const COLORREF v = pick(x, y);
            if (bpp == 4) {
                row[x / 2] |= static_cast<BYTE>(x % 2 ? v & 15 : (v & 15) << 4);
            } else if (bpp == 8) {
                row[x] = static_cast<BYTE>(v);
            } else if (bpp == 24) {
                row[x * 3] = GetBValue(v);
                row[x * 3 + 1] = GetGValue(v);
                row[x * 3 + 2] = GetRValue(v);
            } else if (bpp == 1) {
                if (v) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    dib.resize(dib.size() - cut);
    return dib;
}

// The 16 colours of the resource module's pictures: 13 is magenta, 9 red, 12 blue.
const std::vector<COLORREF> kSixteen = {RGB(0, 0, 0),
                                        RGB(128, 0, 0),
                                        RGB(0, 128, 0),
                                        RGB(128, 128, 0),
                                        RGB(0, 0, 128),
                                        RGB(128, 0, 128),
                                        RGB(0, 128, 128),
                                        RGB(192, 192, 192),
                                        RGB(128, 128, 128),
                                        kRed,
                                        RGB(0, 255, 0),
                                        RGB(255, 255, 0),
                                        kBlue,
                                        kMagenta,
                                        RGB(0, 255, 255),
                                        RGB(255, 255, 255)};
constexpr COLORREF kIndexMagenta = 13, kIndexRed = 9;

std::vector<COLORREF> Grey256() {
    std::vector<COLORREF> table;
    for (int n = 0; n < 256; ++n)
        table.push_back(RGB(n, n, n));
    return table;
}

// A bitmap of the display made from a 4-bit DIB, as the resource module's pictures load.
template <typename Pick>
HBITMAP MakeBitmap(int width, int height, Pick pick) {
    const std::vector<BYTE> dib = MakeDib(width, height, 4, 16, 16, kSixteen, pick);
    HDC screen = GetDC(nullptr);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    HBITMAP bitmap =
        CreateDIBitmap(screen, header, CBM_INIT, dib.data() + sizeof(BITMAPINFOHEADER) + 64,
                       reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// A bitmap's pixels as the screen shows them, rows top-down.
plat::Picture PixelsOf(HBITMAP bitmap) {
    plat::Picture picture;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    plat::ReadPicture(memory, &picture);
    SelectObject(memory, old);
    DeleteDC(memory);
    return picture;
}

PictureTable TableOf(std::initializer_list<PictureEntry> entries) {
    auto* table =
        static_cast<PictureTable>(GlobalAlloc(GPTR, (entries.size() + 1) * sizeof(PictureEntry)));
    size_t n = 0;
    for (const PictureEntry& e : entries)
        table[n++] = e;
    return table;
}

// A screen of w x h whose pixel (x, y) has its own colour, so any change shows.
HDC PatternedScreen(int w, int h) {
    HDC screen = plat::CreateScreenDC(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(screen, x, y, RGB(x * 4, y * 4, 100));
    return screen;
}

plat::Picture Read(HDC dc) {
    plat::Picture picture;
    plat::ReadPicture(dc, &picture);
    return picture;
}

}  // namespace

// ---- Loaders ----

class PictureLoaders : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        window_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window_);
        ResourceModuleTest::TearDown();
    }
    // The picture loader on the whole of `dib`, for the window; its status.
    int Load(HMODULE module, const std::vector<BYTE>& dib, HPALETTE* palette, HBITMAP* bitmap) {
        return Pic_CreateBitmapFromDib(module, window_,
                                       reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()),
                                       static_cast<DWORD>(dib.size()), palette, bitmap);
    }
    HWND window_ = nullptr;
};

// Each DIB is measured against its own bytes before GDI reads it: a short or lying one gives
// no bitmap (the buffers are exactly sized, so a read past one would stop the sanitizer), a
// colour table no palette can hold gives none either, and only 256-colour or 8-bit DIBs make a
// palette.
TEST_F(PictureLoaders, DibsAreMeasuredAgainstTheirBytesBeforeABitmapIsMade) {
    const auto index = [](int x, int y) -> COLORREF { return (x + y) % 16; };
    const auto grey = [](int x, int) -> COLORREF { return static_cast<COLORREF>(x * 8); };
    const auto rgb = [](int x, int y) -> COLORREF { return RGB(x * 8, y * 8, 7); };
    struct Case {
        const char* name;
        std::vector<BYTE> dib;
        int status;
        bool palette;
    } cases[] = {
        {"4-bit, 16 colours", MakeDib(20, 10, 4, 16, 16, kSixteen, index), 0, false},
        {"4-bit, count 0 means 16", MakeDib(20, 10, 4, 0, 16, kSixteen, index), 0, false},
        {"8-bit, 256 colours", MakeDib(20, 10, 8, 256, 256, Grey256(), grey), 0, true},
        {"24-bit, no table", MakeDib(20, 10, 24, 0, 0, {}, rgb), 0, false},
        {"8-bit, count 0: a palette of no entries", MakeDib(20, 10, 8, 0, 0, {}, grey), 2, false},
        {"257 colours", MakeDib(20, 10, 8, 257, 257, Grey256(), grey), 6, false},
        {"70000 colours", MakeDib(2, 1, 4, 70000, 16, kSixteen, index), 6, false},
        {"rows one byte short", MakeDib(20, 10, 4, 16, 16, kSixteen, index, 1), 6, false},
        {"colour table short", MakeDib(1, 1, 8, 256, 256, Grey256(), grey, 1000), 6, false},
        {"header only", MakeDib(20, 10, 4, 16, 16, kSixteen, index, 64 + 100), 6, false},
        {"3 bits per pixel", MakeDib(8, 2, 3, 16, 16, kSixteen, index), 6, false},
        // The palette's bitmap is one of the context, which takes at most 0x8000 pixels a row.
        {"wider than the context takes", MakeDib(0x9000, 1, 8, 256, 256, Grey256(), grey), 6, true},
    };
    // A height that claims more rows than the bytes hold, and a header size past the end.
    std::vector<BYTE> tall = MakeDib(20, 10, 4, 16, 16, kSixteen, index);
    reinterpret_cast<BITMAPINFOHEADER*>(tall.data())->biHeight = -0x7FFFFFFF;
    std::vector<BYTE> longHeader = MakeDib(20, 10, 4, 16, 16, kSixteen, index);
    reinterpret_cast<BITMAPINFOHEADER*>(longHeader.data())->biSize = 0x7FFFFFF0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        HPALETTE palette = nullptr;
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        EXPECT_EQ(Load(module_, c.dib, &palette, &bitmap), c.status);
        EXPECT_EQ(bitmap != nullptr, c.status == 0);
        EXPECT_EQ(palette != nullptr, c.palette);
        if (bitmap) DeleteObject(bitmap);
        if (palette) DeleteObject(palette);
    }
    for (const std::vector<BYTE>* dib : {&tall, &longHeader}) {
        HPALETTE palette = nullptr;
        HBITMAP bitmap = nullptr;
        EXPECT_EQ(Load(module_, *dib, &palette, &bitmap), 6);
        EXPECT_EQ(bitmap, nullptr);
    }
    EXPECT_EQ(Pic_CreateDibPalette(nullptr, 0), nullptr);
}

// A colour table shorter than the pixels can index: the values past it are black, read from
// no byte after the table (the DIB ends right after its one row).
TEST_F(PictureLoaders, PixelValuesPastAShortColourTableAreBlack) {
    const std::vector<BYTE> dib =
        MakeDib(2, 1, 8, 2, 2, {kRed, kBlue}, [](int x, int) -> COLORREF { return x ? 200 : 1; });
    ASSERT_EQ(dib.size(), sizeof(BITMAPINFOHEADER) + 8 + 4);
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(Load(nullptr, dib, &palette, &bitmap), 0);
    const plat::Picture pixels = PixelsOf(bitmap);
    ASSERT_EQ(pixels.width, 2);
    EXPECT_EQ(pixels.At(0, 0), kBlue);
    EXPECT_EQ(pixels.At(1, 0), RGB(0, 0, 0));
    DeleteObject(bitmap);
    DeleteObject(palette);
}

// A model's picture of 16 colours brings its own table, whose colours stand at other places
// than in the resource module's pictures: each pixel shows its table's colour, whatever index
// holds it.
TEST_F(PictureLoaders, AModelPictureShowsTheColoursOfItsOwnTable) {
    std::vector<COLORREF> own;
    for (int n = 0; n < 16; ++n)
        own.push_back(RGB(n * 16 + 5, 255 - n * 16, (n * 7) % 16 * 16));
    const auto index = [](int x, int y) -> COLORREF { return (x + 4 * y) % 16; };
    for (const DWORD clrUsed : {DWORD{16}, DWORD{0}}) {
        SCOPED_TRACE(clrUsed);
        const std::vector<BYTE> dib = MakeDib(4, 4, 4, clrUsed, 16, own, index);
        HPALETTE palette = nullptr;
        HBITMAP bitmap = nullptr;
        ASSERT_EQ(Load(nullptr, dib, &palette, &bitmap), 0);
        EXPECT_EQ(palette, nullptr);
        const plat::Picture pixels = PixelsOf(bitmap);
        ASSERT_EQ(pixels.width, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixels.At(x, y), own[index(x, y)]) << x << ", " << y;
        DeleteObject(bitmap);
    }
}

// A palette given in is used and kept; the 256-colour picture is drawn in its colours.
TEST_F(PictureLoaders, AGivenPaletteIsReusedForAPalettedDib) {
    const std::vector<BYTE> dib =
        MakeDib(4, 2, 8, 256, 256, Grey256(), [](int x, int) -> COLORREF { return x * 60; });
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    HPALETTE palette = Pic_CreateDibPalette(header, static_cast<DWORD>(dib.size()));
    ASSERT_NE(palette, nullptr);
    HPALETTE given = palette;
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(Load(module_, dib, &palette, &bitmap), 0);
    EXPECT_EQ(palette, given);
    const plat::Picture pixels = PixelsOf(bitmap);
    ASSERT_EQ(pixels.width, 4);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(pixels.At(x, 1), RGB(x * 60, x * 60, x * 60)) << x;
    DeleteObject(bitmap);
    DeleteObject(palette);
}

// The resource module's bitmaps by number: a missing one is 5 with no table, a present one a
// table of that bitmap alone at (0, 0).
TEST_F(PictureLoaders, ResourceBitmapsLoadByNumberIntoAOneEntryTable) {
    HINSTANCE module_ = Sys_GetResourceInstance();
    PictureTable table = reinterpret_cast<PictureTable>(1);
    HPALETTE palette = nullptr;
    EXPECT_EQ(Pic_LoadControlBitmap(module_, window_, 3849, 9999, &table, &palette),
              kPictureMissing);
    EXPECT_EQ(table, nullptr);
    HBITMAP bitmap = nullptr;
    EXPECT_EQ(Pic_LoadBitmapResource(module_, window_, 9999, &palette, &bitmap), 5);
    EXPECT_EQ(Pic_LoadBitmapResource(nullptr, window_, 5343, &palette, &bitmap), 5);
    ASSERT_EQ(Pic_LoadControlBitmap(module_, window_, 3849, 5343, &table, &palette), kPictureBuilt);
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table[0].bitmap, nullptr);
    EXPECT_EQ(table[0].x, 0);
    EXPECT_EQ(table[0].y, 0);
    EXPECT_EQ(table[1].bitmap, nullptr);
    BITMAP facts{};
    ASSERT_TRUE(GetObjectW(table[0].bitmap, sizeof facts, &facts));
    EXPECT_EQ(facts.bmWidth, 48);  // the module's picture of 5343 is 48 x 48
    EXPECT_EQ(Pic_FreeBitmapTable(table), 0);
    EXPECT_EQ(Pic_FreeBitmapTable(nullptr), 1);
    EXPECT_EQ(palette, nullptr);  // a 16-colour picture needs none
}

// Background kind 3 tiles the module's pattern bitmap 374 over the whole rectangle, from its
// corner, under a picture whose pixels are all magenta.
TEST_F(PictureLoaders, ThePatternBackgroundTilesBitmap374) {
    const plat::Picture pattern = [] {
        HBITMAP b = LoadBitmapW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(374));
        plat::Picture p = PixelsOf(b);
        DeleteObject(b);
        return p;
    }();
    ASSERT_EQ(pattern.width, 8);
    HDC target = PatternedScreen(20, 12);
    PictureTable table =
        TableOf({{MakeBitmap(6, 6, [](int, int) { return kIndexMagenta; }), 3, 3}});
    const RECT all{0, 0, 20, 12};
    EXPECT_EQ(Pic_DrawBitmapTable(Sys_GetResourceInstance(), window_, target, &all, table, nullptr,
                                  1, 1, kPictureBackgroundPattern),
              0u);
    const plat::Picture shown = Read(target);
    int wrong = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (shown.At(x, y) != pattern.At(x % 8, y % 8)) ++wrong;
    EXPECT_EQ(wrong, 0);
    Pic_FreeBitmapTable(table);
    DeleteDC(target);
}

// ---- Drawing ----

// Transparent pictures show what lies behind their magenta pixels: the target as it was when
// nothing is filled, the background when one is; an opaque picture copies magenta as it is.
TEST(PictureDrawing, MagentaShowsWhatLiesBehindItAndNothingElseDoes) {
    constexpr int kW = 24, kH = 16;
    const auto allKey = [](int, int) { return kIndexMagenta; };
    const auto leftKey = [](int x, int) { return x < 6 ? kIndexMagenta : kIndexRed; };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Case {
        const char* name;
        bool leftKeyed;  // else all magenta
        int transparent, fill;
        // The expected colour of a pixel given what the target showed there.
        COLORREF (*expect)(int x, int y, COLORREF before, COLORREF face);
    } cases[] = {
        {"all key over nothing", false, 1, 0,
         [](int, int, COLORREF before, COLORREF) { return before; }},
        {"all key over the button face", false, 1, 1,
         [](int, int, COLORREF, COLORREF face) { return face; }},
        {"left key over nothing", true, 1, 0,
         [](int x, int y, COLORREF before, COLORREF) {
             return x >= 2 && x < 8 && y >= 3 && y < 11    ? before
                    : x >= 8 && x < 14 && y >= 3 && y < 11 ? kRed
                                                           : before;
         }},
        {"left key opaque", true, 0, 0,
         [](int x, int y, COLORREF before, COLORREF) {
             if (y < 3 || y >= 11 || x < 2 || x >= 14) return before;
             return x < 8 ? kMagenta : kRed;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC target = PatternedScreen(kW, kH);
        const plat::Picture before = Read(target);
        HBITMAP bitmap = c.leftKeyed ? MakeBitmap(12, 8, leftKey) : MakeBitmap(12, 8, allKey);
        PictureTable table = TableOf({{bitmap, 2, 3}});
        const RECT all{0, 0, kW, kH};
        EXPECT_EQ(Pic_DrawBitmapTable(nullptr, nullptr, target, &all, table, nullptr, c.transparent,
                                      c.fill, kPictureBackgroundButtonFace),
                  0u);
        const plat::Picture after = Read(target);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (after.At(x, y) != c.expect(x, y, before.At(x, y), face) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                                  << after.At(x, y);
        EXPECT_EQ(wrong, 0);
        Pic_FreeBitmapTable(table);
        DeleteDC(target);
    }
}

// Entries are drawn in order at their offsets inside the target rectangle; a null argument is
// 1 and a palette the target cannot take is 6, with nothing drawn.
TEST(PictureDrawing, EntriesDrawInOrderAtTheirOffsetsAndBadArgumentsDrawNothing) {
    HDC target = PatternedScreen(40, 30);
    const plat::Picture before = Read(target);
    HBITMAP red = MakeBitmap(10, 10, [](int, int) { return kIndexRed; });
    HBITMAP blue = MakeBitmap(10, 10, [](int, int) { return 12; });
    PictureTable table = TableOf({{red, 0, 0}, {blue, 5, 5}});
    const RECT area{10, 5, 40, 30};
    HBRUSH notAPalette = CreateSolidBrush(kRed);
    EXPECT_EQ(Pic_DrawBitmapTable(nullptr, nullptr, target, nullptr, table, nullptr, 1, 0, 0), 1u);
    EXPECT_EQ(Pic_DrawBitmapTable(nullptr, nullptr, target, &area, nullptr, nullptr, 1, 0, 0), 1u);
    EXPECT_EQ(Pic_DrawBitmapTable(nullptr, nullptr, target, &area, table,
                                  reinterpret_cast<HPALETTE>(notAPalette), 1, 0, 0),
              6u);
    EXPECT_EQ(Read(target).pixels, before.pixels);
    EXPECT_EQ(Pic_DrawBitmapTable(nullptr, nullptr, target, &area, table, nullptr, 1, 0, 0), 0u);
    const plat::Picture after = Read(target);
    EXPECT_EQ(after.At(10, 5), kRed);    // the first entry at the rectangle's corner
    EXPECT_EQ(after.At(14, 9), kRed);    // ... under the second only where that does not reach
    EXPECT_EQ(after.At(15, 10), kBlue);  // the second drawn over it
    EXPECT_EQ(after.At(24, 19), kBlue);
    EXPECT_EQ(after.At(25, 20), before.At(25, 20));
    EXPECT_EQ(after.At(9, 5), before.At(9, 5));
    DeleteObject(notAPalette);
    Pic_FreeBitmapTable(table);
    DeleteDC(target);
}

// ---- Pictures on a page of the fixture sheet ----

namespace {

constexpr int kPicturesPage = 41;
constexpr int kQualityPage = 42;
constexpr int kQuality2Page = 43;
constexpr WORD kPicturesTemplate = 9150;
constexpr WORD kQualityTemplate = 9151;
constexpr WORD kQuality2Template = 9152;
constexpr int kColourCombo = 1615;
constexpr int kBrokenPicture = 3901;
constexpr int kEmptyBoundPicture = 3902;

// A provider that answers `Status` and, to show that the painter frees it in every case, builds
// a table anyway.
template <WORD Status>
WORD Answers(HINSTANCE resources, HWND dialog, int id, PictureTable* table, HPALETTE* palette) {
    const WORD built = Pic_LoadControlBitmap(resources, dialog, id, 5343, table, palette);
    return built == kPictureBuilt ? Status : built;
}
// A provider of a 256-colour picture, which makes the painter's palette.
WORD GreyPicture(HINSTANCE resources, HWND dialog, int, PictureTable* table, HPALETTE* palette) {
    const std::vector<BYTE> dib = MakeDib(16, 16, 8, 256, 256, Grey256(),
                                          [](int x, int y) -> COLORREF { return (x + y) * 8; });
    HBITMAP bitmap = nullptr;
    if (Pic_CreateBitmapFromDib(resources, dialog,
                                reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()),
                                static_cast<DWORD>(dib.size()), palette, &bitmap) != 0)
        return kPictureFailed;
    *table = Pic_NewSingleTable(bitmap);
    return kPictureBuilt;
}
constexpr PictureData kGreyData{GreyPicture, 0, nullptr, 0, 0, kPictureBackgroundNone, 0};
constexpr PictureData kBrokenData{Answers<kPictureMissing>, 0, nullptr, 0, 1,
                                  kPictureBackgroundSaved,  1};
constexpr PictureData kEmptyBoundData{Pic_IllustrateSetting270, 0, nullptr, 0, 1,
                                      kPictureBackgroundSaved,  1};

constexpr SettingBinding kColour[] = {{setting::kColorMode, 3}};
constexpr SettingBinding kB334[] = {{334, 3}};
constexpr SettingBinding kB16[] = {{setting::kDuplex, 3}};
constexpr SettingBinding kB320[] = {{320, 3}};
constexpr SettingBinding kB341[] = {{341, 3}};
constexpr SettingBinding kB438[] = {{438, 3}};
constexpr SettingBinding kB448[] = {{448, 3}};
constexpr SettingBinding kB271[] = {{271, 3}};
constexpr SettingBinding kB293[] = {{293, 3}};
constexpr SettingBinding kB390[] = {{kEmptyBinding, 0}, {390, 3}};
constexpr SettingBinding kB291[] = {{291, 3}};
constexpr SettingBinding kB1346[] = {{1346, 3}};
constexpr SettingBinding kEmpty[] = {{kEmptyBinding, 0}};

const void* DataOf(const char* where, int id) {
    const IllustratedItem* row = Pic_FindIllustratedItem(where, id);
    return row ? &row->data : nullptr;
}

DialogItem Picture(int id, int count, const SettingBinding* bindings, const void* data) {
    return {id, count, bindings, kControlPicture, nullptr, data, -3, -3, nullptr};
}

constexpr int kSummaryPicture = 1186;
constexpr PictureData kSummaryData{nullptr, 5350, nullptr, 0, 1, kPictureBackgroundSaved, 1};
// The summary picture's own handler, as its page calls it.
INT_PTR SummaryHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const DialogItem* item, const void* data) {
    return Ctl_SummaryPictureBehaviour(context, message, wParam, lParam, item, data, 0);
}

const DialogItem kPicturesItems[] = {
    {kColourCombo, 1, kColour, fixture::kCombo, fixture::BoundControl, nullptr, -3, -3, nullptr},
    Picture(3849, 1, kColour, DataOf("Main page", 3849)),
    Picture(3836, 1, kB334, DataOf("Main page", 3836)),
    Picture(3838, 1, kB16, DataOf("Main page", 3838)),
    Picture(3850, 1, kB320, DataOf("Dialog 54", 3850)),
    Picture(3851, 1, kB341, DataOf("Dialog 54", 3851)),
    Picture(3465, 1, kB438, DataOf("Main page 580", 3465)),
    Picture(3772, 1, kB448, DataOf("Dialog 54", 3772)),
    Picture(3852, 0, nullptr, DataOf("Main page", 3852)),
    Picture(3837, 0, nullptr, DataOf("Main page", 3837)),
    Picture(kBrokenPicture, 0, nullptr, &kBrokenData),
    {kModelPictureControl, 0, nullptr, 0, Pic_PictureItemHandler, nullptr, -3, -3, nullptr},
    Picture(kEmptyBoundPicture, 1, kEmpty, &kEmptyBoundData),
    {kSummaryPicture, 0, nullptr, kControlPicture, SummaryHandler, &kSummaryData, -3, -3, nullptr},
};
const DialogItem kQualityItems[] = {
    Picture(2232, 1, kColour, DataOf("Image quality 2231", 2232)),
    Picture(2233, 1, kB271, DataOf("Image quality 2231", 2233)),
    Picture(2234, 1, kB293, DataOf("Image quality 2231", 2234)),
    Picture(2235, 2, kB390, DataOf("Image quality 2231", 2235)),
    Picture(2236, 1, kB291, DataOf("Image quality 2231", 2236)),
};
const DialogItem kQuality2Items[] = {
    Picture(2233, 1, kB271, DataOf("Image quality 2561", 2233)),
    Picture(2234, 1, kB1346, DataOf("Image quality 2561", 2234)),
    Picture(1100, 0, nullptr, DataOf("Image quality 2561", 1100)),
    Picture(1110, 0, nullptr, DataOf("Image quality 2561", 1110)),
};
const DialogLayout kPicturesLayout = {
    kPicturesItems, std::size(kPicturesItems), kTabPageHelpContext, nullptr, nullptr, 0};
const DialogLayout kQualityLayout = {
    kQualityItems, std::size(kQualityItems), kTabPageHelpContext, nullptr, nullptr, 0};
const DialogLayout kQuality2Layout = {
    kQuality2Items, std::size(kQuality2Items), kTabPageHelpContext, nullptr, nullptr, 0};
const DialogDescriptor kPicturesDescriptor = {kPicturesTemplate,
                                              fixture::Procedure<kPicturesPage, kKindTabPage>,
                                              kPicturesPage,
                                              -3,
                                              0,
                                              nullptr,
                                              0};
const DialogDescriptor kQualityDescriptor = {kQualityTemplate,
                                             fixture::Procedure<kQualityPage, kKindTabPage>,
                                             kQualityPage,
                                             -3,
                                             0,
                                             nullptr,
                                             0};
const DialogDescriptor kQuality2Descriptor = {kQuality2Template,
                                              fixture::Procedure<kQuality2Page, kKindTabPage>,
                                              kQuality2Page,
                                              -3,
                                              0,
                                              nullptr,
                                              0};
const DialogEntry kPicturesEntry = {kPicturesPage, &kPicturesLayout, &kPicturesDescriptor};
const DialogEntry kQualityEntry = {kQualityPage, &kQualityLayout, &kQualityDescriptor};
const DialogEntry kQuality2Entry = {kQuality2Page, &kQuality2Layout, &kQuality2Descriptor};

// The resource module's own bitmap `id`, as the screen shows it.
plat::Picture ResourcePicture(int id) {
    HBITMAP bitmap = LoadBitmapW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(id));
    if (!bitmap) return {};
    plat::Picture picture = PixelsOf(bitmap);
    DeleteObject(bitmap);
    return picture;
}

// Which resource bitmap a provider's one-entry table holds: the number whose pixels it has, 0
// for none of `candidates`.
int WhichBitmap(PictureTable table, std::initializer_list<int> candidates) {
    if (!table || !table[0].bitmap || table[1].bitmap) return 0;
    const plat::Picture shown = PixelsOf(table[0].bitmap);
    for (int id : candidates) {
        const plat::Picture p = ResourcePicture(id);
        if (p.width == shown.width && p.pixels == shown.pixels) return id;
    }
    return 0;
}

class PicturePage : public SheetTest {
  public:
    // Stored in the setting's own type, whichever of the numeric ones it is.
    void Set(WORD ddmid, USHORT value) { StoreInBoth(ddmid, value); }
    SheetSession* Session() const { return session_; }
    SheetState* State() { return &state_; }

  protected:
    void SetUp() override {
        SheetTest::SetUp();
        Sht_DestroyRegistry(state_.registry);
        const DialogEntry* entries[] = {&kPicturesEntry, &kQualityEntry, &kQuality2Entry};
        state_.registry = Sht_CreateRegistry(entries, 3);
        ASSERT_NE(state_.registry, nullptr);
    }
    INT_PTR RunPictures(plat::DialogScript script) {
        return RunPages({&kPicturesDescriptor, &kQualityDescriptor, &kQuality2Descriptor},
                        std::move(script));
    }
};

// The page's bound values read again after the test changed the settings behind them.
void Reload(HWND sheet, HWND page, int index, const DialogItem* items, int count) {
    MessageContext context{};
    Sht_InitContext(&context, page, sheet, index, kRefreshMessage, kKindTabPage);
    Sht_LoadBoundValues(&context, items, count);
}

}  // namespace

// Each illustration shows the bitmap its table gives the current value (the first row of a
// value listed twice, the orientation's column of an oriented table); a value without a row
// shows nothing.
TEST_F(PicturePage, IllustrationsShowTheBitmapOfTheCurrentValue) {
    struct Case {
        int page;  // tab
        int control;
        WORD ddmid;
        USHORT value;
        SHORT orientation;
        WORD status;
        int bitmap;
        bool capability31 = false;
    };
    static const Case cases[] = {
        {0, 3849, setting::kColorMode, 0, 1, kPictureBuilt, 5314},
        {0, 3849, setting::kColorMode, 2, 1, kPictureBuilt, 5316},
        {1, 2233, 271, 1025, 1, kPictureBuilt, 5343},
        {1, 2233, 271, 1, 1, kPictureBuilt, 5343},
        {1, 2233, 271, 1288, 1, kPictureBuilt, 5349},
        {1, 2233, 271, 2, 1, kPictureFailed, 0},
        {2, 2233, 271, 1025, 1, kPictureBuilt, 5402},
        {0, 3838, setting::kDuplex, 1, 1, kPictureBuilt, 5358},
        {0, 3838, setting::kDuplex, 1, 2, kPictureBuilt, 5646},
        {0, 3838, setting::kDuplex, 3, 2, kPictureBuilt, 5362},
        {1, 2236, 291, 1, 1, kPictureFailed, 0},
        {1, 2236, 291, 6, 1, kPictureBuilt, 5340},
        {1, 2234, 293, 3, 1, kPictureBuilt, 5399},
        {0, 3836, 334, 3, 1, kPictureBuilt, 5356},
        {0, 3836, 334, 4, 1, kPictureBuilt, 5355},
        {0, 3772, 448, 5, 1, kPictureBuilt, 5398},
        {2, 2234, 1346, 1, 1, kPictureBuilt, 5405},
        {0, 3465, 438, 1, 1, kPictureBuilt, 5649},
        {0, 3465, 438, 1, 1, kPictureBuilt, 5648, true},
        {0, 3465, 438, 2, 1, kPictureBuilt, 5647, true},
    };
    static std::vector<std::string> failures;
    failures.clear();
    PicturePage* test = this;
    for (const Case& c : cases)
        test->Set(c.ddmid, c.value);  // every setting readable before the page opens
    RunPictures([test](HWND sheet, const plat::ModalCall&) {
        const DialogItem* tables[] = {kPicturesItems, kQualityItems, kQuality2Items};
        const int counts[] = {std::size(kPicturesItems), std::size(kQualityItems),
                              std::size(kQuality2Items)};
        const int indexes[] = {kPicturesPage, kQualityPage, kQuality2Page};
        for (const Case& c : cases) {
            dlg::SelectTab(sheet, c.page);
            HWND page = dlg::Page(sheet, c.page);
            test->Set(c.ddmid, c.value);
            test->Set(setting::kOrientation, static_cast<USHORT>(c.orientation));
            test->State()->capabilities[0] = c.capability31 ? 0x80000000u : 0;
            Reload(sheet, page, indexes[c.page], tables[c.page], counts[c.page]);
            const IllustratedItem* row = nullptr;
            for (const char* where :
                 {"Main page", "Main page 580", "Dialog 54", "Image quality 2231"})
                if (!row) row = Pic_FindIllustratedItem(where, c.control);
            if (c.page == 2) row = Pic_FindIllustratedItem("Image quality 2561", c.control);
            PictureTable table = nullptr;
            HPALETTE palette = nullptr;
            const WORD status =
                row->data.provider(Sys_GetResourceInstance(), page, c.control, &table, &palette);
            const int shown = WhichBitmap(table, {c.bitmap});
            if (status != c.status || shown != c.bitmap)
                failures.push_back(std::to_string(c.control) + "=" + std::to_string(c.value) +
                                   ": status " + std::to_string(status) + ", bitmap " +
                                   std::to_string(shown));
            Pic_FreeBitmapTable(table);
            if (palette) DeleteObject(palette);
        }
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// A click on the colour mode's illustration posts 2532 with the combo box's id to the page,
// which steps the setting to its next value; over it the hand cursor shows. A picture without a
// click id keeps the static's cursor and posts nothing.
TEST_F(PicturePage, AClickOnAnIllustrationPostsItsComboIdAndStepsTheSetting) {
    Set(setting::kColorMode, 0);
    struct Seen {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = -1;
        LRESULT cursorAnswer = 0;
        HCURSOR cursor = nullptr;
        bool fixedPosted = false;
        HCURSOR fixedCursor = nullptr;
        LONG after = -1;
    };
    static Seen seen;
    seen = {};
    PicturePage* test = this;
    RunPictures([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND picture = GetDlgItem(page, 3849);
        SetCursor(nullptr);
        seen.cursorAnswer = SendMessageW(picture, WM_SETCURSOR, reinterpret_cast<WPARAM>(picture),
                                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        seen.cursor = GetCursor();
        SendMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        MSG posted{};
        if (PeekMessageW(&posted, page, kPictureClickMessage, kPictureClickMessage, PM_NOREMOVE))
            seen = {posted.message, posted.wParam, posted.lParam, seen.cursorAnswer, seen.cursor};
        plat::PumpUntilIdle();
        seen.after = [&] {
            LONG v = -1;
            Ddm_GetInt(setting::kColorMode, test->Session()->current.settings,
                       test->Session()->current.printerData, &v);
            return v;
        }();
        HWND fixed = GetDlgItem(page, 3837);
        SetCursor(nullptr);
        SendMessageW(fixed, WM_SETCURSOR, reinterpret_cast<WPARAM>(fixed),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        seen.fixedCursor = GetCursor();
        SendMessageW(fixed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        MSG other{};
        seen.fixedPosted =
            PeekMessageW(&other, page, kPictureClickMessage, kPictureClickMessage, PM_NOREMOVE);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(seen.message, kPictureClickMessage);
    EXPECT_EQ(seen.wParam, 1615u);
    EXPECT_EQ(seen.lParam, 0);
    EXPECT_EQ(seen.cursorAnswer, 1);
    EXPECT_EQ(seen.cursor, LoadCursorW(nullptr, IDC_HAND));
    EXPECT_NE(seen.after, 0);  // stepped on from Monochrome
    EXPECT_FALSE(seen.fixedPosted);
    EXPECT_NE(seen.fixedCursor, LoadCursorW(nullptr, IDC_HAND));
}

// Asked to erase its background, a picture answers 1 and leaves the context as it was, so
// nothing flickers between the erase and the paint: a type-14 item and a page picture alike.
// Subclassing a control twice keeps one procedure in the chain.
TEST_F(PicturePage, AnEraseRequestIsAnsweredWithoutErasing) {
    struct Seen {
        int id;
        LRESULT answer;
        bool unchanged;
    };
    static std::vector<Seen> seen;
    static bool subclassedOnce = false;
    seen.clear();
    PicturePage* test = this;
    RunPictures([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        EXPECT_EQ(Pic_SubclassPicture(page, 3849), 1);  // again
        subclassedOnce = test->State()->savedStaticProc != Pic_PictureWndProc &&
                         reinterpret_cast<WNDPROC>(GetWindowLongPtrW(
                             GetDlgItem(page, 3849), GWLP_WNDPROC)) == Pic_PictureWndProc;
        for (int id : {3849, 3837, kModelPictureControl}) {
            HDC screen = PatternedScreen(80, 80);
            const plat::Picture before = Read(screen);
            const LRESULT answer = SendMessageW(GetDlgItem(page, id), WM_ERASEBKGND,
                                                reinterpret_cast<WPARAM>(screen), 0);
            seen.push_back({id, answer, Read(screen).pixels == before.pixels});
            DeleteDC(screen);
        }
        dlg::PressCancel(sheet);
    });
    EXPECT_TRUE(subclassedOnce);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(s.answer, 1);
        EXPECT_TRUE(s.unchanged);
    }
}

// A type-14 item whose current binding is the empty binding is hidden and disabled at every
// activation and refresh, even after something showed it in between.
TEST_F(PicturePage, APictureBoundToTheEmptyBindingIsHiddenAndDisabledAtEveryActivation) {
    struct Seen {
        bool visible, enabled;
        bool operator==(const Seen&) const = default;
    };
    static std::vector<Seen> seen;
    seen.clear();
    RunPictures([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND picture = GetDlgItem(page, kEmptyBoundPicture);
        const auto look = [&] { seen.push_back({dlg::Visible(picture), dlg::Enabled(picture)}); };
        look();
        ShowWindow(picture, SW_SHOW);
        EnableWindow(picture, TRUE);
        dlg::SelectTab(sheet, 1);
        dlg::SelectTab(sheet, 0);
        look();
        ShowWindow(picture, SW_SHOW);
        EnableWindow(picture, TRUE);
        MessageContext context{};
        Sht_InitContext(&context, page, sheet, kPicturesPage, kRefreshMessage, kKindTabPage);
        Ctl_PictureBehaviour(&context, kRefreshMessage, 0, 0, &kPicturesItems[12], nullptr);
        look();
        // An illustration bound to a setting stays as its setting's state has it.
        seen.push_back(
            {dlg::Visible(GetDlgItem(page, 3849)), dlg::Enabled(GetDlgItem(page, 3849))});
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(seen,
              (std::vector<Seen>{{false, false}, {false, false}, {false, false}, {true, true}}));
}

// A provider that answers anything but 0 leaves the control unpainted (the page shows through)
// and the table it built is freed all the same, as is a palette after a paint; the model's picture
// of a model without one is missing. The page is pictured as the screen shows it.
TEST_F(PicturePage, AFailingProviderLeavesItsControlUnpainted) {
    static plat::Picture shown;
    static RECT broken{}, model{}, colour{};
    static int painted = -1, greyPainted = -1;
    static bool leftOver = true;
    RunPictures([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        const auto place = [&](int id, RECT* r) {
            GetWindowRect(GetDlgItem(page, id), r);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(r), 2);
        };
        place(kBrokenPicture, &broken);
        place(kModelPictureControl, &model);
        place(3849, &colour);
        const plat::GdiObjectCounts before = plat::LiveGdiObjects();
        painted = Pic_PaintPictureItem(page, GetDlgItem(page, kBrokenPicture), &kBrokenData);
        greyPainted = Pic_PaintPictureItem(page, GetDlgItem(page, kBrokenPicture), &kGreyData);
        const plat::GdiObjectCounts after = plat::LiveGdiObjects();
        leftOver = after.bitmaps != before.bitmaps || after.palettes != before.palettes;
        HDC dc = plat::PaintWindow(page);
        plat::ReadPicture(dc, &shown);
        DeleteDC(dc);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(painted, 0);
    // A picture with a palette paints; neither paint leaves a bitmap or palette behind.
    EXPECT_EQ(greyPainted, 1);
    EXPECT_FALSE(leftOver);
    ASSERT_GT(shown.width, 0);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const auto plain = [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (shown.At(x, y) != face) return false;
        return true;
    };
    EXPECT_TRUE(plain(broken));
    // The colour mode's illustration beside it did paint: not all of it is the dialog's face.
    EXPECT_FALSE(plain(colour));
}

// The saved background of a picture is taken at its first erase; a re-save of one never
// repainted marks it pending, and the next repaint of the picture first has the dialog drawn
// behind it and then takes the background clean.
TEST_F(PicturePage, SavedBackgroundsAreTakenAgainOnceTheDialogIsRepaintedBehindThem) {
    if (!Sys_IsOs51OrLater()) GTEST_SKIP() << "backgrounds are kept from system 5.1 on";
    struct Flags {
        bool present;
        int pending, repainted;
        bool operator==(const Flags&) const = default;
    };
    static std::vector<Flags> seen;
    seen.clear();
    PicturePage* test = this;
    RunPictures([test](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND picture = GetDlgItem(page, 3849);
        const auto look = [&] {
            const SavedBackground* e = Pic_FindSavedBackground(picture);
            seen.push_back({e != nullptr, e ? e->flags[0] : -1, e ? e->flags[1] : -1});
        };
        Pic_RemoveSavedBackground(test->State(), 3849);
        look();
        EXPECT_EQ(Pic_ResaveBackground(test->State(), 3849, picture, 0), 1);
        look();  // the first save
        const SavedBackground* first = Pic_FindSavedBackground(picture);
        Pic_ResaveBackground(test->State(), 3849, picture, 0);
        EXPECT_EQ(Pic_FindSavedBackground(picture), first);  // kept without the re-save flag
        Pic_ResaveBackground(test->State(), 3849, picture, 1);
        look();  // taken again before any repaint: pending
        EXPECT_EQ(Pic_InvalidatePicture(page, 3849), 0);
        look();  // the repaint is asked for
        Pic_ResaveBackground(test->State(), 3849, picture, 1);
        look();  // taken clean
        EXPECT_EQ(Pic_ResaveBackground(nullptr, 3849, picture, 1), 0);
        EXPECT_EQ(Pic_InvalidatePicture(nullptr, 3849), 6);
        dlg::PressCancel(sheet);
    });
    EXPECT_EQ(seen, (std::vector<Flags>{
                        {false, -1, -1}, {true, 0, 0}, {true, 1, 0}, {true, 0, 1}, {true, 0, 0}}));
}

// ---- Gallery ----

namespace {

struct GallerySetting {
    WORD ddmid;
    USHORT value;
};
struct GalleryRow {
    const char* name;
    int page;
    std::vector<GallerySetting> settings;
    std::vector<int> controls;
    bool capability31 = false;
    int binding390 = -1;  // 2235's current binding, when set
};

std::filesystem::path GalleryFolder() {
    const char* chosen = std::getenv("VQ_SHEET_PICTURES");
    std::filesystem::path dir = chosen && *chosen
                                    ? std::filesystem::path(chosen)
                                    : std::filesystem::temp_directory_path() / "vq_sheet_pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

const std::vector<GalleryRow>& GalleryRows() {
    static const std::vector<GalleryRow> rows = {
        {"main_defaults", 0, {}, {3849, 3836, 3838, 3850, 3851, 3465, 3772, 3852, 3837, 1217}},
        {"colour_mode_0", 0, {{setting::kColorMode, 0}}, {3849}},
        {"colour_mode_1", 0, {{setting::kColorMode, 1}}, {3849}},
        {"colour_mode_2", 0, {{setting::kColorMode, 2}}, {3849}},
        {"job_type_3", 0, {{334, 3}}, {3836}},
        {"job_type_4", 0, {{334, 4}}, {3836}},
        {"job_type_5", 0, {{334, 5}}, {3836}},
        {"duplex_1_portrait", 0, {{setting::kDuplex, 1}, {setting::kOrientation, 1}}, {3838}},
        {"duplex_1_landscape", 0, {{setting::kDuplex, 1}, {setting::kOrientation, 2}}, {3838}},
        {"duplex_3_landscape", 0, {{setting::kDuplex, 3}, {setting::kOrientation, 2}}, {3838}},
        {"feed_1", 0, {{438, 1}}, {3465}},
        {"feed_2_bit31", 0, {{438, 2}}, {3465}, true},
        {"stamp_448_0", 0, {{448, 0}}, {3772}},
        {"stamp_448_5", 0, {{448, 5}}, {3772}},
        {"quality_defaults", 1, {}, {2232, 2233, 2234, 2235, 2236}},
        {"quality_271_1025", 1, {{271, 1025}}, {2233}},
        {"quality_271_8", 1, {{271, 8}}, {2233}},
        {"quality_293_3", 1, {{293, 3}}, {2234}},
        {"quality_390_2", 1, {{390, 2}}, {2235}, false, 1},
        {"quality_390_as_pseudo", 1, {{390, 2}}, {2235}, false, 0},
        {"quality_291_1_none", 1, {{291, 1}}, {2236}},
        {"quality_291_5", 1, {{291, 5}}, {2236}},
        {"quality2_defaults", 2, {}, {2233, 2234, 1100, 1110}},
        {"quality2_271_1025", 2, {{271, 1025}}, {2233}},
        {"quality2_1346_0", 2, {{1346, 0}}, {2234}},
    };
    return rows;
}

}  // namespace

// Every illustration and fixed picture of the fixture pages for a table of settings, each
// control alone and on its page, written as PNG files to the folder in VQ_SHEET_PICTURES (else
// the temporary folder). The colour mode's picture for value 1 is compared with a reference
// drawn from the resource module's bitmap file: bitmap 5315 at the top left, its magenta and
// the rest of the control in the dialog's face colour, within 8 of each channel at every pixel.
TEST_F(PicturePage, GalleryOfEveryPictureForATableOfSettings) {
    static std::vector<std::string> written;
    static std::filesystem::path dir;
    static plat::Picture colourOne;
    written.clear();
    dir = GalleryFolder();
    PicturePage* test = this;
    RunPictures([test](HWND sheet, const plat::ModalCall&) {
        const DialogItem* tables[] = {kPicturesItems, kQualityItems, kQuality2Items};
        const int counts[] = {std::size(kPicturesItems), std::size(kQualityItems),
                              std::size(kQuality2Items)};
        const int indexes[] = {kPicturesPage, kQualityPage, kQuality2Page};
        for (const GalleryRow& row : GalleryRows()) {
            dlg::SelectTab(sheet, row.page);
            HWND page = dlg::Page(sheet, row.page);
            for (const GallerySetting& s : row.settings)
                test->Set(s.ddmid, s.value);
            test->State()->capabilities[0] = row.capability31 ? 0x80000000u : 0;
            Reload(sheet, page, indexes[row.page], tables[row.page], counts[row.page]);
            if (row.binding390 >= 0) Sht_SetCurrentBinding(page, &kQualityItems[3], row.binding390);
            const std::string base = (dir / row.name).string();
            if (plat::WriteWindowPng(page, base + "_page.png")) written.push_back(base + "_page");
            for (int id : row.controls) {
                const std::string path = base + "_" + std::to_string(id) + ".png";
                if (plat::WriteWindowPng(GetDlgItem(page, id), path)) written.push_back(path);
            }
            if (std::string(row.name) == "colour_mode_1") {
                HDC dc = plat::PaintWindow(page);
                plat::Picture whole;
                plat::ReadPicture(dc, &whole);
                DeleteDC(dc);
                RECT r{};
                GetWindowRect(GetDlgItem(page, 3849), &r);
                MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
                colourOne.width = r.right - r.left;
                colourOne.height = r.bottom - r.top;
                colourOne.pixels.clear();
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x)
                        colourOne.pixels.push_back(whole.At(x, y));
                plat::WritePng(colourOne, (dir / "colour_mode_1_cut.png").string());
            }
        }
        dlg::PressCancel(sheet);
    });
    size_t pictures = 0;
    for (const GalleryRow& row : GalleryRows())
        pictures += 1 + row.controls.size();
    EXPECT_EQ(written.size(), pictures);
    plat::Picture reference;
    ASSERT_TRUE(plat::ReadPng(VQ_ILLUSTRATION_REFERENCE, &reference));
    ASSERT_EQ(colourOne.width, reference.width);
    ASSERT_EQ(colourOne.height, reference.height);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int differing = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const COLORREF want = reference.At(x, y) == kMagenta ? face : reference.At(x, y);
            const COLORREF got = colourOne.At(x, y);
            const auto far = [](BYTE a, BYTE b) { return (a > b ? a - b : b - a) > 8; };
            if (far(GetRValue(want), GetRValue(got)) || far(GetGValue(want), GetGValue(got)) ||
                far(GetBValue(want), GetBValue(got)))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// Background mode 1 copies the saved background on systems 5.1 and later; earlier systems keep
// none and fill with the button face instead.
TEST_F(PicturePage, ASavedBackgroundIsUsedOnlyFromSystem51On) {
    struct Case {
        DWORD major, minor;
        bool savedUsed;
    };
    static const Case cases[] = {{6, 1, true}, {5, 1, true}, {5, 0, false}};
    static std::vector<std::string> failures;
    failures.clear();
    PicturePage* test = this;
    for (const Case& c : cases) {
        plat::OsVersionFacts facts;
        facts.major = c.major;
        facts.minor = c.minor;
        plat::SetOsVersion(facts);
        Sys_ResetLocaleFacts();
        RunPictures([test, &c](HWND sheet, const plat::ModalCall&) {
            HWND page = dlg::Page(sheet, 0);
            HWND picture = GetDlgItem(page, 3849);
            Pic_RemoveSavedBackground(test->State(), 3849);
            EXPECT_EQ(Pic_SaveControlBackground(picture, 0, 0), 0);
            if ((Pic_FindSavedBackground(picture) != nullptr) != c.savedUsed)
                failures.push_back(std::to_string(c.major) + "." + std::to_string(c.minor) +
                                   ": saved or not as it should not be");
            // A saved background of red, as if the dialog were red behind the picture.
            Pic_RemoveSavedBackground(test->State(), 3849);
            HDC memory = CreateCompatibleDC(nullptr);
            HDC screen = plat::CreateScreenDC(20, 20);
            HBITMAP red = CreateCompatibleBitmap(screen, 20, 20);
            SelectObject(memory, red);
            const RECT all{0, 0, 20, 20};
            HBRUSH brush = CreateSolidBrush(kRed);
            FillRect(memory, &all, brush);
            DeleteObject(brush);
            ASSERT_EQ(Pic_AddSavedBackground(picture, memory, red, 0, 0), 1);
            PictureTable table =
                TableOf({{MakeBitmap(8, 8, [](int, int) { return kIndexMagenta; }), 0, 0}});
            EXPECT_EQ(Pic_DrawBitmapTable(Sys_GetResourceInstance(), picture, screen, &all, table,
                                          nullptr, 1, 1, kPictureBackgroundSaved),
                      0u);
            const COLORREF want = c.savedUsed ? kRed : GetSysColor(COLOR_BTNFACE);
            const plat::Picture shown = Read(screen);
            if (shown.At(4, 4) != want || shown.At(15, 15) != want)
                failures.push_back(std::to_string(c.major) + "." + std::to_string(c.minor) +
                                   ": background " + std::to_string(shown.At(4, 4)));
            Pic_FreeBitmapTable(table);
            DeleteDC(screen);
            dlg::PressCancel(sheet);
        });
    }
    plat::SetOsVersion({});
    Sys_ResetLocaleFacts();
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// The settings-summary picture is made at initialisation in the place of control 3620, with a
// sunken edge on a model without the fax function, and is a picture control like the others:
// it carries its item and paints its bitmap.
TEST_F(PicturePage, TheSummaryPictureIsMadeInThePlaceOfItsPlaceholder) {
    struct Seen {
        bool made = false;
        RECT place{}, placeholder{};
        DWORD exStyle = 0;
        const void* item = nullptr;
        bool painted = false;
    };
    static Seen seen;
    seen = {};
    RunPictures([](HWND sheet, const plat::ModalCall&) {
        HWND page = dlg::Page(sheet, 0);
        HWND summary = GetDlgItem(page, kSummaryPicture);
        seen.made = summary != nullptr;
        if (!summary) return dlg::PressCancel(sheet);
        GetWindowRect(summary, &seen.place);
        GetWindowRect(GetDlgItem(page, kSummaryPlaceControl), &seen.placeholder);
        seen.exStyle = static_cast<DWORD>(GetWindowLongPtrW(summary, GWL_EXSTYLE));
        seen.item = GetPropW(summary, kPictureItemProperty);
        seen.painted = Pic_PaintPictureItem(page, summary, &kSummaryData) == 1;
        dlg::PressCancel(sheet);
    });
    ASSERT_TRUE(seen.made);
    EXPECT_EQ(seen.place.left, seen.placeholder.left);
    EXPECT_EQ(seen.place.top, seen.placeholder.top);
    EXPECT_EQ(seen.place.right, seen.placeholder.right);
    EXPECT_EQ(seen.place.bottom, seen.placeholder.bottom);
    const bool fax = Ddd_HasFaxFunction(state_.model) != 0;
    EXPECT_EQ((seen.exStyle & WS_EX_CLIENTEDGE) != 0, !fax);
    EXPECT_EQ(seen.item, &kPicturesItems[std::size(kPicturesItems) - 1]);
    EXPECT_TRUE(seen.painted);
}
