// MulDiv: the scaling every caller of font sizes and dialog units uses, done in 64 bits so that
// a product past 32 bits still scales, and answering -1 where Windows does.
#include <cstdint>
#include <limits>

#include "win/kernel.h"

extern "C" {

int WINAPI MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t divisor = c;
    // Halves go away from zero: add half the divisor's size in the product's direction.
    const bool negative = (product < 0) != (divisor < 0);
    const int64_t magnitude = (product < 0 ? -product : product);
    const int64_t size = divisor < 0 ? -divisor : divisor;
    const int64_t quotient = (magnitude + size / 2) / size;
    const int64_t result = negative ? -quotient : quotient;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

}  // extern "C"
