// The Explore window's analyses on data files opened as the main window
// opens them: isolines over the maps, anomalies vs a period, the running
// mean of the series, the crossing depths in the series pane and the window
// statistics. What the window shows is held against the library's answer
// for the same field and window, hand-worked numbers on the small fixtures,
// and the tables it writes against the command's bytes.

#include "explore/window/ExploreWindow.h"

#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "explore/plot/AnalysisPlots.h"
#include "tests/explore/window/ExploreFiles.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <qcustomplot.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace pelorin;
using pelorin::test::CommandOutput;
using pelorin::test::OpenFiles;

namespace {

// kWide: years 4..1 BP, columns 0-100, 100-200, 200-300 mm (centres 50, 150, 250):
//          50    150   250
//   4 BP   1     2     3
//   3 BP   4     -999  6
//   2 BP   7     8.5   9
//   1 BP   0.1   11    12
// The value 5 is crossed only in the square of rows 2 and 1, columns 50 and
// 150 mm: down the 50 mm column from 7 to 0.1 and along year 1 from 0.1 to 11.
const double kFiveAtYear1 = 50 + (5 - 0.1) / (11 - 0.1) * 100;  // mm
const double kFiveAt50mm = 2 - (5 - 7) / (0.1 - 7);              // years BP

QList<double> Gapped(const std::vector<double>& values) {
    QList<double> out;
    for (double v : values) out << (std::isnan(v) ? Missing : v);
    return out;
}

// Whether every vertex of the paths lies on the edge between two
// neighbouring cell centres whose values lie on either side of v, placed
// linearly between them.
bool VerticesOnCrossedEdges(const ExploreDataSet& set, const std::vector<IsolinePath>& paths, QString& why) {
    const auto centre = [&](std::int64_t c) { return (set.depthOf(c).top + set.depthOf(c).bottom) / 2; };
    for (const IsolinePath& path : paths)
        for (const YearDepth& p : path.points) {
            bool found = false;
            for (std::int64_t r = 0; r < set.rows() && !found; ++r)
                for (std::int64_t c = 0; c < set.cols() && !found; ++c)
                    for (const auto& [r2, c2] : {std::pair{r + 1, c}, std::pair{r, c + 1}}) {
                        if (r2 >= set.rows() || c2 >= set.cols()) continue;
                        const double a = set.at(r, c), b = set.at(r2, c2);
                        if (a == Missing || b == Missing || (a >= path.value) == (b >= path.value)) continue;
                        const double t = (path.value - a) / (b - a);
                        const double year = set.yearOf(r) + t * (set.yearOf(r2) - set.yearOf(r));
                        const double depth = centre(c) + t * (centre(c2) - centre(c));
                        if (std::abs(year - p.year) < 1e-9 && std::abs(depth - p.depth) < 1e-9) found = true;
                    }
            if (!found) {
                why = QStringLiteral("vertex (%1 BP, %2 mm) of %3 is on no crossed edge").arg(p.year).arg(p.depth).arg(path.value);
                return false;
            }
        }
    return true;
}

// The lines the series pane draws against its depth axis.
std::vector<PlotLine> DepthLines(const ExploreWindow& w) {
    std::vector<PlotLine> out;
    for (const PlotLine& l : w.seriesPlot().lines())
        if (l.depthAxis) out.push_back(l);
    return out;
}

ExploreData Copy(const ExploreData& data) { return data; }

}  // namespace

Q_DECLARE_METATYPE(pelorin::ViewWindow)

class TestExploreAnalyses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void isolinesOverEveryMap();
    void isolinesFieldTakesAList_data();
    void isolinesFieldTakesAList();
    void isolinesInVectorExport();
    void anomalyThroughTheWindow();
    void anomalyRefusals_data();
    void anomalyRefusals();
    void runningMeanSmoothsSeriesNotProfiles();
    void runningMeanRefusals_data();
    void runningMeanRefusals();
    void crossingLineIsTheCrossingDepths();
    void tablesAreTheCommands_data();
    void tablesAreTheCommands();

