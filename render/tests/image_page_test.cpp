// The image page played by the driver host through vqrender's blt entries, as the printer sees
// it: every bitmap reaches the stream as an image, and the real PCL XL interpreter's raster shows
// each source pixel in the colour the page description gives it; so do a bitmap's mask and
// brush, and a photograph from a JPEG file. The reference colours are read
// from the description itself (Windows bitmap rules), not from the renderer.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "build_paths.h"
#include "driver_host.h"
#include "host_page_fixture.h"
#include "ppm_reader.h"
#include "render/xl/xl_vocabulary.h"
#include "setting_ids.h"
#include "tools/xldump/xl_decoder.h"

namespace {

constexpr int kDeviceDpi = 600;
constexpr int kRasterDpi = 100;
// The colour engine may move a colour by some levels; a wrong pixel moves far more.
constexpr int kChannelTolerance = 40;

struct Rgb {
    int r, g, b;
};

// The colour of pixel x of a row, as a Windows bitmap of the description holds it.
Rgb PixelOf(const plat::host::BitmapCall& b, int x, int y) {
    const std::vector<uint8_t>& row = b.rows.at(static_cast<size_t>(y));
    auto indexed = [&](int index) {
        const plat::host::Colour& c = b.palette.at(static_cast<size_t>(index));
        return Rgb{c.red, c.green, c.blue};
    };
    switch (b.bitsPerPixel) {
        case 1:
            return indexed(row[static_cast<size_t>(x / 8)] >> (7 - x % 8) & 1);
        case 4:
            return indexed(row[static_cast<size_t>(x / 2)] >> (x % 2 ? 0 : 4) & 0xF);
        case 8:
            return indexed(row[static_cast<size_t>(x)]);
        case 16: {
            // A little-endian word of 5-5-5, or 5-6-5: each channel scaled to 0..255.
            const int v = row[static_cast<size_t>(x) * 2] | row[static_cast<size_t>(x) * 2 + 1]
                                                                << 8;
            const int greenBits = b.masks565 ? 6 : 5;
            const int red = v >> (5 + greenBits) & 31, green = v >> 5 & ((1 << greenBits) - 1);
            return Rgb{red * 255 / 31, green * 255 / ((1 << greenBits) - 1), (v & 31) * 255 / 31};
        }
        default: {
            const size_t step = static_cast<size_t>(b.bitsPerPixel / 8);
            const uint8_t* p = row.data() + step * static_cast<size_t>(x);
            return Rgb{p[2], p[1], p[0]};
        }
    }
}

class ImagePage : public HostPageTest {
  protected:
    void SetUp() override {
        HostPageTest::SetUp();
        Set(setting::kNupCount, 1);  // one page a sheet
        LoadPages("image_page.txt");
    }
    std::vector<BYTE> Print() { return HostPageTest::Print(u"Image page"); }

