// What we write, rendered by a real PCL XL interpreter (the printer's side of the wire): pages of
// several sizes and orientations whose shapes must land on the expected pixels, and many shifted
// operators that must not move what comes after them. The interpreter is reached through
// VQ_PCL_RENDER; without it these tests are skipped.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "draw_pdev.h"
#include "ppm_reader.h"
#include "render/colour/image_queue.h"
#include "render/draw/paths.h"
#include "render/image/image_jpeg.h"
#include "render/output/spool_temp_file.h"
#include "render/xl/ctm_state.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_image_bands.h"
#include "render/xl/xl_page.h"
#include "render/xl/xl_paths.h"
#include "render/xl/xl_raster.h"
#include "render/xl/xl_text.h"
#include "render/xl/xl_vocabulary.h"
#include "xl_stream_fixture.h"

namespace {

constexpr int kUnits = 600;  // user units per inch, as the job's resolution
constexpr int kDpi = 100;    // rendering resolution

// PCL XL enumerations the pages use.
enum : WORD { kPortrait = 0, kLandscape = 1 };
enum : WORD { kLetter = 0, kA4 = 2, kCustom = 0xFFFF };
enum : BYTE { kInch = 0, kDirectPixel = 0, kIndexedPixel = 1, kDepth1 = 0, kDepth8 = 2 };

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kWhite = {255, 255, 255}, kBlack = {0, 0, 0}, kRed = {255, 0, 0},
              kGreen = {0, 255, 0}, kBlue = {0, 0, 255};

struct Raster {
    int width = 0, height = 0;
    std::string pixels;
    Rgb At(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
    // At a point given in user units of an upright page.
    Rgb AtUnits(int x, int y) const { return At(x * kDpi / kUnits, y * kDpi / kUnits); }
    // The bounding box of the black pixels: left, top, right, bottom.
    std::array<int, 4> BlackBox() const {
        std::array<int, 4> box = {width, height, -1, -1};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (At(x, y) != kBlack) continue;
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                       std::max(box[3], y)};
            }
        }
        return box;
    }
    // At a point given in user units of a landscape page: the sheet stays upright in the
    // raster, and the page's x axis runs up it from the bottom edge.
    Rgb AtLandscapeUnits(int x, int y) const {
        return At(y * kDpi / kUnits, height - 1 - x * kDpi / kUnits);
    }
};

class XlInterpreter : public XlWriterTest {
  protected:
    void SetUp() override {
        // The base is set up even for a skip: its tear-down runs either way.
        XlWriterTest::SetUp();
        const char* render = std::getenv("VQ_PCL_RENDER");
        if (!render || !*render)
            GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
        render_ = render;
        UseSpoolJob();
    }

    void BeginJob() {
        const char pjl[] = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = PCLXL\r\n";
        const char header[] = ") HP-PCL XL;2;1;Comment vqrender test\n";
        ASSERT_EQ(Xl_WriteBytes(xl(), sizeof pjl - 1, pjl), 0);
        ASSERT_EQ(Xl_WriteBytes(xl(), sizeof header - 1, header), 0);
        ASSERT_EQ(Xl_BeginSession(xl(), kUnits, kUnits, kInch, 0), 0);
        ASSERT_EQ(Xl_OpenDataSource(xl(), 0, 1), 0);
    }
    void EndJob() {
        const char trailer[] = "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X";
        ASSERT_EQ(Xl_CloseDataSource(xl()), 0);
        ASSERT_EQ(Xl_EndSession(xl()), 0);
        ASSERT_EQ(Xl_WriteBytes(xl(), sizeof trailer - 1, trailer), 0);
    }
    void BeginPage(WORD orientation, WORD size, FLOAT width = 0, FLOAT height = 0) {
        ASSERT_EQ(Xl_BeginPage(xl(), orientation, kXlOmit, size, width, height, kInch, "", kXlOmit,
                               kXlOmit, kXlOmit, kXlOmit),
                  0);
        if (xl()->ctmState) Gfx_ResetCtmState(xl()->ctmState);
        ASSERT_EQ(Xl_SetColorSpace(xl(), kXlColorSpaceRgb), 0);
    }
    void Fill(Rgb c, POINTL a, POINTL b) {
        ASSERT_EQ(Xl_SetBrushRgb(xl(), c.r, c.g, c.b), 0);
        ASSERT_EQ(Xl_SetPenNull(xl()), 0);
        ASSERT_EQ(Xl_Rectangle(xl(), a, b), 0);
    }

