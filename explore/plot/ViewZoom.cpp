#include "explore/plot/ViewZoom.h"

#include <algorithm>

namespace pelorin {

namespace {

// One axis: [lo, hi] fitted into [wholeLo, wholeHi] with a span of at least
// `minSpan` (or the whole when that is smaller).
void FitAxis(double& lo, double& hi, double wholeLo, double wholeHi, double minSpan) {
    const double wholeSpan = wholeHi - wholeLo;
    // A window inside already stays as it is, to the last bit: fitting
    // twice gives what fitting once gave.
    if (lo >= wholeLo && hi <= wholeHi && hi - lo >= std::min(minSpan, wholeSpan)) return;
    double span = std::clamp(hi - lo, std::min(minSpan, wholeSpan), wholeSpan);
    const double centre = (lo + hi) / 2;
    lo = centre - span / 2;
    hi = lo + span;
    if (lo < wholeLo) {
        lo = wholeLo;
        hi = wholeLo + span;
    }
    if (hi > wholeHi) {
        hi = wholeHi;
        lo = wholeHi - span;
    }
}

}  // namespace

ViewWindow FitInside(const ViewWindow& view, const ZoomLimits& limits) {
    ViewWindow v = view;
    FitAxis(v.younger, v.older, limits.whole.younger, limits.whole.older, limits.minYears);
    FitAxis(v.top, v.bottom, limits.whole.top, limits.whole.bottom, limits.minDepth);
    return v;
}

ViewWindow ZoomAbout(const ViewWindow& view, const ZoomLimits& limits, double year, double depth, double factor) {
    ViewWindow v;
    v.younger = year - (year - view.younger) * factor;
    v.older = year + (view.older - year) * factor;
    v.top = depth - (depth - view.top) * factor;
    v.bottom = depth + (view.bottom - depth) * factor;
    // A span below the minimum grows about the point too, so zooming in past
    // one cell does not jump away from the pointer.
    auto grow = [](double& lo, double& hi, double at, double minSpan) {
        const double span = hi - lo;
        if (span >= minSpan || span <= 0) {
            if (span <= 0) {
                lo = at - minSpan / 2;
                hi = at + minSpan / 2;
            }
            return;
        }
        const double share = (at - lo) / span;
        lo = at - share * minSpan;
        hi = lo + minSpan;
    };
    grow(v.younger, v.older, year, limits.minYears);
    grow(v.top, v.bottom, depth, limits.minDepth);
    return FitInside(v, limits);
}

ViewWindow PanBy(const ViewWindow& view, const ZoomLimits& limits, double years, double mm) {
    ViewWindow v{view.older + years, view.younger + years, view.top + mm, view.bottom + mm};
    return FitInside(v, limits);
}

ViewWindow ZoomToRect(const ZoomLimits& limits, double year1, double depth1, double year2, double depth2) {
    ViewWindow v{std::max(year1, year2), std::min(year1, year2), std::min(depth1, depth2), std::max(depth1, depth2)};
    return FitInside(v, limits);
}

void ViewHistory::push(const Views& views) {
    if (!views_.empty() && views_.back() == views) return;
    if (views_.size() >= kMaxSteps) views_.pop_front();
    views_.push_back(views);
}

Views ViewHistory::back(const Views& current) {
    if (views_.empty()) return current;
    Views v = views_.back();
    views_.pop_back();
    return v;
}

}  // namespace pelorin
