/*
 * Holds one grid of values whose rows are falling years and whose columns are rising depth spans,
 * and finds the cell for a year or depth. Both constructors move their input in, compare sizes,
 * check the coordinates and then scan the values for their range, so the binary searches can rely
 * on sorted coordinates. rowOfYear works on the cell edges that yearSpanOf derives from
 * neighbouring years, while colOfDepth searches the stored spans. A partial set keeps the full
 * coordinates but few values, which keptAt finds by row number.
 */
#include "explore/ExploreModel.h"

#include "core/PelorinError.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

ExploreDataSet::ExploreDataSet(std::string fileName, std::string units, std::vector<double> years,
                               std::vector<DepthSpan> columns, std::vector<double> values)
    : fileName_(std::move(fileName)),
      units_(std::move(units)),
      years_(std::move(years)),
      columns_(std::move(columns)),
      values_(std::move(values)) {
    // A set without rows or without columns passes with no values, since the product is then 0.
    if (values_.size() != years_.size() * columns_.size())
        throw PelorinError("A data set's values do not fill its rows and columns", fileName_, 0, PelorinError::Kind::BadData);
    checkCoordinates();
    findRange();
}

ExploreDataSet::ExploreDataSet(std::string fileName, std::string units, std::vector<double> years,
                               std::vector<DepthSpan> columns, KeptCells kept)
    : fileName_(std::move(fileName)),
      units_(std::move(units)),
      years_(std::move(years)),
      columns_(std::move(columns)),
      values_(std::move(kept.values)),
      partial_(true),
      keptRows_(std::move(kept.rows)),
      keptFirstCol_(kept.firstCol),
      keptCols_(std::max<std::int64_t>(kept.colCount, 0)) {
    // A negative column count has already become 0, so the cast cannot wrap. Sorted rows without
    // equal neighbours rise strictly, so testing the first and last row is enough for the bounds.
    if (values_.size() != keptRows_.size() * static_cast<std::size_t>(keptCols_) ||
        !std::is_sorted(keptRows_.begin(), keptRows_.end()) ||
        std::adjacent_find(keptRows_.begin(), keptRows_.end()) != keptRows_.end() ||
        (!keptRows_.empty() && (keptRows_.front() < 0 || keptRows_.back() >= rows())) || keptFirstCol_ < 0 ||
        keptFirstCol_ + keptCols_ > cols())
        throw PelorinError("A data set's kept cells do not lie within its rows and columns", fileName_, 0, PelorinError::Kind::BadData);
    checkCoordinates();
    findRange();
}

double ExploreDataSet::keptAt(std::int64_t row, std::int64_t col) const {
    if (col < keptFirstCol_ || col >= keptFirstCol_ + keptCols_) return Missing;
    // Rows kept in one run (a window's) are found without a search.
    auto k = keptRows_.empty() ? std::int64_t{-1} : row - keptRows_.front();
    // With kept rows 10, 11, 12, row 11 gives k = 1 and matches at once. With 3, 7, 20, row 7
    // gives k = 4, past the end, and the search finds index 1.
    if (k < 0 || k >= static_cast<std::int64_t>(keptRows_.size()) || keptRows_[static_cast<std::size_t>(k)] != row) {
        const auto it = std::lower_bound(keptRows_.begin(), keptRows_.end(), row);
        if (it == keptRows_.end() || *it != row) return Missing;
        k = it - keptRows_.begin();
    }
    // The kept values are packed, so a row is keptCols_ wide here, not cols().
    return values_[static_cast<std::size_t>(k * keptCols_ + (col - keptFirstCol_))];
}

void ExploreDataSet::checkCoordinates() {
    for (std::size_t r = 0; r < years_.size(); ++r) {
        // Equal years fail too: rowOfYear needs strictly falling ones.
        if (!std::isfinite(years_[r]) || (r > 0 && !(years_[r] < years_[r - 1])))
            throw PelorinError("A data set's years must fall from the oldest row on", fileName_, 0, PelorinError::Kind::BadData);
    }
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const DepthSpan& d = columns_[c];
        // Column sizes near the largest number run past it a few columns on.
        if (std::isinf(d.top) || std::isinf(d.bottom))
            throw PelorinError("A data set's depths overflow: column " + std::to_string(c + 1) +
                                   " lies deeper than the largest number (the column size is too large)",
                               fileName_, 0, PelorinError::Kind::BadData);
        // A span may start exactly at the bottom of the one before or leave a gap below it; an
        // overlap or an empty span is refused.
        if (!std::isfinite(d.top) || !std::isfinite(d.bottom) || !(d.top < d.bottom) ||
            (c > 0 && d.top < columns_[c - 1].bottom))
            throw PelorinError("A data set's depths must rise from the top column on", fileName_, 0, PelorinError::Kind::BadData);
    }
    // The test counts down from the first year by exact comparison, so 12000, 11999, 11998 pass
    // and one skipped year fails. A single row counts as even.
    evenYears_ = !years_.empty();
    for (std::size_t r = 1; r < years_.size() && evenYears_; ++r)
        evenYears_ = years_[r] == years_[0] - static_cast<double>(r);
}

