/*
 * Answers questions about one or two data sets: single values, profiles, series, column
 * statistics, images and CSV text. The queries turn years and depths into row and column indexes
 * through the data set's lookups, then read cells by index. Data set 1 sets the grid, and its
 * partner cell in data set 2 is found by year and middle depth, with -1 where there is none.
 * ValueAt, ProfileAt and SeriesAt throw for a place outside the data or the window, while
 * ProfileOf and SeriesOf return an empty list. Image filling and the difference range pass their
 * work to InTwoHalves, so what they run there must not share writes.
 */
#include "explore/ExploreQueries.h"

#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/Threads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

namespace pelorin {

namespace {

// A point outside the data is the asker's mistake, not the file's.
[[noreturn]] void Refuse(const std::string& message) {
    throw PelorinError(message, {}, 0, PelorinError::Kind::Refused);
}

[[noreturn]] void OutsideError(double year, double depth, const std::string& what) {
    Refuse("The point " + ShortestText(year) + "," + ShortestText(depth) + " lies outside " + what);
}

std::string TimeText(double older, double younger) {
    return "(years " + ShortestText(older) + " to " + ShortestText(younger) + " BP)";
}
// The data's own time window, as its rows' years give it.
std::string TimeTextOf(const ExploreDataSet& set) {
    // The text names the years of the end rows, while rowOfYear also accepts the half cell beyond
    // them: yearly data shown as 100 to 1 takes years from 100.5 to 0.5.
    if (set.years().empty()) return "(the data holds no rows)";
    return TimeText(set.years().front(), set.years().back());
}
std::string DepthText(double top, double bottom) {
    return "(" + ShortestText(top) + " to " + ShortestText(bottom) + " mm)";
}

// Turns the -1 of a failed partner lookup into Missing, so callers can pass Set2Row and Set2Col
// results on unchecked.
inline double At(const ExploreDataSet& set, std::int64_t row, std::int64_t col) {
    return row < 0 || col < 0 ? Missing : set.at(row, col);
}

// The index of the cell under each pixel's centre along one axis of n
// pixels from `from` to `to`; -1 where there is none.
template <typename Lookup>
std::vector<std::int64_t> PixelCells(int n, double from, double to, Lookup lookup) {
    // A negative n gives an empty list instead of a huge size after the cast.
    std::vector<std::int64_t> out(static_cast<std::size_t>(std::max(n, 0)), -1);
    for (int i = 0; i < n; ++i)
        if (const auto k = lookup(PixelCenter(i, n, from, to))) out[static_cast<std::size_t>(i)] = *k;
    return out;
}

// The same of only the pixels `at` of the n, in their order.
template <typename Lookup>
std::vector<std::int64_t> PixelCellsAt(std::span<const int> at, int n, double from, double to, Lookup lookup) {
    // The result keeps one entry per asked pixel, so a pixel outside the image stays as -1 and the
    // positions still match `at`.
    std::vector<std::int64_t> out(at.size(), -1);
    for (std::size_t i = 0; i < at.size(); ++i)
        if (at[i] >= 0 && at[i] < n)
            if (const auto k = lookup(PixelCenter(at[i], n, from, to))) out[i] = *k;
    return out;
}

// Fills pixel rows y0..y1 of the image from the cells' colours: a pixel row
// of the same cells as the one above is a copy of it, and a pixel of the
// same cell as its left neighbour takes its colour.
template <typename ColourAt>
void FillRows(const std::vector<std::int64_t>& xCells, const std::vector<std::int64_t>& yCells, std::size_t w,
              std::size_t y0, std::size_t y1, Argb* out, Argb outside, const ColourAt& colourAt) {
    // Time runs along x and depth along y, so a line of pixels shows one data column and the
    // pixels along it step through data rows.
    for (std::size_t y = y0; y < y1; ++y) {
        Argb* line = out + y * w;
        // The test y > y0 matters when two threads fill the image: the line above y0 belongs to
        // the other half and may not be written yet.
        if (y > y0 && yCells[y] == yCells[y - 1]) {
            std::memcpy(line, line - w, w * sizeof(Argb));
            continue;
        }
        const std::int64_t col = yCells[y];
        // -2 is neither a row nor the -1 of no cell, so the first pixel of a line is looked up
        // afresh.
        std::int64_t lastRow = -2;
        Argb last = outside;
        for (std::size_t x = 0; x < w; ++x) {
            const std::int64_t row = xCells[x];
            if (row != lastRow) {
                // colourAt is called with two valid indexes or not at all, so the callbacks index
                // without checking for -1.
                last = row < 0 || col < 0 ? outside : colourAt(row, col);
                lastRow = row;
            }
            line[x] = last;
        }
    }
}

template <typename ColourAt>
void Fill(const std::vector<std::int64_t>& xCells, const std::vector<std::int64_t>& yCells, int width,
          std::span<Argb> out, Argb outside, ColourAt colourAt) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = yCells.size();
    // The halves write separate lines of `out` and need no lock. colourAt may run on both threads
    // at once, so it must only read.
    InTwoHalves(h, WorthTwoThreads(w * h), [&](std::size_t y0, std::size_t y1) {
        FillRows(xCells, yCells, w, y0, y1, out.data(), outside, colourAt);
    });
}

bool ImageFits(int width, int height, std::span<Argb> out) {
    // The sign test comes first, so the casts cannot wrap, and the product is taken in size_t,
    // where two large int sizes would overflow an int.
    return width > 0 && height > 0 &&
           out.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

// Needs data set 2 to be present. The year of set 1's row picks the row of set 2 whose span holds
// it, so the two sets may have different time steps.
std::int64_t Set2Row(const ExploreData& data, std::int64_t row1) {
    const auto r = data.set2->rowOfYear(data.set1.yearOf(row1));
    return r ? *r : -1;
}
std::int64_t Set2Col(const ExploreData& data, std::int64_t col1) {
    const DepthSpan& d = data.set1.depthOf(col1);
    // The middle decides, so columns of different sizes pair up: set 1's 50 to 100 mm has its
    // middle at 75, which in 20 mm columns falls in 60 to 80, index 3. The edges alone could pick
    // a column that hardly overlaps.
    const auto c = data.set2->colOfDepth(d.top + (d.bottom - d.top) / 2);
    return c ? *c : -1;
}

double PixelCenter(double pixel, int n, double from, double to) {
    // Works in either direction, as years fall from left to right: with 4 pixels from 100 to 60,
    // pixel 1 lies at 100 + 1.5 x (-40) / 4 = 85. A fractional position such as 1.7 counts as
    // pixel 1. n must not be 0.
    return from + (std::floor(pixel) + 0.5) * (to - from) / n;
}

// Uses the outer cell edges, not the years of the end rows, so the end cells appear at full width.
ViewWindow WholeWindow(const ExploreDataSet& set) {
    const YearSpan t = set.timeExtent();
    const DepthSpan d = set.depthExtent();
    return {t.older, t.younger, d.top, d.bottom};
}

// A row counts by its own year, not its span, and both limits are included: of the years 12, 11,
// 10, 9 the window 11 to 10 gives first 1 and count 2.
IndexRange RowsIn(const ExploreDataSet& set, double older, double younger) {
    const auto& years = set.years();
    // Years fall along the rows.
    const auto first = std::partition_point(years.begin(), years.end(), [older](double y) { return y > older; });
    // Searching from `first` keeps the count from going negative when the limits are swapped or no
    // row lies between them.
    const auto last = std::partition_point(first, years.end(), [younger](double y) { return y >= younger; });
    return {first - years.begin(), last - first};
}

IndexRange ColsIn(const ExploreDataSet& set, double top, double bottom) {
    // A single depth on a border, such as 100 between two 50 mm columns, would meet neither column
    // in the overlap test below, so it takes the lookup's answer.
    if (top == bottom) {
        const auto c = set.colOfDepth(top);
        return c ? IndexRange{*c, 1} : IndexRange{};
    }
    const auto& cols = set.columns();
    // A column counts as soon as part of it lies in the window, unlike a row in RowsIn. With 50 mm
    // columns, 60 to 100 gives column 1 alone, and 60 to 101 adds column 2.
    const auto first = std::partition_point(cols.begin(), cols.end(), [top](const DepthSpan& c) { return c.bottom <= top; });
    const auto last = std::partition_point(first, cols.end(), [bottom](const DepthSpan& c) { return c.top < bottom; });
    return {first - cols.begin(), last - first};
}

// The sign is set 2 minus set 1. A NaN is not Missing and passes into the result, so callers that
// cannot use one must test for it.
std::optional<double> Difference(double value1, double value2) {
    if (value1 == Missing || value2 == Missing) return std::nullopt;
    return value2 - value1;
}

double ValueOfSet2At(const ExploreData& data, std::int64_t row, std::int64_t col) {
    if (!data.set2) return Missing;
    // Set2Row and Set2Col dereference data set 2, so the test above has to come first.
    return At(*data.set2, Set2Row(data, row), Set2Col(data, col));
}

// The data's own limits are tested before the window, so a point outside both is reported against
// the data. The window is optional, and the limits it gives belong to it.
PointValue ValueAt(const ExploreData& data, double year, double depth, const std::optional<ViewWindow>& window) {
    const ExploreDataSet& set = data.set1;
    const auto row = set.rowOfYear(year);
    if (!row) OutsideError(year, depth, "the data's time window " + TimeTextOf(set));
    const auto col = set.colOfDepth(depth);
    if (!col) {
        const DepthSpan e = set.depthExtent();
        OutsideError(year, depth, "the data's depth window " + DepthText(e.top, e.bottom));
    }
    if (window) {
        // Written as a negated "inside" test so that a NaN limit refuses the point instead of
        // letting it through.
        if (!(year <= window->older && year >= window->younger))
            OutsideError(year, depth, "the time window " + TimeText(window->older, window->younger));
        if (!(depth >= window->top && depth <= window->bottom))
            OutsideError(year, depth, "the depth window " + DepthText(window->top, window->bottom));
    }
    PointValue p;
    // The answer carries the cell's own year and depth span, not the point asked: in yearly data
    // 11999.7 is answered with year 12000.
    p.year = set.yearOf(*row);
    p.depth = set.depthOf(*col);
    p.value1 = set.at(*row, *col);
    p.value2 = ValueOfSet2At(data, *row, *col);
    return p;
}

namespace {

// One line per index k of `range`, made by line(k): a profile runs over
// columns, a series over rows.
template <typename Line, typename MakeLine>
std::vector<Line> LinesOver(const IndexRange& range, MakeLine line) {
    std::vector<Line> lines;
    // The range is trusted to lie within the set, as RowsIn and ColsIn give it; a count of 0 gives
    // an empty list.
    lines.reserve(static_cast<std::size_t>(range.count));
    for (std::int64_t k = range.first; k < range.first + range.count; ++k) lines.push_back(line(k));
    return lines;
}

// One set's own line of a profile (at row `row`, column c) or of a series (at
// row r, column `col`); value2 Missing.
ProfileLine ProfileLineOf(const ExploreDataSet& set, std::int64_t row, std::int64_t c) {
    return {set.depthOf(c), set.at(row, c), Missing};
}
SeriesLine SeriesLineOf(const ExploreDataSet& set, std::int64_t r, std::int64_t col) {
    return {set.yearOf(r), set.at(r, col), Missing};
}

}  // namespace

// One line per column that the window's depths touch, all from the row that holds the year. The
// year must lie both in the data and in the window, or the call throws.
std::vector<ProfileLine> ProfileAt(const ExploreData& data, double year, const ViewWindow& window) {
    const ExploreDataSet& set = data.set1;
    const auto row = set.rowOfYear(year);
    if (!row)
        Refuse("The year " + ShortestText(year) + " lies outside the data's time window " +
               TimeTextOf(set));
    if (!(year <= window.older && year >= window.younger))
        Refuse("The year " + ShortestText(year) + " lies outside the time window " +
               TimeText(window.older, window.younger));
    // The partner row is the same for the whole profile and is looked up once, while the partner
    // column changes from line to line.
    const std::int64_t row2 = data.set2 ? Set2Row(data, *row) : -1;
    return LinesOver<ProfileLine>(ColsIn(set, window.top, window.bottom), [&](std::int64_t c) {
        ProfileLine line = ProfileLineOf(set, *row, c);
        if (data.set2) line.value2 = At(*data.set2, row2, Set2Col(data, c));
        return line;
    });
}

// The counterpart of ProfileAt along time: the depth fixes one column and each row whose year lies
// in the window gives a line.
std::vector<SeriesLine> SeriesAt(const ExploreData& data, double depth, const ViewWindow& window) {
    const ExploreDataSet& set = data.set1;
    const auto col = set.colOfDepth(depth);
    if (!col) {
        const DepthSpan e = set.depthExtent();
        Refuse("The depth " + ShortestText(depth) + " lies outside the data's depth window " +
               DepthText(e.top, e.bottom));
    }
    if (!(depth >= window.top && depth <= window.bottom))
        Refuse("The depth " + ShortestText(depth) + " lies outside the depth window " +
               DepthText(window.top, window.bottom));
    // Here the partner column is fixed, and the partner row is searched for again at each year.
    const std::int64_t col2 = data.set2 ? Set2Col(data, *col) : -1;
    return LinesOver<SeriesLine>(RowsIn(set, window.older, window.younger), [&](std::int64_t r) {
        SeriesLine line = SeriesLineOf(set, r, *col);
        if (data.set2) line.value2 = At(*data.set2, Set2Row(data, r), col2);
        return line;
    });
}

// Only the window's depths are used: a year outside the window but inside the data still gives its
// profile.
std::vector<ProfileLine> ProfileOf(const ExploreDataSet& set, double year, const ViewWindow& window) {
    const auto row = set.rowOfYear(year);
    if (!row) return {};
    return LinesOver<ProfileLine>(ColsIn(set, window.top, window.bottom),
                                  [&](std::int64_t c) { return ProfileLineOf(set, *row, c); });
}

// Only the window's years are used, so the depth may lie outside the window as long as a column
// holds it.
std::vector<SeriesLine> SeriesOf(const ExploreDataSet& set, double depth, const ViewWindow& window) {
    const auto col = set.colOfDepth(depth);
    if (!col) return {};
    return LinesOver<SeriesLine>(RowsIn(set, window.older, window.younger),
                                 [&](std::int64_t r) { return SeriesLineOf(set, r, *col); });
}

namespace {

// A column's running statistics. Compensated sums: a mean over 100,000 rows
// keeps the digits a plain running sum would lose.
struct ColumnSum {
    // The total is sum + carry: carry gathers what rounding dropped from sum. min and max mean
    // nothing while count is 0.
    double sum = 0.0, carry = 0.0;
    std::int64_t count = 0;
    double min = 0.0, max = 0.0;

    void add(double v) {
        if (count == 0 || v < min) min = v;
        if (count == 0 || v > max) max = v;
        ++count;
        addToSum(v);
    }
    void merge(const ColumnSum& o) {
        // An empty side still has 0 as its min and max, which would otherwise enter the range as
        // if it were a value.
        if (o.count == 0) return;
        if (count == 0 || o.min < min) min = o.min;
        if (count == 0 || o.max > max) max = o.max;
        count += o.count;
        // The other sum goes through the compensated step like a single value, and its carry is
        // then added, so neither side's lost digits are dropped.
        addToSum(o.sum);
        carry += o.carry;
    }

private:
    void addToSum(double v) {
        const double t = sum + v;
        // The smaller operand is the one that loses digits, so the larger is subtracted first to
        // recover them. With sum 1e16 and v 1, t stays 1e16 and the carry gains 1. Compiler
        // options that reorder floating-point sums would cancel this out.
        carry += std::fabs(sum) >= std::fabs(v) ? (sum - t) + v : (v - t) + sum;
        sum = t;
    }
};

// Adds rows first..end (of columns from `firstCol`, sums.size() of them).
void AddRows(const ExploreDataSet& set, std::int64_t first, std::int64_t end, std::int64_t firstCol,
             std::span<ColumnSum> sums) {
    // Adds to what the sums already hold, so several calls can build up one window. An empty or
    // reversed row range adds nothing. Rows are read through row(), so the set must hold all its
    // cells.
    for (std::int64_t r = first; r < end; ++r) {
        const std::span<const double> values = set.row(r).subspan(static_cast<std::size_t>(firstCol), sums.size());
        for (std::size_t k = 0; k < sums.size(); ++k) {
            const double v = values[k];
            // Skipped cells leave the count alone too, so the mean is taken over the values
            // present.
            if (v == Missing || std::isnan(v)) continue;
            sums[k].add(v);
        }
    }
}

// Entry k of the sums belongs to column cols.first + k. A column without values still gets an
// entry with its depth, and the rest of it stays at its defaults.
std::vector<WindowStat> StatsOf(const ExploreDataSet& set, const IndexRange& cols, std::span<const ColumnSum> sums) {
    std::vector<WindowStat> stats(sums.size());
    for (std::size_t k = 0; k < sums.size(); ++k) {
        WindowStat& s = stats[k];
        s.depth = set.depthOf(cols.first + static_cast<std::int64_t>(k));
        if (sums[k].count == 0) continue;
        s.count = sums[k].count;
        s.min = sums[k].min;
        s.max = sums[k].max;
        s.mean = (sums[k].sum + sums[k].carry) / static_cast<double>(s.count);
    }
    return stats;
}

}  // namespace

// Reads the window's rows afresh on each call. WindowStatsIndex gives the same kind of answer with
// fewer row reads when many windows are asked of one set.
std::vector<WindowStat> WindowStatistics(const ExploreDataSet& set, const ViewWindow& window) {
    const IndexRange rows = RowsIn(set, window.older, window.younger);
    const IndexRange cols = ColsIn(set, window.top, window.bottom);
    std::vector<ColumnSum> sums(static_cast<std::size_t>(cols.count));
    AddRows(set, rows.first, rows.first + rows.count, cols.first, sums);
    return StatsOf(set, cols, sums);
}

struct WindowStatsIndex::Block {
    std::vector<ColumnSum> sums;  // one per column of the data set
};

// Keeps a pointer to the set, which must therefore outlive the index, stay where it is and keep
// its values. The division rounds down, so the rows after the last whole block are not stored, and
// statistics() reads them directly.
WindowStatsIndex::WindowStatsIndex(const ExploreDataSet& set) : set_(&set) {
    const std::int64_t blocks = set.rows() / kRowsPerBlock;
    blocks_.resize(static_cast<std::size_t>(blocks));
    for (std::int64_t b = 0; b < blocks; ++b) {
        Block& block = blocks_[static_cast<std::size_t>(b)];
        block.sums.resize(static_cast<std::size_t>(set.cols()));
        AddRows(set, b * kRowsPerBlock, (b + 1) * kRowsPerBlock, 0, block.sums);
    }
}

// The destructor and the moves are defined here because Block is complete only from this point on.
WindowStatsIndex::~WindowStatsIndex() = default;
WindowStatsIndex::WindowStatsIndex(WindowStatsIndex&&) noexcept = default;
WindowStatsIndex& WindowStatsIndex::operator=(WindowStatsIndex&&) noexcept = default;

std::vector<WindowStat> WindowStatsIndex::statistics(const ViewWindow& window) const {
    const ExploreDataSet& set = *set_;
    const IndexRange rows = RowsIn(set, window.older, window.younger);
    const IndexRange cols = ColsIn(set, window.top, window.bottom);
    std::vector<ColumnSum> sums(static_cast<std::size_t>(cols.count));
    const std::int64_t end = rows.first + rows.count;
    // Whole blocks from the index, the rows before and after them one by one.
    const std::int64_t firstBlock = (rows.first + kRowsPerBlock - 1) / kRowsPerBlock;
    const std::int64_t endBlock = std::min<std::int64_t>(end / kRowsPerBlock, static_cast<std::int64_t>(blocks_.size()));
    // A window without a whole block must not reach the split below: with blocks of 100, rows 110
    // to 149 give firstBlock 2 and endBlock 1, and the first part would run on to row 199.
    if (firstBlock >= endBlock) {
        AddRows(set, rows.first, end, cols.first, sums);
        return StatsOf(set, cols, sums);
    }
    AddRows(set, rows.first, firstBlock * kRowsPerBlock, cols.first, sums);
    for (std::int64_t b = firstBlock; b < endBlock; ++b) {
        const std::vector<ColumnSum>& block = blocks_[static_cast<std::size_t>(b)].sums;
        // A block has sums for all columns of the set, the result only for those of the window,
        // hence the shift by cols.first.
        for (std::size_t k = 0; k < sums.size(); ++k) sums[k].merge(block[static_cast<std::size_t>(cols.first) + k]);
    }
    AddRows(set, endBlock * kRowsPerBlock, end, cols.first, sums);
    return StatsOf(set, cols, sums);
}

// The range covers the whole data, not a window, and is empty when no cell pair has a difference.
std::optional<ValueRange> DifferenceExtent(const ExploreData& data) {
    if (!data.set2) return std::nullopt;
    const ExploreDataSet& set = data.set1;
    std::vector<std::int64_t> cols2(static_cast<std::size_t>(set.cols()));
    // Partner columns do not depend on the row, so one search per column serves all rows.
    for (std::int64_t c = 0; c < set.cols(); ++c) cols2[static_cast<std::size_t>(c)] = Set2Col(data, c);
    const auto extentOf = [&](std::int64_t first, std::int64_t end) {
        std::optional<ValueRange> range;
        for (std::int64_t r = first; r < end; ++r) {
            const std::int64_t r2 = Set2Row(data, r);
            if (r2 < 0) continue;
            const std::span<const double> a = set.row(r);
            const std::span<const double> b = data.set2->row(r2);
            for (std::int64_t c = 0; c < set.cols(); ++c) {
                const std::int64_t c2 = cols2[static_cast<std::size_t>(c)];
                if (c2 < 0) continue;
                const auto d = Difference(a[static_cast<std::size_t>(c)], b[static_cast<std::size_t>(c2)]);
                // A NaN is skipped before it can start the range, where it would make later
                // comparisons meaningless.
                if (!d || std::isnan(*d)) continue;
                if (!range) range = ValueRange{*d, *d};
                range->min = std::min(range->min, *d);
                range->max = std::max(range->max, *d);
            }
        }
        return range;
    };
    // Two halves of the rows, each its own range, on two threads where the data is large.
    std::optional<ValueRange> halves[2];
    const std::size_t rows = static_cast<std::size_t>(set.rows());
    InTwoHalves(rows, WorthTwoThreads(rows * static_cast<std::size_t>(set.cols())), [&](std::size_t first, std::size_t end) {
        // Each part writes its own slot, chosen by whether it starts at row 0, so no lock is
        // needed. A single run over all rows fills slot 0 and leaves slot 1 empty.
        halves[first == 0 ? 0 : 1] = extentOf(static_cast<std::int64_t>(first), static_cast<std::int64_t>(end));
    });
    // Either half may have no difference at all, so the other one stands alone unless both have a
    // range.
    std::optional<ValueRange> range = halves[0] ? halves[0] : halves[1];
    if (halves[0] && halves[1])
        range = ValueRange{std::min(halves[0]->min, halves[1]->min), std::max(halves[0]->max, halves[1]->max)};
    return range;
}

void FillImage(const ExploreDataSet& set, const ColorMap& map, const ViewWindow& window, int width, int height,
               std::span<Argb> out, Argb outside) {
    // A size of 0 or a buffer that is too small leaves `out` untouched, without an error.
    if (!ImageFits(width, height, out)) return;
    // The cells are found once per pixel column and once per pixel line, width + height lookups
    // instead of width x height.
    const auto xCells = PixelCells(width, window.older, window.younger, [&](double y) { return set.rowOfYear(y); });
    const auto yCells = PixelCells(height, window.top, window.bottom, [&](double d) { return set.colOfDepth(d); });
    Fill(xCells, yCells, width, out, outside, [&](std::int64_t row, std::int64_t col) {
        // `outside` is for pixels beyond the coordinates. A cell within them that the file does
        // not hold takes the map's own outside colour, so it is not shown as a missing value.
        return set.holds(row, col) ? map.color(set.at(row, col)) : map.outsideColor();
    });
}

void FillImagePixels(const ExploreDataSet& set, const ColorMap& map, const ViewWindow& window, int width, int height,
                     std::span<const int> xs, std::span<const int> ys, std::span<Argb> out, Argb outside) {
    if (!ImageFits(static_cast<int>(xs.size()), static_cast<int>(ys.size()), out)) return;
    // The asked pixels are placed by the full width and height, so each gets the colour FillImage
    // would give it, although `out` is just xs.size() by ys.size().
    const auto xCells = PixelCellsAt(xs, width, window.older, window.younger, [&](double y) { return set.rowOfYear(y); });
    const auto yCells = PixelCellsAt(ys, height, window.top, window.bottom, [&](double d) { return set.colOfDepth(d); });
    Fill(xCells, yCells, static_cast<int>(xs.size()), out, outside, [&](std::int64_t row, std::int64_t col) {
        return set.holds(row, col) ? map.color(set.at(row, col)) : map.outsideColor();
    });
}

// Gives the cells that FillImagePixels reads for the same arguments, so a partial set can be
// loaded with just those.
CellRegion CellsOfPixels(const ExploreDataSet& set, const ViewWindow& window, int width, int height,
                         std::span<const int> xs, std::span<const int> ys) {
    std::vector<std::int64_t> rows =
        PixelCellsAt(xs, width, window.older, window.younger, [&](double y) { return set.rowOfYear(y); });
    const auto cols = PixelCellsAt(ys, height, window.top, window.bottom, [&](double d) { return set.colOfDepth(d); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Once sorted and made unique, -1 can occur just once and at the front: 5, -1, 5, 3 becomes
    // -1, 3, 5 and then 3, 5.
    if (!rows.empty() && rows.front() < 0) rows.erase(rows.begin());
    CellRegion region;
    std::int64_t first = -1, last = -1;
    for (std::int64_t c : cols) {
        if (c < 0) continue;
        // A region has one run of columns, so columns between the lowest and the highest are taken
        // in even if no pixel shows them.
        first = first < 0 ? c : std::min(first, c);
        last = std::max(last, c);
    }
    // With no row or no column hit, the region stays wholly empty, so neither part is set without
    // the other.
    if (rows.empty() || first < 0) return region;
    region.rows = std::move(rows);
    region.firstCol = first;
    region.colCount = last - first + 1;
    return region;
}

void FillDifferenceImage(const ExploreData& data, const ColorMap& map, const ViewWindow& window, int width,
                         int height, std::span<Argb> out, Argb outside) {
    if (!ImageFits(width, height, out)) return;
    // Without a second set there is nothing to subtract, and the image is painted wholly in
    // `outside`.
    if (!data.set2) {
        std::fill_n(out.begin(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height), outside);
        return;
    }
    const ExploreDataSet& set = data.set1;
    const auto xCells = PixelCells(width, window.older, window.younger, [&](double y) { return set.rowOfYear(y); });
    const auto yCells = PixelCells(height, window.top, window.bottom, [&](double d) { return set.colOfDepth(d); });
    std::vector<std::int64_t> rows2(xCells.size()), cols2(yCells.size());
    for (std::size_t x = 0; x < xCells.size(); ++x) rows2[x] = xCells[x] < 0 ? -1 : Set2Row(data, xCells[x]);
    for (std::size_t y = 0; y < yCells.size(); ++y) cols2[y] = yCells[y] < 0 ? -1 : Set2Col(data, yCells[y]);
    // The partner of a cell is found through the pixel that shows it: keep
    // a small map from set 1's index to set 2's.
    std::vector<std::int64_t> rowPartner(static_cast<std::size_t>(set.rows()), -1);
    std::vector<std::int64_t> colPartner(static_cast<std::size_t>(set.cols()), -1);
    // Pixels of the same cell write the same partner, so their order does not matter. Cells that
    // no pixel shows keep -1 and are not asked for below.
    for (std::size_t x = 0; x < xCells.size(); ++x)
        if (xCells[x] >= 0) rowPartner[static_cast<std::size_t>(xCells[x])] = rows2[x];
    for (std::size_t y = 0; y < yCells.size(); ++y)
        if (yCells[y] >= 0) colPartner[static_cast<std::size_t>(yCells[y])] = cols2[y];
    Fill(xCells, yCells, width, out, outside, [&](std::int64_t row, std::int64_t col) {
        const std::int64_t row2 = rowPartner[static_cast<std::size_t>(row)];
        const std::int64_t col2 = colPartner[static_cast<std::size_t>(col)];
        // A difference needs a cell held by both files. Failing that, the pixel is outside the
        // data, while a Missing value in a held cell takes the missing colour below.
        if (!set.holds(row, col) || row2 < 0 || col2 < 0 || !data.set2->holds(row2, col2)) return map.outsideColor();
        const auto d = Difference(set.at(row, col), data.set2->at(row2, col2));
        return d ? map.colorOfNumber(*d) : map.missingColor();
    });
}

namespace {

// "value1" or "value1,value2", by the word given.
std::string ValueColumns(std::string_view word, bool twoSets) {
    std::string w(word);
    return twoSets ? w + "1," + w + "2" : w + "1";
}

}  // namespace

void AppendNumber(std::string& out, double v) {
    // A missing value becomes an empty field. The commas are written by the callers, so the
    // columns stay aligned.
    if (v == Missing) return;
    AppendShortest(out, v);
}

void AppendShortest(std::string& out, double v) { AppendShortestText(out, v); }

// With two sets and no value in the second, a line reads like 12000,50,100,7.5,, with both the
// second value and the difference empty.
std::string ValueCsv(std::span<const PointValue> lines, bool twoSets, std::string_view word) {
    std::string out = "year_bp,depth_top_mm,depth_bottom_mm," + ValueColumns(word, twoSets) +
                      (twoSets ? ",difference\n" : "\n");
    for (const PointValue& p : lines) {
        AppendNumber(out, p.year);
        out += ',';
        AppendNumber(out, p.depth.top);
        out += ',';
        AppendNumber(out, p.depth.bottom);
        out += ',';
        AppendNumber(out, p.value1);
        if (twoSets) {
            out += ',';
            AppendNumber(out, p.value2);
            out += ',';
            // The difference to the decimals of its inputs' texts, without
            // the binary sum's noise.
            if (Difference(p.value1, p.value2)) AppendShortest(out, RoundedDifference(p.value1, p.value2));
        }
        out += '\n';
    }
    return out;
}

// The profile's year is not part of the lines, so the caller has to state it elsewhere if it is
// wanted.
std::string ProfileCsv(std::span<const ProfileLine> lines, bool twoSets, std::string_view word) {
    std::string out = "depth_top_mm,depth_bottom_mm," + ValueColumns(word, twoSets) + "\n";
    for (const ProfileLine& p : lines) {
        AppendNumber(out, p.depth.top);
        out += ',';
        AppendNumber(out, p.depth.bottom);
        out += ',';
        AppendNumber(out, p.value1);
        if (twoSets) {
            out += ',';
            AppendNumber(out, p.value2);
        }
        out += '\n';
    }
    return out;
}

// Lines keep the order they are given in, which from SeriesAt and SeriesOf is oldest first. The
// depth is not written.
std::string SeriesCsv(std::span<const SeriesLine> lines, bool twoSets, std::string_view word) {
    std::string out = "year_bp," + ValueColumns(word, twoSets) + "\n";
    for (const SeriesLine& s : lines) {
        AppendNumber(out, s.year);
        out += ',';
        AppendNumber(out, s.value1);
        if (twoSets) {
            out += ',';
            AppendNumber(out, s.value2);
        }
        out += '\n';
    }
    return out;
}

}  // namespace pelorin
