/*
 * Derives results from one or two grids of values, with years as rows and depth columns: isolines,
 * differences, crossing depths, anomalies against a period, running means and column statistics.
 * The functions keep no shared state and hand back new results; the AnomalyOf overloads that take
 * an rvalue use up their argument. Cells without a value are left out of the arithmetic or carried
 * through as Missing. Differences, crossings and the statistics table follow the layout of data
 * set 1, with data set 2 looked up by year or by middle depth.
 */
#include "explore/Analyses.h"

#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/Threads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <limits>
#include <unordered_map>

namespace pelorin {

namespace {

// A cell can lack a value in two ways, the Missing marker or NaN. NaN needs its own test because
// it compares unequal to everything, Missing included.
bool HasValue(double v) { return v != Missing && !std::isnan(v); }

double Middle(const DepthSpan& d) { return d.top + (d.bottom - d.top) / 2; }

// ---- Isolines ----

// The cells of a window as a grid of nodes: node (i, j) is the centre of
// cell (rows.first + i, cols.first + j).
struct NodeGrid {
    // Held by reference, so the grid must not outlive the data set.
    const ExploreDataSet& set;
    IndexRange rows, cols;
    // Indexed from the window's first column, like j, and not from the data set's first column.
    std::vector<double> depths;  // each column's middle

