// A map and its colour bar as the reader sees them: the bar shows the colours
// the map paints (centre, log scale and classes included), the read-out names
// the cell painted under the pointer, and the cells a data set does not hold
// or a log scale cannot place have colours and words of their own.

#include "explore/ColorRanges.h"
#include "explore/plot/MapPlot.h"
#include "explore/plot/MapSource.h"

#include <qcustomplot.h>

#include <QtTest>

#include <array>
#include <cmath>

using namespace pelorin;

namespace {

// Years 16..10 (7 rows), five columns of 50 mm, values 0..34 row by row
// with one missing cell, so every cell has a colour of its own.
ExploreDataSet Grid(const std::string& name = "a.asg") {
    std::vector<double> years{16, 15, 14, 13, 12, 11, 10}, values;
    std::vector<DepthSpan> cols;
    for (int c = 0; c < 5; ++c) cols.push_back({c * 50.0, (c + 1) * 50.0});
    for (int i = 0; i < 35; ++i) values.push_back(i == 12 ? Missing : i);
    return ExploreDataSet(name, "K", years, cols, values);
}

std::shared_ptr<ExploreData> OneSet(ExploreDataSet set) {
    auto data = std::make_shared<ExploreData>();
    data->set1 = std::move(set);
    return data;
}

// Data set 2 holds only rows 0-3 and columns 1-2 of the shared grid.
std::shared_ptr<ExploreData> TwoSetsSecondSmaller() {
    auto data = OneSet(Grid());
    std::vector<double> values(35, Missing);
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c < 3; ++c) values[r * 5 + c] = 100 + r * 5 + c;
    values[0 * 5 + 1] = Missing;  // a missing value inside what the file holds
    ExploreDataSet two("b.asg", "K", Grid().years(), Grid().columns(), values);
    two.setHeld(0, 4, 1, 2);
    data->set2 = std::move(two);
    return data;
}

std::array<ColorRec, 4> Legend() {
    std::array<ColorRec, 4> legend{};
    legend[1] = {-1e9, 5, 0x0000FF, ""};
    legend[2] = {5, 20, 0x00FF00, ""};
    legend[3] = {20, 1e9, 0xFF0000, ""};
    return legend;
}

struct Map {
    QCustomPlot plot;
    std::unique_ptr<MapPlot> map;
    explicit Map(QSize size) {
        plot.plotLayout()->clear();
        map = std::make_unique<MapPlot>(plot, 0);
        // Hidden, the widget learns its size only from its viewport.
        plot.resize(size);
        plot.setViewport(QRect(QPoint(0, 0), size));
    }
};

QString Hex(QRgb c) { return QString::number(c & 0xFFFFFFu, 16); }

}  // namespace

Q_DECLARE_METATYPE(pelorin::ViewWindow)

class TestMapPlot : public QObject {
    Q_OBJECT

private slots:
    void barShowsTheMapsColors_data();
    void barShowsTheMapsColors();
    void divergingBarIsWhiteAtTheCenter();
    void readoutNamesThePaintedCell_data();
    void readoutNamesThePaintedCell();
    void outsideTheDataIsNotMissing();
    void nonPositiveOnALogScale();
    void oneValueAndOneYearStillHaveAxes();
};

void TestMapPlot::barShowsTheMapsColors_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("log");
    QTest::addColumn<double>("center");

    QTest::newRow("viridis") << int(ColorMapKind::Viridis) << 0.0 << 34.0 << false << 0.0;
    QTest::newRow("cividis") << int(ColorMapKind::Cividis) << -3.5 << 7.25 << false << 0.0;
    QTest::newRow("grey") << int(ColorMapKind::Grey) << 0.0 << 34.0 << false << 0.0;
    QTest::newRow("diverging, centre off the middle") << int(ColorMapKind::Diverging) << -15.0 << 5.0 << false << 2.0;
    QTest::newRow("diverging, centre below the range") << int(ColorMapKind::Diverging) << 1.0 << 34.0 << false << -4.0;
    QTest::newRow("viridis, log") << int(ColorMapKind::Viridis) << 0.1 << 1000.0 << true << 0.0;
    QTest::newRow("grey, log") << int(ColorMapKind::Grey) << 1.0 << 34.0 << true << 0.0;
    QTest::newRow("classes") << int(ColorMapKind::Classes) << 0.0 << 34.0 << false << 0.0;
}

