// The margin-order conversion between the stored quadruple and the caller orders that follow
// the page orientation, in both directions, and its refusals.
#include "ddm/shared/margin_order.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Quad = std::array<std::int32_t, 4>;

TEST(MarginOrder, CallerOrdersAndBack) {
    // The source holds 1 to 4 in order, so each expected quadruple reads as a permutation: order 1
    // swaps the last two values, order 2 exchanges the halves.
    const struct {
        int order;
        Quad caller;
    } cases[] = {{1, {1, 2, 4, 3}}, {2, {3, 4, 1, 2}}};
    for (const auto& c : cases) {
        Quad stored = {1, 2, 3, 4}, caller = {};
        ASSERT_EQ(Usr_ConvertMarginOrder(kMarginToCaller, c.order, stored.data(), caller.data()),
                  1);
        EXPECT_EQ(caller, c.caller) << c.order;
        EXPECT_EQ(stored, (Quad{1, 2, 3, 4})) << "the source stays";
        Quad back = {};
        // The stored quadruple is the third argument in both directions; the direction alone
        // decides which of the two is written.
        ASSERT_EQ(Usr_ConvertMarginOrder(kMarginToStored, c.order, back.data(), caller.data()), 1);
        EXPECT_EQ(back, (Quad{1, 2, 3, 4})) << c.order;
    }
}

TEST(MarginOrder, UnknownOrderOrDirectionWritesNothing) {
    // The last two pairs use orders that convert above, so their refusal comes from the direction
    // alone.
    for (auto [direction, order] : {std::pair{2, 0}, {2, 3}, {1, -1}, {0, 1}, {3, 2}}) {
        Quad stored = {1, 2, 3, 4}, caller = {9, 9, 9, 9};
        EXPECT_EQ(Usr_ConvertMarginOrder(direction, order, stored.data(), caller.data()), -5);
        EXPECT_EQ(stored, (Quad{1, 2, 3, 4}));
        EXPECT_EQ(caller, (Quad{9, 9, 9, 9}));
    }
}

}  // namespace
