/*
 * Checks how the colour map turns a value into an opaque ARGB colour: picked by legend class, from
 * a grey scale, from a 256-entry table, or by side of a centre. Where the main window's graphs
 * have the same scale, the expected colour comes from their own functions, converted to the map's
 * byte order, so that both stay in step. Other cases compare with fixed colours or with the map's
 * own colour at a known place t between 0 and 1. Each slot builds its own map, so the slots share
 * no state and may run in any order.
 */
#include "explore/ColorMap.h"
#include "render/CellColor.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <array>
#include <limits>
#include <vector>

using namespace pelorin;

namespace {

// The graphs' colours are 0x00BBGGRR; the map's 0xAARRGGBB.
Argb FromGraph(Color c) {
    // The red and blue bytes change places, green stays, and the alpha is filled in: 0x123456
    // becomes 0xFF563412.
    const auto u = static_cast<std::uint32_t>(c);
    return 0xFF000000u | ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}

int R(Argb c) { return (c >> 16) & 0xFF; }
int B(Argb c) { return c & 0xFF; }

// Three classes with a gap (1..2 missing from every class but 1) and an
// overlap (class 3 wins over 2 in 4..5).
std::array<ColorRec, MaxLegend + 1> Legend() {
    // Classes count from 1, so slot 0 stays empty and a legend of three classes fills slots 1 to
    // 3. Callers pass the count 3 along with the array.
    std::array<ColorRec, MaxLegend + 1> l{};
    l[1] = {0.0, 1.0, 0x0000FF, ""};
    l[2] = {2.0, 5.0, 0x00FF00, ""};
    l[3] = {4.0, 8.0, 0x123456, ""};
    return l;
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name without that ending, which
// Qt Test then runs once per row. The column names and types must match those the QFETCH lines ask
// for.
class TestColorMap : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void classesAsTheGraphs_data();
    void classesAsTheGraphs();
    void greyAsTheGraphs_data();
    void greyAsTheGraphs();
    void tableEnds_data();
    void tableEnds();
    void logScale_data();
    void logScale();
    void divergingSides_data();
    void divergingSides();
    void noDataColourIsTheMissingColour_data();
    void noDataColourIsTheMissingColour();
    void specialNumbers();
    void classesWithoutALegendAreGrey();
    void colorizeAndCompare();
    void ranges();
};

void TestColorMap::names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("viridis") << "viridis" << int(ColorMapKind::Viridis);
    QTest::newRow("cividis") << "cividis" << int(ColorMapKind::Cividis);
    QTest::newRow("grey") << "grey" << int(ColorMapKind::Grey);
    QTest::newRow("diverging") << "diverging" << int(ColorMapKind::Diverging);
    QTest::newRow("classes") << "classes" << int(ColorMapKind::Classes);
    QTest::newRow("unknown") << "gray" << -1;
    QTest::newRow("case matters") << "Viridis" << -1;
}

void TestColorMap::names() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    const auto k = ColorMapNamed(name.toStdString());
    // -1 stands for "no such map", so an unknown name and a known one compare in the same way.
    QCOMPARE(k ? int(*k) : -1, kind);
    if (k) QCOMPARE(QString::fromUtf8(ColorMapName(*k)), name);
}

void TestColorMap::classesAsTheGraphs_data() {
    QTest::addColumn<double>("v");
    // The values lie on every class bound, in the gap (1.5), in the overlap (4.5) and outside all
    // classes. -999.5 lies close to the missing value but is a number, so it must go through the
    // classes.
    for (double v : {-5.0, 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 4.0, 4.5, 5.0, 6.0, 8.0, 8.5, -999.5})
        QTest::newRow(qPrintable(QString::number(v))) << v;
}

void TestColorMap::classesAsTheGraphs() {
    QFETCH(double, v);
    const auto legend = Legend();
    const ColorMap map = ColorMap::Classes(legend.data(), 3);
    // The rule for bounds, gap and overlap is not repeated here: whatever the graphs choose is
    // what the map must give.
    QCOMPARE(map.color(v), FromGraph(ClassColor(v, legend.data(), 3)));
    QCOMPARE(map.color(Missing), kDefaultMissingColor);
}

