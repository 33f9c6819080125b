#include "explore/window/ExploreWindow.h"

#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <qcustomplot.h>

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <new>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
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

// Data set 2 of another size beside set 1 of Fixture: three rows (13, 12,
// 11 BP) of two 75 mm columns.
//            0-75   75-150
//   13 BP    50     60
//   12 BP    -999   70
//   11 BP    80     90
std::shared_ptr<const ExploreData> OtherSizes() {
    auto data = std::make_shared<ExploreData>(*Fixture(false));
    data->set2 = ExploreDataSet("other.asg", "degC", {13, 12, 11}, {{0, 75}, {75, 150}}, {50, 60, Missing, 70, 80, 90});
    return data;
}

std::unique_ptr<ExploreWindow> OpenData(std::shared_ptr<const ExploreData> data,
                                        ExploreWindow::ApplyToMain apply = {}) {
    const bool two = data->twoSets();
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
    w->profileWidget()->replot(QCustomPlot::rpImmediateRefresh);
    w->seriesWidget()->replot(QCustomPlot::rpImmediateRefresh);
    return w;
}

std::unique_ptr<ExploreWindow> Open(bool two, ExploreWindow::ApplyToMain apply = {}) {
    return OpenData(Fixture(two), std::move(apply));
}

// A line's values with NaN (a gap) written as the missing value, so lists
// compare.
QList<double> Values(const PlotLine& line) {
    QList<double> out;
    for (double v : line.value) out << (std::isnan(v) ? Missing : v);
    return out;
}
QList<double> At(const PlotLine& line) { return QList<double>(line.at.begin(), line.at.end()); }
QList<double> Gapped(const std::vector<double>& values) {
    QList<double> out;
    for (double v : values) out << (std::isnan(v) ? Missing : v);
    return out;
}

void ShiftMove(QWidget* plot, QPoint at, Qt::KeyboardModifiers modifiers) {
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(plot, &move);
}

QPoint PaneCentre(const LinePlot& plot) { return plot.axisRect()->rect().center(); }

QPoint PixelOf(const ExploreWindow& w, int map, double year, double depth) {
    const MapPlot& m = w.map(map);
    return QPointF(m.xOfYear(year), m.yOfDepth(depth)).toPoint();
}

void Wheel(ExploreWindow& w, QPoint at, int notches) {
    QWheelEvent wheel(at, w.plot()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.plot(), &wheel);
}

// A map of a data set whose image fill runs out of memory while `fail` is set.
class FailingSource : public MapSource {
public:
    FailingSource(std::unique_ptr<MapSource> inner, const bool& fail) : inner_(std::move(inner)), fail_(fail) {}
    QString title() const override { return inner_->title(); }
    QString units() const override { return inner_->units(); }
    ZoomLimits limits() const override { return inner_->limits(); }
    std::optional<ValueRange> valueRange(bool log) const override { return inner_->valueRange(log); }
    CellImage fill(const ViewWindow& view, QSize pixels) const override {
        if (fail_) throw std::bad_alloc();
        inner_->setColors(colors());
        return inner_->fill(view, pixels);
    }
    CellAt cellAt(double year, double depth) const override { return inner_->cellAt(year, depth); }
    bool hasOutside() const override { return inner_->hasOutside(); }
    std::shared_ptr<const ExploreData> data() const override { return inner_->data(); }

private:
    std::unique_ptr<MapSource> inner_;
    const bool& fail_;
};

// The x of a year in the window's coordinates, on map `map` (-1: the series pane).
double XInWindow(const ExploreWindow& w, int map, double year) {
    if (map < 0)
        return w.seriesWidget()->mapTo(&w, QPointF(w.seriesPlot().pixelOf(year), 0)).x();
    return w.plot()->mapTo(&w, QPointF(w.map(map).xOfYear(year), 0)).x();
}

}  // namespace

