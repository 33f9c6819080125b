/*
 * Checks the queries over one or two data sets: the value at a point, depth profiles, time series,
 * window statistics, differences and the images painted from the cells. Most of the text checks
 * run a query on the small Fixture() tables, write the result as CSV and compare it with lines
 * that can be read off those tables. The image checks paint into a buffer filled beforehand and
 * turn the pixels back into cells. The statistics index and the sampled pixels are instead held
 * against a slower or fuller computation of the same result, on larger or uneven data. Differences
 * are set 2 minus set 1 throughout.
 */
#include "explore/ExploreQueries.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace pelorin;

namespace {

constexpr double M = Missing;

// Data set 1: years 5..1, three 50 mm columns.
//   year 5:  1    2    3
//   year 4:  4    -    6
//   year 3:  7    8    9
//   year 2: 10   11    -
//   year 1: 13   14   15
// Data set 2: shorter (years 5..3) and only 50..150 mm deep.
//   year 5: -997 1000        (-997 - 2 = -999: a difference, not a missing cell)
//   year 4:    2    3
//   year 3:    -   10
ExploreData Fixture(bool twoSets = true) {
    // Values go row by row, oldest year first. Set 2's first column is set 1's second, so the sets
    // can be matched by depth but not by column index. Without twoSets, set2 stays empty.
    ExploreData data;
    data.set1 = ExploreDataSet("one.asg", "degC", {5, 4, 3, 2, 1}, {{0, 50}, {50, 100}, {100, 150}},
                               {1, 2, 3, 4, M, 6, 7, 8, 9, 10, 11, M, 13, 14, 15});
    if (twoSets)
        data.set2 = ExploreDataSet("two.asg", "degC", {5, 4, 3}, {{50, 100}, {100, 150}}, {-997, 1000, 2, 3, M, 10});
    return data;
}

// The older year comes first, although it is the larger number.
ViewWindow Window(double older, double younger, double top, double bottom) { return {older, younger, top, bottom}; }

QString Text(const std::string& s) { return QString::fromStdString(s); }

// 12 rows of uneven years (a pixel's centre does not fall on a row's year)
// by 5 columns of 10 mm, cell (r, c) holding 10 r + c, every 4th missing;
// the file holds rows 0..9 and columns 1..3 only.
ExploreDataSet Uneven() {
    const std::vector<double> years{120, 117, 113, 112, 105, 99, 98, 90, 83, 82, 75, 70};
    std::vector<DepthSpan> cols;
    for (int c = 0; c < 5; ++c) cols.push_back({10.0 * c, 10.0 * (c + 1)});
    // The missing cells run diagonally: (0, 3), (1, 2), (2, 1), (3, 0), because each row adds 5 to
    // the count and 5 leaves 1 when divided by 4. No row or column is missing as a whole.
    std::vector<double> values;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 5; ++c) values.push_back((r * 5 + c) % 4 == 3 ? M : 10.0 * r + c);
    ExploreDataSet set("uneven.asg", "K", years, cols, values);
    // The arguments are a first index and a count for the rows, then the same for the columns: 10
    // rows from 0, 3 columns from 1.
    set.setHeld(0, 10, 1, 3);
    return set;
}

// An empty list gives no numbers. A part that is not a number becomes 0, which is a valid pixel
// index, so the lists have to be typed with care.
std::vector<int> Ints(const QString& list) {
    std::vector<int> out;
    for (const QString& n : list.split(',', Qt::SkipEmptyParts)) out.push_back(n.toInt());
    return out;
}

}  // namespace

class TestExploreQueries : public QObject {
    Q_OBJECT

private slots:
    void valueAt_data();
    void valueAt();
    void valueOutsideIsAnError_data();
    void valueOutsideIsAnError();
    void valueCsvOneSet();
    void profiles_data();
    void profiles();
    void series_data();
    void series();
    void queryOutsideIsAnError();
    void perSetLines();
    void windowStatistics_data();
    void windowStatistics();
    void statisticsIndexAgrees();
    void differenceExtent();
    void shortestNumbers_data();
    void shortestNumbers();
    void imagePixels_data();
    void imagePixels();
    void differenceImage();
    void sampledPixels_data();
    void sampledPixels();
};

