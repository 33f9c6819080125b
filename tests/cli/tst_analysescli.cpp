// pelorin-render's analyses: --crossing, --anomaly, --running-mean and
// --window-stats print tables worked out by hand from a small file; their
// refusals name the option; --isoline and --plot crossing draw figures whose
// lines stay lines.

#include "tests/cli/RenderProcess.h"

#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace pelorin;

namespace {

using fixtures::kNarrow;
using fixtures::kWide;

// Runs the render command within the test process on two small files and compares its tables,
// messages and figures with known results. initTestCase writes both files into one temporary
// folder, which the later tests share as their working folder. Tables and usage errors are
// table-driven: a _data slot fills named rows and Qt calls the slot of the same name once for
// each. Usage errors go through the argument parser alone, without a run, while the figure tests
// draw into temporary folders of their own.
QString Csv(const RenderRun& r) { return r.lines.join(u'\n') + u'\n'; }

// The colour the isolines are drawn in.
constexpr const char* kIsolineStroke = "#141414";

}  // namespace

class TestAnalysesCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tables_data();
    void tables();
    void usageErrors_data();
    void usageErrors();
    void anomalyPeriodOutsideTheData();
    void isolinesStayLines();
    void crossingFigure();

private:
    // Lives as long as the test object, so the files written by initTestCase are there for each
    // later slot.
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

void TestAnalysesCli::initTestCase() {
    // A failure here makes Qt skip the remaining tests, so none of them runs on a folder that does
    // not exist.
    QVERIFY(dir_.isValid());
    pelorin::test::WriteAll(path("wide.asg"), kWide);
    pelorin::test::WriteAll(path("narrow.asg"), kNarrow);
}

// Each row pairs a command line with its whole expected output, so a change to kWide or kNarrow
// means working these numbers out again. A row without a crossing keeps its year and leaves the
// depths empty. In the 10 -> 20 case the centres are 150 and 250 mm, so 15 lies at 150 + 100 * (15
// - 10) / (20 - 10) = 200 mm.
void TestAnalysesCli::tables_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("csv");
    const QString wide = path("wide.asg"), narrow = path("narrow.asg");
    // kWide's columns of 100 mm have centres 50, 150, 250; year 2 holds 7 8.5 9.
    QTest::newRow("crossing at a cell equal to V")
        << QStringList{"--crossing", "8.5", "--time-window", "4:2", wide}
        << "year_bp,first1_mm,last1_mm\n4,,\n3,,\n2,150,150\n";
    // The narrow file sits in columns 2 and 3: 10 -> 20 crosses 15 halfway.
    QTest::newRow("crossing of two data sets")
        << QStringList{"--crossing", "15", "--time-window", "4:3", wide, narrow}
        << "year_bp,first1_mm,last1_mm,first2_mm,last2_mm\n4,,,200,200\n3,,,,\n";
    // Column means over years 4..3: 2.5, 2, 4.5.
    QTest::newRow("anomaly profile")
        << QStringList{"--anomaly", "4:3", "--profile", "2", wide}
        << "depth_top_mm,depth_bottom_mm,anomaly1\n0,100,4.5\n100,200,6.5\n200,300,4.5\n";
    // The period's mean is taken from the column that holds the depth: 250 mm is in column 3,
    // whose mean over years 4 and 3 is (3 + 6) / 2 = 4.5, and year 1 holds 12, so the anomaly is
    // 7.5.
    QTest::newRow("anomaly value")
        << QStringList{"--anomaly", "4:3", "--value", "1,250", wide}
        << "year_bp,depth_top_mm,depth_bottom_mm,anomaly1\n1,200,300,7.5\n";
    // Column 3 is 3, 6, 9, 12; within 1 year of each row.
    QTest::newRow("running mean of a series")
        << QStringList{"--running-mean", "2", "--series", "250", wide} << "year_bp,value1\n4,4.5\n3,6\n2,9\n1,10.5\n";
    QTest::newRow("running mean reaches past the time window")
        << QStringList{"--running-mean", "2", "--series", "250", "--time-window", "3:3", wide} << "year_bp,value1\n3,6\n";
    // Column 2 has no value in year 3. A missing cell is left out of the statistics, not counted
    // as 0, so mean, min and max are all the 2 of year 4.
    QTest::newRow("window statistics")
        << QStringList{"--window-stats", "--time-window", "4:3", wide}
        << "depth_top_mm,depth_bottom_mm,mean1,min1,max1\n0,100,2.5,1,4\n100,200,2,2,2\n200,300,4.5,3,6\n";
    // Output follows the order of the options on the command line, with one empty line between
    // tables. The one-year window 2:2 applies to both tables; with a single row, mean, min and max
    // of a column are the same number.
    QTest::newRow("tables in the order given")
        << QStringList{"--window-stats", "--crossing", "8.5", "--time-window", "2:2", wide}
        << "depth_top_mm,depth_bottom_mm,mean1,min1,max1\n0,100,7,7,7\n100,200,8.5,8.5,8.5\n200,300,9,9,9\n"
           "\n"
           "year_bp,first1_mm,last1_mm\n2,150,150\n";
}

void TestAnalysesCli::tables() {
    // The names and types fetched must match the columns added in tables_data, or Qt stops the
    // test.
    QFETCH(QStringList, args);
    QFETCH(QString, csv);
    const RenderRun r = RunRenderInProcess(args, dir_.path());
    // Compared before the status and the table, so that a failing run shows its own message first.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(Csv(r), csv);
}