private:
    QTemporaryDir dir_;
    QStringList files(bool two) const {
        QStringList f{dir_.filePath(QStringLiteral("wide.asg"))};
        if (two) f << dir_.filePath(QStringLiteral("narrow.asg"));
        return f;
    }
};

void TestExploreAnalyses::initTestCase() {
    QVERIFY(dir_.isValid());
    pelorin::test::WriteAll(dir_.filePath(QStringLiteral("wide.asg")), fixtures::kWide);
    pelorin::test::WriteAll(dir_.filePath(QStringLiteral("narrow.asg")), fixtures::kNarrow);
}

// Each map, the difference map too, carries the isolines of its own field
// through the window it shows, and they follow a zoom.
void TestExploreAnalyses::isolinesOverEveryMap() {
    auto w = OpenFiles(files(true));
    QVERIFY(w);
    QCOMPARE(w->mapCount(), 3);
    const std::vector<double> values{5, 15};
    w->setIsolines(values);
    const ExploreData& data = w->shownData();
    const ExploreDataSet difference = DifferenceSet(data);
    const ExploreDataSet* fields[] = {&data.set1, &*data.set2, &difference};
    for (const ViewWindow& zoom : {ViewWindow{}, ViewWindow{3.5, 0.5, 0, 200}}) {
        if (zoom != ViewWindow{}) w->showView(zoom);
        for (int i = 0; i < 3; ++i) {
            const std::vector<IsolinePath> expected = IsolinesOf(*fields[i], values, w->views()[i]);
            const std::vector<IsolinePath>& drawn = w->isolinePaths(i);
            QCOMPARE(drawn.size(), expected.size());
            for (std::size_t k = 0; k < drawn.size(); ++k) {
                QCOMPARE(drawn[k].value, expected[k].value);
                QVERIFY(drawn[k].points == expected[k].points);
            }
            QString why;
            QVERIFY2(VerticesOnCrossedEdges(*fields[i], drawn, why), qPrintable(why));
            QVERIFY(w->isolineLayer(i));
            // Each line twice (its halo and itself).
            QCOMPARE(w->isolineLayer(i)->curveCount(), 2 * static_cast<int>(drawn.size()));
        }
        // By hand: 5 is crossed in one square of data set 1, so one line of
        // two points; 15 nowhere.
        const std::vector<IsolinePath>& one = w->isolinePaths(0);
        QCOMPARE(one.size(), std::size_t(1));
        QCOMPARE(one[0].value, 5.0);
        QCOMPARE(one[0].points.size(), std::size_t(2));
        for (const YearDepth& p : {YearDepth{kFiveAt50mm, 50}, YearDepth{1, kFiveAtYear1}})
            QVERIFY(std::find(one[0].points.begin(), one[0].points.end(), p) != one[0].points.end());
        QCOMPARE(w->isolineLayer(0)->labelCount(), 1);
    }
    // Zoomed away from the crossed square: no line left on set 1's map.
    w->showView(ViewWindow{4.5, 2.5, 0, 300});
    QVERIFY(w->isolinePaths(0).empty());
    QCOMPARE(w->isolineLayer(0)->curveCount(), 0);
    w->home();
    QCOMPARE(w->isolinePaths(0).size(), std::size_t(1));
    w->setIsolines({});
    for (int i = 0; i < 3; ++i) {
        QVERIFY(w->isolinePaths(i).empty());
        QCOMPARE(w->isolineLayer(i)->curveCount() + w->isolineLayer(i)->labelCount(), 0);
    }
}

void TestExploreAnalyses::isolinesFieldTakesAList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("semicolons and spaces") << QStringLiteral("0; 2.5 -1") << true << QList<double>{0, 2.5, -1};
    QTest::newRow("blanks around one") << QStringLiteral("  5  ") << true << QList<double>{5};
    QTest::newRow("empty: none") << QString() << true << QList<double>{};
    QTest::newRow("a decimal comma") << QStringLiteral("4,5") << false << QList<double>{};
    QTest::newRow("a word among numbers") << QStringLiteral("1; x") << false << QList<double>{};
    QTest::newRow("beyond a double") << QStringLiteral("1e999") << false << QList<double>{};
}