void TestExploreQueries::valueAt_data() {
    QTest::addColumn<double>("year");
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("line");  // the CSV line
    // Depth 0 falls in set 1's column 0 to 50, while set 2 starts at 50. Its value and the
    // difference stay empty, but the commas remain, so each line has six fields.
    QTest::newRow("set 2 has no cell at the top") << 5.0 << 0.0 << "5,0,50,1,,";
    QTest::newRow("2 - 1, warm") << 5.0 << 120.0 << "5,100,150,3,1000,997";
    QTest::newRow("difference of -999 is written") << 5.0 << 60.0 << "5,50,100,2,-997,-999";
    // One missing side empties the difference only; the other set's value 2 is still written.
    QTest::newRow("missing in set 1") << 4.0 << 60.0 << "4,50,100,,2,";
    QTest::newRow("missing in set 2") << 3.0 << 75.0 << "3,50,100,8,,";
    QTest::newRow("2 - 1, cold") << 4.0 << 149.9 << "4,100,150,6,3,-3";
    QTest::newRow("past set 2's rows") << 2.0 << 50.0 << "2,50,100,11,,";
    QTest::newRow("last column's bottom") << 1.0 << 150.0 << "1,100,150,15,,";
    // 3.4 lies in the span 3.5 to 2.5, and the line gives the row's own year 3, not the year asked
    // for. Likewise depth 100 is answered with its column's edges.
    QTest::newRow("year inside the row's span") << 3.4 << 100.0 << "3,100,150,9,10,1";
}

void TestExploreQueries::valueAt() {
    QFETCH(double, year);
    QFETCH(double, depth);
    QFETCH(QString, line);
    const ExploreData data = Fixture();
    const PointValue p = ValueAt(data, year, depth);
    const std::vector<PointValue> lines{p};
    QCOMPARE(Text(ValueCsv(lines, true)), "year_bp,depth_top_mm,depth_bottom_mm,value1,value2,difference\n" + line + "\n");
}

// The messages name the years of the end rows, 5 and 1, yet a point is accepted up to the outer
// edges 5.5 and 0.5. The years 6 and 0 lie beyond those edges.
void TestExploreQueries::valueOutsideIsAnError_data() {
    QTest::addColumn<double>("year");
    QTest::addColumn<double>("depth");
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<QString>("message");
    QTest::newRow("older than the data") << 6.0 << 10.0 << false
                                         << "The point 6,10 lies outside the data's time window (years 5 to 1 BP)";
    QTest::newRow("year 0") << 0.0 << 10.0 << false
                            << "The point 0,10 lies outside the data's time window (years 5 to 1 BP)";
    QTest::newRow("below the data") << 3.0 << 150.5 << false
                                    << "The point 3,150.5 lies outside the data's depth window (0 to 150 mm)";
    QTest::newRow("above the data") << 3.0 << -1.0 << false
                                    << "The point 3,-1 lies outside the data's depth window (0 to 150 mm)";
    // With a window given, the point must lie inside it even if the data has a cell there, and the
    // message no longer says "the data's". Year 5 is a row, but the window starts at 4.
    QTest::newRow("older than the time window") << 5.0 << 10.0 << true
                                                << "The point 5,10 lies outside the time window (years 4 to 2 BP)";
    QTest::newRow("below the depth window") << 3.0 << 120.0 << true
                                            << "The point 3,120 lies outside the depth window (0 to 100 mm)";
}

