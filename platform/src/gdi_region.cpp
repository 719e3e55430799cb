// A clip's region as pixel rectangles, for CLIPOBJ_bEnum and for the engine's own blts. The
// outline is flattened to lines and sampled at pixel centres row by row (even-odd, as the
// printer clips); rows of the same spans become one band, so a rectangle stays one rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "plat/gdi_objects.h"

namespace plat::gdi {
namespace {

struct Edge {
    double x0, y0, x1, y1;
};

constexpr int kBezierSteps = 16;

double Pixels(FIX v) {
    return v / 16.0;
}

void AddLine(std::vector<Edge>* edges, double x0, double y0, double x1, double y1) {
    if (y0 != y1) edges->push_back({x0, y0, x1, y1});
}

// Every figure closes for a fill, whether or not it was closed.
std::vector<Edge> EdgesOf(const Path& path) {
    std::vector<Edge> edges;
    double startX = 0, startY = 0, x = 0, y = 0;
    bool open = false;
    for (const PathRecord& r : path.Records()) {
        size_t i = 0;
        if (r.flags & PD_BEGINSUBPATH) {
            if (open) AddLine(&edges, x, y, startX, startY);
            startX = x = Pixels(r.points[0].x);
            startY = y = Pixels(r.points[0].y);
            open = true;
            i = 1;
        }
        if (r.flags & PD_BEZIERS) {
            for (; i + 2 < r.points.size(); i += 3) {
                const double x1 = Pixels(r.points[i].x), y1 = Pixels(r.points[i].y);
                const double x2 = Pixels(r.points[i + 1].x), y2 = Pixels(r.points[i + 1].y);
                const double x3 = Pixels(r.points[i + 2].x), y3 = Pixels(r.points[i + 2].y);
                const double ax = x, ay = y;
                for (int s = 1; s <= kBezierSteps; ++s) {
                    const double t = static_cast<double>(s) / kBezierSteps, u = 1 - t;
                    const double nx =
                        u * u * u * ax + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
                    const double ny =
                        u * u * u * ay + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
                    AddLine(&edges, x, y, nx, ny);
                    x = nx, y = ny;
                }
            }
        } else {
            for (; i < r.points.size(); ++i) {
                const double nx = Pixels(r.points[i].x), ny = Pixels(r.points[i].y);
                AddLine(&edges, x, y, nx, ny);
                x = nx, y = ny;
            }
        }
        if (r.flags & PD_ENDSUBPATH) {
            AddLine(&edges, x, y, startX, startY);
            open = false;
        }
    }
    if (open) AddLine(&edges, x, y, startX, startY);
    return edges;
}

// The first pixel whose centre lies at or right of `x`.
LONG FirstCentreAt(double x) {
    return static_cast<LONG>(std::ceil(x - 0.5));
}

using Polygon = std::vector<std::pair<double, double>>;

// The path's figures as polygons in 28.4 units, curves flattened, every figure closed.
std::vector<Polygon> FiguresOf(const Path& path) {
    std::vector<Polygon> figures;
    Polygon* figure = nullptr;
    for (const PathRecord& r : path.Records()) {
        size_t i = 0;
        if ((r.flags & PD_BEGINSUBPATH) || !figure) {
            figures.emplace_back();
            figure = &figures.back();
            figure->emplace_back(r.points[0].x, r.points[0].y);
            i = 1;
        }
        if (r.flags & PD_BEZIERS) {
            for (; i + 2 < r.points.size(); i += 3) {
                const auto [ax, ay] = figure->back();
                const double x1 = r.points[i].x, y1 = r.points[i].y;
                const double x2 = r.points[i + 1].x, y2 = r.points[i + 1].y;
                const double x3 = r.points[i + 2].x, y3 = r.points[i + 2].y;
                for (int s = 1; s <= kBezierSteps; ++s) {
                    const double t = static_cast<double>(s) / kBezierSteps, u = 1 - t;
                    figure->emplace_back(
                        u * u * u * ax + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
                        u * u * u * ay + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
                }
            }
        } else {
            for (; i < r.points.size(); ++i)
                figure->emplace_back(r.points[i].x, r.points[i].y);
        }
        if (r.flags & PD_ENDSUBPATH) figure = nullptr;
    }
    return figures;
}

// One polygon cut to the side of a line where `inside` holds (Sutherland and Hodgman): the
// parts beyond are replaced by the line between where the outline crosses it.
template <typename Inside, typename Cross>
Polygon CutAlong(const Polygon& polygon, Inside inside, Cross cross) {
    Polygon out;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& from = polygon[i];
        const auto& to = polygon[(i + 1) % polygon.size()];
        const bool fromIn = inside(from), toIn = inside(to);
        if (fromIn) out.push_back(from);
        if (fromIn != toIn) out.push_back(cross(from, to));
    }
    return out;
}

// Rows of the union of rectangles: each slab of rows between two of their edges with the spans
// it covers, top to bottom; neighbouring slabs of the same spans are one. Overlapping
// rectangles count once.
struct Slab {
    LONG top, bottom;
    std::vector<std::pair<LONG, LONG>> spans;
};

std::vector<Slab> SlabsOf(const std::vector<RECTL>& rectangles) {
    std::vector<RECTL> live;
    std::vector<LONG> ys;
    for (const RECTL& r : rectangles) {
        if (r.left >= r.right || r.top >= r.bottom) continue;
        live.push_back(r);
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(live.begin(), live.end(),
              [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
    std::vector<Slab> slabs;
    std::vector<RECTL> active;
    std::vector<std::pair<LONG, LONG>> spans;
    size_t next = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG top = ys[i], bottom = ys[i + 1];
        std::erase_if(active, [&](const RECTL& r) { return r.bottom <= top; });
        while (next < live.size() && live[next].top <= top)
            active.push_back(live[next++]);
        spans.clear();
        for (const RECTL& r : active)
            spans.emplace_back(r.left, r.right);
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<LONG, LONG>> merged;
        for (const auto& span : spans) {
            if (!merged.empty() && merged.back().second >= span.first)
                merged.back().second = std::max(merged.back().second, span.second);
            else
                merged.push_back(span);
        }
        if (merged.empty()) continue;
        if (!slabs.empty() && slabs.back().bottom == top && slabs.back().spans == merged)
            slabs.back().bottom = bottom;
        else
            slabs.push_back({top, bottom, std::move(merged)});
    }
    return slabs;
}

// Whether the spans (sorted, apart) hold [left, right), asked for pieces from left to right:
// `at` moves along the spans with them, so a row line costs one pass over each side's spans.
bool Covers(const std::vector<std::pair<LONG, LONG>>& spans, size_t* at, LONG left, LONG right) {
    while (*at < spans.size() && spans[*at].second <= left)
        ++*at;
    return *at < spans.size() && spans[*at].first <= left && right <= spans[*at].second;
}

struct DirectedEdge {
    POINTL from, to;
};

// The outline of the union of pixel rectangles, as closed figures of pixel corners: each edge
// between inside and outside, directed with the inside on its right (y down), chained end to
// start. The figures cover the rectangles' pixels by the even-odd rule, the rule a printer
// clips by; a figure for each rectangle would send every band's four corners instead, and
// outlines are what GDI makes of a region.
std::vector<std::vector<POINTL>> Outline(const std::vector<RECTL>& rectangles) {
    const std::vector<Slab> slabs = SlabsOf(rectangles);
    std::vector<DirectedEdge> edges;
    static const std::vector<std::pair<LONG, LONG>> kNone;
    std::vector<LONG> xs;
    for (size_t i = 0; i <= slabs.size(); ++i) {
        if (i < slabs.size()) {
            const Slab& s = slabs[i];
            for (const auto& [left, right] : s.spans) {
                edges.push_back({{right, s.top}, {right, s.bottom}});
                edges.push_back({{left, s.bottom}, {left, s.top}});
            }
        }
        // The row line above slab i: pieces covered on one side of it only.
        const bool aboveTouches =
            i > 0 && (i == slabs.size() || slabs[i - 1].bottom == slabs[i].top);
        const auto& above = aboveTouches ? slabs[i - 1].spans : kNone;
        const auto& below = i < slabs.size() ? slabs[i].spans : kNone;
        auto horizontal = [&](const std::vector<std::pair<LONG, LONG>>& upper,
                              const std::vector<std::pair<LONG, LONG>>& lower, LONG y) {
            xs.clear();
            for (const auto* spans : {&upper, &lower})
                for (const auto& [l, r] : *spans) {
                    xs.push_back(l);
                    xs.push_back(r);
                }
            std::sort(xs.begin(), xs.end());
            xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
            size_t upAt = 0, downAt = 0;
            for (size_t k = 0; k + 1 < xs.size(); ++k) {
                const bool up = Covers(upper, &upAt, xs[k], xs[k + 1]);
                const bool down = Covers(lower, &downAt, xs[k], xs[k + 1]);
                if (down && !up) edges.push_back({{xs[k], y}, {xs[k + 1], y}});
                if (up && !down) edges.push_back({{xs[k + 1], y}, {xs[k], y}});
            }
        };
        if (aboveTouches) {
            horizontal(above, below, slabs[i - 1].bottom);
        } else {
            if (i > 0) horizontal(slabs[i - 1].spans, kNone, slabs[i - 1].bottom);
            if (i < slabs.size()) horizontal(kNone, below, slabs[i].top);
        }
    }
    // Every corner has as many edges leaving as arriving, so a walk along unused edges always
    // comes back to where it began.
    auto key = [](POINTL p) {
        return static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32 | static_cast<uint32_t>(p.y);
    };
    std::unordered_map<uint64_t, std::vector<size_t>> leaving;
    leaving.reserve(edges.size());
    for (size_t i = edges.size(); i-- > 0;)
        leaving[key(edges[i].from)].push_back(i);
    std::vector<bool> used(edges.size(), false);
    std::vector<std::vector<POINTL>> figures;
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        std::vector<POINTL> corners;
        size_t e = first;
        for (;;) {
            used[e] = true;
            corners.push_back(edges[e].from);
            const POINTL at = edges[e].to;
            if (at.x == edges[first].from.x && at.y == edges[first].from.y) break;
            std::vector<size_t>& out = leaving[key(at)];
            while (!out.empty() && used[out.back()])
                out.pop_back();
            if (out.empty()) break;  // not reached: the edges close
            e = out.back();
            out.pop_back();
        }
        // Corners along a straight edge are not corners.
        std::vector<POINTL> figure;
        const size_t n = corners.size();
        for (size_t i = 0; i < n; ++i) {
            const POINTL& before = corners[(i + n - 1) % n];
            const POINTL& here = corners[i];
            const POINTL& after = corners[(i + 1) % n];
            const bool straight = (before.x == here.x && here.x == after.x) ||
                                  (before.y == here.y && here.y == after.y);
            if (!straight) figure.push_back(here);
        }
        if (figure.size() >= 4) figures.push_back(std::move(figure));
    }
    return figures;
}

}  // namespace

std::vector<RECTL> Clip::Rectangles() const {
    const RECTL& b = wrapped_.record.rclBounds;
    if (b.left >= b.right || b.top >= b.bottom) return {};
    if (wrapped_.record.iDComplexity != DC_COMPLEX || !path_) return {b};
    const std::vector<Edge> edges = EdgesOf(*path_);
    std::vector<RECTL> bands;
    std::vector<std::pair<LONG, LONG>> spans, previous;
    size_t bandStart = 0;
    std::vector<double> xs;
    for (LONG y = b.top; y < b.bottom; ++y) {
        const double centre = y + 0.5;
        xs.clear();
        for (const Edge& e : edges) {
            const double top = std::min(e.y0, e.y1), bottom = std::max(e.y0, e.y1);
            if (centre < top || centre >= bottom) continue;
            xs.push_back(e.x0 + (centre - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
        }
        std::sort(xs.begin(), xs.end());
        spans.clear();
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            const LONG left = std::max(b.left, FirstCentreAt(xs[i]));
            const LONG right = std::min(b.right, FirstCentreAt(xs[i + 1]));
            if (left >= right) continue;
            if (!spans.empty() && spans.back().second >= left)
                spans.back().second = std::max(spans.back().second, right);
            else
                spans.emplace_back(left, right);
        }
        if (spans == previous && !spans.empty()) {
            for (size_t i = bandStart; i < bands.size(); ++i)
                bands[i].bottom = y + 1;
            continue;
        }
        bandStart = bands.size();
        for (const auto& [left, right] : spans)
            bands.push_back({left, y, right, y + 1});
        previous = spans;
    }
    return bands;
}

std::unique_ptr<Clip> Clip::FromPathCut(const Path& path, RECTL surfaceBounds) {
    const double left = surfaceBounds.left * 16.0, right = surfaceBounds.right * 16.0;
    const double top = surfaceBounds.top * 16.0, bottom = surfaceBounds.bottom * 16.0;
    using Point = std::pair<double, double>;
    auto atX = [](double x) {
        return [x](const Point& a, const Point& b) {
            return Point{x, a.second + (x - a.first) * (b.second - a.second) / (b.first - a.first)};
        };
    };
    auto atY = [](double y) {
        return [y](const Point& a, const Point& b) {
            return Point{a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second), y};
        };
    };
    auto cut = std::make_unique<Path>();
    for (Polygon figure : FiguresOf(path)) {
        figure = CutAlong(
            figure, [&](const Point& p) { return p.first >= left; }, atX(left));
        figure = CutAlong(
            figure, [&](const Point& p) { return p.first <= right; }, atX(right));
        figure = CutAlong(
            figure, [&](const Point& p) { return p.second >= top; }, atY(top));
        figure = CutAlong(
            figure, [&](const Point& p) { return p.second <= bottom; }, atY(bottom));
        if (figure.size() < 3) continue;
        auto fix = [](const Point& p) {
            return POINTFIX{static_cast<FIX>(std::lround(p.first)),
                            static_cast<FIX>(std::lround(p.second))};
        };
        cut->MoveTo(fix(figure[0]));
        for (size_t i = 1; i < figure.size(); ++i)
            cut->LineTo(fix(figure[i]));
        cut->CloseFigure();
    }
    const bool none = cut->Records().empty();
    std::unique_ptr<Clip> clip = FromPath(std::move(cut), surfaceBounds);
    // The pixels whose centres the cut outline's box holds, found without sampling every row:
    // a drawing call under the clip makes one of these each time.
    const RECTFX box = clip->path_->Bounds();
    const RECTL centres{FirstCentreAt(box.xLeft / 16.0), FirstCentreAt(box.yTop / 16.0),
                        FirstCentreAt(box.xRight / 16.0), FirstCentreAt(box.yBottom / 16.0)};
    clip->EndBoundsAt(none ? std::vector<RECTL>{} : std::vector<RECTL>{centres}, surfaceBounds);
    return clip;
}

std::unique_ptr<Clip> Clip::FromRectangles(const std::vector<RECTL>& rectangles,
                                           RECTL surfaceBounds) {
    auto path = std::make_unique<Path>();
    for (const std::vector<POINTL>& figure : Outline(rectangles)) {
        path->MoveTo({figure[0].x * 16, figure[0].y * 16});
        for (size_t i = 1; i < figure.size(); ++i)
            path->LineTo({figure[i].x * 16, figure[i].y * 16});
        path->CloseFigure();
    }
    std::unique_ptr<Clip> clip = FromPath(std::move(path), surfaceBounds);
    clip->EndBoundsAt(rectangles, surfaceBounds);
    return clip;
}

void Clip::EndBoundsAt(const std::vector<RECTL>& rectangles, RECTL surfaceBounds) {
    RECTL& bounds = wrapped_.record.rclBounds;
    RECTL box{surfaceBounds.right, surfaceBounds.bottom, surfaceBounds.left, surfaceBounds.top};
    for (const RECTL& r : rectangles) {
        if (r.left >= r.right || r.top >= r.bottom) continue;
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
    }
    bounds = {std::max(box.left, surfaceBounds.left), std::max(box.top, surfaceBounds.top),
              std::min(box.right, surfaceBounds.right), std::min(box.bottom, surfaceBounds.bottom)};
    if (bounds.right < bounds.left) bounds.right = bounds.left;
    if (bounds.bottom < bounds.top) bounds.bottom = bounds.top;
}

}  // namespace plat::gdi