// The field takes numbers apart by ';' or blanks; anything else is refused
// with a message, the field and the lines as they were.
void TestExploreAnalyses::isolinesFieldTakesAList() {
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(QList<double>, values);
    auto w = OpenFiles(files(false));
    QVERIFY(w);
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    auto* field = w->findChild<QLineEdit*>(QStringLiteral("isolines"));
    QVERIFY(field);
    field->setText(QStringLiteral("5"));
    emit field->editingFinished();
    QCOMPARE(w->isolineValues(), std::vector<double>{5});
    QCOMPARE(w->isolinePaths(0).size(), std::size_t(1));
    field->setText(text);
    emit field->editingFinished();
    if (taken) {
        QVERIFY(messages.empty());
        QCOMPARE(QList<double>(w->isolineValues().begin(), w->isolineValues().end()), values);
    } else {
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(messages[0]).contains(QStringLiteral("is not a number")));
        QCOMPARE(field->text(), QStringLiteral("5"));
        QCOMPARE(w->isolineValues(), std::vector<double>{5});
        QCOMPARE(w->isolinePaths(0).size(), std::size_t(1));
    }
}

// A vector export keeps the isolines as lines in their own ink.
void TestExploreAnalyses::isolinesInVectorExport() {
    auto w = OpenFiles(files(false));
    QVERIFY(w);
    QTemporaryDir out;
    const auto svgOf = [&](const QString& name) {
        w->exportTo(out.filePath(name), QSize(800, 500));
        return QString::fromUtf8(pelorin::test::ReadAll(out.filePath(name)));
    };
    const QString ink = QStringLiteral("#141414");
    QVERIFY(!svgOf(QStringLiteral("without.svg")).contains(ink));
    w->setIsolines({5});
    const QString with = svgOf(QStringLiteral("with.svg"));
    QVERIFY(with.contains(ink));
    QVERIFY(with.contains(QStringLiteral(">5<")));  // its label
}

