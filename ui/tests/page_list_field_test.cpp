// The page-number list field's parser, join and sort: typed lists in each ordering mode, the
// refusals and their codes, with the resource module's character set on code page 932.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/facts.h"
#include "resource_module_fixture.h"
#include "ui/pages/page_list_field.h"

namespace {

// Fixture for the parser cases only: the base class sets up the resource module, then code page
// 932 is made active for the test. The join and sort tests below are plain tests because they need
// neither.
class PageListParse : public ResourceModuleTest {
  protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        ASSERT_TRUE(plat::SetActiveCodePage(932));
    }
    void TearDown() override {
        // Code page 1252 is set by value, not read back from what was active before, so tests that
        // follow start from 1252.
        plat::SetActiveCodePage(1252);
        ResourceModuleTest::TearDown();
    }
};

// The stored numbers up to the first empty entry.
std::vector<WORD> Listed(const WORD* values) {
    std::vector<WORD> out;
    // The bound is checked before the entry is read, so a full list with no zero in it still ends
    // at kPageListMaximumCount.
    for (int n = 0; n < kPageListMaximumCount && values[n]; ++n)
        out.push_back(values[n]);
    return out;
}

// Builds the numbers 1 to count joined by commas, so 3 gives "1,2,3". No comma trails, which makes
// the number of pieces equal to count.
std::u16string Numbers(int count) {
    std::u16string text;
    for (int n = 1; n <= count; ++n) {
        if (n > 1) text += u",";
        for (char c : std::to_string(n))
            text.push_back(static_cast<char16_t>(c));
    }
    return text;
}

}  // namespace

TEST_F(PageListParse, ListsAreParsedByModeAndRefusedWithTheirCodes) {
    // Each range is a low and high pair. The wide one lets 1000000000 lie within it, so that
    // refusal comes from the ten digits; 123456789 has nine digits and is refused for being above
    // 9999.
    const LONG pages[] = {1, 9999};
    const LONG wide[] = {1, 2147483647};
    struct Case {
        const char* what;
        std::u16string text;
        int mode;
        const LONG* range;
        int code;
        // An empty vector means that the stored numbers are not compared. The rows for twenty
        // numbers and for empty text therefore check the code alone.
        std::vector<WORD> stored;
    };
    const Case cases[] = {
        {"empty pieces vanish, typed order", u"3,,1", kPageListTyped, pages, 0, {3, 1}},
        {"empty pieces vanish, unique mode", u"3,,1", kPageListUnique, pages, 0, {3, 1}},
        {"ascending mode sorts", u"3,,1", kPageListAscending, pages, 0, {1, 3}},
        {"leading and trailing commas", u",,7,2,", kPageListTyped, pages, 0, {7, 2}},
        {"repeat refused in unique mode", u"2,2", kPageListUnique, pages, kPageListRepeated, {}},
        {"repeat kept in typed mode", u"2,2", kPageListTyped, pages, 0, {2, 2}},
        {"repeat kept in ascending mode", u"5,2,5", kPageListAscending, pages, 0, {2, 5, 5}},
        {"twenty numbers pass", Numbers(20), kPageListTyped, pages, 0, {}},
        {"a twenty-first piece", Numbers(21), kPageListTyped, pages, kPageListTooMany, {}},
        {"ten digits even in range", u"1000000000", kPageListTyped, wide, kPageListBadNumber, {}},
        {"nine digits above the range",
         u"123456789",
         kPageListTyped,
         pages,
         kPageListBadNumber,
         {}},
        {"zero below the range", u"4,0", kPageListTyped, pages, kPageListBadNumber, {}},
        {"letters", u"1,a", kPageListTyped, pages, kPageListNoNumber, {}},
        {"a blank", u"1, 2", kPageListTyped, pages, kPageListNoNumber, {}},
        {"a range with a dash", u"1-3", kPageListTyped, pages, kPageListNoNumber, {}},
        {"double-byte digits", u"\uFF11,\uFF12", kPageListTyped, pages, kPageListNoNumber, {}},
        {"commas only", u",,,", kPageListTyped, pages, kPageListNoNumber, {}},
        {"no range to check against", u"4", kPageListTyped, nullptr, kPageListFailed, {}},
        {"empty text", u"", kPageListTyped, pages, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One entry more than the parser is told about, zeroed anew for each case, so that a write
        // past the count shows up as a nonzero last entry.
        WORD out[kPageListMaximumCount + 1] = {};
        EXPECT_EQ(Pg_PageListParseWithin(c.text.c_str(), &kPageListEdit, c.mode, c.range, out,
                                         kPageListMaximumCount),
                  c.code);
        if (c.code == 0 && !c.stored.empty()) {
            EXPECT_EQ(Listed(out), c.stored);
        }
        // The parser never writes past the count it was given.
        EXPECT_EQ(out[kPageListMaximumCount], 0);
    }
    // The table checks only the code for twenty numbers; here the first and last stored entries
    // are checked too, in an array with no spare room.
    WORD twenty[kPageListMaximumCount] = {};
    ASSERT_EQ(Pg_PageListParseWithin(Numbers(20).c_str(), &kPageListEdit, kPageListTyped, pages,
                                     twenty, kPageListMaximumCount),
              0);
    EXPECT_EQ(twenty[0], 1);
    EXPECT_EQ(twenty[19], 20);
}

TEST(PageListJoin, TheListEndsAtTheFirstEmptyEntryAfterANumber) {
    struct Case {
        const char* what;
        std::vector<WORD> values;
        std::u16string text;
    };
    const Case cases[] = {
        {"leading empty entries skipped, the list ends at the next", {0, 4, 7, 0, 9}, u"4,7"},
        {"all empty", {0, 0, 0}, u""},
        {"full width", {65535, 1}, u"65535,1"},
        {"a single number", {12}, u"12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR out[64];
        // The filling leaves no zero in the buffer, so the text compares equal only if the join
        // writes its own terminator, even for a list of empty entries.
        std::fill(std::begin(out), std::end(out), u'x');
        ASSERT_EQ(
            Pg_PageListJoin(out, sizeof out, c.values.data(), static_cast<int>(c.values.size())),
            1);
        EXPECT_EQ(std::u16string(out), c.text);
    }
    // A buffer that cannot hold the text and its terminator is refused whole.
    const WORD values[] = {123, 456};
    // "123,456" needs seven characters and a terminator, 16 bytes. This buffer has 14 and the next
    // has 16. The size is passed in bytes: 14 taken as characters would have been enough.
    WCHAR small[7] = {};
    EXPECT_EQ(Pg_PageListJoin(small, sizeof small, values, 2), 0);
    EXPECT_EQ(small[0], 0);
    WCHAR exact[8] = {};
    EXPECT_EQ(Pg_PageListJoin(exact, sizeof exact, values, 2), 1);
    EXPECT_EQ(std::u16string(exact), u"123,456");
}

TEST(PageListSort, SortsAscendingByUnsignedValue) {
    // 40000 and 65535 would come first if compared as signed 16-bit numbers. The repeated 2 and 5
    // must both survive the sort.
    std::vector<WORD> values = {5, 65535, 1, 5, 300, 2, 2, 40000, 7};
    std::vector<WORD> expected = values;
    std::sort(expected.begin(), expected.end());
    Pg_PageListSort(values.data(), static_cast<int>(values.size()));
    EXPECT_EQ(values, expected);
}
