// Margin-order conversion shared by the margin store, favourites and the dictionary's margin
// records: each caller order is a fixed permutation of the stored quadruple.
#include "ddm/shared/margin_order.h"

namespace {

// kCallerFromStored[order - 1][i]: the stored index that caller position i holds.
constexpr int kCallerFromStored[2][4] = {
    {0, 1, 3, 2},  // order 1: (m0, m1, m3, m2)
    {2, 3, 0, 1},  // order 2: (m2, m3, m0, m1)
};

}  // namespace

int Usr_ConvertMarginOrder(int direction, int order, std::int32_t stored[4],
                           std::int32_t caller[4]) {
    if (order != 1 && order != 2) return -5;
    if (direction != kMarginToStored && direction != kMarginToCaller) return -5;
    const int* map = kCallerFromStored[order - 1];
    std::int32_t out[4];
    for (int i = 0; i < 4; ++i) {
        if (direction == kMarginToCaller)
            out[i] = stored[map[i]];
        else
            out[map[i]] = caller[i];
    }
    for (int i = 0; i < 4; ++i)
        (direction == kMarginToCaller ? caller : stored)[i] = out[i];
    return 1;
}
