// Isolines, crossing depths, anomalies, running means and the window
// statistics table: small fields worked out by hand, and larger random
// fields against a plain re-computation written here.

#include "explore/Analyses.h"
#include "core/PelorinError.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace pelorin;

namespace {

// The tests find gaps by comparing with ==, so this marker has to be a value equal to itself,
// which NaN is not.
constexpr double M = Missing;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The columns adjoin without gaps: Columns(4) gives 0-50, 50-100, 100-150 and 150-200 mm, with
// centres at 25, 75, 125 and 175.
std::vector<DepthSpan> Columns(int n, double size = 50) {
    std::vector<DepthSpan> cols;
    for (int c = 0; c < n; ++c) cols.push_back({c * size, (c + 1) * size});
    return cols;
}

// Rows run from old to young, one year apart: FallingYears(3) gives 1000, 999, 998.
std::vector<double> FallingYears(int n, double oldest = 1000) {
    std::vector<double> years;
    for (int r = 0; r < n; ++r) years.push_back(oldest - r);
    return years;
}

// A random field: values on a grid of eighths (so every sum of a few
// thousand of them is exact in any order), about `missing` of them Missing.
ExploreDataSet RandomSet(int rows, int cols, double missing, unsigned seed, std::vector<double> years = {}) {
    // The seed is fixed, so a failure comes back on the next run with the same standard library.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> eighths(-40, 40);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> values;
    // Values lie between -5 and 5 in steps of 0.125, row after row. A missing cell uses up no draw
    // from the value distribution, so changing the share of gaps changes the values as well.
    for (int k = 0; k < rows * cols; ++k) values.push_back(u(rng) < missing ? M : eighths(rng) / 8.0);
    if (years.empty()) years = FallingYears(rows);
    return ExploreDataSet("random.asg", "degC", std::move(years), Columns(cols), std::move(values));
}

// Crossings and isolines are placed between column centres, not column edges, so the
// re-computations below measure depth from here.
double Mid(const DepthSpan& d) { return (d.top + d.bottom) / 2; }

}  // namespace

// Each test builds its own data, so they share no state and can be run singly. The random-field
// tests repeat a result with plain loops; the others use numbers small enough to check by hand.
class TestAnalyses : public QObject {
    Q_OBJECT

private slots:
    void crossingsOfProfile_data();
    void crossingsOfProfile();
    void crossingTable();
    void crossingsOfRandomField();
    void anomalies();
    void anomalyRefusals_data();
    void anomalyRefusals();
    void anomaliesOfRandomField();
    void runningMean_data();
    void runningMean();
    void runningMeanOfRandomSeries();
    void smoothedSeriesUsesRowsOutsideTheWindow();
    void isolineOfOneSquare();
    void isolineSaddles_data();
    void isolineSaddles();
    void isolinesOfRandomField();
    void differenceField();
    void windowStatsTable();
};

void TestAnalyses::crossingsOfProfile_data() {
    // Four 50 mm columns: centres 25, 75, 125, 175.
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    // From 1 to -1 the zero lies halfway between 25 and 75, at 50. From -3 to 2 it lies three
    // fifths of the way from 125 to 175, at 155.
    QTest::newRow("two crossings") << std::vector<double>{1, -1, -3, 2} << 0.0 << 50.0 << 155.0;
    QTest::newRow("a cell equal crosses at its centre") << std::vector<double>{0, 1, 2, 3} << 0.0 << 25.0 << 25.0;
    QTest::newRow("equal cell between two sides, once") << std::vector<double>{1, 0, -1, -2} << 0.0 << 75.0 << 75.0;
    // Each equal cell counts at its own centre, so first and last differ; the step from 0 to 5
    // adds nothing.
    QTest::newRow("two equal cells") << std::vector<double>{0, 0, 5, 5} << 0.0 << 25.0 << 75.0;
    QTest::newRow("missing between two values: none") << std::vector<double>{1, M, -1, -2} << 0.0 << M << M;
    // The gap hides the change of sign between 1 and -1. What is left is -1 to 3, a quarter of the
    // way from 125 to 175: 137.5.
    QTest::newRow("missing then a crossing") << std::vector<double>{1, M, -1, 3} << 0.0 << 137.5 << 137.5;
    QTest::newRow("never crossed") << std::vector<double>{4, 3, 2, 1} << 0.5 << M << M;
    QTest::newRow("all missing") << std::vector<double>{M, M, M, M} << 0.0 << M << M;
    // From 10 down to 6, the value 7 lies three quarters of the way: 25 + 50 * 0.75 = 62.5. A
    // single crossing is both first and last.
    QTest::newRow("other value, uneven") << std::vector<double>{10, 6, 2, 0} << 7.0 << 62.5 << 62.5;
}

