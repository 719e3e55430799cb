// wsprintf as the driver sees it: Windows sizes for "l", %s and %S widths, padding, and the
// 1024-character limit with its answer.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "machine_test.h"
#include "plat/facts.h"

namespace {

// Formats into a buffer with room to spare and checks the answer against what was written.
std::u16string W(const WCHAR* format, ...) {
    // Larger than the 1024 characters that wsprintf may fill, so output cut at the limit still
    // leaves spare room behind it.
    WCHAR buffer[1100];
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(buffer, format, args);
    va_end(args);
    std::u16string text(buffer);
    // The string is built up to the first terminator, so this holds only if the returned count
    // leaves the terminator out and nothing embeds a zero.
    EXPECT_EQ(n, static_cast<int>(text.size()));
    return text;
}

std::string A(const char* format, ...) {
    char buffer[1100];
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(buffer, format, args);
    va_end(args);
    std::string text(buffer);
    // The count here is in bytes, so a double-byte character adds two to it.
    EXPECT_EQ(n, static_cast<int>(text.size()));
    return text;
}

using WsprintfTest = MachineTest;

TEST_F(WsprintfTest, NumbersAreThirtyTwoBitWithWindowsLetters) {
    EXPECT_EQ(W(u"%ld", LONG{-1}), u"-1");
    EXPECT_EQ(W(u"%ld", LONG{INT32_MIN}), u"-2147483648");
    // The same 32 bits read as unsigned: -1 becomes 2^32 - 1. A "long" of 64 bits would print a
    // far larger number.
    EXPECT_EQ(W(u"%lu", LONG{-1}), u"4294967295");
    EXPECT_EQ(W(u"%lx|%lX", DWORD{0xDEADBEEF}, DWORD{0xDEADBEEF}), u"deadbeef|DEADBEEF");
    EXPECT_EQ(W(u"%d %i %u", -7, 8, 9u), u"-7 8 9");
    // "h" keeps the low 16 bits: 70000 - 65536 = 4464, and -1 read as unsigned gives 65535.
    EXPECT_EQ(W(u"%hd %hu", 70000, -1), u"4464 65535");
    EXPECT_EQ(W(u"%x", -1), u"ffffffff");
    // The braces fix the argument at 64 bits. A plain int would not match what %I64 takes from the
    // argument list.
    EXPECT_EQ(W(u"%I64d %I64X", int64_t{-5000000000}, uint64_t{0x123456789A}),
              u"-5000000000 123456789A");
    EXPECT_EQ(A("[%ldms]", LONG{1234}), "[1234ms]");
}

TEST_F(WsprintfTest, WidthPaddingAndPrecision) {
    EXPECT_EQ(W(u"[%5d]", 42), u"[   42]");
    EXPECT_EQ(W(u"[%-5d]", 42), u"[42   ]");
    EXPECT_EQ(W(u"[%05d]", 42), u"[00042]");
    // The sign counts towards the width and comes before the zeros, so -42 in five places gets two
    // zeros.
    EXPECT_EQ(W(u"[%05d]", -42), u"[-0042]");
    // Left alignment overrides the zero flag, and the padding on the right is spaces.
    EXPECT_EQ(W(u"[%-05d]", -42), u"[-42  ]");
    EXPECT_EQ(W(u"[%02d/%02d]", 3, 12), u"[03/12]");
    // For a number the precision is the least count of digits, while for text further down it is
    // the most characters taken.
    EXPECT_EQ(W(u"[%.4x]", 0x1F), u"[001f]");
    EXPECT_EQ(W(u"[%08X]", 0xABCu), u"[00000ABC]");
    EXPECT_EQ(W(u"[%.3s]", u"abcdef"), u"[abc]");
    // The precision cuts first, leaving "ab", and the width of 6 then adds four spaces.
    EXPECT_EQ(W(u"[%6.2s]", u"abcdef"), u"[    ab]");
    EXPECT_EQ(W(u"[%-4s]", u"ab"), u"[ab  ]");
    EXPECT_EQ(W(u"[%3c]", u'Z'), u"[  Z]");
}

TEST_F(WsprintfTest, TextWidthFollowsTheCall) {
    // %s takes text of the called function's own width and %S the other width, whereas %hs and %ls
    // stay narrow and wide in both functions. The two calls therefore swap only their first two
    // arguments.
    EXPECT_EQ(W(u"%s|%S|%hs|%ls", u"wide", "narrow", "hs", u"ls"), u"wide|narrow|hs|ls");
    EXPECT_EQ(A("%s|%S|%hs|%ls", "narrow", u"wide", "hs", u"ls"), "narrow|wide|hs|ls");
    EXPECT_EQ(W(u"%c%C%hc%lc", u'a', 'b', 'c', u'd'), u"abcd");
    EXPECT_EQ(A("%c%C%hc%lc", 'a', u'b', 'c', u'd'), "abcd");
    // A null pointer prints as a word in either width instead of being read. The casts give each
    // argument the pointer type its letter expects.
    EXPECT_EQ(W(u"%s|%S", static_cast<const WCHAR*>(nullptr), static_cast<const char*>(nullptr)),
              u"(null)|(null)");
}

TEST_F(WsprintfTest, OtherWidthTextGoesThroughTheAnsiCodePage) {
    // U+00E9 is 0xE9 in 1252; under 932 the wide text becomes Shift-JIS bytes.
    EXPECT_EQ(W(u"%S", "caf\xE9"), u"caf\u00E9");
    EXPECT_EQ(A("%S", u"caf\u00E9"), "caf\xE9");
    // The 1252 checks have to come before this, since the code page applies to the conversions
    // that follow.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    EXPECT_EQ(A("%S", u"\u65E5\u672C"), "\x93\xFA\x96\x7B");
    // In 932 the bytes 93 FA form one character, while B1 stands alone as a half-width one, so
    // three bytes become two characters.
    EXPECT_EQ(W(u"%hs", "\x93\xFA\xB1"), u"\u65E5\uFF71");
    EXPECT_EQ(A("%.1S", u"\u65E5\u672C"), "\x93\xFA");  // precision counts source characters
}

TEST_F(WsprintfTest, PercentSignsAndUnknownLetters) {
    EXPECT_EQ(W(u"100%%"), u"100%");
    // An unknown letter loses its percent sign and is printed as plain text; a percent sign at the
    // very end disappears.
    EXPECT_EQ(W(u"%y%"), u"y");
    EXPECT_EQ(W(u"a%"), u"a");
}

TEST_F(WsprintfTest, DriverFormats) {
    // The last argument, 10, goes through %c and comes out as a line feed.
    EXPECT_EQ(W(u"%s%x.%x,%s%d.%d.%d.%d%c", u"WINNT-", 6, 1, u"RQL2DRV-", 2, 6, 12, 1, 10),
              u"WINNT-6.1,RQL2DRV-2.6.12.1\n");
    // Only the first three fields have a width. 0x0F and 0xA0 print as "F" and "A0", so the result
    // has 8 + 4 + 4 + 1 + 2 = 19 characters.
    EXPECT_EQ(A("%08X%04X%04X%X%X", 0x1234ABu, 0xBu, 0xCDEFu, 0x0Fu, 0xA0u), "001234AB000BCDEFFA0");
    EXPECT_EQ(W(u"[%04d,%02d/%02d,%02d:%02d:%02d]", 2024, 1, 2, 3, 4, 5), u"[2024,01/02,03:04:05]");
}

TEST_F(WsprintfTest, OutputStopsAt1023CharactersAndTheAnswerCountsThem) {
    std::u16string longText(2000, u'x');
    struct Case {
        size_t textLength;
        int answer;
    };
    // The format adds a dash to the text: 1022 characters make exactly 1023 and fit, while 1023
    // would make 1024 and lose the last one.
    const Case cases[] = {{1022, 1023}, {1023, 1023}, {1024, 1023}, {2000, 1023}};
    for (const Case& c : cases) {
        WCHAR buffer[1100];
        // A known filler shows afterwards which places were never written.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        std::u16string text = longText.substr(0, c.textLength);
        EXPECT_EQ(wsprintfW(buffer, u"-%s", text.c_str()), c.answer) << c.textLength;
        // At the limit the terminator lands at index 1023, the last of the 1024 places.
        EXPECT_EQ(buffer[c.answer], u'\0');
        EXPECT_EQ(buffer[1024], u'#');  // nothing beyond the 1024 characters Windows may use
    }
    char narrow[1100];
    // 1200 characters are cut to 1023, partway through the second text. The temporary strings live
    // until the whole statement ends, so their pointers stay valid during the call.
    EXPECT_EQ(
        wsprintfA(narrow, "%s%s", std::string(600, 'a').c_str(), std::string(600, 'b').c_str()),
        1023);
    EXPECT_EQ(std::string(narrow).size(), 1023u);
}

}  // namespace