// Every level of the bar the plotting library is given, read back as the
// library draws the bar (level i of n over the i-th n-th of its height), is
// the colour the map gives the value in the middle of that part.
void TestMapPlot::barShowsTheMapsColors() {
    QFETCH(int, kind);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, log);
    QFETCH(double, center);
    const auto legend = Legend();
    ColorSettings settings;
    settings.kind = ColorMapKind(kind);
    settings.log = log;
    settings.center = center;
    const ColorMap colors = SetColorMap(settings, {low, high}, ColorMap::Classes(legend.data(), 3));
    auto source = SetMapSource(OneSet(Grid()), 1);
    source->setColors(colors);
    Map m(QSize(400, 300));
    m.map->setColorBar(source->colorBar());

    QCPColorScale* scale = m.map->colorScale();
    QCPColorGradient gradient = scale->gradient();
    const QCPRange range = scale->dataRange();
    QCOMPARE(range.lower, low);
    QCOMPARE(range.upper, high);
    QCOMPARE(scale->dataScaleType() == QCPAxis::stLogarithmic, log);
    const int n = gradient.levelCount();
    QVERIFY(n >= 1000);
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.5) / n;
        const double v = log ? low * std::pow(high / low, t) : low + (high - low) * t;
        const QRgb bar = gradient.color(i, QCPRange(0, n - 1));
        const QRgb want = colors.colorOfNumber(v);
        if ((bar & 0xFFFFFFu) != (want & 0xFFFFFFu))
            QFAIL(qPrintable(QStringLiteral("level %1 (value %2): bar %3, map %4").arg(i).arg(v).arg(Hex(bar), Hex(want))));
    }
}

// The value the user made the centre is white on the bar, where the map
// paints it white, and the middle of the range is not.
void TestMapPlot::divergingBarIsWhiteAtTheCenter() {
    ColorSettings settings;
    settings.kind = ColorMapKind::Diverging;
    settings.center = 2;
    auto source = SetMapSource(OneSet(Grid()), 1);
    source->setColors(SetColorMap(settings, {-15, 5}));
    Map m(QSize(400, 300));
    m.map->setColorBar(source->colorBar());
    m.plot.replot();
    const QImage drawn = m.plot.toPixmap().toImage();
    QCPColorScale* scale = m.map->colorScale();
    const int x = scale->axis()->axisRect()->rect().center().x();
    const auto at = [&](double v) { return QColor(drawn.pixel(x, int(scale->axis()->coordToPixel(v)))); };
    const QColor atCenter = at(2.0);
    QVERIFY2(atCenter.red() >= 245 && atCenter.green() >= 245 && atCenter.blue() >= 245, qPrintable(atCenter.name()));
    const QColor atMiddle = at(-5.0);
    QVERIFY2(atMiddle.blue() > atMiddle.red() + 40, qPrintable(atMiddle.name()));
    const QColor above = at(4.0);
    QVERIFY2(above.red() > above.blue() + 40, qPrintable(above.name()));
}

void TestMapPlot::readoutNamesThePaintedCell_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<ViewWindow>("view");

    QTest::newRow("whole, odd size") << QSize(301, 173) << ViewWindow{16.5, 9.5, 0, 250};
    QTest::newRow("zoomed off the cell edges") << QSize(257, 199) << ViewWindow{14.3, 11.1, 37, 161};
    QTest::newRow("small") << QSize(171, 121) << ViewWindow{16.5, 9.5, 0, 250};
    QTest::newRow("beyond the data") << QSize(211, 157) << ViewWindow{18.2, 8.7, -20, 290};
}