    // The page as the real interpreter rasters it at kRasterDpi; false (with the test skipped
    // or failed) without one.
    bool Raster(const std::vector<BYTE>& bytes, const char* name, int* width, int* height,
                std::string* rgb) {
        const char* render = std::getenv("VQ_PCL_RENDER");
        if (!render || !*render) return false;
        std::string refusal;
        if (!RasterJob(render, bytes, Root(), std::string(name) + ".pxl",
                       std::string(name) + ".ppm", kRasterDpi, &refusal)) {
            ADD_FAILURE() << refusal;
            return false;
        }
        return ReadPpm(Root() + "/" + name + ".ppm", width, height, rgb);
    }
    // The raster's colour at a device pixel of the printable area.
    Rgb At(const std::string& rgb, int width, int x, int y) const {
        const int px = (report_.printableOffset.x + x) * kRasterDpi / kDeviceDpi;
        const int py = (report_.printableOffset.y + y) * kRasterDpi / kDeviceDpi;
        const size_t at =
            (static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 3;
        return Rgb{static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                   static_cast<unsigned char>(rgb[at + 2])};
    }
};

bool Near(Rgb got, Rgb want) {
    return std::abs(got.r - want.r) <= kChannelTolerance &&
           std::abs(got.g - want.g) <= kChannelTolerance &&
           std::abs(got.b - want.b) <= kChannelTolerance;
}

TEST_F(ImagePage, EveryBitmapIsAnImageThePrinterDrawsInItsColours) {
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    const std::string steps = Steps();
    EXPECT_EQ(steps.find("Blt answered 0"), std::string::npos) << steps;

    XldStream stream;
    XldError error;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
        << error.message << " at " << error.offset;
    std::vector<XldImage> images;
    ASSERT_EQ(Xld_DecodeImages(stream.operators, &images, &error), 0) << error.message;
    std::vector<const plat::host::BitmapCall*> bitmaps;
    for (const plat::host::DrawCall& call : pages_.pages.at(0).calls)
        if (const auto* b = std::get_if<plat::host::BitmapCall>(&call.call)) bitmaps.push_back(b);
    ASSERT_EQ(images.size(), bitmaps.size());
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].width, bitmaps[i]->width) << i;
        EXPECT_EQ(images[i].height, static_cast<int>(bitmaps[i]->rows.size())) << i;
    }

    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    std::string refusal;
    ASSERT_TRUE(RasterJob(render, bytes, Root(), "image.pxl", "printed.ppm", kRasterDpi, &refusal))
        << refusal;
    int width = 0, height = 0;
    std::string rgb;
    ASSERT_TRUE(ReadPpm(Root() + "/printed.ppm", &width, &height, &rgb));

    // The centre of each source pixel's cell on the raster.
    for (const plat::host::BitmapCall* b : bitmaps) {
        const int rows = static_cast<int>(b->rows.size());
        const double cellW = double(b->destination.right - b->destination.left) / b->width;
        const double cellH = double(b->destination.bottom - b->destination.top) / rows;
        int wrong = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < b->width; ++x) {
                const double dx =
                    report_.printableOffset.x + b->destination.left + (x + 0.5) * cellW;
                const double dy =
                    report_.printableOffset.y + b->destination.top + (y + 0.5) * cellH;
                const int px = static_cast<int>(dx * kRasterDpi / kDeviceDpi);
                const int py = static_cast<int>(dy * kRasterDpi / kDeviceDpi);
                ASSERT_LT(px, width);
                ASSERT_LT(py, height);
                const size_t at = (static_cast<size_t>(py) * width + px) * 3;
                const Rgb want = PixelOf(*b, x, y);
                const Rgb got{static_cast<unsigned char>(rgb[at]),
                              static_cast<unsigned char>(rgb[at + 1]),
                              static_cast<unsigned char>(rgb[at + 2])};
                if (std::abs(got.r - want.r) > kChannelTolerance ||
                    std::abs(got.g - want.g) > kChannelTolerance ||
                    std::abs(got.b - want.b) > kChannelTolerance)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << b->bitsPerPixel << " bits a pixel";
    }
}

// At the printer's own settings the images go out compressed as the model's default asks: the
// driver's lossless choice, delta row for the colour images and run length for grey ones, a
// block going raw only where compressing would not make it smaller; and the interpreter still
// draws them (the test above, at the same settings).
TEST_F(ImagePage, ThePrintersDefaultCompressesTheImages) {
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    XldStream stream;
    XldError error;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
        << error.message;
    std::map<double, int> modes;
    for (const XldOperator& op : stream.operators) {
        if (Xld_FormatOperator(op).rfind("ReadImage", 0) != 0) continue;
        const XldValue* mode = op.Find(xlattr::CompressMode);
        ++modes[mode ? mode->elements.at(0) : -1];
    }
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.count(-1), 0u);
    EXPECT_GT(modes[3], 0) << "no delta-row block; raw ones: " << modes[0];
}

