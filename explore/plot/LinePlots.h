#pragma once

#include "explore/plot/ExploreView.h"
#include "core/ClimateFile.h"
#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

class QCustomPlot;
class QCPAxisRect;
class QCPGraph;
class QCPTextElement;
class QPointF;

namespace pelorin {

// What a line plot runs along: a depth profile (value along x, depth down
// y) or a time series (value up y over years BP, oldest on the left).
enum class LineKind { Profile, Series };

// A line of a profile or series: points at `at` (the middle of a column's
// depth span in mm, or a row's year BP) with a value each; NaN where the
// data holds nothing, drawn as a gap.
struct PlotLine {
    QString name;  // its entry in the plot's legend
    QRgb colour = 0;
    bool dashed = false;
    bool heavy = false;  // the line of the point, over the pinned ones
    // Drawn against the plot's second value axis, which shows depths down
    // (on the right of a series): crossing depths beside the values.
    bool depthAxis = false;
    std::vector<double> at;
    std::vector<double> value;
};

// A shaded band between two values at each point (a min-max envelope); NaN
// gaps as in a line.
struct PlotBand {
    QString name;
    QRgb colour = 0;
    std::vector<double> at, low, high;
};

// How many profiles and how many series can be pinned beside the point's.
inline constexpr int kMaxPins = ExploreView::kMaxPins;

// The colour of data set `set` (1 or 2) for the point's line (slot -1) or
// for pin `slot` (0 .. kMaxPins - 1; later slots repeat the colours).
QRgb LineColor(int set, int slot);

// The lines of one data set, on its own depths or years, Missing as NaN:
// its profile at `year` through the depth window of `window`, its series at
// `depth` through the time window. Empty outside the data.
PlotLine ProfileLineOf(const ExploreDataSet& set, double year, const ViewWindow& window);
PlotLine SeriesLineOf(const ExploreDataSet& set, double depth, const ViewWindow& window);
// A line's name: the place, with the data set's number before it when the
// view shows two ("2: 12000 BP").
QString SetLabel(int set, int sets, const QString& place);
// Every data set's line at one place, as the Explore view styles it: the
// profiles at year `where` or the series at depth `where`, data set i
// through windows[i]; slot -1 is the point's (heavy), 0 .. a pin's (data
// set 2 dashed), coloured by LineColor.
std::vector<PlotLine> PlaceLines(LineKind kind, std::span<const ExploreDataSet* const> sets,
                                 std::span<const ViewWindow> windows, double where, int slot);
// The span of the depth (profile) or time (series) axis that covers every
// window: as setSpan takes it.
std::pair<double, double> SpanOf(LineKind kind, std::span<const ViewWindow> windows);
// The window statistics as a mean line and a min-max band; a depth without
// a value is a gap.
PlotLine MeanLineOf(std::span<const WindowStat> stats);
PlotBand EnvelopeOf(std::span<const WindowStat> stats);

// Texts of a year and a depth, exact: "12000 BP", "350 mm".
QString YearText(double year);
QString DepthText(double depth);
// The title of a profile: its year and the climate period the year falls
// in, when the records name one.
QString ProfileTitle(double year, const std::vector<ClimateRecord>& climate);
QString SeriesTitle(double depth);

// Depth profiles or time series in a QCustomPlot: one axis rect with a
// title above and a legend inside, lines as graphs (their keys along the
// depth or time axis) and bands as filled pairs of graphs beneath them.
class LinePlot {
public:
    // Takes over the plot's layout (clears it).
    LinePlot(QCustomPlot& plot, LineKind kind);

    LineKind kind() const { return kind_; }
    void setTitle(const QString& title);
    QString title() const;
    // The label of the value axis: the data's units.
    void setUnits(const QString& units);
    // Replaces what the plot shows; the value axis fits the values shown,
    // the second axis the depths of the lines drawn against it (hidden
    // without such a line).
    void setLines(std::vector<PlotLine> lines, std::vector<PlotBand> bands = {});
    const std::vector<PlotLine>& lines() const { return lines_; }
    const std::vector<PlotBand>& bands() const { return bands_; }
    // The span of the depth or time axis: top and bottom mm of a profile,
    // older and younger years BP of a series.
    void setSpan(double from, double to);
    // The depth or year under a pixel of the plot widget; nothing outside
    // the axes.
    std::optional<double> coordAt(const QPointF& pixel) const;
    // The pixel along the depth (y) or time (x) axis of a depth or year.
    double pixelOf(double coord) const;
    // The pixel along the value axis of a value.
    double pixelOfValue(double value) const;

    QCPAxisRect* axisRect() const { return rect_; }
    // The graph drawing line `i` of lines().
    QCPGraph* graph(int i) const { return graphs_[static_cast<std::size_t>(i)]; }

private:
    QCustomPlot& plot_;
    LineKind kind_;
    QCPAxisRect* rect_ = nullptr;
    QCPTextElement* title_ = nullptr;
    std::vector<PlotLine> lines_;
    std::vector<PlotBand> bands_;
    std::vector<QCPGraph*> graphs_;
    int baseHeight_ = -1;  // the widget's minimum height without a legend
};

}  // namespace pelorin
