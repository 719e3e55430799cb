// Bitmaps as images: the rows of every depth and layout of GDI bitmap in the printer's forms
// (bottom-up, partial bytes, mirrored, flipped), surfaces refused before a row is read past their
// bits, and whole images in the stream decoded back to the source's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "draw_pdev.h"
#include "file_size_limit.h"
#include "plat/engine.h"
#include "plat/gdi_objects.h"
#include "plat/library.h"
#include "render/colour/colour_detect.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_queue.h"
#include "render/ddi/ddi_work.h"
#include "render/device/dma_binding.h"
#include "render/draw/paths.h"
#include "render/image/blt.h"
#include "render/image/image_jpeg.h"
#include "render/image/image_output.h"
#include "render/image/image_rows.h"
#include "render/image/image_spool.h"
#include "render/image/resampler.h"
#include "render/xl/xl_vocabulary.h"
#include "setting_ids.h"
#include "test_bitmap.h"
#include "xl_stream_fixture.h"

namespace {

using plat::gdi::Brush;
using plat::gdi::Clip;
using plat::gdi::Xlate;
using ByteList = std::vector<BYTE>;

ByteList Convert(SURFOBJ* s, XLATEOBJ* x, POINTL at, SIZEL size, bool flip, bool mirror) {
    ConvertedRows rows{};
    if (!Gfx_ConvertBitmapRows(s, x, at, size, flip, mirror, &rows)) return {0xEE};
    ByteList out(rows.pixels, rows.pixels + rows.rowBytes * rows.height);
    Gfx_FreeConvertedRows(&rows);
    return out;
}

TEST(ImageRows, EveryLayoutComesOutInRowOrder) {
    auto trivial = Xlate::Trivial();
    auto swap = Xlate::Between(PAL_RGB, PAL_BGR);
    // 2 x 2 pixels, 24 bits, rows padded to 8 bytes.
    const ByteList rgb = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    TestBitmap topDown(BMF_24BPP, 2, 2, 8, false, rgb);
    TestBitmap bottomUp(BMF_24BPP, 2, 2, 8, true, rgb);
    EXPECT_EQ(Convert(&topDown.surface, trivial->Object(), {0, 0}, {2, 2}, false, false),
              (ByteList{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Convert(&bottomUp.surface, trivial->Object(), {0, 0}, {2, 2}, false, false),
              (ByteList{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Convert(&topDown.surface, trivial->Object(), {0, 0}, {2, 2}, true, true),
              (ByteList{10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(Convert(&topDown.surface, swap->Object(), {1, 1}, {1, 1}, false, false),
              (ByteList{12, 11, 10}));

    // 32 bits: the fourth byte goes.
    TestBitmap deep(BMF_32BPP, 2, 1, 8, false, {1, 2, 3, 99, 4, 5, 6, 99});
    EXPECT_EQ(Convert(&deep.surface, trivial->Object(), {0, 0}, {2, 1}, false, false),
              (ByteList{1, 2, 3, 4, 5, 6}));

    // 4 bits from an odd pixel: the indexes move to the row's start, the tail is clear.
    TestBitmap nibbles(BMF_4BPP, 5, 1, 4, false, {0x12, 0x34, 0x5F, 0xFF});
    EXPECT_EQ(Convert(&nibbles.surface, trivial->Object(), {1, 0}, {3, 1}, false, false),
              (ByteList{0x23, 0x40}));
    EXPECT_EQ(Convert(&nibbles.surface, trivial->Object(), {1, 0}, {3, 1}, false, true),
              (ByteList{0x43, 0x20}));

    // 1 bit, 10 pixels mirrored: the first pixel starts the row.
    TestBitmap bits(BMF_1BPP, 10, 1, 4, false, {0b10110000, 0b01000000, 0, 0});
    EXPECT_EQ(Convert(&bits.surface, trivial->Object(), {0, 0}, {10, 1}, false, false),
              (ByteList{0b10110000, 0b01000000}));
    EXPECT_EQ(Convert(&bits.surface, trivial->Object(), {0, 0}, {10, 1}, false, true),
              (ByteList{0b10000011, 0b01000000}));
    EXPECT_EQ(Convert(&bits.surface, trivial->Object(), {3, 0}, {6, 1}, false, false),
              (ByteList{0b10000000}));
}

TEST(ImageRows, SurfacesThatWouldBeReadPastTheirBitsAreRefused) {
    auto trivial = Xlate::Trivial();
    const ByteList rgb(16, 7);
    struct Case {
        const char* name;
        void (*spoil)(SURFOBJ*);
        POINTL at;
        SIZEL size;
    };
    const Case cases[] = {
        // The last row's pixels end at byte 14; its pad is never read.
        {"rows past the bits", [](SURFOBJ* s) { s->cjBits = 13; }, {0, 0}, {2, 2}},
        {"stride shorter than a row", [](SURFOBJ* s) { s->lDelta = 5; }, {0, 0}, {2, 2}},
        {"height beyond the bits", [](SURFOBJ* s) { s->sizlBitmap.cy = 3; }, {0, 0}, {2, 2}},
        {"region past the width", [](SURFOBJ*) {}, {1, 0}, {2, 2}},
        {"negative origin", [](SURFOBJ*) {}, {-1, 0}, {1, 1}},
        {"unknown format", [](SURFOBJ* s) { s->iBitmapFormat = 9; }, {0, 0}, {1, 1}},
        {"empty region", [](SURFOBJ*) {}, {0, 0}, {0, 2}},
    };
    for (const Case& c : cases) {
        TestBitmap b(BMF_24BPP, 2, 2, 8, false, rgb);
        c.spoil(&b.surface);
        EXPECT_EQ(Convert(&b.surface, trivial->Object(), c.at, c.size, false, false),
                  ByteList{0xEE})
            << c.name;
    }
    TestBitmap fine(BMF_24BPP, 2, 2, 8, true, rgb);
    EXPECT_NE(Convert(&fine.surface, trivial->Object(), {0, 0}, {2, 2}, false, false),
              ByteList{0xEE});
}

class ImageOutput : public PdevDrawTest {
  protected:
    void SetUp() override {
        PdevDrawTest::SetUp();
        Gfx_AttachImageSender(pdev());
        ASSERT_EQ(Gfx_CreateImageSpool(&pdev()->imageSpool, 1, nullptr), 0);
    }
    void TearDown() override {
        if (pdev_) {
            Gfx_FreeImageSpool(&pdev()->imageSpool);
            Gfx_FreeBandBuffer(pdev()->bandBuffer);
        }
        PdevDrawTest::TearDown();
    }

    // The page's colour mode set to monochrome, and the colour engine opened again on it.
    void UseMonochromePage() {
        WORD type = 0;
        LONG length = 0;
        ULONGLONG slot = 0;
        ASSERT_EQ(
            Ddm_GetValue(setting::kColorMode, pdev()->settings, nullptr, &type, &length, &slot),
            kDdmOk);
        ASSERT_EQ(Ddm_SetValueOfType(pdev()->settings, nullptr, setting::kColorMode, type, 1), 0);
        Clr_Close(&pdev()->colourEngine);
        ASSERT_EQ(Clr_Open(&pdev()->colourEngine, pdev()->settings, nullptr, printer_), 0);
    }

    // The images of everything written since the last Take.
    std::vector<XldImage> Images(Lines* lines = nullptr) {
        const ByteList bytes = TakeBytes();
        XldStream stream;
        XldError error;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Fragment, &stream, &error), 0)
            << error.message;
        if (lines) *lines = Xld_FormatOperators(stream.operators);
        std::vector<XldImage> images;
        EXPECT_EQ(Xld_DecodeImages(stream.operators, &images, &error), 0) << error.message;
        return images;
    }
};

TEST_F(ImageOutput, ARgbBitmapGoesOutAsItsPixelsInRedGreenBlue) {
    // 3 x 2 pixels, bottom-up, blue-green-red in memory.
    const ByteList rows = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0,
                           11, 21, 31, 41, 51, 61, 71, 81, 91, 0, 0, 0};
    TestBitmap bitmap(BMF_24BPP, 3, 2, 12, true, rows);
    auto trivial = Xlate::Trivial();
    const RECTL destination = {100, 200, 106, 204};
    ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &bitmap.surface, {3, 2}, {0, 0}, &destination,
                                  trivial->Object(), nullptr, TRUE),
              1);
    Lines lines;
    std::vector<XldImage> images = Images(&lines);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].components, 3);
    EXPECT_EQ(images[0].pixels, (ByteList{30, 20, 10, 60, 50, 40, 90, 80, 70,  //
                                          31, 21, 11, 61, 51, 41, 91, 81, 71}));
    bool sized = false;
    for (const std::string& l : lines)
        sized |= l.find("BeginImage") == 0 &&
                 l.find("DestinationSize:uint16_xy=(6,4)") != std::string::npos;
    EXPECT_TRUE(sized) << "the destination size is the rectangle's";
}

TEST_F(ImageOutput, AnIndexedBitmapKeepsItsIndexesWithThePaletteOfTheTranslation) {
    // 8 bits, 4 x 1; index i maps to the device colour of entry i.
    TestBitmap bitmap(BMF_8BPP, 4, 1, 4, false, {0, 1, 2, 1});
    std::vector<ULONG> colours(256, 0);
    colours[0] = 0x000000FF;  // blue, as 0x00RRGGBB
    colours[1] = 0x00FF0000;  // red
    colours[2] = 0x0000FF00;  // green
    auto table = Xlate::Table(colours);
    const RECTL destination = {0, 0, 4, 1};
    ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &bitmap.surface, {4, 1}, {0, 0}, &destination,
                                  table->Object(), nullptr, TRUE),
              1);
    Lines lines;
    std::vector<XldImage> images = Images(&lines);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].colorMapping, 1);
    EXPECT_EQ(images[0].pixels, (ByteList{0, 1, 2, 1}));
    std::string palette;
    for (const std::string& l : lines)
        if (l.find("SetColorSpace") == 0) palette = l;
    // Red, green, blue order: entry 0 blue, 1 red, 2 green.
    EXPECT_NE(palette.find("PaletteData:ubyte_array=[0,0,255,255,0,0,0,255,0"), std::string::npos)
        << palette;
}