    double value(std::int64_t i, std::int64_t j) const { return set.at(rows.first + i, cols.first + j); }
    YearDepth at(std::int64_t i, std::int64_t j) const {
        return {set.yearOf(rows.first + i), depths[static_cast<std::size_t>(j)]};
    }
};

// An edge between two neighbouring nodes: along time from (i, j) to
// (i + 1, j) (kind 0), or along depth from (i, j) to (i, j + 1) (kind 1).
std::int64_t EdgeId(const NodeGrid& g, std::int64_t i, std::int64_t j, int kind) {
    // Each node owns two edges, so ids are unique and can be undone by division. With 5 columns,
    // node (2, 3) is number 13 and its edges are 26 and 27. Two squares that share an edge compute
    // the same id, which is what lets their pieces be joined.
    return (i * g.cols.count + j) * 2 + kind;
}

// Undoes EdgeId, then interpolates linearly between the two nodes. For values 2 and 6 and v = 3, t
// is 0.25, a quarter of the way. It must be called only for crossed edges: there one end is below
// v and the other is not, so b - a cannot be zero.
YearDepth EdgePoint(const NodeGrid& g, std::int64_t id, double v) {
    const int kind = static_cast<int>(id % 2);
    const std::int64_t node = id / 2;
    const std::int64_t i = node / g.cols.count, j = node % g.cols.count;
    const std::int64_t i2 = kind == 0 ? i + 1 : i, j2 = kind == 0 ? j : j + 1;
    const double a = g.value(i, j), b = g.value(i2, j2);
    const double t = (v - a) / (b - a);
    const YearDepth p = g.at(i, j), q = g.at(i2, j2);
    return {p.year + t * (q.year - p.year), p.depth + t * (q.depth - p.depth)};
}

}  // namespace

// Works in two passes: each square of four neighbouring nodes yields up to two pieces of line,
// then pieces meeting at an edge are chained into paths. A window with fewer than two rows or two
// columns has no squares and gives no paths.
std::vector<IsolinePath> Isolines(const ExploreDataSet& set, double v, const ViewWindow& window) {
    NodeGrid g{set, RowsIn(set, window.older, window.younger), ColsIn(set, window.top, window.bottom), {}};
    for (std::int64_t j = 0; j < g.cols.count; ++j) g.depths.push_back(Middle(set.depthOf(g.cols.first + j)));

    // Each square's pieces of line, as pairs of edges.
    std::vector<std::array<std::int64_t, 2>> segments;
    for (std::int64_t i = 0; i + 1 < g.rows.count; ++i) {
        for (std::int64_t j = 0; j + 1 < g.cols.count; ++j) {
            // Corners around the square: (i,j), (i+1,j), (i+1,j+1), (i,j+1);
            // side k runs from corner k to corner k+1.
            const std::array<double, 4> c{g.value(i, j), g.value(i + 1, j), g.value(i + 1, j + 1), g.value(i, j + 1)};
            // One corner without a value drops the whole square, so a line stops at the border of
            // a gap instead of being guessed across it.
            if (!std::all_of(c.begin(), c.end(), HasValue)) continue;
            std::array<bool, 4> up{};
            // A corner equal to v counts as up. Every corner is then on one of two sides, and
            // going round the square the side changes 0, 2 or 4 times, never an odd number.
            for (int k = 0; k < 4; ++k) up[k] = c[k] >= v;
            const std::array<std::int64_t, 4> side{EdgeId(g, i, j, 0), EdgeId(g, i + 1, j, 1), EdgeId(g, i, j + 1, 0),
                                                   EdgeId(g, i, j, 1)};
            std::array<int, 4> crossed{};
            int n = 0;
            for (int k = 0; k < 4; ++k)
                if (up[k] != up[(k + 1) % 4]) crossed[n++] = k;
            if (n == 2) {
                segments.push_back({side[crossed[0]], side[crossed[1]]});
            } else if (n == 4) {
                // A saddle: corners on the side of the square's mean are
                // joined, so the line cuts off the two other corners.
                const bool middleUp = (c[0] + c[1] + c[2] + c[3]) / 4 >= v;
                // Corner k lies between sides k-1 and k.
                const int cut = up[0] == middleUp ? 1 : 0;
                for (int corner : {cut, cut + 2}) segments.push_back({side[(corner + 3) % 4], side[corner]});
            }
        }
    }

    // Join the pieces that share an edge into lines.
    std::unordered_map<std::int64_t, std::array<std::int64_t, 2>> atEdge;
    // An edge borders at most two squares, and a square uses each of its sides at most once, so
    // two slots per edge are enough. -1 marks a free slot.
    atEdge.reserve(segments.size() * 2);
    for (std::size_t s = 0; s < segments.size(); ++s)
        for (std::int64_t e : segments[s]) {
            auto [it, fresh] = atEdge.try_emplace(e, std::array<std::int64_t, 2>{-1, -1});
            it->second[it->second[0] < 0 ? 0 : 1] = static_cast<std::int64_t>(s);
        }
    std::vector<bool> used(segments.size(), false);
    // Follows the line from segment s out through edge `from`'s other end.
    const auto follow = [&](std::int64_t s, std::int64_t end, std::vector<std::int64_t>& edges) {
        for (;;) {
            const auto& pair = atEdge[end];
            const std::int64_t next = pair[0] == s ? pair[1] : pair[0];
            // Stops at an open end, where no second piece meets the edge, or at a piece already
            // taken, which is how a closed line ends. Without the second test a ring would be
            // followed for ever.
            if (next < 0 || used[static_cast<std::size_t>(next)]) return;
            used[static_cast<std::size_t>(next)] = true;
            const auto& seg = segments[static_cast<std::size_t>(next)];
            end = seg[0] == end ? seg[1] : seg[0];
            edges.push_back(end);
            s = next;
        }
    };
    std::vector<IsolinePath> paths;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (used[s]) continue;
        used[s] = true;
        std::vector<std::int64_t> back{segments[s][0]}, ahead{segments[s][1]};
        // Going ahead first takes in all of a closed line and ends on the edge where `back`
        // begins, so its first and last points are equal. Only an open line leaves pieces for the
        // second call.
        follow(static_cast<std::int64_t>(s), segments[s][1], ahead);
        follow(static_cast<std::int64_t>(s), segments[s][0], back);
        IsolinePath path;
        path.value = v;
        path.points.reserve(back.size() + ahead.size());
        // `back` was collected outward from the starting piece, so it is read in reverse to give
        // one continuous run of points.
        for (auto it = back.rbegin(); it != back.rend(); ++it) path.points.push_back(EdgePoint(g, *it, v));
        for (std::int64_t e : ahead) path.points.push_back(EdgePoint(g, e, v));
        paths.push_back(std::move(path));
    }
    return paths;
}

