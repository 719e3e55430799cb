// Booklet and poster arithmetic against sides, cuts and tile matrices counted by hand from the
// folding rules. Pages are written 1-based in the tables (0 a blank half), as a reader of the
// folded booklet counts them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "render/device/pdev.h"
#include "render/job/job_booklet_count.h"
#include "render/layout/booklet_layout.h"
#include "render/layout/poster_layout.h"

namespace {

using Side = std::pair<LONG, LONG>;  // left half, right half; 1-based, 0 blank

std::vector<Side> Sides(LONG pages, LONG direction, int outerFirst, int refused, LONG first = 0) {
    const LONG last = first + pages - 1;
    std::vector<Side> sides;
    const LONG count = Imp_BookletSides(first, last, refused);
    for (LONG c = 0; c < count; ++c) {
        const LONG left = Imp_BookletPageOfSide(first, last, c, direction, 0, outerFirst, refused);
        const LONG right = Imp_BookletPageOfSide(first, last, c, direction, 1, outerFirst, refused);
        sides.push_back(
            {left == kBookletBlank ? 0 : left + 1, right == kBookletBlank ? 0 : right + 1});
    }
    return sides;
}

struct SideCase {
    const char* name;
    LONG pages;
    LONG direction;
    int outerFirst;
    int refused;
    std::vector<Side> sides;
};

TEST(BookletSides, EachSidePairsThePagesThatFaceAfterFolding) {
    const SideCase cases[] = {
        {"eight pages from the outer sheet", 8, 1, 1, 0, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}},
        {"bound on the other side", 8, 2, 1, 0, {{1, 8}, {7, 2}, {3, 6}, {5, 4}}},
        {"from the centre spread outwards", 8, 1, 0, 0, {{4, 5}, {6, 3}, {2, 7}, {8, 1}}},
        {"five pages leave three blank halves", 5, 1, 1, 0, {{0, 1}, {2, 0}, {0, 3}, {4, 5}}},
        {"one page from the outer sheet", 1, 1, 1, 0, {{0, 1}, {0, 0}}},
        {"one page from the centre spread", 1, 1, 0, 0, {{0, 0}, {0, 1}}},
        {"nine pages", 9, 1, 1, 0, {{0, 1}, {2, 0}, {0, 3}, {4, 9}, {8, 5}, {6, 7}}},
        // A refused cover tray: the cover is printed on a side of its own, one side fewer.
        {"nine pages, cover refused", 9, 1, 1, 1, {{0, 1}, {9, 2}, {3, 8}, {7, 4}, {5, 6}}},
        {"one page, cover refused", 1, 1, 1, 1, {{0, 1}}},
    };
    for (const SideCase& c : cases)
        EXPECT_EQ(Sides(c.pages, c.direction, c.outerFirst, c.refused), c.sides) << c.name;
}

TEST(BookletSides, ABookletLaterInTheJobCountsFromItsFirstPage) {
    // Pages 9..16 of the job (store indices 8..15) as a booklet of their own.
    EXPECT_EQ(Sides(8, 1, 1, 1, 8), (std::vector<Side>{{16, 9}, {10, 15}, {14, 11}, {12, 13}}));
    EXPECT_EQ(Imp_BookletSides(8, 15, 1), 4);
    EXPECT_EQ(Imp_BookletSides(0, 8, 0), 6);
    EXPECT_EQ(Imp_BookletSides(0, 8, 1), 5);
}

// The job header's "@BKTP=" value: the sides of one booklet of the pages counted so far, for a
// booklet whose header asks for the count; nothing before the first page.
TEST(BookletSides, TheHeaderCountsTheSidesOfTheJobsPages) {
    auto pdev = std::make_unique<Pdev>();
    struct Case {
        LONG booklet, option1328, refused;
        WORD pages;
        WORD sides;
    };
    const Case cases[] = {{1, 1, 0, 9, 6}, {1, 1, 1, 9, 5}, {1, 1, 0, 8, 4}, {1, 1, 0, 1, 2},
                          {1, 1, 0, 0, 0}, {1, 0, 0, 9, 0}, {0, 1, 0, 9, 0}};
    for (const Case& c : cases) {
        pdev->jobOptions.booklet = c.booklet;
        pdev->jobOptions.bookletOption1328 = c.option1328;
        pdev->jobOptions.coverTrayRefused = c.refused;
        pdev->jobState.totalLogicalPages = c.pages;
        EXPECT_EQ(Rdr_BookletSideCount(pdev.get()), c.sides)
            << c.pages << " pages, booklet " << c.booklet << ", option " << c.option1328
            << ", refused " << c.refused;
    }
}

