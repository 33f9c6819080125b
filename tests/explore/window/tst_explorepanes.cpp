// The Explore window's panes on data files opened as the main window opens
// them: the tables they export are the command's --profile and --series
// output for the same point and windows, and the profile's title names the
// climate period of the point's year when a climate file lies beside the
// first data file. The window takes over the colour ranges Special Effects
// set and tells where each data file lies in the view. A session of many
// steps holds no more plot items, graphs, layers or widgets than its first
// round of them.

#include "explore/window/ExploreWindow.h"

#include "effects/SpecialEffects.h"
#include "tests/explore/window/ExploreFiles.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>

using namespace pelorin;

namespace {

using fixtures::kNarrow;
using fixtures::kWide;
constexpr const char* kClimate =
    "BPYear P PE JanT JulT PlantC ManureC Period\n"
    "4 1 1 1 1 1 1 1 Early Warm\n"
    "2 1 1 1 1 1 1 2 Cold\n";

using pelorin::test::CommandOutput;
using pelorin::test::OpenFiles;

}  // namespace

Q_DECLARE_METATYPE(pelorin::ViewWindow)

class TestExplorePanes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tablesAreTheCommands_data();
    void tablesAreTheCommands();
    void climatePeriodInTitle_data();
    void climatePeriodInTitle();
    void specialEffectsRanges_data();
    void specialEffectsRanges();
    void placementInWords_data();
    void placementInWords();
    void stepsHoldNoMore_data();
    void stepsHoldNoMore();

private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
    // wide.asg, and narrow.asg with `two`.
    QStringList sets(bool two) const {
        QStringList files{path(QStringLiteral("wide.asg"))};
        if (two) files << path(QStringLiteral("narrow.asg"));
        return files;
    }
};

void TestExplorePanes::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("damaged")));
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("none")));
    for (const QString& folder : {QStringLiteral("."), QStringLiteral("damaged"), QStringLiteral("none")}) {
        pelorin::test::WriteAll(path(folder + QStringLiteral("/wide.asg")), kWide);
        pelorin::test::WriteAll(path(folder + QStringLiteral("/narrow.asg")), kNarrow);
    }
    pelorin::test::WriteAll(path(QStringLiteral("Climate.txt")), kClimate);
    // A malformed number in the second record.
    pelorin::test::WriteAll(path(QStringLiteral("damaged/Climate.txt")),
                            "BPYear P PE JanT JulT PlantC ManureC Period\n"
                            "4 1 1 1 1 1 1 1 Early Warm\n"
                            "2 1 1 1 1 1 x 2 Cold\n");
}

void TestExplorePanes::tablesAreTheCommands_data() {
    QTest::addColumn<bool>("two");
    QTest::addColumn<ViewWindow>("view");  // the first map's window; empty: the whole data
    QTest::addColumn<QStringList>("windowArgs");
    QTest::newRow("one set, whole data") << false << ViewWindow{} << QStringList{};
    QTest::newRow("two sets, whole data") << true << ViewWindow{} << QStringList{};
    QTest::newRow("two sets, zoomed") << true << ViewWindow{3.5, 1.5, 100, 300}
                                      << QStringList{"--time-window", "3.5:1.5", "--depth-window", "100:300"};
}

void TestExplorePanes::tablesAreTheCommands() {
    QFETCH(bool, two);
    QFETCH(ViewWindow, view);
    QFETCH(QStringList, windowArgs);
    const QStringList files = sets(two);
    auto w = OpenFiles(files);
    QVERIFY(w);
    if (view != ViewWindow{}) {
        Views views = w->views();
        views[0] = view;
        w->showViews(views);
        QCOMPARE(w->views()[0], view);
    }
    w->setPoint(3, 250);
    QTemporaryDir out;
    w->exportProfile(out.filePath(QStringLiteral("profile.csv")), QSize());
    w->exportSeries(out.filePath(QStringLiteral("series.csv")), QSize());
    const QByteArray profile = pelorin::test::ReadAll(out.filePath(QStringLiteral("profile.csv")));
    const QByteArray series = pelorin::test::ReadAll(out.filePath(QStringLiteral("series.csv")));
    QCOMPARE(profile, CommandOutput(QStringList{"--profile", "3"} + windowArgs + files));
    QCOMPARE(series, CommandOutput(QStringList{"--series", "250"} + windowArgs + files));
    // Not two empty tables: the hand-worked values are there.
    QVERIFY(profile.contains(two ? "200,300,6,40\n" : "200,300,6\n"));
    QVERIFY(series.contains(two ? "3,6,40\n" : "3,6\n"));
}

