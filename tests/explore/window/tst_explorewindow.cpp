#include "explore/window/ExploreWindow.h"

#include <qcustomplot.h>

#include <QTemporaryDir>
#include <QTest>

using namespace pelorin;

namespace {

// Data set 1: years 13, 12, 11, 10 BP (rows cover 13.5..9.5), three 50 mm
// columns; one missing cell (year 12, 50-100 mm).
//            0-50   50-100  100-150
//   13 BP    1      2       3
//   12 BP    4      -999    6
//   11 BP    0.1    8       9
//   10 BP    10     11      12
// Data set 2: the same cells plus 100 (a wholly other range), and -999 at
// year 10, 0-50 mm.
std::shared_ptr<const ExploreData> Fixture(bool two) {
    const std::vector<DepthSpan> cols{{0, 50}, {50, 100}, {100, 150}};
    const std::vector<double> years{13, 12, 11, 10};
    const std::vector<double> v1{1, 2, 3, 4, Missing, 6, 0.1, 8, 9, 10, 11, 12};
    auto data = std::make_shared<ExploreData>();
    data->set1 = ExploreDataSet("one.asg", "degC", years, cols, v1);
    if (two) {
        std::vector<double> v2 = v1;
        for (double& v : v2)
            if (v != Missing) v += 100;
        v2[9] = Missing;
        v2[4] = 102;
        data->set2 = ExploreDataSet("two.asg", "degC", years, cols, v2);
    }
    return data;
}

std::unique_ptr<ExploreWindow> Open(bool two, ExploreWindow::ApplyToMain apply = {}) {
    const auto data = Fixture(two);
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(SetMapSource(data, 1));
    std::unique_ptr<MapSource> difference;
    if (two) {
        sets.push_back(SetMapSource(data, 2));
        difference = DifferenceMapSource(data);
    }
    auto w = std::make_unique<ExploreWindow>(std::move(sets), std::move(difference), ColorMap(), std::move(apply));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(900, two ? 900 : 500);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    w->plot()->replot(QCustomPlot::rpImmediateRefresh);
    return w;
}

QPoint PixelOf(const ExploreWindow& w, int map, double year, double depth) {
    const MapPlot& m = w.map(map);
    return QPointF(m.xOfYear(year), m.yOfDepth(depth)).toPoint();
}

}  // namespace

class TestExploreWindow : public QObject {
    Q_OBJECT

private slots:
    void readout_data() {
        QTest::addColumn<bool>("two");
        QTest::addColumn<int>("map");
        QTest::addColumn<double>("year");
        QTest::addColumn<double>("depth");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a cell") << false << 0 << 11.0 << 25.0 << QStringLiteral("11 BP, 0\u201350 mm: 0.1 degC");
        QTest::newRow("missing") << false << 0 << 12.0 << 75.0 << QStringLiteral("12 BP, 50\u2013100 mm: missing");
        // The oldest row covers half a year beyond its year; the deepest
        // column ends at 150 mm.
        QTest::newRow("oldest edge") << false << 0 << 13.4 << 149.0 << QStringLiteral("13 BP, 100\u2013150 mm: 3 degC");
        QTest::newRow("both sets") << true << 0 << 10.0 << 125.0
                                   << QStringLiteral("10 BP, 100\u2013150 mm: 1: 12 degC; 2: 112 degC; 2 \u2212 1: 100");
        QTest::newRow("2 missing") << true << 1 << 10.0 << 25.0
                                   << QStringLiteral("10 BP, 0\u201350 mm: 1: 10 degC; 2: missing; 2 \u2212 1: missing");
        QTest::newRow("1 missing, over 2 \u2212 1") << true << 2 << 12.0 << 75.0
                                   << QStringLiteral("12 BP, 50\u2013100 mm: 1: missing; 2: 102 degC; 2 \u2212 1: missing");
        // 0.1 + 100 is not 100.1 in doubles: the exact texts show it.
        QTest::newRow("exact difference") << true << 0 << 11.0 << 25.0
                                          << QStringLiteral("11 BP, 0\u201350 mm: 1: 0.1 degC; 2: 100.1 degC; 2 \u2212 1: 100");
    }
    void readout() {
        QFETCH(bool, two);
        QFETCH(int, map);
        QFETCH(double, year);
        QFETCH(double, depth);
        QFETCH(QString, expected);
        auto w = Open(two);
        QVERIFY(w);
        QTest::mouseMove(w->plot(), PixelOf(*w, map, year, depth));
        QTRY_COMPARE(w->statusText(), expected);
    }

