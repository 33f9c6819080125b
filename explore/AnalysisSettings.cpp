/*
 * Turns analysis settings into numbers, calls and title texts, and keeps no state between calls. A
 * typed list becomes values that IsolinesOf runs through Isolines one by one, while an optional
 * running mean picks the smoothed or the plain form of an analysis. Optional settings also become
 * title fragments, empty when unset.
 */
#include "explore/AnalysisSettings.h"

#include "core/NumberText.h"

#include <cmath>

namespace pelorin {

// Runs of separators count as one, so "1;; 2" gives 1 and 2. Empty or blank text gives no values
// and leaves `bad` unset, which tells it from a refused list.
ValueList ParseValueList(std::string_view text) {
    ValueList out;
    const auto separator = [](char c) { return c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t k = 0;
    while (k < text.size()) {
        if (separator(text[k])) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < text.size() && !separator(text[end])) ++end;
        const std::string_view piece = text.substr(k, end - k);
        const std::optional<double> v = ParseDecimalText(piece);
        if (!v || !std::isfinite(*v)) {
            // One bad piece drops the whole list: "1; x; 3" gives no values and "x" as `bad`.
            out.values.clear();
            out.bad = std::string(piece);
            return out;
        }
        out.values.push_back(*v);
        k = end;
    }
    return out;
}

std::string ValueListText(std::span<const double> values) {
    std::string text;
    for (double v : values) {
        // Both characters are separators to ParseValueList, so the text can be read back.
        if (!text.empty()) text += "; ";
        AppendShortestText(text, v);
    }
    return text;
}

std::vector<IsolinePath> IsolinesOf(const ExploreDataSet& set, std::span<const double> values,
                                    const ViewWindow& window) {
    std::vector<IsolinePath> paths;
    // A value listed twice yields its lines twice.
    for (double v : values)
        for (IsolinePath& p : Isolines(set, v, window)) paths.push_back(std::move(p));
    return paths;
}

std::vector<CrossingLine> CrossingsShown(const ExploreData& data, double v, const ViewWindow& window,
                                         std::optional<double> runningMean) {
    // Presence decides, not size: a width of 0 still takes the smoothed path.
    return runningMean ? SmoothedCrossings(data, v, window, *runningMean) : CrossingDepths(data, v, window);
}

std::vector<SeriesLine> SeriesShown(const ExploreData& data, double depth, const ViewWindow& window,
                                    std::optional<double> runningMean) {
    return runningMean ? SmoothedSeries(data, depth, window, *runningMean) : SeriesAt(data, depth, window);
}

std::string AnomalyTitle(const std::optional<YearPeriod>& anomaly) {
    if (!anomaly) return {};
    // The leading space lets a caller append this directly to a title.
    return " (" + AnomalyText(anomaly->older, anomaly->younger) + ")";
}

std::string RunningMeanTitle(std::optional<double> years) {
    if (!years) return {};
    return ", running mean over " + ShortestText(*years) + " years";
}

std::string_view ValueWord(const std::optional<YearPeriod>& anomaly) { return anomaly ? "anomaly" : "value"; }

}  // namespace pelorin