// Every blt entry reaches the renderer's blt: a copy through DrvCopyBits is an image, a
// stretched blt with a black ROP4 through DrvStretchBltROP is one filled rectangle.
TEST_F(ImagePage, CopyBitsAndStretchBltRopDraw) {
    plat::host::ParseError error;
    ASSERT_TRUE(
        plat::host::ParsePageDescription("page\n"
                                         "bitmap 100 100 2 1 24 2 1 copybits rows "
                                         "0000ffff0000\n"
                                         "bitmap 600 600 1200 600 24 2 1 rop 0000 rows "
                                         "0000ffff0000\n",
                                         &pages_, &error))
        << error.Text();
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    const std::string steps = Steps();
    EXPECT_NE(steps.find("DrvCopyBits answered 1"), std::string::npos) << steps;
    EXPECT_NE(steps.find("DrvStretchBltROP answered 1"), std::string::npos) << steps;
    XldStream stream;
    XldError decodeError;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &decodeError), 0)
        << decodeError.message;
    std::vector<XldImage> images;
    ASSERT_EQ(Xld_DecodeImages(stream.operators, &images, &decodeError), 0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
    int rectangles = 0;
    for (const XldOperator& op : stream.operators)
        rectangles += Xld_FormatOperator(op).rfind("Rectangle ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(rectangles, 1);
}

// A bitmap of `width` x `height` 24-bit pixels of one colour (blue, green, red in the row).
std::string SolidRows(int width, int height, const char* bgr) {
    std::string row;
    for (int x = 0; x < width; ++x)
        row += bgr;
    std::string rows;
    for (int y = 0; y < height; ++y)
        rows += " " + row;
    return rows;
}

// What only a mask or a brush decides, as the printer draws it over a blue field: a mask keeps
// the field where its bits are 0 (the blt comes back from the engine through DrvCopyBits),
// also when it is stretched with its source (DrvStretchBltROP, the engine's stretching blt),
// and a black-and-white source of ROP 0xB8 shows the brush where it is black and the field
// where it is white (it goes out as a 1-bit image).
TEST_F(ImagePage, MasksAndBrushesOfBitmapLinesReachThePrinter) {
    constexpr int kSide = 120;  // device pixels, unscaled: 20 raster pixels at 100 dpi
    // The left 60 pixels of each mask row are 1: 7 bytes of ff, f0, then 7 bytes of 00.
    std::string mask;
    for (int y = 0; y < kSide; ++y)
        mask += " " + std::string(14, 'f') + "f0" + std::string(14, '0');
    std::string twoTone;  // white left half, black right half
    for (int y = 0; y < kSide; ++y) {
        std::string row;
        for (int x = 0; x < kSide; ++x)
            row += x < kSide / 2 ? "ffffff" : "000000";
        twoTone += " " + row;
    }
    // 12 x 12 source pixels drawn 240 x 240: each is 20 device pixels; the left 6 columns of
    // the mask are 1.
    constexpr int kSmall = 12;
    std::string smallMask;
    for (int y = 0; y < kSmall; ++y)
        smallMask += " fc00";
    const std::string description =
        "page\n"
        "fill #2040d0 M 500 500 L 1900 500 L 1900 900 L 500 900 Z\n"
        "bitmap 600 600 120 120 24 120 120 rop AACC mask" +
        mask + " rows" + SolidRows(kSide, kSide, "0000ff") + "\n" +
        "bitmap 1000 600 120 120 24 120 120 rop B8B8 brush #00a000 rows" + twoTone + "\n" +
        "bitmap 1400 600 240 240 24 12 12 rop AACC mask" + smallMask + " rows" +
        SolidRows(kSmall, kSmall, "0000ff") + "\n";
    plat::host::ParseError error;
    ASSERT_TRUE(plat::host::ParsePageDescription(description, &pages_, &error)) << error.Text();
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    const std::string steps = Steps();
    EXPECT_EQ(Refusals(), "") << steps;
    EXPECT_NE(steps.find("DrvStretchBltROP answered 1"), std::string::npos) << steps;
    int width = 0, height = 0;
    std::string rgb;
    if (!Raster(bytes, "masks", &width, &height, &rgb)) {
        if (HasFailure()) return;
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    }
    const Rgb red{255, 0, 0}, blue{0x20, 0x40, 0xd0}, green{0, 0xa0, 0};
    struct Probe {
        int x, y;
        Rgb want;
        const char* what;
    };
    const Probe probes[] = {
        {630, 660, red, "mask 1: the source"},
        {690, 660, blue, "mask 0: the field stays"},
        {1030, 660, blue, "white source under 0xB8: the field"},
        {1090, 660, green, "black source under 0xB8: the brush"},
        {1430, 660, red, "stretched mask 1: the source"},
        {1490, 800, red, "stretched mask 1, near its last column and row"},
        {1550, 660, blue, "stretched mask 0: the field stays"},
        {1700, 660, blue, "beside the stretched blt: the field"},
    };
    for (const Probe& p : probes) {
        const Rgb got = At(rgb, width, p.x, p.y);
        EXPECT_TRUE(Near(got, p.want)) << p.what << ": " << got.r << "," << got.g << "," << got.b;
    }
}

// A photograph as an application has it: a real JPEG file, made here by libjpeg from a scene of
// smooth light with fine grain, and decoded by libjpeg into the pixels the bitmap line carries.
std::vector<uint8_t> PhotographFromJpeg(int width, int height) {
    std::vector<uint8_t> scene(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    unsigned grain = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245 + 12345;
            const int g = static_cast<int>(grain >> 29) - 4;
            uint8_t* p = &scene[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                 static_cast<size_t>(x)) *
                                3];
            p[0] = static_cast<uint8_t>(std::clamp(60 + x * 150 / width + g, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(40 + y * 170 / height + g, 0, 255));
            p[2] = static_cast<uint8_t>(
                std::clamp(200 - (x + y) * 120 / (width + height) + g, 0, 255));
        }
    unsigned char* file = nullptr;
    unsigned long fileSize = 0;
    jpeg_compress_struct c{};
    jpeg_error_mgr cErrors{};
    c.err = jpeg_std_error(&cErrors);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &file, &fileSize);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            &scene[static_cast<size_t>(c.next_scanline) * static_cast<size_t>(width) * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);

    std::vector<uint8_t> rgb(scene.size());
    jpeg_decompress_struct d{};
    jpeg_error_mgr dErrors{};
    d.err = jpeg_std_error(&dErrors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file, fileSize);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row =
            &rgb[static_cast<size_t>(d.output_scanline) * static_cast<size_t>(width) * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::free(file);
    return rgb;  // red, green, blue
}

// The photograph prints through the JPEG path of the image output, and the printer's raster
// shows each of its pixels within the error of two JPEG generations.
TEST_F(ImagePage, APhotographFromAJpegFilePrintsThroughTheJpegPath) {
    constexpr int kWidth = 48, kHeight = 32;
    constexpr int kPhotoTolerance = 48;
    const std::vector<uint8_t> rgb = PhotographFromJpeg(kWidth, kHeight);
    std::string rows;
    char hex[8];
    for (int y = 0; y < kHeight; ++y) {
        rows += " ";
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", p[2], p[1], p[0]);  // blue first
            rows += hex;
        }
    }
    Set(setting::kImageCompression, 2);  // JPEG
    plat::host::ParseError error;
    ASSERT_TRUE(plat::host::ParsePageDescription(
        "page\nbitmap 600 600 1440 960 24 48 32 rows" + rows + "\n", &pages_, &error))
        << error.Text();
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    XldStream stream;
    XldError decodeError;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &decodeError), 0)
        << decodeError.message;
    std::vector<XldImage> images;
    ASSERT_EQ(Xld_DecodeImages(stream.operators, &images, &decodeError), 0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].compressModes, (std::vector<int>{xlcompress::Jpeg}));

    int width = 0, height = 0;
    std::string raster;
    if (!Raster(bytes, "photo", &width, &height, &raster)) {
        if (HasFailure()) return;
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    }
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3];
            const Rgb got = At(raster, width, 600 + x * 30 + 15, 600 + y * 30 + 15);
            if (std::abs(got.r - p[0]) > kPhotoTolerance ||
                std::abs(got.g - p[1]) > kPhotoTolerance ||
                std::abs(got.b - p[2]) > kPhotoTolerance)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// A landscape page on a sheet fed portrait (the stapler's feed position 0x0101) turns large