ExploreDataSet DifferenceSet(const ExploreData& data) {
    const ExploreDataSet& set = data.set1;
    // Starts with every cell Missing, and only pairs with a difference overwrite that. Without a
    // second data set the result keeps the full layout but holds no values.
    std::vector<double> values(set.values().size(), Missing);
    if (data.set2) {
        // Data set 2's column at each column's middle depth, as the queries pair them.
        std::vector<std::int64_t> cols2(static_cast<std::size_t>(set.cols()), -1);
        for (std::int64_t c = 0; c < set.cols(); ++c)
            if (const auto c2 = data.set2->colOfDepth(Middle(set.depthOf(c)))) cols2[static_cast<std::size_t>(c)] = *c2;
        const std::size_t cols = static_cast<std::size_t>(set.cols());
        for (std::int64_t r = 0; r < set.rows(); ++r) {
            const auto r2 = data.set2->rowOfYear(set.yearOf(r));
            if (!r2) continue;
            for (std::size_t c = 0; c < cols; ++c)
                if (cols2[c] >= 0)
                    if (const auto d = Difference(set.at(r, static_cast<std::int64_t>(c)), data.set2->at(*r2, cols2[c])))
                        values[static_cast<std::size_t>(r) * cols + c] = *d;
        }
    }
    return ExploreDataSet(set.fileName(), set.units(), set.years(), set.columns(), std::move(values));
}

// ---- Crossing depths ----

CrossingPair CrossingsOf(std::span<const double> values, std::span<const DepthSpan> columns, double v) {
    // Walks down one row and keeps the first and last depth at which v is met; a single crossing
    // fills both with the same depth. `columns` must be at least as long as `values`, since both
    // are read with the same index.
    CrossingPair out;
    const auto found = [&](double depth) {
        if (out.first == Missing) out.first = depth;
        out.last = depth;
    };
    for (std::size_t c = 0; c < values.size(); ++c) {
        const double a = values[c];
        if (!HasValue(a)) continue;
        if (a == v) found(Middle(columns[c]));
        if (c + 1 == values.size()) break;
        const double b = values[c + 1];
        // If b equals v, the next pass reports it as an exact hit, so skipping it here avoids
        // handling one depth twice. A missing neighbour ends the interval, and no crossing is
        // interpolated over the gap.
        if (!HasValue(b) || b == v) continue;
        if ((a < v && b > v) || (a > v && b < v)) {
            const double from = Middle(columns[c]), to = Middle(columns[c + 1]);
            // For values 4 and 8 at middles 10 and 20 mm, v = 5 gives 10 + 1/4 * 10 = 12.5 mm.
            found(from + (v - a) / (b - a) * (to - from));
        }
    }
    return out;
}