// In the spool's delta-row mode an image the colour engine leaves in colour goes by delta row,
// indexed or not, and a grey one by run length, as does every 1-bit image; without that mode
// nothing is compressed. Flat pixels, so that each method shrinks the first block.
TEST_F(ImageOutput, TheSpoolModeAndTheEnginesAnswerChooseTheCompression) {
    constexpr LONG kWidth = 64, kHeight = 16;
    TestBitmap rgb(BMF_24BPP, kWidth, kHeight, kWidth * 3, false, [] {
        ByteList rows;
        for (LONG i = 0; i < kWidth * kHeight; ++i)
            rows.insert(rows.end(), {0x40, 0x80, 0xC0});
        return rows;
    }());
    TestBitmap eight(BMF_8BPP, kWidth, kHeight, kWidth, false, ByteList(kWidth * kHeight, 1));
    TestBitmap one(BMF_1BPP, kWidth, kHeight, kWidth / 8, false,
                   ByteList(kWidth / 8 * kHeight, 0xF0));
    auto trivial = Xlate::Trivial();
    std::vector<ULONG> colours(256, 0x00FF0000);
    colours[0] = 0x000000FF;
    auto table = Xlate::Table(colours);
    struct Image {
        const char* name;
        SURFOBJ* surface;
        XLATEOBJ* xlate;
        int bits;
    };
    const Image kinds[] = {{"rgb", &rgb.surface, trivial->Object(), 24},
                           {"8-bit indexed", &eight.surface, table->Object(), 8},
                           {"1-bit indexed", &one.surface, table->Object(), 1}};
    struct Case {
        bool monochrome;
        LONG spoolSetting;  // 1 delta row, 0 none
        int modes[3];       // of rgb, 8-bit and 1-bit, as kinds
    };
    const Case cases[] = {
        {false, 1, {xlcompress::DeltaRow, xlcompress::DeltaRow, xlcompress::RunLength}},
        {false, 0, {xlcompress::None, xlcompress::None, xlcompress::None}},
        {true, 1, {xlcompress::RunLength, xlcompress::RunLength, xlcompress::RunLength}},
        {true, 0, {xlcompress::None, xlcompress::None, xlcompress::None}},
    };
    const RECTL destination = {0, 0, kWidth, kHeight};
    for (const Case& c : cases) {
        if (c.monochrome) {
            ASSERT_NO_FATAL_FAILURE(UseMonochromePage());
        }
        Gfx_FreeImageSpool(&pdev()->imageSpool);
        ASSERT_EQ(Gfx_CreateImageSpool(&pdev()->imageSpool, c.spoolSetting, nullptr), 0);
        for (int k = 0; k < 3; ++k) {
            const Image& image = kinds[k];
            const std::string name = std::string(image.name) +
                                     (c.monochrome ? " grey" : " colour") + " spool " +
                                     std::to_string(c.spoolSetting);
            Xl_InvalidateStateCache(xl());
            ASSERT_EQ(Clr_PrepareImage(pdev()->colourEngine, pdev()->imageQueue, pdev()->settings,
                                       nullptr, kWidth, kHeight, image.bits, kImageClassBlt, 0xCC,
                                       image.bits > 8 ? kImageRgb : kImageIndexed),
                      0);
            ASSERT_EQ(Gfx_SendBitmapImage(pdev(), image.surface, {kWidth, kHeight}, {0, 0},
                                          &destination, image.xlate, nullptr, TRUE),
                      1)
                << name;
            std::vector<XldImage> images = Images();
            ASSERT_EQ(images.size(), 1u) << name;
            EXPECT_EQ(images[0].compressModes, (std::vector<int>{c.modes[k]})) << name;
            EXPECT_EQ(images[0].colorSpace, c.monochrome ? kXlColorSpaceGray : kXlColorSpaceRgb)
                << name;
            // An indexed image keeps its indexes, into a grey palette on a grey page.
            EXPECT_EQ(images[0].colorMapping, image.bits > 8 ? 0 : 1) << name;
        }
    }
}

