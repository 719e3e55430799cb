// The layout picture's bitmap choice, the page preview's layers, the colour-adjustment
// preview's colour table and the state icons, each against the values their tables and
// formulas give by hand; and the layout snapshot read from the sample model's settings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include "core/settings/feature_defaults.h"
#include "core/tests/settings_test_support.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"
#include "ui/pictures/adjust_preview.h"
#include "ui/pictures/layout_picture.h"
#include "ui/pictures/layout_snapshot.h"
#include "ui/pictures/page_preview.h"
#include "ui/pictures/state_icons.h"

namespace {

LayoutSnapshot Snapshot() {
    LayoutSnapshot s{};
    s.orientation = 1;
    s.pagesPerSheet = 1;
    s.tiling = 0x0202;
    s.value458 = 2;
    return s;
}

struct LayoutCase {
    const char* what;
    WORD kind, pages, order, borders, tiling, cropMarks, booklet322, signature446, booklet1328;
    WORD orientation, rotate437;
    int bitmap;
};

// Index = (c × 2 + landscape) × 2 + turned; kind 0 from 5410 (to index 104) and 5442, kind 1
// from 5590, kind 2 from 5614.
const LayoutCase kLayoutCases[] = {
    {"one page", 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5410},
    {"one page, landscape", 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 5412},
    {"one page, 437 = 2 turns portrait", 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 5411},
    {"one page, 437 = 2 keeps landscape", 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 2, 5412},
    {"one page, 437 = 1 turns landscape", 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 5413},
    {"one page, 437 = 3 always turns", 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 3, 5411},
    {"2 up, order 2, borders", 0, 2, 2, 1, 0, 0, 0, 0, 0, 1, 0, 5410 + 16},
    {"8 up, order 6, borders, landscape, turned: c 20", 0, 8, 6, 1, 0, 0, 0, 0, 0, 2, 1, 5410 + 83},
    {"16 up, order 4: c 23, index 92", 0, 16, 4, 0, 0, 0, 0, 0, 0, 1, 0, 5410 + 92},
    {"16 up, order 6, borders: c 28, index 112 in the second run", 0, 16, 6, 1, 0, 0, 0, 0, 0, 1, 0,
     5442 + 112},
    {"32 up, order 6, borders, landscape, turned: index 147", 0, 32, 6, 1, 0, 0, 0, 0, 0, 2, 1,
     5589},
    {"3 up has no picture", 0, 3, 3, 0, 0, 0, 0, 0, 0, 1, 0, kNoLayoutPicture},
    {"4 up with order 1 has none", 0, 4, 1, 0, 0, 0, 0, 0, 0, 1, 0, kNoLayoutPicture},
    {"tiling 2 x 2", 1, 1, 0, 0, 0x0202, 0, 0, 0, 0, 1, 0, 5590},
    {"tiling 4 x 4, crop marks, landscape, 437 = 1", 1, 1, 0, 0, 0x0404, 1, 0, 0, 0, 2, 1, 5613},
    {"tiling 3 x 3", 1, 1, 0, 0, 0x0303, 0, 0, 0, 0, 1, 0, 5590 + 8},
    {"tiling 2 x 3 has none", 1, 1, 0, 0, 0x0302, 0, 0, 0, 0, 1, 0, kNoLayoutPicture},
    {"booklet 322 = 0", 2, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5614},
    {"booklet 322 = 1, 446 and 1328 set, landscape, turned: c 7", 2, 1, 0, 0, 0, 0, 1, 1, 1, 2, 3,
     5614 + 31},
    {"booklet 322 = 2 has none", 2, 1, 0, 0, 0, 0, 2, 0, 0, 1, 0, kNoLayoutPicture},
    {"layout kind 3", 3, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, kUnknownLayoutKind},
};

TEST(LayoutPicture, TheSettingsChooseOneBitmapOrNone) {
    for (const LayoutCase& c : kLayoutCases) {
        LayoutSnapshot s = Snapshot();
        s.layoutKind = c.kind;
        s.pagesPerSheet = c.pages;
        s.pageOrder = c.order;
        s.value1337 = c.borders;
        s.tiling = c.tiling;
        s.value1285 = c.cropMarks;
        s.value322 = c.booklet322;
        s.value446 = c.signature446;
        s.value1328 = c.booklet1328;
        s.orientation = c.orientation;
        s.value437 = c.rotate437;
        EXPECT_EQ(Pic_LayoutBitmapNumber(s), c.bitmap) << c.what;
    }
}

// No picture is a provider failure (6), before anything is loaded.
TEST(LayoutPicture, NoPictureIsStatusSix) {
    LayoutSnapshot s = Snapshot();
    s.pagesPerSheet = 3;
    PictureTable table = nullptr;
    HPALETTE palette = nullptr;
    EXPECT_EQ(Pic_LoadLayoutBitmap(nullptr, nullptr, 1186, s, &table, &palette), kPictureFailed);
    EXPECT_EQ(table, nullptr);
}

struct PreviewCase {
    const char* what;
    PreviewSettings settings;
    std::vector<WORD> bitmaps;  // in drawing order
};

// Fields: orientation, feed 328, paper, edge 342, mark on 343, finish 437, cover 1329, mark 445.
const PreviewCase kPreviewCases[] = {
    {"A4 portrait, short-edge feed", {1, 1, 9, 0, 0, 0, 0, 0}, {7597, 7603, 7599, 7703}},
    {"A4, finishing 2 takes row 2 of L1 and L4",
     {1, 1, 9, 0, 0, 2, 0, 0},
     {7597, 7604, 7599, 7704}},
    // Small paper: the other feed prints the second side, and the feed sign needs the turned
    // feed of landscape.
    {"A4, other feed: second side", {1, 0, 9, 0, 0, 0, 0, 0}, {7597, 7605, 7599, 7703}},
    {"A4 landscape, other feed: i1 12, the second side of feed group 1",
     {2, 0, 9, 0, 0, 0, 0, 0},
     {7598, 7609, 7600, 7688, 7703}},
    // A paper outside the families skips L1, L3 and L4 and counts as large.
    {"paper 99 portrait: i0 3", {1, 1, 99, 0, 0, 0, 0, 0}, {7600, 7684}},
    {"paper 99 landscape, edge 2, mark kind 2: i0 2, i3 8, i4 10",
     {2, 0, 99, 2, 1, 0, 0, 2},
     {7599, 7683, 7504, 7522}},
    // Large paper in landscape with a cover prints the cover on the second side.
    {"A3 landscape with a cover: i0 6, i1 148, L5",
     {2, 1, 8, 0, 0, 0, 1, 0},
     {7599, 7673, 7685, 7607, 7719}},
    {"A4 portrait, edge 1, mark kind 0",
     {1, 1, 9, 1, 1, 0, 0, 0},
     {7597, 7603, 7599, 7703, 7505, 7518}},
    {"unknown finish and mark kinds count as none",
     {1, 1, 9, 7, 1, 9, 0, 9},
     {7597, 7603, 7599, 7703}},
};

TEST(PagePreview, LayersStackInTheirOrderAndSkipWhatTheSettingsLeaveOut) {
    for (const PreviewCase& c : kPreviewCases) {
        std::vector<WORD> drawn;
        for (const LayerRow& row :
             Pic_CollectPreviewLayers(Pic_ComputeLayerIndexes(Pic_DerivePreviewState(c.settings))))
            drawn.push_back(row.bitmap);
        EXPECT_EQ(drawn, c.bitmaps) << c.what;
    }
}

TEST(PagePreview, RowsCarryTheirOffsetsAndIndexesOutsideATableAreEmpty) {
    const std::vector<LayerRow> rows = Pic_CollectPreviewLayers(
        Pic_ComputeLayerIndexes(Pic_DerivePreviewState({1, 1, 9, 0, 0, 0, 0, 0})));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].x, 32);
    EXPECT_EQ(rows[0].y, 31);
    EXPECT_EQ(rows[1].x, 80);
    EXPECT_EQ(rows[1].y, 44);
    EXPECT_EQ(rows[2].x, 27);
    EXPECT_EQ(rows[2].y, 26);
    EXPECT_EQ(rows[3].x, 35);
    EXPECT_EQ(rows[3].y, 53);
    EXPECT_EQ(Pic_TakeLayerEntry(5, 1).bitmap, 0);
    EXPECT_EQ(Pic_TakeLayerEntry(1, 256).bitmap, 0);
    EXPECT_EQ(Pic_TakeLayerEntry(8, 0).bitmap, 0);
    EXPECT_EQ(Pic_TakeLayerEntry(0, kNoLayer).bitmap, 0);
}