void TestExploreQueries::valueOutsideIsAnError() {
    QFETCH(double, year);
    QFETCH(double, depth);
    QFETCH(bool, windowed);
    QFETCH(QString, message);
    const ExploreData data = Fixture();
    const std::optional<ViewWindow> window =
        windowed ? std::optional<ViewWindow>(Window(4, 2, 0, 100)) : std::nullopt;
    try {
        ValueAt(data, year, depth, window);
        // Reached only when ValueAt returns without throwing.
        QFAIL("no error");
    } catch (const PelorinError& e) {
        QCOMPARE(Text(e.message()), message);
    }
}

void TestExploreQueries::valueCsvOneSet() {
    const ExploreData data = Fixture(false);
    // Depth 50 belongs to the column 50 to 100, which is missing in year 4, so that line ends in a
    // bare comma. The one-set form has no fields for value2 and difference.
    const std::vector<PointValue> lines{ValueAt(data, 4, 50), ValueAt(data, 1, 0)};
    QCOMPARE(Text(ValueCsv(lines, false)), "year_bp,depth_top_mm,depth_bottom_mm,value1\n4,50,100,\n1,0,50,13\n");
}

void TestExploreQueries::profiles_data() {
    QTest::addColumn<double>("year");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<QString>("csv");
    QTest::newRow("whole depth") << 4.0 << 0.0 << 150.0 << "0,50,4,\n50,100,,2\n100,150,6,3\n";
    // A column that the window covers only in part is listed whole, with its own edges: 60 to 100
    // gives 50 to 100. Touching at an edge is not enough, so the column from 100 is left out.
    QTest::newRow("window from inside a column") << 4.0 << 60.0 << 100.0 << "50,100,,2\n";
    QTest::newRow("window edge on a column top leaves it out") << 4.0 << 50.0 << 100.0 << "50,100,,2\n";
    QTest::newRow("window reaching into the first column") << 4.0 << 49.0 << 100.0 << "0,50,4,\n50,100,,2\n";
    QTest::newRow("a row set 2 does not hold") << 1.0 << 0.0 << 150.0 << "0,50,13,\n50,100,14,\n100,150,15,\n";
}

void TestExploreQueries::profiles() {
    QFETCH(double, year);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(QString, csv);
    const ExploreData data = Fixture();
    const auto lines = ProfileAt(data, year, Window(5.5, 0.5, top, bottom));
    QCOMPARE(Text(ProfileCsv(lines, true)), "depth_top_mm,depth_bottom_mm,value1,value2\n" + csv);
}

void TestExploreQueries::series_data() {
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("older");
    QTest::addColumn<double>("younger");
    QTest::addColumn<QString>("csv");
    // Depth 120 is in the last column. Year 2 is missing in set 1 and beyond set 2's rows, but its
    // line is kept with both values empty, so the series shows the gap.
    QTest::newRow("whole time") << 120.0 << 5.5 << 0.5 << "5,3,1000\n4,6,3\n3,9,10\n2,,\n1,15,\n";
    QTest::newRow("window 4:2") << 120.0 << 4.0 << 2.0 << "4,6,3\n3,9,10\n2,,\n";
    // Rows are chosen by their year, not by overlap as columns are: row 4 spans 4.5 to 3.5 and
    // overlaps this window, but its year lies outside 3.9 to 2.1. Only year 3 remains.
    QTest::newRow("window between rows") << 10.0 << 3.9 << 2.1 << "3,7,\n";
    // Both ends are included, so a window from 3 to 3 still holds the row of year 3.
    QTest::newRow("missing in both") << 75.0 << 3.0 << 3.0 << "3,8,\n";
}

void TestExploreQueries::series() {
    QFETCH(double, depth);
    QFETCH(double, older);
    QFETCH(double, younger);
    QFETCH(QString, csv);
    const ExploreData data = Fixture();
    const auto lines = SeriesAt(data, depth, Window(older, younger, 0, 150));
    QCOMPARE(Text(SeriesCsv(lines, true)), "year_bp,value1,value2\n" + csv);
}

