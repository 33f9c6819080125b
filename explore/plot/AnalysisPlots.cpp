/*
 * Builds the curves over years BP that a LinePlot draws: the crossing depths of a value, and
 * series at a depth, smoothed on request. Gaps have two forms here, Missing in data values and NaN
 * in plotted lines, so smoothing converts on the way in and back on the way out. SeriesPlaceLines
 * takes its lines from PlaceLines and, given a running mean, passes each through SmoothedLine.
 */
#include "explore/plot/AnalysisPlots.h"

#include "core/Constants.h"
#include "core/NumberText.h"
#include "explore/plot/Readout.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace pelorin {

namespace {

double Plotted(double v) { return v == Missing ? std::numeric_limits<double>::quiet_NaN() : v; }

}  // namespace

std::vector<PlotLine> CrossingPlotLines(std::span<const CrossingLine> lines, int sets, double v, int slot) {
    std::vector<PlotLine> out;
    const QString value = QString::fromStdString(ShortestText(v));
    // Two sets give four lines: set 1 shallowest, set 1 deepest, then the same for set 2.
    for (int set = 1; set <= sets; ++set) {
        for (const bool deepest : {false, true}) {
            PlotLine line;
            line.name = SetLabel(set, sets, (deepest ? QStringLiteral("deepest ") : QStringLiteral("shallowest ")) +
                                                value);
            line.colour = LineColor(set, slot);
            line.dashed = deepest;
            // A negative slot marks the line to be drawn heavy.
            line.heavy = slot < 0;
            for (const CrossingLine& l : lines) {
                const CrossingPair& p = set == 1 ? l.set1 : l.set2;
                line.at.push_back(l.year);
                line.value.push_back(Plotted(deepest ? p.last : p.first));
            }
            out.push_back(std::move(line));
        }
    }
    return out;
}

void ShowDepthsDown(LinePlot& plot) {
    QCPAxis* value = plot.axisRect()->axis(QCPAxis::atLeft);
    value->setRangeReversed(true);
    value->setLabel(QStringLiteral("depth (mm)"));
}

PlotLine SmoothedLine(const PlotLine& line, double width, double older, double younger) {
    std::vector<double> values(line.value.size());
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = std::isnan(line.value[k]) ? Missing : line.value[k];
    const std::vector<double> smooth = RunningMean(line.at, values, width);
    PlotLine out = line;
    out.at.clear();
    out.value.clear();
    for (std::size_t k = 0; k < smooth.size(); ++k) {
        // Both ends stay: with 5000 to 3000, the years 5000 and 3000 are kept and 5001 is dropped.
        if (!(line.at[k] <= older && line.at[k] >= younger)) continue;
        out.at.push_back(line.at[k]);
        out.value.push_back(Plotted(smooth[k]));
    }
    return out;
}

std::vector<PlotLine> SeriesPlaceLines(std::span<const ExploreDataSet* const> sets,
                                       std::span<const ViewWindow> windows, double depth, int slot,
                                       std::optional<double> runningMean) {
    if (!runningMean) return PlaceLines(LineKind::Series, sets, windows, depth, slot);
    // Widened to each set's full time so that means near the window's edges still include
    // neighbours outside it; the depth bounds stay as given.
    std::vector<ViewWindow> whole(windows.begin(), windows.end());
    for (std::size_t k = 0; k < sets.size() && k < whole.size(); ++k) {
        const YearSpan t = sets[k]->timeExtent();
        whole[k].older = t.older;
        whole[k].younger = t.younger;
    }
    std::vector<PlotLine> lines = PlaceLines(LineKind::Series, sets, whole, depth, slot);
    // The cut uses the first window for every set, so `windows` must not be empty when there are
    // lines to smooth.
    for (PlotLine& line : lines) line = SmoothedLine(line, *runningMean, windows[0].older, windows[0].younger);
    return lines;
}

}  // namespace pelorin
