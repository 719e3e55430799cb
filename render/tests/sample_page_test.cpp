// The sample page of drawing played by the driver host through vqrender's drawing entries, as
// the printer sees it: the stream holds each shortcut and clip form once drawn, and the real
// PCL XL interpreter's raster of it agrees with Cairo's drawing of the same page description.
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
#if defined(VQ_HAVE_CAIRO)
#include "cairo_page.h"
#endif

namespace {

constexpr int kDpi = 600;
// A cosmetic pen's style unit is res / 25 pixels.
constexpr double kStyleUnitPixels = kDpi / 25.0;
// Edges, curve flattening and thin lines may fall a pixel apart between two rasterisers, and
// the colour engine may move a colour by a few levels; anything else is a fault.
constexpr int kChannelTolerance = 40;
constexpr double kMaxDifferingFraction = 0.003;  // 0.1 % differ when written

struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

class SamplePage : public HostPageTest {
  protected:
    void SetUp() override {
        HostPageTest::SetUp();
        Set(setting::kNupCount, 1);  // one page a sheet
        LoadPages("sample_page.txt");
    }
    std::vector<BYTE> Print() { return HostPageTest::Print(u"Sample page"); }
};

TEST_F(SamplePage, EveryCallIsDrawnWithItsShortcutsAndClips) {
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    const std::string steps = Steps();
    EXPECT_EQ(Refusals(), "") << steps;
    EXPECT_EQ(steps.find("left out"), std::string::npos) << steps;

    XldStream stream;
    XldError error;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
        << error.message << " at " << error.offset;
    auto count = [&stream](const std::string& name) {
        int n = 0;
        for (const XldOperator& op : stream.operators)
            if (Xld_FormatOperator(op).rfind(name + " ", 0) == 0 || Xld_FormatOperator(op) == name)
                ++n;
        return n;
    };
    // Ellipses filled or stroked with a cosmetic pen use the Ellipse operator; the wide pen's
    // ellipse and every curve go out as paths.
    EXPECT_EQ(count("Ellipse"), 5);
    EXPECT_GE(count("Rectangle"), 3);
    EXPECT_GE(count("BezierRelPath") + count("BezierPath"), 4);
    EXPECT_GE(count("SetLineDash"), 3);
    EXPECT_EQ(count("SetClipRectangle"), 2);
    EXPECT_EQ(count("SetClipReplace"), 1);  // the star clip, sent once for its three calls
    EXPECT_EQ(count("BeginPage"), 1);
}

// A clip path reaching far past the surface's right and bottom edges still clips on the
// printer: the part of a fill outside it stays white in the interpreter's raster.
TEST_F(SamplePage, AClipPathPastTheSurfaceStillClipsOnThePrinter) {
    plat::host::ParseError error;
    ASSERT_TRUE(
        plat::host::ParsePageDescription("page\n"
                                         "clip path M 200 200 L 20000 200 L 200 20000 Z\n"
                                         "fill #0000ff M 0 0 L 1000 0 L 1000 1000 L 0 1000 Z\n"
                                         "clip none\n",
                                         &pages_, &error))
        << error.Text();
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    constexpr int kRasterDpi = 100;
    std::string refusal;
    ASSERT_TRUE(RasterJob(render, bytes, Root(), "clip.pxl", "clip.ppm", kRasterDpi, &refusal))
        << refusal;
    Raster printed;
    ASSERT_TRUE(ReadPpm(Root() + "/clip.ppm", &printed.width, &printed.height, &printed.rgb));
    struct Probe {
        int x, y;
        bool blue;
        const char* what;
    };
    const Probe probes[] = {{500, 500, true, "inside the clip"},
                            {100, 500, false, "left of the clip"},
                            {500, 100, false, "above the clip"}};
    for (const Probe& p : probes) {
        const int px = (report_.printableOffset.x + p.x) * kRasterDpi / kDpi;
        const int py = (report_.printableOffset.y + p.y) * kRasterDpi / kDpi;
        ASSERT_LT(px, printed.width);
        ASSERT_LT(py, printed.height);
        const size_t at = (static_cast<size_t>(py) * static_cast<size_t>(printed.width) +
                           static_cast<size_t>(px)) *
                          3;
        const int red = printed.rgb[at], blue = printed.rgb[at + 2];
        EXPECT_EQ(blue > 200 && red < 60, p.blue) << p.what << ": " << red << "," << blue;
    }
}

// The printer's raster beside Cairo's drawing of the same description at the same resolution.
TEST_F(SamplePage, TheInterpreterRendersWhatCairoDraws) {
#if !defined(VQ_HAVE_CAIRO)
    GTEST_SKIP() << "Cairo is not installed: no reference rasteriser";
#else
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render)
        GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
    const std::vector<BYTE> bytes = Print();
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(report_.dpi, static_cast<ULONG>(kDpi));
    std::string refusal;
    ASSERT_TRUE(RasterJob(render, bytes, Root(), "sample.pxl", "printed.ppm", kDpi, &refusal))
        << refusal;
    Raster printed;
    ASSERT_TRUE(ReadPpm(Root() + "/printed.ppm", &printed.width, &printed.height, &printed.rgb));

    vq::pagedraw::PageGeometry geometry;
    geometry.deviceDpi = kDpi;
    geometry.outputDpi = kDpi;
    geometry.originX = report_.printableOffset.x;
    geometry.originY = report_.printableOffset.y;
    geometry.styleUnitPixels = kStyleUnitPixels;
    const std::vector<unsigned char> reference =
        vq::pagedraw::RasterisePage(pages_.pages.at(0), geometry, printed.width, printed.height);
    ASSERT_EQ(reference.size(), printed.rgb.size());

    size_t differing = 0, inked = 0;
    for (size_t i = 0; i < reference.size(); i += 3) {
        bool differs = false;
        bool ink = false;
        for (size_t c = 0; c < 3; ++c) {
            differs = differs ||
                      std::abs(int{reference[i + c]} - int{printed.rgb[i + c]}) > kChannelTolerance;
            ink = ink || reference[i + c] != 255;
        }
        differing += differs ? 1 : 0;
        inked += ink ? 1 : 0;
    }
    const double pixels = static_cast<double>(reference.size() / 3);
    const double fraction = static_cast<double>(differing) / pixels;
    RecordProperty("differing_fraction", std::to_string(fraction));
    EXPECT_GT(static_cast<double>(inked) / pixels, 0.1) << "the reference drew almost nothing";
    EXPECT_LT(fraction, kMaxDifferingFraction)
        << differing << " of " << static_cast<size_t>(pixels) << " pixels differ";
    // VQ_KEEP_RASTERS names a folder that receives the job and both rasters, to look at.
    if (const char* keep = std::getenv("VQ_KEEP_RASTERS")) {
        std::ofstream out(std::string(keep) + "/reference.ppm", std::ios::binary);
        out << "P6\n" << printed.width << " " << printed.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(reference.data()),
                  static_cast<std::streamsize>(reference.size()));
        for (const char* file : {"printed.ppm", "sample.pxl"})
            std::ofstream(std::string(keep) + "/" + file, std::ios::binary)
                << ReadFile(Root() + "/" + file);
    }
#endif
}

}  // namespace