class TestExploreWindow : public QObject {
    Q_OBJECT

private slots:
    void clickSetsThePoint();
    void dragPansWithoutSettingThePoint();
    void shiftMoveSetsThePoint();
    void secondSetOfOtherSize();
    void panesFollowTheView();
    void windowStatistics();
    void pins();
    void paneReadouts_data();
    void paneReadouts();
    void exportPanes();
    void linkedDepthWindow_data();
    void linkedDepthWindow();
    void seriesAlignedWithMaps();
    void oneWheelGestureOneBackStep();
    void numberFieldsRefuseText_data();
    void numberFieldsRefuseText();
    void outOfMemoryKeepsTheView();
    void classesNeedALegend();
    void colourLimitsAndRobustRange();
    void logWithoutPositiveValuesKeepsTheColours();
    void readoutNamesThePaintedCell();
    void changedInputsAreReadAgain();
    void applyTellsAboutTheTop();
    void opensWithinTheScreen();
    void legendsBesideTheLines();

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
                                   << QStringLiteral("10 BP, 100\u2013150 mm: 1: 12 degC; 2: 112 degC; 2 \u2212 1: 100 degC");
        QTest::newRow("2 missing") << true << 1 << 10.0 << 25.0
                                   << QStringLiteral("10 BP, 0\u201350 mm: 1: 10 degC; 2: missing; 2 \u2212 1: missing");
        QTest::newRow("1 missing, over 2 \u2212 1") << true << 2 << 12.0 << 75.0
                                   << QStringLiteral("12 BP, 50\u2013100 mm: 1: missing; 2: 102 degC; 2 \u2212 1: missing");
        // 0.1 + 100 is not 100.1 in doubles: the exact texts show it.
        QTest::newRow("exact difference") << true << 0 << 11.0 << 25.0
                                          << QStringLiteral("11 BP, 0\u201350 mm: 1: 0.1 degC; 2: 100.1 degC; 2 \u2212 1: 100 degC");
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
        w->setColorKind(ColorMapKind(kind));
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

    // A PNG at twice the resolution is the same view with every pixel
    // doubled: each cell's centre keeps its colour at twice its place. The
    // dialog offers the size on screen and the resolution for PNG only.
    void exportSizeAndResolution() {
        auto w = Open(false);
        QVERIFY(w);
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("one.png"));
        const QString two = dir.filePath(QStringLiteral("two.png"));
        const QSize size = w->plot()->size();
        w->exportTo(one, size);
        w->exportTo(two, size, 2);
        const QImage a(one), b(two);
        QCOMPARE(b.size(), size * 2);
        const auto data = Fixture(false);
        for (std::int64_t r = 0; r < 4; ++r)
            for (std::int64_t c = 0; c < 3; ++c) {
                const DepthSpan d = data->set1.depthOf(c);
                const QPoint at = PixelOf(*w, 0, data->set1.yearOf(r), (d.top + d.bottom) / 2);
                QCOMPARE(QColor(b.pixel(at * 2)).name(), QColor(a.pixel(at)).name());
            }

