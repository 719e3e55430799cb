// Booklets, posters and N-up cell borders printed through the driver host as GDI plays a job:
// the sides and tiles read back from the spool job's stream, and the real PCL XL interpreter's
// rasters of a 9-page booklet and a 2 x 2 poster, where VQ_PCL_RENDER names it. Page n of a job
// draws n black squares (the page's number) so that a side or tile shows which pages it holds.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host_page_fixture.h"
#include "modelgen/sample_model.h"
#include "ppm_reader.h"
#include "render/xl/xl_vocabulary.h"

namespace {

constexpr int kDpi = 100;

std::string Square(int x, int y, int size) {
    return "fill #000000 M " + std::to_string(x) + " " + std::to_string(y) + " L " +
           std::to_string(x + size) + " " + std::to_string(y) + " L " + std::to_string(x + size) +
           " " + std::to_string(y + size) + " L " + std::to_string(x) + " " +
           std::to_string(y + size) + " Z\n";
}

// Page n draws n squares in a row near its top.
std::string NumberedPages(int count) {
    std::string pages;
    for (int page = 1; page <= count; ++page) {
        pages += "page\n";
        for (int i = 0; i < page; ++i)
            pages += Square(300 + 400 * i, 600, 250);
    }
    return pages;
}

class ImposedJob : public HostJobTest {
  protected:
    void SetUp() override {
        HostJobTest::SetUp();
        setup_.printer = u"Office";
        setup_.document = u"Booklet";
        Set(setting::kNupCount, 1);
    }

    // The sample with the driver's own copies (capability bit 16).
    void UseDriverCopies() {
        const modelgen::SampleModel sample = modelgen::BuildSampleModel(false, {1u << 16, 0});
        const std::string folder = "Windows/System32/spool/drivers/x64/3/";
        WriteDriveFile(folder + sample.modelFileName,
                       std::string(sample.model.begin(), sample.model.end()));
        WriteDriveFile(folder + sample.baseFileName,
                       std::string(sample.base.begin(), sample.base.end()));
    }

    // A setting of the printer's record, which the host hands to the job with the printer.
    void SubBookletSheets(LONG sheets) {
        ASSERT_EQ(Ddm_SetValue(setting::kSubBookletSheets, devmode_.data(), printerRecord_.data(),
                               kDdmUint16, 2, &sheets),
                  0);
    }

    void Booklet() {
        Set(setting::kPageLayout, 2);
        Set(setting::kDuplex, 2);
    }

    // The spool job's bytes of the pages; empty when the job was not printed.
    std::vector<BYTE> Print(const std::string& text) {
        const bool printed = PlayJob(text);
        EXPECT_TRUE(printed) << Steps();
        if (!printed) return {};
        return OnlyJobBytes();
    }
    static std::string Name(const XldOperator& op) {
        const std::string line = Xld_FormatOperator(op);
        return line.substr(0, line.find(' '));
    }

    // Each side of the stream (BeginPage to EndPage) as the pages replayed onto it, in their
    // order: a replayed page starts with its page transform, and shows its number in squares.
    static std::vector<std::vector<int>> SidePages(const XldStream& stream) {
        std::vector<std::vector<int>> sides;
        for (const XldOperator& op : stream.operators) {
            const std::string name = Name(op);
            if (name == "BeginPage") sides.push_back({});
            if (sides.empty()) continue;
            if (name == "SetPageDefaultCTM") sides.back().push_back(0);
            if (name == "Rectangle" && !sides.back().empty()) ++sides.back().back();
        }
        for (auto& side : sides)
            side.erase(std::remove(side.begin(), side.end(), 0), side.end());
        return sides;
    }