void TestColorMap::greyAsTheGraphs_data() {
    QTest::addColumn<double>("v");
    QTest::addColumn<uint>("expected");
    // Levels round((1 - t) 255) as the main window; its middle grey is the
    // default missing colour, so that one data colour moves by one blue step.
    QTest::newRow("min white") << 10.0 << 0xFFFFFFFFu;
    QTest::newRow("below min") << 0.0 << 0xFFFFFFFFu;
    QTest::newRow("max black") << 20.0 << 0xFF000000u;
    QTest::newRow("above max") << 1e300 << 0xFF000000u;
    // t is 0.5, and 127.5 rounds to 128, which is 0x80 in each channel and so the missing grey.
    // The blue step to 0x81 keeps the value apart from a missing cell.
    QTest::newRow("middle, nudged off the missing grey") << 15.0 << 0xFF808081u;
    QTest::newRow("quarter") << 12.5 << 0xFFBFBFBFu;  // 191.25 -> 191
}

void TestColorMap::greyAsTheGraphs() {
    QFETCH(double, v);
    QFETCH(uint, expected);
    const ColorMap map = ColorMap::Continuous(ColorMapKind::Grey, {10.0, 20.0});
    QCOMPARE(map.color(v), Argb{expected});
    // 15 is left out because the graphs paint the plain middle grey, one blue step away from the
    // map's.
    if (v != 15.0) QCOMPARE(map.color(v), FromGraph(GreyColor(v, 10.0, 20.0)));
}

void TestColorMap::tableEnds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("v");
    QTest::addColumn<uint>("expected");
    // Entries 0 and 255 of the tables, channels x 255 rounded:
    // viridis (0.267004, 0.004874, 0.329415) and (0.993248, 0.906157, 0.143936),
    // cividis (0, 0.135112, 0.304751) and (0.995737, 0.909344, 0.217772).
    QTest::newRow("viridis low") << int(ColorMapKind::Viridis) << 0.0 << 0xFF440154u;
    // At t = 1 the product 256 t is 256, one past the table, so the top of the range must be held
    // at entry 255.
    QTest::newRow("viridis high") << int(ColorMapKind::Viridis) << 4.0 << 0xFFFDE725u;
    QTest::newRow("cividis low") << int(ColorMapKind::Cividis) << 0.0 << 0xFF00224Eu;
    QTest::newRow("cividis high") << int(ColorMapKind::Cividis) << 4.0 << 0xFFFEE838u;
    // t = 0.5 takes entry 128: viridis (0.127568, 0.566949, 0.550556).
    QTest::newRow("viridis middle") << int(ColorMapKind::Viridis) << 2.0 << 0xFF21918Cu;
    // Just below 1/256 is still entry 0.
    QTest::newRow("viridis first step") << int(ColorMapKind::Viridis) << 4.0 / 256 * 0.999 << 0xFF440154u;
}

void TestColorMap::tableEnds() {
    QFETCH(int, kind);
    QFETCH(double, v);
    QFETCH(uint, expected);
    // The range 0..4 makes t = v / 4, so 2.0 gives 0.5.
    const ColorMap map = ColorMap::Continuous(ColorMapKind(kind), {0.0, 4.0});
    QCOMPARE(map.color(v), Argb{expected});
}

void TestColorMap::logScale_data() {
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("t");
    // Range 1..100: 10 lies halfway in log scale.
    QTest::newRow("10 halfway") << 10.0 << 0.5;
    QTest::newRow("1 low") << 1.0 << 0.0;
    QTest::newRow("100 high") << 100.0 << 1.0;
    // t < 0: no place on the scale, the colour of values <= 0.
    QTest::newRow("zero has a colour of its own") << 0.0 << -1.0;
    QTest::newRow("negative has a colour of its own") << -3.0 << -1.0;
    // Far below the range but above 0, so it has a logarithm and is held at the low end instead of
    // taking the colour of values <= 0.
    QTest::newRow("tiniest positive takes the low end") << 1e-300 << 0.0;
}

void TestColorMap::logScale() {
    QFETCH(double, v);
    QFETCH(double, t);
    const ColorMap map = ColorMap::Continuous(ColorMapKind::Viridis, {1.0, 100.0}).setLogScale(true);
    // A negative t in the table is only a mark and never reaches colorAt.
    QCOMPARE(map.color(v), t < 0 ? kDefaultNonPositiveColor : map.colorAt(t));
    QCOMPARE(map.offLogScale(v), t < 0);
    QVERIFY(map.onLogScale());
    // Diverging and classes have no log scale, so nothing is off it.
    QVERIFY(!ColorMap(map).setCenter(0).setLogScale(false).offLogScale(v));
}

