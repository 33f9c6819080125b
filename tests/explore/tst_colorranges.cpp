// The colour ranges of the maps, one rule for the window and the command:
// the user's range wins, a robust range is the exact 2nd to 98th percentile
// of the shown values, a log scale counts positive values only (the shared
// range too) and is refused where there are none, and every range can be
// drawn.

#include "explore/ColorRanges.h"

#include "core/PelorinError.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <limits>

using namespace pelorin;

namespace {

// Years 3, 2, 1; one column per value of `row` repeated down the rows, the
// middle row missing everywhere.
ExploreDataSet Rows(std::vector<double> row) {
    std::vector<DepthSpan> cols;
    for (std::size_t c = 0; c < row.size(); ++c) cols.push_back({c * 10.0, (c + 1) * 10.0});
    std::vector<double> values = row;
    values.insert(values.end(), row.size(), Missing);
    values.insert(values.end(), row.begin(), row.end());
    return ExploreDataSet("x.asg", "K", {3, 2, 1}, cols, values);
}

ViewWindow Whole(const ExploreDataSet& set) { return WholeWindow(set); }

}  // namespace

Q_DECLARE_METATYPE(pelorin::ValueRange)

class TestColorRanges : public QObject {
    Q_OBJECT

private slots:
    void robustRangeIsExact();
    void mapRanges_data();
    void mapRanges();
    void robustRangesOfTheWindow();
    void logWithoutPositiveValuesIsRefused();
    void drawableRanges();
    void typedLimits_data();
    void typedLimits();
    void robustRangeAgainstSort();
    void shownValues();
};

// Percentiles of 0..100 are the percent themselves; between two order
// statistics the value lies on the line between them.
void TestColorRanges::robustRangeIsExact() {
    std::vector<double> values;
    for (int i = 100; i >= 0; --i) values.push_back(i);
    QCOMPARE(RobustRange(values), std::optional<ValueRange>(ValueRange{2, 98}));
    std::vector<double> four{40, 10, 30, 20};  // 2nd at 0.06 of the way, 98th at 2.94
    const auto r = RobustRange(four);
    QVERIFY(r);
    QCOMPARE(r->min, 10.6);
    QCOMPARE(r->max, 39.4);
    std::vector<double> one{7};
    QCOMPARE(RobustRange(one), std::optional<ValueRange>(ValueRange{7, 7}));
    QVERIFY(!RobustRange(std::span<double>()));
    // An outlier far beyond the rest moves the plain range, not the robust one.
    std::vector<double> spiky(99, 1.0);
    spiky.push_back(1e6);
    spiky[0] = 0.0;
    QCOMPARE(RobustRange(spiky), std::optional<ValueRange>(ValueRange{1, 1}));
}

void TestColorRanges::mapRanges_data() {
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("robust");
    QTest::addColumn<bool>("userRange");
    QTest::addColumn<ValueRange>("first");
    QTest::addColumn<ValueRange>("second");

    // Set 1: -5, 2, 8; set 2: 100, 300 (its second column all missing) and
    // -1 .. 0 only in a third column.
    QTest::newRow("each its own") << false << false << false << false << ValueRange{-5, 8} << ValueRange{-1, 300};
    QTest::newRow("shared") << false << true << false << false << ValueRange{-5, 300} << ValueRange{-5, 300};
    QTest::newRow("log: positive values only") << true << false << false << false << ValueRange{2, 8}
                                                << ValueRange{100, 300};
    QTest::newRow("log, shared: positive values only") << true << true << false << false << ValueRange{2, 300}
                                                        << ValueRange{2, 300};
    QTest::newRow("user's range wins over robust and shared") << false << true << true << true << ValueRange{-1, 1}
                                                              << ValueRange{-1, 1};
}

void TestColorRanges::mapRanges() {
    QFETCH(bool, log);
    QFETCH(bool, shared);
    QFETCH(bool, robust);
    QFETCH(bool, userRange);
    QFETCH(ValueRange, first);
    QFETCH(ValueRange, second);
    const ExploreDataSet one = Rows({-5, 2, 8});
    const ExploreDataSet two = Rows({100, 300, -1, 0});
    const ExploreDataSet* sets[] = {&one, &two};
    const ViewWindow windows[] = {Whole(one), Whole(two)};
    ColorSettings s;
    s.log = log;
    s.shared = shared;
    s.robust = robust;
    if (userRange) s.range = ValueRange{-1, 1};
    const auto ranges = MapRanges(s, sets, windows);
    QCOMPARE(ranges.size(), std::size_t{2});
    QCOMPARE(ranges[0], first);
    QCOMPARE(ranges[1], second);
}

