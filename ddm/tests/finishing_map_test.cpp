// Finishing-position maps: staple groups and the forward map of staple and punch positions
// for each orientation and binding class of setting 295.
#include <gtest/gtest.h>

#include "finishing_map.h"

namespace {

TEST(StaplePositionGroup, MapsEveryCodeAndRejectsOthers) {
    const std::uint16_t expected[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
    for (std::uint16_t v = 0; v < 9; ++v) {
        std::uint16_t group = 0xEEEE;
        EXPECT_EQ(Lay_StaplePositionGroup(v, &group), 0) << v;
        EXPECT_EQ(group, expected[v]) << v;
    }
    std::uint16_t group = 0xEEEE;
    EXPECT_EQ(Lay_StaplePositionGroup(9, &group), 1);
    EXPECT_EQ(group, 0xEEEE);
    EXPECT_EQ(Lay_StaplePositionGroup(1, nullptr), 1);
}

struct ForwardCase {
    Ddmid setting;
    std::uint16_t orientation;
    std::uint16_t edge;
    std::uint16_t user;
    int result;
    std::uint16_t device;
};

TEST(MapFinishingForward, TableOfCases) {
    const Ddmid staple = Ddmid{setting::kStaple};
    const Ddmid punch = Ddmid{setting::kPunch};
    const ForwardCase cases[] = {
        {staple, 1, 1, 3, 0, 0x0101},   // portrait, class 1: straight
        {staple, 1, 2, 3, 0, 0x0303},   // portrait, class 2: crossed
        {staple, 2, 8, 3, 0, 0x0101},   // landscape, class 2: straight
        {staple, 2, 16, 3, 0, 0x0303},  // landscape, class 1: crossed
        {staple, 1, 4, 5, 0, 0x0404},   // row 2 straight -> row 4
        {staple, 1, 32, 2, 0, 0x0203},  // row 6 crossed -> row 8
        {staple, 2, 1, 8, 0, 0x0204},   // row 8 crossed -> row 7
        {staple, 1, 1, 0, 0, 0},        // row 0 stays
        {staple, 0, 0, 9, 0, 0x0606},   // rows 9-11 stay whatever the record
        {staple, 7, 7, 11, 0, 0x0808},  {staple, 3, 1, 3, 1, 0},  // no orientation rule
        {staple, 1, 3, 3, 1, 0},                                  // 295 in no class
        {staple, 1, 1, 12, 1, 0},                                 // not in the table
        {punch, 1, 1, 2, 0, 0x0101},    {punch, 1, 2, 2, 0, 0x0303},
        {punch, 2, 1, 1, 0, 0x0202},                             // row 4 crossed -> row 2
        {punch, 1, 1, 5, 0, 0x0606},    {punch, 1, 1, 6, 1, 0},  // punch 6 is not in the table
        {Ddmid{0x010b}, 1, 1, 3, 1, 0},
    };
    for (const ForwardCase& c : cases) {
        FinishingRecord record{c.orientation, c.edge, c.user, 0};
        std::uint16_t device = 0;
        EXPECT_EQ(Lay_MapFinishingForward(c.setting, &record, &device), c.result)
            << Raw(c.setting) << " " << c.orientation << " " << c.edge << " " << c.user;
        if (c.result == 0) {
            EXPECT_EQ(device, c.device) << c.user;
        }
    }
    std::uint16_t device = 0;
    EXPECT_EQ(Lay_MapFinishingForward(Ddmid{setting::kStaple}, nullptr, &device), 1);
    FinishingRecord record{1, 1, 3, 0};
    EXPECT_EQ(Lay_MapFinishingForward(Ddmid{setting::kStaple}, &record, nullptr), 1);
}

}  // namespace