// Colour table entries as blue, green, red.
RGBQUAD Quad(BYTE red, BYTE green, BYTE blue) {
    return RGBQUAD{blue, green, red, 0};
}

// Expected colours by hand from the matrix's definition: K = 1 + 0.003 c, O = 0.5 b +
// 255 (1 - K), S = 1 + 0.01 s (0.005 below 0), rows of 0.3 K ± …, each × 65536 truncated, then
// per channel (o >> 16) + ((m >> 2) × channel × 257 summed) >> 22, clamped.
TEST(AdjustPreview, ColoursFollowBrightnessSaturationAndContrastInTheirRangeOnly) {
    const RGBQUAD source[4] = {Quad(100, 150, 200), Quad(100, 150, 200), Quad(100, 150, 200),
                               Quad(10, 20, 30)};
    struct Case {
        const char* what;
        AdjustValues values;
        RGBQUAD entry2;
    };
    const Case cases[] = {
        // b 50: identity with offset 25: 100 × 257 × 16384 >> 22 = 100.
        {"brightness 50", {50, 0, 0, 2}, Quad(125, 175, 225)},
        // s -100: S = 0.5. Red row 0.65, 0.295, 0.055 → 65 + 44 + 11 = 120 (each term
        // truncated in 16.16 then summed); green 0.15 × 100 + 0.795 × 150 + 0.055 × 200 = 145;
        // blue 0.15 × 100 + 0.295 × 150 + 0.555 × 200 = 170.
        {"saturation -100", {0, -100, 0, 2}, Quad(120, 145, 170)},
        // c 100: K = 1.3, O = -76.5, so (o >> 16) = -77. Red row 1.09, 0.177, 0.033: 142.15,
        // × 257 / 256 = 142.7 → 142 - 77 = 65; green 0.09, 1.177, 0.033: 192.15 → 192.9 → 115;
        // blue 0.09, 0.177, 1.033: 242.15 → 243.1 → 166.
        {"contrast 100", {0, 0, 100, 2}, Quad(65, 115, 166)},
        // Monochrome: saturation taken as 0, then grey ((first + third) × 85 + second × 86) >>
        // 8 of blue, green, red: (200 + 100) × 85 + 150 × 86 = 38400 → 150.
        {"monochrome keeps only the grey", {0, 100, 0, 1}, Quad(150, 150, 150)},
    };
    for (const Case& c : cases) {
        RGBQUAD target[4] = {Quad(1, 1, 1), Quad(1, 1, 1), Quad(1, 1, 1), Quad(1, 1, 1)};
        Pic_AdjustPaletteRange(source, target, 4, 2, 2, c.values);
        EXPECT_EQ(target[2].rgbRed, c.entry2.rgbRed) << c.what;
        EXPECT_EQ(target[2].rgbGreen, c.entry2.rgbGreen) << c.what;
        EXPECT_EQ(target[2].rgbBlue, c.entry2.rgbBlue) << c.what;
        // Outside the range the target keeps its own colours.
        EXPECT_EQ(target[1].rgbRed, 1) << c.what;
        EXPECT_EQ(target[3].rgbRed, 1) << c.what;
    }
    // A range past the colour table stops at its end.
    RGBQUAD target[4] = {};
    Pic_AdjustPaletteRange(source, target, 4, 2, 127, {50, 0, 0, 2});
    EXPECT_EQ(target[3].rgbRed, 35);
}