TEST(BookletSignatures, ASignatureFillsAtFourPagesASheetAndTwoLessWithARefusedCover) {
    struct Case {
        LONG first, last;
        WORD sheets;
        int refused;
        int full;
    };
    const Case cases[] = {
        {0, 7, 2, 0, 1}, {0, 6, 2, 0, 2}, {8, 15, 2, 0, 1}, {8, 14, 2, 0, 2},
        {0, 5, 2, 1, 1}, {0, 4, 2, 1, 2}, {6, 13, 2, 1, 1}, {0, 99, 0, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Imp_SignatureFull(c.first, c.last, c.sheets, c.refused), c.full)
            << c.first << ".." << c.last << " of " << c.sheets << " sheets, refused " << c.refused;
}

std::vector<std::pair<int, int>> Ranges(const std::vector<BookletRange>& list) {
    std::vector<std::pair<int, int>> out;
    for (const BookletRange& r : list)
        out.push_back({r.first, r.last});
    return out;
}

std::vector<std::pair<int, int>> SubBooklets(LONG pages, int reverse, WORD sheets) {
    const int count = Imp_SplitSubBooklets(pages, reverse, sheets, nullptr);
    EXPECT_GE(count, 0);
    std::vector<BookletRange> list(static_cast<size_t>(count < 0 ? 0 : count));
    EXPECT_EQ(Imp_SplitSubBooklets(pages, reverse, sheets, list.data()), count);
    return Ranges(list);
}

std::vector<std::pair<int, int>> Signatures(LONG start, LONG pages, WORD sheets, int refused,
                                            int reverse) {
    const int count = Imp_HeldSignatures(start, pages, sheets, refused, reverse, nullptr);
    EXPECT_GE(count, 0);
    std::vector<BookletRange> list(static_cast<size_t>(count < 0 ? 0 : count));
    EXPECT_EQ(Imp_HeldSignatures(start, pages, sheets, refused, reverse, list.data()), count);
    return Ranges(list);
}

using RangeList = std::vector<std::pair<int, int>>;

TEST(BookletCuts, SubBookletsShareTheSheetsTheFirstOnesTakingTheSpare) {
    EXPECT_EQ(SubBooklets(20, 0, 2), (RangeList{{0, 7}, {8, 15}, {16, 19}}));
    EXPECT_EQ(SubBooklets(20, 1, 2), (RangeList{{16, 19}, {8, 15}, {0, 7}}));
    EXPECT_EQ(SubBooklets(9, 0, 2), (RangeList{{0, 7}, {8, 8}}));
    EXPECT_EQ(SubBooklets(9, 0, 1), (RangeList{{0, 3}, {4, 7}, {8, 8}}));
    EXPECT_EQ(SubBooklets(0, 0, 2), RangeList{});
    EXPECT_EQ(Imp_SplitSubBooklets(20, 0, 0, nullptr), -1);
}

TEST(BookletCuts, HeldSignaturesAreCutEveryFourPagesASheet) {
    EXPECT_EQ(Signatures(0, 18, 2, 0, 0), (RangeList{{0, 7}, {8, 15}, {16, 17}}));
    EXPECT_EQ(Signatures(0, 18, 2, 0, 1), (RangeList{{16, 17}, {8, 15}, {0, 7}}));
    EXPECT_EQ(Signatures(0, 8, 2, 0, 0), (RangeList{{0, 7}}));
    EXPECT_EQ(Imp_HeldSignatures(0, 18, 0, 0, 0, nullptr), -1);
}

// With a refused cover the job's first signature is two pages short, as its side count and the
// signature flush of unheld pages expect, and the cut goes on from there: every held page is
// imposed exactly once, on exactly one side.
TEST(BookletCuts, SignaturesWithARefusedCoverImposeEveryPageExactlyOnce) {
    EXPECT_EQ(Signatures(0, 18, 2, 1, 0), (RangeList{{0, 5}, {6, 13}, {14, 17}}));
    EXPECT_EQ(Signatures(0, 18, 2, 1, 1), (RangeList{{14, 17}, {6, 13}, {0, 5}}));
    EXPECT_EQ(Imp_SignatureFull(0, 5, 2, 1), 1);
    EXPECT_EQ(Imp_SignatureFull(6, 13, 2, 1), 1);
    for (const LONG pages : {1, 5, 6, 7, 14, 18, 23, 30}) {
        for (const WORD sheets : {1, 2, 3}) {
            std::map<LONG, int> imposed;
            for (const auto& [first, last] : Signatures(0, pages, sheets, 1, 0)) {
                const LONG sides = Imp_BookletSides(first, last, 1);
                for (LONG c = 0; c < sides; ++c)
                    for (int half = 0; half < 2; ++half) {
                        const LONG page = Imp_BookletPageOfSide(first, last, c, 1, half, 1, 1);
                        if (page != kBookletBlank) ++imposed[page];
                    }
            }
            ASSERT_EQ(imposed.size(), static_cast<size_t>(pages)) << pages << " / " << sheets;
            for (const auto& [page, times] : imposed) {
                EXPECT_GE(page, 0);
                EXPECT_LT(page, pages);
                EXPECT_EQ(times, 1) << "page " << page << " of " << pages << " / " << sheets;
            }
        }
    }
}

// A portrait page of printable 1900 x 2900 at offsets 50 on 2000 x 3000, at 254 dpi so that a
// tenth of a millimetre is one device unit.
ImpositionSetup Portrait() {
    const ImpositionPaper paper{9, 2000, 3000, 1900, 2900, 50, 50, 50, 50, 50, 50};
    ImpositionSetup s{};
    s.document = paper;
    s.output = paper;
    s.zoomPercent = 100;
    s.nupCount = 1;
    s.columns = s.rows = 1;
    s.resolutionX = s.resolutionY = 254;
    return s;
}

struct Point {
    FLOAT x, y;
};
Point Map(const Matrix2x3& m, FLOAT x, FLOAT y) {
    return {x * m.m11 + y * m.m21 + m.dx, x * m.m12 + y * m.m22 + m.dy};
}

Matrix2x3 Half(const ImpositionSetup& setup, int rightHalf, LONG direction, SHORT creep = 0,
               LONG page = 0) {
    const BookletSetup booklet{creep, 0, direction};
    BookletPlacement placement{};
    EXPECT_EQ(Imp_BookletPlacement(&placement, &setup, &booklet, rightHalf, page), 0);
    Matrix2x3 m{};
    EXPECT_EQ(Imp_BookletHalfCtm(&m, &placement), 0);
    return m;
}

// The sheet is taken crosswise: with binding direction 1 the left half is the bottom of the
// upright sheet and the page's top points to the sheet's left edge; direction 2 turns the
// crosswise sheet round. The page is fitted into its half: 2900 long into the 1900 of the
// sheet's width, scale 1900 / 2900.
TEST(BookletHalves, EachPageLiesTurnedInItsHalfOfTheSheet) {
    const ImpositionSetup s = Portrait();
    struct Case {
        const char* name;
        int rightHalf;
        LONG direction;
        FLOAT yLow, yHigh;  // the half of the upright sheet
        bool topToTheLeft;
    };
    const Case cases[] = {
        {"left half, direction 1", 0, 1, 1500, 2950, true},
        {"right half, direction 1", 1, 1, 50, 1500, true},
        {"left half, direction 2", 0, 2, 50, 1500, false},
        {"right half, direction 2", 1, 2, 1500, 2950, false},
    };
    const FLOAT scale = 1900.0f / 2900.0f;
    for (const Case& c : cases) {
        const Matrix2x3 m = Half(s, c.rightHalf, c.direction);
        // A quarter turn scaled to fit.
        EXPECT_FLOAT_EQ(m.m11, 0) << c.name;
        EXPECT_FLOAT_EQ(m.m22, 0) << c.name;
        EXPECT_NEAR(std::abs(m.m12), scale, 1e-5) << c.name;
        EXPECT_NEAR(std::abs(m.m21), scale, 1e-5) << c.name;
        for (const Point corner :
             {Point{0, 0}, Point{1900, 0}, Point{0, 2900}, Point{1900, 2900}}) {
            const Point p = Map(m, corner.x, corner.y);
            EXPECT_GE(p.x, 50 - 0.01f) << c.name;
            EXPECT_LE(p.x, 1950 + 0.01f) << c.name;
            EXPECT_GE(p.y, c.yLow - 0.01f) << c.name;
            EXPECT_LE(p.y, c.yHigh + 0.01f) << c.name;
        }
        const Point top = Map(m, 950, 0), bottom = Map(m, 950, 2900);
        EXPECT_EQ(top.x < bottom.x, c.topToTheLeft) << c.name;
    }
}

// Creep moves each half away from the spine (the sheet's middle) by its length.
TEST(BookletHalves, CreepMovesEachHalfAwayFromTheSpine) {
    const ImpositionSetup s = Portrait();
    for (const int rightHalf : {0, 1}) {
        const Matrix2x3 plain = Half(s, rightHalf, 1);
        const Matrix2x3 crept = Half(s, rightHalf, 1, 100);
        EXPECT_FLOAT_EQ(crept.dx, plain.dx);
        EXPECT_FLOAT_EQ(crept.dy - plain.dy, rightHalf ? -100.0f : 100.0f);
    }
}

// The odd page's start corner is the even page's seen across the spine: corner 0 puts the
// even page against one end of its half and the odd one against the other.
TEST(BookletHalves, OddPagesTakeTheMirroredStartCorner) {
    ImpositionSetup s = Portrait();
    const BookletSetup booklet{0, 0, 1};
    struct Case {
        LONG corner, page, expected;
        LONG nupLandscape;
    };
    const Case cases[] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {2, 3, 3, 0}, {4, 1, 4, 0},
                          {0, 1, 3, 1}, {1, 1, 2, 1}, {7, 2, 4, 0}, {7, 1, 4, 0}};
    for (const Case& c : cases) {
        s.startCorner = c.corner;
        s.nupLandscape = c.nupLandscape;
        BookletPlacement placement{};
        ASSERT_EQ(Imp_BookletPlacement(&placement, &s, &booklet, 0, c.page), 0);
        EXPECT_EQ(placement.startCorner, c.expected) << c.corner << " on page " << c.page;
    }
}