void TestExploreQueries::queryOutsideIsAnError() {
    const ExploreData data = Fixture();
    // The whole window follows the outer edges of the rows, half a year beyond the years 5 and 1.
    const ViewWindow whole = WholeWindow(data.set1);
    QCOMPARE(whole, Window(5.5, 0.5, 0, 150));
    QVERIFY_THROWS_EXCEPTION(PelorinError, ProfileAt(data, 6, whole));
    // Year 5 and, further down, depth 120 are in the data but outside the window given, and that
    // alone is an error. Year 6 and depth 151 are outside the data itself.
    QVERIFY_THROWS_EXCEPTION(PelorinError, ProfileAt(data, 5, Window(4, 1, 0, 150)));
    QVERIFY_THROWS_EXCEPTION(PelorinError, SeriesAt(data, 151, whole));
    QVERIFY_THROWS_EXCEPTION(PelorinError, SeriesAt(data, 120, Window(5, 1, 0, 100)));
}

void TestExploreQueries::perSetLines() {
    const ExploreData data = Fixture();
    // Set 2 on its own depths: its profile has its own two columns.
    const auto profile = ProfileOf(*data.set2, 4, WholeWindow(*data.set2));
    QCOMPARE(Text(ProfileCsv(profile, false)), "depth_top_mm,depth_bottom_mm,value1\n50,100,2\n100,150,3\n");
    // Set 1's window reaches down to year 0.5, but the series ends at year 3 with set 2's last
    // row. Depth 100 is the top of set 2's second column.
    const auto series = SeriesOf(*data.set2, 100, WholeWindow(data.set1));
    QCOMPARE(Text(SeriesCsv(series, false)), "year_bp,value1\n5,1000\n4,3\n3,10\n");
    // For a single set, a year or depth the set does not hold gives an empty result, where
    // ProfileAt and SeriesAt throw. Year 2 is past set 2's last edge at 2.5, and depth 10 is above
    // its top at 50.
    QVERIFY(ProfileOf(*data.set2, 2, WholeWindow(data.set1)).empty());
    QVERIFY(SeriesOf(*data.set2, 10, WholeWindow(data.set1)).empty());
}

void TestExploreQueries::windowStatistics_data() {
    QTest::addColumn<double>("older");
    QTest::addColumn<double>("younger");
    QTest::addColumn<QString>("stats");  // per column: count mean min max
    QTest::newRow("whole") << 5.5 << 0.5 << "5 7 1 13; 4 8.75 2 14; 4 8.25 3 15";
    // The window takes the rows of years 4 and 3. The middle column has only the 8 of year 3, so
    // its count is 1 and its mean, minimum and maximum are all 8.
    QTest::newRow("4:3") << 4.0 << 3.0 << "2 5.5 4 7; 1 8 8 8; 2 7.5 6 9";
    QTest::newRow("a gap where a column has no value") << 4.0 << 4.0 << "1 4 4 4; 0 - - -; 1 6 6 6";
}

void TestExploreQueries::windowStatistics() {
    QFETCH(double, older);
    QFETCH(double, younger);
    QFETCH(QString, stats);
    const ExploreData data = Fixture();
    QStringList got;
    for (const WindowStat& s : WindowStatistics(data.set1, Window(older, younger, 0, 150))) {
        // A column without values keeps its place with count 0 and Missing in the other three
        // fields, shown here as dashes.
        auto t = [](double v) { return v == Missing ? QString("-") : QString::number(v); };
        got << QString("%1 %2 %3 %4").arg(s.count).arg(t(s.mean), t(s.min), t(s.max));
    }
    QCOMPARE(got.join("; "), stats);
}