// Every pixel of the map: the cell the read-out takes for it has the colour
// painted there (the pixel just before a cell edge included).
void TestMapPlot::readoutNamesThePaintedCell() {
    QFETCH(QSize, size);
    QFETCH(ViewWindow, view);
    auto source = SetMapSource(OneSet(Grid()), 1);
    source->setColors(ColorMap::Continuous(ColorMapKind::Viridis, {0, 34}));
    Map m(size);
    m.map->setView(view);
    m.plot.replot();
    const QRect rect = m.map->axisRect()->rect();
    QVERIFY(rect.width() > 4 && rect.height() > 4);
    m.map->setImage(source->fill(view, rect.size()));
    m.plot.show();
    m.plot.replot(QCustomPlot::rpImmediateRefresh);
    const QImage painted = m.plot.grab().toImage();
    int checked = 0;
    // The axes' lines run along the left and bottom edges.
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        for (int x = rect.left() + 1; x < rect.right(); ++x) {
            const auto [year, depth] = m.map->pointAt(QPointF(x, y));
            const CellAt cell = source->cellAt(year, depth);
            if (!cell.inside) continue;
            const QRgb want = source->colors().color(cell.value);
            const QRgb got = painted.pixel(x, y);
            if ((got & 0xFFFFFFu) != (want & 0xFFFFFFu))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 painted %3, read out as %4 BP %5 mm (%6)")
                                     .arg(x).arg(y).arg(Hex(got)).arg(cell.year).arg(cell.top).arg(Hex(want))));
            ++checked;
        }
    }
    QVERIFY2(checked > (rect.width() - 2) * (rect.height() - 2) / 2,
             qPrintable(QStringLiteral("%1 of %2 x %3").arg(checked).arg(rect.width()).arg(rect.height())));
}

// A cell outside what data set 2's file holds: its own colour, swatch and
// words; a -999 inside it stays "missing".
void TestMapPlot::outsideTheDataIsNotMissing() {
    const auto data = TwoSetsSecondSmaller();
    auto two = SetMapSource(data, 2);
    auto diff = DifferenceMapSource(data);
    two->setColors(ColorMap::Continuous(ColorMapKind::Viridis, {100, 120}));
    diff->setColors(DifferenceColorMap({-100, 100}));
    const ColorMap& colors = two->colors();
    QVERIFY(colors.outsideColor() != colors.missingColor());

    // Year 16 is row 0; column 0 (0-50 mm) is outside, column 1 missing,
    // column 2 a value; year 10 (row 6) is outside in every column.
    const CellImage image = two->fill({16.5, 9.5, 0, 250}, QSize());
    QCOMPARE(Hex(image.image.pixel(0, 0)), Hex(colors.outsideColor()));
    QCOMPARE(Hex(image.image.pixel(0, 1)), Hex(colors.missingColor()));
    QCOMPARE(Hex(image.image.pixel(0, 2)), Hex(colors.color(102)));
    QCOMPARE(Hex(image.image.pixel(6, 2)), Hex(colors.outsideColor()));
    const CellImage difference = diff->fill({16.5, 9.5, 0, 250}, QSize());
    QCOMPARE(Hex(difference.image.pixel(0, 0)), Hex(diff->colors().outsideColor()));
    QCOMPARE(Hex(difference.image.pixel(0, 1)), Hex(diff->colors().missingColor()));

    auto one = SetMapSource(data, 1);
    QCOMPARE(QString::fromStdString(ReadoutText(one->cellAt(16, 25), two->cellAt(16, 25))),
             QStringLiteral("16 BP, 0\u201350 mm: 1: 0 K; 2: outside data set 2; 2 \u2212 1: missing"));
    QCOMPARE(QString::fromStdString(ReadoutText(one->cellAt(16, 75), two->cellAt(16, 75))),
             QStringLiteral("16 BP, 50\u2013100 mm: 1: 1 K; 2: missing; 2 \u2212 1: missing"));
    QCOMPARE(QString::fromStdString(ReadoutText(diff->cellAt(10, 125))),
             QStringLiteral("10 BP, 100\u2013150 mm: outside data set 2"));
    QCOMPARE(QString::fromStdString(ReadoutText(one->cellAt(15, 125), two->cellAt(15, 125))),
             QStringLiteral("15 BP, 100\u2013150 mm: 1: 7 K; 2: 107 K; 2 \u2212 1: 100 K"));

    // The swatch beside each bar whose map has such cells, and none beside
    // data set 1's, which holds every cell.
    const ColorBar bar = two->colorBar();
    QCOMPARE(bar.outside, std::optional<QRgb>(colors.outsideColor()));
    one->setColors(colors);
    QVERIFY(!one->colorBar().outside);
    Map m(QSize(400, 300));
    m.map->setColorBar(bar);
    QVERIFY(m.map->outsideSwatch());
    QCOMPARE(m.map->outsideSwatch()->axis()->label(), QStringLiteral("outside\ndata"));
    QCOMPARE(QColor(m.map->outsideSwatch()->gradient().color(0.5, QCPRange(0, 1))).rgb(), QColor(colors.outsideColor()).rgb());
    m.map->setColorBar(one->colorBar());
    QVERIFY(!m.map->outsideSwatch());
}

