// A clip's region as pixel rectangles, for CLIPOBJ_bEnum and for the engine's own blts. The
// outline is flattened to lines and sampled at pixel centres row by row (even-odd, as the
// printer clips); rows of the same spans become one band, so a rectangle stays one rectangle.
#include <algorithm>
#include <cmath>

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

std::unique_ptr<Clip> Clip::FromRectangles(const std::vector<RECTL>& rectangles,
                                           RECTL surfaceBounds) {
    auto path = std::make_unique<Path>();
    for (const RECTL& r : rectangles) {
        if (r.left >= r.right || r.top >= r.bottom) continue;
        path->MoveTo({r.left * 16, r.top * 16});
        path->LineTo({r.right * 16, r.top * 16});
        path->LineTo({r.right * 16, r.bottom * 16});
        path->LineTo({r.left * 16, r.bottom * 16});
        path->CloseFigure();
    }
    std::unique_ptr<Clip> clip = FromPath(std::move(path), surfaceBounds);
    // The outline's corners are pixel edges, not pixels: the bounds end where the region does.
    RECTL& bounds = clip->wrapped_.record.rclBounds;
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
    return clip;
}

}  // namespace plat::gdi
