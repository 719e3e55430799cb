// The page colour set: counting distinct colours up to a maximum, white by mode, switching off
// past the maximum, scans of every pixel depth, merging and the colour code with its count.
#include "render/colour/colour_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ColourSet Counting(int maximum, LONG mode) {
    ColourSet set;
    EXPECT_EQ(Rdr_ColourSetInit(&set, 1, maximum, mode), 0);
    return set;
}

TEST(ColourSet, CountsDistinctColoursAndSwitchesOffPastTheMaximum) {
    struct Case {
        int maximum;
        LONG mode;
        std::vector<DWORD> colours;
        LONG active;
        WORD count;
    } cases[] = {
        {3, kColourSetIgnoreWhite, {0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF}, 1, 3},
        {3, kColourSetIgnoreWhite, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456}, 0, 4},
        {3, kColourSetCountWhite, {0xFFFFFF, 0xFF0000}, 1, 2},
        {3, kColourSetCountWhite, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF}, 0, 4},
        {0, kColourSetIgnoreWhite, {0x000000}, 0, 1},
        {15, kColourSetIgnoreWhite, {}, 1, 0},
    };
    for (const Case& c : cases) {
        ColourSet set = Counting(c.maximum, c.mode);
        for (DWORD colour : c.colours)
            EXPECT_EQ(Rdr_ColourSetAdd(&set, colour), 0);
        EXPECT_EQ(set.active, c.active) << c.maximum << " " << c.colours.size();
        EXPECT_EQ(set.count, c.count) << c.maximum << " " << c.colours.size();
    }
    // A switched-off set stays off and stores nothing more.
    ColourSet set = Counting(1, kColourSetIgnoreWhite);
    Rdr_ColourSetAdd(&set, 1);
    Rdr_ColourSetAdd(&set, 2);
    Rdr_ColourSetAdd(&set, 3);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.slots[0], 1u);
    EXPECT_EQ(set.slots[1], kColourWhite);

    EXPECT_EQ(Rdr_ColourSetInit(&set, 1, 16, kColourSetIgnoreWhite), -1);
    EXPECT_EQ(Rdr_ColourSetInit(nullptr, 1, 3, kColourSetIgnoreWhite), -1);
    EXPECT_EQ(Rdr_ColourSetAdd(nullptr, 1), -1);
}

TEST(ColourSet, ScansRowsOfEveryDepth) {
    const BYTE palette[] = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0};
    // 24-bit: three bytes a pixel, b0 the high byte of the colour.
    const BYTE rgb[] = {0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    ColourSet set = Counting(15, kColourSetIgnoreWhite);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, rgb, 2, 2, 24, nullptr), 0);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.slots[0], 0x112233u);
    EXPECT_EQ(set.slots[1], 0x445566u);

    // 4-bit: high nibble first, rows of (width + 1) / 2 bytes.
    const BYTE nibbles[] = {0x20, 0x03, 0x30};  // row 0: 2 0 0, row 1: 0 3 3 (width 3: 2 bytes)
    set = Counting(15, kColourSetCountWhite);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, nibbles, 3, 1, 4, palette), 0);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.slots[0], 0xFF0000u);
    EXPECT_EQ(set.slots[1], 0x000000u);

    // 8-bit: one index a pixel.
    const BYTE indexes[] = {3, 1, 3, 0};
    set = Counting(15, kColourSetIgnoreWhite);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, indexes, 2, 2, 8, palette), 0);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.slots[0], 0x008000u);
    EXPECT_EQ(set.slots[1], 0x000000u);

    // Scanning stops at the row after which the set is off.
    const BYTE many[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const BYTE greyPalette[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7};
    set = Counting(2, kColourSetIgnoreWhite);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, many, 2, 3, 8, greyPalette), 0);
    EXPECT_EQ(set.active, 0);
    EXPECT_EQ(set.count, 3);
}

TEST(ColourSet, OneBitRowsIndexATwoEntryPaletteMostSignificantBitFirst) {
    const BYTE blackWhite[] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    // White then black in the first two pixels, black for the rest.
    const BYTE rows[] = {0b10000000, 0b00000000};
    ColourSet set = Counting(15, kColourSetIgnoreWhite);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, rows, 9, 1, 1, blackWhite), 0);
    EXPECT_EQ(set.count, 1);  // white is not counted in mode 0
    EXPECT_EQ(set.slots[0], 0u);

    // A palette of two colours in a row that shows only one of them: that one alone.
    const BYTE colourPalette[] = {0xFF, 0, 0, 0, 0, 0xFF};
    const BYTE ones[] = {0xFF, 0xFF};  // width 9: two bytes a row
    set = Counting(15, kColourSetIgnoreWhite);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, ones, 9, 1, 1, colourPalette), 0);
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(set.slots[0], 0x0000FFu);
}

TEST(ColourSet, RefusesWhatItCannotScan) {
    const BYTE row[3] = {};
    const BYTE palette[6] = {};
    ColourSet set = Counting(15, kColourSetIgnoreWhite);
    EXPECT_EQ(Rdr_ColourSetScanRows(nullptr, row, 1, 1, 24, nullptr), -1);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, nullptr, 1, 1, 24, nullptr), -1);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, row, 1, 1, 16, palette), -1);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, row, 1, 1, 8, nullptr), -1);
    Rdr_ColourSetStop(&set);
    EXPECT_EQ(Rdr_ColourSetScanRows(&set, row, 1, 1, 24, nullptr), -1);
}

TEST(ColourSet, MergeAddsTheOtherSetsColours) {
    ColourSet page = Counting(4, kColourSetIgnoreWhite);
    Rdr_ColourSetAdd(&page, 0x010101);
    ColourSet image = Counting(2, kColourSetCountWhite);
    Rdr_ColourSetAdd(&image, 0x010101);
    Rdr_ColourSetAdd(&image, 0x020202);
    Rdr_ColourSetAdd(&image, 0x030303);  // switches the image's set off with two stored
    Rdr_ColourSetMerge(&page, &image);
    EXPECT_EQ(page.count, 2);  // the preset white of the unused slot does not come along
    EXPECT_EQ(page.active, 1);
}

TEST(ColourSet, ColourCodeCarriesTheCountOfACountingSet) {
    ColourSet set = Counting(15, kColourSetIgnoreWhite);
    for (DWORD c = 1; c <= 5; ++c)
        Rdr_ColourSetAdd(&set, c);
    BYTE code = 0;
    EXPECT_EQ(Rdr_ColourCodeWithCount(&set, 2, &code), 0x52);
    EXPECT_EQ(code, 0x52);
    EXPECT_EQ(code & 0x0F, 2);  // what the page's comment uses
    EXPECT_EQ(Rdr_ColourCodeWithCount(&set, 1, &code), 1);
    Rdr_ColourSetStop(&set);
    EXPECT_EQ(Rdr_ColourCodeWithCount(&set, 2, &code), 2);
}

}  // namespace
