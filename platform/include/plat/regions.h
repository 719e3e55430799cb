// Regions as the window layer keeps them: a set of disjoint rectangles, what a window's update
// region, a region handle and a context's clip are made of. Shared by the window table and the
// window side's device contexts.
#pragma once

#include <vector>

#include "win/types.h"

namespace plat {

class Region {
  public:
    Region() = default;
    explicit Region(const RECT& r) { Add(r); }
    void Add(const RECT& r);
    void Add(const Region& other);
    void Subtract(const RECT& r);
    void Subtract(const Region& other);
    void Intersect(const RECT& r);
    void Intersect(const Region& other);
    void Offset(int dx, int dy);
    void Clear() { rects_.clear(); }
    bool Empty() const { return rects_.empty(); }
    bool Contains(int x, int y) const;
    bool Overlaps(const RECT& r) const;
    RECT Box() const;  // empty (all zero) for an empty region
    // Whether both hold the same points, however their rectangles are cut.
    bool SameAs(const Region& other) const;
    const std::vector<RECT>& Rects() const { return rects_; }

  private:
    std::vector<RECT> rects_;  // disjoint, none empty
};

namespace gdi {
// A region handle's region; false for a handle that is no region.
bool RegionOf(HRGN region, Region* out);
// Replaces a region handle's region; false for a handle that is no region.
bool StoreRegion(HRGN region, const Region& in);
// A new region handle holding `in`.
HRGN MakeRegion(const Region& in);
// DeleteObject's part for regions: -1 for a handle that is no region.
int DeleteRegion(HGDIOBJ object);
}  // namespace gdi

}  // namespace plat
