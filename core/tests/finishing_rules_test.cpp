// Finishing maps back from the device side and from the binding edge, by the tables of
// positions and row maps; the backward map undoes the settings dictionary's forward map for
// every position, orientation and binding class.
#include <gtest/gtest.h>

#include "core/layout/finishing_rules.h"

namespace {

// The staple and punch ids as values of type Ddmid, the form in which the back and forward maps
// take the setting.
const Ddmid kStaple = Ddmid{setting::kStaple};
const Ddmid kPunch = Ddmid{setting::kPunch};

// Orientations with values of setting 295: two straight records, two crossed ones.
struct Fit {
    // The two inputs that pick a rule: an orientation and a value of setting 295. The straight
    // flag tells a test which of its two expected columns applies to the record.
    std::uint16_t orientation, edge;
    bool straight;
};
// Both orientations appear in both groups, so neither input decides the result alone: orientation
// 1 is straight with edge 1 but crossed with edge 32.
constexpr Fit kFits[] = {{1, 1, true}, {2, 8, true}, {1, 32, false}, {2, 4, false}};

TEST(FinishingRules, FindTakesTheResultTheCodeNames) {
    // Each row holds an orientation, an edge class and the two results, A before B. Two rows share
    // the key 2, 2 so that their order decides, and the last row marks the end of the search.
    const FinishingRule rules[] = {
        {1, 1, 10, 20}, {2, 2, 30, 40}, {2, 2, 50, 60}, {0, kFinishingRuleEnd, 0, 0}};
    struct Case {
        int code;
        std::uint16_t orientation, edge;
        int result;
        std::uint16_t out;
    };
    // Edges 4 and 16 both reach the rule for orientation 1, so an edge is matched by its class and
    // not by its own value. A return of 0 means a rule was found, and 1 is a refusal.
    const Case cases[] = {
        {kFinishingResultB, 1, 4, 0, 20},
        {kFinishingResultA, 1, 16, 0, 10},
        {kFinishingResultB, 2, 32, 0, 40},  // the first matching rule
        {kFinishingResultA, 2, 2, 0, 30},
        {kFinishingResultB, 1, 2, 1, 0},  // no rule
        {kFinishingResultB, 1, 3, 1, 0},  // 295 in no class
        {3, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const FinishingRecord record{c.orientation, c.edge, 0, 0};
        // Starting from 0 lets the check below also cover the refused cases, which expect the
        // output still to be 0.
        std::uint16_t out = 0;
        EXPECT_EQ(Lay_FindFinishingRule(c.code, rules, &record, &out), c.result)
            << c.code << " " << c.orientation << " " << c.edge;
        EXPECT_EQ(out, c.out);
    }
    const FinishingRecord record{1, 1, 0, 0};
    std::uint16_t out = 0;
    // One pointer is null in each call, and every such call must be refused with 1.
    EXPECT_EQ(Lay_FindFinishingRule(kFinishingResultB, nullptr, &record, &out), 1);
    EXPECT_EQ(Lay_FindFinishingRule(kFinishingResultB, rules, nullptr, &out), 1);
    EXPECT_EQ(Lay_FindFinishingRule(kFinishingResultB, rules, &record, nullptr), 1);
}

TEST(FinishingRules, BackMapTable) {
    struct Case {
        Ddmid setting;
        std::uint16_t device;
        int straight, crossed;  // user value, or -1 for a refusal
    };
    // A crossed record turns the position. Staple positions 1 to 8 move on by two, so 0x0303 gives
    // 1 straight and 3 crossed, and 0x0202 goes from 7 round to 1. Punch positions 1 to 4 move on
    // by one, so 0x0202 goes from 4 to 1. Position 0, staple 9 to 11 and punch 5 stay the same in
    // both columns.
    const Case cases[] = {
        {kStaple, 0, 0, 0},        {kStaple, 0x0101, 3, 5},
        {kStaple, 0x0202, 7, 1},   {kStaple, 0x0303, 1, 3},
        {kStaple, 0x0404, 5, 7},   {kStaple, 0x0103, 2, 4},
        {kStaple, 0x0104, 4, 6},   {kStaple, 0x0204, 6, 8},
        {kStaple, 0x0203, 8, 2},   {kStaple, 0x0606, 9, 9},
        {kStaple, 0x0707, 10, 10}, {kStaple, 0x0808, 11, 11},
        {kStaple, 0x0105, -1, -1}, {kStaple, 0xFFFF, -1, -1},
        {kPunch, 0, 0, 0},         {kPunch, 0x0101, 2, 3},
        {kPunch, 0x0202, 4, 1},    {kPunch, 0x0303, 1, 2},
        {kPunch, 0x0404, 3, 4},    {kPunch, 0x0606, 5, 5},
        {kPunch, 0x0103, -1, -1},  // a staple-only position
        {kPunch, 0x0707, -1, -1},
    };
    for (const Case& c : cases) {
        for (const Fit& fit : kFits) {
            // The user position is filled with 0xEEEE, which no case expects, so a map that read
            // that field in place of the device position would show up.
            const FinishingRecord record{fit.orientation, fit.edge, 0xEEEE, c.device};
            const int expected = fit.straight ? c.straight : c.crossed;
            std::uint16_t user = 0xEEEE;
            EXPECT_EQ(Lay_MapFinishingBack(c.setting, &record, &user), expected < 0 ? 1 : 0)
                << Raw(c.setting) << " " << c.device << " " << fit.orientation << "/" << fit.edge;
            // After a refusal the output is not compared, so the test sets no rule for what it
            // then holds.
            if (expected >= 0) {
                EXPECT_EQ(user, expected) << c.device;
            }
        }
    }
}

TEST(FinishingRules, BackMapRefusals) {
    std::uint16_t user = 0;
    // Device position 0x0303 turns, as the table above shows, so it cannot be mapped without a
    // rule. Here orientation 3 has none, and in the next record edge 3 belongs to no class.
    const FinishingRecord noRule{3, 1, 0, 0x0303};
    EXPECT_EQ(Lay_MapFinishingBack(kStaple, &noRule, &user), 1);
    const FinishingRecord noClass{1, 3, 0, 0x0303};
    EXPECT_EQ(Lay_MapFinishingBack(kStaple, &noClass, &user), 1);
    const FinishingRecord fixedRow{3, 3, 0, 0x0707};  // rows that do not turn need no rule
    EXPECT_EQ(Lay_MapFinishingBack(kStaple, &fixedRow, &user), 0);
    EXPECT_EQ(user, 10);
    const FinishingRecord record{1, 2, 0, 0x0303};
    EXPECT_EQ(Lay_MapFinishingBack(Ddmid{0x0146}, &record, &user), 1);
    EXPECT_EQ(Lay_MapFinishingBack(kStaple, nullptr, &user), 1);
    EXPECT_EQ(Lay_MapFinishingBack(kStaple, &record, nullptr), 1);
}

TEST(FinishingRules, BackMapUndoesTheForwardMap) {
    for (Ddmid setting : {kStaple, kPunch}) {
        for (const Fit& fit : kFits) {
            for (const FinishingPosition& row : kFinishingPositions) {
                const std::uint16_t user = setting == kStaple ? row.staple : row.punch;
                // Some positions exist for one of the two settings only, such as 0x0103 for
                // staples, and have no user value to send round.
                if (user == kNoFinishingPosition) continue;
                FinishingRecord record{fit.orientation, fit.edge, user, 0};
                // The forward map writes into the same record that the back map reads next. The
                // assertion stops the test on failure, since the back map would otherwise run on
                // the initial 0.
                ASSERT_EQ(Lay_MapFinishingForward(setting, &record, &record.devicePosition), 0);
                std::uint16_t back = 0xEEEE;
                EXPECT_EQ(Lay_MapFinishingBack(setting, &record, &back), 0);
                EXPECT_EQ(back, user) << Raw(setting) << " " << fit.orientation << "/" << fit.edge;
            }
        }
    }
}

TEST(FinishingRules, BindingEdgeTable) {
    struct Case {
        std::uint16_t code;
        int straight, crossed;
    };
    // The binding code travels in the device position field. Code 1 gives 6 on a straight record
    // and 5 on a crossed one, 0 stays 0, and 5 is past the last known code and is refused.
    const Case cases[] = {{0, 0, 0}, {1, 6, 5}, {2, 8, 4}, {3, 1, 3}, {4, 2, 7}, {5, -1, -1}};
    for (const Case& c : cases) {
        for (const Fit& fit : kFits) {
            const FinishingRecord record{fit.orientation, fit.edge, 0, c.code};
            const int expected = fit.straight ? c.straight : c.crossed;
            std::uint16_t out = 0xEEEE;
            EXPECT_EQ(Lay_MapBindingEdge(&record, &out), expected < 0 ? 1 : 0) << c.code;
            if (expected >= 0) {
                EXPECT_EQ(out, expected) << c.code;
            }
        }
    }
    std::uint16_t out = 0;
    // Code 2 is mapped in the table above, so orientation 0 is what causes this refusal.
    const FinishingRecord noRule{0, 1, 0, 2};
    EXPECT_EQ(Lay_MapBindingEdge(&noRule, &out), 1);
    EXPECT_EQ(Lay_MapBindingEdge(nullptr, &out), 1);
    EXPECT_EQ(Lay_MapBindingEdge(&noRule, nullptr), 1);
}

}  // namespace