// Values <= 0 on a log scale: a colour of their own, named beside the bar
// and in the read-out.
void TestMapPlot::nonPositiveOnALogScale() {
    auto source = SetMapSource(OneSet(Grid()), 1);
    ColorSettings settings;
    settings.log = true;
    source->setColors(SetColorMap(settings, {1, 34}));
    const ColorMap& colors = source->colors();
    QCOMPARE(Hex(colors.color(0)), Hex(kDefaultNonPositiveColor));
    QCOMPARE(Hex(colors.color(-3)), Hex(kDefaultNonPositiveColor));
    QVERIFY(colors.color(1) != colors.color(0));
    QCOMPARE(QString::fromStdString(ReadoutText(source->cellAt(16, 25))),
             QStringLiteral("16 BP, 0\u201350 mm: 0 K (\u2264 0, off the log scale)"));
    QCOMPARE(QString::fromStdString(ReadoutText(source->cellAt(16, 75))), QStringLiteral("16 BP, 50\u2013100 mm: 1 K"));
    Map m(QSize(400, 300));
    m.map->setColorBar(source->colorBar());
    QVERIFY(m.map->nonPositiveSwatch());
    QCOMPARE(m.map->nonPositiveSwatch()->axis()->label(), QStringLiteral("\u2264 0"));
    // Off the log scale, the entry goes.
    source->setColors(SetColorMap({}, {0, 34}));
    m.map->setColorBar(source->colorBar());
    QVERIFY(!m.map->nonPositiveSwatch());
}

// The plotting library keeps its old axes for a range of no width: a data
// set of one value and a window of one year still show where they are.
void TestMapPlot::oneValueAndOneYearStillHaveAxes() {
    std::vector<double> same(35, 4.0);
    auto source = SetMapSource(OneSet(ExploreDataSet("c.asg", "K", Grid().years(), Grid().columns(), same)), 1);
    source->setColors(SetColorMap({}, *source->valueRange(false)));
    Map m(QSize(400, 300));
    m.map->setColorBar(source->colorBar());
    const QCPRange bar = m.map->colorScale()->dataRange();
    QVERIFY2(bar.lower < 4 && bar.upper > 4, qPrintable(QStringLiteral("%1..%2").arg(bar.lower).arg(bar.upper)));
    m.map->setView({12, 12, 100, 100});
    const QCPRange x = m.map->axisRect()->axis(QCPAxis::atBottom)->range();
    const QCPRange y = m.map->axisRect()->axis(QCPAxis::atLeft)->range();
    QVERIFY2(x.lower < 12 && x.upper > 12 && x.size() <= 2, qPrintable(QStringLiteral("%1..%2").arg(x.lower).arg(x.upper)));
    QVERIFY2(y.lower < 100 && y.upper > 100 && y.size() <= 2, qPrintable(QStringLiteral("%1..%2").arg(y.lower).arg(y.upper)));
}

QTEST_MAIN(TestMapPlot)
#include "tst_mapplot.moc"
