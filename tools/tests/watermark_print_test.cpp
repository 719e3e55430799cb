// A watermark chosen on the demo printer's Watermark tab, printed with an annotation line
// through vqprint, as the interpreter renders the page beside the tab's own preview of the same
// settings. The job's stream must carry the watermark's text (at its angle) or image and the
// annotation's text; the printed watermark must have ink where the preview has it, on a coarse
// grid over the area both place it on, and be as light as the preview when its light tint is
// on. The annotation is not in the preview; it is looked for at the page's top left.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "child_process.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/tests/bitmap_fixture.h"
#include "win/files.h"

namespace {

// The watermark's light tint is a screen of dots a few printer pixels wide: below 300 dpi the
// interpreter blends it into another colour.
constexpr int kRenderDpi = 300;
constexpr COLORREF kAnnotationColour = RGB(0, 0, 255);
constexpr WORD kAnnotationColourSetting = 373;
constexpr WORD kAnnotationUser = 1296, kAnnotationDocument = 1298;
constexpr WORD kAnnotationUserPlace = 351, kAnnotationDocumentPlace = 353;
constexpr WORD kLeftTop = 0x101;
constexpr WORD kWatermarkFont = 304;
constexpr const char* kDocument = "Quarterly";
// The grid over the watermark's area, and the share of a cell's pixels that is ink: a cell
// clearly inked on one picture may not be clearly blank on the other.
constexpr int kColumns = 6, kRows = 8;
constexpr double kClearlyInked = 0.03, kClearlyBlank = 0.002;
// How far apart the two pictures may place an edge, as a share of the area: a pixel and a half
// of the preview's page.
constexpr double kEdgeBound = 0.015;

using Outcome = ProgramRun;

struct Area {
    double left = 0, top = 0, width = 0, height = 0;
};

// The share of ink in each cell of a kColumns x kRows grid over `area`, row by row.
template <class Ink>
std::vector<double> InkGrid(const plat::Picture& picture, const Area& area, Ink ink) {
    std::vector<double> cells(kColumns * kRows, 0);
    std::vector<int> counted(kColumns * kRows, 0);
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.top + area.height); ++y) {
        for (int x = static_cast<int>(area.left); x < static_cast<int>(area.left + area.width);
             ++x) {
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
            const int column =
                std::min(kColumns - 1, static_cast<int>((x - area.left) * kColumns / area.width));
            const int row =
                std::min(kRows - 1, static_cast<int>((y - area.top) * kRows / area.height));
            ++counted[row * kColumns + column];
            if (ink(picture.At(x, y))) cells[row * kColumns + column] += 1;
        }
    }
    for (size_t i = 0; i < cells.size(); ++i)
        if (counted[i]) cells[i] /= counted[i];
    return cells;
}

// The share of ink in the cell (column, row) of the grid over `area`, grown on each side by
// `grow` of the area's width and height.
template <class Ink>
double GrownCellInk(const plat::Picture& picture, const Area& area, Ink ink, int column, int row,
                    double grow) {
    const double cellWidth = area.width / kColumns, cellHeight = area.height / kRows;
    const int left = static_cast<int>(area.left + (column - grow * kColumns) * cellWidth);
    const int right = static_cast<int>(area.left + (column + 1 + grow * kColumns) * cellWidth);
    const int top = static_cast<int>(area.top + (row - grow * kRows) * cellHeight);
    const int bottom = static_cast<int>(area.top + (row + 1 + grow * kRows) * cellHeight);
    long inked = 0, counted = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, picture.width); ++x) {
            ++counted;
            if (ink(picture.At(x, y))) ++inked;
        }
    return counted ? static_cast<double>(inked) / counted : 0;
}

std::string GridText(const std::vector<double>& cells) {
    std::string text;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const double v = cells[r * kColumns + c];
            text += v >= kClearlyInked ? '#' : v >= kClearlyBlank ? '+' : '.';
        }
        text += '\n';
    }
    return text;
}

// The page picture of a preview: its grey edge (128, 128, 128), the area a watermark may cover
// two pixels inside it.
Area PreviewPageArea(const plat::Picture& preview) {
    int left = preview.width, top = preview.height, right = -1, bottom = -1;
    for (int y = 0; y < preview.height; ++y)
        for (int x = 0; x < preview.width; ++x)
            if (preview.At(x, y) == RGB(128, 128, 128)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < left) return {};
    return {left + 2.0, top + 2.0, right - left - 3.0, bottom - top - 3.0};
}

