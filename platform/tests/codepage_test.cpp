// Code-page conversions as callers see them: answers, needed sizes and error codes for
// Shift-JIS (932), 1252's 0x80-0x9F row and UTF-8 with surrogate pairs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/facts.h"

namespace {

using CodePageTest = MachineTest;

// Converts in two calls: the first, with no buffer, asks for the size, and the second must fill
// exactly that many characters. The length is passed explicitly, so no terminator is counted in
// the result. Empty input fails here, because a length of 0 is itself an error (see
// ParameterErrors).
std::u16string ToWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                nullptr, 0);
    EXPECT_GT(n, 0) << GetLastError();
    std::u16string out(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                  out.data(), n),
              n);
    return out;
}

// The reverse of ToWide, with the same two calls. Leave used null for CP_UTF8, which refuses the
// pointer with ERROR_INVALID_PARAMETER.
std::string ToBytes(UINT codePage, const std::u16string& text, BOOL* used = nullptr,
                    DWORD flags = 0) {
    int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                nullptr, 0, nullptr, used);
    EXPECT_GT(n, 0) << GetLastError();
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                  out.data(), n, nullptr, used),
              n);
    return out;
}

// "日本語" then half-width katakana "ｱﾟ", a backslash and a tilde.
const std::string kSjis = "\x93\xFA\x96\x7B\x8C\xEA\xB1\xDF\x5C\x7E";
// Seven characters for the ten bytes above: three kanji of two bytes each, then four characters of
// one byte each.
const std::u16string kSjisWide = u"\u65E5\u672C\u8A9E\uFF71\uFF9F\\~";

TEST_F(CodePageTest, ShiftJisBothWays) {
    EXPECT_EQ(ToWide(932, kSjis), kSjisWide);
    // Starts as TRUE, so the FALSE expected below shows that the call wrote it.
    BOOL used = TRUE;
    EXPECT_EQ(ToBytes(932, kSjisWide, &used), kSjis);
    EXPECT_FALSE(used);
    // Two double-byte characters and one single byte: 3 characters from 5 bytes.
    EXPECT_EQ(MultiByteToWideChar(932, 0,
                                  "\x93\xFA\x96\x7B"
                                  "A",
                                  5, nullptr, 0),
              3);
    // Characters with two codes take the one Windows writes.
    EXPECT_EQ(ToBytes(932, u"\u2170\uFFE2\u2160"), "\xFA\x40\x81\xCA\x87\x54");
    // Two different codes give the same character, so going from bytes to text and back need not
    // return the same bytes.
    EXPECT_EQ(ToWide(932, "\xED\x40\xFA\x5C"), u"\u7E8A\u7E8A");
}

TEST_F(CodePageTest, NeededSizesCountTheTerminatorOnlyWhenItIsPartOfTheInput) {
    // A length of -1 takes in the terminator: 7 characters and 1 make 8 here, and 10 bytes and 1
    // make 11 below. With an explicit length the answers are 7 and 10.
    EXPECT_EQ(MultiByteToWideChar(932, 0, kSjis.c_str(), -1, nullptr, 0), 8);
    EXPECT_EQ(MultiByteToWideChar(932, 0, kSjis.c_str(), 10, nullptr, 0), 7);
    EXPECT_EQ(WideCharToMultiByte(932, 0, kSjisWide.c_str(), -1, nullptr, 0, nullptr, nullptr), 11);
    EXPECT_EQ(WideCharToMultiByte(932, 0, kSjisWide.c_str(), 7, nullptr, 0, nullptr, nullptr), 10);
    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(932, 0, kSjis.c_str(), -1, wide, 8), 8);
    EXPECT_EQ(wide[7], u'\0');
}

TEST_F(CodePageTest, TooSmallBufferAnswersZero) {
    WCHAR wide[4] = {};
    // Cleared first, so the error read below must come from this call. The text needs 8 characters
    // and the buffer holds 4.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, 0, kSjis.c_str(), -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Room for one byte when the next character needs two.
    char bytes[3] = {};
    // "A" takes one byte and U+65E5 two, 3 in all. With room for 2 the call answers 0, not the 1
    // byte that would have fitted.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"A\u65E5", 2, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"A\u65E5", 2, bytes, 3, nullptr, nullptr), 3);
}

