/*
 * Checks how ExploreDataSet maps a year to a row and a depth to a column, what value range it
 * reports, which shapes its constructor refuses, and how FileNameOf cuts a path. Table-driven
 * checks come in pairs: a _data() function fills the table, then the function of the same name
 * runs once per table row and fetches the columns by the names given there. Rows run from the
 * oldest year to the youngest, and columns from the top down. Each check builds its own data set,
 * so no state passes from one to the next.
 */
#include "explore/ExploreModel.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <optional>
#include <vector>

using namespace pelorin;

namespace {

std::vector<DepthSpan> Columns(std::initializer_list<DepthSpan> c) { return c; }

// With no values given, the cells are filled with zeros, one for each year and column, so that
// lookup tests need only the axes. The fill reads both sizes before the vectors are moved from.
ExploreDataSet Set(std::vector<double> years, std::vector<DepthSpan> cols, std::vector<double> values = {}) {
    if (values.empty()) values.assign(years.size() * cols.size(), 0.0);
    return ExploreDataSet("a.asg", "mm", std::move(years), std::move(cols), std::move(values));
}

// -1 stands for "no row" / "no column" in the tables.
std::int64_t Or(std::optional<std::int64_t> v) { return v ? *v : -1; }

}  // namespace

class TestExploreModel : public QObject {
    Q_OBJECT

private slots:
    void rowOfYear_data();
    void rowOfYear();
    void yearSpans();
    void colOfDepth_data();
    void colOfDepth();
    void rangeLeavesMissingOut();
    void refusesBrokenShapes_data();
    void refusesBrokenShapes();
    void fileNameOfPath_data();
    void fileNameOfPath();
};

void TestExploreModel::rowOfYear_data() {
    QTest::addColumn<std::vector<double>>("years");
    QTest::addColumn<double>("year");
    QTest::addColumn<qint64>("row");
    const std::vector<double> yearly{5, 4, 3, 2, 1};
    // A yearly row covers half a year either side; the older edge belongs to
    // it, the younger one to the next row, the youngest row keeps both.
    QTest::newRow("oldest") << yearly << 5.0 << qint64{0};
    QTest::newRow("oldest's older edge") << yearly << 5.5 << qint64{0};
    QTest::newRow("beyond the oldest") << yearly << 5.51 << qint64{-1};
    QTest::newRow("edge between 4 and 3 goes to 3") << yearly << 3.5 << qint64{2};
    QTest::newRow("just older than the edge") << yearly << 3.5000001 << qint64{1};
    QTest::newRow("youngest") << yearly << 1.0 << qint64{4};
    QTest::newRow("youngest's younger edge") << yearly << 0.5 << qint64{4};
    QTest::newRow("year 0 lies beyond") << yearly << 0.0 << qint64{-1};
    // NaN compares false with every number, so a search built on comparisons alone could end on
    // some row; the lookup has to answer "no row".
    QTest::newRow("nan") << yearly << qQNaN() << qint64{-1};
    // Uneven steps: edges halfway between the rows' years, the end rows as
    // wide again beyond their year as towards their neighbour.
    const std::vector<double> uneven{100, 90, 70, 60};
    // The first step is 100 - 90 = 10, so the oldest row reaches 5 years beyond 100, to 105. At
    // the other end 70 - 60 = 10 puts the last edge at 55.
    QTest::newRow("uneven: older end") << uneven << 105.0 << qint64{0};
    QTest::newRow("uneven: past older end") << uneven << 105.5 << qint64{-1};
    QTest::newRow("uneven: edge 95 goes younger") << uneven << 95.0 << qint64{1};
    QTest::newRow("uneven: 81") << uneven << 81.0 << qint64{1};
    QTest::newRow("uneven: edge 80") << uneven << 80.0 << qint64{2};
    QTest::newRow("uneven: 66") << uneven << 66.0 << qint64{2};
    QTest::newRow("uneven: younger end") << uneven << 55.0 << qint64{3};
    QTest::newRow("uneven: past younger end") << uneven << 54.9 << qint64{-1};
    // A single row has no neighbour to take a width from, so half a year is used on each side: 7.5
    // to 6.5, both edges included.
    QTest::newRow("one row holds half a year either side") << std::vector<double>{7} << 7.5 << qint64{0};
    QTest::newRow("one row, younger edge") << std::vector<double>{7} << 6.5 << qint64{0};
    QTest::newRow("one row, beyond") << std::vector<double>{7} << 6.4 << qint64{-1};
}

void TestExploreModel::rowOfYear() {
    QFETCH(std::vector<double>, years);
    QFETCH(double, year);
    QFETCH(qint64, row);
    const ExploreDataSet set = Set(years, Columns({{0, 50}}));
    QCOMPARE(Or(set.rowOfYear(year)), row);
}

// The same uneven years seen as spans: (100 + 90) / 2 = 95, then 80 and 65. Each row's younger
// edge is the next row's older edge, so no year between 105 and 55 falls between two rows.
void TestExploreModel::yearSpans() {
    const ExploreDataSet set = Set({100, 90, 70, 60}, Columns({{0, 50}}));
    QCOMPARE(set.yearSpanOf(0), (YearSpan{105, 95}));
    QCOMPARE(set.yearSpanOf(1), (YearSpan{95, 80}));
    QCOMPARE(set.yearSpanOf(2), (YearSpan{80, 65}));
    QCOMPARE(set.yearSpanOf(3), (YearSpan{65, 55}));
    QCOMPARE(set.timeExtent(), (YearSpan{105, 55}));
}