    // Renders the spool job, which the stream reader must accept too; the pages' rasters, or a
    // failure with the interpreter's words.
    std::vector<Raster> Render(int dpi = kDpi) {
        std::vector<BYTE> bytes = Bytes();
        XldStream stream;
        XldError error;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
            << "xldump: " << error.message << " at " << error.offset;
        std::string refusal;
        if (!RasterJob(render_, bytes, Root(), "job.pxl", "page%d.ppm", dpi, &refusal)) {
            ADD_FAILURE() << "the interpreter refused the job: " << refusal;
            return {};
        }
        std::vector<Raster> pages;
        for (int i = 1;; ++i) {
            Raster raster;
            if (!ReadPpm(Root() + "/page" + std::to_string(i) + ".ppm", &raster.width,
                         &raster.height, &raster.pixels))
                break;
            pages.push_back(std::move(raster));
        }
        return pages;
    }

    std::string render_;
};

TEST_F(XlInterpreter, ShapesLandWhereTheyWereDrawn) {
    BeginJob();

    // Page 1, A4 portrait: filled and stroked rectangles, an ellipse, a Bezier path, a clip.
    BeginPage(kPortrait, kA4);
    Fill(kBlack, {600, 600}, {1200, 1200});
    ASSERT_EQ(Xl_SetBrushNull(xl()), 0);
    ASSERT_EQ(Xl_SetPenRgb(xl(), 0, 0, 255), 0);
    ASSERT_EQ(Xl_SetPenWidth(xl(), 30), 0);
    ASSERT_EQ(Xl_Rectangle(xl(), {1800, 600}, {2400, 1200}), 0);
    Fill(kRed, {0, 0}, {0, 0});  // brush only: the ellipse below takes it
    ASSERT_EQ(Xl_SetPenNull(xl()), 0);
    ASSERT_EQ(Xl_Ellipse(xl(), {600, 1800}, {1800, 2400}), 0);
    ASSERT_EQ(Xl_SetBrushRgb(xl(), 0, 255, 0), 0);
    ASSERT_EQ(Xl_NewPath(xl()), 0);
    ASSERT_EQ(Xl_SetCursor(xl(), {600, 3600}), 0);
    const POINTL bezier[] = {{600, 3000}, {1800, 3000}, {1800, 3600}};
    ASSERT_EQ(Xl_SendBezierPoints(xl(), 3, bezier, {600, 3600}), 0);
    ASSERT_EQ(Xl_CloseSubPath(xl()), 0);
    ASSERT_EQ(Xl_PaintPath(xl()), 0);
    ASSERT_EQ(Xl_SetClipRectangle(xl(), kXlClipInterior, {3000, 600}, {3600, 1200}), 0);
    Fill(kBlue, {2700, 300}, {4200, 1500});
    ASSERT_EQ(Xl_SetClipToPage(xl()), 0);
    ASSERT_EQ(Xl_EndPage(xl(), 0), 0);

    // Page 2, Letter landscape: a raster-pattern brush and a small image.
    BeginPage(kLandscape, kLetter);
    const BYTE palette[6] = {255, 0, 0, 255, 255, 255};
    const BYTE checker[8 * 4] = {0xF0, 0, 0, 0, 0xF0, 0, 0, 0, 0xF0, 0, 0, 0, 0xF0, 0, 0, 0,
                                 0x0F, 0, 0, 0, 0x0F, 0, 0, 0, 0x0F, 0, 0, 0, 0x0F, 0, 0, 0};
    const XlRasterPattern pattern = {kXlColorSpaceRgb,
                                     kXlPaletteDepth8,
                                     6,
                                     palette,
                                     kIndexedPixel,
                                     kDepth1,
                                     8,
                                     8,
                                     240,
                                     240,
                                     0,
                                     0,
                                     0,
                                     4,
                                     sizeof checker,
                                     checker,
                                     0,
                                     0};
    ASSERT_EQ(Xl_SetBrushRastPattern(xl(), pattern), 0);
    ASSERT_EQ(Xl_SetPenNull(xl()), 0);
    ASSERT_EQ(Xl_Rectangle(xl(), {600, 600}, {1800, 1800}), 0);
    // Images copy their source: with the default raster operation the brush would mix in.
    ASSERT_EQ(Xl_SetRop(xl(), kXlRopSource), 0);
    ASSERT_EQ(Xl_SetColorSpace(xl(), kXlColorSpaceRgb), 0);
    ASSERT_EQ(Xl_SetCursor(xl(), {3000, 600}), 0);
    ASSERT_EQ(Xl_BeginImage(xl(), kDirectPixel, kDepth8, 2, 2, 1200, 1200), 0);
    const BYTE pixels[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0};
    ASSERT_EQ(Xl_ReadImage(xl(), 0, 2, 0, 4, sizeof pixels), 0);
    ASSERT_EQ(Xl_WriteImageData(xl(), sizeof pixels, pixels), 0);
    ASSERT_EQ(Xl_EndImage(xl()), 0);
    ASSERT_EQ(Xl_EndPage(xl(), 0), 0);

    // Page 3, a custom 4 x 6 inch page under a page transform scaled by 2.
    BeginPage(kPortrait, kCustom, 4.0f, 6.0f);
    ASSERT_EQ(Gfx_ApplyPageCtm(xl()->ctmState, {2, 0, 0, 2, 300, 300}), 0);
    Fill(kBlack, {0, 0}, {300, 300});
    ASSERT_EQ(Xl_EndPage(xl(), 0), 0);
    EndJob();

    std::vector<Raster> pages = Render();
    ASSERT_EQ(pages.size(), 3u);
    const Raster& a4 = pages[0];
    EXPECT_NEAR(a4.width, 827, 1);
    EXPECT_NEAR(a4.height, 1169, 1);
    EXPECT_EQ(a4.AtUnits(900, 900), kBlack);
    EXPECT_EQ(a4.AtUnits(1500, 900), kWhite);
    EXPECT_EQ(a4.AtUnits(1800, 900), kBlue);  // the stroke on the left edge
    EXPECT_EQ(a4.AtUnits(2100, 900), kWhite);
    EXPECT_EQ(a4.AtUnits(1200, 2100), kRed);
    EXPECT_EQ(a4.AtUnits(650, 1850), kWhite);  // outside the ellipse, inside its box
    EXPECT_EQ(a4.AtUnits(1200, 3400), kGreen);
    EXPECT_EQ(a4.AtUnits(1200, 3000), kWhite);  // above the curve's top
    EXPECT_EQ(a4.AtUnits(3300, 900), kBlue);
    EXPECT_EQ(a4.AtUnits(2850, 900), kWhite);  // inside the fill, outside the clip
    EXPECT_EQ(a4.AtUnits(3300, 1400), kWhite);

    const Raster& letter = pages[1];
    EXPECT_NEAR(letter.width, 850, 1);
    EXPECT_NEAR(letter.height, 1100, 1);
    int red = 0, white = 0;
    for (int y = 700; y < 1700; y += 20) {
        for (int x = 700; x < 1700; x += 20) {
            Rgb c = letter.AtLandscapeUnits(x, y);
            red += c == kRed;
            white += c == kWhite;
        }
    }
    EXPECT_GT(red, 500);
    EXPECT_GT(white, 500);
    EXPECT_EQ(red + white, 2500);
    EXPECT_EQ(letter.AtLandscapeUnits(3300, 900), kRed);
    EXPECT_EQ(letter.AtLandscapeUnits(3900, 900), kGreen);
    EXPECT_EQ(letter.AtLandscapeUnits(3300, 1500), kBlue);
    EXPECT_EQ(letter.AtLandscapeUnits(3900, 1500), kBlack);
    EXPECT_EQ(letter.AtLandscapeUnits(4500, 900), kWhite);

    const Raster& custom = pages[2];
    EXPECT_EQ(custom.width, 400);
    EXPECT_EQ(custom.height, 600);
    EXPECT_EQ(custom.AtUnits(600, 600), kBlack);  // (0..300) x 2 + 300
    EXPECT_EQ(custom.AtUnits(1000, 600), kWhite);
    EXPECT_EQ(custom.AtUnits(250, 250), kWhite);
}

