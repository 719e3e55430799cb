// The lstr... calls: bounded copies, null pointers and the order of comparisons.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(Lstr, LengthsAndCopies) {
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    // A null pointer counts as empty text.
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenA("abcd"), 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);

    WCHAR buffer[16];
    // Copy and append answer with the destination pointer, so success is checked by identity.
    EXPECT_EQ(lstrcpyW(buffer, u"abc"), buffer);
    EXPECT_EQ(lstrcatW(buffer, u"de"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    // Null as destination or as source gives a null answer.
    EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);
    EXPECT_EQ(lstrcatW(buffer, nullptr), nullptr);
}

TEST(Lstr, BoundedCopyKeepsRoomForTheTerminator) {
    struct Case {
        int maxLength;
        const char16_t* expected;
    };
    // The limit includes the terminator: 1 leaves room for nothing else, 4 keeps three characters,
    // and 7 is the first that holds all six.
    const Case cases[] = {{1, u""}, {2, u"a"}, {4, u"abc"}, {7, u"abcdef"}, {16, u"abcdef"}};
    for (const Case& c : cases) {
        WCHAR buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(lstrcpynW(buffer, u"abcdef", c.maxLength), buffer);
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.maxLength;
    }
    // With a limit of 0 not even a terminator is written, so the filler must survive.
    WCHAR untouched[2] = {u'#', u'#'};
    lstrcpynW(untouched, u"abc", 0);
    EXPECT_EQ(untouched[0], u'#');

    char narrow[8];
    EXPECT_EQ(lstrcpynA(narrow, "abcdefghij", 5), narrow);
    EXPECT_STREQ(narrow, "abcd");
}

TEST(Lstr, ComparisonOrder) {
    struct Case {
        const WCHAR* a;
        const WCHAR* b;
        int expected;
        int expectedNoCase;
    };
    // Letters are compared before case: "a" and "A" both precede "b" in either case, and lower
    // case comes first only when the letters are equal. Null sorts before empty text, and two
    // nulls are equal.
    const Case cases[] = {
        {u"abc", u"abc", 0, 0}, {u"a", u"B", -1, -1},      {u"a", u"A", -1, 0},
        {u"A", u"b", -1, -1},   {u"abc", u"abcd", -1, -1}, {u"\u00E4bc", u"\u00C4BC", -1, 0},
        {nullptr, u"", -1, -1}, {nullptr, nullptr, 0, 0},  {u"Form", u"FORM", -1, 0},
        {u"x", nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lstrcmpW(c.a, c.b), c.expected);
        // Swapping the operands must flip the sign. The checks want exactly -1, 0 or 1, not just
        // any negative or positive number.
        EXPECT_EQ(lstrcmpW(c.b, c.a), -c.expected);
        EXPECT_EQ(lstrcmpiW(c.a, c.b), c.expectedNoCase);
    }
    EXPECT_EQ(lstrcmpA("C:\\adc\\x.dll", "C:\\adc\\x.dll"), 0);
    EXPECT_NE(lstrcmpA("C:\\adc\\x.dll", "C:\\adc\\y.dll"), 0);
}

}  // namespace
