// Paper margins in stored order (m0, m1, m2, m3: settings 1827, 1828, 1826, 1825) and in the
// caller orders that follow the page orientation: order 1 (portrait) and 2 (landscape).
#pragma once

#include <cstdint>

inline constexpr int kMarginToStored = 1;  // direction: caller order to stored order
inline constexpr int kMarginToCaller = 2;  // direction: stored order to caller order

// Converts between the stored quadruple and a caller quadruple; 1, or -5 for an unknown
// direction or order (nothing written then).
int Usr_ConvertMarginOrder(int direction, int order, std::int32_t stored[4],
                           std::int32_t caller[4]);
