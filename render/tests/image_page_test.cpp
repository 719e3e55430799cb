// The image page played by the driver host through vqrender's blt entries, as the printer sees
// it: every bitmap reaches the stream as an image, and the real PCL XL interpreter's raster shows
// each source pixel in the colour the page description gives it. The reference colours are read
// from the description itself (Windows bitmap rules), not from the renderer.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "build_paths.h"
#include "driver_host.h"
#include "host_page_fixture.h"
#include "ppm_reader.h"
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
};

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
    const std::string job = Root() + "/image.pxl";
    std::ofstream(job, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string("\"") + render + "\" \"" + job + "\" \"" + Root() +
                                "/printed.ppm\" " + std::to_string(kRasterDpi) + " ppmraw 2>\"" +
                                Root() + "/report.txt\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(Root() + "/report.txt");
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

}  // namespace
