// The checks of text a user enters, on the ANSI form of code page 932 where double-byte
// characters matter, with the resource module's character sets.
#include <gtest/gtest.h>

#include <string>

#include "core/services/sys_locks.h"
#include "plat/facts.h"
#include "resource_module_fixture.h"
#include "ui/base/text_checks.h"

namespace {

// Digits only, from the module's set "30,39".
constexpr UINT kDigits[] = {9219, 0};
const std::u16string kIdeographicSpace = u"\u3000";  // 0x81 0x40 in code page 932
const std::u16string kKanji = u"\u4E9C";             // 0x88 0x9F

class TextChecksTest : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        // The byte counts and trail bytes expected in these tests hold for code page 932. TearDown
        // sets 1252 outright instead of restoring a saved value.
        ASSERT_TRUE(plat::SetActiveCodePage(932));
    }
    void TearDown() override {
        plat::SetActiveCodePage(1252);
        ResourceModuleTest::TearDown();
    }
    // Passes null for the double-byte and refused-pair lists; checks that need those call
    // Utl_ValidateText directly.
    static int Check(const std::u16string& text, WORD flags, WORD maximum = 0,
                     const UINT* singles = nullptr) {
        return Utl_ValidateText(text.c_str(), singles, nullptr, nullptr, nullptr, flags, maximum);
    }
};

}  // namespace

TEST_F(TextChecksTest, FlagsDecideEmptyBlankPrefixAndSeparator) {
    struct Case {
        const char* what;
        std::u16string text;
        WORD flags, maximum;
        const UINT* singles;
        int passes;
    };
    // The rows work in pairs that differ in one thing. 0x11 and 0x1 differ by 0x10, the bit that
    // drops the plus sign before the digits are checked. "-123" has no character set, so its
    // refusal comes from the flags. "12.3456" passes although the digit set lacks the point, so
    // with 0x40 the separator is exempt and the 4 bytes after it meet the maximum of 4.
    const Case cases[] = {
        {"empty with 0x200", u"", 0x202, 0, nullptr, 1},
        {"empty without", u"", 0x2, 0, nullptr, 0},
        {"three blanks", u"   ", 0x100, 0, nullptr, 0},
        {"one double-byte space", kIdeographicSpace, 0x100, 0, nullptr, 0},
        {"blanks and a letter", u" a ", 0x100, 0, nullptr, 1},
        {"a prefix dropped before the digit check", u"+123", 0x11, 0, kDigits, 1},
        {"a prefix kept fails the digit check", u"+123", 0x1, 0, kDigits, 0},
        {"a prefix refused", u"-123", 0x21, 0, nullptr, 0},
        {"four bytes after the separator", u"12.3456", 0x40, 4, kDigits, 1},
        {"five bytes after the separator", u"12.34567", 0x40, 4, kDigits, 0},
        {"five bytes, no limit with 0x200", u"12.34567", 0x240, 4, kDigits, 1},
        {"two separators", u"1.2.3", 0x240, 4, nullptr, 0},
        {"a letter among digits", u"12a", 0, 0, kDigits, 0},
        {"a character with no exact ANSI form", u"\u00E9", 0, 0, nullptr, 0},
        {"a double-byte character with no table", kKanji, 0, 0, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(c.text, c.flags, c.maximum, c.singles), c.passes);
    }
    // The module's double-byte ranges (9222: 81,40 to FC,FC) take a kanji; its refused pair
    // list (9236 holds the ideographic space) refuses the space.
    const UINT doubles[] = {9222, 0}, refusedSpace[] = {9236, 0};
    EXPECT_EQ(Utl_ValidateText(kKanji.c_str(), nullptr, doubles, nullptr, nullptr, 0, 0), 1);
    // Flags are 0 here, so the blank check of 0x100 plays no part and the refusal comes from the
    // pair list alone.
    EXPECT_EQ(
        Utl_ValidateText(kIdeographicSpace.c_str(), nullptr, nullptr, nullptr, refusedSpace, 0, 0),
        0);
}

TEST_F(TextChecksTest, ByteLengthsCutsAndStrips) {
    // One byte for the letter and two for each kanji: 1 + 2 + 2 = 5. A character without an exact
    // form in the code page makes the length 0.
    EXPECT_EQ(Utl_AnsiByteLength((u"a" + kKanji + kKanji).c_str()), 5);
    EXPECT_EQ(Utl_AnsiByteLength(u"\u00E9"), 0);

    // The text takes 1 + 2 + 2 bytes and is cut in place. A limit of 3 ends exactly after the
    // kanji; a limit of 2 would split it, so the whole character goes and one byte remains.
    std::u16string text = u"a" + kKanji + kIdeographicSpace;
    ASSERT_EQ(Utl_TruncateToAnsiBytes(3, text.data()), 1);
    EXPECT_EQ(std::u16string(text.c_str()), u"a" + kKanji);
    text = u"a" + kKanji + kIdeographicSpace;
    ASSERT_EQ(Utl_TruncateToAnsiBytes(2, text.data()), 1);
    EXPECT_EQ(std::u16string(text.c_str()), u"a");

    // 0x9F is the kanji's trail byte: stepping over whole characters keeps it.
    std::u16string stripped = u"a-b" + kKanji + u"-c";
    ASSERT_EQ(Utl_StripCharacters(stripped.data(), u"-\u00FF"), 1);
    EXPECT_EQ(std::u16string(stripped.c_str()), u"ab" + kKanji + u"c");
    std::u16string kept = u"x" + kKanji;
    // A double-byte character in the strip list removes nothing, and the call still returns 1.
    ASSERT_EQ(Utl_StripCharacters(kept.data(), u"\u4E9C"), 1);
    EXPECT_EQ(std::u16string(kept.c_str()), u"x" + kKanji);
}

TEST_F(TextChecksTest, NumberAndRangeTexts) {
    WCHAR* text = nullptr;
    // The fourth argument is the number of decimals, so 10 and 2000 with 1 become 1.0 and 200.0;
    // the fifth picks the unit, 0 for mm and 1 for inch. Each call hands back a new buffer, which
    // must be released with GlobalFree before the pointer is reused.
    ASSERT_EQ(Utl_FormatRange(Sys_GetResourceModule(), 10, 2000, 1, 0, &text), 1);
    EXPECT_EQ(std::u16string(text), u"(1.0 - 200.0 mm)");
    GlobalFree(text);
    ASSERT_EQ(Utl_FormatRange(Sys_GetResourceModule(), -5, 5, 0, 1, &text), 1);
    EXPECT_EQ(std::u16string(text), u"(-5 - 5 inch)");
    GlobalFree(text);
    // With two decimals -250 becomes -2.50, sign and trailing zero kept.
    ASSERT_EQ(Utl_FormatNumber(&text, 2, 1, 4, -250), 1);
    EXPECT_EQ(std::u16string(text), u"-2.50");
    GlobalFree(text);
}