// With an anomaly every part of the window shows the library's anomalies:
// maps and read-outs, profiles and series, isolines and crossings; titles
// and read-outs name the period, the map turns diverging about 0 and all of
// it returns when the anomaly is turned off.
void TestExploreAnalyses::anomalyThroughTheWindow() {
    auto w = OpenFiles(files(true));
    QVERIFY(w);
    const ExploreData raw = Copy(w->shownData());
    const ExploreData expected = AnomalyOf(Copy(raw), 4, 3);
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    w->setAnomalyAsk([](const YearPeriod&) { return std::optional(std::pair<std::string, std::string>{"4", "3"}); });
    w->askAnomaly();
    QVERIFY(messages.empty());
    QVERIFY(w->anomaly() == (YearPeriod{4, 3}));
    QVERIFY(std::ranges::equal(w->shownData().set1.values(), expected.set1.values()));
    QVERIFY(std::ranges::equal(w->shownData().set2->values(), expected.set2->values()));
    QVERIFY(w->colorSettings().kind == ColorMapKind::Diverging);
    QCOMPARE(w->colorSettings().center, 0.0);
    QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("centre"))->text(), QStringLiteral("0"));

    // The read-out at 4 BP, 200-300 mm: 3 - mean(3, 6) and, data set 2
    // lying on the deeper two columns, 20 - mean(20, 40), as AnomalyOf gives them.
    QCOMPARE(ShortestText(expected.set1.at(0, 2)), std::string("-1.5"));
    QCOMPARE(ShortestText(expected.set2->at(0, 2)), std::string("-10"));
    const QString named = QStringLiteral(" (anomaly vs 4\u20133 BP)");
    w->plot()->replot(QCustomPlot::rpImmediateRefresh);
    const QPoint cell = QPointF(w->map(0).xOfYear(4), w->map(0).yOfDepth(250)).toPoint();
    QTest::mouseMove(w->plot(), cell);
    QTRY_COMPARE(w->statusText(),
                 QStringLiteral("4 BP, 200\u2013300 mm: 1: -1.5 degC; 2: -10 degC; 2 \u2212 1: -8.5 degC") + named);

    w->setPoint(2, 150);
    QVERIFY(w->profilePlot().title().endsWith(named));
    QVERIFY(w->seriesPlot().title().endsWith(named));
    QVERIFY(QString::fromStdString(w->profileCsv()).startsWith(QStringLiteral("depth_top_mm,depth_bottom_mm,anomaly1,anomaly2\n")));
    const PlotLine series = SeriesLineOf(expected.set1, 150, w->views()[0]);
    const PlotLine& shown = w->seriesPlot().lines().front();
    QCOMPARE(Gapped(shown.value), Gapped(series.value));
    QCOMPARE(Gapped(shown.value), (QList<double>{0, Missing, 6.5, 9}));

    w->setIsolines({0});
    const std::vector<IsolinePath> lines = IsolinesOf(expected.set1, std::vector<double>{0}, w->views()[0]);
    QVERIFY(!lines.empty());
    QCOMPARE(w->isolinePaths(0).size(), lines.size());
    QVERIFY(w->isolinePaths(0).front().points == lines.front().points);
    w->setCrossingValue(0);
    const std::vector<PlotLine> crossings =
        CrossingPlotLines(CrossingDepths(expected, 0, w->viewState().seriesWindow()), 2, 0, -1);
    const std::vector<PlotLine> drawn = DepthLines(*w);
    QCOMPARE(drawn.size(), crossings.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) QCOMPARE(Gapped(drawn[k].value), Gapped(crossings[k].value));

    // Off again: the values, the colours and the titles as they were.
    auto* off = w->findChild<QPushButton*>(QStringLiteral("anomalyOff"));
    QVERIFY(off && off->isEnabled());
    off->click();
    QVERIFY(!w->anomaly());
    QVERIFY(!off->isEnabled());
    QVERIFY(std::ranges::equal(w->shownData().set1.values(), raw.set1.values()));
    QVERIFY(w->colorSettings().kind == ColorMapKind::Viridis);
    QVERIFY(!w->seriesPlot().title().contains(QStringLiteral("anomaly")));
    QCOMPARE(Gapped(w->seriesPlot().lines().front().value), (QList<double>{2, Missing, 8.5, 11}));
    QVERIFY(w->isolinePaths(0).empty());  // no value of the data is 0
    QTest::mouseMove(w->plot(), cell + QPoint(1, 0));
    QTRY_COMPARE(w->statusText(), QStringLiteral("4 BP, 200\u2013300 mm: 1: 3 degC; 2: 20 degC; 2 \u2212 1: 17 degC"));
    QVERIFY(messages.empty());
}

void TestExploreAnalyses::anomalyRefusals_data() {
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("younger");
    QTest::addColumn<bool>("shownBefore");  // an anomaly vs 4-3 shown before
    QTest::addColumn<QString>("said");      // part of the message; empty: cancelled, nothing said
    QTest::newRow("backwards") << "3" << "4" << false << QStringLiteral("needs OLD >= YOUNG");
    QTest::newRow("older than the data") << "9" << "3" << false << QStringLiteral("outside the data's time");
    QTest::newRow("younger than the data") << "4" << "0" << true << QStringLiteral("outside the data's time");
    QTest::newRow("a word") << "x" << "3" << false << QStringLiteral("is not a number");
    QTest::newRow("a decimal comma") << "4,5" << "3" << true << QStringLiteral("is not a number");
    QTest::newRow("cancelled") << QString() << QString() << true << QString();
}