// The block index gives the direct statistics for windows that start and end
// inside blocks, on block edges, within one block and over all rows, with
// missing cells in runs and values of mixed sizes.
void TestExploreQueries::statisticsIndexAgrees() {
    // The 37 rows after five full blocks let windows end past the last full block.
    const std::int64_t rows = 5 * WindowStatsIndex::kRowsPerBlock + 37, cols = 7;
    std::vector<double> years(static_cast<std::size_t>(rows)), values;
    // Years fall by one from rows to 1, so row r has the year rows - r and reaches half a year
    // either side.
    for (std::int64_t r = 0; r < rows; ++r) years[static_cast<std::size_t>(r)] = static_cast<double>(rows - r);
    std::vector<DepthSpan> spans;
    for (std::int64_t c = 0; c < cols; ++c) spans.push_back({c * 10.0, c * 10.0 + 10});
    std::uint64_t x = 88172645463325252ull;  // xorshift: the same data every run
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < cols; ++c) {
            // Each shift works on the result of the one before, so the order matters. The start
            // value must not be zero, since xorshift would then give zeros for good.
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            // Column 3 has no value in its first 2000 rows, so a window such as rows 5 to 17 must
            // give count 0 there. The other columns lose about one cell in eleven.
            const bool missing = c == 3 ? r < 2000 : x % 11 == 0;
            // Dividing by 7 gives values that are not exact in binary, so the sums round and
            // depend on the order of adding. Column 5 does the same at a far larger scale.
            values.push_back(missing ? Missing : static_cast<double>(x % 100000) / 7.0 * (c == 5 ? 1e12 : 1.0));
        }
    const ExploreDataSet set("s", "u", years, spans, values);
    const WindowStatsIndex index(set);
    // The older edge of row 0. Row first starts at top - first, and row end - 1 stops at top -
    // end, so each pair below is a half-open range: {5, 17} covers the twelve rows 5 to 16.
    const double top = static_cast<double>(rows) + 0.5;
    const std::int64_t b = WindowStatsIndex::kRowsPerBlock;
    const std::pair<std::int64_t, std::int64_t> windows[] = {
        {0, rows}, {0, b}, {b, 3 * b}, {5, 17}, {100, 4 * b + 3}, {b - 1, b + 1}, {rows - 40, rows}, {2 * b + 9, 5 * b + 30}};
    for (const auto& [first, end] : windows) {
        // Depths 5 and 65 lie inside the first and last of the seven columns, so both computations
        // must also agree on columns covered in part.
        const ViewWindow w{top - static_cast<double>(first), top - static_cast<double>(end), 5, 65};
        const auto direct = WindowStatistics(set, w);
        const auto kept = index.statistics(w);
        // Must hold before the loop, which uses one index for both lists.
        QCOMPARE(kept.size(), direct.size());
        for (std::size_t k = 0; k < direct.size(); ++k) {
            const QByteArray where = QByteArray::number(first) + ".." + QByteArray::number(end) + " column " +
                                     QByteArray::number(static_cast<qulonglong>(k));
            QVERIFY2(kept[k].depth == direct[k].depth, where);
            QVERIFY2(kept[k].count == direct[k].count, where);
            // Minimum and maximum do not depend on the order in which the cells are read, so they
            // must match exactly. The mean may differ in its last bits when sums are gathered by
            // block, so it gets a small relative tolerance.
            QVERIFY2(kept[k].min == direct[k].min && kept[k].max == direct[k].max, where);
            QVERIFY2(std::fabs(kept[k].mean - direct[k].mean) <= 4 * std::numeric_limits<double>::epsilon() *
                                                                     std::fabs(direct[k].mean),
                     where + ": " + QByteArray::number(kept[k].mean, 'g', 17) + " against " +
                         QByteArray::number(direct[k].mean, 'g', 17));
        }
    }
}

void TestExploreQueries::differenceExtent() {
    const auto extent = DifferenceExtent(Fixture());
    QVERIFY(extent);
    // Four cells have a value in both sets: -997 - 2 = -999, 1000 - 3 = 997, 3 - 6 = -3 and 10 - 9
    // = 1. The lowest equals the missing mark and must still count.
    QCOMPARE(*extent, (ValueRange{-999, 997}));
    QVERIFY(!DifferenceExtent(Fixture(false)));
    QCOMPARE(Difference(1, 3), std::optional<double>(2));
    // The optional tells a real difference of -999 from a missing one, which the number alone
    // could not.
    QCOMPARE(Difference(1000, 1), std::optional<double>(-999));
    QVERIFY(!Difference(Missing, 3));
    QVERIFY(!Difference(3, Missing));
}