// The robust range of what each map shows: its window's values, per set or
// of both; a set of no positive value on a log scale takes the others'.
void TestColorRanges::robustRangesOfTheWindow() {
    const ExploreDataSet one = Rows({-5, 2, 8});
    std::vector<double> fifty;
    for (int i = 1; i <= 50; ++i) fifty.push_back(i);
    const ExploreDataSet two = Rows(fifty);
    const ExploreDataSet* sets[] = {&one, &two};
    // Set 1 shows its first two columns only: -5 and 2 (twice each).
    ViewWindow narrow = Whole(one);
    narrow.bottom = 20;
    const ViewWindow windows[] = {narrow, Whole(two)};
    ColorSettings s;
    s.robust = true;
    auto ranges = MapRanges(s, sets, windows);
    QCOMPARE(ranges[0], (ValueRange{-5, 2}));
    // 1..50 twice: the 2nd percentile lies 0.98 of the way from 1 to 2.
    QCOMPARE(ranges[1].min, 1.98);
    QCOMPARE(ranges[1].max, 49.02);
    s.shared = true;
    ranges = MapRanges(s, sets, windows);
    QCOMPARE(ranges[0], ranges[1]);
    // -5 -5 1 1 2 2 2 2 3 3 ... 50 50: the two -5 lie below the 2nd percentile.
    QCOMPARE(ranges[0], (ValueRange{1, 49}));
}

void TestColorRanges::logWithoutPositiveValuesIsRefused() {
    const ExploreDataSet negative = Rows({-5, -2, 0});
    const ExploreDataSet positive = Rows({4, 16});
    ColorSettings s;
    s.log = true;
    {
        const ExploreDataSet* sets[] = {&negative};
        const ViewWindow windows[] = {Whole(negative)};
        try {
            MapRanges(s, sets, windows);
            QFAIL("a log scale of no positive value was drawn");
        } catch (const PelorinError& e) {
            QCOMPARE(e.kind(), PelorinError::Kind::Refused);
        }
    }
    // With another set that has positive values, the empty one takes theirs.
    const ExploreDataSet* sets[] = {&negative, &positive};
    const ViewWindow windows[] = {Whole(negative), Whole(positive)};
    const auto ranges = MapRanges(s, sets, windows);
    QCOMPARE(ranges[0], (ValueRange{4, 16}));
    QCOMPARE(ranges[1], (ValueRange{4, 16}));
    // A log range the user set must lie above 0.
    s.range = ValueRange{-1, 10};
    QVERIFY_THROWS_EXCEPTION(PelorinError, MapRanges(s, sets, windows));
}

void TestColorRanges::drawableRanges() {
    QCOMPARE(DrawableRange({4, 4}, false), (ValueRange{2, 6}));
    QCOMPARE(DrawableRange({-8, -8}, false), (ValueRange{-12, -4}));
    QCOMPARE(DrawableRange({0, 0}, false), (ValueRange{-0.5, 0.5}));
    QCOMPARE(DrawableRange({4, 4}, true), (ValueRange{2, 8}));
    QCOMPARE(DrawableRange({3, 1}, false), (ValueRange{1, 3}));
    QCOMPARE(DrawableRange({1, 3}, false), (ValueRange{1, 3}));
    QVERIFY(!UndrawableRange({-1e249, 1e249}, "x"));
    const double big = std::numeric_limits<double>::max();
    for (ValueRange r : {ValueRange{-big, big}, ValueRange{0, 1e300}, ValueRange{0, qInf()}, ValueRange{qQNaN(), 1}}) {
        const auto why = UndrawableRange(r, "The colour range");
        QVERIFY(why);
        QVERIFY2(why->starts_with("The colour range (") && why->find("1e+250") != std::string::npos, why->c_str());
    }
}