std::vector<CrossingLine> CrossingDepths(const ExploreData& data, double v, const ViewWindow& window) {
    const ExploreDataSet& set = data.set1;
    const IndexRange rows = RowsIn(set, window.older, window.younger);
    const IndexRange cols = ColsIn(set, window.top, window.bottom);
    const auto columnsOf = [](const ExploreDataSet& s, const IndexRange& r) {
        return std::span<const DepthSpan>(s.columns()).subspan(static_cast<std::size_t>(r.first),
                                                               static_cast<std::size_t>(r.count));
    };
    // Data set 2 gets its own column range, because the same depth window can cover other column
    // numbers there.
    const IndexRange cols2 = data.set2 ? ColsIn(*data.set2, window.top, window.bottom) : IndexRange{};
    std::vector<CrossingLine> lines;
    lines.reserve(static_cast<std::size_t>(rows.count));
    for (std::int64_t r = rows.first; r < rows.first + rows.count; ++r) {
        CrossingLine line;
        line.year = set.yearOf(r);
        line.set1 = CrossingsOf(set.row(r).subspan(static_cast<std::size_t>(cols.first), static_cast<std::size_t>(cols.count)),
                                columnsOf(set, cols), v);
        if (data.set2) {
            // The row is looked up by year, not by number. A year that data set 2 lacks still gets
            // its line, with set2 left at its defaults.
            if (const auto r2 = data.set2->rowOfYear(line.year))
                line.set2 = CrossingsOf(data.set2->row(*r2).subspan(static_cast<std::size_t>(cols2.first),
                                                                    static_cast<std::size_t>(cols2.count)),
                                        columnsOf(*data.set2, cols2), v);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string CrossingCsv(std::span<const CrossingLine> lines, bool twoSets) {
    std::string out = twoSets ? "year_bp,first1_mm,last1_mm,first2_mm,last2_mm\n" : "year_bp,first1_mm,last1_mm\n";
    for (const CrossingLine& l : lines) {
        AppendNumber(out, l.year);
        for (const CrossingPair* p : {&l.set1, &l.set2}) {
            // Stops before the second pair so that each line has as many fields as the header
            // chosen above.
            if (p == &l.set2 && !twoSets) break;
            out += ',';
            AppendNumber(out, p->first);
            out += ',';
            AppendNumber(out, p->last);
        }
        out += '\n';
    }
    return out;
}

// ---- Anomalies ----

ExploreDataSet AnomalyOf(const ExploreDataSet& set, double older, double younger, std::string_view option) {
    // The explicit copy selects the overload that uses up its argument, which leaves the caller's
    // data set intact.
    return AnomalyOf(ExploreDataSet(set), older, younger, option);
}

ExploreDataSet AnomalyOf(ExploreDataSet&& set, double older, double younger, std::string_view option) {
    const YearSpan extent = set.timeExtent();
    const auto refuse = [&](const std::string& why) {
        throw PelorinError(std::string(option) + " " + ShortestText(older) + ":" + ShortestText(younger) + " " + why, {}, 0,
                           PelorinError::Kind::Refused);
    };
    // Years BP count backwards, so the older end of a period is the larger number.
    if (older < younger) refuse("needs OLD >= YOUNG");
    if (set.rows() == 0 || older > extent.older || younger < extent.younger)
        refuse("lies outside the data's time (years " + ShortestText(extent.older) + " to " + ShortestText(extent.younger) +
               " BP)");
    // A period inside the data's time can still fall between two rows: with rows at 100 and 200,
    // the period 150:120 holds none.
    if (RowsIn(set, older, younger).count == 0) refuse("holds no row of the data");
    const DepthSpan depth = set.depthExtent();
    // The statistics span the full depth so that stats[c] belongs to column c of the data set.
    const std::vector<WindowStat> stats = WindowStatistics(set, {older, younger, depth.top, depth.bottom});
    // A column without a mean makes every value of it missing: NaN carries
    // that through the subtraction, and is written Missing below.
    const std::size_t cols = static_cast<std::size_t>(set.cols());
    std::vector<double> means(cols);
    for (std::size_t c = 0; c < cols; ++c)
        means[c] = stats[c].count > 0 ? stats[c].mean : std::numeric_limits<double>::quiet_NaN();
    std::string fileName = set.fileName(), units = set.units();
    std::vector<double> years = set.years();
    std::vector<DepthSpan> columns = set.columns();
    std::vector<double> values = std::move(set).takeValues();
    const std::size_t rows = years.size();
    for (std::size_t r = 0; r < rows; ++r) {
        double* row = values.data() + r * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            const double d = row[c] - means[c];
            // The marker is tested on the cell before it is overwritten. Otherwise Missing minus a
            // mean would come out as an ordinary-looking number.
            row[c] = row[c] == Missing || std::isnan(d) ? Missing : d;
        }
    }
    ExploreDataSet anomaly(std::move(fileName), std::move(units), std::move(years), std::move(columns),
                           std::move(values));
    // takeValues left the held rows and columns, which the anomaly keeps.
    anomaly.setHeldAs(set);
    return anomaly;
}

ExploreData AnomalyOf(ExploreData&& data, double older, double younger, std::string_view option) {
    ExploreData out;
    if (!data.set2) {
        out.set1 = AnomalyOf(std::move(data.set1), older, younger, option);
        return out;
    }
    // Data set 2 shares the rows of the scan (a column of it without a value
    // in the period is missing); it is worked out on a second thread.
    ExploreDataSet& s2 = *data.set2;
    const YearSpan e = s2.timeExtent();
    std::optional<ExploreDataSet> set2;
    // With a size of 2, index 0 is data set 1 and index 1 is data set 2. Each index writes its own
    // result, so no lock is needed; if no helper thread starts, this thread does both in turn.
    InTwoHalves(2, true, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            if (i == 0)
                out.set1 = AnomalyOf(std::move(data.set1), older, younger, option);
            else
                set2 = AnomalyOf(std::move(s2), std::min(older, e.older), std::max(younger, e.younger), option);
        }
    });
    // Reached only when both halves succeeded, since InTwoHalves throws the error of either one
    // first; set2 therefore holds a value.
    out.set2 = std::move(*set2);
    return out;
}

