// Positional message formats and number texts, as the resource module's texts and the
// configuration files use them.
#include <gtest/gtest.h>

#include <string>

#include "core/sys_locale.h"
#include "core/sys_text.h"
#include "plat/machine.h"

namespace {

std::u16string Format(int size, const char16_t* format, ...) {
    WCHAR out[256];
    va_list args;
    va_start(args, format);
    Sys_FormatPositional(out, size, format, args);
    va_end(args);
    return out;
}

TEST(PositionalFormat, PlacesArgumentsByPosition) {
    EXPECT_EQ(Format(0, u"%2s-%1s", u"a", u"b"), u"b-a");
    EXPECT_EQ(Format(0, u"%s and %S and %d", u"x", u"y", 5), u"x and  and 5");
    EXPECT_EQ(Format(0, u"%3s"), u"%3s");
    EXPECT_EQ(Format(0, u"100%%"), u"100%");
    EXPECT_EQ(Format(0, u"%1d of %2d pages", 3, -12), u"3 of -12 pages");
    EXPECT_EQ(Format(0, u"50% off %x"), u"50% off %x");
}

TEST(PositionalFormat, BoundedOutputSkipsPiecesThatReachTheSize) {
    EXPECT_EQ(Format(5, u"abc%1s", u"de"), u"abc");
    // A later piece that still fits is written after a skipped one.
    EXPECT_EQ(Format(5, u"a%1sb", u"long"), u"ab");
}

TEST(PositionalFormat, AtMostNineteenPiecesAndLiteralsMerge) {
    FormatPiece pieces[kMaxFormatPieces];
    int arguments = 0;
    EXPECT_EQ(Sys_ParsePositionalFormat(u"abc %s def", pieces, &arguments), 3);
    EXPECT_EQ(arguments, 1);
    EXPECT_EQ(pieces[0].length, 4);
    EXPECT_EQ(pieces[1].kind, kPieceString);

    std::u16string many;
    for (int i = 0; i < 12; ++i)
        many += u"%s-";
    EXPECT_EQ(Sys_ParsePositionalFormat(many.c_str(), pieces, &arguments), 19);
    // The tenth placeholder and everything after it no longer fit.
    EXPECT_EQ(arguments, 10);
    EXPECT_EQ(pieces[18].kind, kPieceString);
}

TEST(NumberText, DecimalAndHexadecimal) {
    struct Case {
        const char16_t* text;
        int ok;
        DWORD value;
    } cases[] = {
        {u"0x1F", 1, 31}, {u"12", 1, 12}, {u"0XfF", 1, 255}, {u"-1", 0, 0},  {u"0x", 0, 0},
        {u"", 0, 0},      {u"12a", 0, 0}, {u"+5", 0, 0},     {u"007", 1, 7}, {u"0x0g", 0, 0},
    };
    for (const auto& c : cases) {
        DWORD value = 0;
        EXPECT_EQ(Sys_ParseNumberText(c.text, &value), c.ok) << plat::ToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(value, c.value) << plat::ToUtf8(c.text);
        }
    }
}

TEST(Units, ConversionsRoundHalfAwayFromZero) {
    EXPECT_EQ(Sys_TenthMmToHundredthInch(2100), 827);
    EXPECT_EQ(Sys_TenthMmToHundredthInch(-2100), -827);
    EXPECT_EQ(Sys_HundredthInchToTenthMm(850), 2159);
    EXPECT_EQ(Sys_HundredthInchToTenthMm(-850), -2159);
    EXPECT_EQ(Sys_TenthMmToHundredthInch(0), 0);
    // Large values do not wrap in the intermediate product.
    EXPECT_EQ(Sys_TenthMmToHundredthInch(100000000), 39370079);
}

TEST(Units, SplitHundredthsAndGrey) {
    LONG whole = 0, fraction = 0;
    EXPECT_EQ(Sys_SplitHundredths(0, 1234, &whole, &fraction), 1);
    EXPECT_EQ(whole, 12);
    EXPECT_EQ(fraction, 34);
    EXPECT_EQ(Sys_SplitHundredths(1, 1234, &whole, &fraction), 1);
    EXPECT_EQ(fraction, 3);
    EXPECT_EQ(Sys_SplitHundredths(1, 1234, nullptr, &fraction), 0);

    const BYTE pixels[] = {10, 200, 30, 77, 77, 77, 255, 255, 255, 0, 0, 255};
    BYTE grey[4] = {};
    Sys_RgbToGrayRows(pixels, grey, 2, 2);
    EXPECT_EQ(grey[0], 80);
    EXPECT_EQ(grey[1], 77);
    EXPECT_EQ(grey[2], 255);
    EXPECT_EQ(grey[3], (255 * 85) >> 8);
}

}  // namespace
