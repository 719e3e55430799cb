// Option lists of the sample model, icons made from pictures (read back from the platform's
// GDI objects), and the check of defaults against the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/rules/option_lists.h"
#include "core/rules/verify_defaults.h"
#include "core/settings/paper_merge.h"
#include "core/settings/typed_values.h"
#include "core/storage/stamp_store.h"
#include "messages_test_support.h"
#include "modelgen/sample_model.h"
#include "plat/gdi_bitmaps.h"
#include "plat/machine.h"

using namespace rules;
using namespace modelgen;

namespace {

// A picture: a BITMAPINFOHEADER, the colour table, the colour image and the 1-bit mask, both
// bottom-up; the header's height counts both images. Pixel (x, y) of the colour image holds
// (x + y) mod colours; mask row y (bottom-up) holds y in its first byte.
std::vector<BYTE> MakePicture(LONG width, LONG rows, WORD bits, DWORD colours, DWORD clrUsed = 0) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = rows * 2;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biClrUsed = clrUsed;
    std::vector<BYTE> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    for (DWORD i = 0; i < colours; ++i) {
        const BYTE quad[4] = {static_cast<BYTE>(i), static_cast<BYTE>(i * 2),
                              static_cast<BYTE>(255 - i), 0};  // blue, green, red
        out.insert(out.end(), quad, quad + 4);
    }
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    for (LONG y = 0; y < rows; ++y) {
        std::vector<BYTE> row(stride);
        for (LONG x = 0; x < width && bits == 8; ++x)
            row[static_cast<size_t>(x)] = static_cast<BYTE>((x + y) % (colours ? colours : 256));
        if (bits != 8) row[0] = static_cast<BYTE>(y);
        out.insert(out.end(), row.begin(), row.end());
    }
    for (LONG y = 0; y < rows; ++y) {
        const BYTE mask[4] = {static_cast<BYTE>(y), 0xF0, 0x0F, 0xFF};
        out.insert(out.end(), mask, mask + 4);
    }
    return out;
}

}  // namespace

TEST(OptionIcons, AnIconCarriesTheColourImageAndTheMaskTopDown) {
    plat::ResetAll();
    const std::vector<BYTE> picture = MakePicture(32, 32, 4, 16);
    HICON icon = nullptr;
    HPALETTE palette = reinterpret_cast<HPALETTE>(1);
    ASSERT_EQ(Opt_CreateIconFromBitmap(nullptr, picture.data(), static_cast<DWORD>(picture.size()),
                                       &icon, &palette),
              1);
    EXPECT_EQ(palette, nullptr);  // only 256-colour pictures get a palette
    plat::IconData data;
    ASSERT_TRUE(plat::GetIconData(icon, &data));
    EXPECT_EQ(data.width, 32);
    EXPECT_EQ(data.height, 32);
    // The colour image is the display's (32 bits a pixel), holding the colours the picture's
    // own table gives its indexes.
    EXPECT_EQ(data.bitsPixel, 32);
    EXPECT_EQ(data.planes, 1);
    // Mask row 0 of the icon is the last row of the picture's mask.
    ASSERT_EQ(data.mask.size(), 32u * 4);
    EXPECT_EQ(data.mask[0], 31);
    EXPECT_EQ(data.mask[31 * 4], 0);
    EXPECT_EQ(data.mask[1], 0xF0);
    // Colour rows top-down, 128 bytes each, blue, green, red a pixel: the first byte of a
    // picture row is its row number, so the top row (picture row 31, 0x1F) starts with
    // indexes 1 and 15 and the bottom row with 0 and 0; index i is (i, 2i, 255 - i).
    ASSERT_EQ(data.colour.size(), 32u * 128);
    const auto pixel = [&](size_t row, size_t x) {
        const size_t at = row * 128 + x * 4;
        return std::vector<BYTE>(data.colour.begin() + at, data.colour.begin() + at + 3);
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<BYTE>{1, 2, 254}));
    EXPECT_EQ(pixel(0, 1), (std::vector<BYTE>{15, 30, 240}));
    EXPECT_EQ(pixel(31, 0), (std::vector<BYTE>{0, 0, 255}));
    EXPECT_EQ(pixel(31, 1), (std::vector<BYTE>{0, 0, 255}));
    const plat::GdiObjectCounts live = plat::LiveGdiObjects();
    EXPECT_EQ(live.bitmaps, 0u);  // the temporary bitmap is gone
    EXPECT_EQ(live.icons, 1u);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST(OptionIcons, A256ColourPictureGetsItsPalette) {
    plat::ResetAll();
    const std::vector<BYTE> picture = MakePicture(16, 16, 8, 256, 256);
    HICON icon = nullptr;
    HPALETTE palette = nullptr;
    ASSERT_EQ(Opt_CreateIconFromBitmap(nullptr, picture.data(), static_cast<DWORD>(picture.size()),
                                       &icon, &palette),
              1);
    ASSERT_NE(palette, nullptr);
    std::vector<PALETTEENTRY> entries;
    ASSERT_TRUE(plat::GetPaletteEntries(palette, &entries));
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[3].peRed, 252);
    EXPECT_EQ(entries[3].peGreen, 6);
    EXPECT_EQ(entries[3].peBlue, 3);
    EXPECT_EQ(entries[3].peFlags, 0);
    plat::IconData data;
    ASSERT_TRUE(plat::GetIconData(icon, &data));
    EXPECT_EQ(data.bitsPixel, 32);
    // Top row: picture row 15, x 0, index 15 in its colours.
    EXPECT_EQ(std::vector<BYTE>(data.colour.begin(), data.colour.begin() + 3),
              (std::vector<BYTE>{15, 30, 240}));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(plat::LiveGdiObjects().palettes, 0u);
}

