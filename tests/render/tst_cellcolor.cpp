/*
 * Checks which colour a cell value gets, through the plain functions ClassColor and GreyColor and
 * through a CellColorRule built from the same numbers, so the two ways must agree. Class tests
 * fetch a legend by name, whose colours name their classes, and compare the colour that comes
 * back. Grey tests give a range and a value. The last test builds the rule from a ProgramState and
 * changes that state between calls to see which fields decide.
 */
#include "render/CellColor.h"

#include <QTest>

#include <memory>

using namespace pelorin;

namespace {

struct Bounds {
    double low, high;
};

// Class i gets the colour 0x11 * i, so a colour names its class.
Color ClassKleur(int i) { return 0x11 * i; }

// Slot 0 stays zeroed because classes count from 1: the first pair goes to legend[1]. The list may
// hold at most MaxLegend pairs, or the writes would run past the array.
std::array<ColorRec, MaxLegend + 1> MakeLegend(std::initializer_list<Bounds> bounds) {
    std::array<ColorRec, MaxLegend + 1> legend{};
    int i = 1;
    for (const Bounds& b : bounds) {
        legend[i].Low = b.low;
        legend[i].High = b.high;
        legend[i].Kleur = ClassKleur(i);
        ++i;
    }
    return legend;
}

// The class count goes out through n. A name that matches none of the tests below falls through to
// the unordered legend at the end; the rows call it "unordered".
std::array<ColorRec, MaxLegend + 1> NamedLegend(const QString& name, int& n) {
    if (name == "contiguous") {
        n = 3;
        return MakeLegend({{0, 10}, {10, 20}, {20, 30}});
    }
    if (name == "gap") {
        n = 3;
        return MakeLegend({{0, 10}, {15, 20}, {20, 30}});
    }
    if (name == "overlap") {
        n = 3;
        return MakeLegend({{0, 10}, {10, 25}, {20, 30}});
    }
    if (name == "one") {
        n = 1;
        return MakeLegend({{0, 10}});
    }
    // Class 1 above the others: its own rules still apply, the last class's
    // rule last of all.
    n = 3;
    return MakeLegend({{50, 60}, {0, 10}, {10, 20}});
}

}  // namespace

class TestCellColor : public QObject {
    Q_OBJECT
private slots:
    // A class owns the values above its Low up to and including its High, so with 0 to 10 and 10
    // to 20 the value 10 belongs to class 1. Two end rules come on top: at or below class 1's Low
    // gives class 1, above the last High gives the last class.
    void classMembership_data() {
        QTest::addColumn<QString>("legend");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expectedClass");

        QTest::newRow("value equal to High takes the class") << "contiguous" << 20.0 << 2;
        QTest::newRow("Low of class 2 falls to class 1") << "contiguous" << 10.0 << 1;
        QTest::newRow("just above Low of class 2") << "contiguous" << 10.000001 << 2;
        QTest::newRow("inside the last class") << "contiguous" << 25.0 << 3;
        QTest::newRow("High of the last class") << "contiguous" << 30.0 << 3;
        QTest::newRow("above every class") << "contiguous" << 1e6 << 3;
        QTest::newRow("below every class") << "contiguous" << -5.0 << 1;
        QTest::newRow("-999.5 is an ordinary value") << "contiguous" << -999.5 << 1;
        // 12 is above class 1's High of 10 but not above class 2's Low of 15, so no class holds it
        // and class 1 is the fallback.
        QTest::newRow("in a gap") << "gap" << 12.0 << 1;
        QTest::newRow("overlap: higher class wins") << "overlap" << 22.0 << 3;
        QTest::newRow("overlap: lower class outside it") << "overlap" << 12.0 << 2;
        QTest::newRow("one class: above") << "one" << 50.0 << 1;
        QTest::newRow("one class: below") << "one" << -50.0 << 1;
        QTest::newRow("class 1's Low overrides class 2") << "unordered" << 5.0 << 1;
        // 40 is below class 1's Low of 50 and also above the last High of 20; the rule applied
        // last decides.
        QTest::newRow("last High overrides class 1's Low") << "unordered" << 40.0 << 3;
    }
    void classMembership() {
        QFETCH(QString, legend);
        QFETCH(double, value);
        QFETCH(int, expectedClass);
        int n = 0;
        const auto classes = NamedLegend(legend, n);
        QCOMPARE(ClassColor(value, classes.data(), n), ClassKleur(expectedClass));
        QCOMPARE(CellColorRule::Classes(classes.data(), n)(value), ClassKleur(expectedClass));
    }

