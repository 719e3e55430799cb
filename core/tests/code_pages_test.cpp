// Code-page conversion at the edges of the driver: needed sizes, Shift-JIS counts, UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "core/services/sys_codepage.h"
#include "machine_test.h"
#include "plat/facts.h"

namespace {

class CodePages : public MachineTest {};

// "日本" followed by "A" in Shift-JIS.
const char kShiftJis[] =
    "\x93\xfa\x96\x7b"
    "A";

TEST_F(CodePages, ResolvesUnknownAndZeroToTheSystemCodePage) {
    EXPECT_EQ(Sys_ResolveCodePage(0), 1252u);
    EXPECT_EQ(Sys_ResolveCodePage(12345), 1252u);
    EXPECT_EQ(Sys_ResolveCodePage(CP_UTF8), 65001u);
    EXPECT_EQ(Sys_ResolveCodePage(932), 932u);
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    EXPECT_EQ(Sys_ResolveCodePage(0), 932u);
}

TEST_F(CodePages, ShiftJisCharacterAndByteCounts) {
    WCHAR wide[8] = {};
    EXPECT_EQ(Sys_CodePageToWideBuf(932, kShiftJis, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide), u"\u65e5\u672cA");
    EXPECT_EQ(Sys_CodePageToWideBuf(932, kShiftJis, nullptr, 0), 3);
    // Capacity below the count keeps the terminator inside the buffer.
    WCHAR small[2] = {u'x', u'x'};
    Sys_CodePageToWideBuf(932, kShiftJis, small, 2);
    EXPECT_EQ(small[1], 0);
    // A lead byte right before the terminator ends the text.
    EXPECT_EQ(Sys_CodePageToWideBuf(932, "A\x93", wide, 8), 1);

    // A lead byte with a byte that is no trail counts as one character but converts to two;
    // the conversion still stays inside the capacity.
    WCHAR guarded[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(Sys_CodePageToWideBuf(932, "\x81 ", guarded, 2), 1);
    EXPECT_EQ(guarded[2], u'x');
    EXPECT_TRUE(guarded[0] == 0 || guarded[1] == 0);
    int malformed = 0;
    WCHAR* block = Sys_CodePageToWideNew(932, "\x81 ", &malformed);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(malformed, 1);
    EXPECT_EQ(GlobalSize(block), 2 * sizeof(WCHAR));  // nothing written past it
    GlobalFree(block);

    int count = 0;
    WCHAR* copy = Sys_CodePageToWideNew(932, kShiftJis, &count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(GlobalSize(copy), 4 * sizeof(WCHAR));
    GlobalFree(copy);

    char narrow[16] = {};
    EXPECT_EQ(Sys_WideToCodePageBuf(932, u"\u65e5\u672cA", nullptr, 0), 6);
    EXPECT_EQ(Sys_WideToCodePageBuf(932, u"\u65e5\u672cA", narrow, 16), 6);
    EXPECT_STREQ(narrow, kShiftJis);
}

TEST_F(CodePages, NeededSizesAndBoundedBuffers) {
    char buffer[8];
    EXPECT_EQ(Sys_WideToCodePageBuf(1252, u"", nullptr, 0), 1);
    EXPECT_EQ(Sys_WideToCodePageBuf(1252, u"abc", buffer, -1), 0);
    EXPECT_EQ(Sys_WideToCodePageBuf(1252, u"abc", nullptr, 4), 0);
    // A buffer below the need holds what fits, terminated, and the answer shows the need.
    std::memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(Sys_WideToCodePageBuf(1252, u"abcdef", buffer, 4), 7);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'z');
    // Unmappable characters become the default character.
    EXPECT_EQ(Sys_WideToCodePageBuf(1252, u"a\u65e5", buffer, 8), 3);
    EXPECT_STREQ(buffer, "a?");
}

TEST_F(CodePages, Utf8SizesCountSurrogateHalvesApart) {
    // U+1F600 is 4 bytes of UTF-8 but its two halves count 3 bytes each.
    const char16_t* text = u"a\U0001F600";
    EXPECT_EQ(Sys_WideToUtf8Buf(text, nullptr, 0), 8);
    char buffer[8];
    std::memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(Sys_WideToUtf8Buf(text, buffer, 8), 8);
    EXPECT_STREQ(buffer, "a\xF0\x9F\x98\x80");

    int size = 0;
    char* utf8 = Sys_WideToUtf8New(u"\u00e9", &size);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(utf8, "\xC3\xA9");
    GlobalFree(utf8);

    utf8 = Sys_AnsiToUtf8New("caf\xe9", &size);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, "caf\xC3\xA9");
    EXPECT_EQ(size, 6);
    GlobalFree(utf8);
}

TEST_F(CodePages, NewBlocksHoldTheNeedPlusOne) {
    char* narrow = Sys_WideToCodePageNew(932, u"\u65e5A");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(GlobalSize(narrow), 5u);  // need 4 (2 + 1 + terminator) plus one
    EXPECT_STREQ(narrow,
                 "\x93\xfa"
                 "A");
    GlobalFree(narrow);
    narrow = Sys_WideToCodePageNew(0, u"");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(GlobalSize(narrow), 2u);
    GlobalFree(narrow);
    EXPECT_EQ(Sys_WideToCodePageNew(0, nullptr), nullptr);

    int count = -1;
    WCHAR* wide = Sys_CodePageToWideNew(0, "", &count);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(wide[0], 0);
    GlobalFree(wide);
    int size = -1;
    EXPECT_EQ(Sys_AnsiToUtf8New(nullptr, &size), nullptr);
}

TEST_F(CodePages, CodePageZeroIsTheSystemsForCounting) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    EXPECT_EQ(Sys_CodePageToWideBuf(0, kShiftJis, nullptr, 0), 3);
    // The ANSI form then reads Shift-JIS too.
    int size = 0;
    char* utf8 = Sys_AnsiToUtf8New(kShiftJis, &size);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8,
                 "\xE6\x97\xA5\xE6\x9C\xAC"
                 "A");
    EXPECT_EQ(size, 8);
    GlobalFree(utf8);
}

