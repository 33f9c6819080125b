// Profiles and series as lines: Missing and empty statistics become gaps in
// the graphs drawn (never a value), the value axis fits the values and not
// the gaps, and the axes run as the maps' do.

#include "explore/plot/LinePlots.h"

#include <qcustomplot.h>

#include <QtTest>

#include <cmath>

using namespace pelorin;

namespace {

// Years 12, 11, 10; columns 0-50, 50-100, 100-200 mm (the last wider).
//            0-50   50-100  100-200
//   12 BP    1      -999    3
//   11 BP    -999   -999    -999
//   10 BP    7      -999    -4
ExploreDataSet Set() {
    return ExploreDataSet("a.asg", "K", {12, 11, 10}, {{0, 50}, {50, 100}, {100, 200}},
                          {1, Missing, 3, Missing, Missing, Missing, 7, Missing, -4});
}

const ViewWindow kWhole{12.5, 9.5, 0, 200};

// The values of a graph in key order, NaN as "gap".
QStringList GraphValues(const QCPGraph* g) {
    QStringList out;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        out << (std::isnan(it->value) ? QStringLiteral("gap") : QString::number(it->value));
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(pelorin::ViewWindow)

class TestLinePlots : public QObject {
    Q_OBJECT

private slots:
    void linesFromData_data();
    void linesFromData();
    void statisticsGaps();
    void graphsKeepGaps();
    void axesRunAsTheMaps();
    void thousandsOfLinesKeepAShortLegend();
    void emptyPaneKeepsItsWidth();
};

void TestLinePlots::linesFromData_data() {
    QTest::addColumn<bool>("profile");
    QTest::addColumn<double>("where");  // year of a profile, depth of a series
    QTest::addColumn<ViewWindow>("window");
    QTest::addColumn<QList<double>>("at");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("profile, middles of unequal columns") << true << 12.0 << kWhole << QList<double>{25, 75, 150}
                                                         << QStringList{"1", "gap", "3"};
    QTest::newRow("profile of a row with no value") << true << 11.0 << kWhole << QList<double>{25, 75, 150}
                                                    << QStringList{"gap", "gap", "gap"};
    QTest::newRow("profile through a depth window") << true << 10.0 << ViewWindow{12.5, 9.5, 60, 90}
                                                    << QList<double>{75} << QStringList{"gap"};
    QTest::newRow("profile outside the data") << true << 20.0 << kWhole << QList<double>{} << QStringList{};
    QTest::newRow("series, oldest first") << false << 150.0 << kWhole << QList<double>{12, 11, 10}
                                          << QStringList{"3", "gap", "-4"};
    QTest::newRow("series through a time window") << false << 10.0 << ViewWindow{11.2, 9.5, 0, 200}
                                                  << QList<double>{11, 10} << QStringList{"gap", "7"};
}

void TestLinePlots::linesFromData() {
    QFETCH(bool, profile);
    QFETCH(double, where);
    QFETCH(ViewWindow, window);
    QFETCH(QList<double>, at);
    QFETCH(QStringList, values);
    const PlotLine line = profile ? ProfileLineOf(Set(), where, window) : SeriesLineOf(Set(), where, window);
    QCOMPARE(QList<double>(line.at.begin(), line.at.end()), at);
    QStringList got;
    for (double v : line.value) got << (std::isnan(v) ? QStringLiteral("gap") : QString::number(v));
    QCOMPARE(got, values);
}

void TestLinePlots::statisticsGaps() {
    const std::vector<WindowStat> stats = WindowStatistics(Set(), kWhole);
    const PlotLine mean = MeanLineOf(stats);
    const PlotBand band = EnvelopeOf(stats);
    QCOMPARE(QList<double>(mean.at.begin(), mean.at.end()), (QList<double>{25, 75, 150}));
    QCOMPARE(mean.value[0], 4.0);
    QVERIFY(std::isnan(mean.value[1]));  // no value in the column: a gap, not -999 or 0
    QCOMPARE(mean.value[2], -0.5);
    QCOMPARE(band.low[0], 1.0);
    QCOMPARE(band.high[0], 7.0);
    QVERIFY(std::isnan(band.low[1]) && std::isnan(band.high[1]));
    QCOMPARE(band.low[2], -4.0);
    QCOMPARE(band.high[2], 3.0);
}

void TestLinePlots::graphsKeepGaps() {
    QCustomPlot widget;
    LinePlot plot(widget, LineKind::Series);
    PlotLine line = SeriesLineOf(Set(), 150, kWhole);
    line.name = QStringLiteral("150 mm");
    PlotBand band = EnvelopeOf(WindowStatistics(Set(), kWhole));
    band.name = QStringLiteral("min\u2013max");
    plot.setLines({line}, {band});
    // Keys sorted ascending in the graph: years 10, 11, 12.
    QCOMPARE(GraphValues(plot.graph(0)), (QStringList{"-4", "gap", "3"}));
    // The value axis fits -4..7 (the band included), not -999 and not the gaps.
    const QCPRange values = plot.axisRect()->axis(QCPAxis::atLeft)->range();
    QVERIFY2(values.lower < -4 && values.lower > -5, qPrintable(QString::number(values.lower)));
    QVERIFY2(values.upper > 7 && values.upper < 8, qPrintable(QString::number(values.upper)));
    // One legend entry for the line, one for the band.
    QCOMPARE(widget.legend->itemCount(), 2);

    // A long line is drawn without a dot per point, but a value between two
    // gaps still shows: as a dot of its own, not in the legend.
    PlotLine longLine;
    longLine.name = QStringLiteral("long");
    for (int i = 0; i < 400; ++i) {
        longLine.at.push_back(i);
        longLine.value.push_back(i == 200 ? 5.0 : (i > 190 && i < 210) ? std::nan("") : 1.0);
    }
    plot.setLines({longLine});
    QCOMPARE(plot.graph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    QCOMPARE(widget.graphCount(), 2);
    const QCPGraph* alone = widget.graph(1);
    QCOMPARE(alone->data()->size(), 1);
    QCOMPARE(alone->data()->constBegin()->key, 200.0);
    QCOMPARE(widget.legend->itemCount(), 1);
}

void TestLinePlots::axesRunAsTheMaps() {
    QCustomPlot profileWidget, seriesWidget;
    profileWidget.resize(300, 400);
    seriesWidget.resize(600, 300);
    LinePlot profile(profileWidget, LineKind::Profile);
    LinePlot series(seriesWidget, LineKind::Series);
    profile.setLines({ProfileLineOf(Set(), 12, kWhole)});
    series.setLines({SeriesLineOf(Set(), 25, kWhole)});
    profile.setSpan(0, 200);
    series.setSpan(12.5, 9.5);
    profileWidget.replot(QCustomPlot::rpImmediateRefresh);
    seriesWidget.replot(QCustomPlot::rpImmediateRefresh);
    // Depth grows downwards; the oldest year is on the left.
    QVERIFY(profile.pixelOf(150) > profile.pixelOf(25));
    QVERIFY(series.pixelOf(12) < series.pixelOf(10));
    // And back: the coordinate under a pixel, nothing outside the axes.
    const QPoint inside(profile.axisRect()->rect().center().x(), int(std::lround(profile.pixelOf(150))));
    QVERIFY(std::fabs(*profile.coordAt(inside) - 150) < 1);
    QVERIFY(!profile.coordAt(QPointF(-5, -5)));
    QCOMPARE(profile.axisRect()->axis(QCPAxis::atLeft)->label(), QStringLiteral("depth (mm)"));
    QCOMPARE(series.axisRect()->axis(QCPAxis::atBottom)->label(), QStringLiteral("years BP"));
    // Pins take colours of their own, apart from the point's and each other's.
    QSet<QRgb> colours;
    for (int set = 1; set <= 2; ++set)
        for (int slot = -1; slot < kMaxPins; ++slot) colours.insert(LineColor(set, slot));
    QCOMPARE(colours.size(), 2 * (kMaxPins + 1));
}

// A pane without lines (no point yet) has an empty legend, which once held
// the plot to the width of the legend's margins.
void TestLinePlots::emptyPaneKeepsItsWidth() {
    QCustomPlot widget;
    widget.resize(800, 200);
    LinePlot plot(widget, LineKind::Series);
    for (int pass = 0; pass < 2; ++pass) {
        plot.setLines(pass == 0 ? std::vector<PlotLine>{} : std::vector<PlotLine>{SeriesLineOf(Set(), 25, kWhole)});
        plot.setLines({});
        widget.replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY2(plot.axisRect()->rect().width() > 400, qPrintable(QString::number(plot.axisRect()->rect().width())));
    }
}

// 6,000 profiles once took minutes: the legend was taken apart and put
// together entry by entry. Now it is filled in one pass, and its entries
// beyond what fits are counted on its last one.
void TestLinePlots::thousandsOfLinesKeepAShortLegend() {
    QCustomPlot widget;
    LinePlot plot(widget, LineKind::Profile);
    auto linesOf = [](int count) {
        std::vector<PlotLine> lines(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            lines[i].name = QString::number(i) + QStringLiteral(" BP");
            lines[i].at = {50, 150, 250};
            lines[i].value = {double(i), double(i + 1), double(i + 2)};
        }
        return lines;
    };
    for (int pass = 0; pass < 2; ++pass) {
        plot.setLines(linesOf(6000));
        QCOMPARE(plot.lines().size(), std::size_t(6000));
        QCOMPARE(widget.legend->itemCount(), 24);
        auto* first = qobject_cast<QCPPlottableLegendItem*>(widget.legend->item(0));
        auto* last = qobject_cast<QCPPlottableLegendItem*>(widget.legend->item(23));
        QVERIFY(first && last);
        QCOMPARE(first->plottable()->name(), QStringLiteral("0 BP"));
        QCOMPARE(last->plottable()->name(), QStringLiteral("and 5977 more lines"));
    }
    widget.resize(400, 300);
    QVERIFY(!widget.toPixmap(400, 300).isNull());
    // Few lines: each its own entry again, and no count.
    plot.setLines(linesOf(3));
    QCOMPARE(widget.legend->itemCount(), 3);
    QCOMPARE(widget.graphCount(), 3);
}

QTEST_MAIN(TestLinePlots)
#include "tst_lineplots.moc"