void TestExplorePanes::climatePeriodInTitle_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<double>("year");
    QTest::addColumn<QString>("title");
    QTest::newRow("first period") << "." << 3.0 << QStringLiteral("Profile at 3 BP \u2013 EarlyWarm");
    QTest::newRow("second period") << "." << 1.0 << QStringLiteral("Profile at 1 BP \u2013 Cold");
    QTest::newRow("damaged file: no period") << "damaged" << 3.0 << QStringLiteral("Profile at 3 BP");
    QTest::newRow("no file") << "none" << 3.0 << QStringLiteral("Profile at 3 BP");
}

void TestExplorePanes::climatePeriodInTitle() {
    QFETCH(QString, folder);
    QFETCH(double, year);
    QFETCH(QString, title);
    auto w = OpenFiles({path(folder + QStringLiteral("/wide.asg"))});
    QVERIFY(w);
    w->setPoint(year, 150);
    QCOMPARE(w->profilePlot().title(), title);
}

using Limits = QList<double>;  // low and high; empty: the data's own

void TestExplorePanes::specialEffectsRanges_data() {
    QTest::addColumn<bool>("two");
    QTest::addColumn<QStringList>("range1");  // typed into Special Effects; empty: untouched
    QTest::addColumn<QStringList>("range2");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<Limits>("limits1");  // the window's fields
    QTest::addColumn<Limits>("limits2");
    QTest::addColumn<Limits>("bar1");  // the colour bars' ranges
    QTest::addColumn<Limits>("bar2");
    // wide.asg holds 0.1 .. 12, narrow.asg 10 .. 40.
    QTest::newRow("one set, the scan's range") << false << QStringList{} << QStringList{} << true << Limits{}
                                               << Limits{} << Limits{0.1, 12} << Limits{};
    QTest::newRow("one set, a range set") << false << QStringList{"-5", "20"} << QStringList{} << true
                                          << Limits{-5, 20} << Limits{} << Limits{-5, 20} << Limits{};
    QTest::newRow("two sets, the scan's ranges") << true << QStringList{} << QStringList{} << true << Limits{}
                                                 << Limits{} << Limits{0.1, 40} << Limits{0.1, 40};
    QTest::newRow("two sets, both set") << true << QStringList{"0", "10"} << QStringList{"5", "50"} << false
                                        << Limits{0, 10} << Limits{5, 50} << Limits{0, 10} << Limits{5, 50};
    // Set 1 keeps the data's own range, set 2 takes the one set: the two
    // no longer share one.
    QTest::newRow("two sets, set 2 set") << true << QStringList{} << QStringList{"5", "50"} << false << Limits{}
                                         << Limits{5, 50} << Limits{0.1, 12} << Limits{5, 50};
}

// The ranges Special Effects set are the window's colour limits; the ones
// the scan gave (the data's own, widened by half a class) leave the data's.
void TestExplorePanes::specialEffectsRanges() {
    QFETCH(bool, two);
    QFETCH(QStringList, range1);
    QFETCH(QStringList, range2);
    QFETCH(bool, shared);
    QFETCH(Limits, limits1);
    QFETCH(Limits, limits2);
    QFETCH(Limits, bar1);
    QFETCH(Limits, bar2);
    const QStringList files = sets(two);
    auto w = OpenFiles(files, [&](ProgramState& state) {
        state.DeltValue = state.DeltValue2 = 0.5;
        state.MinValue -= 0.25;
        state.MaxValue += 0.25;
        state.MinValue2 -= 0.25;
        state.MaxValue2 += 0.25;
        if (!range1.isEmpty()) QVERIFY(ApplyValueRange(state, 1, qPrintable(range1[0]), qPrintable(range1[1])));
        if (!range2.isEmpty()) QVERIFY(ApplyValueRange(state, 2, qPrintable(range2[0]), qPrintable(range2[1])));
    });
    QVERIFY(w);
    const ColorSettings& colours = w->colorSettings();
    QCOMPARE(colours.shared, shared);
    const auto limits = [&](int i) {
        Limits out;
        if (colours.low[i] && colours.high[i]) out << *colours.low[i] << *colours.high[i];
        return out;
    };
    QCOMPARE(limits(0), limits1);
    QCOMPARE(limits(1), limits2);
    const auto fields = [&](int set) {
        const auto* low = w->findChild<QLineEdit*>(QStringLiteral("low%1").arg(set));
        const auto* high = w->findChild<QLineEdit*>(QStringLiteral("high%1").arg(set));
        return low && high ? QStringList{low->text(), high->text()} : QStringList{};
    };
    const auto texts = [](const Limits& l) {
        return l.isEmpty() ? QStringList{QString(), QString()} : QStringList{TickText(l[0]), TickText(l[1])};
    };
    QCOMPARE(fields(1), texts(limits1));
    if (two) QCOMPARE(fields(2), texts(limits2));
    const auto bar = [&](int map) {
        const QCPRange r = w->map(map).colorScale()->dataRange();
        return Limits{r.lower, r.upper};
    };
    QCOMPARE(bar(0), bar1);
    if (two) QCOMPARE(bar(1), bar2);
}