        ExportSizeDialog png(QSize(640, 480), true);
        QCOMPARE(png.choice().size, QSize(640, 480));
        QCOMPARE(png.choice().scale, 1);
        png.setChoice({QSize(1200, 800), 3});
        QCOMPARE(png.choice().size, QSize(1200, 800));
        QCOMPARE(png.choice().scale, 3);
        QCOMPARE(png.findChild<QLabel*>(QStringLiteral("result"))->text(),
                 QStringLiteral("A picture of 3600 \u00d7 2400 pixels"));
        ExportSizeDialog pdf(QSize(800, 600), false);
        pdf.setChoice({QSize(800, 600), 3});
        QCOMPARE(pdf.choice().scale, 1);
        QCOMPARE(pdf.findChild<QLabel*>(QStringLiteral("result"))->text(),
                 QStringLiteral("A page of 600.0 \u00d7 450.0 points"));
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
        // Time and depth of every map move together.
        QCOMPARE(w->views()[1], zoomed);
        QCOMPARE(w->views()[2], zoomed);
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

void TestExploreWindow::clickSetsThePoint() {
    auto w = Open(false);
    QVERIFY(w);
    QVERIFY(!w->point());
    // Before a point only the window's mean profile is drawn.
    QCOMPARE(w->profilePlot().lines().size(), std::size_t(1));
    QVERIFY(w->seriesPlot().lines().empty());
    const Views before = w->views();
    // A press and release two pixels apart is still a click, and pans nothing.
    const QPoint at = PixelOf(*w, 0, 11.0, 75.0);
    QTest::mousePress(w->plot(), Qt::LeftButton, {}, at);
    QTest::mouseMove(w->plot(), at + QPoint(1, 1));
    QTest::mouseRelease(w->plot(), Qt::LeftButton, {}, at + QPoint(1, 1));
    QVERIFY(w->point());
    QCOMPARE(w->views(), before);
    // The cell's own year and middle depth, not the pointer's fraction of them.
    QCOMPARE(*w->point(), std::make_pair(11.0, 75.0));
    QVERIFY(w->map(0).hasCrosshair());

    // Year 11: 0.1, 8, 9 at the columns' middles.
    const PlotLine& profile = w->profilePlot().lines().front();
    QCOMPARE(At(profile), (QList<double>{25, 75, 125}));
    QCOMPARE(Values(profile), (QList<double>{0.1, 8, 9}));
    QVERIFY(w->profilePlot().title().startsWith(QStringLiteral("Profile at ")));
    // 50-100 mm, oldest first: the missing cell of year 12 is a gap, not a value.
    const PlotLine& series = w->seriesPlot().lines().front();
    QCOMPARE(At(series), (QList<double>{13, 12, 11, 10}));
    QCOMPARE(Values(series), (QList<double>{2, Missing, 8, 11}));
    QVERIFY(std::isnan(series.value[1]));
    // The graph drawn holds the gap too.
    int gaps = 0;
    for (auto it = w->seriesPlot().graph(0)->data()->constBegin(); it != w->seriesPlot().graph(0)->data()->constEnd(); ++it)
        gaps += std::isnan(it->value);
    QCOMPARE(gaps, 1);
}

void TestExploreWindow::dragPansWithoutSettingThePoint() {
    auto w = Open(false);
    QVERIFY(w);
    w->zoomAbout(0, 11.5, 75.0, 0.5);
    const Views before = w->views();
    const QPoint at = PixelOf(*w, 0, 11.5, 75.0);
    QTest::mousePress(w->plot(), Qt::LeftButton, {}, at);
    QTest::mouseMove(w->plot(), at + QPoint(30, 0));
    QTest::mouseRelease(w->plot(), Qt::LeftButton, {}, at + QPoint(30, 0));
    QVERIFY(!w->point());
    QVERIFY(w->views() != before);
}

void TestExploreWindow::shiftMoveSetsThePoint() {
    auto w = Open(false);
    QVERIFY(w);
    ShiftMove(w->plot(), PixelOf(*w, 0, 12.0, 125.0), Qt::NoModifier);
    QVERIFY(!w->point());
    ShiftMove(w->plot(), PixelOf(*w, 0, 12.0, 110.0), Qt::ShiftModifier);
    QCOMPARE(*w->point(), std::make_pair(12.0, 125.0));
    QCOMPARE(Values(w->profilePlot().lines().front()), (QList<double>{4, Missing, 6}));
    QCOMPARE(Values(w->seriesPlot().lines().front()), (QList<double>{3, 6, 9, 12}));
}

// Each data set on its own cells: a second set of other rows and columns.
void TestExploreWindow::secondSetOfOtherSize() {
    auto w = OpenData(OtherSizes());
    QVERIFY(w);
    w->setStatisticsShown(false);
    w->setPoint(12, 100);
    const auto& profile = w->profilePlot().lines();
    QCOMPARE(profile.size(), std::size_t(2));
    QCOMPARE(At(profile[0]), (QList<double>{25, 75, 125}));
    QCOMPARE(Values(profile[0]), (QList<double>{4, Missing, 6}));
    QCOMPARE(At(profile[1]), (QList<double>{37.5, 112.5}));
    QCOMPARE(Values(profile[1]), (QList<double>{Missing, 70}));
    QVERIFY(profile[0].colour != profile[1].colour);
    const auto& series = w->seriesPlot().lines();
    QCOMPARE(At(series[0]), (QList<double>{13, 12, 11, 10}));
    QCOMPARE(Values(series[0]), (QList<double>{3, 6, 9, 12}));
    QCOMPARE(At(series[1]), (QList<double>{13, 12, 11}));
    QCOMPARE(Values(series[1]), (QList<double>{60, 70, 90}));
    QCOMPARE(profile[0].name, QStringLiteral("1: 12 BP"));
    QCOMPARE(series[1].name, QStringLiteral("2: 100 mm"));
}

void TestExploreWindow::panesFollowTheView() {
    auto w = Open(false);
    QVERIFY(w);
    w->setPoint(12, 75);
    QCOMPARE(At(w->seriesPlot().lines().front()), (QList<double>{13, 12, 11, 10}));
    w->showViews({ViewWindow{12.4, 10.6, 55, 110}});
    QCOMPARE(w->views()[0], (ViewWindow{12.4, 10.6, 55, 110}));
    // The series over the shown years, the profile over the shown depths.
    QCOMPARE(At(w->seriesPlot().lines().front()), (QList<double>{12, 11}));
    QCOMPARE(Values(w->seriesPlot().lines().front()), (QList<double>{Missing, 8}));
    QCOMPARE(At(w->profilePlot().lines().front()), (QList<double>{75, 125}));
    const QCPRange years = w->seriesPlot().axisRect()->axis(QCPAxis::atBottom)->range();
    QCOMPARE(years.lower, 10.6);
    QCOMPARE(years.upper, 12.4);
    const QCPRange depths = w->profilePlot().axisRect()->axis(QCPAxis::atLeft)->range();
    QCOMPARE(depths.lower, 55.0);
    QCOMPARE(depths.upper, 110.0);
}

// Mean, min and max of each column over the shown years; a column without
// a value there is a gap.
void TestExploreWindow::windowStatistics() {
    auto w = Open(false);
    QVERIFY(w);
    w->setPoint(11, 75);
    QCOMPARE(w->profilePlot().bands().size(), std::size_t(1));
    const PlotBand& all = w->profilePlot().bands().front();
    QCOMPARE(Gapped(all.low), (QList<double>{0.1, 2, 3}));
    QCOMPARE(Gapped(all.high), (QList<double>{10, 11, 12}));
    QCOMPARE(Values(w->profilePlot().lines().back()), (QList<double>{(1 + 4 + 0.1 + 10) / 4, 7, 7.5}));
    w->showViews({ViewWindow{12.5, 11.5, 0, 150}});
    QCOMPARE(Values(w->profilePlot().lines().back()), (QList<double>{4, Missing, 6}));
    QCOMPARE(Gapped(w->profilePlot().bands().front().low), (QList<double>{4, Missing, 6}));
    w->setStatisticsShown(false);
    QCOMPARE(w->profilePlot().bands().size(), std::size_t(0));
    QCOMPARE(w->profilePlot().lines().size(), std::size_t(1));
}

void TestExploreWindow::pins() {
    auto w = Open(true);
    QVERIFY(w);
    w->setStatisticsShown(false);
    auto* pin = w->findChild<QPushButton*>(QStringLiteral("pinProfile"));
    auto* clear = w->findChild<QPushButton*>(QStringLiteral("clearProfilePins"));
    QVERIFY(pin && clear);
    QVERIFY(!pin->isEnabled());  // no point yet
    QVERIFY(!w->pinProfile());
    for (int i = 0; i < kMaxPins; ++i) {
        w->setPoint(10 + i * 0.25, 75);
        QVERIFY(pin->isEnabled());
        QTest::mouseClick(pin, Qt::LeftButton);
    }
    QCOMPARE(w->profilePins().size(), std::size_t(kMaxPins));
    // The ninth is refused, the button says so beforehand.
    w->setPoint(13, 75);
    QVERIFY(!pin->isEnabled());
    QVERIFY(!w->pinProfile());
    QCOMPARE(w->profilePins().size(), std::size_t(kMaxPins));
    // Two sets: a line each per pin, and the point's two.
    const auto& lines = w->profilePlot().lines();
    QCOMPARE(lines.size(), std::size_t(2 * kMaxPins + 2));
    QCOMPARE(lines[2].name, QStringLiteral("1: 10.25 BP"));
    QCOMPARE(Values(lines[2]), (QList<double>{10, 11, 12}));  // 10.25 lies in year 10's row
    QCOMPARE(lines.back().name, QStringLiteral("2: 13 BP"));
    QVERIFY(lines.back().heavy);
    // The legend keeps each pin's year.
    QStringList legend;
    for (int i = 0; i < w->profileWidget()->legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(w->profileWidget()->legend->item(i)))
            legend << item->plottable()->name();
    QVERIFY(legend.contains(QStringLiteral("1: 10.75 BP")));
    QVERIFY(legend.contains(QStringLiteral("2: 11.5 BP")));

    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(w->profilePins().empty());
    QCOMPARE(w->profilePlot().lines().size(), std::size_t(2));
    QVERIFY(pin->isEnabled());
    QVERIFY(!clear->isEnabled());

    // Series pins are their own.
    QVERIFY(w->pinSeries());
    w->setPoint(13, 125);
    QVERIFY(w->pinSeries());
    QCOMPARE(w->seriesPins(), (std::vector<double>{75, 125}));
    QCOMPARE(w->seriesPlot().lines().size(), std::size_t(6));
    w->clearSeriesPins();
    QCOMPARE(w->seriesPlot().lines().size(), std::size_t(2));
}

void TestExploreWindow::paneReadouts_data() {
    QTest::addColumn<bool>("two");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<double>("at");  // depth in the profile, year in the series
    QTest::addColumn<QString>("expected");
    QTest::newRow("profile") << false << true << 25.0 << QStringLiteral("11 BP, 0\u201350 mm: 0.1 degC");
    QTest::newRow("series, missing") << false << false << 12.0 << QStringLiteral("12 BP, 50\u2013100 mm: missing");
    QTest::newRow("profile, both sets") << true << true << 125.0
                                        << QStringLiteral("11 BP, 100\u2013150 mm: 1: 9 degC; 2: 109 degC; 2 \u2212 1: 100 degC");
}

void TestExploreWindow::paneReadouts() {
    QFETCH(bool, two);
    QFETCH(bool, profile);
    QFETCH(double, at);
    QFETCH(QString, expected);
    auto w = Open(two);
    QVERIFY(w);
    w->setPoint(11, 75);
    const LinePlot& plot = profile ? w->profilePlot() : w->seriesPlot();
    QCustomPlot* widget = profile ? w->profileWidget() : w->seriesWidget();
    widget->replot(QCustomPlot::rpImmediateRefresh);
    QPoint pixel = PaneCentre(plot);
    if (profile)
        pixel.setY(int(std::lround(plot.pixelOf(at))));
    else
        pixel.setX(int(std::lround(plot.pixelOf(at))));
    QTest::mouseMove(widget, pixel);
    QTRY_COMPARE(profile ? w->profileReadout() : w->seriesReadout(), expected);
}

void TestExploreWindow::exportPanes() {
    auto w = Open(true);
    QVERIFY(w);
    QTemporaryDir dir;
    // A table needs a point.
    QVERIFY_THROWS_EXCEPTION(PelorinError, w->exportProfile(dir.filePath(QStringLiteral("p.csv")), QSize(400, 600)));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("p.csv"))));
    w->setPoint(12, 75);
    w->exportProfile(dir.filePath(QStringLiteral("p.png")), QSize(400, 600));
    const QImage png(dir.filePath(QStringLiteral("p.png")));
    QCOMPARE(png.size(), QSize(400, 600));
    w->exportSeries(dir.filePath(QStringLiteral("s.svg")), QSize(800, 300));
    QFile svg(dir.filePath(QStringLiteral("s.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    while (!xml.atEnd()) xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    w->exportSeries(dir.filePath(QStringLiteral("s.csv")), QSize());
    QCOMPARE(pelorin::test::ReadAll(dir.filePath(QStringLiteral("s.csv"))),
             QByteArray("year_bp,value1,value2\n13,2,102\n12,,102\n11,8,108\n10,11,111\n"));
}

void TestExploreWindow::linkedDepthWindow_data() {
    QTest::addColumn<bool>("otherSizes");
    QTest::newRow("same cells") << false;
    QTest::newRow("set 2 of other rows and columns") << true;
}

// A zoom or pan on map 1 moves map 2 and the difference to the same time and
// depth window; the profile pane follows the depths, the series pane the years.
void TestExploreWindow::linkedDepthWindow() {
    QFETCH(bool, otherSizes);
    auto w = OpenData(otherSizes ? OtherSizes() : Fixture(true));
    QVERIFY(w);
    w->setPoint(12, 75);
    Wheel(*w, PixelOf(*w, 0, 11.0, 100.0), 2);
    const ViewWindow zoomed = w->views()[0];
    QVERIFY(zoomed.bottom - zoomed.top < 150);
    const auto check = [&] {
        const ViewWindow shown = w->views()[0];
        for (int m = 0; m < w->mapCount(); ++m) {
            QCOMPARE(w->views()[std::size_t(m)], shown);
            QCOMPARE(w->map(m).view(), shown);
        }
        const QCPRange depths = w->profilePlot().axisRect()->axis(QCPAxis::atLeft)->range();
        QCOMPARE(depths.lower, shown.top);
        QCOMPARE(depths.upper, shown.bottom);
        const QCPRange years = w->seriesPlot().axisRect()->axis(QCPAxis::atBottom)->range();
        QCOMPARE(years.lower, shown.younger);
        QCOMPARE(years.upper, shown.older);
    };
    check();
    // A drag on map 2 moves map 1 too.
    const QPoint at = PixelOf(*w, 1, 11.5, 75.0);
    QTest::mousePress(w->plot(), Qt::LeftButton, {}, at);
    QTest::mouseMove(w->plot(), at + QPoint(20, 15));
    QTest::mouseRelease(w->plot(), Qt::LeftButton, {}, at + QPoint(20, 15));
    QVERIFY(w->views()[0] != zoomed);
    check();
}

// A year lies at one x in every map and in the series pane, also after the
// window changed its size.
void TestExploreWindow::seriesAlignedWithMaps() {
    auto w = Open(true);
    QVERIFY(w);
    w->setPoint(12, 75);
    for (const QSize size : {QSize(900, 900), QSize(700, 800)}) {
        w->resize(size);
        QTest::qWait(50);
        w->plot()->replot(QCustomPlot::rpImmediateRefresh);
        w->seriesWidget()->replot(QCustomPlot::rpImmediateRefresh);
        for (const double year : {13.4, 12.0, 10.7, 9.6}) {
            const double series = XInWindow(*w, -1, year);
            for (int m = 0; m < w->mapCount(); ++m) QVERIFY2(std::abs(XInWindow(*w, m, year) - series) < 1, qPrintable(QStringLiteral("%1: %2 %3, %4 wide").arg(year).arg(XInWindow(*w, m, year)).arg(series).arg(size.width())));
        }
    }
}

// Notches in quick succession zoom step by step but go back at once.
void TestExploreWindow::oneWheelGestureOneBackStep() {
    auto w = Open(false);
    QVERIFY(w);
    const Views whole = w->views();
    const QPoint at = PixelOf(*w, 0, 11.0, 75.0);
    Wheel(*w, at, 1);
    const Views one = w->views();
    Wheel(*w, at, 1);
    Wheel(*w, at, 1);
    QVERIFY(w->views() != one);
    w->back();
    QCOMPARE(w->views(), whole);
    // Another action ends the gesture: a click between makes two steps.
    Wheel(*w, at, 1);
    const Views first = w->views();
    QTest::mouseClick(w->plot(), Qt::LeftButton, {}, at);
    Wheel(*w, at, 1);
    w->back();
    QCOMPARE(w->views(), first);
    w->back();
    QCOMPARE(w->views(), whole);
}

void TestExploreWindow::numberFieldsRefuseText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("centre with a comma") << QStringLiteral("centre") << QStringLiteral("4,5");
    QTest::newRow("centre empty") << QStringLiteral("centre") << QString();
    QTest::newRow("minimum, a word") << QStringLiteral("low1") << QStringLiteral("low");
    QTest::newRow("maximum, beyond a double") << QStringLiteral("high1") << QStringLiteral("1e999");
}

// A text that is not a number is refused with a message, the field shows
// the number it held and the colours stay.
void TestExploreWindow::numberFieldsRefuseText() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    auto w = Open(false);
    QVERIFY(w);
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    auto* edit = w->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    const QString before = edit->text();
    const QCPRange range = w->map(0).colourScale()->dataRange();
    edit->setText(text);
    emit edit->editingFinished();
    QCOMPARE(messages.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(messages[0]).contains(QStringLiteral("is not a number")));
    QCOMPARE(edit->text(), before);
    QCOMPARE(w->colorSettings().center, 0.0);
    QCOMPARE(w->map(0).colourScale()->dataRange(), range);
    // A number is taken.
    edit->setText(QStringLiteral("4.5"));
    emit edit->editingFinished();
    QCOMPARE(messages.size(), std::size_t(1));
    if (field == u"centre") QCOMPARE(w->colorSettings().center, 4.5);
    else if (field == u"low1") QCOMPARE(w->map(0).colourScale()->dataRange().lower, 4.5);
    else QCOMPARE(w->map(0).colourScale()->dataRange().upper, 4.5);
}