TEST(Blt, RopsThatCombineOnlySourceAndDestinationLeaveTheBrush) {
    for (int rop = 0; rop < 256; ++rop) {
        const bool sourceOnly = rop == 0x11 || rop == 0x22 || rop == 0x33 || rop == 0x44 ||
                                rop == 0x66 || rop == 0x77 || rop == 0x88 || rop == 0x99 ||
                                rop == 0xBB || rop == 0xCC || rop == 0xDD || rop == 0xEE;
        EXPECT_EQ(Gfx_RopUsesBrush(static_cast<BYTE>(rop)), sourceOnly ? 0 : 1) << rop;
    }
}

class BltTest : public ImageOutput {
  protected:
    void SetUp() override {
        ImageOutput::SetUp();
        surface_.dhpdev = pdev();
        surface_.iType = STYPE_DEVICE;
    }
    BOOL Blt(SURFOBJ* source, CLIPOBJ* clip, RECTL destination, POINTL from, BRUSHOBJ* brush,
             ROP4 rop4, XLATEOBJ* xlate = nullptr) {
        return Gfx_StretchBltRopWork(&surface_, source, nullptr, clip, xlate, &destination,
                                     &destination, &from, nullptr, brush, nullptr, rop4);
    }
    SURFOBJ surface_{};
};

TEST_F(BltTest, FillsAndNoOpsByRop4) {
    Brush brush(0x00FF0000);
    // Nothing to draw: no operator at all.
    EXPECT_EQ(Blt(nullptr, nullptr, {0, 0, 10, 10}, {0, 0}, nullptr, 0xAAAA), TRUE);
    EXPECT_EQ(Blt(nullptr, nullptr, {0, 0, 10, 10}, {0, 0}, brush.Object(), 0xCCAA), TRUE);
    EXPECT_EQ(Take(), Lines{});

    // Black under a clip rectangle that cuts the unscaled destination: one Rectangle of the
    // intersection, no clip operator.
    auto clip = Clip::Rectangle(RECTL{5, 5, 50, 50});
    ASSERT_EQ(Gfx_ApplyClip(pdev(), nullptr, nullptr), 1);  // the page's clip is known
    Take();
    EXPECT_EQ(Blt(nullptr, clip->Object(), {0, 0, 20, 30}, {0, 0}, nullptr, 0x0000), TRUE);
    Lines lines = Take();
    int rectangles = 0;
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("SetClip"), std::string::npos) << l;
        if (l.find("Rectangle") == 0) {
            ++rectangles;
            EXPECT_NE(l.find("_box=(5,5,20,30)"), std::string::npos) << l;
        }
    }
    EXPECT_EQ(rectangles, 1);

    // A brush fill selects the brush and draws one rectangle.
    EXPECT_EQ(Blt(nullptr, nullptr, {0, 0, 8, 8}, {0, 0}, brush.Object(), 0xF0F0), TRUE);
    lines = Take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Rectangle") == 0; }),
              1);
}