TEST_F(CodePageTest, UnmappableCharactersTakeTheDefaultCharacter) {
    // No best-fit guesses: the yen sign and the e-acute are not in 932.
    BOOL used = FALSE;
    // Each unmappable character becomes one question mark, while U+65E5 still maps to 0x93 0xFA.
    // One replacement is enough to set used.
    EXPECT_EQ(ToBytes(932, u"\u00A5\u00E9\u65E5", &used, WC_NO_BEST_FIT_CHARS), "??\x93\xFA");
    EXPECT_TRUE(used);
    used = FALSE;
    EXPECT_EQ(ToBytes(1252, u"a\u65E5", &used), "a?");
    EXPECT_TRUE(used);
    char bytes[8] = {};
    // The caller's default character replaces the question mark, and the x after it is converted
    // as usual.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u65E5x", 2, bytes, 8, "*", &used), 2);
    EXPECT_STREQ(bytes, "*x");
    // A double-byte default character of 932 is written whole.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u00E9", 1, bytes, 8, "\x81\x45", nullptr), 2);
    EXPECT_EQ(std::string(bytes, 2), "\x81\x45");
}

TEST_F(CodePageTest, InvalidShiftJisInput) {
    // 0x85 0x40 is an unassigned pair; a lead byte at the end has no trail byte.
    EXPECT_EQ(ToWide(932,
                     "A\x85\x40"
                     "B"),
              u"A\u30FB"
              u"B");
    EXPECT_EQ(ToWide(932, "A\x81"), u"A\u30FB");
    // With MB_ERR_INVALID_CHARS the same pair fails the whole call instead of being replaced.
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x85\x40", 3, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePageTest, ShiftJisCodePageFacts) {
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    // LeadByte holds inclusive ranges as pairs, 0x81 to 0x9F and 0xE0 to 0xFC; the zeros that fill
    // the rest end the list.
    const BYTE leads[MAX_LEADBYTES] = {0x81, 0x9F, 0xE0, 0xFC};
    EXPECT_EQ(std::vector<BYTE>(info.LeadByte, info.LeadByte + MAX_LEADBYTES),
              std::vector<BYTE>(leads, leads + MAX_LEADBYTES));
    struct Case {
        BYTE byte;
        BOOL lead;
    };
    // Probes both sides of the range edges: 0x80 is no lead byte but 0x81 is, and 0xFC is one but
    // 0xFD is not. 0xA1 and 0xDF lie between the ranges, where the single-byte katakana are.
    for (Case c : {Case{0x80, FALSE}, Case{0x81, TRUE}, Case{0x9F, TRUE}, Case{0xA1, FALSE},
                   Case{0xDF, FALSE}, Case{0xE0, TRUE}, Case{0xFC, TRUE}, Case{0xFD, FALSE},
                   Case{0x41, FALSE}}) {
        EXPECT_EQ(IsDBCSLeadByteEx(932, c.byte), c.lead) << int{c.byte};
    }
    ASSERT_TRUE(GetCPInfo(1252, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    // A first entry of zero means the code page has no lead bytes.
    EXPECT_EQ(info.LeadByte[0], 0);
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
}

TEST_F(CodePageTest, AnsiCodePageIsSettable) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_FALSE(IsDBCSLeadByte(0x93));
    // The same byte is a whole character in 1252, a left quotation mark, and the first half of a
    // pair once 932 is active.
    EXPECT_EQ(ToWide(CP_ACP, "\x93"), u"\u201C");
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x93));
    // All three symbolic code pages must follow the change, the OEM one included.
    for (UINT cp : {CP_ACP, CP_THREAD_ACP, CP_OEMCP})
        EXPECT_EQ(ToWide(cp, kSjis), kSjisWide);
    // UTF-8 and an unknown number are both refused, and a refusal leaves 932 active.
    EXPECT_FALSE(plat::SetActiveCodePage(65001));
    EXPECT_FALSE(plat::SetActiveCodePage(12345));
    EXPECT_EQ(GetACP(), 932u);
}

