#pragma once

#include "explore/Analyses.h"
#include "explore/plot/LinePlots.h"

#include <optional>
#include <span>
#include <vector>

namespace pelorin {

// The crossing depths of `v` as lines over years BP: for each data set the
// shallowest crossing solid and the deepest dashed, in the set's colour of
// line `slot` (as LineColor); Missing as a gap.
std::vector<PlotLine> CrossingPlotLines(std::span<const CrossingLine> lines, int sets, double v, int slot);
// A series plot turned into a plot of depths: the value axis runs down from
// the top, labelled in mm.
void ShowDepthsDown(LinePlot& plot);
// The line smoothed by the running mean over `width` years (its points are
// a series' years, NaN as a gap), then cut to the years older..younger.
PlotLine SmoothedLine(const PlotLine& line, double width, double older, double younger);
// Every data set's series at `depth` as PlaceLines gives them through
// windows[i]; with a running mean each is smoothed over the data's whole
// time first, then cut to the years of windows[0].
std::vector<PlotLine> SeriesPlaceLines(std::span<const ExploreDataSet* const> sets,
                                       std::span<const ViewWindow> windows, double depth, int slot,
                                       std::optional<double> runningMean);

}  // namespace pelorin
