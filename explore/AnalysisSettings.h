#pragma once

#include "explore/Analyses.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelorin {

// A reference period of an anomaly: years BP from `older` down to `younger`.
struct YearPeriod {
    double older = 0.0;
    double younger = 0.0;
    bool operator==(const YearPeriod&) const = default;
};

// A list of values typed into one field, such as the isolines' "0; 2.5 -1":
// numbers apart by ';' or blanks (a comma is no separator, so "4,5" is
// refused as the decimal comma it looks like). `bad` holds the first piece
// that is not a finite number, and then `values` is empty.
struct ValueList {
    std::vector<double> values;
    std::optional<std::string> bad;
};
ValueList ParseValueList(std::string_view text);
// The list as the field shows it again: "0; 2.5; -1".
std::string ValueListText(std::span<const double> values);

// The isolines of every value, in the order given, through one map's window.
std::vector<IsolinePath> IsolinesOf(const ExploreDataSet& set, std::span<const double> values,
                                    const ViewWindow& window);

// The crossing depths of `v` through the window, smoothed over `runningMean`
// years when given (as the command's --crossing with --running-mean).
std::vector<CrossingLine> CrossingsShown(const ExploreData& data, double v, const ViewWindow& window,
                                         std::optional<double> runningMean);
// The series at `depth` through the window, smoothed so when given (as the
// command's --series with --running-mean).
std::vector<SeriesLine> SeriesShown(const ExploreData& data, double depth, const ViewWindow& window,
                                    std::optional<double> runningMean);

// What a title adds for the settings that change the values shown:
// " (anomaly vs 6000–5000 BP)" and ", running mean over 100 years"; empty
// without them.
std::string AnomalyTitle(const std::optional<YearPeriod>& anomaly);
std::string RunningMeanTitle(std::optional<double> years);
// The word for the values in a table's header: "anomaly" or "value".
std::string_view ValueWord(const std::optional<YearPeriod>& anomaly);

}  // namespace pelorin
