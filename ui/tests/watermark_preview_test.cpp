// The watermark preview's measures against the figures worked out by hand: the palette's tints
// and greys, the frame's box around a text, and the size and place of an image on the page
// picture, repeated or not.
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "ui/pages/watermark_page.h"
#include "ui/pictures/watermark_preview.h"

namespace {

TEST(WatermarkPreview, PaletteHoldsPresetsWatermarkAndTints) {
    // A tint is 128 plus half the channel with the fraction dropped, so 120 gives 128 + 60 = 188
    // and 255 gives 128 + 127 = 255; even a zero channel ends up half light.
    EXPECT_EQ(Wmk_PreviewTint(0), 128);
    EXPECT_EQ(Wmk_PreviewTint(120), 188);
    EXPECT_EQ(Wmk_PreviewTint(255), 255);

    PALETTEENTRY colour[kPreviewPaletteEntries] = {};
    ASSERT_EQ(Wmk_BuildPreviewPalette(RGB(255, 0, 0), FALSE, colour), 1);
    // The first preset is 0x000033FF: red 255, green 51, blue 0.
    EXPECT_EQ(colour[0].peRed, 255);
    EXPECT_EQ(colour[0].peGreen, 51);
    EXPECT_EQ(colour[0].peBlue, 0);
    // Entry 8 is the tint of entry 0: green 51 becomes 128 + 51 / 2 = 128 + 25 = 153.
    EXPECT_EQ(colour[8].peRed, 255);
    EXPECT_EQ(colour[8].peGreen, 128 + 25);
    EXPECT_EQ(colour[8].peBlue, 128);
    // Entry 7 is the watermark's own colour and entry 15 its tint, so a tint sits eight places
    // after its source.
    EXPECT_EQ(colour[7].peRed, 255);
    EXPECT_EQ(colour[7].peGreen, 0);
    EXPECT_EQ(colour[15].peGreen, 128);
    for (const PALETTEENTRY& e : colour)
        EXPECT_EQ(e.peFlags, kPaletteEntryNoCollapse);

    PALETTEENTRY grey[kPreviewPaletteEntries] = {};
    // The weights 85, 86 and 85 add up to 256, so the shift by 8 keeps white at 255; it also
    // rounds down, as 21675 / 256 = 84.67 becomes 84 for the red.
    ASSERT_EQ(Wmk_BuildPreviewPalette(RGB(255, 0, 0), TRUE, grey), 1);
    // ((255 + 0) x 85 + 51 x 86) >> 8 = 101; the red watermark 84; its tint (255,128,128) 170.
    const int want[][2] = {{0, 101}, {7, 84}, {15, 170}};
    for (const auto& w : want) {
        EXPECT_EQ(grey[w[0]].peRed, w[1]) << w[0];
        EXPECT_EQ(grey[w[0]].peGreen, w[1]) << w[0];
        EXPECT_EQ(grey[w[0]].peBlue, w[1]) << w[0];
    }
}

TEST(WatermarkPreview, TheFrameBoxAroundATextOf40By10) {
    // The circle's diameter is the text's diagonal, the root of 40 x 40 + 10 x 10, plus 2; the
    // offsets are half of what the box adds, which keeps the text centred.
    const double circle = std::sqrt(1700.0) + 2;
    const struct {
        const char* what;
        int frame;
        BOOL italic;
        double width, height, offsetX, offsetY;
    } cases[] = {
        {"no frame", 0, FALSE, 40, 10, 0, 0},
        {"rectangle", 1, FALSE, 49, 13, 4.5, 1.5},
        {"circle", 2, FALSE, circle, circle, (circle - 40) / 2, (circle - 10) / 2},
        {"italic, no frame", 0, TRUE, 40 + 10 * 0.2679492, 10, 0, 0},
    };
    // Italic widens the box by 0.2679492 of the text's height, here to 42.679492. At a tolerance
    // of 1e-9 this rounded factor has to match the measuring code's; a more exact tangent of 15
    // degrees would already fail.
    for (const auto& c : cases) {
        PreviewBox box;
        ASSERT_EQ(Wmk_MeasureTextBox(40, 10, c.italic, c.frame, 1, &box), 1) << c.what;
        EXPECT_NEAR(box.width, c.width, 1e-9) << c.what;
        EXPECT_NEAR(box.height, c.height, 1e-9) << c.what;
        EXPECT_NEAR(box.offsetX, c.offsetX, 1e-9) << c.what;
        EXPECT_NEAR(box.offsetY, c.offsetY, 1e-9) << c.what;
    }
    PreviewBox box;
    EXPECT_NEAR(circle, 43.2310, 1e-4);
    // Frame kinds run from 0 to 2; another kind is refused with 0, and the box is not looked at.
    EXPECT_EQ(Wmk_MeasureTextBox(40, 10, FALSE, 3, 1, &box), 0);
}

// A 96 x 96 image at 3780 pixels a metre on a portrait page picture 110 pixels wide (210 mm):
// 96 / 3780 m = 25.4 mm, at 100 % 25.4 / (210 / 110) = 13.3048 pixels.
TEST(WatermarkPreview, ImagesAreSizedPlacedAndTiled) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 96;
    // The negative height marks a top-down bitmap; the placed height must still come out positive.
    h.biHeight = -96;
    // Here mm is the millimetres one picture pixel covers, and side the image's edge in picture
    // pixels at full scale.
    const double mm = 210.0 / 110, side = 96 * 1000 / 3780.0 / mm;
    const int W = 106, H = 151;
    const struct {
        const char* what;
        LONG perMetre;
        // Scale counts tenths of a percent: 1000 is full size, 500 half.
        int scale;
        WORD position;
        BOOL repeat;
        double size, x, y;
        // Both counts are 0 unless the image is tiled. Tiles start at 0, 0 and round up to cover
        // the edges: 106 / 13.3048 = 7.97 gives 8 columns, 151 / 13.3048 = 11.35 gives 12 rows. At
        // a tenth of that size it would take 80 x 114 tiles, which is past the cap.
        int columns, rows;
    } cases[] = {
        {"centre", 3780, 1000, 0x202, FALSE, side, (W - side) / 2 - 1, (H - side) / 2 - 1, 0, 0},
        {"no resolution counts 3780", 0, 1000, 0x202, FALSE, side, (W - side) / 2 - 1,
         (H - side) / 2 - 1, 0, 0},
        {"left top", 3780, 1000, 0x101, FALSE, side, 0, 0, 0, 0},
        {"right bottom, half", 3780, 500, 0x303, FALSE, side / 2, W - side / 2 - 2,
         H - side / 2 - 2, 0, 0},
        {"an unknown code", 3780, 1000, 0x404, FALSE, side, 0, 0, 0, 0},
        {"repeated", 3780, 1000, 0x202, TRUE, side, 0, 0, 8, 12},
        {"repeated at scale 0 draws once", 3780, 0, 0x202, TRUE, 0, W / 2.0 - 1, H / 2.0 - 1, 0, 0},
        {"repeated below a pixel draws nothing", 37800000, 1000, 0x202, TRUE, side / 10000, 0, 0, 0,
         0},
        {"repeated past the tile cap", 37800, 1000, 0x202, TRUE, side / 10, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        h.biXPelsPerMeter = h.biYPelsPerMeter = c.perMetre;
        ImagePlacement p;
        // The call returns 1 even where nothing is to be tiled, so a caller has to read the counts
        // as well.
        ASSERT_EQ(Wmk_PlaceImage(&h, c.scale, mm, W, H, c.position, c.repeat, &p), 1) << c.what;
        EXPECT_NEAR(p.width, c.size, 1e-9) << c.what;
        EXPECT_NEAR(p.height, c.size, 1e-9) << c.what;
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.what;
        EXPECT_EQ(p.columns, c.columns) << c.what;
        EXPECT_EQ(p.rows, c.rows) << c.what;
    }
}

}  // namespace

// The forms folder must end in a name of 1 to 8 characters (a plain 8.3 form name).
TEST(WatermarkFormsFolder, TheLastNameHasAtMostEightCharacters) {
    // Only the part after the last backslash is measured, so a trailing backslash leaves an empty
    // name and is refused, while a wholly empty text is accepted.
    const std::u16string long261(261, u'a');
    const struct {
        const char16_t* text;
        bool fits;
    } cases[] = {
        {u"", true},
        {u"FORMS123", true},
        {u"C:\\Data\\FORMS123", true},
        {u"FORMS1234", false},
        {u"C:\\Data\\FORMS1234", false},
        {u"C:\\Data\\", false},
        {u"\\", false},
        {long261.c_str(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wmk_FormsFolderNameFits(c.text), c.fits) << std::u16string(c.text).size();
}