// A period the data cannot give is refused with a message and the window
// stays as it was, an anomaly shown before included.
void TestExploreAnalyses::anomalyRefusals() {
    QFETCH(QString, older);
    QFETCH(QString, younger);
    QFETCH(bool, shownBefore);
    QFETCH(QString, said);
    auto w = OpenFiles(files(false));
    QVERIFY(w);
    if (shownBefore) w->setAnomaly(YearPeriod{4, 3});
    w->setPoint(2, 150);
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    const std::optional<YearPeriod> anomaly = w->anomaly();
    const std::vector<double> values(w->shownData().set1.values().begin(), w->shownData().set1.values().end());
    const ColorMapKind kind = w->colorSettings().kind;
    const Views views = w->views();
    const std::string series = w->seriesCsv();
    const QString title = w->seriesPlot().title();
    w->setAnomalyAsk([&](const YearPeriod&) -> std::optional<std::pair<std::string, std::string>> {
        if (said.isEmpty()) return std::nullopt;
        return std::pair{older.toStdString(), younger.toStdString()};
    });
    w->askAnomaly();
    if (said.isEmpty()) {
        QVERIFY(messages.empty());
    } else {
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(messages[0]).contains(said), messages[0].c_str());
    }
    QVERIFY(w->anomaly() == anomaly);
    QVERIFY(std::ranges::equal(w->shownData().set1.values(), values));
    QVERIFY(w->colorSettings().kind == kind);
    QCOMPARE(w->views(), views);
    QCOMPARE(w->seriesCsv(), series);
    QCOMPARE(w->seriesPlot().title(), title);
    QVERIFY_THROWS_EXCEPTION(PelorinError, w->setAnomaly(YearPeriod{3, 4}));
}

// The running mean smooths the series pane's lines and its table, never the
// profiles.
void TestExploreAnalyses::runningMeanSmoothsSeriesNotProfiles() {
    auto w = OpenFiles(files(true));
    QVERIFY(w);
    w->setPoint(2, 150);
    const std::vector<PlotLine> profiles = w->profilePlot().lines();
    auto* field = w->findChild<QLineEdit*>(QStringLiteral("runningMean"));
    QVERIFY(field);
    field->setText(QStringLiteral("2"));
    emit field->editingFinished();
    QCOMPARE(w->runningMean(), std::optional<double>(2));
    const ExploreData& data = w->shownData();
    const ViewWindow window = w->viewState().seriesWindow();
    // Years 4..1 at 150 mm hold 2, -999, 8.5, 11; within +-1 year of each:
    // (2), (2, 8.5), (8.5, 11), (8.5, 11).
    QCOMPARE(Gapped(w->seriesPlot().lines().front().value), (QList<double>{2, 5.25, 9.75, 9.75}));
    QCOMPARE(w->seriesCsv(), SeriesCsv(SmoothedSeries(data, 150, window, 2), true));
    QVERIFY(w->seriesPlot().title().endsWith(QStringLiteral(", running mean over 2 years")));
    w->setCrossingValue(5);
    const std::vector<PlotLine> crossings =
        CrossingPlotLines(SmoothedCrossings(data, 5, window, 2), 2, 5, -1);
    const std::vector<PlotLine> drawn = DepthLines(*w);
    QCOMPARE(drawn.size(), crossings.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) QCOMPARE(Gapped(drawn[k].value), Gapped(crossings[k].value));
    QCOMPARE(w->crossingCsv(), CrossingCsv(SmoothedCrossings(data, 5, window, 2), true));
    const std::vector<PlotLine>& now = w->profilePlot().lines();
    QCOMPARE(now.size(), profiles.size());
    for (std::size_t k = 0; k < now.size(); ++k) QCOMPARE(Gapped(now[k].value), Gapped(profiles[k].value));
    // Emptied: the lines as the data give them.
    field->clear();
    emit field->editingFinished();
    QVERIFY(!w->runningMean());
    QCOMPARE(Gapped(w->seriesPlot().lines().front().value), (QList<double>{2, Missing, 8.5, 11}));
}

void TestExploreAnalyses::runningMeanRefusals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("above 0");
    QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("above 0");
    QTest::newRow("a word") << QStringLiteral("abc") << QStringLiteral("is not a number");
    QTest::newRow("a decimal comma") << QStringLiteral("4,5") << QStringLiteral("is not a number");
    QTest::newRow("two numbers") << QStringLiteral("1 2") << QStringLiteral("more than one number");
}