// The watermarks' orange-red, full or tinted; not the annotation's blue nor the body's black.
bool Reddish(COLORREF colour) {
    return GetRValue(colour) > 200 &&
           GetRValue(colour) - std::max(GetGValue(colour), GetBValue(colour)) > 40;
}

bool IsWhite(COLORREF c) {
    return GetRValue(c) > 245 && GetGValue(c) > 245 && GetBValue(c) > 245;
}

// The box of the ink inside `area`, as shares of the area's width and height.
template <class Ink>
Area InkBox(const plat::Picture& picture, const Area& area, Ink ink) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.top + area.height); ++y)
        for (int x = static_cast<int>(area.left); x < static_cast<int>(area.left + area.width); ++x)
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                ink(picture.At(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < left) return {};
    return {(left - area.left) / area.width, (top - area.top) / area.height,
            (right - left + 1) / area.width, (bottom - top + 1) / area.height};
}

// The distance at which a repeated watermark's ink repeats across (`across`) or down the area,
// as a share of the area's width or height: the first peak of the ink profile's autocorrelation.
// 0 when the ink does not repeat.
template <class Ink>
double TilePitch(const plat::Picture& picture, const Area& area, Ink ink, bool across) {
    const int length = static_cast<int>(across ? area.width : area.height);
    std::vector<double> profile(static_cast<size_t>(std::max(length, 0)), 0);
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.top + area.height); ++y)
        for (int x = static_cast<int>(area.left); x < static_cast<int>(area.left + area.width); ++x)
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                ink(picture.At(x, y))) {
                const int at =
                    across ? x - static_cast<int>(area.left) : y - static_cast<int>(area.top);
                if (at >= 0 && at < length) profile[static_cast<size_t>(at)] += 1;
            }
    double mean = 0;
    for (double v : profile)
        mean += v;
    if (length == 0) return 0;
    mean /= length;
    std::vector<double> correlation(static_cast<size_t>(length / 2), 0);
    for (int lag = 3; lag < length / 2; ++lag) {
        double sum = 0;
        for (int i = 0; i + lag < length; ++i)
            sum += (profile[i] - mean) * (profile[i + lag] - mean);
        correlation[lag] = sum / (length - lag);
    }
    for (int lag = 4; lag + 1 < length / 2; ++lag)
        if (correlation[lag] > 0 && correlation[lag] > correlation[lag - 1] &&
            correlation[lag] >= correlation[lag + 1])
            return static_cast<double>(lag) / length;
    return 0;
}

class WatermarkPrint : public MachineTest {
  protected:
    Outcome Run(const char* program, std::vector<std::string> args,
                const std::string& input = std::string()) {
        return RunProgramWithInput(program, std::move(args), Root(), input);
    }

    void SetUp() override {
        MachineTest::SetUp();
        const Outcome demo = Run(VQDEMO_FILE, {});
        ASSERT_EQ(demo.status, 0) << demo.err;
    }

    // The document sheet of the demo printer run with `script` (after A4 is chosen, so that the
    // printed sheet is the preview's); its DEVMODE is left in `devmode`.
    void Sheet(const std::string& script, const std::string& devmode) {
        const Outcome sheet =
            Run(VQDIALOG_FILE, {"sheet", "document", "Office Colour", "-", "--job", devmode},
                "click 3855\nchoose 1006 A4\nclick 1092\n" + script);
        ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
    }

