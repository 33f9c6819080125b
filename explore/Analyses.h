#pragma once

#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// ---- Isolines -------------------------------------------------------------

// A point of a map in data coordinates: a year BP and a depth in mm.
struct YearDepth {
    double year = 0.0;
    double depth = 0.0;
    bool operator==(const YearDepth&) const = default;
};

// One connected line where the field equals `value`.
struct IsolinePath {
    double value = 0.0;
    std::vector<YearDepth> points;
};

// The lines where the set's field equals `value` inside the window, by
// marching squares over the cell centres (a row's year, a column's middle
// depth): each vertex lies on the edge between two neighbouring centres
// whose values lie on either side of `value` (a centre equal to it counts as
// on the upper side), placed linearly between them. A square with a missing
// corner holds no line, so a missing cell breaks it. A square whose corners
// alternate (a saddle) is split by the mean of its corners: corners on the
// same side as that mean are joined. The same field gives the same lines,
// point for point.
std::vector<IsolinePath> Isolines(const ExploreDataSet& set, double value, const ViewWindow& window);

// The difference "2 - 1" on data set 1's cells as a data set of its own (its
// rows, columns and names), Missing where either value is; so the isolines
// of a difference map are those of this field.
ExploreDataSet DifferenceSet(const ExploreData& data);

// ---- Crossing depths ------------------------------------------------------

// The shallowest and the deepest depth (mm) at which a profile crosses a
// value; Missing where it crosses nowhere.
struct CrossingPair {
    double first = Missing;
    double last = Missing;
};

// The crossings of one profile, top first: `values` and `columns` of the same
// length. A crossing lies between the centres of two neighbouring columns
// whose values are not missing and lie strictly on either side of `v`, by
// linear interpolation; a cell equal to `v` crosses at its centre. A missing
// cell between two values is no crossing.
CrossingPair CrossingsOf(std::span<const double> values, std::span<const DepthSpan> columns, double v);

// --crossing V: one line per row of the window's time, oldest first, through
// the columns of its depth; data set 2 on its own columns at the row's year.
struct CrossingLine {
    double year = 0.0;
    CrossingPair set1, set2;
};
std::vector<CrossingLine> CrossingDepths(const ExploreData& data, double v, const ViewWindow& window);
// year_bp,first1_mm,last1_mm[,first2_mm,last2_mm]
std::string CrossingCsv(std::span<const CrossingLine> lines, bool twoSets);

// ---- Anomalies ------------------------------------------------------------

// The set as anomalies: every value minus the mean of its column over the
// rows whose years lie in older..younger (missing cells left out); Missing
// where the value is missing or its column holds no value in that period.
// Throws PelorinError (Refused) naming `option` when the period is not
// within the data's time or older < younger.
// The rvalue forms turn the values over in place (no second copy of a large
// data set); a data set refused is left as it was.
ExploreDataSet AnomalyOf(const ExploreDataSet& set, double older, double younger,
                         std::string_view option = "--anomaly");
ExploreDataSet AnomalyOf(ExploreDataSet&& set, double older, double younger, std::string_view option = "--anomaly");
ExploreData AnomalyOf(ExploreData&& data, double older, double younger, std::string_view option = "--anomaly");
// The text naming the reference period in titles: "anomaly vs 12000–11000 BP".
std::string AnomalyText(double older, double younger);

// ---- Running means --------------------------------------------------------

// The running mean over `width` years of values at falling `years`: for each
// row, the mean of the rows whose years lie within width / 2 of its year
// (both ends included; fewer rows at the ends of the data), missing values
// left out; Missing where fewer than half of those rows hold a value. One
// pass with a sliding window.
std::vector<double> RunningMean(std::span<const double> years, std::span<const double> values, double width);

// A series smoothed so: its own rows of the set (whole time) are smoothed,
// then cut to the window's time. Lines as SeriesAt gives them.
std::vector<SeriesLine> SmoothedSeries(const ExploreData& data, double depth, const ViewWindow& window, double width);
// The crossing depths of the whole time, each column of depths smoothed,
// then cut to the window's time.
std::vector<CrossingLine> SmoothedCrossings(const ExploreData& data, double v, const ViewWindow& window,
                                            double width);

// ---- Window statistics as a table -------------------------------------------

// Data set 2's statistics placed on data set 1's columns: for each column of
// `stats1`, the entry of `stats2` whose depth holds the column's middle
// (count 0 where none does).
std::vector<WindowStat> StatsOnColumnsOf(std::span<const WindowStat> stats1, std::span<const WindowStat> stats2);
// depth_top_mm,depth_bottom_mm,mean1,min1,max1[,mean2,min2,max2]; with two
// data sets `stats2` as StatsOnColumnsOf gives it. Empty fields where a
// column holds no value.
std::string WindowStatsCsv(std::span<const WindowStat> stats1, std::span<const WindowStat> stats2, bool twoSets);
// Both data sets' statistics over the window, as that table.
std::string WindowStatsTable(const ExploreData& data, const ViewWindow& window);

}  // namespace pelorin
