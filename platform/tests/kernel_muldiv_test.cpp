// MulDiv's documented answers: 64-bit intermediate, rounding to the nearest with halves away
// from zero, -1 for a zero divisor or a result past 32 bits.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>

TEST(MulDiv, ScalesThrough64BitsAndRoundsHalvesAwayFromZero) {
    struct Case {
        int a, b, c, want;
    } const cases[] = {
        {10, 96, 72, 13},  // 13.33
        {11, 96, 72, 15},  // 14.67
        {1, 1, 2, 1},      // a half goes up
        {-1, 1, 2, -1},    // and down below zero
        {3, 1, -2, -2},    // a negative divisor
        {-3, -1, 2, 2},
        {100000, 100000, 100000, 100000},  // the product needs 64 bits
        {INT_MAX, 2, 2, INT_MAX},
        {INT_MAX, 2, 1, -1},  // past 32 bits
        {5, 7, 0, -1},        // no divisor
        {0, 7, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want);
    }
}