    // The user name and the document name on one line at the page's top left, in blue, written
    // into the DEVMODE file as a settings script would leave them.
    static void AddAnnotation(const std::string& devmode) {
        std::vector<BYTE> container(kSettingsContainerSize, 0);
        std::vector<BYTE> record(kPrinterDataRecordSize, 0);
        {
            std::ifstream in(devmode, std::ios::binary);
            in.read(reinterpret_cast<char*>(container.data()), kDriverDevmodeSize);
            ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(kDriverDevmodeSize));
        }
        const auto set = [&](WORD ddmid, LONG value) {
            WORD type = 0;
            LONG size = 0;
            ULONGLONG slot = 0;
            ASSERT_EQ(Ddm_GetValue(ddmid, container.data(), record.data(), &type, &size, &slot),
                      kDdmOk)
                << ddmid;
            ASSERT_EQ(Ddm_SetValue(ddmid, container.data(), record.data(), type, size, &value),
                      kDdmOk)
                << ddmid;
        };
        set(kAnnotationUser, 1);
        set(kAnnotationDocument, 1);
        set(kAnnotationUserPlace, kLeftTop);
        set(kAnnotationDocumentPlace, kLeftTop);
        set(kAnnotationColourSetting, static_cast<LONG>(kAnnotationColour));
        LOGFONTW font{};
        font.lfHeight = 14;
        font.lfWeight = FW_NORMAL;
        const char16_t face[] = u"DejaVu Sans";
        std::copy(std::begin(face), std::end(face), font.lfFaceName);
        ULONGLONG slot = 0;
        Ddm_SetSlotPointer(&slot, &font);
        ASSERT_EQ(Ddm_SetValue(setting::kStampFont, container.data(), record.data(), kDdmFont,
                               sizeof font, &slot),
                  kDdmOk);
        std::ofstream(devmode, std::ios::binary)
            .write(reinterpret_cast<const char*>(container.data()), kDriverDevmodeSize);
    }

    // The watermark's face changed to `face` in the DEVMODE file, as a settings script would
    // leave it; its size, weight and angle stay.
    static void SetWatermarkFace(const std::string& devmode, const char16_t* face) {
        std::vector<BYTE> container(kSettingsContainerSize, 0);
        std::vector<BYTE> record(kPrinterDataRecordSize, 0);
        {
            std::ifstream in(devmode, std::ios::binary);
            in.read(reinterpret_cast<char*>(container.data()), kDriverDevmodeSize);
            ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(kDriverDevmodeSize));
        }
        WORD type = 0;
        LONG size = 0;
        const LOGFONTW* stored = nullptr;
        ASSERT_EQ(
            Ddm_GetValue(kWatermarkFont, container.data(), record.data(), &type, &size, &stored),
            kDdmOk);
        ASSERT_NE(stored, nullptr);
        LOGFONTW font = *stored;
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), 0);
        std::copy_n(face, std::char_traits<char16_t>::length(face), font.lfFaceName);
        ULONGLONG slot = 0;
        Ddm_SetSlotPointer(&slot, &font);
        ASSERT_EQ(Ddm_SetValue(kWatermarkFont, container.data(), record.data(), kDdmFont,
                               sizeof font, &slot),
                  kDdmOk);
        std::ofstream(devmode, std::ios::binary)
            .write(reinterpret_cast<const char*>(container.data()), kDriverDevmodeSize);
    }

    struct Printed {
        std::string stream;   // the job's bytes
        std::string decoded;  // xldump's reading of them
        Area printable;       // in the rendered page's pixels
    };

    // A page with a line of black text printed with `devmode` as the document kDocument.
    void Print(const std::string& devmode, Printed* printed) {
        const std::string page = Root() + "/page.txt";
        std::ofstream(page) << "page\ntext #000000 2400 6000 150 device 1 \"Body\"\n";
        const Outcome run =
            Run(VQPRINT_FILE, {"--devmode", devmode, "Office Colour", page, kDocument});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        const size_t as = run.out.find("as spool job ");
        ASSERT_NE(as, std::string::npos) << run.out;
        // "page 4960x7016 pixels, printable 202x289 mm from (99, 99)"
        int width = 0, height = 0, wideMm = 0, highMm = 0, x = 0, y = 0;
        const size_t at = run.out.find("page ");
        ASSERT_NE(at, std::string::npos) << run.out;
        ASSERT_EQ(
            std::sscanf(run.out.c_str() + at, "page %dx%d pixels, printable %dx%d mm from (%d, %d)",
                        &width, &height, &wideMm, &highMm, &x, &y),
            6)
            << run.out;
        const double scale = kRenderDpi / 600.0;
        printed->printable = {x * scale, y * scale, wideMm / 25.4 * kRenderDpi,
                              highMm / 25.4 * kRenderDpi};
        printed->stream = Root() + "/job.pxl";
        const std::string number = std::to_string(std::atoi(run.out.c_str() + as + 13));
        const Outcome dumped = Run(VQPRINTER_FILE, {"dump", number, printed->stream});
        ASSERT_EQ(dumped.status, 0) << dumped.err;
        const Outcome decoded = Run(XLDUMP_FILE, {printed->stream});
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        printed->decoded = decoded.out;
    }

    static bool HaveRenderer() {
        const char* render = std::getenv("VQ_PCL_RENDER");
        return render && *render;
    }
    static constexpr const char* kNoRenderer =
        "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";

    // The job's first page at kRenderDpi; false when the interpreter is missing or refused it.
    bool Render(const Printed& printed, plat::Picture* page, const std::string& suffix = "") {
        const char* render = std::getenv("VQ_PCL_RENDER");
        const std::string png = Root() + "/page-%d.png";
        if (Run(render, {printed.stream, png, std::to_string(kRenderDpi), "png16m"}).status != 0)
            return false;
        if (const char* keep = std::getenv("VQ_KEEP_RASTERS")) {
            const std::string name =
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
            std::ofstream(std::string(keep) + "/" + name + "-printed.png", std::ios::binary)
                << std::ifstream(Root() + "/page-1.png", std::ios::binary).rdbuf();
            std::ofstream(std::string(keep) + "/" + name + "-preview.png", std::ios::binary)
                << std::ifstream(Root() + "/preview.png", std::ios::binary).rdbuf();
        }
        return plat::ReadPng(Root() + "/page-1.png", page);
    }

    // The printed watermark's ink against the preview's, cell by cell.
    // With `boxBound`, the box of the ink too, as shares of the area, within that bound.
    template <class Ink>
    void CompareWithPreview(const plat::Picture& page, const Area& printable, Ink ink,
                            double boxBound = 0) {
        plat::Picture preview;
        ASSERT_TRUE(plat::ReadPng(Root() + "/preview.png", &preview));
        const Area previewArea = PreviewPageArea(preview);
        ASSERT_GT(previewArea.width, 0) << "no page picture in the preview";
        const std::vector<double> want =
            InkGrid(preview, previewArea, [](COLORREF c) { return !IsWhite(c); });
        const std::vector<double> got = InkGrid(page, printable, ink);
        const auto previewInk = [](COLORREF c) { return !IsWhite(c); };
        int inked = 0, mismatched = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            if (want[i] >= kClearlyInked) ++inked;
            // An edge of the ink may lie on a cell's border: the other picture's cell is looked
            // at grown by the bound of its placement, so that two pictures a pixel or two apart
            // there are not told apart.
            const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
            if ((want[i] >= kClearlyInked &&
                 GrownCellInk(page, printable, ink, column, row, kEdgeBound) < kClearlyBlank) ||
                (got[i] >= kClearlyInked && GrownCellInk(preview, previewArea, previewInk, column,
                                                         row, kEdgeBound) < kClearlyBlank))
                ++mismatched;
        }
        EXPECT_GE(inked, 2) << "preview\n" << GridText(want);
        EXPECT_EQ(mismatched, 0) << "preview\n" << GridText(want) << "printed\n" << GridText(got);
        if (boxBound > 0) {
            const Area a = InkBox(preview, previewArea, [](COLORREF c) { return !IsWhite(c); });
            const Area b = InkBox(page, printable, ink);
            EXPECT_NEAR(a.left, b.left, boxBound);
            EXPECT_NEAR(a.top, b.top, boxBound);
            EXPECT_NEAR(a.width, b.width, boxBound);
            EXPECT_NEAR(a.height, b.height, boxBound);
        }
    }

    // The annotation's blue ink lies in the top left corner of the sheet.
    static void ExpectAnnotationAtTopLeft(const plat::Picture& page) {
        int left = page.width, top = page.height, count = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const COLORREF c = page.At(x, y);
                if (GetBValue(c) > 160 && GetRValue(c) < 120 && GetGValue(c) < 120) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    ++count;
                }
            }
        EXPECT_GT(count, 20) << "no annotation printed";
        EXPECT_LT(left, page.width / 8);
        EXPECT_LT(top, page.height / 12);
    }

    // A Text operator's character codes as xldump writes them: "67,79,..." for "CO...".
    static std::string CodesOf(const std::string& text) {
        std::string codes;
        for (char c : text)
            codes += (codes.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
        return codes;
    }
};

