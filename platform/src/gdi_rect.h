// The overlap of two rectangles of either side's kind (RECT on the window side, RECTL on the
// engine's): an empty one at the overlap's corner where they do not meet, never an inverted one.
#pragma once

#include <algorithm>

namespace plat::gdi {

template <class Rect>
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

}  // namespace plat::gdi