// CreateIcon takes its mask as a monochrome bitmap, whose rows are 16-bit aligned: a list
// picture of 16 columns has two bytes a mask row there, where the picture keeps four.
TEST(OptionIcons, APictureOfSixteenColumnsKeepsEveryRowOfItsMask) {
    plat::ResetAll();
    const std::vector<BYTE> picture = MakePicture(16, 16, 4, 16);
    HICON icon = nullptr;
    HPALETTE palette = nullptr;
    ASSERT_EQ(Opt_CreateIconFromBitmap(nullptr, picture.data(), static_cast<DWORD>(picture.size()),
                                       &icon, &palette),
              1);
    plat::IconData data;
    ASSERT_TRUE(plat::GetIconData(icon, &data));
    ASSERT_EQ(data.mask.size(), 16u * 2);
    for (size_t row = 0; row < 16; ++row) {
        // Top-down: icon row r is picture mask row 15 - r, {15 - r, 0xF0, ...}.
        EXPECT_EQ(data.mask[row * 2], 15 - row) << row;
        EXPECT_EQ(data.mask[row * 2 + 1], 0xF0) << row;
    }
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST(OptionIcons, PicturesTheMaskCannotHoldOrThatPassTheirEndGiveNoIcon) {
    plat::ResetAll();
    const std::vector<BYTE> good = MakePicture(32, 32, 4, 16);
    struct Case {
        const char* name;
        std::vector<BYTE> picture;
    } cases[] = {
        {"wider than 32", MakePicture(33, 8, 4, 16)},
        {"taller than 32", MakePicture(8, 33, 4, 16)},
        {"the mask cut short", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"the colour table cut short", std::vector<BYTE>(good.begin(), good.begin() + 60)},
        {"a header cut short", std::vector<BYTE>(good.begin(), good.begin() + 20)},
        {"no rows", MakePicture(8, 0, 4, 16)},
        {"more colours than a table holds", MakePicture(8, 8, 8, 0, 100000)},
        {"a bit count GDI does not know", MakePicture(8, 8, 3, 0)},
    };
    for (const Case& c : cases) {
        HICON icon = reinterpret_cast<HICON>(1);
        HPALETTE palette = reinterpret_cast<HPALETTE>(1);
        EXPECT_EQ(Opt_CreateIconFromBitmap(nullptr, c.picture.data(),
                                           static_cast<DWORD>(c.picture.size()), &icon, &palette),
                  0)
            << c.name;
        EXPECT_EQ(icon, nullptr) << c.name;
        EXPECT_EQ(palette, nullptr) << c.name;
    }
    const plat::GdiObjectCounts live = plat::LiveGdiObjects();
    EXPECT_EQ(live.icons + live.bitmaps + live.palettes, 0u);
}

class OptionLists : public MessagesTest {
  protected:
    OptionList* Build(WORD ddmid, const int units[2] = kMillimetres) {
        return Opt_BuildList(kAnyPrinter, Model(), ddmid, resources_, 0, nullptr, C(), P(), units);
    }
    static constexpr int kMillimetres[2] = {0, 0};
};

TEST_F(OptionLists, CopiesGiveMinimumMaximumAndStep) {
    OptionList* list = Build(setting::kCopies);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Opt_GetStyle(list), kStyleMinMaxStep);
    ASSERT_EQ(Opt_GetCount(list), 3);
    const SHORT most = static_cast<SHORT>(Ddd_GetMaxCopies(Model()));
    const SHORT expected[] = {1, most, 1};
    for (LONG n = 0; n < 3; ++n)
        EXPECT_EQ(static_cast<SHORT>(Opt_GetItem(list, n)->value), expected[n]) << n;
    EXPECT_EQ(list->type, kDdmInt16);
    EXPECT_EQ(Opt_FreeList(list), 1);
}