bool Same(const Matrix2x3& a, const Matrix2x3& b) {
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx &&
           a.dy == b.dy;
}

// Tiles of an unturned page: N times enlarged (the virtual printable area is N times the real
// one, offsets 50), left to right, then top to bottom, each moved by whole tiles of 1900 x 2900.
TEST(PosterTiles, UnturnedPagesAreTiledAlongRowsFromTheTop) {
    for (const WORD n : {2, 3, 4}) {
        const ImpositionSetup portrait = Portrait();
        PosterGrid grid{};
        ASSERT_EQ(Imp_PosterGrid(&grid, &portrait, n, n), 0);
        const FLOAT f = n;
        EXPECT_TRUE(Same(grid.virtualCtm, Matrix2x3{f, 0, 0, f, 50, 50}));
        EXPECT_EQ(grid.xFastest, 1);
        for (LONG tile = 0; tile < n * n; ++tile) {
            Matrix2x3 m{};
            ASSERT_EQ(Imp_PosterTileCtm(&m, &grid, tile), 0);
            const FLOAT x = static_cast<FLOAT>(tile % n), y = static_cast<FLOAT>(tile / n);
            EXPECT_TRUE(Same(m, Matrix2x3{f, 0, 0, f, 50 - 1900 * x, 50 - 2900 * y}))
                << n << "x" << n << " tile " << tile;
        }
        Matrix2x3 m{};
        EXPECT_EQ(Imp_PosterTileCtm(&m, &grid, n * n), -1);
    }
}