void TestColorMap::divergingSides_data() {
    QTest::addColumn<double>("center");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("side");  // -1 cold, 0 white, 1 warm
    QTest::newRow("centre white") << 0.0 << 0.0 << 0;
    // However close a value is to the centre, it must not round to white: white means exactly the
    // centre.
    QTest::newRow("tiny above is warm") << 0.0 << 1e-12 << 1;
    QTest::newRow("tiny below is cold") << 0.0 << -1e-12 << -1;
    QTest::newRow("max") << 0.0 << 10.0 << 1;
    QTest::newRow("min") << 0.0 << -10.0 << -1;
    QTest::newRow("far below the range") << 0.0 << -1e9 << -1;
    QTest::newRow("typed centre") << 5.0 << 5.0 << 0;
    QTest::newRow("above a typed centre") << 5.0 << 5.001 << 1;
    // The side follows from the typed centre, not from the sign: 4 is positive but lies below 5.
    QTest::newRow("below a typed centre, above 0") << 5.0 << 4.0 << -1;
}

void TestColorMap::divergingSides() {
    QFETCH(double, center);
    QFETCH(double, v);
    QFETCH(int, side);
    const ColorMap map = ColorMap::Continuous(ColorMapKind::Diverging, {-10.0, 10.0}).setCenter(center);
    const Argb c = map.color(v);
    if (side == 0) QCOMPARE(c, 0xFFFFFFFFu);
    if (side > 0) QVERIFY2(R(c) > B(c) && c != 0xFFFFFFFFu, qPrintable(QString::number(c, 16)));
    if (side < 0) QVERIFY2(B(c) > R(c) && c != 0xFFFFFFFFu, qPrintable(QString::number(c, 16)));
}

// Each missing or outside colour is chosen to clash with a colour the map would otherwise paint,
// so that the map has to move its data colour away.
void TestColorMap::noDataColourIsTheMissingColour_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<uint>("missing");
    QTest::addColumn<uint>("outside");
    const uint outside = kDefaultOutsideColor;
    QTest::newRow("grey over every level, default missing") << int(ColorMapKind::Grey) << uint(kDefaultMissingColor) << outside;
    QTest::newRow("grey, missing white") << int(ColorMapKind::Grey) << 0xFFFFFFFFu << outside;
    QTest::newRow("viridis, missing its first entry") << int(ColorMapKind::Viridis) << 0xFF440154u << outside;
    QTest::newRow("diverging, missing white") << int(ColorMapKind::Diverging) << 0xFFFFFFFFu << outside;
    QTest::newRow("classes, missing a class colour") << int(ColorMapKind::Classes) << 0xFF00FF00u << outside;
    // White clashes with the outside colour, and one blue step down from it, 0xFFFFFFFE, is the
    // missing colour, so a single step is not enough.
    QTest::newRow("grey, outside white and missing its neighbour") << int(ColorMapKind::Grey) << 0xFFFFFFFEu << 0xFFFFFFFFu;
    QTest::newRow("grey, outside a grey level") << int(ColorMapKind::Grey) << uint(kDefaultMissingColor) << 0xFF404040u;
}

void TestColorMap::noDataColourIsTheMissingColour() {
    QFETCH(int, kind);
    QFETCH(uint, missing);
    QFETCH(uint, outside);
    const auto legend = Legend();
    ColorMap map = ColorMapKind(kind) == ColorMapKind::Classes ? ColorMap::Classes(legend.data(), 3)
                                                              : ColorMap::Continuous(ColorMapKind(kind), {-1.0, 1.0});
    map.setMissingColor(missing).setOutsideColor(outside);
    QCOMPARE(map.color(Missing), Argb{missing});
    QCOMPARE(map.outsideColor(), Argb{outside});
    // 4097 samples from -1.5 to 1.5 pass both ends of the range -1..1 and fall several times on
    // each of 256 levels. i = 2048 gives exactly 0, the white centre of the diverging map.
    for (int i = 0; i <= 4096; ++i) {
        const double v = -1.5 + 3.0 * i / 4096;
        QVERIFY2(map.color(v) != Argb{missing}, qPrintable(QString::number(v)));
        QVERIFY2(map.color(v) != Argb{outside}, qPrintable(QString::number(v)));
        QVERIFY2(map.color(v) != map.nonPositiveColor(), qPrintable(QString::number(v)));
        QVERIFY(map.color(v) >> 24 == 0xFF);
    }
    // The samples above stop at 1.5, before classes 2 and 3 begin. Here 3.0 falls in class 2,
    // whose green is the missing colour of the classes row, and 9.0 lies beyond every class.
    for (double v : {0.0, 1.0, 3.0, 4.5, 9.0}) QVERIFY(map.color(v) != Argb{missing});
}