// Each shifted operator moves the printer's CTM and back. Under a page scale whose products
// round (an N-up cell), the inverse steps would leave a residue that adds up over a page; the
// marker drawn after 10,000 of them must stand on the same device pixels as on a clean page.
TEST_F(XlInterpreter, ShiftedOperatorsLeaveNoDrift) {
    constexpr int kDeviceDpi = kUnits;
    const Matrix2x3 cell = {0.7071f, 0, 0, 0.7071f, 250, 250};
    BeginJob();
    for (int page = 0; page < 2; ++page) {
        BeginPage(kPortrait, kCustom, 2.0f, 2.0f);
        ASSERT_EQ(Gfx_ApplyPageCtm(xl()->ctmState, cell), 0);
        ASSERT_EQ(Xl_SetBrushNull(xl()), 0);
        ASSERT_EQ(Xl_SetPenNull(xl()), 0);
        for (int i = 0; page == 1 && i < 10000; ++i) {
            // Far cursor positions move the origin; wide boxes scale by 3 as well.
            int result = i % 2 ? Xl_SetCursor(xl(), {300000 + i, 5000})
                               : Xl_Rectangle(xl(), {-75000, i}, {75000, i + 10});
            ASSERT_EQ(result, 0);
        }
        Fill(kBlack, {600, 600}, {900, 900});
        ASSERT_EQ(Xl_EndPage(xl(), 0), 0);
    }
    EndJob();

    std::vector<Raster> pages = Render(kDeviceDpi);
    ASSERT_EQ(pages.size(), 2u);
    std::array<int, 4> clean = pages[0].BlackBox();
    EXPECT_EQ(clean[0], 674);  // 250 + 600 x 0.7071
    EXPECT_EQ(pages[1].BlackBox(), clean);
}