// A landscape page on portrait paper is turned a quarter: its tiles run down each column of the
// grid from the last row up, so they still come in the turned page's reading order.
TEST(PosterTiles, QuarterTurnedPagesAreTiledByColumnsFromTheLastRow) {
    ImpositionSetup s = Portrait();
    s.landscape = 1;
    PosterGrid grid{};
    ASSERT_EQ(Imp_PosterGrid(&grid, &s, 2, 2), 0);
    EXPECT_EQ(grid.xFastest, 0);
    EXPECT_EQ(grid.yStep, -1);
    const LONG expected[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (LONG tile = 0; tile < 4; ++tile) {
        Matrix2x3 m{};
        ASSERT_EQ(Imp_PosterTileCtm(&m, &grid, tile), 0);
        Matrix2x3 want = grid.virtualCtm;
        want.dx -= 1900.0f * static_cast<FLOAT>(expected[tile][0]);
        want.dy -= 2900.0f * static_cast<FLOAT>(expected[tile][1]);
        EXPECT_TRUE(Same(m, want)) << "tile " << tile;
    }
}

TEST(PosterTiles, OnlyAxisAlignedTransformsCanBeTiled) {
    PosterGrid grid{};
    grid.columns = grid.rows = 2;
    grid.virtualCtm = {1, 0.5f, 0, 1, 0, 0};
    EXPECT_EQ(Imp_PosterOrder(&grid), -1);
    grid.virtualCtm = {-1, 0, 0, 1, 0, 0};  // mirrored
    EXPECT_EQ(Imp_PosterOrder(&grid), 0);
    EXPECT_EQ(grid.xFastest, 1);
    grid.columns = 0;
    EXPECT_EQ(Imp_PosterOrder(&grid), -1);
    const ImpositionSetup portrait = Portrait();
    EXPECT_EQ(Imp_PosterGrid(&grid, &portrait, 0, 0), -1);
}

}  // namespace
