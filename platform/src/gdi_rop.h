// Which operands a ternary raster operation reads: its result changes with that operand for
// some values of the other two. Bit i of the operation is its result for pattern (i & 4),
// source (i & 2) and destination (i & 1).
#pragma once

#include "win/types.h"

namespace plat::gdi {

inline bool ReadsSource(BYTE rop) {
    return ((rop >> 2) ^ rop) & 0x33;
}
inline bool ReadsPattern(BYTE rop) {
    return ((rop >> 4) ^ rop) & 0x0F;
}
inline bool ReadsDestination(BYTE rop) {
    return ((rop >> 1) ^ rop) & 0x55;
}

}  // namespace plat::gdi