// State the writer may be asked for that a printer's interpreter takes in one form only: a
// fractional miter limit, a dash longer than 20 values, a character angle below zero or beyond
// a turn. Each goes on a page of its own with a stroked square and a marker after it; every
// page must come out with both.
// The pens of these pages come from the drawing code, which writes through a Pdev's stream.
class XlInterpreterDrawing : public XlInterpreter {
  protected:
    XlStream* OpenStream() override {
        pdev_ = std::make_unique<TestPdev>();
        return &pdev_->get()->xl;
    }
    void CloseStream() override { pdev_.reset(); }
    Pdev* pdev() const { return pdev_->get(); }

    std::unique_ptr<TestPdev> pdev_;
};

TEST_F(XlInterpreterDrawing, EveryStateFormTheWriterUsesIsAccepted) {
    std::vector<FLOAT_LONG> dashes(21);
    for (size_t i = 0; i < dashes.size(); ++i)
        dashes[i].e = static_cast<FLOAT>(30 + i);
    auto geometric = [](Pdev* p, FLOAT miter, std::vector<FLOAT_LONG>* style) {
        LINEATTRS line{};
        line.fl = LA_GEOMETRIC;
        line.iJoin = JOIN_MITER;
        line.iEndCap = ENDCAP_BUTT;
        line.elWidth.e = 20.0f;
        line.eMiterLimit = miter;
        line.cstyle = style ? static_cast<ULONG>(style->size()) : 0;
        line.pstyle = style ? style->data() : nullptr;
        return Gfx_SetLineAttributes(p, &line) == 1;
    };
    struct Case {
        const char* name;
        std::function<bool(Pdev*)> set;
    };
    const Case cases[] = {
        {"a geometric pen with miter limit 10.5",
         [&](Pdev* p) { return geometric(p, 10.5f, nullptr); }},
        {"a geometric pen with 21 dash values",
         [&](Pdev* p) { return geometric(p, 10.0f, &dashes); }},
        {"character angle -90", [](Pdev* p) { return Xl_SetCharAngle(&p->xl, -90) == 0; }},
        {"character angle 450", [](Pdev* p) { return Xl_SetCharAngle(&p->xl, 450) == 0; }},
    };
    BeginJob();
    for (const Case& c : cases) {
        BeginPage(kPortrait, kA4);
        ASSERT_TRUE(c.set(pdev())) << c.name;
        ASSERT_EQ(Xl_SetBrushNull(xl()), 0);
        ASSERT_EQ(Xl_SetPenRgb(xl(), 0, 0, 255), 0);
        ASSERT_EQ(Xl_Rectangle(xl(), {600, 600}, {1800, 1800}), 0);
        Fill(kBlack, {2400, 600}, {3000, 1200});
        ASSERT_EQ(Xl_EndPage(xl(), 0), 0);
    }
    EndJob();

    const std::vector<Raster> pages = Render();
    ASSERT_EQ(pages.size(), std::size(cases));
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].AtUnits(2700, 900), kBlack) << cases[i].name;
        int inked = 0;  // along the square's top edge
        for (int x = 600; x < 1800; x += 6)
            inked += pages[i].AtUnits(x, 603) == kBlue;
        EXPECT_GT(inked, 20) << cases[i].name;
        EXPECT_EQ(pages[i].AtUnits(1200, 1200), kWhite) << cases[i].name;
    }
}

}  // namespace

