// The sheet framework's seams: unit modes from capability bits, tenfold conversions with their
// DDMIDs, the inch limit of margins and the list walk.
#include <gtest/gtest.h>

#include "core/services/sheet_services.h"

namespace {

// Checks small conversion and lookup helpers with hand-made inputs and no machine fixture.
// Capability bits are numbered across 32-bit words, so bits 34 and 35 are bits 2 and 3 of word 1.
TEST(SheetServices, UnitModeFollowsCapabilityBits34And35) {
    int mode[2] = {-1, -1};
    EXPECT_EQ(Sht_GetUnitMode(nullptr, mode), 0);
    SheetState state;
    state.localeUnits = 1;
    ASSERT_EQ(Sht_GetUnitMode(&state, mode), 1);
    EXPECT_EQ(mode[0], 0);  // inch units only with bit 34
    state.capabilities[1] = (1u << 2) | (1u << 3);
    ASSERT_EQ(Sht_GetUnitMode(&state, mode), 1);
    EXPECT_EQ(mode[0], 1);
    EXPECT_EQ(mode[1], 1);
}

TEST(SheetServices, ConvertSettingValue) {
    struct Case {
        int direction;
        WORD ddmid;
        LONG value;
        int converted;
        LONG result;
    };
    // Direction 1 multiplies by ten and direction 2 divides, cutting toward zero: -19 gives -1. An
    // exponent code v stands for base * 2^(v + 3), so 393 with -4 is 256 / 2 = 128. On the way
    // back a value between two powers takes the higher code: 5 * 65536 gives 0, like 8 * 65536.
    const Case cases[] = {{1, 268, 12, 1, 120},
                          {2, 324, 125, 1, 12},
                          {1, 1856, -3, 1, -30},
                          {1, 8, 12, 0, 12},
                          {2, 311, 9, 1, 0},
                          {2, 311, -19, 1, -1},
                          // Exponent codes: base 1, 256 or 65536 by the DDMID.
                          {1, 392, -3, 1, 1},
                          {1, 392, 0, 1, 8},
                          {1, 393, -4, 1, 128},
                          {1, 392, -9, 1, 0},
                          {1, 394, 2, 1, 65536 * 32},
                          {1, 394, 13, 0, 13},  // 2^32 has no 32-bit value: unchanged
                          {2, 393, 255, 1, -4},
                          {2, 393, 256, 1, -3},
                          {2, 393, 257, 1, -2},
                          {2, 393, 2048, 1, 0},
                          {2, 403, 65536 * 5, 1, 0},
                          {2, 403, 65536 * 4, 1, -1}};
    for (const auto& c : cases) {
        LONG result = 0;
        EXPECT_EQ(Utl_ConvertSettingValue(c.direction, c.ddmid, 4, c.value, &result), c.converted);
        // Checked for refused conversions too, where the input value is handed back.
        EXPECT_EQ(result, c.result) << c.ddmid;
    }
}

TEST(SheetServices, MarginInchValuesAreLimited) {
    // 254 tenths of a millimetre are one inch, or 100 hundredths. The margin identifiers below
    // stop at 19 in either direction.
    EXPECT_EQ(Utl_MmToInchValue(254, 8), 100);
    EXPECT_EQ(Utl_MmToInchValue(254, 268), 19);
    EXPECT_EQ(Utl_MmToInchValue(-254, 324), -19);
}

TEST(SheetServices, ListWalk) {
    int a = 1, b = 2;
    ListNode second{&b, nullptr};
    ListNode first{&a, &second};
    ListNode* next = nullptr;
    EXPECT_EQ(Lst_First(&first, &next), &a);
    // The node to visit is passed by value and then overwritten with its successor, so one
    // variable can drive the whole walk.
    EXPECT_EQ(Lst_Next(next, &next), &b);
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(Lst_Next(next, &next), nullptr);
    EXPECT_EQ(Lst_First(nullptr, &next), nullptr);
    EXPECT_EQ(Utl_FreeValueRecord(nullptr), 0);
}

}  // namespace