void TestExplorePanes::placementInWords_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("text");
    QTest::newRow("one set: nothing to place") << QStringList{"wide.asg"} << QString();
    // The narrower file lies at the bottom and ends after two years.
    QTest::newRow("narrow second") << QStringList{"wide.asg", "narrow.asg"}
                                   << QStringLiteral("Data set 2 (narrow.asg) covers 4\u20133 years BP and 100\u2013300 "
                                                     "mm of the view; data set 1 (wide.asg) covers 4\u20131 years BP and "
                                                     "0\u2013300 mm.");
    QTest::newRow("narrow first") << QStringList{"narrow.asg", "wide.asg"}
                                  << QStringLiteral("Data set 2 (wide.asg) covers 4\u20131 years BP and 0\u2013300 mm "
                                                    "of the view; data set 1 (narrow.asg) covers 4\u20133 years BP and "
                                                    "100\u2013300 mm.");
}

void TestExplorePanes::placementInWords() {
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    for (QString& f : files) f = path(f);
    auto w = OpenFiles(files);
    QVERIFY(w);
    QCOMPARE(w->placementText(), text);
    const auto* label = w->findChild<QLabel*>(QStringLiteral("placement"));
    QCOMPARE(label != nullptr, !text.isEmpty());
    if (label) QVERIFY(label->isVisible());
}

void TestExplorePanes::stepsHoldNoMore_data() {
    QTest::addColumn<bool>("two");
    QTest::addColumn<bool>("isolines");
    QTest::newRow("one set") << false << false;
    QTest::newRow("two sets and their difference") << true << false;
    QTest::newRow("two sets with isolines") << true << true;
}

// One round: a zoom, a pan, a point, pins up to the most, exports of the
// maps and of both panes, the pins cleared, Back and the whole data. What
// the window holds after the first round it holds after every later one.
void TestExplorePanes::stepsHoldNoMore() {
    QFETCH(bool, two);
    QFETCH(bool, isolines);
    const QStringList files = sets(two);
    auto w = OpenFiles(files);
    QVERIFY(w);
    if (isolines) w->setIsolines({5, 20});
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const auto round = [&](int n) {
        const MapPlot& m = w->map(0);
        const QPointF centre = m.axisRect()->rect().center();
        w->zoomAbout(0, m.yearAt(centre.x()), m.depthAt(centre.y()), 0.7);
        Views v = w->views();
        v[0].older += (v[0].older - v[0].younger) * 0.1;
        v[0].younger += (v[0].older - v[0].younger) * 0.1;
        w->showViews(v);
        for (int k = 0; k <= ExploreView::kMaxPins; ++k) {
            w->setPoint(4 - (k + n) % 4, 50 + 40 * k);
            w->pinProfile();
            w->pinSeries();
        }
        w->exportTo(out.filePath(QStringLiteral("maps.png")), QSize(500, 400));
        w->exportProfile(out.filePath(QStringLiteral("profile.png")), QSize(300, 300));
        w->exportSeries(out.filePath(QStringLiteral("series.svg")), QSize(300, 200));
        w->clearProfilePins();
        w->clearSeriesPins();
        w->back();
        w->home();
        for (QCustomPlot* p : {w->plot(), w->profileWidget(), w->seriesWidget()}) p->replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const auto holding = [&] {
        QList<int> counts;
        for (const QCustomPlot* p : {w->plot(), w->profileWidget(), w->seriesWidget()})
            counts << p->itemCount() << p->plottableCount() << p->layerCount() << p->plotLayout()->elementCount()
                   << (p->legend ? p->legend->elementCount() : 0);
        counts << w->findChildren<QObject*>().size();
        return counts;
    };
    round(0);
    const QList<int> first = holding();
    for (int n = 1; n <= 6; ++n) round(n);
    QCOMPARE(holding(), first);
}

QTEST_MAIN(TestExplorePanes)
#include "tst_explorepanes.moc"