// Memory that runs out in a zoom step is said, and the view stays as it was.
void TestExploreWindow::outOfMemoryKeepsTheView() {
    bool fail = false;
    const auto data = Fixture(false);
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(std::make_unique<FailingSource>(SetMapSource(data, 1), fail));
    ExploreWindow w(std::move(sets), nullptr, ColorMap(), {});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(900, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.plot()->replot(QCustomPlot::rpImmediateRefresh);
    std::vector<std::string> messages;
    w.setMessageSink([&](const std::string& m) { messages.push_back(m); });
    const Views whole = w.views();
    const QPoint at = PixelOf(w, 0, 11.0, 75.0);
    fail = true;
    Wheel(w, at, 2);
    QCOMPARE(messages, std::vector<std::string>{kOutOfMemory});
    QCOMPARE(w.views(), whole);
    QCOMPARE(w.map(0).view(), whole.front());
    fail = false;
    w.back();  // nothing was remembered
    QCOMPARE(w.views(), whole);
    Wheel(w, at, 2);
    QVERIFY(w.views() != whole);
    QCOMPARE(messages.size(), std::size_t(1));
}

// Without legend classes the "classes" map cannot be chosen, and says why.
void TestExploreWindow::classesNeedALegend() {
    auto w = Open(false);
    QVERIFY(w);
    auto* box = w->findChild<QComboBox*>(QStringLiteral("colourMap"));
    QVERIFY(box);
    const int classes = box->findText(QStringLiteral("classes"));
    QVERIFY(classes >= 0);
    QStandardItem* item = qobject_cast<QStandardItemModel*>(box->model())->item(classes);
    QVERIFY(!item->isEnabled());
    QVERIFY(item->toolTip().contains(QStringLiteral("legend")));
    QVERIFY(qobject_cast<QStandardItemModel*>(box->model())->item(box->findText(QStringLiteral("viridis")))->isEnabled());
}

// Typed limits per set or shared, and the 2nd to 98th percentile of the
// values shown.
void TestExploreWindow::colourLimitsAndRobustRange() {
    auto w = Open(true);
    QVERIFY(w);
    const auto data = Fixture(true);
    w->setSharedRange(false);
    w->setColorLimits(2, 101, 105);
    QCOMPARE(w->map(1).colourScale()->dataRange(), QCPRange(101, 105));
    QCOMPARE(w->map(0).colourScale()->dataRange(), QCPRange(0.1, 12));
    QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("high2"))->text(), QStringLiteral("105"));

    // Robust, each set: the shown years 12..10 of set 1 hold 4, 6, 0.1, 8, 9, 10, 11, 12.
    w->showView(ViewWindow{12.5, 9.5, 0, 150});
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("robustRange")), Qt::LeftButton);
    const auto shown = [&](const ExploreDataSet& set) {
        std::vector<double> v;
        AppendShownValues(set, w->views()[0], false, v);
        return v;
    };
    std::vector<double> ones = shown(data->set1), twos = shown(*data->set2);
    const auto one = RobustRange(ones);
    const auto two = RobustRange(twos);
    QCOMPARE(w->map(0).colourScale()->dataRange(), QCPRange(one->min, one->max));
    QCOMPARE(w->map(1).colourScale()->dataRange(), QCPRange(two->min, two->max));
    QCOMPARE(one->min, 0.1 + 0.14 * (4 - 0.1));
    // Shared: one range over both sets' values.
    w->setSharedRange(true);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("robustRange")), Qt::LeftButton);
    std::vector<double> both = shown(data->set1);
    for (double v : shown(*data->set2)) both.push_back(v);
    const auto all = RobustRange(both);
    QCOMPARE(w->map(0).colourScale()->dataRange(), QCPRange(all->min, all->max));
    QCOMPARE(w->map(1).colourScale()->dataRange(), QCPRange(all->min, all->max));
    QVERIFY(!w->findChild<QLineEdit*>(QStringLiteral("low2"))->isEnabled());
}