TEST_F(BltTest, NotAPdevAndUnemulatedRopsFail) {
    SURFOBJ stranger{};
    RECTL d{0, 0, 1, 1};
    POINTL p{0, 0};
    SetLastError(0);
    EXPECT_EQ(Gfx_StretchBltRopWork(&stranger, nullptr, nullptr, nullptr, nullptr, &d, &d, &p,
                                    nullptr, nullptr, nullptr, 0xCCCC),
              FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A ROP4 that would combine with the page, which cannot be read back, fails instead of
    // drawing something else.
    TestBitmap bitmap(BMF_24BPP, 1, 1, 4, false, {1, 2, 3, 0});
    EXPECT_EQ(Blt(&bitmap.surface, nullptr, d, p, nullptr, 0xCC66), FALSE);
}

TEST_F(BltTest, ANegativeSourceOriginMovesTheDestinationInProportion) {
    // 4 x 1 pixels drawn at twice their size from x = -2: the visible two pixels keep their
    // scale and land on the right half.
    TestBitmap bitmap(BMF_24BPP, 4, 1, 12, false, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    auto trivial = Xlate::Trivial();
    RECTL destination{100, 100, 108, 102};
    RECTL from{-2, 0, 2, 1};
    POINTL point{-2, 0};
    ASSERT_EQ(Gfx_StretchBltRopWork(&surface_, &bitmap.surface, nullptr, nullptr, trivial->Object(),
                                    &destination, &from, &point, nullptr, nullptr, nullptr, 0xCCCC),
              TRUE);
    Lines lines;
    std::vector<XldImage> images = Images(&lines);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, (ByteList{1, 1, 1, 2, 2, 2}));
    std::string begin, cursor;
    for (const std::string& l : lines) {
        if (l.find("BeginImage") == 0) begin = l;
        if (l.find("SetCursor") == 0) cursor = l;
    }
    EXPECT_NE(begin.find("DestinationSize:uint16_xy=(4,2)"), std::string::npos) << begin;
    EXPECT_NE(cursor.find("(104,100)"), std::string::npos) << cursor;
}

// A photograph-like 24-bit bitmap: smooth gradients, top-down, blue-green-red.
ByteList Photo24(LONG width, LONG height) {
    ByteList rows;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            rows.push_back(static_cast<BYTE>(x * 255 / width));
            rows.push_back(static_cast<BYTE>(y * 255 / height));
            rows.push_back(static_cast<BYTE>((x + y) * 127 / (width + height) + 64));
        }
    return rows;
}

class JpegOutput : public ImageOutput {
  protected:
    void SetUp() override {
        ImageOutput::SetUp();
        Gfx_FreeImageSpool(&pdev()->imageSpool);
        ASSERT_EQ(Gfx_CreateImageSpool(&pdev()->imageSpool, 2, nullptr), 0);
        ASSERT_EQ(pdev()->imageSpool->mode, kSpoolJpeg);
    }
    XldImage Send(const ByteList& rows, LONG width, LONG height, BOOL plainCopy,
                  std::vector<int>* modes) {
        TestBitmap bitmap(BMF_24BPP, width, height, width * 3, false, rows);
        // Each image is read back alone, so its colour space must be in its own bytes.
        Xl_InvalidateStateCache(xl());
        auto trivial = Xlate::Trivial();
        const RECTL destination = {0, 0, width, height};
        EXPECT_EQ(Gfx_SendBitmapImage(pdev(), &bitmap.surface, {width, height}, {0, 0},
                                      &destination, trivial->Object(), nullptr, plainCopy),
                  1);
        std::vector<XldImage> images = Images();
        if (images.size() != 1) return {};
        *modes = images[0].compressModes;
        return images[0];
    }
};

// JPEG is lossy: the printer's pixels stay within a stated error of the source's.
TEST_F(JpegOutput, APlainCopyGoesOutAsJpegWithinItsError) {
    constexpr LONG kWidth = 96, kHeight = 64;
    const ByteList bgr = Photo24(kWidth, kHeight);
    std::vector<int> modes;
    XldImage image = Send(bgr, kWidth, kHeight, TRUE, &modes);
    EXPECT_EQ(modes, (std::vector<int>{xlcompress::Jpeg}));
    ASSERT_EQ(image.pixels.size(), bgr.size());
    int worst = 0;
    double sum = 0;
    for (size_t p = 0; p < bgr.size(); p += 3)
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int{image.pixels[p + c]} - int{bgr[p + 2 - c]});
            worst = std::max(worst, d);
            sum += d;
        }
    EXPECT_LE(worst, 16) << "quality 83 of smooth gradients";
    EXPECT_LE(sum / static_cast<double>(bgr.size()), 2.0);

    // Below 1024 raw bytes, or not a plain copy: no JPEG. A flat row of 341 pixels (1023
    // bytes) would shrink well enough; one of 342 (1026 bytes) does.
    Send(Photo24(10, 10), 10, 10, TRUE, &modes);
    EXPECT_EQ(modes, (std::vector<int>{xlcompress::None}));
    Send(ByteList(341 * 3, 0x80), 341, 1, TRUE, &modes);
    EXPECT_EQ(modes, (std::vector<int>{xlcompress::None}));
    Send(ByteList(342 * 3, 0x80), 342, 1, TRUE, &modes);
    EXPECT_EQ(modes, (std::vector<int>{xlcompress::Jpeg}));
    Send(bgr, kWidth, kHeight, FALSE, &modes);
    EXPECT_EQ(modes, (std::vector<int>{xlcompress::None}));
}

TEST_F(JpegOutput, NoiseThatJpegCannotShrinkGoesOutRawAndExact) {
    // Just above the smallest JPEG image, one row that JPEG pads to whole 16-row blocks.
    constexpr LONG kWidth = 342, kHeight = 1;
    ByteList noise(kWidth * kHeight * 3);
    unsigned state = 12345;
    for (BYTE& b : noise)
        b = static_cast<BYTE>((state = state * 1103515245 + 12345) >> 16);
    std::vector<int> modes;
    XldImage image = Send(noise, kWidth, kHeight, TRUE, &modes);
    EXPECT_EQ(modes, (std::vector<int>{xlcompress::None}));
    ByteList rgb = noise;
    for (size_t p = 0; p < rgb.size(); p += 3)
        std::swap(rgb[p], rgb[p + 2]);
    EXPECT_EQ(image.pixels, rgb);
}

