// Positional message formats and number texts, as the resource module's texts and the
// configuration files use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/services/sys_format.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_text.h"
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

TEST(PositionalFormat, ArgumentsFollowThePlaceholdersPositions) {
    // Position 1 is used by no placeholder and takes no argument; position 0 prints twice.
    EXPECT_EQ(Format(0, u"%1s %1s %3d", u"a", 7), u"a a 7");
    // An upper-case number takes its argument and prints nothing.
    EXPECT_EQ(Format(0, u"%D%s", 5, u"x"), u"x");
    // "%0s", a digit without a letter and a trailing "%" are literal text.
    EXPECT_EQ(Format(0, u"%0s %1x 50%", u"a"), u"%0s %1x 50%");
    // A placeholder past the count prints itself even among used ones.
    EXPECT_EQ(Format(0, u"%s %2d", u"a", 1), u"a 1");
    EXPECT_EQ(Format(0, u"%1s %5d", u"a"), u"a %5d");
    WCHAR out[16];
    EXPECT_EQ(Sys_FormatPositionalVa(out, 16, u"%2d/%1d", 3, 4), 3);
    EXPECT_EQ(std::u16string(out), u"4/3");
}

TEST(PositionalFormat, BoundedOutputSkipsPiecesThatReachTheSize) {
    EXPECT_EQ(Format(5, u"abc%1s", u"de"), u"abc");
    // A later piece that still fits is written after a skipped one.
    EXPECT_EQ(Format(5, u"a%1sb", u"long"), u"ab");
    EXPECT_EQ(Format(1, u"abc"), u"");
    // A negative size writes nothing at all.
    WCHAR out[4] = {u'z', u'z', u'z', u'z'};
    EXPECT_EQ(Sys_FormatPositionalVa(out, -1, u"abc"), 0);
    EXPECT_EQ(out[0], u'z');
}

TEST(PositionalFormat, LiteralsLongerThanSixteenBitsStayWhole) {
    std::u16string format(70000, u'q');
    format += u"%s";
    std::vector<WCHAR> out(format.size() + 8);
    EXPECT_EQ(Sys_FormatPositionalVa(out.data(), 0, format.c_str(), u"!"), 70001);
    EXPECT_EQ(std::u16string(out.data()), std::u16string(70000, u'q') + u"!");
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

    // When the nineteenth piece is a literal, everything after it joins that literal.
    std::u16string tail;
    for (int i = 0; i < 12; ++i)
        tail += u"-%s";
    EXPECT_EQ(Sys_ParsePositionalFormat(tail.c_str(), pieces, &arguments), 19);
    EXPECT_EQ(arguments, 9);
    EXPECT_EQ(pieces[18].kind, kPieceLiteral);
    EXPECT_EQ(std::u16string(pieces[18].text, pieces[18].length), u"-%s-%s-%s");
    EXPECT_EQ(Format(0, tail.c_str(), u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"),
              u"-a-b-c-d-e-f-g-h-i-%s-%s-%s");

    // "%%" is a piece of its own that the next text does not join.
    EXPECT_EQ(Sys_ParsePositionalFormat(u"a%%b", pieces, &arguments), 3);
    EXPECT_EQ(pieces[1].length, 1u);
    EXPECT_EQ(arguments, 0);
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
    EXPECT_EQ(Sys_TenthMmToHundredthInch(INT32_MIN), -845466003);
    // Rounding edges: 1/10 mm is 0.39 hundredths, 2/10 mm 0.79.
    EXPECT_EQ(Sys_TenthMmToHundredthInch(1), 0);
    EXPECT_EQ(Sys_TenthMmToHundredthInch(2), 1);
    EXPECT_EQ(Sys_TenthMmToHundredthInch(-2), -1);
    EXPECT_EQ(Sys_HundredthInchToTenthMm(1), 3);
    EXPECT_EQ(Sys_HundredthInchToTenthMm(-1), -3);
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