// Built-in text watermarks: "Confidential" at 45 degrees in a circle, centred, in the light tint
// of its colour; "Draft" upright in a rectangle at the top right, in its full colour.
TEST_F(WatermarkPrint, TextWatermarksPrintWhereTheirPreviewShowsThem) {
    const struct {
        const char* name;
        const char* text;
        const char* angle;  // in the stream
        bool tinted;
    } cases[] = {{"Confidential", "CONFIDENTIAL", "CharAngle:uint16=45", true},
                 {"Draft", "DRAFT", "CharAngle:uint16=0", false}};
    const bool canRender = HaveRenderer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string devmode = Root() + "/text.devmode";
        ASSERT_NO_FATAL_FAILURE(Sheet(std::string("tab 4\nchoose 1361 ") + c.name + "\npicture " +
                                          Root() + "/preview.png 1451\n",
                                      devmode));
        ASSERT_NO_FATAL_FAILURE(AddAnnotation(devmode));
        Printed printed;
        ASSERT_NO_FATAL_FAILURE(Print(devmode, &printed));
        EXPECT_NE(printed.decoded.find(CodesOf(c.text)), std::string::npos) << printed.decoded;
        EXPECT_NE(printed.decoded.find(c.angle), std::string::npos);
        EXPECT_NE(printed.decoded.find(CodesOf(kDocument)), std::string::npos);
        if (!canRender) continue;
        plat::Picture page;
        ASSERT_TRUE(Render(printed, &page, c.name));
        CompareWithPreview(page, printed.printable, Reddish);
        // Light tint: the printed watermark is as light as the preview's tint (every channel at
        // least half way to white); else its full colour (green 51, blue 0).
        long sum = 0, count = 0;
        for (COLORREF colour : page.pixels)
            if (Reddish(colour)) {
                sum += std::min(GetGValue(colour), GetBValue(colour));
                ++count;
            }
        ASSERT_GT(count, 0);
        if (c.tinted)
            EXPECT_GE(sum / count, 100);
        else
            EXPECT_LT(sum / count, 40);
        ExpectAnnotationAtTopLeft(page);
    }
    if (!canRender) GTEST_SKIP() << kNoRenderer;
}

