/*
 * Settles the value range each colour map spans and builds the maps from it. MapRanges takes the
 * user's range outright; otherwise it finds one per data set, from percentiles of the cells shown
 * in its window or from the whole set's extremes, and hands these optional ranges to MapRangesOf.
 * That step merges them, fills in for sets without values and applies typed ends, so ranges found
 * by a scan can enter there and get the same treatment. The finished range then goes to
 * SetColorMap, or from DifferenceRange to DifferenceColorMap.
 */
#include "explore/ColorRanges.h"

#include "core/NumberText.h"
#include "core/PelorinError.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw PelorinError(message, {}, 0, PelorinError::Kind::Refused);
}

bool Counts(double v, bool positiveOnly) {
    if (v == Missing || std::isnan(v)) return false;
    return !positiveOnly || v > 0.0;
}

// The value at fraction p of the sorted values, between its two nearest
// order statistics; `values` is partly reordered around them.
double Percentile(std::span<double> values, double p) {
    // Needs at least one value, since size() - 1 is unsigned and would wrap. With 5 values and p =
    // 0.98, at is 3.92 and lo is 3: the result lies 0.92 of the way from the fourth smallest to
    // the largest.
    const double at = p * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(at));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lo), values.end());
    const double a = values[lo];
    // A whole position is an order statistic itself, and the last one has no successor to
    // interpolate towards.
    if (lo + 1 >= values.size() || at == static_cast<double>(lo)) return a;
    // The next order statistic is the smallest of those after it.
    const double b = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lo) + 1, values.end());
    return a + (b - a) * (at - static_cast<double>(lo));
}

// The range the user set, for each of `n` maps.
std::vector<ValueRange> UserRanges(const ColorSettings& s, std::size_t n) {
    // Written as a negated comparison so that a not-a-number low end is refused too. Callers check
    // that s.range is set before coming here.
    if (s.logShown() && !(s.range->min > 0))
        Refuse("A log scale needs a range above 0, got " + ShortestText(s.range->min) + " to " +
               ShortestText(s.range->max));
    return std::vector<ValueRange>(n, *s.range);
}

}  // namespace

std::optional<ValueRange> ValueRangeOf(const ExploreDataSet& set, bool positiveOnly) {
    if (!set.minValue()) return std::nullopt;
    // The extremes the set already holds answer without a pass over the cells, unless positive
    // values are wanted and the smallest is 0 or less.
    if (!positiveOnly || *set.minValue() > 0) return ValueRange{*set.minValue(), *set.maxValue()};
    std::optional<ValueRange> r;
    for (double v : set.values()) {
        if (!Counts(v, true)) continue;
        if (!r) r = ValueRange{v, v};
        r->min = std::min(r->min, v);
        r->max = std::max(r->max, v);
    }
    return r;
}

void AppendShownValues(const ExploreDataSet& set, const ViewWindow& window, bool positiveOnly,
                       std::vector<double>& out) {
    const IndexRange rows = RowsIn(set, window.older, window.younger);
    const IndexRange cols = ColsIn(set, window.top, window.bottom);
    // Room for every cell of the window is an upper bound, as cells that do not count are skipped.
    out.reserve(out.size() + static_cast<std::size_t>(rows.count * cols.count));
    for (std::int64_t r = rows.first; r < rows.first + rows.count; ++r) {
        if (set.partial()) {
            // The kept cells of a window, in the same order.
            for (std::int64_t c = cols.first; c < cols.first + cols.count; ++c)
                if (const double v = set.at(r, c); Counts(v, positiveOnly)) out.push_back(v);
            continue;
        }
        const auto row = set.row(r).subspan(static_cast<std::size_t>(cols.first), static_cast<std::size_t>(cols.count));
        for (double v : row)
            if (Counts(v, positiveOnly)) out.push_back(v);
    }
}

std::optional<ValueRange> RobustRange(std::span<double> values) {
    if (values.empty()) return std::nullopt;
    // Each call only permutes the values, so the second percentile is right on what the first left
    // reordered.
    const double low = Percentile(values, 0.02);
    const double high = Percentile(values, 0.98);
    return ValueRange{low, high};
}

ValueRange DrawableRange(ValueRange r, bool log) {
    if (r.min > r.max) std::swap(r.min, r.max);
    if (r.min != r.max) return r;
    const double v = r.min;
    // 10 becomes 5..20 on a log scale and 5..15 on a linear one. A value of 0 or less cannot be
    // widened by a factor, so it takes the linear widths below even with log set.
    if (log && v > 0) return {v / 2, v * 2};
    if (v == 0) return {-0.5, 0.5};
    const double half = std::fabs(v) / 2;
    return {v - half, v + half};
}