void TestExploreAnalyses::runningMeanRefusals() {
    QFETCH(QString, text);
    QFETCH(QString, said);
    auto w = OpenFiles(files(false));
    QVERIFY(w);
    w->setPoint(2, 150);
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    auto* field = w->findChild<QLineEdit*>(QStringLiteral("runningMean"));
    QVERIFY(field);
    field->setText(QStringLiteral("2"));
    emit field->editingFinished();
    const std::string series = w->seriesCsv();
    field->setText(text);
    emit field->editingFinished();
    QCOMPARE(messages.size(), std::size_t(1));
    QVERIFY2(QString::fromStdString(messages[0]).contains(said), messages[0].c_str());
    QCOMPARE(field->text(), QStringLiteral("2"));
    QCOMPARE(w->runningMean(), std::optional<double>(2));
    QCOMPARE(w->seriesCsv(), series);
}

// The crossing line of the series pane is the library's crossing depths
// through the shown years, on the pane's own depth axis, with or without a
// point; it follows a zoom and goes with its value.
void TestExploreAnalyses::crossingLineIsTheCrossingDepths() {
    auto w = OpenFiles(files(true));
    QVERIFY(w);
    auto* field = w->findChild<QLineEdit*>(QStringLiteral("crossing"));
    QVERIFY(field);
    field->setText(QStringLiteral("5"));
    emit field->editingFinished();
    QCOMPARE(w->crossingValue(), std::optional<double>(5));
    QCPAxis* depth = w->seriesPlot().axisRect()->axis(QCPAxis::atRight);
    for (const ViewWindow& zoom : {ViewWindow{}, ViewWindow{2.5, 0.5, 0, 100}}) {
        if (zoom != ViewWindow{}) w->showView(zoom);
        const std::vector<CrossingLine> expected = CrossingDepths(w->shownData(), 5, w->viewState().seriesWindow());
        const std::vector<PlotLine> drawn = DepthLines(*w);
        QCOMPARE(drawn.size(), std::size_t(4));  // shallowest and deepest of each set
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            const bool deepest = k % 2 == 1;
            QList<double> at, value;
            for (const CrossingLine& l : expected) {
                const CrossingPair& p = k < 2 ? l.set1 : l.set2;
                at << l.year;
                value << (deepest ? p.last : p.first);
            }
            QCOMPARE(QList<double>(drawn[k].at.begin(), drawn[k].at.end()), at);
            QCOMPARE(Gapped(drawn[k].value), value);
        }
        // By hand: set 1 crosses 5 only at year 1, between 50 and 150 mm.
        QCOMPARE(Gapped(drawn[0].value).last(), kFiveAtYear1);
        QVERIFY(depth->visible());
        QVERIFY(depth->rangeReversed());
        QVERIFY(depth->range().contains(kFiveAtYear1));
    }
    const std::vector<double> zoomedYears = DepthLines(*w)[0].at;
    QCOMPARE(QList<double>(zoomedYears.begin(), zoomedYears.end()), (QList<double>{2, 1}));
    QVERIFY(w->seriesPlot().title().startsWith(QStringLiteral("Crossing depths of 5")));
    QTemporaryDir out;
    w->exportSeries(out.filePath(QStringLiteral("s.png")), QSize(600, 300));
    QCOMPARE(QImage(out.filePath(QStringLiteral("s.png"))).size(), QSize(600, 300));
    field->clear();
    emit field->editingFinished();
    QVERIFY(!w->crossingValue());
    QVERIFY(DepthLines(*w).empty());
    QVERIFY(!depth->visible());
    QVERIFY(w->crossingCsv().empty());
    QVERIFY_THROWS_EXCEPTION(PelorinError, w->exportCrossing(out.filePath(QStringLiteral("c.csv"))));
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("c.csv"))));
}