// A library error (here a full disk under the staging file) leaves the attempt and leaves the
// pixels as they were, so the image can still go out without JPEG.
TEST_F(JpegOutput, ALibraryErrorEndsOnlyTheAttempt) {
    SpoolTempFile* file = &pdev()->imageSpool->file;
    ByteList pixels = Photo24(256, 128);
    const ByteList before = pixels;
    BYTE result = 1;
    DWORD size = static_cast<DWORD>(pixels.size());
    {
        FileSizeLimit full(1000);
        EXPECT_EQ(Gfx_JpegCompressBand(file, kImageRgb, 256, 128, &result, &size, pixels.data()),
                  kJpegLibraryFailed);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(size, before.size());
    EXPECT_EQ(pixels, before);
    // The next attempt starts afresh.
    EXPECT_EQ(Gfx_JpegCompressBand(file, kImageRgb, 256, 128, &result, &size, pixels.data()),
              kJpegDone);
    EXPECT_EQ(result, kJpegSent);
}

TEST(Resampler, WeightsAndOutputSizes) {
    const std::vector<ResampleWeight> w = Rsm_BuildWeights(5, 2);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ((std::vector<int>{w[0].first, w[0].firstWeight, w[0].last, w[0].lastWeight}),
              (std::vector<int>{0, 256, 2, 128}));
    EXPECT_EQ((std::vector<int>{w[1].first, w[1].firstWeight, w[1].last, w[1].lastWeight}),
              (std::vector<int>{2, 128, 4, 256}));

    struct Case {
        LONG device, target;
        DWORD source, destination, expected;
    };
    const Case cases[] = {
        {600, 300, 2400, 400, 200},  // destination x target / device
        {600, 600, 3000, 100, 215},  // at most 14 source pixels an output pixel
        {600, 300, 100, 400, 100},   // never more than the source
        {600, 1, 50, 10, 4},         // at least 1, then the 14-pixel bound
    };
    for (const Case& c : cases) {
        Resampler* r = Rsm_Create();
        ASSERT_EQ(Rsm_Init(r, kResampleReady, c.device, c.device, c.target), 1);
        DWORD width = 0, height = 0;
        ASSERT_EQ(Rsm_OutputSize(r, c.source, 1, c.destination, 1, &width, &height), 1);
        EXPECT_EQ(width, c.expected) << c.source << " into " << c.destination;
        Rsm_Free(r);
    }
}

TEST(Resampler, RowsAreWeighedAcrossTheSharedRow) {
    // 5 x 5 rows of one grey level each (0, 10, 20, 30, 40) reduced to 2 x 2: the middle row
    // counts half for each output row. (0 + 2560 + 2560 + 320) / 640 = 8; (2560 + 7680 + 10240
    // + 320) / 640 = 32.
    Resampler* r = Rsm_Create();
    ASSERT_EQ(Rsm_Init(r, kResampleReady, 600, 600, 300), 1);
    ASSERT_EQ(Rsm_Prepare(r, 5, 5, 2, 2), 1);
    std::vector<int> outputs;
    for (int y = 0; y < 5; ++y) {
        const ByteList row(15, static_cast<BYTE>(y * 10));
        const int ready = Rsm_FeedRow(r, row.data(), 15, 5, 24);
        ASSERT_GE(ready, 0);
        if (ready == 0) continue;
        ASSERT_EQ(ready, 6);
        ByteList out(6);
        Rsm_GetRow(r, out.data(), 6);
        EXPECT_EQ(ByteList(6, out[0]), out);
        outputs.push_back(out[0]);
    }
    EXPECT_EQ(outputs, (std::vector<int>{8, 32}));
    Rsm_Free(r);
}

TEST_F(BltTest, DeepBitmapsAreReducedToTheTargetResolution) {
    ASSERT_EQ(Rdr_DmaSetValueV(pdev()->settings, pdev()->printerData, 21, kDdmInt16, 2, 600), 0);
    ASSERT_EQ(Rdr_DmaSetValueV(pdev()->settings, pdev()->printerData, 1302, kDdmFlag32, 4, 1), 0);
    ASSERT_EQ(Rdr_DmaSetValueV(pdev()->settings, pdev()->printerData, 350, kDdmUint16, 2, 300), 0);
    ASSERT_EQ(Rdr_GetSettingInt(pdev(), 20), 600);
    ASSERT_EQ(Rdr_GetSettingInt(pdev(), 21), 600);
    ASSERT_EQ(Rdr_GetSettingInt(pdev(), 1302), 1);
    ASSERT_EQ(Rdr_GetSettingInt(pdev(), 350), 300);
    // 40 x 40 pixels of 2 x 2 blocks drawn 20 x 20 at 600 dpi: 10 x 10 pixels at 300 dpi, each
    // the mean of a 4 x 4 block.
    ByteList rows;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                rows.push_back(static_cast<BYTE>((x / 2 % 2) * 200 + c));
    TestBitmap bitmap(BMF_24BPP, 40, 40, 120, false, rows);
    auto trivial = Xlate::Trivial();
    RECTL destination{0, 0, 20, 20};
    RECTL from{0, 0, 40, 40};
    POINTL point{0, 0};
    ASSERT_EQ(Gfx_StretchBltRopWork(&surface_, &bitmap.surface, nullptr, nullptr, trivial->Object(),
                                    &destination, &from, &point, nullptr, nullptr, nullptr, 0xCCCC),
              TRUE);
    std::vector<XldImage> images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 10);
    EXPECT_EQ(images[0].height, 10);
    ASSERT_EQ(images[0].pixels.size(), 300u);
    // Red, green, blue of the mean: (0 + 0 + 200 + 200) / 4 plus the channel's offset.
    EXPECT_EQ((ByteList{images[0].pixels[0], images[0].pixels[1], images[0].pixels[2]}),
              (ByteList{102, 101, 100}));
}