void ExploreDataSet::findRange() {
    for (double v : values_) {
        // A NaN taken as the first value would stay, because no comparison with it is true.
        if (v == Missing || std::isnan(v)) continue;
        if (!min_ || v < *min_) min_ = v;
        if (!max_ || v > *max_) max_ = v;
    }
}

// Clearing the coordinates with the values keeps rows() and cols() in step with the empty storage.
// The file name, units and held range stay.
std::vector<double> ExploreDataSet::takeValues() && {
    std::vector<double> values = std::move(values_);
    values_.clear();
    years_.clear();
    columns_.clear();
    min_.reset();
    max_.reset();
    evenYears_ = false;
    partial_ = false;
    keptRows_.clear();
    keptFirstCol_ = keptCols_ = 0;
    return values;
}

std::span<const double> ExploreDataSet::row(std::int64_t r) const {
    return std::span<const double>(values_).subspan(static_cast<std::size_t>(r * cols()), static_cast<std::size_t>(cols()));
}

YearSpan ExploreDataSet::yearSpanOf(std::int64_t r) const {
    const std::size_t i = static_cast<std::size_t>(r);
    const std::size_t n = years_.size();
    const double y = years_[i];
    // A row alone, or an end row, reaches as far beyond its year as its
    // neighbour's edge lies on the other side.
    double older = 0.0, younger = 0.0;
    if (i > 0) older = (years_[i - 1] + y) / 2;
    if (i + 1 < n) younger = (y + years_[i + 1]) / 2;
    // The end rows mirror the edge just computed, so this follows the two lines above. Years 10,
    // 7, 6 give the first row 11.5 to 8.5 and the last row 6.5 to 5.5.
    if (i == 0) older = n > 1 ? y + (y - younger) : y + 0.5;
    if (i + 1 == n) younger = n > 1 ? y - (older - y) : y - 0.5;
    return {older, younger};
}

std::optional<std::int64_t> ExploreDataSet::rowOfYear(double year) const {
    if (years_.empty() || std::isnan(year)) return std::nullopt;
    const std::int64_t n = rows();
    if (evenYears_) {
        // With a first year of 12000, year 11999.5 gives k = 1, the row whose older edge it is.
        // The range is tested on the double, before the cast, so a huge year cannot overflow it.
        const double k = std::floor(years_[0] + 0.5 - year);
        if (k >= 0.0 && k < static_cast<double>(n)) return static_cast<std::int64_t>(k);
        // The closing edge gives k = n, so the last row has to claim it separately.
        if (year == years_.back() - 0.5) return n - 1;
        return std::nullopt;
    }
    // The first row whose younger edge lies below the year.
    std::int64_t lo = 0, hi = n;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (yearSpanOf(mid).younger < year) hi = mid;
        else lo = mid + 1;
    }
    // If the search stopped at row 0, the year may still be older than the data, hence the test of
    // the older edge.
    if (lo < n && year <= yearSpanOf(lo).older) return lo;
    if (year == yearSpanOf(n - 1).younger) return n - 1;
    return std::nullopt;
}

std::optional<std::int64_t> ExploreDataSet::colOfDepth(double depth) const {
    if (columns_.empty() || std::isnan(depth)) return std::nullopt;
    // The last column whose top lies at or above the depth.
    const auto it = std::upper_bound(columns_.begin(), columns_.end(), depth,
                                     [](double d, const DepthSpan& c) { return d < c.top; });
    if (it == columns_.begin()) return std::nullopt;
    const std::int64_t c = (it - columns_.begin()) - 1;
    const DepthSpan& span = columns_[static_cast<std::size_t>(c)];
    // A depth in a gap reaches the column above it and fails here. With the last column 50 to 100,
    // depth 100 still belongs to it.
    if (depth < span.bottom || (c == cols() - 1 && depth == span.bottom)) return c;
    return std::nullopt;
}

YearSpan ExploreDataSet::timeExtent() const {
    if (years_.empty()) return {};
    return {yearSpanOf(0).older, yearSpanOf(rows() - 1).younger};
}

DepthSpan ExploreDataSet::depthExtent() const {
    if (columns_.empty()) return {};
    return {columns_.front().top, columns_.back().bottom};
}

std::string FileNameOf(const std::string& path) {
    // A path without a separator is returned whole, and one that ends in a separator gives an
    // empty name.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace pelorin