// The text is the shortest that reads back as the same double. 0.1 + 0.2 is not the double nearest
// to 0.3, so it needs all its 17 digits.
void TestExploreQueries::shortestNumbers_data() {
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 5.0 << "5";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("large") << 1e21 << "1e+21";
    // Fixed notation up to an exponent of 15, as years and values read best.
    QTest::newRow("small") << 2.5e-7 << "0.00000025";
    QTest::newRow("year 100,000") << 100000.0 << "100000";
    QTest::newRow("tiny") << 2.5e-17 << "2.5e-17";
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("missing is empty") << -999.0 << "";
    QTest::newRow("near missing") << -999.5 << "-999.5";
    QTest::newRow("many digits") << 12345.678901234567 << "12345.678901234567";
}

void TestExploreQueries::shortestNumbers() {
    QFETCH(double, v);
    QFETCH(QString, text);
    std::string s;
    // The text is added to the end of s, and Missing adds nothing, which is why the reading back
    // is skipped for an empty string.
    AppendNumber(s, v);
    QCOMPARE(Text(s), text);
    // The program's own reader gives the same double back.
    if (!s.empty()) QCOMPARE(ParseRealToken(s), std::optional<double>(v));
}

void TestExploreQueries::imagePixels_data() {
    QTest::addColumn<ViewWindow>("window");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("cells");  // per pixel row: the value shown, '.' outside, 'm' missing
    const ViewWindow whole = Window(5.5, 0.5, 0, 150);
    // Time runs from left to right, oldest first, and depth runs downwards, so a pixel row shows
    // one column of the Fixture() table. Each pixel is one year by 50 mm, with its centre on a
    // row's year.
    QTest::newRow("one pixel per cell") << whole << 5 << 3 << "1 4 7 10 13|2 m 8 11 14|3 6 9 m 15";
    QTest::newRow("two pixels per cell") << whole << 10 << 6
                                         << "1 1 4 4 7 7 10 10 13 13|1 1 4 4 7 7 10 10 13 13|"
                                            "2 2 m m 8 8 11 11 14 14|2 2 m m 8 8 11 11 14 14|"
                                            "3 3 6 6 9 9 m m 15 15|3 3 6 6 9 9 m m 15 15";
    // Pixel centres at years 4.25 and 1.75, depth 75.
    QTest::newRow("more cells than pixels: nearest centre") << whole << 2 << 1 << "m 11";
    // The pixel centres are at years 7, 6, 5, 4 and depths 125, 175. Only the last two years and
    // the first depth meet the data, which gives 3 and 6.
    QTest::newRow("window beyond the data") << Window(7.5, 3.5, 100, 200) << 4 << 2 << ". . 3 6|. . . .";
}

void TestExploreQueries::imagePixels() {
    QFETCH(ViewWindow, window);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, cells);
    const ExploreData data = Fixture();
    // Grey over 0..255: a value v paints level 255 - v, so the pixel names its cell.
    const ColorMap map = ColorMap::Continuous(ColorMapKind::Grey, {0, 255}).setMissingColor(0xFFFF0000);
    // The start value betrays a pixel that was never painted: its low byte is 0x78 = 120, which
    // would read as 255 - 120 = 135, a value no cell has.
    std::vector<Argb> image(static_cast<std::size_t>(width * height), 0x12345678);
    FillImage(data.set1, map, window, width, height, image, 0);
    QStringList lines;
    for (int y = 0; y < height; ++y) {
        QStringList line;
        for (int x = 0; x < width; ++x) {
            const Argb c = image[static_cast<std::size_t>(y * width + x)];
            // Outside and missing have to be tested first, since both have a low byte of 0 and
            // would read as 255. For a cell, 7 paints level 248, and 255 - 248 gives 7 back.
            line << (c == 0 ? QString(".") : c == 0xFFFF0000 ? QString("m") : QString::number(255 - (c & 0xFF)));
        }
        lines << line.join(' ');
    }
    QCOMPARE(lines.join('|'), cells);
}