std::optional<std::string> UndrawableRange(ValueRange r, const std::string& what) {
    if (std::isfinite(r.min) && std::isfinite(r.max) && std::fabs(r.min) < kLargestDrawable &&
        std::fabs(r.max) < kLargestDrawable)
        return std::nullopt;
    return what + " (" + ShortestText(r.min) + " to " + ShortestText(r.max) +
           ") reaches beyond what a figure can show (" + ShortestText(-kLargestDrawable) + " to " +
           ShortestText(kLargestDrawable) + ")";
}

std::vector<ValueRange> MapRanges(const ColorSettings& s, std::span<const ExploreDataSet* const> sets,
                                  std::span<const ViewWindow> windows) {
    const bool log = s.logShown();
    if (s.range) return UserRanges(s, sets.size());
    std::vector<std::optional<ValueRange>> found(sets.size());
    if (s.robust) {
        std::vector<double> values;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            // With a shared range the values of all sets pile up and their percentiles are taken
            // once, so a set showing more cells weighs more. Otherwise each set starts from an
            // empty buffer.
            if (!s.shared) values.clear();
            AppendShownValues(*sets[i], windows[i], log, values);
            if (!s.shared) found[i] = RobustRange(values);
        }
        if (s.shared) std::fill(found.begin(), found.end(), RobustRange(values));
    } else {
        for (std::size_t i = 0; i < sets.size(); ++i) found[i] = ValueRangeOf(*sets[i], log);
    }
    return MapRangesOf(s, found);
}

std::vector<ValueRange> MapRangesOf(const ColorSettings& s, std::span<const std::optional<ValueRange>> found) {
    const bool log = s.logShown();
    if (s.range) return UserRanges(s, found.size());
    // The shared range, and the range of a set that has no value of its own.
    std::optional<ValueRange> all;
    for (const auto& r : found)
        if (r) all = all ? SharedRange(*all, *r) : *r;
    // On a linear scale a lack of values is no error: the default 0..1 stands in below.
    if (log && !all) Refuse("A log scale needs values above 0, and the data holds none");
    std::vector<ValueRange> out;
    for (const auto& r : found) out.push_back(s.shared || !r ? all.value_or(ValueRange{}) : *r);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A shared range reads the first pair of typed ends for every set, which keeps the results
        // equal.
        const std::size_t from = s.shared ? 0 : std::min(i, s.low.size() - 1);
        const std::optional<double> low = s.low[from], high = s.high[from];
        ValueRange r = out[i];
        if (low && (!log || *low > 0)) r.min = *low;
        if (high) r.max = *high;
        // From a found range of 2..8, a low end of 10 alone gives 10..10 and a high end of 1 alone
        // gives 1..1, while 9 and 3 typed together fall back to 2..8.
        if (r.min > r.max) {
            // One end typed beyond the found range's other end: that end moves with it.
            if (low && !high) r.max = r.min;
            else if (high && !low) r.min = r.max;
            else r = out[i];
        }
        out[i] = r;
    }
    return out;
}

ValueRange DifferenceRange(const ColorSettings& s, const ExploreData& data) {
    // The user's range is made symmetric as well, so that 0 stays in the middle of the colour bar.
    if (s.range) return SymmetricRange(*s.range);
    const auto r = DifferenceExtent(data);
    return SymmetricRange(r ? *r : ValueRange{-1, 1});
}

ColorMap SetColorMap(const ColorSettings& s, ValueRange range, const ColorMap& classes) {
    // The classes map arrives with its own range, and without legend classes it is the grey map,
    // which does use one; hence the range is set again below for either source.
    ColorMap m = s.kind == ColorMapKind::Classes ? classes : ColorMap::Continuous(s.kind, range);
    const bool log = s.log && m.kind() != ColorMapKind::Diverging && m.kind() != ColorMapKind::Classes;
    m.setRange(range).setLogScale(log).setCenter(s.center);
    return m;
}

ColorMap DifferenceColorMap(ValueRange range) {
    ColorMap m = ColorMap::Continuous(ColorMapKind::Diverging, range);
    // White marks equal values, blue a lower and red a higher value in the second data set.
    m.setCenter(0);
    return m;
}

}  // namespace pelorin