// The argument "d" stands where a data file would; these rows only reach the parser, so no such
// file has to exist. Where an option needs a companion, as --running-mean needs --series, the row
// gives it, so that the number is the one thing wrong.
void TestAnalysesCli::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    auto row = [](const char* name, QStringList args, const char* message) {
        QTest::newRow(name) << args << QString::fromUtf8(message);
    };
    row("crossing not a number", {"--crossing", "zero", "d"}, "--crossing expects a number, got 'zero'");
    row("crossing with a comma", {"--crossing", "0,5", "d"}, "--crossing expects a number, got '0,5'");
    row("running mean of 0", {"--running-mean", "0", "--series", "1", "d"},
        "--running-mean expects a number of years above 0, got '0'");
    row("running mean below 0", {"--running-mean", "-10", "--series", "1", "d"},
        "--running-mean expects a number of years above 0, got '-10'");
    row("anomaly young first", {"--anomaly", "1:3", "--profile", "1", "d"},
        "--anomaly expects OLD:YOUNG in years BP with OLD >= YOUNG, got '1:3'");
    row("anomaly not a pair", {"--anomaly", "3", "--profile", "1", "d"},
        "--anomaly expects OLD:YOUNG in years BP with OLD >= YOUNG, got '3'");
    // No map is asked for here either, yet the message is about the number: a bad value is
    // reported ahead of a missing companion option.
    row("isoline not a number", {"--isoline", "x", "d"}, "--isoline expects a number, got 'x'");
    row("isoline without a map", {"--isoline", "1", "--series", "1", "d"},
        "--isoline draws on --plot map or --plot difference: give one");
    row("crossing figure without V", {"--plot", "crossing", "--format", "png", "d"},
        "--plot crossing needs --crossing V: the value whose crossing depths are drawn");
    row("running mean with nothing to smooth", {"--running-mean", "5", "--profile", "1", "d"},
        "--running-mean smooths --series and --crossing: give one");
}

void TestAnalysesCli::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The parser returns either options or a text with an exit status. On a usage error the
    // options stay empty, the status is 2, and the text is the message between the program's name
    // and the hint to --help.
    const ParsedArguments parsed = ParseRenderArguments(args);
    QVERIFY(!parsed.options);
    QCOMPARE(parsed.exitCode, 2);
    QCOMPARE(QString::fromStdString(parsed.text), "pelorin-render: " + message + "\nTry 'pelorin-render --help'.\n");
}

// The limits in the message are the outer edges of the rows, half a year beyond the first and
// last: 4 + 0.5 and 1 - 0.5. Year 3 lies inside the data and year 9 does not, so a period that
// overlaps the data only in part is refused too, with status 2 and no table.
void TestAnalysesCli::anomalyPeriodOutsideTheData() {
    const RenderRun r = RunRenderInProcess({"--anomaly", "9:3", "--profile", "2", path("wide.asg")}, dir_.path());
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.lines, QStringList());
    QCOMPARE(r.err, QString("pelorin-render: --anomaly 9:3 lies outside the data's time (years 4.5 to 0.5 BP)\n"));
}

// Draws the map twice, with and without the isoline, and looks for the line's colour in the SVG
// text. Column 3 passes 5 both in its stored values (3 to 6) and in its anomalies (4.5 to 7.5), so
// there is a line to draw.
void TestAnalysesCli::isolinesStayLines() {
    QTemporaryDir out;
    const QString wide = path("wide.asg");
    // Years 4..1 rise through 5 in column 1 and 3: an isoline crosses the map.
    const RenderRun with = RunRenderInProcess({"--plot", "map", "--isoline", "5", "--anomaly", "4:3", "--format", "svg",
                                               "--out", out.path(), "--prefix", "a_", wide},
                                              dir_.path());
    QCOMPARE(with.err, QString());
    QCOMPARE(with.exitCode, 0);
    const QString svg = QString::fromUtf8(pelorin::test::ReadAll(out.filePath("a_map.svg")));
    QVERIFY(svg.contains(QLatin1String(kIsolineStroke)));
    QVERIFY(svg.contains(QString::fromUtf8("anomaly vs 4\u20133 BP")));  // named in the title
    // The control run: without it, the first check would also pass if some other part of the map
    // used the same colour. Its own prefix keeps it from overwriting the first figure in the
    // shared output folder.
    const RenderRun without =
        RunRenderInProcess({"--plot", "map", "--format", "svg", "--out", out.path(), "--prefix", "b_", wide}, dir_.path());
    QCOMPARE(without.exitCode, 0);
    QVERIFY(!QString::fromUtf8(pelorin::test::ReadAll(out.filePath("b_map.svg"))).contains(QLatin1String(kIsolineStroke)));
}

// Here --crossing does two jobs: it asks for the table and gives the figure its value, so the
// output holds both.
void TestAnalysesCli::crossingFigure() {
    QTemporaryDir out;
    const RenderRun r = RunRenderInProcess({"--plot", "crossing", "--crossing", "15", "--format", "png", "--out",
                                            out.path(), "--prefix", "c_", path("wide.asg"), path("narrow.asg")},
                                           dir_.path());
    // Error text and status come first because first() and last() below need a list that is not
    // empty.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // The table of the same crossing first, then the figure's path.
    QCOMPARE(r.lines.first(), QString("year_bp,first1_mm,last1_mm,first2_mm,last2_mm"));
    QCOMPARE(r.lines.last(), out.filePath("c_crossing.png"));
    // Loading the file shows that it holds a picture Qt can decode, which its existence alone
    // would not.
    QImage image(out.filePath("c_crossing.png"));
    QVERIFY(!image.isNull());
}

QTEST_MAIN(TestAnalysesCli)
#include "tst_analysescli.moc"
