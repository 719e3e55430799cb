// Regions: disjoint rectangles combined by cutting, and the region handles GDI hands out over
// them. Update regions of windows are rarely more than a few rectangles, so a list that is cut
// and appended to serves them without banding.
#include <algorithm>
#include <map>
#include <mutex>

#include "plat/machine.h"
#include "plat/regions.h"
#include "win/errors.h"
#include "win/gdi_regions.h"
#include "win/kernel_base.h"

namespace plat {
namespace {

// Set arithmetic on half-open rectangles, and a handle table that gives the GDI region calls
// access to it. CutAway splits one rectangle around another, and adding and subtracting are built
// on it, while intersecting keeps the overlaps from Meet. Handles are plain numbers keyed into one
// map behind a mutex. The exported calls copy regions out of the map, work on the copies with the
// mutex released, and store a whole result back, so no pointer into the map ever leaves the lock.
bool IsEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that do not meet give an inverted result here, for example left 10 and right 5, so
// callers pass it through IsEmptyRect before using it.
RECT Meet(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The parts of `r` outside `cut`, at most four.
void CutAway(const RECT& r, const RECT& cut, std::vector<RECT>* out) {
    const RECT m = Meet(r, cut);
    if (IsEmptyRect(m)) {
        out->push_back(r);
        return;
    }
    // The strips above and below take the full width of `r`, and the side pieces only the height
    // of the overlap, so no two pieces share a pixel. Cutting {3,3,6,6} out of {0,0,10,10} gives
    // {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}: 91 pixels, which is 100 less the 9 cut.
    if (r.top < m.top) out->push_back({r.left, r.top, r.right, m.top});
    if (m.bottom < r.bottom) out->push_back({r.left, m.bottom, r.right, r.bottom});
    if (r.left < m.left) out->push_back({r.left, m.top, m.left, m.bottom});
    if (m.right < r.right) out->push_back({m.right, m.top, r.right, m.bottom});
}

}  // namespace

void Region::Add(const RECT& r) {
    if (IsEmptyRect(r)) return;
    // Only the parts not yet held are added, so the rectangles stay disjoint.
    std::vector<RECT> pieces{r};
    // Each held rectangle cuts what the ones before it left over. With {0,0,10,10} held, adding
    // {5,0,15,10} leaves only {10,0,15,10} to append.
    for (const RECT& held : rects_) {
        std::vector<RECT> next;
        for (const RECT& piece : pieces)
            CutAway(piece, held, &next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    // Appending waits until the loop is over, because growing the vector would invalidate the
    // iterators walking it.
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Add(const Region& other) {
    for (const RECT& r : other.rects_)
        Add(r);
}

void Region::Subtract(const RECT& r) {
    if (IsEmptyRect(r)) return;
    std::vector<RECT> next;
    for (const RECT& held : rects_)
        CutAway(held, r, &next);
    rects_.swap(next);
}

void Region::Subtract(const Region& other) {
    for (const RECT& r : other.rects_)
        Subtract(r);
}

// An empty or inverted `r` meets nothing, so it empties the region, whereas Add and Subtract
// ignore such a rectangle.
void Region::Intersect(const RECT& r) {
    std::vector<RECT> next;
    for (const RECT& held : rects_) {
        const RECT m = Meet(held, r);
        if (!IsEmptyRect(m)) next.push_back(m);
    }
    rects_.swap(next);
}

void Region::Intersect(const Region& other) {
    std::vector<RECT> next;
    // Both lists hold disjoint rectangles, so the overlaps of their pairs are disjoint too and
    // need no cutting.
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_) {
            const RECT m = Meet(a, b);
            if (!IsEmptyRect(m)) next.push_back(m);
        }
    rects_.swap(next);
}

void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_)
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The right and bottom edges are outside: {0,0,10,10} holds (9,9) but not (10,9).
bool Region::Contains(int x, int y) const {
    for (const RECT& r : rects_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

bool Region::Overlaps(const RECT& r) const {
    for (const RECT& held : rects_)
        if (!IsEmptyRect(Meet(held, r))) return true;
    return false;
}

RECT Region::Box() const {
    if (rects_.empty()) return {0, 0, 0, 0};
    // Starts from a held rectangle rather than from zeros, which would stretch the box to the
    // origin.
    RECT box = rects_.front();
    for (const RECT& r : rects_)
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
    return box;
}

// The same area can be cut into different rectangles depending on the order of operations, so the
// lists are not compared. Two regions are equal when neither has anything left after the other is
// taken away.
bool Region::SameAs(const Region& other) const {
    Region a = *this, b = other;
    a.Subtract(other);
    b.Subtract(*this);
    return a.Empty() && b.Empty();
}

namespace gdi {
namespace {

// Region handles live apart from the other GDI objects (0x02..., 0x03...) and contexts.
constexpr uintptr_t kFirstRegion = 0x05000000;
constexpr uintptr_t kStep = 4;

std::mutex g_mutex;
std::map<uintptr_t, Region> g_regions;
uintptr_t g_next = kFirstRegion;

// Numbering starts over as well, so handles from before a reset can name new regions afterwards.
void Reset() {
    std::lock_guard lock(g_mutex);
    g_regions.clear();
    g_next = kFirstRegion;
}

struct Registrar {
    Registrar() { RegisterReset(Reset); }
} g_registrar;

int Complexity(const Region& region) {
    if (region.Empty()) return NULLREGION;
    return region.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// A null `out` only asks whether the handle is known. Otherwise the caller gets its own copy to
// change freely.
bool RegionOf(HRGN region, Region* out) {
    std::lock_guard lock(g_mutex);
    auto it = g_regions.find(reinterpret_cast<uintptr_t>(region));
    if (it == g_regions.end()) return false;
    if (out) *out = it->second;
    return true;
}

bool StoreRegion(HRGN region, const Region& in) {
    std::lock_guard lock(g_mutex);
    auto it = g_regions.find(reinterpret_cast<uintptr_t>(region));
    if (it == g_regions.end()) return false;
    it->second = in;
    return true;
}

HRGN MakeRegion(const Region& in) {
    std::lock_guard lock(g_mutex);
    const uintptr_t id = g_next;
    // Numbers are not given out again after a delete, so until a reset a stale handle finds
    // nothing rather than someone else's region.
    g_next += kStep;
    g_regions.emplace(id, in);
    return reinterpret_cast<HRGN>(id);
}

// The -1 tells the caller that the object is not in this table, as distinct from TRUE for one that
// was erased.
int DeleteRegion(HGDIOBJ object) {
    std::lock_guard lock(g_mutex);
    return g_regions.erase(reinterpret_cast<uintptr_t>(object)) ? TRUE : -1;
}

int ComplexityOf(const Region& region) {
    return Complexity(region);
}

}  // namespace gdi
}  // namespace plat

using plat::Region;

extern "C" {

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    // Windows orders the corners of a region's rectangle.
    return plat::gdi::MakeRegion(Region({std::min(left, right), std::min(top, bottom),
                                         std::max(left, right), std::max(top, bottom)}));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    return plat::gdi::StoreRegion(region, Region({std::min(left, right), std::min(top, bottom),
                                                  std::max(left, right), std::max(top, bottom)}))
               ? TRUE
               : FALSE;
}

// The operands are copies and the destination is written last, so it may be the same handle as
// either source. RGN_COPY never looks at `second`, which may then be null. On an unknown handle or
// mode the destination keeps its old contents.
int WINAPI CombineRgn(HRGN destination, HRGN first, HRGN second, int mode) {
    Region a, b;
    if (!plat::gdi::RegionOf(destination, nullptr) || !plat::gdi::RegionOf(first, &a) ||
        (mode != RGN_COPY && !plat::gdi::RegionOf(second, &b))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    switch (mode) {
        case RGN_AND:
            a.Intersect(b);
            break;
        case RGN_OR:
            a.Add(b);
            break;
        case RGN_XOR: {
            // What only `b` holds has to be taken before `a` is cut, since cutting `a` first would
            // leave the shared part in `only`.
            Region only = b;
            only.Subtract(a);
            a.Subtract(b);
            a.Add(only);
            break;
        }
        case RGN_DIFF:
            a.Subtract(b);
            break;
        case RGN_COPY:
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
    }
    plat::gdi::StoreRegion(destination, a);
    return plat::gdi::ComplexityOf(a);
}

int WINAPI GetRgnBox(HRGN region, LPRECT rect) {
    Region r;
    if (!rect || !plat::gdi::RegionOf(region, &r)) return ERROR;
    *rect = r.Box();
    return plat::gdi::ComplexityOf(r);
}

// An unknown handle returns ERROR without setting a last error, as in GetRgnBox.
int WINAPI OffsetRgn(HRGN region, int dx, int dy) {
    Region r;
    if (!plat::gdi::RegionOf(region, &r)) return ERROR;
    r.Offset(dx, dy);
    plat::gdi::StoreRegion(region, r);
    return plat::gdi::ComplexityOf(r);
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
    Region r;
    return plat::gdi::RegionOf(region, &r) && r.Contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN region, const RECT* rect) {
    Region r;
    return rect && plat::gdi::RegionOf(region, &r) && r.Overlaps(*rect) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
    Region x, y;
    if (!plat::gdi::RegionOf(a, &x) || !plat::gdi::RegionOf(b, &y)) return ERROR;
    return x.SameAs(y) ? TRUE : FALSE;
}

}  // extern "C"