// Queued images go out from the head, in the order they were drawn, red and blue exchanged, and
// leave the queue empty.
TEST_F(ImageOutput, QueuedImagesAreSentInDrawingOrder) {
    for (BYTE level : {BYTE{10}, BYTE{20}}) {
        const BYTE bgr[6] = {level, 2, 3, 4, 5, 6};
        ASSERT_EQ(QueueTwoPixelImage(pdev()->imageQueue, bgr, RECTL{10, 10, 14, 12}), 0);
    }
    ASSERT_EQ(Gfx_SendQueuedImages(pdev()), 1);
    EXPECT_EQ(pdev()->imageQueue->count, 0);
    std::vector<XldImage> images = Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].pixels, (ByteList{3, 2, 10, 6, 5, 4}));
    EXPECT_EQ(images[1].pixels, (ByteList{3, 2, 20, 6, 5, 4}));
}

// The lines from the first that starts with `name`, or "".
std::string LineOf(const Lines& lines, const char* name) {
    for (const std::string& l : lines)
        if (l.find(name) == 0) return l;
    return "";
}
size_t IndexOf(const Lines& lines, const char* name, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(name) == 0) return i;
    return lines.size();
}

// In the colour engine's batch mode an RGB image waits in the queue with a copy of its clip
// (the clip object is gone by the flush; a blt without one is unclipped) and nothing is written
// until the flush sends the queue, in drawing order, each image as a source copy under its clip.
TEST_F(ImageOutput, BatchModeImagesWaitForTheFlushWithTheirClips) {
    pdev()->colourEngine->imageSteps |= kStepOutsideEngine;
    ASSERT_EQ(Clr_ImageQueueMode(pdev()->colourEngine), kImagesQueued);
    auto trivial = Xlate::Trivial();
    auto rectangle = Clip::Rectangle(RECTL{0, 0, 50, 50});
    auto outline = Clip::FromRectangles({RECTL{30, 30, 31, 31}, RECTL{32, 30, 33, 31}},
                                        RECTL{0, 0, 1000, 1000});
    struct Drawn {
        BYTE level;
        CLIPOBJ* clip;
        RECTL destination;
    };
    const Drawn drawn[] = {{10, nullptr, {10, 10, 12, 11}},
                           {20, rectangle->Object(), {20, 20, 22, 21}},
                           {30, outline->Object(), {30, 30, 33, 31}}};
    for (const Drawn& d : drawn) {
        TestBitmap bitmap(BMF_24BPP, 2, 1, 8, false, {d.level, 2, 3, 4, 5, 6, 0, 0});
        ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &bitmap.surface, {2, 1}, {0, 0}, &d.destination,
                                      trivial->Object(), d.clip, TRUE),
                  1)
            << int{d.level};
    }
    outline.reset();
    EXPECT_EQ(TakeBytes(), ByteList{});
    EXPECT_EQ(pdev()->imageQueue->count, 3);

    ASSERT_EQ(Gfx_FlushImages(pdev(), 1), 0);
    EXPECT_EQ(pdev()->imageQueue->count, 0);
    Lines lines;
    std::vector<XldImage> images = Images(&lines);
    ASSERT_EQ(images.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(images[i].pixels, (ByteList{3, 2, drawn[i].level, 6, 5, 4})) << i;
    const size_t first = IndexOf(lines, "BeginImage");
    EXPECT_EQ(LineOf(lines, "SetROP"), "SetROP ROP3:ubyte=204");
    EXPECT_LT(IndexOf(lines, "SetROP"), first);
    EXPECT_LT(IndexOf(lines, "SetClipToPage"), first);
    const size_t third = IndexOf(lines, "BeginImage", IndexOf(lines, "BeginImage", first + 1) + 1);
    ASSERT_LT(third, lines.size());
    const size_t outlineClip = IndexOf(lines, "SetClipReplace", first);
    EXPECT_LT(IndexOf(lines, "EndImage", IndexOf(lines, "EndImage") + 1), outlineClip);
    EXPECT_LT(outlineClip, third) << "the third image is clipped to its copied outline";
}