// images a quarter: the image goes out 80 pixels high and 70 wide between SetPageRotation 90 and
// 270, and the printer draws each source pixel where the landscape page has it. The reference
// is the description's own colours placed as PCL XL lays a landscape page on its sheet: the
// page's x runs up the sheet from its bottom edge, its y to the right.
TEST_F(ImagePage, ATurnedImageOnALandscapePageLandsWhereThePageHasIt) {
    constexpr int kWidth = 80, kHeight = 70, kCell = 30;  // device pixels a source pixel
    constexpr int kLeft = 600, kTop = 300;
    Set(setting::kOrientation, 2);  // landscape
    Set(setting::kStapleDevicePosition, 0x0101);
    // Red grows to the right, green downwards: a mirrored or transposed image is far off.
    std::string rows;
    char hex[8];
    for (int y = 0; y < kHeight; ++y) {
        rows += " ";
        for (int x = 0; x < kWidth; ++x) {
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", 40, 30 + y * 3, 20 + x * 2);
            rows += hex;
        }
    }
    plat::host::ParseError error;
    ASSERT_TRUE(plat::host::ParsePageDescription(
        "page\nbitmap " + std::to_string(kLeft) + " " + std::to_string(kTop) + " " +
            std::to_string(kWidth * kCell) + " " + std::to_string(kHeight * kCell) +
            " 24 80 70 rows" + rows + "\n",
        &pages_, &error))
        << error.Text();
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    XldStream stream;
    XldError decodeError;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &decodeError), 0)
        << decodeError.message;
    const std::vector<std::string> lines = Xld_FormatOperators(stream.operators);
    auto at = [&lines](const std::string& start, size_t from = 0) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return i;
        return lines.size();
    };
    const size_t begin = at("BeginImage");
    ASSERT_LT(begin, lines.size());
    EXPECT_NE(lines[begin].find("SourceWidth:uint16=70 SourceHeight:uint16=80"), std::string::npos)
        << lines[begin];
    ASSERT_GE(begin, 4u);
    EXPECT_LT(at("SetPageRotation PageAngle:sint16=90", begin - 4), begin) << "turned in";
    EXPECT_LT(at("SetPageRotation PageAngle:sint16=270", begin), lines.size()) << "and back";

    int width = 0, height = 0;
    std::string raster;
    if (!Raster(bytes, "turned", &width, &height, &raster)) {
        if (HasFailure()) return;
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    }
    ASSERT_LT(width, height) << "the sheet is portrait";
    const double sheetLength = double(height) * kDeviceDpi / kRasterDpi;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double pageX = report_.printableOffset.x + kLeft + (x + 0.5) * kCell;
            const double pageY = report_.printableOffset.y + kTop + (y + 0.5) * kCell;
            const int px = static_cast<int>(pageY * kRasterDpi / kDeviceDpi);
            const int py = static_cast<int>((sheetLength - pageX) * kRasterDpi / kDeviceDpi);
            ASSERT_TRUE(px >= 0 && px < width && py >= 0 && py < height) << x << "," << y;
            const size_t i = (static_cast<size_t>(py) * width + px) * 3;
            const Rgb got{static_cast<unsigned char>(raster[i]),
                          static_cast<unsigned char>(raster[i + 1]),
                          static_cast<unsigned char>(raster[i + 2])};
            if (!Near(got, Rgb{20 + x * 2, 30 + y * 3, 40})) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "of " << kWidth * kHeight << " source pixels";
}

}  // namespace