TEST_F(CodePages, Utf8AsACodePageCountsWholeCharacters) {
    // Three bytes for the euro sign: the need never falls short of the text.
    char buffer[8];
    std::memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(Sys_WideToCodePageBuf(CP_UTF8, u"\u20ac", nullptr, 0), 4);
    EXPECT_EQ(Sys_WideToCodePageBuf(CP_UTF8, u"\u20ac", buffer, 4), 4);
    EXPECT_STREQ(buffer, "\xE2\x82\xAC");
    // One byte short: the character does not fit and is left out whole.
    std::memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(Sys_WideToCodePageBuf(CP_UTF8, u"a\u20ac", buffer, 4), 5);
    EXPECT_STREQ(buffer, "a");
}

TEST_F(CodePages, AllocatingForms) {
    char* narrow = nullptr;
    int length = 0;
    ASSERT_EQ(Sys_WideToCodePageAlloc(u"\u65e5A", &narrow, &length, 932), 1);
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(narrow,
                 "\x93\xfa"
                 "A");
    GlobalFree(narrow);

    WCHAR* wide = nullptr;
    ASSERT_EQ(Sys_CodePageToWideAlloc(kShiftJis, &wide, &length, 932), 1);
    EXPECT_EQ(length, 4);  // characters with the terminator
    EXPECT_EQ(std::u16string(wide), u"\u65e5\u672cA");
    GlobalFree(wide);

    EXPECT_EQ(Sys_WideToCodePageAlloc(nullptr, &narrow, &length, 0), 0);
    EXPECT_EQ(narrow, nullptr);
}

}  // namespace