// A column holds its top but not its bottom, which belongs to the column below; only the last
// column keeps its bottom as well.
void TestExploreModel::colOfDepth_data() {
    QTest::addColumn<std::vector<DepthSpan>>("cols");
    QTest::addColumn<double>("depth");
    QTest::addColumn<qint64>("col");
    const auto even = Columns({{0, 50}, {50, 100}, {100, 150}});
    QTest::newRow("top of the first") << even << 0.0 << qint64{0};
    QTest::newRow("inside the first") << even << 49.999 << qint64{0};
    QTest::newRow("edge belongs below") << even << 50.0 << qint64{1};
    QTest::newRow("last column's bottom belongs to it") << even << 150.0 << qint64{2};
    QTest::newRow("below the last") << even << 150.001 << qint64{-1};
    QTest::newRow("above the first") << even << -0.001 << qint64{-1};
    QTest::newRow("nan") << even << qQNaN() << qint64{-1};
    // Columns need not start at 0, be equally thick or touch. Here 310 to 400 belongs to no
    // column, so an index worked out from one fixed thickness would be wrong.
    const auto gapped = Columns({{250, 300}, {300, 310}, {400, 450}});
    QTest::newRow("above a band that starts deeper") << gapped << 100.0 << qint64{-1};
    QTest::newRow("thin column") << gapped << 305.0 << qint64{1};
    QTest::newRow("in a gap") << gapped << 350.0 << qint64{-1};
    QTest::newRow("top after a gap") << gapped << 400.0 << qint64{2};
    QTest::newRow("gapped last bottom") << gapped << 450.0 << qint64{2};
}

void TestExploreModel::colOfDepth() {
    QFETCH(std::vector<DepthSpan>, cols);
    QFETCH(double, depth);
    QFETCH(qint64, col);
    const ExploreDataSet set = Set({3, 2, 1}, cols);
    QCOMPARE(Or(set.colOfDepth(depth)), col);
}

// Values are laid out row by row: year 2 holds -999 and 3.25, year 1 holds -999.5 and -998. The
// smallest value lies below the missing mark, so leaving out everything up to -999 would lose it.
void TestExploreModel::rangeLeavesMissingOut() {
    // -999.5 and -998 are values; only -999 exactly is missing.
    const ExploreDataSet set = Set({2, 1}, Columns({{0, 1}, {1, 2}}), {-999, 3.25, -999.5, -998});
    QCOMPARE(set.minValue(), std::optional<double>(-999.5));
    QCOMPARE(set.maxValue(), std::optional<double>(3.25));
    QCOMPARE(set.at(1, 0), -999.5);
    // With every cell missing there is no range at all, rather than one from -999 to -999.
    const ExploreDataSet none = Set({2, 1}, Columns({{0, 1}}), {-999, -999});
    QVERIFY(!none.minValue());
    QVERIFY(!none.maxValue());
}

void TestExploreModel::refusesBrokenShapes_data() {
    QTest::addColumn<std::vector<double>>("years");
    QTest::addColumn<std::vector<DepthSpan>>("cols");
    // The number of values to pass. Apart from the first row, it equals years times columns, so
    // the named fault is the only reason to refuse.
    QTest::addColumn<int>("values");
    QTest::newRow("too few values") << std::vector<double>{2, 1} << Columns({{0, 1}, {1, 2}}) << 3;
    QTest::newRow("years rising") << std::vector<double>{1, 2} << Columns({{0, 1}}) << 2;
    QTest::newRow("a year twice") << std::vector<double>{2, 2} << Columns({{0, 1}}) << 2;
    QTest::newRow("columns overlap") << std::vector<double>{1} << Columns({{0, 10}, {5, 15}}) << 2;
    QTest::newRow("empty column") << std::vector<double>{1} << Columns({{5, 5}}) << 1;
    QTest::newRow("infinite year") << std::vector<double>{qInf()} << Columns({{0, 1}}) << 1;
}

void TestExploreModel::refusesBrokenShapes() {
    QFETCH(std::vector<double>, years);
    QFETCH(std::vector<DepthSpan>, cols);
    QFETCH(int, values);
    // Only a PelorinError passes; another exception type fails the check.
    QVERIFY_THROWS_EXCEPTION(PelorinError, ExploreDataSet("x", "", years, cols, std::vector<double>(values, 1.0)));
}

void TestExploreModel::fileNameOfPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("folders") << "/data/run 1/a.asg" << "a.asg";
    QTest::newRow("bare") << "a.asg" << "a.asg";
    // The backslash counts as a separator on every platform, not just on Windows.
    QTest::newRow("backslash") << "C:\\data\\b.asg" << "b.asg";
}

void TestExploreModel::fileNameOfPath() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(FileNameOf(path.toStdString())), name);
}

// No GUI is needed to run these checks. The moc include has to follow because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestExploreModel)
#include "tst_exploremodel.moc"
