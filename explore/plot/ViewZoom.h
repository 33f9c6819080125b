#pragma once

#include "explore/ExploreQueries.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace pelorin {

// A plot shows a ViewWindow of its data: years BP along x (older is larger
// and drawn on the left) and depth in mm down y, older > younger and
// bottom > top.

// Zoom and pan as numbers, so a wheel step, a drag and a rectangle give the
// same window in the viewer, in the tests and for "Apply to main window".
// Every result lies inside `whole` and spans at least `minYears` years and
// `minDepth` mm (one cell at full zoom), shifted back inside rather than cut
// where it would leave the data.
struct ZoomLimits {
    ViewWindow whole;
    double minYears = 1.0;
    double minDepth = 1.0;
};

// Zooms by `factor` (below 1 zooms in) about the point (year, depth), which
// stays where it is on the screen.
ViewWindow ZoomAbout(const ViewWindow& view, const ZoomLimits& limits, double year, double depth, double factor);
// Moves the window by the given years and mm (positive: towards older and
// deeper), keeping its size.
ViewWindow PanBy(const ViewWindow& view, const ZoomLimits& limits, double years, double mm);
// The window spanned by two corners, in any order.
ViewWindow ZoomToRect(const ZoomLimits& limits, double year1, double depth1, double year2, double depth2);
// The window fitted inside the limits: sizes at least the minimum and at most
// the whole, then shifted inside.
ViewWindow FitInside(const ViewWindow& view, const ZoomLimits& limits);

// The windows of every map of a view, one per map.
using Views = std::vector<ViewWindow>;

// The earlier views a Back steps through, latest last. A view equal to the
// latest is not kept twice. The oldest go once kMaxSteps are kept: a long
// session of zooms and pans holds no more than that.
class ViewHistory {
public:
    static constexpr std::size_t kMaxSteps = 500;

    void push(const Views& views);
    std::size_t size() const { return views_.size(); }
    bool canGoBack() const { return !views_.empty(); }
    // The latest earlier views, removed from the history; `current` when
    // there are none.
    Views back(const Views& current);
    void clear() { views_.clear(); }

private:
    std::deque<Views> views_;
};

}  // namespace pelorin