// A range of two limits and a default (style 6) keeps its two limits, items 0 and 1, which the
// sheets read as the range and check a typed text or number against; the third item's value, the
// default, is not kept. Ranges of numbers and of text lengths alike.
TEST_F(OptionLists, ARangeOfTwoLimitsKeepsBothAndDropsItsDefault) {
    const struct {
        WORD ddmid;
        SHORT low, high;
    } cases[] = {
        {setting::kUserPaperWidth, 900, 3000},
        {5121, 0, 32},        // a user name of the account details, in bytes
        {0x1436, 1, 32},      // the owner's user name, in bytes
        {0x0129, 0, 32},      // a watermark's name, in bytes
        {0x0112, -100, 100},  // brightness
        {0x0137, -900, 900},  // a watermark's angle, in tenths of a degree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ddmid);
        OptionList* list = Build(c.ddmid);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Opt_GetStyle(list), kStyleMinMax);
        ASSERT_EQ(Opt_GetCount(list), 3);
        EXPECT_EQ(static_cast<SHORT>(Opt_GetItem(list, 0)->value), c.low);
        EXPECT_EQ(static_cast<SHORT>(Opt_GetItem(list, 1)->value), c.high);
        EXPECT_EQ(Opt_GetItem(list, 2)->value, 0u);
        EXPECT_EQ(Opt_FreeList(list), 1);
    }
}

TEST_F(OptionLists, ModelItemsCarryTheirTextsAndValues) {
    OptionList* list = Build(setting::kInputTray);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::u16string(Opt_GetName(list)), u"Paper Source");
    EXPECT_EQ(Opt_GetStyle(list), kStyleList);
    ASSERT_EQ(Opt_GetCount(list), 5);
    EXPECT_EQ(std::u16string(Opt_GetItemText(list, 3)), u"Tray 3 (L)");
    EXPECT_EQ(static_cast<WORD>(Opt_GetItem(list, 3)->value), kSampleTray3);
    // Lookups by text compare the given text's length, case-sensitive.
    EXPECT_EQ(Opt_FindItemByText(list, u""), Opt_GetItem(list, 0));
    EXPECT_EQ(Opt_FindItemByText(list, u"Tray 3"), Opt_GetItem(list, 3));
    EXPECT_EQ(Opt_FindItemByText(list, u"tray 3"), nullptr);
    EXPECT_EQ(Opt_FindItemByText(list, u"Tray 3 (L) and more"), nullptr);
    // Accessors outside the list.
    EXPECT_EQ(Opt_GetItem(list, -1), nullptr);
    EXPECT_EQ(Opt_GetItem(list, 5), nullptr);
    EXPECT_EQ(Opt_GetItemIcon(list, 0), nullptr);
    EXPECT_EQ(Opt_FreeList(list), 1);
    EXPECT_EQ(Opt_GetCount(nullptr), -1);
    EXPECT_EQ(Opt_GetStyle(nullptr), 0);
    EXPECT_EQ(Opt_GetName(nullptr), nullptr);
    EXPECT_EQ(Opt_SetStyle(nullptr, kStyleList), 0);
    EXPECT_EQ(Opt_FreeList(nullptr), 0);
}

TEST_F(OptionLists, CustomPaperItemsShowTheirSlotsNameAndSize) {
    OptionList* list = Build(setting::kOutputPaper);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Opt_GetCount(list), 3);
    EXPECT_EQ(static_cast<WORD>(Opt_GetItem(list, 1)->value), kSampleCustomPaper);
    CustomPaper paper{};
    WCHAR builtIn[kCustomNameChars] = {};
    const WORD code = kSampleCustomPaper;
    ASSERT_EQ(Dmv_GetCustomPaper(C(), P(), &code, kDdmUint16, &paper, builtIn), 1);
    const CustomPaperText text{paper.name ? paper.name : builtIn, paper.width, paper.length};
    const int units[2] = {0, 0};
    WCHAR* expected = Opt_FormatCustomPaperName(resources_, C(), P(), &text, units);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(std::u16string(Opt_GetItemText(list, 1)), std::u16string(expected));
    EXPECT_NE(std::u16string(expected).find(u"mm"), std::u16string::npos);
    GlobalFree(expected);
    // The user size keeps its text in this list.
    EXPECT_EQ(std::u16string(Opt_GetItemText(list, 2)), u"User Size");
    Opt_FreeList(list);
}