void TestAnalyses::crossingsOfProfile() {
    QFETCH(std::vector<double>, values);
    QFETCH(double, v);
    QFETCH(double, first);
    QFETCH(double, last);
    const std::vector<DepthSpan> cols = Columns(4);
    const CrossingPair p = CrossingsOf(values, cols, v);
    QCOMPARE(p.first, first);
    QCOMPARE(p.last, last);
}

void TestAnalyses::crossingTable() {
    // Set 1: years 3..1, four 50 mm columns; set 2 on 100 mm columns, years 3..2.
    ExploreData data;
    data.set1 = ExploreDataSet("one.asg", "degC", {3, 2, 1}, Columns(4),
                               {1, -1, -3, 2,  //
                                4, 3, 2, 1,    //
                                -1, M, 1, 0});
    data.set2 = ExploreDataSet("two.asg", "degC", {3, 2}, Columns(2, 100), {-2, 2, 5, 5});
    const ViewWindow whole = WholeWindow(data.set1);
    // The flag adds the columns of set 2. Its centres are 50 and 150, so -2 to 2 crosses at 100.
    // Year 2 crosses nowhere in either set, and year 1 has no row in set 2; both give empty
    // fields, not a dropped line.
    QCOMPARE(Text(CrossingCsv(CrossingDepths(data, 0, whole), true)),
             QString("year_bp,first1_mm,last1_mm,first2_mm,last2_mm\n"
                     "3,50,155,100,100\n"
                     "2,,,,\n"
                     "1,175,175,,\n"));
    // The time window picks rows, oldest first; the depth window columns.
    QCOMPARE(Text(CrossingCsv(CrossingDepths(data, 0, {2, 1, 0, 120}), false)),
             QString("year_bp,first1_mm,last1_mm\n2,,\n1,,\n"));
    // A window of one year picks one row. Of its values 1, -1, -3, 2, just the last pair spans
    // 1.5: 125 + 50 * 4.5 / 5 = 170.
    QCOMPARE(Text(CrossingCsv(CrossingDepths(data, 1.5, {3, 3, 0, 200}), false)),
             QString("year_bp,first1_mm,last1_mm\n3,170,170\n"));
}

void TestAnalyses::crossingsOfRandomField() {
    const ExploreDataSet set = RandomSet(300, 40, 0.1, 7);
    ExploreData data{set, std::nullopt};
    // The values 0 and -1.25 lie on the grid of eighths, so some cells can equal them exactly; 0.3
    // does not, so its crossings all come from interpolation.
    for (const double v : {0.0, 0.3, -1.25}) {
        const std::vector<CrossingLine> lines = CrossingDepths(data, v, WholeWindow(set));
        // A row without a crossing still gets its line, which lets the loop below match lines to
        // rows by index.
        QCOMPARE(static_cast<std::int64_t>(lines.size()), set.rows());
        for (std::int64_t r = 0; r < set.rows(); ++r) {
            std::vector<double> found;
            for (std::int64_t c = 0; c < set.cols(); ++c) {
                const double a = set.at(r, c);
                if (a == M) continue;
                if (a == v) found.push_back(Mid(set.depthOf(c)));
                if (c + 1 < set.cols()) {
                    const double b = set.at(r, c + 1);
                    // The product must be strictly negative. With <= 0, a cell equal to v, already
                    // counted at its centre, would be taken up again by its neighbours.
                    if (b != M && (a - v) * (b - v) < 0) {
                        const double d0 = Mid(set.depthOf(c)), d1 = Mid(set.depthOf(c + 1));
                        found.push_back(d0 + (d1 - d0) * (v - a) / (b - a));
                    }
                }
            }
            const CrossingLine& l = lines[static_cast<std::size_t>(r)];
            QCOMPARE(l.year, set.yearOf(r));
            if (found.empty()) {
                QCOMPARE(l.set1.first, M);
                QCOMPARE(l.set1.last, M);
                continue;
            }
            // The positions come from divisions that may be ordered differently, so they are
            // compared within a tolerance, not for equality.
            QVERIFY(std::fabs(l.set1.first - *std::min_element(found.begin(), found.end())) < 1e-9);
            QVERIFY(std::fabs(l.set1.last - *std::max_element(found.begin(), found.end())) < 1e-9);
        }
    }
}