TEST(AdjustPreview, GroupsByPerObjectSetting) {
    const std::vector<AdjustGroup> perGroup = Pic_AdjustGroupsFor(1);
    ASSERT_EQ(perGroup.size(), 3u);
    EXPECT_EQ(perGroup[0].type, 2);
    EXPECT_EQ(perGroup[0].first, 2);
    EXPECT_EQ(perGroup[0].last, 97);
    EXPECT_EQ(perGroup[1].type, 0);
    EXPECT_EQ(perGroup[1].first, 98);
    EXPECT_EQ(perGroup[1].last, 113);
    EXPECT_EQ(perGroup[2].type, 1);
    EXPECT_EQ(perGroup[2].first, 114);
    EXPECT_EQ(perGroup[2].last, 127);
    for (LONG other : {0, 2}) {
        const std::vector<AdjustGroup> whole = Pic_AdjustGroupsFor(other);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole[0].type, 3);
        EXPECT_EQ(whole[0].first, 2);
        EXPECT_EQ(whole[0].last, 127);
    }
}

// The preview bitmap is read only inside its resource: a header, colour table or pixel rows
// past the resource's bytes, a table of no or of more than 256 colours, or a picture without a
// colour table gives no preview data.
TEST(AdjustPreview, ThePreviewBitmapIsMeasuredAgainstItsResource) {
    struct Case {
        const char* what;
        LONG width, height;
        WORD bits;
        DWORD clrUsed;
        LONG size;  // the resource's bytes; -1: exactly header, table and rows
        bool usable;
        int colours;
    };
    const Case cases[] = {
        {"8 bits, 256 colours", 96, 64, 8, 256, -1, true, 256},
        {"8 bits, count 0 means 256", 96, 64, 8, 0, -1, true, 256},
        {"4 bits, 16 colours", 7, 3, 4, 0, -1, true, 16},
        {"top-down rows", 96, -64, 8, 0, -1, true, 256},
        {"one byte short of the rows", 96, 64, 8, 0, 40 + 1024 + 96 * 64 - 1, false, 0},
        {"table past the resource", 96, 64, 8, 0, 40 + 1000, false, 0},
        {"300 colours", 96, 64, 8, 300, 40 + 1200 + 96 * 64, false, 0},
        {"24 bits has no table", 96, 64, 24, 0, 40 + 96 * 64 * 3, false, 0},
        {"height that would wrap", 96, 0x7FFFFFFF, 8, 0, 40 + 1024 + 96 * 64, false, 0},
        {"no width", 0, 64, 8, 0, 40 + 1024, false, 0},
        {"header alone", 96, 64, 8, 0, 40, false, 0},
    };
    for (const Case& c : cases) {
        const DWORD colours = c.clrUsed ? c.clrUsed : c.bits <= 8 ? 1u << c.bits : 0;
        const DWORD row = (static_cast<DWORD>(c.width) * c.bits + 31) / 32 * 4;
        const unsigned long long rows = c.height < 0 ? -static_cast<long long>(c.height) : c.height;
        const unsigned long long whole = 40 + colours * 4 + row * rows;
        const DWORD size = static_cast<DWORD>(c.size < 0 ? whole : c.size);
        std::vector<BYTE> bytes(size < 40 ? 40 : size);
        BITMAPINFOHEADER header{40, c.width, c.height, 1, c.bits, BI_RGB, 0, 0, 0, c.clrUsed, 0};
        std::memcpy(bytes.data(), &header, sizeof header);
        int counted = 0;
        DWORD copy = 0;
        EXPECT_EQ(Pic_MeasurePreviewDib(reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()), size,
                                        &counted, &copy),
                  c.usable)
            << c.what;
        if (c.usable) {
            EXPECT_EQ(counted, c.colours) << c.what;
            EXPECT_EQ(copy, whole) << c.what;
        }
    }
}