// Zoomed so cell edges fall inside screen pixels: on either side of an
// edge the read-out and the point name the cell whose colour is painted
// under the pointer.
void TestExploreWindow::readoutNamesThePaintedCell() {
    auto w = Open(false);
    QVERIFY(w);
    w->showView(ViewWindow{11.93, 9.71, 13.3, 97.1});
    const ColorMap colours = ColorMap::Continuous(ColorMapKind::Viridis, {0.1, 12});
    const MapPlot& map = w->map(0);
    struct Edge {
        double year, depth;      // a point on the edge
        QPoint along;            // one pixel across it
        QString first, second;   // what names each cell in the read-out
        double a, b;             // their values
        double pointA, pointB;   // the point's year or depth in each
    };
    const std::vector<Edge> edges{
        // 11 and 10 BP in 0-50 mm, and 0-50 and 50-100 mm at 11 BP, off the
        // crosshair through the point.
        {10.5, 40, {1, 0}, QStringLiteral("11 BP"), QStringLiteral("10 BP"), 0.1, 10, 11, 10},
        {11.2, 50, {0, 1}, QStringLiteral("0\u201350 mm"), QStringLiteral("50\u2013100 mm"), 0.1, 8, 25, 75},
    };
    for (const Edge& e : edges) {
        int seen[2] = {0, 0};
        for (int step = -3; step <= 3; ++step) {
            // A point set shows the panes' titles, which may move the maps:
            // the edge and the picture are taken afresh each time.
            w->plot()->replot(QCustomPlot::rpImmediateRefresh);
            const QImage painted = w->plot()->grab().toImage();
            const QPoint at = QPointF(map.xOfYear(e.year), map.yOfDepth(e.depth)).toPoint() + e.along * step;
            const QRgb colour = painted.pixel(at) | 0xFF000000u;
            const bool first = colour == colours.color(e.a), second = colour == colours.color(e.b);
            QVERIFY2(first != second, qPrintable(QStringLiteral("pixel %1,%2").arg(at.x()).arg(at.y())));
            ++seen[first ? 0 : 1];
            QTest::mouseMove(w->plot(), at);
            QTRY_VERIFY2(w->statusText().contains(first ? e.first : e.second),
                         qPrintable(w->statusText() + QStringLiteral(" at %1,%2").arg(at.x()).arg(at.y())));
            // The point a click sets is that cell's too.
            QTest::mouseClick(w->plot(), Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY(w->point());
            QCOMPARE(e.along.x() ? w->point()->first : w->point()->second, first ? e.pointA : e.pointB);
        }
        QVERIFY(seen[0] > 0 && seen[1] > 0);
    }
}

// A log scale over data with no value above 0 is refused with a message;
// the maps keep their colours and the box its state.
void TestExploreWindow::logWithoutPositiveValuesKeepsTheColours() {
    auto data = std::make_shared<ExploreData>();
    data->set1 = ExploreDataSet("neg.asg", "degC", {12, 11}, {{0, 50}, {50, 100}}, {-1, -2, Missing, 0});
    auto w = OpenData(data);
    QVERIFY(w);
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    const QCPRange before = w->map(0).colourScale()->dataRange();
    auto* log = w->findChild<QCheckBox*>(QStringLiteral("log"));
    QVERIFY(log);
    QCOMPARE(log->text(), QStringLiteral("Log"));
    log->setChecked(true);
    QCOMPARE(messages.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(messages[0]).contains(QStringLiteral("above 0")));
    QVERIFY(!w->colorSettings().log);
    QVERIFY(!log->isChecked());
    QCOMPARE(w->map(0).colourScale()->dataRange(), before);
    QCOMPARE(w->map(0).colourScale()->dataScaleType(), QCPAxis::stLinear);
}

// Files changed since they were read: Apply and activating the window ask to
// read them again instead of going on with the old values.
void TestExploreWindow::changedInputsAreReadAgain() {
    int applied = 0, asked = 0, rereads = 0;
    bool changed = false;
    auto w = Open(false, [&](double, double, double) {
        ++applied;
        return true;
    });
    QVERIFY(w);
    w->setInputsCheck([&] { return changed; }, [&] { ++rereads; });
    w->setQuestionSink([&](const std::string&) {
        ++asked;
        return true;
    });
    auto* apply = w->findChild<QPushButton*>(QStringLiteral("applyToMain"));
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(applied, 1);
    changed = true;
    QVERIFY(w->inputsChanged());
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(applied, 1);
    QCOMPARE(asked, 1);
    QCOMPARE(rereads, 1);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w.get(), &activate);
    QTRY_COMPARE(asked, 2);
    QCOMPARE(rereads, 2);
}