TEST(ImageTurn, RowsBecomeColumnsAQuarterClockwise) {
    BandBuffer buffer{};
    // 3 x 2 of 8 bits: output row i is source column i, the bottom row first.
    const ByteList eight = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(Gfx_RotateImage90(&buffer, eight.data(), 3, 2, 8), 1);
    EXPECT_EQ(ByteList(buffer.data, buffer.data + 6), (ByteList{4, 1, 5, 2, 6, 3}));
    // 2 x 1 of 24 bits: whole pixels move.
    const ByteList deep = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(Gfx_RotateImage90(&buffer, deep.data(), 2, 1, 24), 1);
    EXPECT_EQ(ByteList(buffer.data, buffer.data + 6), (ByteList{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(buffer.size, 6u) << "a smaller image reuses the buffer";
    EXPECT_EQ(Gfx_RotateImage90(&buffer, deep.data(), 8, 1, 1), 0) << "1 bit is not turned";
    EXPECT_EQ(Gfx_RotateImage90(&buffer, deep.data(), 2, 1, 4), 0);
    delete[] buffer.data;
}

TEST_F(ImageOutput, ALargeImageOnATurnedPageGoesOutTurnedBetweenTwoRotations) {
    pdev()->imageRotation = 1;
    constexpr LONG kWidth = 66, kHeight = 65;
    ByteList rows;
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x)
            rows.insert(rows.end(), {static_cast<BYTE>(x), static_cast<BYTE>(y), 7});
    TestBitmap bitmap(BMF_24BPP, kWidth, kHeight, kWidth * 3, false, rows);
    auto trivial = Xlate::Trivial();
    const RECTL destination = {100, 200, 100 + kWidth, 200 + kHeight};
    ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &bitmap.surface, {kWidth, kHeight}, {0, 0}, &destination,
                                  trivial->Object(), nullptr, TRUE),
              1);
    Lines lines;
    std::vector<XldImage> images = Images(&lines);
    ASSERT_EQ(images.size(), 1u);
    const size_t turn = IndexOf(lines, "SetPageRotation");
    const size_t begin = IndexOf(lines, "BeginImage");
    const size_t end = IndexOf(lines, "EndImage");
    const size_t back = IndexOf(lines, "SetPageRotation", end);
    ASSERT_LT(back, lines.size());
    EXPECT_LT(turn, begin);
    EXPECT_NE(lines[turn].find("90"), std::string::npos) << lines[turn];
    EXPECT_NE(lines[back].find("270"), std::string::npos) << lines[back];
    EXPECT_NE(lines[begin].find("DestinationSize:uint16_xy=(65,66)"), std::string::npos)
        << lines[begin];
    EXPECT_NE(LineOf(lines, "SetCursor").find("(-265,100)"), std::string::npos)
        << LineOf(lines, "SetCursor");
    ASSERT_EQ(images[0].width, kHeight);
    ASSERT_EQ(images[0].height, kWidth);
    // Output row i, pixel p: source column i of source row height - 1 - p (red, green, blue).
    for (LONG i : {0, 17, kWidth - 1})
        for (LONG p : {0, 30, kHeight - 1}) {
            const size_t at = (static_cast<size_t>(i) * kHeight + static_cast<size_t>(p)) * 3;
            EXPECT_EQ(images[0].pixels[at + 2], static_cast<BYTE>(i)) << i << "," << p;
            EXPECT_EQ(images[0].pixels[at + 1], static_cast<BYTE>(kHeight - 1 - p))
                << i << "," << p;
        }

    // 64 pixels a side, or 1 bit a pixel, go out as they are. Each image is read back alone,
    // so its colour space must be in its own bytes.
    Xl_InvalidateStateCache(xl());
    TestBitmap narrow(BMF_24BPP, 64, 200, 64 * 3, false, ByteList(64 * 3 * 200, 9));
    const RECTL d2 = {0, 0, 64, 200};
    ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &narrow.surface, {64, 200}, {0, 0}, &d2,
                                  trivial->Object(), nullptr, TRUE),
              1);
    Images(&lines);
    EXPECT_EQ(IndexOf(lines, "SetPageRotation"), lines.size());
    auto mono = Xlate::Table({0, 0xFFFFFF});
    Xl_InvalidateStateCache(xl());
    TestBitmap bits(BMF_1BPP, 100, 100, 16, false, ByteList(16 * 100, 0x55));
    const RECTL d3 = {0, 0, 100, 100};
    ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &bits.surface, {100, 100}, {0, 0}, &d3, mono->Object(),
                                  nullptr, TRUE),
              1);
    Images(&lines);
    EXPECT_EQ(IndexOf(lines, "SetPageRotation"), lines.size());
}

TEST_F(BltTest, BlackAndWhiteSourcesOfTheMonoRopsGoOutAsOneBitImages) {
    // 9 x 2 pixels of 24 bits: black and white only.
    ByteList rows;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) {
            const BYTE v = (x + y) % 3 == 0 ? 0xFF : 0x00;
            rows.insert(rows.end(), {v, v, v});
        }
    const LONG stride = 28;
    ByteList padded;
    for (int y = 0; y < 2; ++y) {
        padded.insert(padded.end(), rows.begin() + y * 27, rows.begin() + (y + 1) * 27);
        padded.push_back(0);
    }
    TestBitmap bitmap(BMF_24BPP, 9, 2, stride, false, padded);
    auto trivial = Xlate::Trivial();
    Brush solid(0x000000);
    ASSERT_EQ(Blt(&bitmap.surface, nullptr, {10, 10, 19, 12}, {0, 0}, solid.Object(), 0xB8B8,
                  trivial->Object()),
              TRUE);
    Lines lines;
    std::vector<XldImage> images = Images(&lines);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].colorMapping, 1);
    EXPECT_EQ(images[0].bitsPerComponent, 1);
    // White is 1: x = 0, 3, 6 in row 0 and 2, 5, 8 in row 1.
    EXPECT_EQ(images[0].pixels, (ByteList{0b10010010, 0b00000000, 0b00100100, 0b10000000}));
    size_t palette = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("SetColorSpace") == 0 &&
            lines[i].find("PaletteData") != std::string::npos)
            palette = i;
    ASSERT_LT(palette, lines.size());
    EXPECT_NE(lines[palette].find("ColorSpace:ubyte=2"), std::string::npos) << lines[palette];
    EXPECT_NE(lines[palette].find("PaletteData:ubyte_array=[0,0,0,255,255,255]"), std::string::npos)
        << lines[palette];
    // The palette, then the cursor and the image.
    EXPECT_LT(palette, IndexOf(lines, "SetCursor"));
    EXPECT_LT(IndexOf(lines, "SetCursor"), IndexOf(lines, "BeginImage"));

    // One mid-grey pixel, or a brush the driver realized, keeps the colour image.
    padded[3] = padded[4] = padded[5] = 0x80;
    TestBitmap grey(BMF_24BPP, 9, 2, stride, false, padded);
    ASSERT_EQ(Blt(&grey.surface, nullptr, {10, 10, 19, 12}, {0, 0}, solid.Object(), 0xE2E2,
                  trivial->Object()),
              TRUE);
    images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].components, 3);
    Brush pattern(0xFFFFFFFF);
    EXPECT_EQ(Gfx_IsMonoRopImage(&bitmap.surface, {9, 2}, {0, 0}, trivial->Object(),
                                 pattern.Object(), 0xB8),
              0);
    EXPECT_EQ(Gfx_IsMonoRopImage(&bitmap.surface, {9, 2}, {0, 0}, trivial->Object(), solid.Object(),
                                 0xCC),
              0);
}