std::string AnomalyText(double older, double younger) {
    return "anomaly vs " + ShortestText(older) + "\u2013" + ShortestText(younger) + " BP";
}

// ---- Running means ----

std::vector<double> RunningMean(std::span<const double> years, std::span<const double> values, double width) {
    // A sliding window: both ends only move forward, so each row is added and removed at most
    // once. That needs years in sorted order, rising or falling. A width of 100 takes rows up to
    // 50 years either side.
    const std::size_t n = std::min(years.size(), values.size());
    std::vector<double> out(n, Missing);
    const double half = width / 2;
    // Rows lo..hi-1 are those within half of row i's year; their values
    // summed with a carry for the digits a sliding sum loses.
    std::size_t lo = 0, hi = 0;
    double sum = 0.0, carry = 0.0;
    std::int64_t count = 0;
    const auto add = [&](double v) {
        const double t = sum + v;
        // Keeps the part lost to rounding, worked out from the larger operand. Adding 1 to a sum
        // of 1e16 leaves the sum unchanged, and the 1 goes into the carry.
        carry += std::fabs(sum) >= std::fabs(v) ? (sum - t) + v : (v - t) + sum;
        sum = t;
    };
    for (std::size_t i = 0; i < n; ++i) {
        while (hi < n && std::fabs(years[hi] - years[i]) <= half) {
            if (HasValue(values[hi])) {
                add(values[hi]);
                ++count;
            }
            ++hi;
        }
        // The bound lo < i keeps row i inside its own window, so the row count below is not zero.
        while (lo < i && std::fabs(years[lo] - years[i]) > half) {
            if (HasValue(values[lo])) {
                add(-values[lo]);
                // An empty window has an exact sum of zero; resetting here keeps rounding
                // leftovers from reaching values after a gap.
                if (--count == 0) sum = carry = 0.0;
            }
            ++lo;
        }
        const std::int64_t rows = static_cast<std::int64_t>(hi - lo);
        // At least half of the window's rows must have a value: 3 of 5 give a mean, 2 of 5 stay
        // Missing.
        if (count > 0 && count * 2 >= rows) out[i] = (sum + carry) / static_cast<double>(count);
    }
    return out;
}

namespace {

// The window over the data's whole time, its depth kept.
ViewWindow WholeTime(const ExploreData& data, ViewWindow window) {
    // Smoothing runs on all rows and the cut to the window comes afterwards. Cutting first would
    // leave rows near the window's ends with only part of their neighbours.
    const YearSpan t = data.set1.timeExtent();
    window.older = t.older;
    window.younger = t.younger;
    return window;
}

template <typename Line>
std::vector<Line> CutToTime(std::vector<Line> lines, const ViewWindow& window) {
    // Both ends of the window are kept, and the negated test also drops a line whose year is NaN.
    std::erase_if(lines, [&](const Line& l) { return !(l.year <= window.older && l.year >= window.younger); });
    return lines;
}

template <typename Line, typename Field>
void Smooth(std::vector<Line>& lines, std::span<const double> years, double width, Field field) {
    // `field` returns a reference, used first to read and then to write. All values are copied out
    // before any is replaced, so no mean is built from smoothed values. `years` must match `lines`
    // index by index.
    std::vector<double> values(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) values[k] = field(lines[k]);
    const std::vector<double> smooth = RunningMean(years, values, width);
    for (std::size_t k = 0; k < lines.size(); ++k) field(lines[k]) = smooth[k];
}

template <typename Line>
std::vector<double> YearsOf(const std::vector<Line>& lines) {
    std::vector<double> years(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) years[k] = lines[k].year;
    return years;
}

}  // namespace