    // Renders the job, one raster per side, each as gray levels; the rasters in order.
    struct Raster {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        bool Dark(int x, int y) const {
            const size_t i = (static_cast<size_t>(y) * width + x) * 3;
            return rgb[i] < 128 && rgb[i + 1] < 128 && rgb[i + 2] < 128;
        }
        long DarkIn(int x0, int y0, int x1, int y1) const {
            long n = 0;
            for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
                for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                    n += Dark(x, y) ? 1 : 0;
            return n;
        }
    };
    std::vector<Raster> Render(const std::vector<BYTE>& bytes, const char* render) {
        std::string refusal;
        EXPECT_TRUE(RasterJob(render, bytes, Root(), "job.pxl", "side%d.ppm", kDpi, &refusal))
            << refusal;
        std::vector<Raster> rasters;
        for (int i = 1; i <= 40; ++i) {
            Raster r;
            if (!ReadPpm(Root() + "/side" + std::to_string(i) + ".ppm", &r.width, &r.height,
                         &r.rgb))
                break;
            rasters.push_back(std::move(r));
        }
        return rasters;
    }
};

using Sides = std::vector<std::vector<int>>;

// Nine pages on three sheets from the outer sheet inwards (the sample model has no inner-spread
// mask), bound at the left: three slots stay blank, so three sides carry one page; of two pages
// the higher opens the side.
TEST_F(ImposedJob, ANinePageBookletPairsItsPagesOnSixSides) {
    Booklet();
    const XldStream stream = Decode(Print(NumberedPages(9)));
    EXPECT_EQ(SidePages(stream), (Sides{{1}, {2}, {3}, {9, 4}, {8, 5}, {7, 6}}));
    int ends = 0;
    for (const XldOperator& op : stream.operators)
        ends += Name(op) == "EndPage" ? 1 : 0;
    EXPECT_EQ(ends, 6);
}

// A one-page booklet from the outer sheet: the page's side, and the fully blank back skipped.
TEST_F(ImposedJob, AFullyBlankSideFromTheOuterSheetIsLeftOut) {
    Booklet();
    EXPECT_EQ(SidePages(Decode(Print(NumberedPages(1)))), (Sides{{1}}));
}

// Signatures of one sheet while pages are not held: each is imposed as soon as its four pages
// are stored, the last one at the document end. Sub-booklets of one sheet cut the nine pages
// the same way at the document end; of two sheets, into pages 1 to 8 and page 9.
struct CutCase {
    const char* name;
    LONG mode;
    LONG sheets;
    std::vector<std::vector<int>> sides;
};
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class BookletCut : public ImposedJob, public ::testing::WithParamInterface<CutCase> {};

TEST_P(BookletCut, EachSignatureOrSubBookletIsABookletOfItsOwn) {
    const CutCase& c = GetParam();
    Booklet();
    Set(setting::kSignatureMode, c.mode);
    if (c.mode == 2)
        Set(setting::kSignatureSheets, c.sheets);
    else
        SubBookletSheets(c.sheets);
    EXPECT_EQ(SidePages(Decode(Print(NumberedPages(9)))), c.sides);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, BookletCut,
    ::testing::Values(CutCase{"SignaturesOfOneSheet", 2, 1, {{4, 1}, {3, 2}, {8, 5}, {7, 6}, {9}}},
                      CutCase{"SubBookletsOfOneSheet", 1, 1, {{4, 1}, {3, 2}, {8, 5}, {7, 6}, {9}}},
                      CutCase{
                          "SubBookletsOfTwoSheets", 1, 2, {{8, 1}, {7, 2}, {6, 3}, {5, 4}, {9}}}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// Driver copies hold the pages; the booklet is imposed once per copy from the same pages.
TEST_F(ImposedJob, ABookletWithDriverCopiesIsImposedPerCopy) {
    UseDriverCopies();
    Booklet();
    Set(setting::kCopies, 2);
    Set(setting::kCollate, 1);
    Set(setting::kCopiesByDevice, 0);
    const Sides once{{1}, {2}, {3}, {5, 4}};
    Sides twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(SidePages(Decode(Print(NumberedPages(5)))), twice);
}

// Binding direction 2 and held signatures in reverse order: the last signature comes first, each
// from its centre spread (reverse order turns the outer-first sides round).
TEST_F(ImposedJob, ReversedSignaturesStartWithTheLastFromItsCentre) {
    Booklet();
    Set(setting::kReverseOrder, 1);
    Set(setting::kSignatureMode, 2);
    Set(setting::kSignatureSheets, 1);
    Set(setting::kBookletDirection, 1);
    // Pages 5 and 6 (indices 4, 5) on one sheet: [blank | 6], then [5 | blank]; pages 1 to 4:
    // [3 | 2], then [1 | 4].
    EXPECT_EQ(SidePages(Decode(Print(NumberedPages(6)))), (Sides{{6}, {5}, {3, 2}, {4, 1}}));
}

// A refused cover tray (the automatic tray cannot take the job's fixed-size paper) with held
// signatures of one sheet, in reverse order: the job's first signature is two pages short, its
// cover printed on a side of its own, and the cut goes on from its end, so every page of the
// nine comes out exactly once: signatures 7-9, 3-6 and 1-2, last first, each from its centre.
TEST_F(ImposedJob, HeldSignaturesWithARefusedCoverPrintEveryPageOnce) {
    Booklet();
    Set(setting::kReverseOrder, 1);
    Set(setting::kSignatureMode, 2);
    Set(setting::kSignatureSheets, 1);
    Set(setting::kBanner, 1);
    Set(setting::kBannerTray, 7);
    EXPECT_EQ(SidePages(Decode(Print(NumberedPages(9)))),
              (Sides{{9, 8}, {7}, {5, 4}, {6, 3}, {2, 1}}));
}

// Cover mode 1 with a cover tray that takes the paper: the sides holding pages 1 and 2 are fed
// from the cover tray, every other side from the pages' own tray.
TEST_F(ImposedJob, TheCoverPagesSidesComeFromTheCoverTray) {
    Booklet();
    Set(setting::kBanner, 1);
    Set(setting::kBannerTray, 1);
    const XldStream stream = Decode(Print(NumberedPages(9)));
    std::vector<std::string> sources;
    for (const XldOperator& op : stream.operators) {
        if (Name(op) != "BeginPage") continue;
        const XldValue* source = op.Find(xlattr::MediaSource);
        sources.push_back(source ? Xld_FormatOperator(op) : "none");
    }
    // Sides [blank | 1], [2 | blank], [blank | 3], [4 | 9], [8 | 5], [6 | 7].
    ASSERT_EQ(sources.size(), 6u);
    EXPECT_EQ(sources[0], sources[1]);
    for (size_t i = 2; i < sources.size(); ++i) {
        EXPECT_NE(sources[i], sources[0]) << i;
        EXPECT_EQ(sources[i], sources[2]) << i;
    }
}

// An N x N poster of one page with crop marks: N x N sheets, each the stored page's BeginPage
// followed by twelve mark strokes in the marks' line style.
class PosterGridJob : public ImposedJob, public ::testing::WithParamInterface<int> {};

TEST_P(PosterGridJob, APosterPageGoesOutOncePerTileWithItsCropMarks) {
    const int n = GetParam();
    Set(setting::kPageLayout, 1);
    Set(setting::kLayoutGrid, n * 0x0101);
    Set(setting::kPosterCropMarks, 1);
    const XldStream stream = Decode(Print("page\n" + Square(1000, 1000, 250)));
    std::vector<int> strokes;
    std::vector<std::vector<std::string>> styles, cursors;
    for (const XldOperator& op : stream.operators) {
        const std::string name = Name(op);
        if (name == "BeginPage") {
            strokes.push_back(0);
            styles.push_back({});
            cursors.push_back({});
        }
        if (strokes.empty()) continue;
        if (name == "PaintPath") ++strokes.back();
        if (name == "SetPenWidth" || name == "SetLineDash")
            styles.back().push_back(Xld_FormatOperator(op));
        if (name == "SetCursor") cursors.back().push_back(Xld_FormatOperator(op));
    }
    EXPECT_EQ(strokes, std::vector<int>(static_cast<size_t>(n * n), 12));
    for (size_t t = 0; t < styles.size(); ++t) {
        // At 600 dpi a quarter point is 2.08 dots: a pen of (2 + 2 + 1) div 2 dots, dashes of
        // 40 and 10 dots, and the marks 2 dots inside the printable area.
        ASSERT_GE(styles[t].size(), 2u);
        EXPECT_EQ(styles[t][styles[t].size() - 2], "SetPenWidth PenWidth:uint16=2") << t;
        EXPECT_EQ(styles[t].back(), "SetLineDash LineDashStyle:uint16_array=[40,10]") << t;
        ASSERT_GE(cursors[t].size(), 12u);
        const std::vector<std::string> marks(cursors[t].end() - 12, cursors[t].end());
        EXPECT_EQ(marks[2], "SetCursor Point:ubyte_xy=(2,2)") << t;
        EXPECT_EQ(marks[3], "SetCursor Point:ubyte_xy=(2,2)") << t;
        EXPECT_EQ(marks[0].rfind("SetCursor Point:sint16_xy=(2,", 0), 0u) << marks[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, PosterGridJob, ::testing::Values(2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             const std::string n = std::to_string(info.param);
                             return n + "x" + n;
                         });

// 4-up with three pages on its last sheet and cell borders on: the sheet frames three cells,
// after the borders' line style, operator by operator.
TEST_F(ImposedJob, CellBordersFrameTheCellsUsedInTheirLineStyle) {
    Set(setting::kNupCount, 4);
    Set(setting::kCellBorders, 1);
    const XldStream stream = Decode(Print("page\npage\npage\npage\npage\npage\npage\n"));
    std::vector<std::vector<std::string>> sheets;
    bool after = false;
    for (const XldOperator& op : stream.operators) {
        const std::string name = Name(op);
        if (name == "BeginPage") {
            sheets.push_back({});
            after = false;
        }
        if (name == "SetClipToPage") after = true;
        if (name == "EndPage") after = false;
        if (after && !sheets.empty()) sheets.back().push_back(name);
    }
    ASSERT_EQ(sheets.size(), 2u);
    const std::vector<std::string> style{"SetClipToPage",  "SetPenWidth", "SetLineJoin",
                                         "SetLineCap",     "SetLineDash", "SetColorSpace",
                                         "SetBrushSource", "SetROP",      "SetPenSource"};
    for (size_t s = 0; s < sheets.size(); ++s) {
        const auto& ops = sheets[s];
        ASSERT_GE(ops.size(), style.size());
        EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + style.size()), style);
        const int frames = static_cast<int>(std::count(ops.begin(), ops.end(), "PaintPath"));
        const int lines = static_cast<int>(std::count(ops.begin(), ops.end(), "LinePath"));
        EXPECT_EQ(frames, s == 0 ? 4 : 3);
        EXPECT_EQ(lines, 4 * frames);
    }
}

// The printer's side of the wire: the nine-page booklet's six sides, each page's squares in the
// half the fold puts it. Bound at the left (direction 1) the left half of a side is the bottom
// of the upright sheet and the pages' tops point to its left edge (the sheet is turned a
// quarter to be read); bound at the right (direction 2) the sheet is half-turned: the left half
// is its top, the pages' tops point right, and the pages pair the other way round, so each half
// of the sheet shows the same page numbers as before.
class BookletRaster : public ImposedJob, public ::testing::WithParamInterface<int> {};

TEST_P(BookletRaster, TheInterpreterPrintsEachBookletPageInItsHalf) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    const int direction = GetParam();
    Booklet();
    Set(setting::kBookletDirection, direction - 1);
    const std::vector<Raster> sides = Render(Print(NumberedPages(9)), render);
    ASSERT_EQ(sides.size(), 6u);
    std::vector<std::pair<long, long>> dark;  // bottom, top
    for (const Raster& r : sides) {
        dark.push_back(
            {r.DarkIn(0, r.height / 2, r.width, r.height), r.DarkIn(0, 0, r.width, r.height / 2)});
        // The squares stand at the top of their pages.
        const long left = r.DarkIn(0, 0, r.width / 2, r.height);
        const long right = r.DarkIn(r.width / 2, 0, r.width, r.height);
        EXPECT_EQ(direction == 1 ? right : left, 0);
        EXPECT_GT(direction == 1 ? left : right, 0);
    }
    // Page 1 alone on the first side is one square.
    const long square = std::max(dark[0].first, dark[0].second);
    ASSERT_GT(square, 0);
    std::vector<std::pair<int, int>> numbers;
    for (const auto& [bottom, top] : dark)
        numbers.push_back({static_cast<int>((bottom + square / 2) / square),
                           static_cast<int>((top + square / 2) / square)});
    // Direction 1: [blank | 1], [2 | blank], [blank | 3], [4 | 9], [8 | 5], [6 | 7], left half
    // at the bottom; direction 2: [1 | blank], [blank | 2], [3 | blank], [9 | 4], [5 | 8],
    // [7 | 6], left half at the top.
    EXPECT_EQ(numbers,
              (std::vector<std::pair<int, int>>{{0, 1}, {2, 0}, {0, 3}, {4, 9}, {8, 5}, {6, 7}}));
}

INSTANTIATE_TEST_SUITE_P(Bindings, BookletRaster, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "BoundLeft" : "BoundRight");
                         });