void TestColorRanges::typedLimits_data() {
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("log");
    QTest::addColumn<QList<double>>("limits");  // low1, high1, low2, high2; NaN: none
    QTest::addColumn<ValueRange>("range1");
    QTest::addColumn<ValueRange>("range2");
    const double none = std::nan("");
    // The data: set 1 holds -2..10 (1..10 above 0), set 2 holds 5..20.
    QTest::newRow("own") << false << false << QList<double>{none, none, none, none} << ValueRange{-2, 10}
                         << ValueRange{5, 20};
    QTest::newRow("shared") << true << false << QList<double>{none, none, none, none} << ValueRange{-2, 20}
                            << ValueRange{-2, 20};
    QTest::newRow("shared, set 1's limits for both")
        << true << false << QList<double>{0, 15, 7, 8} << ValueRange{0, 15} << ValueRange{0, 15};
    QTest::newRow("each its own") << false << false << QList<double>{0, 15, 7, 8} << ValueRange{0, 15}
                                  << ValueRange{7, 8};
    QTest::newRow("only a high") << false << false << QList<double>{none, 4, none, none} << ValueRange{-2, 4}
                                 << ValueRange{5, 20};
    QTest::newRow("a low above the data") << false << false << QList<double>{12, none, none, 4}
                                          << ValueRange{12, 12} << ValueRange{4, 4};
    QTest::newRow("a pair backwards") << false << false << QList<double>{9, 1, none, none} << ValueRange{-2, 10}
                                      << ValueRange{5, 20};
    QTest::newRow("log: no low at or below 0") << false << true << QList<double>{-1, none, 0, none}
                                               << ValueRange{1, 10} << ValueRange{5, 20};
    QTest::newRow("log: a low above 0") << false << true << QList<double>{2, none, none, 30} << ValueRange{2, 10}
                                        << ValueRange{5, 30};
}

void TestColorRanges::typedLimits() {
    QFETCH(bool, shared);
    QFETCH(bool, log);
    QFETCH(QList<double>, limits);
    QFETCH(ValueRange, range1);
    QFETCH(ValueRange, range2);
    ColorSettings s;
    s.shared = shared;
    s.log = log;
    const auto opt = [](double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); };
    s.low = {opt(limits[0]), opt(limits[2])};
    s.high = {opt(limits[1]), opt(limits[3])};
    const ExploreDataSet one = Rows({-2, 1, 10}), two = Rows({5, 20});
    const std::vector<const ExploreDataSet*> sets{&one, &two};
    const std::vector<ViewWindow> windows{Whole(one), Whole(two)};
    const std::vector<ValueRange> got = MapRanges(s, sets, windows);
    QCOMPARE(got.size(), std::size_t(2));
    QCOMPARE(got[0], range1);
    QCOMPARE(got[1], range2);
}

void TestColorRanges::robustRangeAgainstSort() {
    // 1..100: the 2nd percentile lies 0.02 * 99 past the first value.
    std::vector<double> values;
    for (int i = 100; i >= 1; --i) values.push_back(i);
    const auto r = RobustRange(values);
    QVERIFY(r);
    QCOMPARE(r->min, 2.98);
    QCOMPARE(r->max, 98.02);
    // Against a sort on values with repeats and outliers.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(-50, 50);
    std::vector<double> many;
    for (int i = 0; i < 997; ++i) many.push_back(pick(random) / 4.0);
    many[10] = 1e9;
    many[20] = -1e9;
    std::vector<double> sorted = many;
    std::sort(sorted.begin(), sorted.end());
    const auto exact = [&](double p) {
        const double at = p * double(sorted.size() - 1);
        const auto lo = std::size_t(at);
        return sorted[lo] + (at - double(lo)) * (sorted[lo + 1] - sorted[lo]);
    };
    const auto got = RobustRange(many);
    QCOMPARE(got->min, exact(0.02));
    QCOMPARE(got->max, exact(0.98));
}

// The values of the cells a window shows, missing ones left out.
void TestColorRanges::shownValues() {
    const ExploreDataSet set("s.asg", "", {12, 11, 10}, {{0, 50}, {50, 100}}, {1, 2, 3, Missing, 5, 6});
    std::vector<double> got;
    AppendShownValues(set, ViewWindow{12.5, 9.5, 0, 100}, false, got);
    QCOMPARE(got, (std::vector<double>{1, 2, 3, 5, 6}));
    got.clear();
    AppendShownValues(set, ViewWindow{11.2, 9.5, 50, 100}, false, got);
    QCOMPARE(got, (std::vector<double>{6}));
    // A window over the missing cell only has no values and no robust range.
    got.clear();
    AppendShownValues(set, ViewWindow{11.2, 10.8, 50, 100}, false, got);
    QVERIFY(got.empty());
    QVERIFY(!RobustRange(got));
}

QTEST_GUILESS_MAIN(TestColorRanges)
#include "tst_colorranges.moc"
