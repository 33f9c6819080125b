/*
 * Holds the one window that all maps share and changes it through a single private step, set,
 * which fits the window inside the limits and copies it to each map's entry. Callers decide
 * whether the previous window goes into the Back history: show records each call, a wheel gesture
 * records its first notch, and a pan records its start once it ends. The time of the last notch is
 * shared state, so other gestures clear it to make the next notch begin a new Back step.
 */
#include "explore/plot/ExploreView.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

namespace {

// Takes the widest extent and the smallest zoom step of the maps. With years BP the older end is
// the maximum: 9000 to 100 and 7000 to 0 give 9000 to 0. At least one map is needed, as front() of
// an empty span is undefined.
ZoomLimits Union(std::span<const ZoomLimits> maps) {
    ZoomLimits all = maps.front();
    for (const ZoomLimits& l : maps.subspan(1)) {
        all.whole.older = std::max(all.whole.older, l.whole.older);
        all.whole.younger = std::min(all.whole.younger, l.whole.younger);
        all.whole.top = std::min(all.whole.top, l.whole.top);
        all.whole.bottom = std::max(all.whole.bottom, l.whole.bottom);
        all.minYears = std::min(all.minYears, l.minYears);
        all.minDepth = std::min(all.minDepth, l.minDepth);
    }
    return all;
}

// The count is tested before the search, so with all places taken even a value already pinned
// returns false; with room left a duplicate returns true and adds nothing.
bool Pin(const std::optional<std::pair<double, double>>& point, double value, std::vector<double>& pins) {
    if (!point || static_cast<int>(pins.size()) >= ExploreView::kMaxPins) return false;
    if (std::find(pins.begin(), pins.end(), value) == pins.end()) pins.push_back(value);
    return true;
}

}  // namespace

bool SameWheelGesture(std::optional<ExploreView::Clock::time_point> last, ExploreView::Clock::time_point now) {
    return last && now >= *last && now - *last <= ExploreView::kWheelGesture;
}

// limits_ must stay declared before views_, because members are initialised in that order and
// views_ starts from limits_.whole.
ExploreView::ExploreView(std::span<const ZoomLimits> maps)
    : limits_(Union(maps)), views_(maps.size(), limits_.whole) {}

void ExploreView::set(ViewWindow window, bool remember) {
    // Recorded before the fill below overwrites it, so Back gets the window as it was.
    if (remember) history_.push(views_);
    std::fill(views_.begin(), views_.end(), FitInside(window, limits_));
}

void ExploreView::show(const ViewWindow& window) {
    lastNotch_.reset();
    set(window, true);
}

void ExploreView::zoomAbout(double year, double depth, double factor) {
    show(ZoomAbout(shown(), limits_, year, depth, factor));
}

// Each notch scales by 0.8: two give 0.64, and one backwards gives 1.25. The time is measured from
// the previous notch, not the first, so notches at 0, 300 and 600 ms are one gesture although they
// span more than kWheelGesture.
void ExploreView::wheel(double year, double depth, double notches, Clock::time_point now) {
    const bool sameGesture = SameWheelGesture(lastNotch_, now);
    set(ZoomAbout(shown(), limits_, year, depth, std::pow(0.8, notches)), !sameGesture);
    lastNotch_ = now;
}

void ExploreView::startPan() {
    lastNotch_.reset();
    panStart_ = shown();
}

// The distances count from the start of the pan and do not add up: 10 years, then 15, leaves the
// window 15 from its start. This keeps rounding and fitting at the limits from piling up during a
// drag.
void ExploreView::panBy(double years, double mm) {
    if (!panStart_) startPan();
    set(PanBy(*panStart_, limits_, years, mm), false);
}

void ExploreView::endPan() {
    // A press and release without movement leaves no Back step.
    if (panStart_ && *panStart_ != shown()) history_.push(Views(views_.size(), *panStart_));
    panStart_.reset();
}

void ExploreView::zoomToRect(double year1, double depth1, double year2, double depth2) {
    show(ZoomToRect(limits_, year1, depth1, year2, depth2));
}

void ExploreView::home() { show(limits_.whole); }

bool ExploreView::back() {
    lastNotch_.reset();
    if (!history_.canGoBack()) return false;
    views_ = history_.back(views_);
    return true;
}

void ExploreView::setPoint(double year, double depth) {
    lastNotch_.reset();
    point_ = std::make_pair(year, depth);
}

void ExploreView::restorePoint(std::optional<std::pair<double, double>> point, std::vector<double> profilePins,
                               std::vector<double> seriesPins) {
    lastNotch_.reset();
    point_ = point;
    if (profilePins.size() > kMaxPins) profilePins.resize(kMaxPins);
    if (seriesPins.size() > kMaxPins) seriesPins.resize(kMaxPins);
    profilePins_ = std::move(profilePins);
    seriesPins_ = std::move(seriesPins);
}

// The 0.0 is only there to have an argument without a point; Pin returns false before using it.
bool ExploreView::pinProfile() { return Pin(point_, point_ ? point_->first : 0.0, profilePins_); }
bool ExploreView::pinSeries() { return Pin(point_, point_ ? point_->second : 0.0, seriesPins_); }

ViewWindow ExploreView::profileWindow() const {
    ViewWindow w = limits_.whole;
    w.top = shown().top;
    w.bottom = shown().bottom;
    return w;
}

ViewWindow ExploreView::seriesWindow() const {
    ViewWindow w = limits_.whole;
    w.older = shown().older;
    w.younger = shown().younger;
    return w;
}

}  // namespace pelorin