// The main window's depth window starts at 0: Apply says so when the view
// starts below it.
void TestExploreWindow::applyTellsAboutTheTop() {
    auto w = Open(false, [](double, double, double) { return true; });
    QVERIFY(w);
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    auto* apply = w->findChild<QPushButton*>(QStringLiteral("applyToMain"));
    QTest::mouseClick(apply, Qt::LeftButton);
    QVERIFY(messages.empty());
    w->showView(ViewWindow{12.5, 10.5, 55, 110});
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(messages.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(messages[0]).contains(QStringLiteral("depth from 0 mm")));
    QVERIFY(QString::fromStdString(messages[0]).contains(QStringLiteral("110 mm")));
}

void TestExploreWindow::opensWithinTheScreen() {
    const auto data = Fixture(true);
    std::vector<std::unique_ptr<MapSource>> sets;
    sets.push_back(SetMapSource(data, 1));
    sets.push_back(SetMapSource(data, 2));
    ExploreWindow w(std::move(sets), DifferenceMapSource(data), ColorMap(), {});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(room.contains(w.geometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4 in %5x%6")
                                                         .arg(w.width()).arg(w.height()).arg(w.x()).arg(w.y())
                                                         .arg(room.width()).arg(room.height())));
}

// Each pane's legend lies outside its plot rectangle, whole inside the pane,
// with an entry for every line (every pin).
void TestExploreWindow::legendsBesideTheLines() {
    auto w = Open(true);
    QVERIFY(w);
    for (int i = 0; i < kMaxPins; ++i) {
        w->setPoint(10 + i * 0.4, 10 + i * 17);
        QVERIFY(w->pinProfile());
        QVERIFY(w->pinSeries());
    }
    for (QCustomPlot* pane : {w->profileWidget(), w->seriesWidget()}) {
        pane->replot(QCustomPlot::rpImmediateRefresh);
        const LinePlot& lines = pane == w->profileWidget() ? w->profilePlot() : w->seriesPlot();
        int named = 0;
        for (const PlotLine& line : lines.lines()) named += !line.name.isEmpty();
        for (const PlotBand& band : lines.bands()) named += !band.name.isEmpty();
        QCOMPARE(pane->legend->itemCount(), named);
        QVERIFY(named > 2 * kMaxPins);
        const QRect plotRect = lines.axisRect()->rect();
        for (int i = 0; i < pane->legend->elementCount(); ++i) {
            if (!pane->legend->elementAt(i)) continue;
            const QRect item = pane->legend->elementAt(i)->outerRect();
            QVERIFY2(!item.intersects(plotRect), qPrintable(pane->objectName()));
            QVERIFY2(pane->rect().contains(item), qPrintable(pane->objectName() + QStringLiteral(" %1,%2 %3x%4 in %5x%6").arg(item.x()).arg(item.y()).arg(item.width()).arg(item.height()).arg(pane->width()).arg(pane->height())));
        }
    }
}

QTEST_MAIN(TestExploreWindow)
#include "tst_explorewindow.moc"