std::vector<SeriesLine> SmoothedSeries(const ExploreData& data, double depth, const ViewWindow& window, double width) {
    std::vector<SeriesLine> lines = SeriesAt(data, depth, WholeTime(data, window));
    const std::vector<double> years = YearsOf(lines);
    Smooth(lines, years, width, [](SeriesLine& l) -> double& { return l.value1; });
    if (data.set2) Smooth(lines, years, width, [](SeriesLine& l) -> double& { return l.value2; });
    return CutToTime(std::move(lines), window);
}

std::vector<CrossingLine> SmoothedCrossings(const ExploreData& data, double v, const ViewWindow& window,
                                            double width) {
    std::vector<CrossingLine> lines = CrossingDepths(data, v, WholeTime(data, window));
    const std::vector<double> years = YearsOf(lines);
    // The first and last depths are smoothed as separate series, each with its own gaps.
    Smooth(lines, years, width, [](CrossingLine& l) -> double& { return l.set1.first; });
    Smooth(lines, years, width, [](CrossingLine& l) -> double& { return l.set1.last; });
    if (data.set2) {
        Smooth(lines, years, width, [](CrossingLine& l) -> double& { return l.set2.first; });
        Smooth(lines, years, width, [](CrossingLine& l) -> double& { return l.set2.last; });
    }
    return CutToTime(std::move(lines), window);
}

// ---- Window statistics ----

std::vector<WindowStat> StatsOnColumnsOf(std::span<const WindowStat> stats1, std::span<const WindowStat> stats2) {
    std::vector<WindowStat> out;
    out.reserve(stats1.size());
    for (const WindowStat& s1 : stats1) {
        const double mid = Middle(s1.depth);
        const auto it = std::find_if(stats2.begin(), stats2.end(), [&](const WindowStat& s) {
            // The bottom of a column is left out, so a middle of 20 on the border of 10-20 and
            // 20-30 belongs to the second alone. The last column includes its bottom, as no other
            // column follows to take that depth.
            return s.depth.top <= mid && (mid < s.depth.bottom || (&s == &stats2.back() && mid == s.depth.bottom));
        });
        WindowStat placed = it != stats2.end() ? *it : WindowStat{};
        // The depth is replaced by data set 1's so that row k means the same column in both lists,
        // even where no match was found.
        placed.depth = s1.depth;
        out.push_back(placed);
    }
    return out;
}

std::string WindowStatsCsv(std::span<const WindowStat> stats1, std::span<const WindowStat> stats2, bool two) {
    std::string out = two ? "depth_top_mm,depth_bottom_mm,mean1,min1,max1,mean2,min2,max2\n"
                          : "depth_top_mm,depth_bottom_mm,mean1,min1,max1\n";
    const auto stat = [&](const WindowStat& s) {
        for (double v : {s.mean, s.min, s.max}) {
            out += ',';
            // A column without values still gets its commas, with empty fields between them, so
            // later fields stay under their headings.
            if (s.count > 0) AppendShortest(out, v);
        }
    };
    for (std::size_t k = 0; k < stats1.size(); ++k) {
        AppendNumber(out, stats1[k].depth.top);
        out += ',';
        AppendNumber(out, stats1[k].depth.bottom);
        stat(stats1[k]);
        if (two && k < stats2.size()) stat(stats2[k]);
        out += '\n';
    }
    return out;
}

std::string WindowStatsTable(const ExploreData& data, const ViewWindow& window) {
    const std::vector<WindowStat> s1 = WindowStatistics(data.set1, window);
    if (!data.set2) return WindowStatsCsv(s1, {}, false);
    // Data set 2 is summarised on its own columns first and then matched to those of data set 1;
    // its statistics are picked by depth, not recomputed for the other column borders.
    return WindowStatsCsv(s1, StatsOnColumnsOf(s1, WindowStatistics(*data.set2, window)), true);
}

}  // namespace pelorin