    // The colour at each cell's centre of an exported PNG is the colour map's
    // colour of that cell's value over the data's range (0.1..12).
    void pngColours_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("viridis") << int(ColorMapKind::Viridis);
        QTest::newRow("cividis") << int(ColorMapKind::Cividis);
        QTest::newRow("grey") << int(ColorMapKind::Grey);
        QTest::newRow("diverging") << int(ColorMapKind::Diverging);
    }
    void pngColours() {
        QFETCH(int, kind);
        auto w = Open(false);
        QVERIFY(w);
        w->setColourKind(ColorMapKind(kind));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("view.png"));
        w->exportTo(path, w->plot()->size());
        const QImage png(path);
        QCOMPARE(png.size(), w->plot()->size());
        const ColorMap expected = ColorMap::Continuous(ColorMapKind(kind), {0.1, 12});
        const auto data = Fixture(false);
        for (std::int64_t r = 0; r < 4; ++r)
            for (std::int64_t c = 0; c < 3; ++c) {
                const double year = data->set1.yearOf(r);
                const DepthSpan d = data->set1.depthOf(c);
                const QPoint at = PixelOf(*w, 0, year, (d.top + d.bottom) / 2);
                const double v = data->set1.at(r, c);
                const QRgb want = v == Missing ? kDefaultMissingColor : expected.color(v);
                QCOMPARE(QColor(png.pixel(at)).name(), QColor(want).name());
            }
    }

    // Shared (the default with two sets): the same value, the same colour
    // in both maps, over the range of both; per set, each its own.
    void sharedRange() {
        auto w = Open(true);
        QVERIFY(w);
        const auto data = Fixture(true);
        QCOMPARE(w->map(1).colourScale()->dataRange().lower, 0.1);
        QCOMPARE(w->map(1).colourScale()->dataRange().upper, 112.0);
        QCOMPARE(w->map(0).colourScale()->dataRange().upper, 112.0);
        // 2 - 1 spans -100..100 about 0 at the least; here exactly
        // (every difference is 100 where both have a value).
        QCOMPARE(w->map(2).colourScale()->dataRange().lower, -100.0);
        QCOMPARE(w->map(2).colourScale()->dataRange().upper, 100.0);
        w->setSharedRange(false);
        QCOMPARE(w->map(0).colourScale()->dataRange().upper, 12.0);
        QCOMPARE(w->map(1).colourScale()->dataRange().lower, 100.1);
    }

    void wheelZoomAndBack() {
        auto w = Open(true);
        QVERIFY(w);
        const Views whole = w->views();
        QCOMPARE(whole[0], (ViewWindow{13.5, 9.5, 0, 150}));
        const QPoint at = PixelOf(*w, 0, 12.0, 75.0);
        const double year = w->map(0).yearAt(at.x()), depth = w->map(0).depthAt(at.y());
        QWheelEvent wheel(at, w->plot()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w->plot(), &wheel);
        const ViewWindow zoomed = ZoomAbout(whole[0], ZoomLimits{whole[0], 1, 50}, year, depth, 0.8);
        QCOMPARE(w->views()[0], zoomed);
        // The time axes stay linked; each map keeps its own depth.
        QCOMPARE(w->views()[1].older, zoomed.older);
        QCOMPARE(w->views()[2].younger, zoomed.younger);
        w->back();
        QCOMPARE(w->views(), whole);
    }

    void zoomAboutKeepsPoint() {
        auto w = Open(false);
        QVERIFY(w);
        w->zoomAbout(0, 11.0, 75.0, 0.5);
        // Half of 4 years and 150 mm about (11, 75), pushed back inside no
        // further than the data: 12.25..10.25 years, 37.5..112.5 mm.
        QCOMPARE(w->views()[0], (ViewWindow{12.25, 10.25, 37.5, 112.5}));
        w->home();
        QCOMPARE(w->views()[0], (ViewWindow{13.5, 9.5, 0, 150}));
    }

    void applyToMain() {
        std::vector<double> got;
        auto w = Open(false, [&](double older, double younger, double bottom) {
            got = {older, younger, bottom};
            return true;
        });
        QVERIFY(w);
        w->zoomAbout(0, 11.0, 75.0, 0.5);
        QVERIFY(w->applyToMainWindow());
        QCOMPARE(got, (std::vector<double>{12.25, 10.25, 112.5}));
    }
};

QTEST_MAIN(TestExploreWindow)
#include "tst_explorewindow.moc"