void TestExploreQueries::differenceImage() {
    const ExploreData data = Fixture();
    const ColorMap map = ColorMap::Continuous(ColorMapKind::Diverging, SymmetricRange(*DifferenceExtent(data)));
    std::vector<Argb> image(15);
    FillDifferenceImage(data, map, WholeWindow(data.set1), 5, 3, image);
    // x counts the years from 5 downwards and y the columns of set 1, so at(3, 2) is year 2 at 100
    // to 150 mm.
    auto at = [&](int x, int y) { return image[static_cast<std::size_t>(y * 5 + x)]; };
    const Argb missing = map.missingColor();
    QCOMPARE(at(0, 0), map.outsideColor());    // set 2 has no top column: outside it, not missing
    QCOMPARE(at(0, 1), map.colorOfNumber(-999));  // -997 - 2: a number, cold
    // The comparison above would also pass if the map gave -999 its missing colour; this one rules
    // that out.
    QVERIFY(at(0, 1) != missing);
    QCOMPARE(at(0, 2), map.colorOfNumber(997));   // warm
    QCOMPARE(at(1, 1), missing);               // set 1 missing
    QCOMPARE(at(1, 2), map.colorOfNumber(-3));
    QCOMPARE(at(2, 1), missing);               // set 2 missing
    QCOMPARE(at(2, 2), map.colorOfNumber(1));
    QCOMPARE(at(3, 2), map.outsideColor());    // beyond set 2's rows
    // Warm means more red than blue, read from bits 16 to 23 and 0 to 7. Even the small
    // differences 1 and -3 must fall on the right side.
    auto warm = [](Argb c) { return ((c >> 16) & 0xFF) > (c & 0xFF); };
    QVERIFY(warm(at(0, 2)) && warm(at(2, 2)));
    QVERIFY(!warm(at(0, 1)) && !warm(at(1, 2)));
}

// Picking some pixels of a map's image gives the pixels of the whole image
// there, and the cells those pixels name are all they need: a data set
// keeping only those cells fills the same picks. The windows end inside
// rows and columns, on their edges, on one row, and beyond the data.
void TestExploreQueries::sampledPixels_data() {
    QTest::addColumn<ViewWindow>("window");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("xs");
    QTest::addColumn<QString>("ys");
    QTest::addColumn<int>("rows");  // rows the picks name
    QTest::addColumn<int>("cols");  // columns from the first to the last named
    // Uneven years: twelve even pixels over twelve rows miss the row of 117.
    QTest::newRow("whole, twelve pixels, every pixel")
        << Window(121.5, 67.5, 0, 50) << 12 << 5 << "0,1,2,3,4,5,6,7,8,9,10,11" << "0,1,2,3,4" << 11 << 5;
    // The picks have their centres at 119.25, 105.75, 92.25 and 78.75, in the rows of 120, 105, 90
    // and 82. Pixel rows 0 and 4 name only two columns, but the count includes those between them.
    QTest::newRow("whole, every third pixel") << Window(121.5, 67.5, 0, 50) << 12 << 5 << "0,3,6,9" << "0,4" << 4 << 5;
    QTest::newRow("picks repeated, out of order")
        << Window(121.5, 67.5, 0, 50) << 12 << 5 << "7,7,2,2,11" << "3,3,1" << 3 << 3;
    QTest::newRow("window inside rows and columns")
        << Window(114, 84, 13, 37) << 60 << 24 << "0,9,19,29,39,49,59" << "0,11,23" << 7 << 3;
    // Three pixels of 18 years each put the first centre at 112.5, exactly on the edge between 113
    // and 112, which goes to the younger row. The depth centres 12.5 and 37.5 name columns 1 and
    // 3.
    QTest::newRow("window on the oldest and youngest edges")
        << Window(121.5, 67.5, 0, 50) << 3 << 2 << "0,2" << "0,1" << 2 << 3;
    // The window has no length in time, so its one centre is the year 112 itself and must still
    // find that row.
    QTest::newRow("window of one row") << Window(112, 112, 20, 30) << 1 << 1 << "0" << "0" << 1 << 1;
    QTest::newRow("window beyond the data")
        << Window(140, 50, -20, 70) << 9 << 9 << "0,1,2,3,4,5,6,7,8" << "0,2,4,6,8" << 5 << 5;
    // No pick meets a cell, so the region has no rows and no columns, and the data set built from
    // it keeps no values.
    QTest::newRow("window wholly outside") << Window(200, 150, 0, 50) << 4 << 2 << "0,3" << "0,1" << 0 << 0;
    QTest::newRow("more cells than pixels") << Window(121.5, 67.5, 0, 50) << 3 << 2 << "0,1,2" << "1" << 3 << 1;
}