void TestExploreAnalyses::tablesAreTheCommands_data() {
    QTest::addColumn<bool>("two");
    QTest::addColumn<ViewWindow>("view");  // empty: the whole data
    QTest::addColumn<QString>("anomaly");  // OLD:YOUNG, or empty
    QTest::addColumn<double>("runningMean");  // 0: none
    QTest::addColumn<double>("crossing");
    QTest::newRow("one set, whole data") << false << ViewWindow{} << QString() << 0.0 << 5.0;
    QTest::newRow("two sets, zoomed") << true << ViewWindow{3.5, 1.5, 100, 300} << QString() << 0.0 << 5.0;
    QTest::newRow("anomaly and running mean") << true << ViewWindow{} << QStringLiteral("4:3") << 2.0 << 0.0;
    QTest::newRow("anomaly, zoomed") << false << ViewWindow{4.5, 1.5, 0, 200} << QStringLiteral("3:2") << 0.0 << 1.0;
}

// The tables the window writes are the command's bytes for the same
// windows and settings.
void TestExploreAnalyses::tablesAreTheCommands() {
    QFETCH(bool, two);
    QFETCH(ViewWindow, view);
    QFETCH(QString, anomaly);
    QFETCH(double, runningMean);
    QFETCH(double, crossing);
    const QStringList data = files(two);
    auto w = OpenFiles(data);
    QVERIFY(w);
    if (view != ViewWindow{}) w->showView(view);
    QStringList anomalyArgs, smoothArgs;
    if (!anomaly.isEmpty()) {
        const QStringList years = anomaly.split(u':');
        w->setAnomaly(YearPeriod{years[0].toDouble(), years[1].toDouble()});
        anomalyArgs = QStringList{"--anomaly", anomaly};
    }
    if (runningMean > 0) {
        w->setRunningMean(runningMean);
        smoothArgs = QStringList{"--running-mean", QString::number(runningMean)};
    }
    w->setCrossingValue(crossing);
    w->setPoint(3, 250);
    QTemporaryDir out;
    const auto written = [&](const QString& name) { return pelorin::test::ReadAll(out.filePath(name)); };
    w->exportWindowStats(out.filePath(QStringLiteral("stats.csv")));
    w->exportCrossing(out.filePath(QStringLiteral("crossing.csv")));
    w->exportSeries(out.filePath(QStringLiteral("series.csv")), QSize());
    w->exportProfile(out.filePath(QStringLiteral("profile.csv")), QSize());

    const auto pair = [](double a, double b) {
        return QString::fromStdString(ShortestText(a) + ":" + ShortestText(b));
    };
    const ViewWindow shown = w->views()[0];
    const ViewWindow years = w->viewState().seriesWindow();
    const ViewWindow depths = w->viewState().profileWindow();
    const QByteArray stats = written(QStringLiteral("stats.csv"));
    QCOMPARE(stats, CommandOutput(QStringList{"--window-stats", "--time-window", pair(shown.older, shown.younger),
                                              "--depth-window", pair(shown.top, shown.bottom)} +
                                  anomalyArgs + data));
    QVERIFY(stats.startsWith(two ? "depth_top_mm,depth_bottom_mm,mean1,min1,max1,mean2,min2,max2\n"
                                 : "depth_top_mm,depth_bottom_mm,mean1,min1,max1\n"));
    QVERIFY(stats.count('\n') > 1);
    const QByteArray crossings = written(QStringLiteral("crossing.csv"));
    QCOMPARE(crossings, CommandOutput(QStringList{"--crossing", QString::number(crossing), "--time-window",
                                                  pair(years.older, years.younger)} +
                                      anomalyArgs + smoothArgs + data));
    QVERIFY(crossings.count('\n') > 1);
    QCOMPARE(written(QStringLiteral("series.csv")),
             CommandOutput(QStringList{"--series", "250", "--time-window", pair(years.older, years.younger)} +
                           anomalyArgs + smoothArgs + data));
    QCOMPARE(written(QStringLiteral("profile.csv")),
             CommandOutput(QStringList{"--profile", "3", "--depth-window", pair(depths.top, depths.bottom)} +
                           anomalyArgs + data));
    // Not two empty tables: the hand-worked crossing of the whole data is there.
    if (view == ViewWindow{} && anomaly.isEmpty())
        QVERIFY(crossings.contains("\n1," + QByteArray::fromStdString(ShortestText(kFiveAtYear1)) + ","));
}

QTEST_MAIN(TestExploreAnalyses)
#include "tst_exploreanalyses.moc"