TEST_F(OptionLists, TheStampNameListStartsWithNoStamp) {
    OptionList* list = Build(setting::kStampNameList);
    ASSERT_NE(list, nullptr);
    DWORD count = 0, size = 0;
    Usr_ListStampNames(kAnyPrinter, nullptr, &count, &size, Model());
    std::vector<WCHAR> names(size / sizeof(WCHAR) + 1);
    ASSERT_EQ(Usr_ListStampNames(kAnyPrinter, names.data(), &count, &size, Model()), kStampOk);
    ASSERT_GT(count, 0u);
    ASSERT_EQ(Opt_GetCount(list), static_cast<LONG>(count) + 1);
    EXPECT_EQ(std::u16string(Opt_GetItemText(list, 0)), u"(None)");
    EXPECT_EQ(list->type, kDdmText);
    EXPECT_EQ(Ddm_SlotPointer(&Opt_GetItem(list, 0)->value), nullptr);  // empty: no value
    const auto* first = static_cast<const WCHAR*>(Ddm_SlotPointer(&Opt_GetItem(list, 1)->value));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), std::u16string(Opt_GetItemText(list, 1)));
    Opt_FreeList(list);
}

TEST_F(OptionLists, ResourceItemsTakeTheirTextByItemNumber) {
    WCHAR text[kItemTextChars] = {};
    HandlerBlock block;
    block.resources = resources_;
    block.text = text;
    block.item = 2;
    const WORD value = 7;
    ASSERT_EQ(Opt_SetItemFromResource(&block, 2000, kDdmUint16, &value), 1);
    EXPECT_EQ(std::u16string(text), u"On");  // string 2002
    EXPECT_EQ(block.type, kDdmUint16);
    EXPECT_EQ(static_cast<WORD>(block.value), 7);
    block.item = 50;
    EXPECT_EQ(Opt_SetItemFromResource(&block, 59000, kDdmUint16, &value), 0);
}

TEST_F(OptionLists, ASettingWithoutDefaultsOrFeatureGetsNoList) {
    EXPECT_EQ(Build(0x7777), nullptr);
}

// The check of defaults.

class VerifyDefaults : public MessagesTest {
  protected:
    void SetUp() override {
        MessagesTest::SetUp();
        table_ = Rule_AllocConflictTable();
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override {
        if (table_) GlobalFree(table_);
        MessagesTest::TearDown();
    }
    int Verify() {
        if (changed_) GlobalFree(changed_);
        changed_ = nullptr;
        return Rule_VerifyDefaults(resources_, kAnyPrinter, Model(), C(), P(), &changed_, window_,
                                   table_, &last_);
    }
    bool InTable(WORD ddmid) const {
        for (const ConflictEntry& e : table_->entries)
            if (e.ddmid == ddmid) return true;
        return false;
    }
    ConflictTable* table_ = nullptr;
    WORD* changed_ = nullptr;
    WORD last_ = 0;
};

TEST_F(VerifyDefaults, TheSampleDefaultsAreAccepted) {
    EXPECT_EQ(Verify(), kDefaultsAccepted);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(VerifyDefaults, AConflictLeftUnresolvedIsReportedOnce) {
    // Legal from tray 3: the paper's rule asks to move the tray.
    SetInt(setting::kInputTray, kDdmUint16, kSampleTray3);
    SetInt(setting::kPaperSize, kDdmInt16, kSampleLegal);
    EXPECT_EQ(Verify(), kDefaultsConflict);
    EXPECT_EQ(last_, setting::kPaperSize);
    EXPECT_FALSE(InTable(setting::kPaperSize));
    ASSERT_NE(changed_, nullptr);
    EXPECT_EQ(Verify(), kDefaultsConflict);
    EXPECT_TRUE(InTable(setting::kPaperSize));
    EXPECT_TRUE(plat::MessageBoxCalls().empty());

    EXPECT_EQ(Verify(), kDefaultsFailed);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"DDMID = 0x8 is set to a value that is not allowed.");
    EXPECT_EQ(boxes[0].caption, u"Default Set Err");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(boxes[0].owner, window_);
    if (changed_) GlobalFree(changed_);
    changed_ = nullptr;
}