// A new text watermark made in the Text Watermark dialog, repeated over the page in rectangles,
// and the annotation chosen in the Annotation dialog (the document name at the top left, in
// blue): both set through the sheet's controls, nothing written into the DEVMODE file. The
// face (DejaVu Sans) prints in the printer's Univers, spaced by its own advances, as its box
// was measured. With Arial the printed tiles stand about a tenth wider apart than the
// preview's: the printed box and the printed advances agree there too, but the preview's font
// is made at whole pixels of its small picture (a cell of 8 for 8.9, truncated by the
// preview's size rule) and measures a tenth small. The size, 36 points, chosen from the
// dialog's list, keeps several tiles across the page for the pitch to be measured on.
TEST_F(WatermarkPrint, ATiledFramedWatermarkAndTheSheetsAnnotationPrint) {
    const std::string devmode = Root() + "/tiled.devmode";
    ASSERT_NO_FATAL_FAILURE(
        Sheet("tab 4\n"
              "click 1358\ntype 1388 TILE\nchoose 1371 DejaVu Sans\nchoose 1390 36\ncheck 1405 1\n"
              "click 1373\n"
              "click 1408\n"
              "click 1091\nkey 1578 down\nkey 1578 down\ncheck 1369 1\n"
              "click 1603\nchoose 1587 Blue\nclick 1092\n"
              "picture " +
                  Root() + "/preview.png 1451\n",
              devmode));
    Printed printed;
    ASSERT_NO_FATAL_FAILURE(Print(devmode, &printed));
    // The text, named after itself, once for each place it is repeated at; the document name.
    const std::string codes = CodesOf("TILE");
    size_t repeats = 0;
    for (size_t at = printed.decoded.find(codes); at != std::string::npos;
         at = printed.decoded.find(codes, at + 1))
        ++repeats;
    EXPECT_GT(repeats, 4u) << printed.decoded;
    EXPECT_NE(printed.decoded.find(CodesOf(kDocument)), std::string::npos);

    if (!HaveRenderer()) GTEST_SKIP() << kNoRenderer;
    plat::Picture page;
    ASSERT_TRUE(Render(printed, &page));
    CompareWithPreview(page, printed.printable, Reddish);
    // The repeated text covers the whole sheet, not its printable area: it repeats at the same
    // share of the sheet across and down as on the preview's page.
    plat::Picture preview;
    ASSERT_TRUE(plat::ReadPng(Root() + "/preview.png", &preview));
    const Area previewPage = PreviewPageArea(preview);
    const Area sheet{0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
    const auto previewInk = [](COLORREF c) { return !IsWhite(c); };
    for (bool across : {true, false}) {
        SCOPED_TRACE(across ? "across" : "down");
        const double want = TilePitch(preview, previewPage, previewInk, across);
        EXPECT_GT(want, 0.05);
        EXPECT_NEAR(TilePitch(page, sheet, Reddish, across), want, 0.015);
    }
    ExpectAnnotationAtTopLeft(page);
}

// An image watermark made in the New Image dialog from a 4 x 2 inch green bitmap at full scale,
// centred: half the area wide on the page and in the preview.
TEST_F(WatermarkPrint, AnImageWatermarkPrintsWhereItsPreviewShowsIt) {
    // 3937 pixels a metre: 100 an inch.
    const std::string file = fixture::BitmapFile(400, 200, 3937, fixture::SizeField::kStated,
                                                 [](LONG, LONG) { return RGB(0, 0xA0, 0); });
    ASSERT_NO_FATAL_FAILURE(fixture::WriteWholeFile(u"C:\\logo.bmp", file));

    const std::string devmode = Root() + "/image.devmode";
    ASSERT_NO_FATAL_FAILURE(
        Sheet("tab 4\nclick 1357\ntype 1474 C:\\logo.bmp\nclick 1486\npicture " + Root() +
                  "/preview.png 1451\n",
              devmode));
    // The annotation also keeps the job from EMF spooling, which would leave the image out.
    ASSERT_NO_FATAL_FAILURE(AddAnnotation(devmode));
    Printed printed;
    ASSERT_NO_FATAL_FAILURE(Print(devmode, &printed));
    // The image goes out whole, turned or not.
    EXPECT_TRUE(printed.decoded.find("SourceWidth:uint16=400 SourceHeight:uint16=200") !=
                    std::string::npos ||
                printed.decoded.find("SourceWidth:uint16=200 SourceHeight:uint16=400") !=
                    std::string::npos)
        << printed.decoded;
    EXPECT_NE(printed.decoded.find(CodesOf(kDocument)), std::string::npos);

    if (!HaveRenderer()) GTEST_SKIP() << kNoRenderer;
    plat::Picture page;
    ASSERT_TRUE(Render(printed, &page));
    const auto green = [](COLORREF c) {
        return GetGValue(c) > 100 && GetGValue(c) - std::max(GetRValue(c), GetBValue(c)) > 60;
    };
    // The preview places a centred image a pixel left of and above the middle: one preview
    // pixel and a half is the bound.
    CompareWithPreview(page, printed.printable, green, 0.015);
    ExpectAnnotationAtTopLeft(page);
}

// A tiled text watermark in one of the printer's own fonts, asked for by its name (the face
// written into the DEVMODE file): the printer's context measures its box by that font's widths,
// as the model gives them, and the run goes out in that font at the same widths, so that each
// tile's text fills the box it was measured for.
TEST_F(WatermarkPrint, ATiledWatermarkInAPrinterFontIsSpacedByThatFontsWidths) {
    const std::string devmode = Root() + "/device-font.devmode";
    ASSERT_NO_FATAL_FAILURE(
        Sheet("tab 4\nclick 1358\ntype 1388 TILE\ncheck 1405 1\nclick 1373\n"
              "click 1408\npicture " +
                  Root() + "/preview.png 1451\n",
              devmode));
    ASSERT_NO_FATAL_FAILURE(SetWatermarkFace(devmode, u"Univers"));
    Printed printed;
    ASSERT_NO_FATAL_FAILURE(Print(devmode, &printed));
    // The sample model's Univers widths of T, I, L and E, in thousandths of the em.
    constexpr double kWidths[] = {630, 278, 537, 575};
    std::istringstream lines(printed.decoded);
    std::string line;
    double em = 0;
    std::vector<double> advances;  // along the turned baseline, of the first tile's text
    double frameSide = 0;          // the first frame's side along the baseline
    const auto numbers = [](const std::string& from, const std::string& key) {
        std::vector<double> values;
        const size_t at = from.find(key);
        if (at == std::string::npos) return values;
        std::istringstream in(from.substr(at + key.size()));
        double v = 0;
        char sep = 0;
        while (in >> v) {
            values.push_back(v);
            if (!(in >> sep) || sep != ',') break;
        }
        return values;
    };
    while (std::getline(lines, line)) {
        if (line.find("SetFont ") != std::string::npos &&
            line.find("\"Univers       Md\"") != std::string::npos && em == 0) {
            const std::vector<double> size = numbers(line, "CharSize:real32=");
            ASSERT_EQ(size.size(), 1u) << line;
            em = size[0];
        } else if (em > 0 && advances.empty() && line.find(" Text ") != std::string::npos) {
            const std::vector<double> x = numbers(line, "XSpacingData:sint16_array=[");
            const std::vector<double> y = numbers(line, "YSpacingData:sint16_array=[");
            ASSERT_EQ(x.size(), 4u) << line;
            ASSERT_EQ(y.size(), 4u) << line;
            for (size_t i = 0; i + 1 < x.size(); ++i)
                advances.push_back(std::hypot(x[i], y[i]));
        } else if (!advances.empty() && frameSide == 0 &&
                   line.find("LineRelPath NumberOfPoints:uint16=3") != std::string::npos) {
            // The rectangle's three sides from its first corner, as little-endian 16-bit pairs.
            const size_t at = line.find("=", line.find("data["));
            ASSERT_NE(at, std::string::npos) << line;
            const auto word = [&](size_t index) {
                const std::string hex = line.substr(at + 1 + 4 * index, 4);
                const int value = std::stoi(hex.substr(2, 2) + hex.substr(0, 2), nullptr, 16);
                return static_cast<double>(static_cast<int16_t>(value));
            };
            frameSide = std::hypot(word(0), word(1));
        }
    }
    ASSERT_GT(em, 0) << "no run in the printer font\n" << printed.decoded;
    ASSERT_EQ(advances.size(), 3u);
    double text = kWidths[3] * em / 1000;
    for (size_t i = 0; i < advances.size(); ++i) {
        // Each glyph sits on whole pixels along x and y: a pixel each way.
        EXPECT_NEAR(advances[i], kWidths[i] * em / 1000, 1.5) << i;
        text += advances[i];
    }
    // The frame's side along the text is the measured text's width and a fifth more: the box
    // was measured by the advances the text prints with.
    ASSERT_GT(frameSide, 0) << printed.decoded;
    EXPECT_NEAR(frameSide / 1.2, text, 4.0);

    // The interpreter takes the stream, and the tiles repeat across the sheet.
    if (!HaveRenderer()) GTEST_SKIP() << kNoRenderer;
    plat::Picture page;
    ASSERT_TRUE(Render(printed, &page));
    const Area sheet{0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
    EXPECT_GT(TilePitch(page, sheet, Reddish, true), 0.05);
}

// How heavy the printed text is beside the preview's: the share of the preview's ink box its
// text covers, against the share of the printed ink box covered on a grid of the preview's
// pixels. A printed cell counts as covered when at least half as much of it is ink as of a
// wholly covered one, since a light tint prints as a screen of dots. The preview's few pixels
// make a stroke a pixel heavier: regular text prints at about 0.6 of the preview's bold one.
template <class Ink>
double PrintedWeight(const plat::Picture& preview, const plat::Picture& page, Ink ink) {
    const Area previewPage = PreviewPageArea(preview);
    const auto previewInk = [](COLORREF c) { return !IsWhite(c); };
    const Area a = InkBox(preview, previewPage, previewInk);
    const int columns = static_cast<int>(std::lround(a.width * previewPage.width));
    const int rows = static_cast<int>(std::lround(a.height * previewPage.height));
    if (columns <= 0 || rows <= 0) return 0;
    const double left = previewPage.left + a.left * previewPage.width;
    const double top = previewPage.top + a.top * previewPage.height;
    long previewCovered = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (previewInk(preview.At(static_cast<int>(left) + x, static_cast<int>(top) + y)))
                ++previewCovered;
    const Area sheet{0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
    const Area b = InkBox(page, sheet, ink);
    std::vector<double> cells;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const int x0 = static_cast<int>((b.left + b.width * column / columns) * page.width);
            const int x1 =
                static_cast<int>((b.left + b.width * (column + 1) / columns) * page.width);
            const int y0 = static_cast<int>((b.top + b.height * row / rows) * page.height);
            const int y1 = static_cast<int>((b.top + b.height * (row + 1) / rows) * page.height);
            long inked = 0, counted = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++counted)
                    if (ink(page.At(x, y))) ++inked;
            cells.push_back(counted ? static_cast<double>(inked) / counted : 0);
        }
    const double full = *std::max_element(cells.begin(), cells.end());
    const auto covered = std::count_if(cells.begin(), cells.end(),
                                       [full](double share) { return share > full / 2; });
    return previewCovered ? static_cast<double>(covered) / previewCovered : 0;
}

// A size chosen from the Text Watermark dialog's list prints at that many points: upright
// capitals of 144 points are about three quarters of 2 inches high, on the page as in the
// preview. The stamp's font is bold, and so is the printed text: DejaVu Sans, which the model
// prints in its Univers, and Univers, one of the model's fonts chosen in the face list, both
// print in the printer's medium Univers emboldened, as heavy as the preview's bold within the
// preview's pixels.
TEST_F(WatermarkPrint, AChosenSizePrintsAtItsPointsInBold) {
    for (const char* face : {"DejaVu Sans", "Univers"}) {
        SCOPED_TRACE(face);
        const std::string devmode = Root() + "/sized.devmode";
        ASSERT_NO_FATAL_FAILURE(Sheet(std::string("tab 4\n"
                                                  "click 1358\ntype 1388 SIZE\nchoose 1371 ") +
                                          face +
                                          "\ntype 1397 0\n"
                                          "choose 1390 144\nclick 1408\n"
                                          "picture " +
                                          Root() + "/preview.png 1451\n",
                                      devmode));
        Printed printed;
        ASSERT_NO_FATAL_FAILURE(Print(devmode, &printed));
        EXPECT_NE(printed.decoded.find(CodesOf("SIZE")), std::string::npos) << printed.decoded;
        EXPECT_NE(printed.decoded.find("CharAngle:uint16=0"), std::string::npos);
        // The bold value in force when the watermark's font is set: 0.015 as a 32-bit float.
        const size_t font =
            printed.decoded.find("SetFont FontName:ubyte_array=\"Univers       Md\"");
        ASSERT_NE(font, std::string::npos) << printed.decoded;
        const size_t bold = printed.decoded.rfind("CharBoldValue:real32=", font);
        ASSERT_NE(bold, std::string::npos) << printed.decoded;
        EXPECT_EQ(printed.decoded.compare(bold, 33, "CharBoldValue:real32=0.0149999997"), 0)
            << printed.decoded.substr(bold, 40);
        if (!HaveRenderer()) continue;
        plat::Picture page;
        ASSERT_TRUE(Render(printed, &page, face));
        const Area sheet{0, 0, static_cast<double>(page.width), static_cast<double>(page.height)};
        const Area ink = InkBox(page, sheet, Reddish);
        const double emPixels = 144.0 / 72 * kRenderDpi;
        EXPECT_NEAR(ink.height * page.height / emPixels, 0.74, 0.06);
        // The preview's capitals take the same share of the page's height, within two of its
        // pixels.
        plat::Picture preview;
        ASSERT_TRUE(plat::ReadPng(Root() + "/preview.png", &preview));
        const Area previewPage = PreviewPageArea(preview);
        const Area previewInk =
            InkBox(preview, previewPage, [](COLORREF c) { return !IsWhite(c); });
        const Area printedInk = InkBox(page, printed.printable, Reddish);
        EXPECT_NEAR(previewInk.height, printedInk.height, 2 / previewPage.height);
        CompareWithPreview(page, printed.printable, Reddish);
        EXPECT_GT(PrintedWeight(preview, page, Reddish), 0.68);
    }
    if (!HaveRenderer()) GTEST_SKIP() << kNoRenderer;
}

}  // namespace