// The printer's side of a 2 x 2 poster: the page, twice enlarged, is cut into four sheets read
// left to right and top to bottom; quadrant k of the page holds k squares, so tile k shows k.
// Every tile carries the crop marks at the corners of its printable area.
// With reverse order the page is held to the document end and its tiles come last first.
class PosterJob : public ImposedJob, public ::testing::WithParamInterface<int> {};

TEST_P(PosterJob, TheInterpreterPrintsEachPosterQuadrantOnItsTile) {
    const char* render = std::getenv("VQ_PCL_RENDER");
    if (!render || !*render) GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter";
    const bool reverse = GetParam() != 0;
    if (reverse) Set(setting::kReverseOrder, 1);
    Set(setting::kPageLayout, 1);
    Set(setting::kLayoutGrid, 0x0202);
    Set(setting::kPosterCropMarks, 1);
    // Quadrants of A4's printable area at 600 dpi (about 4760 x 6780), squares well inside.
    std::string page = "page\n";
    const int origins[4][2] = {{500, 700}, {2900, 700}, {500, 4100}, {2900, 4100}};
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i <= q; ++i)
            page += Square(origins[q][0] + 400 * i, origins[q][1], 250);
    const std::vector<Raster> tiles = Render(Print(page), render);
    ASSERT_EQ(tiles.size(), 4u);
    // Inner area: clear of the marks (10 mm from the printable edges, about 40 dots at 100 dpi
    // plus the paper's offset).
    constexpr int kBand = 70;
    std::vector<long> inner;
    for (const Raster& r : tiles)
        inner.push_back(r.DarkIn(kBand, kBand, r.width - kBand, r.height - kBand));
    const long square = *std::min_element(inner.begin(), inner.end());
    ASSERT_GT(square, 0);
    std::vector<int> numbers;
    for (long d : inner)
        numbers.push_back(static_cast<int>((d + square / 2) / square));
    EXPECT_EQ(numbers, reverse ? (std::vector<int>{4, 3, 2, 1}) : (std::vector<int>{1, 2, 3, 4}));
    for (size_t t = 0; t < tiles.size(); ++t) {
        const Raster& r = tiles[t];
        EXPECT_GT(r.DarkIn(0, 0, kBand, kBand), 0) << "top-left marks of tile " << t;
        EXPECT_GT(r.DarkIn(r.width - kBand, 0, r.width, kBand), 0) << "top-right, tile " << t;
        EXPECT_GT(r.DarkIn(0, r.height - kBand, kBand, r.height), 0) << "bottom-left, tile " << t;
        EXPECT_GT(r.DarkIn(r.width - kBand, r.height - kBand, r.width, r.height), 0)
            << "bottom-right marks of tile " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, PosterJob, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Reversed" : "InDocumentOrder");
                         });

}  // namespace