TEST_F(ImageOutput, ABlackAndWhitePaletteIsGreyUnlessThePlainCopyKeepsItsColours) {
    auto table = Xlate::Table({0x000000, 0xFFFFFF});
    TestBitmap bits(BMF_1BPP, 8, 1, 4, false, {0xF0, 0, 0, 0});
    const RECTL d = {0, 0, 8, 1};
    for (BOOL plainCopy : {FALSE, TRUE}) {
        Xl_InvalidateStateCache(xl());
        ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &bits.surface, {8, 1}, {0, 0}, &d, table->Object(),
                                      nullptr, plainCopy),
                  1);
        std::vector<XldImage> images = Images();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].colorSpace, plainCopy ? kXlColorSpaceRgb : kXlColorSpaceGray)
            << plainCopy;
    }
}

// A blt that needs the destination where its mask is 0 is the engine's: it draws the pixels
// where the mask is 1 and hands them back through DrvCopyBits under a clip of those pixels.
BOOL WINAPI CopyBitsOfTheRenderer(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                  RECTL* destination, POINTL* from) {
    return Gfx_CopyBits(target, source, clip, xlate, destination, from);
}

TEST_F(BltTest, AMaskedBltIsTheEnginesAndComesBackAsAClippedImage) {
    HDEV device = plat::CreateEngineDevice();
    plat::SetEngineDevicePdev(device, pdev());
    plat::SetEngineDeviceCopyBits(device, CopyBitsOfTheRenderer);
    HSURF surface = EngCreateDeviceSurface(pdev(), SIZEL{1000, 1000}, BMF_24BPP);
    ASSERT_TRUE(EngAssociateSurface(surface, device, HOOK_BITBLT | HOOK_COPYBITS));
    surface_.hsurf = surface;
    surface_.hdev = device;
    surface_.sizlBitmap = {1000, 1000};
    TestBitmap bitmap(BMF_24BPP, 2, 1, 8, false, {10, 20, 30, 40, 50, 60, 0, 0});
    auto mask = plat::gdi::Bitmap::FromRows(2, BMF_1BPP, {{0x80}});
    auto trivial = Xlate::Trivial();
    RECTL d{100, 100, 102, 101};
    POINTL from{0, 0}, maskAt{0, 0};
    ASSERT_EQ(
        Gfx_StretchBltRopWork(&surface_, &bitmap.surface, mask->Object(), nullptr,
                              trivial->Object(), &d, &d, &from, &maskAt, nullptr, nullptr, 0xAACC),
        TRUE);
    Lines lines;
    std::vector<XldImage> images = Images(&lines);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, (ByteList{30, 20, 10, 255, 255, 255}));
    EXPECT_LT(IndexOf(lines, "SetClip"), IndexOf(lines, "BeginImage"))
        << "the pixel the mask keeps is clipped out";

    // Stretched twice each way, the mask stretches with its source: the first source pixel
    // covers the left two columns of both rows, the kept one is clipped out; mirrored, the
    // same pixel lands on the right.
    struct Case {
        RECTL destination;
        ByteList row;
    };
    const Case cases[] = {
        {{100, 100, 104, 102}, {30, 20, 10, 30, 20, 10, 255, 255, 255, 255, 255, 255}},
        {{104, 100, 100, 102}, {255, 255, 255, 255, 255, 255, 30, 20, 10, 30, 20, 10}},
    };
    for (const Case& c : cases) {
        Xl_InvalidateStateCache(xl());  // each image's colour space in its own bytes
        RECTL target = c.destination;
        ASSERT_EQ(Gfx_StretchBltRopWork(&surface_, &bitmap.surface, mask->Object(), nullptr,
                                        trivial->Object(), &target, &d, &from, &maskAt, nullptr,
                                        nullptr, 0xAACC),
                  TRUE);
        images = Images(&lines);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].width, 4);
        EXPECT_EQ(images[0].height, 2);
        ByteList both = c.row;
        both.insert(both.end(), c.row.begin(), c.row.end());
        EXPECT_EQ(images[0].pixels, both) << c.destination.left;
        EXPECT_LT(IndexOf(lines, "SetClip"), IndexOf(lines, "BeginImage"));
    }
    EngDeleteSurface(surface);
    plat::DeleteEngineDevice(device);
}

// On a monochrome page an 8-bit image is grey indexes into a grey palette; a plain copy of it
// goes out as JPEG of the grey the indexes stand for.
TEST_F(JpegOutput, IndexesIntoAGreyPaletteGoAsJpegOfTheirGrey) {
    ASSERT_NO_FATAL_FAILURE(UseMonochromePage());

    constexpr LONG kWidth = 64, kHeight = 32;
    ByteList indexes;
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x)
            indexes.push_back(static_cast<BYTE>((x + y) * 255 / (kWidth + kHeight)));
    TestBitmap bitmap(BMF_8BPP, kWidth, kHeight, kWidth, false, indexes);
    std::vector<ULONG> greys(256);
    for (ULONG i = 0; i < 256; ++i)
        greys[i] = i << 16 | i << 8 | i;
    auto table = Xlate::Table(greys);
    const RECTL destination = {0, 0, kWidth, kHeight};
    ASSERT_EQ(Clr_PrepareImage(pdev()->colourEngine, pdev()->imageQueue, pdev()->settings, nullptr,
                               kWidth, kHeight, 8, kImageClassBlt, 0xCC, kImageIndexed),
              0);
    ASSERT_EQ(Gfx_SendBitmapImage(pdev(), &bitmap.surface, {kWidth, kHeight}, {0, 0}, &destination,
                                  table->Object(), nullptr, TRUE),
              1);
    std::vector<XldImage> images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].compressModes, (std::vector<int>{xlcompress::Jpeg}));
    EXPECT_EQ(images[0].colorMapping, 0) << "direct grey";
    EXPECT_EQ(images[0].colorSpace, kXlColorSpaceGray);
    ASSERT_EQ(images[0].pixels.size(), indexes.size());
    int worst = 0;
    for (size_t i = 0; i < indexes.size(); ++i)
        worst = std::max(worst, std::abs(int{images[0].pixels[i]} - int{indexes[i]}));
    EXPECT_LE(worst, 16) << "quality 83 of a smooth ramp";
}

}  // namespace
