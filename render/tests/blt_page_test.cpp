// Black and white fills of blts on a colour page, played through the driver host and rastered
// by the real PCL XL interpreter: the grey brush they set still paints once the colour space
// that follows is RGB.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_page_fixture.h"
#include "ppm_reader.h"
#include "setting_ids.h"

namespace {

// Page coordinates are in device dots; at these two resolutions six dots make one raster pixel.
constexpr int kDeviceDpi = 600;
constexpr int kRasterDpi = 100;
// Allowed difference per colour channel: the field's blue of 208 passes from 168 to 248.
constexpr int kTolerance = 40;

class BltPage : public HostPageTest {
  protected:
    // One page per sheet, since the probes assume that page coordinates reach the raster without
    // N-up scaling.
    void SetUp() override {
        HostPageTest::SetUp();
        Set(setting::kNupCount, 1);
    }
};

TEST_F(BltPage, BlackAndWhiteFillsPaintOverAColourField) {
    // A blue field; a black fill unscaled (DrvBitBlt) and a white one stretched
    // (DrvStretchBltROP) over it.
    std::string rows;
    // Each row is 720 hex digits, or 360 bytes: 120 pixels of 24 bits, all zero.
    for (int y = 0; y < 120; ++y)
        rows += " " + std::string(720, '0');
    plat::host::ParseError error;
    // Both bitmaps lie inside the blue field. The second one's source bits are zero too, so white
    // can only come from rop FFFF, not from copying the source.
    ASSERT_TRUE(plat::host::ParsePageDescription(
        "page\n"
        "fill #2040d0 M 500 500 L 1700 500 L 1700 900 L 500 900 Z\n"
        "bitmap 600 600 120 120 24 120 120 rop 0000 rows" +
            rows +
            "\n"
            "bitmap 1000 600 240 240 24 2 1 rop FFFF rows 000000000000\n",
        &pages_, &error))
        << error.Text();
    const std::vector<BYTE> bytes = Print(u"Fills");
    ASSERT_FALSE(bytes.empty());
    const std::string steps = Steps();
    // Checked before the interpreter is looked for, so the entry points taken are verified even
    // where the raster part is skipped.
    EXPECT_NE(steps.find("DrvBitBlt answered 1"), std::string::npos) << steps;
    EXPECT_NE(steps.find("DrvStretchBltROP answered 1"), std::string::npos) << steps;

    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    std::string refusal;
    ASSERT_TRUE(RasterJob(render, bytes, Root(), "fills.pxl", "fills.ppm", kRasterDpi, &refusal))
        << refusal;
    int width = 0, height = 0;
    std::string rgb;
    ASSERT_TRUE(ReadPpm(Root() + "/fills.ppm", &width, &height, &rgb));
    struct Probe {
        int x, y, r, g, b;
        const char* what;
    };
    // The first two probes are the centres of the fills, 600 + 120 / 2 = 660 and 1000 + 240 / 2 =
    // 1120, well away from edges. The third lies right of the white fill, which ends at x = 1240.
    const Probe probes[] = {
        {660, 660, 0, 0, 0, "the black fill"},
        {1120, 720, 255, 255, 255, "the white fill"},
        {1500, 700, 0x20, 0x40, 0xd0, "the field beside them"},
    };
    for (const Probe& p : probes) {
        // The printable offset turns page coordinates into sheet coordinates. Multiplying first
        // keeps the precision: with no offset, 660 * 100 / 600 = 110, whereas dividing first would
        // give 100.
        const int px = (report_.printableOffset.x + p.x) * kRasterDpi / kDeviceDpi;
        const int py = (report_.printableOffset.y + p.y) * kRasterDpi / kDeviceDpi;
        // These bounds keep the index into rgb within the raster.
        ASSERT_LT(px, width);
        ASSERT_LT(py, height);
        const size_t at =
            (static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 3;
        // Plain char may be signed, in which case 0xd0 would read as -48 without the cast.
        const int r = static_cast<unsigned char>(rgb[at]);
        const int g = static_cast<unsigned char>(rgb[at + 1]);
        const int b = static_cast<unsigned char>(rgb[at + 2]);
        EXPECT_TRUE(std::abs(r - p.r) <= kTolerance && std::abs(g - p.g) <= kTolerance &&
                    std::abs(b - p.b) <= kTolerance)
            << p.what << ": " << r << "," << g << "," << b;
    }
}

}  // namespace
