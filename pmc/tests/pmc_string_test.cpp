// CPmcString as its importers see it: the exchanged layout (length, capacity, text), the
// capacity steps, erasing and substrings, and searches that never start on the trail byte of a
// Shift-JIS character.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "no_memory.h"
#include "plat/facts.h"
#include "pmc_string.h"

namespace {

// Checks CPmcString through its public calls and, for the capacity, through its raw memory, since
// importers depend on the layout as well as on the behaviour. The tests cover storage growth and
// release, editing, comparison and searching, then failed allocations under a NoMemoryAfter guard.
// Searches depend on the active code page: the Shift-JIS fixture selects 932 and puts back 1252,
// and the single-byte test relies on such a page being active.
constexpr unsigned npos = 0xFFFFFFFF;

// The capacity field, read where importers read it.
unsigned Capacity(const CPmcString& s) {
    // The capacity follows the 4-byte length, hence offset 4. Reordering or widening the fields
    // breaks this read and importers alike.
    unsigned capacity = 0;
    std::memcpy(&capacity, reinterpret_cast<const char*>(&s) + 4, sizeof capacity);
    return capacity;
}

// Takes the size from the string rather than stopping at a NUL, so embedded NUL bytes show up in
// comparisons.
std::string Text(const CPmcString& s) {
    return std::string(s.c_str(), s.size());
}

TEST(PmcString, DefaultIsTheSharedEmptyText) {
    CPmcString s;
    ASSERT_NE(s.c_str(), nullptr);
    // The pointer itself is compared: an empty string points at the shared text and has a capacity
    // of 0, meaning no buffer of its own.
    EXPECT_EQ(s.c_str(), CPmcString::m_pNullString);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(Capacity(s), 0u);
    EXPECT_EQ(CPmcString::npos, npos);
}

TEST(PmcString, GrowsInCapacitySteps) {
    // The capacity includes the closing NUL and doubles from 64 up to 1024. So 63 characters fit
    // in 64, but 64 need 65 bytes and get 128. Past 1024 the size is exact: 1024 characters get
    // 1025.
    const struct {
        unsigned length;
        unsigned capacity;
    } cases[] = {{1, 64},    {63, 64},    {64, 128},    {127, 128},   {128, 256},
                 {511, 512}, {512, 1024}, {1023, 1024}, {1024, 1025}, {3000, 3001}};
    for (const auto& c : cases) {
        const std::string text(c.length, 'x');
        CPmcString s(text.c_str());
        EXPECT_EQ(Capacity(s), c.capacity) << c.length;
        EXPECT_EQ(Text(s), text);
    }
    CPmcString appended;
    appended.append(std::string(1024, 'y').c_str());
    EXPECT_EQ(Capacity(appended), 1025u);
}

TEST(PmcString, ReusesItsBufferBelowTheCapacityAndFreesItWhenEmptied) {
    CPmcString s(std::string(63, 'a').c_str());
    // The address is kept to show that the shorter text goes into the same buffer and the capacity
    // does not shrink.
    const char* buffer = s.c_str();
    s = "short";
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(Capacity(s), 64u);
    s = std::string(64, 'b').c_str();  // 64 is not below 64: a new buffer of 128
    EXPECT_EQ(Capacity(s), 128u);
    s.erase(0, npos);
    EXPECT_EQ(s.c_str(), CPmcString::m_pNullString);
    EXPECT_EQ(Capacity(s), 0u);
    s = "again";
    s = "";
    EXPECT_EQ(Capacity(s), 0u);
}

TEST(PmcString, Erases) {
    // A count running past the end is cut to what remains: from 3 only two bytes are left, so 10
    // removes "de". With npos, 1 + 0xFFFFFFFF would wrap to 0 in 32 bits, yet the result is still
    // "a". A start at or after the end changes nothing.
    const struct {
        unsigned pos, count;
        const char* left;
    } cases[] = {{2, 1, "abde"},  {3, 10, "abc"},  {0, npos, ""},   {1, npos, "a"},
                 {5, 1, "abcde"}, {9, 1, "abcde"}, {0, 0, "abcde"}, {0, 5, ""}};
    for (const auto& c : cases) {
        CPmcString s("abcde");
        s.erase(c.pos, c.count);
        EXPECT_EQ(Text(s), c.left) << c.pos << "," << c.count;
    }
}

TEST(PmcString, TakesSubstrings) {
    const struct {
        unsigned pos, count;
        const char* out;
    } cases[] = {{10, 3, ""}, {5, 1, ""}, {1, 3, "bcd"}, {2, npos, "cde"}, {0, 0, ""}};
    for (const auto& c : cases) {
        const CPmcString s("abcde");
        // Starts with text of its own, so the empty results show that substr replaces the output
        // even when it has nothing to copy.
        CPmcString out("old");
        s.substr(out, c.pos, c.count);
        EXPECT_EQ(Text(out), c.out) << c.pos << "," << c.count;
    }
    CPmcString self("abcde");
    // Source and output are the same object, so the text must not be cleared before the part has
    // been taken from it.
    self.substr(self, 1, 3);
    EXPECT_EQ(Text(self), "bcd");
}

TEST(PmcString, AppendsAlsoItsOwnTextAndNulBytes) {
    CPmcString s(std::string(40, 'q').c_str());
    // 40 characters sit in a buffer of 64, and 80 plus the NUL need the step to 128.
    s.append(s);  // grows past its buffer while reading from it
    EXPECT_EQ(Text(s), std::string(80, 'q'));
    CPmcString withNul("a");
    // The character form appends a NUL as an ordinary byte and counts it, while null text adds
    // nothing.
    withNul.append('\0');
    withNul += 'b';
    EXPECT_EQ(withNul.size(), 3u);
    EXPECT_EQ(Text(withNul), std::string("a\0b", 3));
    withNul.append(static_cast<const char*>(nullptr));
    EXPECT_EQ(withNul.size(), 3u);
}

// As a signed char, 0x80 would be -128 and sort before 'a'; compared unsigned it is 128 and sorts
// after 97. The result is exactly -1, 0 or 1, not just a sign.
TEST(PmcString, ComparesBytesUnsigned) {
    const struct {
        const char *a, *b;
        int order;
    } cases[] = {{"a", "b", -1}, {"b", "a", 1}, {"abc", "abc", 0},
                 {"ab", "a", 1}, {"", "a", -1}, {"\x80", "a", 1}};
    for (const auto& c : cases) {
        const CPmcString a(c.a), b(c.b);
        EXPECT_EQ(a.compare(b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(a.compare(c.b), c.order);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != c.b, c.order != 0);
        // Text on the left side as well, so the operators are tried in both operand orders.
        EXPECT_EQ(c.a < b, c.order < 0);
        EXPECT_EQ(a > c.b, c.order > 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(c.a >= b, c.order >= 0);
    }
}

TEST(PmcString, FindsSingleByteText) {
    const CPmcString s("abcabc");
    EXPECT_EQ(s.find("", 0), 0u);
    EXPECT_EQ(s.find("bc", 0), 1u);
    EXPECT_EQ(s.find("bc", 2), 4u);
    EXPECT_EQ(s.find("bcd", 0), npos);
    EXPECT_EQ(s.find("a", 6), npos);
    EXPECT_EQ(s.find('c', 3), 5u);
    EXPECT_EQ(s.find('c', 6), npos);
    // The closing NUL is not part of the text and is not found.
    EXPECT_EQ(s.find('\0', 0), npos);
    EXPECT_EQ(s.rfind("bc", npos), 4u);
    // The start limits where a match may begin: 4 lies beyond 3, so the match at 1 is returned.
    EXPECT_EQ(s.rfind("bc", 3), 1u);
    EXPECT_EQ(s.rfind("abc", 0), 0u);
    // npos means searching from the end, but another start above the length, here 7 against 6,
    // finds nothing.
    EXPECT_EQ(s.rfind("a", 7), npos);  // a start above the length
    EXPECT_EQ(s.rfind("abcabcabc", npos), npos);
    EXPECT_EQ(s.rfind('a'), 3u);
    EXPECT_EQ(s.rfind('z'), npos);
    EXPECT_EQ(CPmcString().rfind('a'), npos);
}

class PmcStringShiftJis : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(plat::SetActiveCodePage(932)); }
    // Runs after a failed test too, so the tests that follow do not inherit page 932.
    void TearDown() override { plat::SetActiveCodePage(1252); }
};

// The literals are split before B because a hex escape takes in all the hex digits that follow,
// and B is one.
TEST_F(PmcStringShiftJis, NeverMatchesATrailByte) {
    // U+8868 is 0x95 0x5C in Shift-JIS: its trail byte is the code of the backslash.
    const CPmcString s(
        "A\x95\x5C"
        "B");
    EXPECT_EQ(s.find('\\', 0), npos);
    EXPECT_EQ(s.find("\\", 0), npos);
    // The bytes at 2 and 3 do equal this text, but the match would begin in the middle of a
    // character.
    EXPECT_EQ(s.find("\\B", 0), npos);
    EXPECT_EQ(s.rfind('\\'), npos);
    EXPECT_EQ(s.rfind("\\", npos), npos);
    EXPECT_EQ(s.find("\x95\x5C", 0), 1u);
    EXPECT_EQ(s.rfind("\x95\x5C", npos), 1u);

    // A backslash of its own after the character is found.
    const CPmcString path("\x95\x5C\\x");
    EXPECT_EQ(path.find('\\', 0), 2u);
    EXPECT_EQ(path.rfind('\\'), 2u);
    EXPECT_EQ(path.rfind("\\", npos), 2u);
}

TEST_F(PmcStringShiftJis, PairsRunsOfLeadByteValuesFromTheirStart) {
    // 0x81 is a lead byte; a run of them pairs off, so every other one begins a character.
    const CPmcString s(
        "a\x81\x81\x81\x81\x81"
        "b");
    // The run covers indexes 1 to 5, with lead bytes at 1, 3 and 5. Looking only at the byte
    // before cannot tell lead from trail here; the pairing has to be counted from the start of the
    // run.
    const bool lead[] = {false, true, false, true, false, true, false};
    for (unsigned i = 0; i < s.size(); ++i)
        EXPECT_EQ(s.is_mbblead(i), lead[i]) << i;
    EXPECT_FALSE(s.is_mbblead(s.size()));
    // The last 0x81 is a lead byte of a character whose trail is 'b': 'b' is not found.
    EXPECT_EQ(s.find('b', 0), npos);
    EXPECT_EQ(s.rfind('b'), npos);
}

// The same bytes as in the Shift-JIS test, but on a single-byte page 0x95 is a character by
// itself, so the 0x5C at index 2 is a real backslash.
TEST(PmcString, SingleBytePageHasNoLeadBytes) {
    const CPmcString s(
        "A\x95\x5C"
        "B");
    EXPECT_FALSE(s.is_mbblead(1));
    EXPECT_EQ(s.find('\\', 0), 2u);
    EXPECT_EQ(s.rfind('\\'), 2u);
}

// 63 characters and the NUL fill the capacity of 64, so even one more character needs a new
// buffer. When that fails, the old text and buffer stay.
TEST(PmcString, KeepsItsTextWhenAnAppendCannotGrow) {
    const std::string text(63, 'k');
    CPmcString s(text.c_str());
    {
        pmctest::NoMemoryAfter none(0);
        s.append("more");
        s.append('x');
    }
    EXPECT_EQ(Text(s), text);
    EXPECT_EQ(Capacity(s), 64u);
}

// Unlike a failed append, a failed assignment does not keep the old text: the string falls back to
// the shared empty text. The std::string temporary is unaffected by the guard, which acts on
// nothrow allocations only.
TEST(PmcString, IsEmptiedWhenAnAssignmentCannotGrow) {
    CPmcString s("short");
    {
        pmctest::NoMemoryAfter none(0);
        s = std::string(100, 'z').c_str();
    }
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.c_str(), CPmcString::m_pNullString);
}

}  // namespace