// Without a legend the classes would paint every value in an unset class
// colour (black); the map takes the main window's grey scale instead.
void TestColorMap::classesWithoutALegendAreGrey() {
    const auto legend = Legend();
    QVERIFY(ClassesAvailable(3));
    QVERIFY(!ClassesAvailable(0));
    ProgramState state;
    QVERIFY(!ClassesAvailable(state));
    ColorMap map = ColorMap::Classes(state);
    QCOMPARE(map.kind(), ColorMapKind::Grey);
    // The range matters only because the map fell back to grey; classes carry their bounds in the
    // legend.
    map.setRange({0.0, 10.0});
    // (5 is the missing grey, which no value takes.)
    for (double v : {0.0, 2.5, 7.5, 10.0}) QCOMPARE(map.color(v), FromGraph(GreyColor(v, 0.0, 10.0)));
    QCOMPARE(map.color(0.0), 0xFFFFFFFFu);
    QCOMPARE(ColorMap::Classes(legend.data(), 3).kind(), ColorMapKind::Classes);
}

void TestColorMap::specialNumbers() {
    const ColorMap map = ColorMap::Continuous(ColorMapKind::Viridis, {0.0, 1.0});
    // NaN has no place on the scale and counts as missing, while the infinities are held at the
    // ends.
    QCOMPARE(map.color(std::numeric_limits<double>::quiet_NaN()), kDefaultMissingColor);
    QCOMPARE(map.color(qInf()), map.colorAt(1.0));
    QCOMPARE(map.color(-qInf()), map.colorAt(0.0));
    // A difference of -999 is a number, not a missing cell.
    QCOMPARE(map.colorOfNumber(Missing), map.colorAt(0.0));
    // The same number as above, but color reads it as a missing cell. Differences therefore have
    // to go through colorOfNumber.
    QCOMPARE(map.color(Missing), kDefaultMissingColor);
    // A range of one value paints its low end; a range wider than the
    // largest double still places its middle in the middle.
    const ColorMap flat = ColorMap::Continuous(ColorMapKind::Grey, {5.0, 5.0});
    // With min equal to max, t would be 0 / 0; the low end of the grey scale is white.
    QCOMPARE(flat.color(5.0), 0xFFFFFFFFu);
    const double big = std::numeric_limits<double>::max();
    // max - min overflows to infinity here, and dividing by it would put 0 at the low end instead
    // of at t = 0.5.
    const ColorMap wide = ColorMap::Continuous(ColorMapKind::Viridis, {-big, big});
    QCOMPARE(wide.color(0.0), wide.colorAt(0.5));
}

void TestColorMap::colorizeAndCompare() {
    const ColorMap a = ColorMap::Continuous(ColorMapKind::Cividis, {0.0, 2.0});
    ColorMap b = a;
    QVERIFY(a == b);
    b.setMissingColor(0xFF000000);
    QVERIFY(!(a == b));
    // The centre counts in the comparison even on a Cividis map.
    QVERIFY(!(a == ColorMap(a).setCenter(1.0)));
    const std::vector<double> values{0.0, Missing, 1.0, 2.0};
    // The output is given its full size beforehand, one colour per value. The missing value in the
    // list must come out as it does from color.
    std::vector<Argb> out(values.size());
    a.colorize(values, out);
    for (std::size_t i = 0; i < values.size(); ++i) QCOMPARE(out[i], a.color(values[i]));
}

void TestColorMap::ranges() {
    QCOMPARE(RangeOf(-2.0, 3.0), (ValueRange{-2.0, 3.0}));
    // Without any values the range is 0..1, which still has a width to scale by.
    QCOMPARE(RangeOf(std::nullopt, std::nullopt), (ValueRange{0.0, 1.0}));
    QCOMPARE(SharedRange({-2.0, 3.0}, {0.0, 7.0}), (ValueRange{-2.0, 7.0}));
    // The larger distance from 0 counts on both sides: 3 here, and 5 in the next case, where no
    // value is positive.
    QCOMPARE(SymmetricRange({-2.0, 3.0}), (ValueRange{-3.0, 3.0}));
    QCOMPARE(SymmetricRange({-5.0, -1.0}), (ValueRange{-5.0, 5.0}));
}

QTEST_GUILESS_MAIN(TestColorMap)
#include "tst_colormap.moc"
