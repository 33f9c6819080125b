#pragma once

#include "explore/AnalysisSettings.h"
#include "explore/ColorMap.h"
#include "explore/ExploreQueries.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelorin {

// What the Explore view shows, as plain values: enough to draw the same
// picture without the window.
struct ViewCommandSettings {
    std::vector<std::string> dataFiles;  // one or two, as the view opened them
    ViewWindow window;                   // years BP older..younger, depths in mm top..bottom
    ColorMapKind colorMap = ColorMapKind::Viridis;
    std::optional<ValueRange> range;  // a fixed colour range; else each data set's own
    bool sharedRange = false;         // one range for both data sets (without `range`)
    bool robust = false;              // the 2nd to 98th percentile of the shown values
    bool logScale = false;
    std::optional<double> center;  // of the diverging map; its default 0 when not set
    std::vector<double> isolines;
    std::optional<YearPeriod> anomaly;  // the values minus their mean over these years
    bool difference = false;   // the difference of the two data sets, not the map of each
    bool wholeView = false;  // with two data sets: their maps and the difference in one figure (--plot view)
    std::optional<std::pair<int, int>> size;  // width and height in logical pixels; else the command's own
    int scale = 1;                            // device pixels per logical one of a PNG
    std::string format = "png";  // png, pdf or svg
};

// The arguments (after the program's name) of the pelorin-render command
// that draws the view: --plot map or difference with the view's windows,
// colour map, range, centre, log scale, anomaly and isolines, then the data
// files.
// Numbers are written in their shortest exact form. Nothing when the
// command cannot draw the view: no data file, a difference of fewer than
// two, or the legend classes' map, which the command's plots do not take.
std::optional<std::vector<std::string>> ViewCommandArguments(const ViewCommandSettings& view);

}  // namespace pelorin