namespace {

// The printer must read back every compression the image writer chooses: images at one source
// pixel a raster pixel, sampled pixel by pixel against the rows that were sent.
TEST_F(XlInterpreter, CompressedImagesPrintTheirPixels) {
    constexpr int kWidth = 240, kHeight = 90, kAt = 100;  // raster pixels
    constexpr int kStep = kUnits / kDpi;
    struct Case {
        const char* name;
        bool rgb;
        WORD method;
    };
    const Case cases[] = {{"grey run length", false, kBandRunLength},
                          {"rgb delta row", true, kBandDeltaRow},
                          {"rgb raw", true, kBandNone}};
    auto value = [](int x, int y, int c) {
        return static_cast<BYTE>((x / 6) * 7 + (y / 4) * 13 + c * 80);
    };
    BeginJob();
    for (const Case& c : cases) {
        BeginPage(kPortrait, kLetter);
        const int components = c.rgb ? 3 : 1;
        std::vector<BYTE> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int k = 0; k < components; ++k)
                    pixels.push_back(value(x, y, k));
        ASSERT_EQ(Xl_SetColorSpace(xl(), c.rgb ? kXlColorSpaceRgb : kXlColorSpaceGray), 0);
        ASSERT_EQ(Xl_SetCursor(xl(), {kAt * kStep, kAt * kStep}), 0);
        ASSERT_EQ(Xl_BeginImage(xl(), kDirectPixel, kDepth8, kWidth, kHeight, kWidth * kStep,
                                kHeight * kStep),
                  0);
        ImageBandState state{};
        state.method = c.method;
        ASSERT_EQ(Gfx_SendImageBands(xl(), kWidth * components, kHeight, &state, pixels.data()), 1);
        EXPECT_EQ(state.method, c.method) << c.name << ": the method must have paid";
        ASSERT_EQ(Xl_EndImage(xl()), 0);
        ASSERT_EQ(Xl_EndPage(xl(), 1), 0);
    }
    EndJob();
    const std::vector<Raster> pages = Render();
    ASSERT_EQ(pages.size(), std::size(cases));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb got = pages[p].At(kAt + x, kAt + y);
                const Rgb want = cases[p].rgb ? Rgb{value(x, y, 0), value(x, y, 1), value(x, y, 2)}
                                              : Rgb{value(x, y, 0), value(x, y, 0), value(x, y, 0)};
                // The interpreter's colour conversion may move a level by a step or two.
                if (std::abs(got.r - want.r) > 2 || std::abs(got.g - want.g) > 2 ||
                    std::abs(got.b - want.b) > 2)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << cases[p].name;
    }
}