void TestAnalyses::anomalies() {
    // Years 5..1, three columns; the period 4..2.
    //   5:  1  2  3        col means over 4..2: 7, 9.5, 7.5
    //   4:  4  -  6
    //   3:  7  8  9
    //   2: 10 11  -
    //   1: 13 14 15
    const ExploreDataSet set("one.asg", "degC", {5, 4, 3, 2, 1}, Columns(3),
                             {1, 2, 3, 4, M, 6, 7, 8, 9, 10, 11, M, 13, 14, 15});
    // The period includes both its end years, and the column means taken over it are subtracted
    // from every row, also from years 5 and 1 outside it.
    const ExploreDataSet a = AnomalyOf(set, 4, 2);
    const std::vector<double> expected{-6, -7.5, -4.5, -3, M, -1.5, 0, -1.5, 1.5, 3, 1.5, M, 6, 4.5, 7.5};
    QCOMPARE(std::vector<double>(a.values().begin(), a.values().end()), expected);
    QCOMPARE(a.years(), set.years());
    QCOMPARE(a.columns(), set.columns());
    // A column with no value in the period is missing throughout.
    const ExploreDataSet b = AnomalyOf(set, 2, 2);
    // The period is the single year 2, where column 2 is missing. Without a mean to subtract, its
    // values 3 and 15 in years 5 and 1 become missing too.
    QCOMPARE(b.at(0, 2), M);
    QCOMPARE(b.at(4, 2), M);
    // Year 1 holds 13 and the mean is year 2's 10, which leaves 3.
    QCOMPARE(b.at(4, 0), 3.0);
    QCOMPARE(Text(AnomalyText(4, 2)), QString::fromUtf8("anomaly vs 4\u20132 BP"));
}

void TestAnalyses::anomalyRefusals_data() {
    QTest::addColumn<double>("older");
    QTest::addColumn<double>("younger");
    QTest::addColumn<QString>("message");
    // Rows at years 5 to 1 stand for one year each, so the data's time reaches half a year beyond
    // them, from 5.5 to 0.5.
    QTest::newRow("older than the data") << 7.0 << 2.0 << "--anomaly 7:2 lies outside the data's time (years 5.5 to 0.5 BP)";
    QTest::newRow("younger than the data") << 3.0 << 0.0 << "--anomaly 3:0 lies outside the data's time (years 5.5 to 0.5 BP)";
    // Both years lie inside the data, so the order alone causes the refusal.
    QTest::newRow("young first") << 2.0 << 4.0 << "--anomaly 2:4 needs OLD >= YOUNG";
    // The period is in order and inside the data, but the nearest rows, years 5 and 4, both fall
    // outside it, so there would be nothing to average.
    QTest::newRow("between two rows") << 4.4 << 4.2 << "--anomaly 4.4:4.2 holds no row of the data";
}

