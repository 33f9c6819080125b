// The Explore window's panes on data files opened as the main window opens
// them: the tables they export are the command's --profile and --series
// output for the same point and windows, and the profile's title names the
// climate period of the point's year when a climate file lies beside the
// first data file.

#include "explore/window/ExploreWindow.h"

#include "tests/explore/window/ExploreFiles.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <qcustomplot.h>

#include <QtTest>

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

private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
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
    QStringList files{path(QStringLiteral("wide.asg"))};
    if (two) files << path(QStringLiteral("narrow.asg"));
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

QTEST_MAIN(TestExplorePanes)
#include "tst_explorepanes.moc"