void TestExploreQueries::sampledPixels() {
    QFETCH(ViewWindow, window);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, xs);
    QFETCH(QString, ys);
    QFETCH(int, rows);
    QFETCH(int, cols);
    const ExploreDataSet set = Uneven();
    const ColorMap map = ColorMap::Continuous(ColorMapKind::Viridis, {0, 120}).setMissingColor(0xFFFF0000);
    const std::vector<int> px = Ints(xs), py = Ints(ys);
    std::vector<Argb> whole(static_cast<std::size_t>(width * height), 0x12345678);
    FillImage(set, map, window, width, height, whole, 0x01020304);
    // The picks are laid out with one line for each entry of py and one pixel for each entry of
    // px, repeats included. FillImagePixels must write in this same order.
    std::vector<Argb> picked;
    for (int y : py)
        for (int x : px) picked.push_back(whole[static_cast<std::size_t>(y * width + x)]);

    std::vector<Argb> sampled(picked.size(), 0x12345678);
    FillImagePixels(set, map, window, width, height, px, py, sampled, 0x01020304);
    QCOMPARE(sampled, picked);

    const CellRegion region = CellsOfPixels(set, window, width, height, px, py);
    QCOMPARE(int(region.rows.size()), rows);
    QCOMPARE(int(region.colCount), cols);
    // The rows come in rising order whatever the order of the picks. Repeated picks must not
    // repeat a row, which the count above checks: 7, 7, 2, 2, 11 gives 3.
    QVERIFY(std::is_sorted(region.rows.begin(), region.rows.end()));
    ExploreDataSet::KeptCells kept;
    kept.rows = region.rows;
    kept.firstCol = region.firstCol;
    kept.colCount = region.colCount;
    // Kept values go row by row over the listed rows, with colCount cells for each, including
    // columns between the picks that no pixel named.
    for (std::int64_t r : region.rows)
        for (std::int64_t c = region.firstCol; c < region.firstCol + region.colCount; ++c) kept.values.push_back(set.at(r, c));
    // The full years and columns are passed along with the kept cells, so a pixel still finds the
    // same row and column numbers as in the whole set.
    ExploreDataSet part(set.fileName(), set.units(), set.years(), set.columns(), std::move(kept));
    // Uneven() marks only some rows and columns as held, and the constructor call is not told of
    // this. Both sets need the same held area before their pixels can be compared.
    part.setHeldAs(set);
    std::vector<Argb> fromPart(picked.size(), 0x12345678);
    FillImagePixels(part, map, window, width, height, px, py, fromPart, 0x01020304);
    QCOMPARE(fromPart, picked);
}

QTEST_GUILESS_MAIN(TestExploreQueries)
#include "tst_explorequeries.moc"
