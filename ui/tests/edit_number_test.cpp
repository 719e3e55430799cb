// Typed numbers read into a setting's integer form, bounded text copies, value-record copies
// and the scroll bar's codes.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "core/services/sheet_services.h"
#include "ui/controls/edit_number.h"
#include "ui/controls/scroll_codes.h"
#include "ui/controls/value_record.h"

namespace {

// The tests run literal cases through small helpers that keep no state between them, checking the
// answer and the value handed back through a pointer. Parsing, record copying and scrolling answer
// 1 when they accept the input and 0 when they refuse it; the bounded copy answers with a length,
// or -1 for a null destination. A fixed-point number is stored as an integer scaled by ten for
// each decimal place, and the value of a case counts only if the case is accepted.
struct FixedCase {
    const char* text;
    int decimals;
    WORD flags;
    int accepted;
    LONG value;
};

TEST(FixedPointTest, ReadsTypedNumbers) {
    // With two places "12.3" becomes 1230. One digit too many refuses the text unless
    // kEditCutDecimals is set, which cuts without rounding: "1.25" gives 12 at one place.
    // kEditHalves brings the first decimal down to 0 or 5, so "2.3" gives 20 and "2.7" gives 25.
    const FixedCase cases[] = {
        {"12.3", 2, 0, 1, 1230},
        {"-0.5", 1, 0, 1, -5},
        {"1.25", 1, 0, 0, 0},
        {"1.25", 1, kEditCutDecimals, 1, 12},
        {"2.3", 1, kEditHalves, 1, 20},
        {"2.7", 1, kEditHalves, 1, 25},
        {"2.5", 1, kEditHalves, 1, 25},
        {"7", 2, 0, 1, 700},
        {"7.", 2, 0, 1, 700},
        // Halves without a decimal place: a whole number, as typed.
        {"7", 0, kEditHalves, 1, 7},
        {"12", 0, kEditHalves | kEditCutDecimals, 1, 12},
        {"2.7", 0, kEditHalves | kEditCutDecimals, 1, 2},
        // A long fraction cut to the places kept.
        {"1.123456789012345", 2, kEditCutDecimals, 1, 112},
        {"1.2.3", 2, 0, 0, 0},
        {"", 1, 0, 0, 0},
        {"-", 1, 0, 0, 0},
        {".5", 1, 0, 0, 0},
        {"1.-5", 1, 0, 0, 0},
        {"--1", 1, 0, 0, 0},
        {"1a", 1, 0, 0, 0},
        {"1.5x", 1, 0, 0, 0},
        // The ends of the signed 32-bit range, and one past them.
        {"214748364.7", 1, 0, 1, 2147483647},
        {"-214748364.8", 1, 0, 1, -2147483647 - 1},
        {"214748364.8", 1, 0, 0, 0},
        {"4294967295", 0, 0, 0, 0},
        {"429496729.5", 1, 0, 0, 0},
        {"99999999999", 0, 0, 0, 0},
    };
    // The range applies after scaling: "214748364.8" at one place would be 2147483648 and is
    // refused, while the same digits with a minus sign just fit.
    for (const FixedCase& c : cases) {
        // The parser takes a pointer to writable text, so each literal is copied first.
        std::string text = c.text;
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(Ctl_ParseFixedPoint(text.data(), &value, c.decimals, c.flags), c.accepted)
            << c.text << " with " << c.decimals;
        if (c.accepted) {
            // The result comes back as an unsigned DWORD; the cast restores the sign, as for -5.
            EXPECT_EQ(static_cast<LONG>(value), c.value) << c.text;
        }
    }
}

TEST(FixedPointTest, WholeNumbersStayWithinTheSignedRange) {
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus sign is applied.
    const struct {
        const char* text;
        int accepted;
        LONG value;
    } cases[] = {{"2147483647", 1, 2147483647},
                 {"-2147483648", 1, -2147483647 - 1},
                 {"2147483648", 0, 0},
                 {"4294967295", 0, 0},
                 {"12a", 0, 0},
                 {"", 0, 0}};
    for (const auto& c : cases) {
        LONG value = 0;
        EXPECT_EQ(Ctl_ParseWholeNumber(c.text, &value), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(BoundedCopyTest, CutsAtTheMaximumAndTerminates) {
    // The maximum does not count the terminator: four characters fill indexes 0 to 3, the
    // terminator goes to 4, and index 5 is left to show a write too far.
    WCHAR out[6];
    for (WCHAR& w : out)
        w = u'#';
    EXPECT_EQ(Ctl_CopyBounded(out, 4, u"abcdefgh"), 4);
    EXPECT_EQ(std::u16string(out), u"abcd");
    EXPECT_EQ(out[5], u'#');
    EXPECT_EQ(Ctl_CopyBounded(out, 4, u"ab"), 2);
    EXPECT_EQ(std::u16string(out), u"ab");
    // A pair of surrogates at the cut goes whole or not at all.
    EXPECT_EQ(Ctl_CopyBounded(out, 3, u"ab\U0001F600c"), 2);
    EXPECT_EQ(std::u16string(out), u"ab");
    // Even a maximum of 0 writes the terminator, so the destination needs room for one character.
    EXPECT_EQ(Ctl_CopyBounded(out, 0, u"ab"), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Ctl_CopyBounded(nullptr, 4, u"ab"), -1);
}

TEST(ValueRecordTest, CopiesNumberRecordsOnly) {
    const ModelValueRecord number{kValueFormNumber, 77};
    ModelValueRecord* copy = nullptr;
    // The copy takes the form of its source but the value passed in, so the source keeps its 77.
    ASSERT_EQ(Utl_CopyValueRecord(&number, -5, &copy), 1);
    ASSERT_NE(copy, &number);
    EXPECT_EQ(copy->form, kValueFormNumber);
    // The record holds its value unsigned, so a negative number has to be read back through a
    // signed type.
    EXPECT_EQ(static_cast<LONGLONG>(copy->value), -5);
    EXPECT_EQ(number.value, 77u);
    // The copy belongs to the caller, who gives it back through this function.
    EXPECT_EQ(Utl_FreeValueRecord(copy), 1);

    const ModelValueRecord text{1, 77};
    // Cleared because the record it pointed to has been freed, and so that the check below can
    // show that a refusal hands out nothing.
    copy = nullptr;
    EXPECT_EQ(Utl_CopyValueRecord(&text, 5, &copy), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(Utl_CopyValueRecord(nullptr, 5, &copy), 0);
    EXPECT_EQ(Utl_CopyValueRecord(&number, 5, nullptr), 0);
}

TEST(ScrollCodesTest, CodesMoveTheValueByDirection) {
    const int table[16] = {6, 7, 7, 6, 0, 1, 1, 0, 2, 3, 3, 2, 4, 4, 5, 5};
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(kScrollCodes[n], table[n]) << n;
    const struct {
        int code;
        WORD thumb;
        LONG value;
        DWORD growsDown;
        LONG expected;
    } cases[] = {
        {SB_LINEUP, 0, 0, 0, 1},
        {SB_LINEDOWN, 0, 0, 0, -1},
        {SB_LINEDOWN, 0, 0, 1, 1},
        {SB_LINEUP, 0, 0, 1, -1},
        {SB_PAGEUP, 0, 0, 0, 4},
        {SB_PAGEDOWN, 0, 0, 1, 4},
        {SB_TOP, 0, 0, 0, 10},
        {SB_BOTTOM, 0, 0, 0, -10},
        {SB_TOP, 0, 0, 1, -10},
        {SB_THUMBPOSITION, 15, 0, 0, 5},
        {SB_THUMBTRACK, 0, 3, 1, -10},
        // Past the ends the value stays at them.
        {SB_LINEUP, 0, 10, 0, 10},
        {SB_PAGEDOWN, 0, -8, 0, -10},
        {SB_THUMBPOSITION, 400, 0, 0, 10},
    };
    // Each case runs on the range -10 to 10 with a page of 4. Thumb positions count from 0 at the
    // low end, so 15 means 5 and 400 is held at 10. A set direction flag swaps which way the line,
    // page and end codes move the value, but thumb position 0 still means -10.
    for (const auto& c : cases) {
        // 99 lies outside the range, so it remains only if nothing was stored.
        LONG out = 99;
        EXPECT_EQ(Ctl_ScrollValue(c.code, c.thumb, c.value, 4, -10, 10, c.growsDown, &out), 1)
            << c.code;
        EXPECT_EQ(out, c.expected) << "code " << c.code << " flag " << c.growsDown;
    }
    LONG out = 99;
    // A code that moves nothing answers 0 and leaves the output alone, so the caller must not take
    // the output as a new value.
    EXPECT_EQ(Ctl_ScrollValue(SB_ENDSCROLL, 0, 3, 4, -10, 10, 0, &out), 0);
    EXPECT_EQ(Ctl_ScrollValue(77, 0, 3, 4, -10, 10, 0, &out), 0);
    EXPECT_EQ(out, 99);
    // A range at the 32-bit ends: the step does not wrap.
    EXPECT_EQ(Ctl_ScrollValue(SB_PAGEUP, 0, INT32_MAX - 1, 100, 0, INT32_MAX, 0, &out), 1);
    // Adding the page of 100 to INT32_MAX - 1 would overflow a 32-bit sum; the value stops at the
    // upper end instead.
    EXPECT_EQ(out, INT32_MAX);
}

}  // namespace
