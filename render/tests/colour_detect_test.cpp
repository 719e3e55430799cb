// Colour-page detection: the near-grey tolerance, RGB and indexed rows in both tests, short
// palettes, the image check against the open page's colour state and colour set, and the
// colour engine's grey query.
#include <gtest/gtest.h>

#include <vector>

#include "render/colour/colour_detect.h"
#include "render/colour/image_flush.h"

namespace {

TEST(NearGrey, ToleranceShrinksForBrightGreys) {
    struct Case {
        BYTE c0, c1, c2;
        int grey;
    } cases[] = {
        {100, 100, 100, 1}, {100, 103, 98, 1},  // mean 100.33, tolerance 5
        {100, 108, 100, 0}, {0, 7, 0, 1},
        {0, 8, 0, 0},       {250, 252, 248, 1},  // mean 250, tolerance 2
        {250, 253, 247, 0}, {191, 194, 188, 1},  // mean 191: still 5
        {192, 195, 189, 0},                      // mean 192: 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clr_IsNearGrey(c.c0, c.c1, c.c2), c.grey)
            << int(c.c0) << " " << int(c.c1) << " " << int(c.c2);
}

TEST(RgbRows, ExactAndNearTests) {
    const std::vector<BYTE> grey = {100, 100, 100, 0, 0, 0, 255, 255, 255};
    const std::vector<BYTE> near = {100, 100, 100, 100, 103, 98};
    const std::vector<BYTE> colour = {100, 100, 100, 0, 0, 200};
    struct Case {
        const std::vector<BYTE>* pixels;
        int mode;
        int result;
    } cases[] = {
        {&grey, kGreyTestExact, kCheckGreyExact}, {&grey, kGreyTestNear, kCheckGreyNear},
        {&near, kGreyTestExact, kCheckColour},    {&near, kGreyTestNear, kCheckGreyNear},
        {&colour, kGreyTestNear, kCheckColour},   {&grey, 3, kCheckNotChecked},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clr_CheckRgbRows(c.pixels->data(), DWORD(c.pixels->size() / 3), 1, c.mode),
                  c.result);
    EXPECT_EQ(Clr_CheckRgbRows(nullptr, 0, 0, kGreyTestExact), kCheckGreyExact);  // no rows
    EXPECT_EQ(Clr_CheckRgbRows(nullptr, 0, 0, kGreyTestNear), kCheckGreyNear);
}

TEST(IndexedRows, PaletteFirstThenPixels) {
    const BYTE blackWhite[] = {0, 0, 0, 255, 255, 255};
    const BYTE unusedRed[] = {0, 0, 0, 128, 128, 128, 0, 0, 255};
    const BYTE nearGreys[] = {100, 103, 98, 0, 0, 0};
    // 4 x 2 pixels of 4 bits: indexes 0 1 0 1 / 1 1 0 0; and one that uses entry 2.
    const BYTE fourBit[] = {0x01, 0x01, 0x11, 0x00};
    const BYTE usesTwo[] = {0x01, 0x02, 0x11, 0x00};
    struct Case {
        const char* name;
        const BYTE* data;
        const BYTE* palette;
        DWORD entries;
        int bits;
        int mode;
        int result;
    } cases[] = {
        // Settled by the palette: the pixels are never read.
        {"1-bit black and white, exact", nullptr, blackWhite, 2, 1, kGreyTestExact,
         kCheckGreyExact},
        {"1-bit black and white, near", nullptr, blackWhite, 2, 1, kGreyTestNear, kCheckGreyNear},
        {"near greys, near", nullptr, nearGreys, 2, 8, kGreyTestNear, kCheckGreyNear},
        {"red entry unused", fourBit, unusedRed, 3, 4, kGreyTestExact, kCheckGreyExact},
        {"red entry used", usesTwo, unusedRed, 3, 4, kGreyTestExact, kCheckColour},
        {"near greys, exact", fourBit, nearGreys, 2, 4, kGreyTestExact, kCheckColour},
        {"16 bits", fourBit, blackWhite, 2, 16, kGreyTestExact, kCheckNotChecked},
        {"other mode", fourBit, unusedRed, 3, 4, 0, kCheckNotChecked},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clr_CheckIndexedRows(c.data, 4, 2, c.palette, c.entries, c.bits, c.mode),
                  c.result)
            << c.name;
}

// Indexes at or beyond the entry count read as black, never past the palette.
TEST(IndexedRows, IndexesBeyondAShortPaletteAreBlack) {
    const BYTE oneRed[] = {0, 0, 255};
    const BYTE pixels[] = {0x05, 0xFF, 0x01};  // indexes 5, 255 and 1 of an 8-bit image
    auto* palette = new BYTE[3];               // exactly one entry, for the address sanitizer
    std::copy(oneRed, oneRed + 3, palette);
    EXPECT_EQ(Clr_CheckIndexedRows(pixels, 3, 1, palette, 1, 8, kGreyTestExact), kCheckGreyExact);
    const BYTE zero[] = {0x00};
    EXPECT_EQ(Clr_CheckIndexedRows(zero, 1, 1, palette, 1, 8, kGreyTestExact), kCheckColour);
    delete[] palette;
}

class ImageCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Clr_CreatePageColourCheck(&check_), 0);
        Rdr_ColourSetInit(&set_, 1, 15, kColourSetIgnoreWhite);
    }
    void TearDown() override {
        EXPECT_EQ(Clr_FreePageColourCheck(&check_), 0);
        EXPECT_EQ(check_, nullptr);
    }
    int Check(const std::vector<BYTE>& data, int kind, int bits, const BYTE* palette = nullptr,
              DWORD entries = 0, DWORD width = 0) {
        if (!width) width = static_cast<DWORD>(kind == kImageRgb ? data.size() / 3 : data.size());
        return Clr_CheckImageColour(check_, &set_, &page_, data.data(), width, 1, palette, entries,
                                    kind, bits);
    }
    // A sheet of the job is open and its colour undecided.
    LONG decision_ = kPageColourUndecided;
    PageColourState page_{&decision_, 0, 0};
    PageColourCheck* check_ = nullptr;
    ColourSet set_;
};

