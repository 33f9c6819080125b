#pragma once

#include "explore/ColorMap.h"
#include "explore/ExploreQueries.h"
#include "explore/plot/ViewZoom.h"

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pelorin {

// What the Explore window shows, without the window: one time and depth
// window every map shares (a zoom or pan of any map moves them all), the
// Back history, the point the panes follow and their pins, and the colour
// settings with the rules that turn them into each map's range. The window
// turns gestures into these calls and draws what this holds.
class ExploreView {
public:
    using Clock = std::chrono::steady_clock;
    // Wheel notches this close after the previous one, with nothing else in
    // between, belong to one gesture: one Back step undoes all of them.
    static constexpr std::chrono::milliseconds kWheelGesture{400};
    static constexpr int kMaxPins = 8;

    // One entry per map; the shared window's limits hold all of them.
    explicit ExploreView(std::span<const ZoomLimits> maps);

    const ZoomLimits& limits() const { return limits_; }
    const ViewWindow& shown() const { return views_.front(); }
    // The shown window once per map (all the same), as the maps draw it.
    const Views& views() const { return views_; }

    // Shows a window (fitted inside the limits), remembered for Back.
    void show(const ViewWindow& window);
    void zoomAbout(double year, double depth, double factor);
    // A wheel turn of `notches` (positive: zoom in) about a point at time
    // `now`; notches of one gesture make one Back step.
    void wheel(double year, double depth, double notches, Clock::time_point now);
    // A pan: the window at its start moved by years and mm (positive:
    // towards older and deeper); a pan that moved is one Back step.
    void startPan();
    void panBy(double years, double mm);
    void endPan();
    void zoomToRect(double year1, double depth1, double year2, double depth2);
    void home();
    // False when there is nothing to go back to.
    bool back();

    // The point the panes show (year BP, depth mm).
    void setPoint(double year, double depth);
    const std::optional<std::pair<double, double>>& point() const { return point_; }
    // Pin the point's year (profile) or depth (series); false without a
    // point or with kMaxPins pinned. A value pinned already is not pinned twice.
    bool pinProfile();
    bool pinSeries();
    void clearProfilePins() { profilePins_.clear(); }
    void clearSeriesPins() { seriesPins_.clear(); }
    const std::vector<double>& profilePins() const { return profilePins_; }
    const std::vector<double>& seriesPins() const { return seriesPins_; }
    // The point and pins as a saved view had them (at most kMaxPins of each kept).
    void restorePoint(std::optional<std::pair<double, double>> point, std::vector<double> profilePins,
                      std::vector<double> seriesPins);
    // The profile pane's window: the shown depths at any year; the series
    // pane's: the shown years at any depth.
    ViewWindow profileWindow() const;
    ViewWindow seriesWindow() const;

private:
    void set(ViewWindow window, bool remember);

    ZoomLimits limits_;
    Views views_;
    ViewHistory history_;
    std::optional<Clock::time_point> lastNotch_;  // during a wheel gesture
    std::optional<ViewWindow> panStart_;
    std::optional<std::pair<double, double>> point_;
    std::vector<double> profilePins_, seriesPins_;
};

// Whether a wheel notch at `now` continues the gesture whose last notch came
// at `last` (nothing: no gesture is going on).
bool SameWheelGesture(std::optional<ExploreView::Clock::time_point> last, ExploreView::Clock::time_point now);

}  // namespace pelorin