    void missingValueInBothModes() {
        int n = 0;
        const auto classes = NamedLegend("contiguous", n);
        QCOMPARE(CellColorRule::Classes(classes.data(), n)(Missing), clMissing);
        // Never clamped into the grey range, even when it lies far below it.
        QCOMPARE(CellColorRule::Grey(0, 10)(Missing), clMissing);
        // Here the missing value lies just above the range, so clamping would turn it black.
        QCOMPARE(CellColorRule::Grey(-2000, -1000)(Missing), clMissing);
    }

    void noClassesReadYet() {
        auto classes = MakeLegend({{0, 10}});
        // Without a legend read, every value takes class 1 rather than
        // reading outside the classes.
        QCOMPARE(ClassColor(5.0, classes.data(), 0), ClassKleur(1));
        QCOMPARE(CellColorRule::Classes(classes.data(), 0)(50.0), ClassKleur(1));
    }

    // The level is 255 * (max - value) / (max - min), rounded half to even; multiplying it by
    // 65793 (0x010101) puts it in the three colour bytes. On 0 to 10, value 1 gives 229.5 and so
    // 230, value 3 gives 178.5 and so 178.
    void greyLevels_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<Color>("expected");

        QTest::newRow("at min: white") << 0.0 << 10.0 << 0.0 << Color(0xFFFFFF);
        QTest::newRow("below min: white") << 0.0 << 10.0 << -3.0 << Color(0xFFFFFF);
        QTest::newRow("at max: black") << 0.0 << 10.0 << 10.0 << Color(0x000000);
        QTest::newRow("above max: black") << 0.0 << 10.0 << 99.0 << Color(0x000000);
        QTest::newRow("halfway: 127.5 rounds to 128") << 0.0 << 10.0 << 5.0 << Color(0x808080);
        QTest::newRow("229.5 rounds up to even") << 0.0 << 10.0 << 1.0 << Color(230 * 65793);
        QTest::newRow("178.5 rounds down to even") << 0.0 << 10.0 << 3.0 << Color(178 * 65793);
        QTest::newRow("quarter") << 0.0 << 10.0 << 2.5 << Color(191 * 65793);
        QTest::newRow("negative range") << -20.0 << -10.0 << -15.0 << Color(0x808080);
        QTest::newRow("empty range, below") << 0.0 << 0.0 << -1.0 << Color(0xFFFFFF);
        QTest::newRow("empty range, the value") << 0.0 << 0.0 << 0.0 << Color(0xFFFFFF);
        // 7 is above max, which means black in a range with some width; a range of zero width
        // gives white on both sides.
        QTest::newRow("empty range, above") << 5.0 << 5.0 << 7.0 << Color(0xFFFFFF);
        QTest::newRow("min above max (no data)") << 1e27 << -1e27 << 3.0 << Color(0xFFFFFF);
        // max - min overflows to infinity here, so the level can't come from that plain
        // difference.
        QTest::newRow("range wider than a double") << -1.7e308 << 1.7e308 << 1.7e308 << Color(0x000000);
        // Such a range still grades the values between its ends.
        QTest::newRow("range wider than a double: zero halfway")
            << -1.7976931348623157e308 << 1.7976931348623157e308 << 0.0 << Color(0x808080);
        QTest::newRow("range wider than a double: a quarter")
            << -1.6e308 << 1.6e308 << -0.8e308 << Color(191 * 65793);
        QTest::newRow("range wider than a double: at min") << -1.6e308 << 1.6e308 << -1.6e308 << Color(0xFFFFFF);
    }
    void greyLevels() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, value);
        QFETCH(Color, expected);
        QCOMPARE(GreyColor(value, min, max), expected);
        QCOMPARE(CellColorRule::Grey(min, max)(value), expected);
    }

    void ruleFollowsTheState() {
        auto state = std::make_unique<ProgramState>();
        state->NoLegend = 2;
        state->Legend[1] = ColorRec{0, 10, 0x0000FF, {}};
        state->Legend[2] = ColorRec{10, 20, 0x00FF00, {}};
        state->MinValue = 0;
        state->MaxValue = 10;
        state->MinValue2 = 100;
        state->MaxValue2 = 200;

        QCOMPARE(CellColorRule::For(*state, 1)(15.0), Color(0x00FF00));
        QCOMPARE(CellColorRule::For(*state, 2)(15.0), Color(0x00FF00));

        // In grey mode each view has its own range: 5 is halfway in view 1's 0 to 10, 150 is
        // halfway in view 2's 100 to 200.
        state->ContLeg = true;
        QCOMPARE(CellColorRule::For(*state, 1)(5.0), Color(0x808080));
        QCOMPARE(CellColorRule::For(*state, 2)(150.0), Color(0x808080));
        QCOMPARE(CellColorRule::For(*state, 2)(5.0), Color(0xFFFFFF));
    }
};

QTEST_GUILESS_MAIN(TestCellColor)
#include "tst_cellcolor.moc"