TEST_F(ImageCheck, ColourMarksThePageAndFeedsTheSet) {
    EXPECT_EQ(Check({100, 100, 100, 0, 0, 200}, kImageRgb, 24), 0);
    EXPECT_EQ(check_->result, kCheckColour);
    EXPECT_EQ(decision_, 2);
    EXPECT_EQ(set_.count, 2);
    // Settled now: nothing is tested, but the set still counts.
    EXPECT_EQ(Check({0, 200, 0}, kImageRgb, 24), 0);
    EXPECT_EQ(check_->result, kCheckNotChecked);
    EXPECT_EQ(set_.count, 3);
}

TEST_F(ImageCheck, TheJobChoosesTheGreyTest) {
    const std::vector<BYTE> nearGrey = {100, 103, 98};
    EXPECT_EQ(Check(nearGrey, kImageRgb, 24), 0);
    EXPECT_EQ(check_->result, kCheckColour);  // exact test
    decision_ = 0;
    page_.nearGreyIsGrey = 1;
    EXPECT_EQ(Check(nearGrey, kImageRgb, 24), 0);
    EXPECT_EQ(check_->result, kCheckGreyNear);
    EXPECT_EQ(decision_, 0);
}

TEST_F(ImageCheck, UnconvertedImagesFailOnlyWhileTheColourIsUndecided) {
    const std::vector<BYTE> sixteenBit = {0x1F, 0x00, 0xE0, 0x03};
    EXPECT_EQ(Check(sixteenBit, kImageRgb, 16), -1);
    EXPECT_EQ(check_->result, kCheckNotChecked);
    EXPECT_EQ(Check(sixteenBit, kImageIndexed, 8), -1);  // indexed without a palette
    decision_ = 1;
    EXPECT_EQ(Check(sixteenBit, kImageRgb, 16), 0);
    EXPECT_EQ(Clr_CheckImageColour(check_, nullptr, &page_, sixteenBit.data(), 1, 1, nullptr, 0,
                                   kImageRgb, 24),
              -1);
    EXPECT_EQ(Clr_CheckImageColour(check_, &set_, &page_, nullptr, 1, 1, nullptr, 0, kImageRgb, 24),
              -1);
}

// A short palette reaches the colour set padded with black: a pixel of a missing entry counts
// black, and nothing past the palette is read.
TEST_F(ImageCheck, IndexedImagesReachTheSetThroughTheirPalette) {
    auto* palette = new BYTE[6]{0, 0, 255, 255, 255, 255};               // red, white
    EXPECT_EQ(Check({0x04, 0x10}, kImageIndexed, 4, palette, 2, 4), 0);  // indexes 0 4 1 0
    EXPECT_EQ(check_->result, kCheckColour);
    EXPECT_EQ(set_.count, 2);  // red and black; white is not counted
    EXPECT_EQ(set_.slots[0], 0x0000FFu);
    EXPECT_EQ(set_.slots[1], 0u);
    delete[] palette;
}

TEST_F(ImageCheck, TheGreyQueryTrustsTheLastCheck) {
    const std::vector<BYTE> grey = {7, 7, 7};
    const std::vector<BYTE> colour = {7, 7, 8};
    EXPECT_EQ(Clr_QueryGreyData(check_, colour.data(), 1, 1, kImageRgb, 24, FALSE), 1);
    ASSERT_EQ(Check(grey, kImageRgb, 24), 0);
    EXPECT_EQ(Clr_QueryGreyData(check_, colour.data(), 1, 1, kImageRgb, 24, FALSE), 2);
    check_->result = kCheckColour;
    EXPECT_EQ(Clr_QueryGreyData(check_, grey.data(), 1, 1, kImageRgb, 24, TRUE), 1);
    EXPECT_EQ(Clr_QueryGreyData(check_, grey.data(), 1, 1, kImageRgb, 24, FALSE), 2);
    EXPECT_EQ(Clr_QueryGreyData(check_, grey.data(), 1, 1, kImageIndexed, 8, FALSE), -1);
    EXPECT_EQ(check_->result, kCheckColour);  // the query keeps nothing
}

}  // namespace