void TestAnalyses::anomalyRefusals() {
    QFETCH(double, older);
    QFETCH(double, younger);
    QFETCH(QString, message);
    const ExploreDataSet set("one.asg", "degC", {5, 4, 3, 2, 1}, Columns(1), {1, 2, 3, 4, 5});
    try {
        AnomalyOf(set, older, younger);
        // QFAIL records the failure and returns from the function; it does not throw, so the
        // handler below does not run for it.
        QFAIL("no refusal");
    } catch (const PelorinError& e) {
        QCOMPARE(e.kind(), PelorinError::Kind::Refused);
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

void TestAnalyses::anomaliesOfRandomField() {
    const ExploreDataSet set = RandomSet(500, 30, 0.2, 11);
    const double older = 900, younger = 700;
    const ExploreDataSet a = AnomalyOf(set, older, younger);
    // Each column is averaged over the period first and then subtracted in a second pass, since
    // rows before the period need the finished mean. Sums of eighths are exact, so the order of
    // adding cannot cause a difference.
    for (std::int64_t c = 0; c < set.cols(); ++c) {
        double sum = 0;
        int n = 0;
        for (std::int64_t r = 0; r < set.rows(); ++r)
            if (set.yearOf(r) <= older && set.yearOf(r) >= younger && set.at(r, c) != M) {
                sum += set.at(r, c);
                ++n;
            }
        for (std::int64_t r = 0; r < set.rows(); ++r) {
            const double v = set.at(r, c);
            QCOMPARE(a.at(r, c), v == M || n == 0 ? M : v - sum / n);
        }
    }
}

void TestAnalyses::runningMean_data() {
    QTest::addColumn<std::vector<double>>("years");
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("width");
    QTest::addColumn<std::vector<double>>("expected");
    const std::vector<double> years{10, 9, 8, 7, 6, 5};
    // The width spans both sides, so 2 reaches one year either way. Year 10 has no older neighbour
    // and averages 1 and 2 to 1.5.
    QTest::newRow("three rows, fewer at the ends")
        << years << std::vector<double>{1, 2, 3, 4, 5, 6} << 2.0 << std::vector<double>{1.5, 2, 3, 4, 5, 5.5};
    // The window holds just the row itself, so a missing value has nothing to be filled from and
    // stays missing.
    QTest::newRow("narrower than a row: the values")
        << years << std::vector<double>{1, M, 3, 4, 5, 6} << 0.5 << std::vector<double>{1, M, 3, 4, 5, 6};
    // Year 9's window: 10, 9, 8 -> 1 and 3, two of three rows; year 8's
    // only one of three; year 5's one of two.
    QTest::newRow("missing left out, half is enough")
        << years << std::vector<double>{1, M, 3, M, M, 6} << 2.0 << std::vector<double>{1, 2, M, M, M, 6};
    // Two years either way, with rows at exactly that distance included. The 6 at year 8 is shared
    // by three rows at year 10 (2), by four at year 9 (1.5) and by five at year 8 (1.2); year 5
    // does not reach it.
    QTest::newRow("ends of the window included")
        << years << std::vector<double>{0, 0, 6, 0, 0, 0} << 4.0 << std::vector<double>{2, 1.5, 1.2, 1.2, 1.5, 0};
    // The window is measured in years, not rows: 99 and 90 are neighbours in the list but too far
    // apart to mix, so each pair gets its own mean.
    QTest::newRow("uneven years")
        << std::vector<double>{100, 99, 90, 89} << std::vector<double>{2, 4, 8, 16} << 3.0
        << std::vector<double>{3, 3, 12, 12};
}

void TestAnalyses::runningMean() {
    QFETCH(std::vector<double>, years);
    QFETCH(std::vector<double>, values);
    QFETCH(double, width);
    QFETCH(std::vector<double>, expected);
    // Vectors are compared with ==, without the tolerance QCOMPARE gives to single doubles, so the
    // results must match to the last bit.
    QCOMPARE(RunningMean(years, values, width), expected);
}

void TestAnalyses::runningMeanOfRandomSeries() {
    // Uneven years: 1 to 3 years apart.
    std::mt19937 rng(5);
    std::vector<double> years{5000};
    for (int k = 1; k < 2000; ++k) years.push_back(years.back() - 1 - static_cast<int>(rng() % 3));
    // With one column, the set's values in row order are the series itself, and the uneven years
    // replace the default ones.
    const ExploreDataSet set = RandomSet(2000, 1, 0.3, 3, years);
    const std::vector<double> values(set.values().begin(), set.values().end());
    // Width 1 reaches no neighbour. Width 7.3 reaches 3.65 years, which no whole-year distance
    // equals, while 40 reaches 20 years, where rows can lie exactly on the end.
    for (const double width : {1.0, 7.3, 40.0}) {
        const std::vector<double> got = RunningMean(years, values, width);
        for (std::size_t i = 0; i < years.size(); ++i) {
            double sum = 0;
            int n = 0, rows = 0;
            for (std::size_t j = 0; j < years.size(); ++j)
                if (std::fabs(years[j] - years[i]) <= width / 2) {
                    ++rows;
                    if (values[j] != M) {
                        sum += values[j];
                        ++n;
                    }
                }
            // A mean needs values in at least half of the rows in the window: one of two is
            // enough, one of three is not.
            QCOMPARE(got[i], n * 2 < rows || n == 0 ? M : sum / n);
        }
    }
}

void TestAnalyses::smoothedSeriesUsesRowsOutsideTheWindow() {
    ExploreData data;
    data.set1 = ExploreDataSet("one.asg", "degC", {5, 4, 3, 2, 1}, Columns(1), {10, 20, 30, 40, 50});
    data.set2 = ExploreDataSet("two.asg", "degC", {5, 4, 3, 2, 1}, Columns(1), {1, 3, M, 4, 5});
    // The depth of 10 mm picks the column from 0 to 50 mm. The window limits the lines returned,
    // not the rows that are averaged.
    const std::vector<SeriesLine> lines = SmoothedSeries(data, 10, {4, 2, 0, 50}, 2);
    // Year 4 averages 10, 20 and 30, the first from year 5 outside the window. In set 2 the gap at
    // year 3 is left out: (1 + 3) / 2 = 2 for year 4 and (3 + 4) / 2 = 3.5 for year 3.
    QCOMPARE(Text(SeriesCsv(lines, true, "anomaly")),
             QString("year_bp,anomaly1,anomaly2\n4,20,2\n3,30,3.5\n2,40,4.5\n"));
    // Crossing depths smoothed the same way: one column crosses nowhere.
    const std::vector<CrossingLine> crossings = SmoothedCrossings(data, 25, {4, 2, 0, 50}, 2);
    QCOMPARE(crossings.size(), std::size_t{3});
    // A single column has no neighbour to interpolate with, and no cell equals 25, so there is no
    // crossing to average and the result is missing.
    QCOMPARE(crossings[0].set1.first, M);
}

void TestAnalyses::isolineOfOneSquare() {
    // Two rows (years 2, 1) of two columns (centres 5, 15): the value
    // rises from 0 to 2 along time, so v = 1 runs across at year 1.5.
    const ExploreDataSet set("s.asg", "", {2, 1}, Columns(2, 10), {0, 0, 2, 2});
    const std::vector<IsolinePath> paths = Isolines(set, 1, WholeWindow(set));
    QCOMPARE(paths.size(), std::size_t{1});
    std::vector<YearDepth> points = paths[0].points;
    // The test does not fix the direction in which a line is followed, so the points are sorted by
    // depth before they are compared.
    std::sort(points.begin(), points.end(), [](auto a, auto b) { return a.depth < b.depth; });
    QCOMPARE(points, (std::vector<YearDepth>{{1.5, 5}, {1.5, 15}}));
    QCOMPARE(paths[0].value, 1.0);
    // A missing corner breaks the line; a value nowhere crossed draws none.
    QVERIFY(Isolines(ExploreDataSet("s.asg", "", {2, 1}, Columns(2, 10), {0, M, 2, 2}), 1, WholeWindow(set)).empty());
    QVERIFY(Isolines(set, 3, WholeWindow(set)).empty());
}

void TestAnalyses::isolineSaddles_data() {
    QTest::addColumn<double>("v");
    // In a saddle all four edges are crossed, so two pairings of the four points are possible. The
    // mean of the corners, compared with v, decides between them.
    QTest::addColumn<bool>("cornersJoined");  // the corners of value 1 lie on one side of the lines
    // Corners 1 (years 2 at 5 mm, 1 at 15 mm) and 0: the mean is 0.5.
    QTest::newRow("mean above v: the high corners joined") << 0.4 << true;
    QTest::newRow("mean equal to v: counts as above") << 0.5 << true;
    QTest::newRow("mean below v: the low corners joined") << 0.6 << false;
}

void TestAnalyses::isolineSaddles() {
    QFETCH(double, v);
    QFETCH(bool, cornersJoined);
    const ExploreDataSet set("s.asg", "", {2, 1}, Columns(2, 10), {1, 0, 0, 1});
    for (int pass = 0; pass < 2; ++pass) {  // the same lines every time
        const std::vector<IsolinePath> paths = Isolines(set, v, WholeWindow(set));
        // Two separate lines are needed in both cases; the pairing shows just in which corners
        // they cut off.
        QCOMPARE(paths.size(), std::size_t{2});
        // Each line cuts off one corner: both its points lie next to it.
        std::set<std::pair<double, double>> cut;
        for (const IsolinePath& p : paths) {
            QCOMPARE(p.points.size(), std::size_t{2});
            const YearDepth& a = p.points[0];
            const YearDepth& b = p.points[1];
            // The corner shares a year with one point and a depth with the other.
            const double year = (a.year == 2 || a.year == 1) ? a.year : b.year;
            // With v = 0.4, one line runs from (2, 11) to (1.6, 15). The first point gives the
            // year 2 and the second the depth 15, so the corner cut off is (2, 15), a low one.
            const double depth = (a.depth == 5 || a.depth == 15) ? a.depth : b.depth;
            cut.insert({year, depth});
        }
        // High corners are (2, 5) and (1, 15); joined means the low ones are cut off.
        const std::set<std::pair<double, double>> low{{2, 15}, {1, 5}}, high{{2, 5}, {1, 15}};
        // Comparing sets ignores the order of the lines, and two lines around the same corner
        // would collapse into one entry and fail.
        QCOMPARE(cut, cornersJoined ? low : high);
    }
}

void TestAnalyses::isolinesOfRandomField() {
    const ExploreDataSet set = RandomSet(60, 25, 0.08, 19);
    // Not a multiple of an eighth, so no cell equals it: each point lies strictly between two
    // centres, and the interpolation below does not divide by zero.
    const double v = 0.7;
    // Smaller than the data on all sides, so a line that strays outside the window meets an edge
    // that is not expected.
    const ViewWindow window{995, 950, 100, 1100};
    const IndexRange rows = RowsIn(set, window.older, window.younger), cols = ColsIn(set, window.top, window.bottom);
    const auto row = [&](double year) { return static_cast<std::int64_t>(set.rowOfYear(year).value()); };
    // Finds the column whose centre is exactly this depth. A result of -1 tells the caller that
    // the point lies between two centres.
    const auto colOfMid = [&](double depth) {
        for (std::int64_t c = 0; c < set.cols(); ++c)
            if (Mid(set.depthOf(c)) == depth) return c;
        return std::int64_t{-1};
    };
    // A crossed edge of a square whose corners all hold values: as a pair of nodes.
    using Edge = std::array<std::int64_t, 4>;
    std::set<Edge> expected, seen;
    // A square with a missing corner draws no line, so its edges are expected only if a complete
    // neighbouring square shares them.
    const auto complete = [&](std::int64_t r, std::int64_t c) {
        for (std::int64_t i : {r, r + 1})
            for (std::int64_t j : {c, c + 1})
                if (set.at(i, j) == M) return false;
        return true;
    };
    // A value equal to v counts as above, the same rule the saddle test expects for the mean.
    const auto crossed = [&](double a, double b) { return (a >= v) != (b >= v); };
    // The bound is on r + 1, since a square needs its second row inside the window as well; the
    // columns follow the same rule.
    for (std::int64_t r = rows.first; r + 1 < rows.first + rows.count; ++r)
        for (std::int64_t c = cols.first; c + 1 < cols.first + cols.count; ++c) {
            if (!complete(r, c)) continue;
            // The node with the lower row or column comes first, so an edge shared by two squares
            // is the same entry in the set.
            for (const Edge& e : std::initializer_list<Edge>{
                     {r, c, r + 1, c}, {r, c + 1, r + 1, c + 1}, {r, c, r, c + 1}, {r + 1, c, r + 1, c + 1}})
                if (crossed(set.at(e[0], e[1]), set.at(e[2], e[3]))) expected.insert(e);
        }
    QVERIFY(!expected.empty());
    for (const IsolinePath& path : Isolines(set, v, window)) {
        QVERIFY(path.points.size() >= 2);
        for (std::size_t k = 0; k < path.points.size(); ++k) {
            const YearDepth& p = path.points[k];
            Edge e{};
            // Years fall as rows rise, so the rounded-up year is the earlier row and comes first:
            // 980.3 lies between rows 19 (981) and 20 (980).
            const double a0 = std::floor(p.year), a1 = std::ceil(p.year);
            const std::int64_t cMid = colOfMid(p.depth);
            if (cMid >= 0) {  // along time, at a column's centre
                e = {row(a1), cMid, row(a0), cMid};
            } else {  // along depth, at a row's year
                // A point that is not at a column centre must lie on a row, and the rows are whole
                // years.
                QCOMPARE(p.year, std::round(p.year));
                // Shifting up by half a column turns the gap between two centres into the span of
                // the upper column: 92 mm lies between the centres 75 and 125, and 67 mm falls in
                // column 1, 50 to 100 mm.
                const std::int64_t c = *set.colOfDepth(p.depth - 25);
                e = {row(p.year), c, row(p.year), c + 1};
            }
            QVERIFY2(expected.count(e) == 1, qPrintable(QString("vertex %1,%2").arg(p.year).arg(p.depth)));
            seen.insert(e);
            // Linear between the two centres.
            const double va = set.at(e[0], e[1]), vb = set.at(e[2], e[3]);
            // The share of the way from the edge's first node to its second; the same share is
            // applied to year and depth, one of which does not change along the edge.
            const double t = (v - va) / (vb - va);
            const double year = set.yearOf(e[0]) + t * (set.yearOf(e[2]) - set.yearOf(e[0]));
            const double depth = Mid(set.depthOf(e[1])) + t * (Mid(set.depthOf(e[3])) - Mid(set.depthOf(e[1])));
            QVERIFY(std::fabs(p.year - year) < 1e-9 && std::fabs(p.depth - depth) < 1e-9);
            // Neighbouring points of a line lie on one square.
            if (k > 0) {
                // A square is one year by 50 mm, so a larger step would mean that the line skipped
                // a square.
                QVERIFY(std::fabs(p.year - path.points[k - 1].year) <= 1.0);
                QVERIFY(std::fabs(p.depth - path.points[k - 1].depth) <= 50.0);
            }
        }
    }
    // The check inside the loop rules out points on unexpected edges; this one also fails if a
    // crossed edge was left without a line.
    QCOMPARE(seen, expected);
}

void TestAnalyses::differenceField() {
    ExploreData data;
    data.set1 = ExploreDataSet("one.asg", "", {2, 1}, Columns(2), {1, 2, 3, M});
    data.set2 = ExploreDataSet("two.asg", "", {2}, Columns(1, 100), {10});
    const ExploreDataSet d = DifferenceSet(data);
    // The difference is set 2 minus set 1 on the grid of set 1. The 100 mm column covers both 50
    // mm ones, giving 10 - 1 = 9 and 10 - 2 = 8. Set 2 has no row for year 1, so that row is
    // missing.
    QCOMPARE(std::vector<double>(d.values().begin(), d.values().end()), (std::vector<double>{9, 8, M, M}));
}

void TestAnalyses::windowStatsTable() {
    ExploreData data;
    data.set1 = ExploreDataSet("one.asg", "", {3, 2, 1}, Columns(2), {1, M, 3, M, -2, M});
    data.set2 = ExploreDataSet("two.asg", "", {3, 2, 1}, Columns(1, 100), {5, 6, 0.5});
    // Year 1 is outside the window, so its -2 and 0.5 do not count: set 1 averages 1 and 3, set 2
    // averages 5 and 6. The single 100 mm column of set 2 is repeated for both depths, and a
    // column without values leaves its fields empty.
    QCOMPARE(Text(WindowStatsTable(data, {3, 2, 0, 100})),
             QString("depth_top_mm,depth_bottom_mm,mean1,min1,max1,mean2,min2,max2\n"
                     "0,50,2,1,3,5.5,5,6\n"
                     "50,100,,,,5.5,5,6\n"));
    // Without a second set its three columns disappear from the header and the lines, instead of
    // staying empty.
    data.set2.reset();
    // The whole window takes in year 1 as well: (1 + 3 - 2) / 3, written with the digits of the
    // double and not rounded for display.
    QCOMPARE(Text(WindowStatsTable(data, WholeWindow(data.set1))),
             QString("depth_top_mm,depth_bottom_mm,mean1,min1,max1\n"
                     "0,50,0.6666666666666666,-2,3\n"
                     "50,100,,,\n"));
}

// Nothing here draws, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestAnalyses)
#include "tst_analyses.moc"