// The printer decodes the renderer's JPEG: RGB (handed to the library blue first) and grey, at
// one source pixel a raster pixel, within JPEG's error of the source.
TEST_F(XlInterpreter, JpegImagesPrintWithinTheirError) {
    constexpr int kWidth = 160, kHeight = 96, kAt = 100;
    constexpr int kStep = kUnits / kDpi;
    auto value = [](int x, int y, int c) {
        return static_cast<BYTE>(c == 0 ? x * 255 / kWidth : c == 1 ? y * 255 / kHeight : 90);
    };
    SpoolTempFile file{};
    ASSERT_EQ(Out_TempFileInit(&file, 0, nullptr), 0);
    BeginJob();
    for (const bool grey : {false, true}) {
        BeginPage(kPortrait, kLetter);
        std::vector<BYTE> pixels;  // blue, green, red, as the renderer holds them
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (grey) {
                    pixels.push_back(value(x, y, 0));
                    continue;
                }
                for (int c = 2; c >= 0; --c)
                    pixels.push_back(value(x, y, c));
            }
        BYTE result = 1;
        DWORD size = static_cast<DWORD>(pixels.size());
        ASSERT_EQ(Gfx_JpegCompressBand(&file, grey ? kImageGrey : kImageRgb, kWidth, kHeight,
                                       &result, &size, pixels.data()),
                  kJpegDone);
        ASSERT_EQ(Xl_SetColorSpace(xl(), grey ? kXlColorSpaceGray : kXlColorSpaceRgb), 0);
        ASSERT_EQ(Xl_SetCursor(xl(), {kAt * kStep, kAt * kStep}), 0);
        ASSERT_EQ(Xl_BeginImage(xl(), kDirectPixel, kDepth8, kWidth, kHeight, kWidth * kStep,
                                kHeight * kStep),
                  0);
        ASSERT_EQ(Xl_ReadImage(xl(), 0, kHeight, xlcompress::Jpeg, 3, size), 0);
        ASSERT_EQ(Xl_WriteImageData(xl(), size, pixels.data()), 0);
        ASSERT_EQ(Xl_EndImage(xl()), 0);
        ASSERT_EQ(Xl_EndPage(xl(), 1), 0);
    }
    EndJob();
    Out_TempFileDelete(&file);
    const std::vector<Raster> pages = Render();
    ASSERT_EQ(pages.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb got = pages[p].At(kAt + x, kAt + y);
                const Rgb want = p == 0 ? Rgb{value(x, y, 0), value(x, y, 1), value(x, y, 2)}
                                        : Rgb{value(x, y, 0), value(x, y, 0), value(x, y, 0)};
                worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g),
                                  std::abs(got.b - want.b)});
            }
        // Quality 83 over smooth gradients, plus the interpreter's own rounding.
        EXPECT_LE(worst, 20) << (p == 0 ? "rgb" : "grey");
    }
}

}  // namespace