TEST_F(CodePageTest, Windows1252UpperControlRow) {
    // 0x80-0x9F as Windows maps them; its five holes keep their own code points.
    const char16_t kRow[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string bytes;
    for (int b = 0x80; b <= 0x9F; ++b)
        bytes += static_cast<char>(b);
    std::u16string wide(kRow, 32);
    // The strict flag shows that the five holes count as valid input: 0x81 becomes U+0081 without
    // an error, and the way back gives 0x81 with nothing replaced.
    EXPECT_EQ(ToWide(1252, bytes, MB_ERR_INVALID_CHARS), wide);
    BOOL used = TRUE;
    EXPECT_EQ(ToBytes(1252, wide, &used), bytes);
    EXPECT_FALSE(used);
    EXPECT_EQ(ToWide(1252, "\xE9\xFF"), u"\u00E9\u00FF");
}

TEST_F(CodePageTest, Utf8SurrogatePairs) {
    // Three UTF-16 units, "a" and a surrogate pair, against five bytes in UTF-8, one and four.
    const std::u16string pair = u"a\U0001F600";
    EXPECT_EQ(ToBytes(CP_UTF8, pair), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(ToWide(CP_UTF8, "a\xF0\x9F\x98\x80"), pair);
    // Each half alone is a lone surrogate and becomes U+FFFD: 3 bytes each.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, pair.data() + 1, 1, nullptr, 0, nullptr, nullptr), 3);
    // A low surrogate with no high one before it is replaced alone; the x after it is kept.
    EXPECT_EQ(ToBytes(CP_UTF8, u"\xDC00x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, nullptr, 0, nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // A pair needs both units of room.
    WCHAR one[1];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, one, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Two units for the pair and one for the terminator, which -1 includes.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, nullptr, 0), 3);
}

TEST_F(CodePageTest, InvalidUtf8) {
    // 0xC0 can never begin a sequence and 0x80 cannot stand alone, so each gets its own U+FFFD.
    EXPECT_EQ(ToWide(CP_UTF8,
                     "\xC0\x80"
                     "a"),
              u"\uFFFD\uFFFD"
              u"a");
    EXPECT_EQ(ToWide(CP_UTF8, "\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    // Unlike the three replacements above, 0xE6 0x97 is a proper start of a sequence, so its two
    // bytes share one U+FFFD, and the "a" that interrupts it is kept.
    EXPECT_EQ(ToWide(CP_UTF8,
                     "\xE6\x97"
                     "a"),
              u"\uFFFD"
              u"a");  // cut short
    // The valid "a" before the bad byte does not count: the call answers 0.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePageTest, ParameterErrors) {
    BOOL used;
    char bytes[8];
    WCHAR wide[8];
    // Each call is stored and run later, so that the loop can clear the last error just before it.
    struct Case {
        std::function<int()> call;
        DWORD error;
    };
    // For UTF-8 both a default character and a used pointer are errors, even with valid text. The
    // other cases cover unknown code pages, a zero length, null pointers, a negative size and
    // flags that the code page does not take.
    const Case cases[] = {
        {[&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(12345, 0, u"a", 1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, nullptr, 1, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, "a", 1, wide, -1); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
         ERROR_INVALID_FLAGS},
        {[&] {
             // The flag that CP_UTF8 accepts in Utf8SurrogatePairs is refused for 1252.
             return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 8, nullptr,
                                        nullptr);
         },
         ERROR_INVALID_FLAGS},
        {[&] {
             CPINFO info;
             return GetCPInfo(12345, &info);
         },
         ERROR_INVALID_PARAMETER},
        {[&] { return IsDBCSLeadByteEx(12345, 0x81); }, ERROR_INVALID_PARAMETER},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Many cases expect the same code, so without this an error left by the case before could
        // pass for this one's.
        SetLastError(0);
        EXPECT_EQ(cases[i].call(), 0) << i;
        EXPECT_EQ(GetLastError(), cases[i].error) << i;
    }
}

}  // namespace