TEST(StateIcons, BindingIconsByKeyAndRotationType) {
    struct Case {
        BYTE type;
        WORD key;
        int control;
        int icon;  // 0: none
    };
    const Case cases[] = {
        {0, 0, kBindingIconA, 363}, {0, 1, kBindingIconA, 359}, {2, 1, kBindingIconA, 999},
        {3, 4, kBindingIconA, 996}, {1, 4, kBindingIconA, 361}, {1, 5, kBindingIconB, 371},
        {2, 5, kBindingIconB, 367}, {3, 7, kBindingIconB, 370}, {0, 8, kBindingIconB, 366},
        {0, 9, kBindingIconA, 0},   {0, 1, kBookletIconA, 0},
    };
    for (const Case& c : cases) {
        int icon = 0;
        EXPECT_EQ(Pic_LookupStateIcon(c.type, c.key, c.control, &icon), c.icon ? 1 : 0)
            << int{c.type} << " " << c.key << " " << c.control;
        if (c.icon) {
            EXPECT_EQ(icon, c.icon) << int{c.type} << " " << c.key << " " << c.control;
        }
    }
}

class LayoutSnapshotRead : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
    }
    LayoutSource Source(bool bookletBySelection = false) {
        // The engine asks only that a printer is named.
        return {reinterpret_cast<HANDLE>(1), Model(), static_cast<BYTE*>(C()),
                static_cast<BYTE*>(P()), bookletBySelection};
    }
};

TEST_F(LayoutSnapshotRead, ReadsTheSettingsAndKeepsDefaultsWithoutSettings) {
    SetInt(setting::kNupCount, ddd::kTypeByte, 3);
    SetInt(setting::kPageLayout, ddd::kTypeByte, 0);
    SetInt(setting::kOrientation, ddd::kTypeInt16, 2);
    SetInt(setting::kRotate180, ddd::kTypeByte, 1);
    LayoutSnapshot s{};
    ASSERT_EQ(Sht_ReadLayoutSnapshotFrom(Source(), &s), kSnapshotRead);
    EXPECT_EQ(s.pagesPerSheet, 3);
    EXPECT_EQ(s.orientation, 2);
    EXPECT_EQ(s.value437, 1);
    EXPECT_EQ(s.layoutKind, 0);
    // Pages per sheet 3 has no layout picture.
    EXPECT_EQ(Pic_LayoutBitmapNumber(s), kNoLayoutPicture);
    LayoutSource none = Source();
    none.settings = nullptr;
    EXPECT_EQ(Sht_ReadLayoutSnapshotFrom(none, &s), kSnapshotNoSettings);
}

}  // namespace
