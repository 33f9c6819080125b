// pelorin-render's data queries: --value, --profile and --series print CSV
// tables worked out by hand from small files (a second data set narrower and
// shorter, AlignTop both ways, the windows), errors name the point, and the
// query and colour options take their values or give their usage errors.

#include "tests/cli/RenderProcess.h"

#include "cli/DataQueries.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace pelorin;

namespace {

using fixtures::kNarrow;
using fixtures::kWide;
// Plain: 2 columns of 50 mm, 2 rows.
constexpr const char* kPlain = "1 2\n3 4\n";

// Looks up cells, depth profiles and time series in small files and compares the printed CSV or
// error text with results worked out by hand. initTestCase writes the shared files, and one later
// test adds its own; most cases run the command in this process from that folder. Usage errors and
// option values stop at the parser and read no file. A last test starts the real executable, to
// see the same table and refusal arrive through a separate process. Row-driven slots take their
// cases from the _data slot of the same name.
QString Csv(const RenderRun& r) { return r.lines.join(u'\n') + u'\n'; }

}  // namespace

class TestDataQueries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tables_data();
    void tables();
    void depthsThatOverflowAreNamed();
    void pointsOutsideAreErrors_data();
    void pointsOutsideAreErrors();
    void usageErrors_data();
    void usageErrors();
    void optionValues();
    void executableWritesOnlyCsv();

private:
    // Shared by the whole class. tables() fails on any file here that does not end in .asg or
    // .kvr, so a test that adds a file to this folder must keep to those endings.
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

void TestDataQueries::initTestCase() {
    QVERIFY(dir_.isValid());
    pelorin::test::WriteAll(path("wide.asg"), kWide);
    pelorin::test::WriteAll(path("narrow.asg"), kNarrow);
    pelorin::test::WriteAll(path("plain.kvr"), kPlain);
    // The header gives 3 columns, 0 rows and a column size of 5 mm. More text follows, but the row
    // count decides: the queries must treat the file as holding no years.
    pelorin::test::WriteAll(path("norows.asg"), "3 No rows (K)\n0\n5\n101 s (K)\n2\n5\n101  0\n");
}

// Rows count down in years to 1, so a file's first line is its oldest year. An empty field means
// that the data set has no value there, whether the cell is missing or lies outside that data set,
// and the difference is then empty as well. In the first row, 4,150 reads 2 from the wide file and
// 10 from the narrow one, which gives 8.
void TestDataQueries::tables_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("csv");
    const QString wide = path("wide.asg"), narrow = path("narrow.asg"), plain = path("plain.kvr");
    // The narrow file sits at the bottom (columns 2 and 3) unless AlignTop
    // puts it at the top (columns 1 and 2); it holds years 4 and 3 only.
    QTest::newRow("values, narrow at the bottom")
        << QStringList{"--value", "4,150", "--value", "3,250", "--value", "1,0", wide, narrow}
        << "year_bp,depth_top_mm,depth_bottom_mm,value1,value2,difference\n"
           "4,100,200,2,10,8\n"
           "3,200,300,6,40,34\n"
           "1,0,100,0.1,,\n";
    // Moving the narrow file up by one column changes which cell meets 150 mm: now its second one,
    // 20, so the difference is 18. At 250 mm it no longer has a column, and at 3,0 it has one
    // whose cell is missing; both print as empty.
    QTest::newRow("values, narrow at the top")
        << QStringList{"--align-top", "--value", "4,150", "--value", "3,250", "--value", "3,0", wide, narrow}
        << "year_bp,depth_top_mm,depth_bottom_mm,value1,value2,difference\n"
           "4,100,200,2,20,18\n"
           "3,200,300,6,,\n"
           "3,0,100,4,,\n";
    // Swapping the files swaps the value columns and gives 2 - 10 = -8, but the narrow file still
    // sits at the bottom: at 50 mm it has no column, although it is now the first data set.
    QTest::newRow("the narrow file first: 2 - 1 turns sign")
        << QStringList{"--value", "4,150", "--value", "4,50", narrow, wide}
        << "year_bp,depth_top_mm,depth_bottom_mm,value1,value2,difference\n"
           "4,100,200,10,2,-8\n"
           "4,0,100,,1,\n";
    // The bottom edge, 300 mm, belongs to the last column instead of lying outside the data. The
    // value is found although --max-depth is 100.
    QTest::newRow("last column's bottom; effects' depth window does not cut the data")
        << QStringList{"--max-depth", "100", "--value", "3,300", wide}
        << "year_bp,depth_top_mm,depth_bottom_mm,value1\n"
           "3,200,300,6\n";
    // Two data sets give two value columns but no difference, unlike --value. In year 3 both files
    // lack the cell at 100 to 200 mm; above it the narrow file has no column at all.
    QTest::newRow("profile with a missing cell in each")
        << QStringList{"--profile", "3", wide, narrow}
        << "depth_top_mm,depth_bottom_mm,value1,value2\n"
           "0,100,4,\n"
           "100,200,,\n"
           "200,300,6,40\n";
    // A cell that the window cuts is printed with its full bounds, here 100 to 200 for a window
    // from 150. The next cell only touches the window at 200 and is left out.
    QTest::newRow("profile in a depth window")
        << QStringList{"--profile", "2", "--depth-window", "150:200", wide}
        << "depth_top_mm,depth_bottom_mm,value1\n"
           "100,200,8.5\n";
    // Years 2 and 1 are printed although the narrow file ends at year 3: the rows come from the
    // longer data set and the shorter one leaves its field empty. Year 3 is empty in both because
    // each lacks that cell.
    QTest::newRow("series in a time window, past the short file's end")
        << QStringList{"--series", "150", "--time-window", "3:1", wide, narrow}
        << "year_bp,value1,value2\n"
           "3,,\n"
           "2,8.5,\n"
           "1,11,\n";
    // Both --value options share one table, placed where the first of them stands and holding its
    // points in the order given. The other tables keep their own places, with an empty line
    // between them.
    QTest::newRow("tables in the order given")
        << QStringList{"--series", "0", "--value", "4,0", "--profile", "1", "--value", "1,299", wide}
        << "year_bp,value1\n4,1\n3,4\n2,7\n1,0.1\n"
           "\n"
           "year_bp,depth_top_mm,depth_bottom_mm,value1\n4,0,100,1\n1,200,300,12\n"
           "\n"
           "depth_top_mm,depth_bottom_mm,value1\n0,100,0.1\n100,200,11\n200,300,12\n";
    // The first line of this two-row file is year 2. Depths 99 and 100 both fall in the second
    // column, as 100 is the bottom edge of the data.
    QTest::newRow("plain file: 50 mm columns")
        << QStringList{"--value", "2,0", "--value", "1,99", "--value", "1,100", plain}
        << "year_bp,depth_top_mm,depth_bottom_mm,value1\n"
           "2,0,50,1\n"
           "1,50,100,4\n"
           "1,50,100,4\n";
}

void TestDataQueries::tables() {
    QFETCH(QStringList, args);
    QFETCH(QString, csv);
    const RenderRun r = RunRenderInProcess(args, dir_.path());
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(Csv(r), csv);
    // No picture is drawn.
    for (const QString& f : FilesBelow(dir_.path()))
        QVERIFY2(f.endsWith(".asg") || f.endsWith(".kvr"), qPrintable(f));
}

// Columns of 1e306 mm run past the largest number at column 180: the
// message says so, not that the depths fall.
void TestDataQueries::depthsThatOverflowAreNamed() {
    // With the largest double near 1.798e308, the bottom of column 179 at 1.79e308 still fits and
    // that of column 180 at 1.80e308 does not. The header promises 200 columns, so the loop writes
    // 200 cells, with a space before each but the first.
    QByteArray text = "200 Deep (run) UNITS (K)\n1\n1e306\n";
    for (int c = 0; c < 200; ++c) text += c ? " 1" : "1";
    pelorin::test::WriteAll(path("deep.asg"), text + "\n");
    // The file is named relative to the working folder, so the expected message does not depend on
    // the temporary path.
    const RenderRun r = RunRenderInProcess({"--value", "1,5", "deep.asg"}, dir_.path());
    // Status 1, not the 2 of a point outside the data: the fault is in the file, not in what was
    // asked.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines, QStringList());
    QCOMPARE(r.err, QStringLiteral("pelorin-render: A data set's depths overflow: column 180 lies deeper than the "
                                   "largest number (the column size is too large): deep.asg\n"));
}

// Time limits are named by the years of the rows, oldest first, and depth limits by the outer
// edges of the columns. In the first row a good point comes before the bad one, so it also shows
// that points are checked before anything is printed.
void TestDataQueries::pointsOutsideAreErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString wide = path("wide.asg");
    QTest::newRow("older than the data") << QStringList{"--value", "1,0", "--value", "5,0", wide}
                                         << "The point 5,0 lies outside the data's time window (years 4 to 1 BP)";
    QTest::newRow("year 0") << QStringList{"--value", "0,10", wide}
                            << "The point 0,10 lies outside the data's time window (years 4 to 1 BP)";
    QTest::newRow("below the data") << QStringList{"--value", "2,300.5", wide}
                                    << "The point 2,300.5 lies outside the data's depth window (0 to 300 mm)";
    // Year 4 is in the data but not in the window that was asked for, so the message names the
    // window given and not the data's own.
    QTest::newRow("outside the time window") << QStringList{"--time-window", "3:2", "--value", "4,10", wide}
                                             << "The point 4,10 lies outside the time window (years 3 to 2 BP)";
    QTest::newRow("profile year") << QStringList{"--profile", "9", wide}
                                  << "The year 9 lies outside the data's time window (years 4 to 1 BP)";
    // A value that begins with a minus sign is taken as the option's depth, not as another option.
    QTest::newRow("series depth") << QStringList{"--series", "-1", wide}
                                  << "The depth -1 lies outside the data's depth window (0 to 300 mm)";
    // A headed file of no rows: the message once read the first of no years.
    const QString noRows = path("norows.asg");
    // The depth 10 lies within the 3 * 5 = 15 mm that the header describes, so the time is what
    // fails. With no years to name, the message says that there are no rows.
    QTest::newRow("value, no rows") << QStringList{"--value", "5,10", noRows}
                                    << "The point 5,10 lies outside the data's time window (the data holds no rows)";
    QTest::newRow("profile, no rows") << QStringList{"--profile", "5", noRows}
                                      << "The year 5 lies outside the data's time window (the data holds no rows)";
}

void TestDataQueries::pointsOutsideAreErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const RenderRun r = RunRenderInProcess(args, dir_.path());
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.lines, QStringList());  // not even the lines before it
    QCOMPARE(r.err, "pelorin-render: " + message + "\n");
}

// As these rows end in the parser, "d" and "b.txt" need not exist. The rows cover three kinds of
// error: a value of the wrong form, options that exclude or need each other, and an option given
// twice.
void TestDataQueries::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    auto row = [](const char* name, QStringList args, const char* message) {
        QTest::newRow(name) << args << QString::fromUtf8(message);
    };
    row("value without depth", {"--value", "4", "d"}, "--value expects YEAR,DEPTH (years BP, mm), got '4'");
    row("value with a comma decimal", {"--value", "4,5,6", "d"}, "--value expects YEAR,DEPTH (years BP, mm), got '4,5,6'");
    row("value not a number", {"--value", "x,1", "d"}, "--value expects YEAR,DEPTH (years BP, mm), got 'x,1'");
    // 1e999 is written like a number but is too large for a double, and is refused instead of
    // becoming infinity.
    row("profile", {"--profile", "1e999", "d"}, "--profile expects a year BP, got '1e999'");
    row("series", {"--series", "", "d"}, "--series expects a depth in mm, got ''");
    row("time window young first", {"--time-window", "1:3", "d"},
        "--time-window expects OLD:YOUNG in years BP with OLD >= YOUNG, got '1:3'");
    row("depth window upside down", {"--depth-window", "5:1", "d"},
        "--depth-window expects TOP:BOTTOM in mm with TOP <= BOTTOM, got '5:1'");
    row("colour map", {"--colormap", "jet", "d"}, "--colormap expects one of viridis, cividis, grey, diverging, got 'jet'");
    // A range needs two different ends, while the time and depth windows accept equal ones, as 9:9
    // and 0:0 in optionValues show.
    row("range empty", {"--range", "3:3", "d"}, "--range expects MIN:MAX with MIN < MAX, got '3:3'");
    row("range and shared", {"--range", "1:2", "--shared-range", "d"}, "--range and --shared-range exclude each other");
    row("centre without diverging", {"--center", "1", "d"}, "--center needs --colormap diverging");
    row("log with diverging", {"--log", "--colormap", "diverging", "d"},
        "--log cannot be combined with --colormap diverging, whose colours are placed about its centre");
    // A logarithm exists only above 0, so a range that starts at -1 cannot be combined with --log.
    row("log of a range through 0", {"--log", "--range", "-1:5", "d"}, "--log needs a range above 0, got --range -1:5");
    row("queries with a batch", {"--value", "1,1", "--batch", "b.txt"},
        "--value, --profile and --series read DATA1 [DATA2], not a batch file");
    row("queries with a probe", {"--series", "1", "--probe", "big:1,1", "d"},
        "--probe reads the drawn pictures; data queries draw none");
    // Repeating is refused here because a run has one time window; --value, by contrast, may be
    // repeated to ask for more points.
    row("time window twice", {"--time-window", "3:1", "--time-window", "3:2", "d"},
        "--time-window may be given only once");
}

void TestDataQueries::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The arguments go to the parser directly, so its status and text are seen before any file is
    // looked for.
    const ParsedArguments parsed = ParseRenderArguments(args);
    QVERIFY(!parsed.options);
    QCOMPARE(parsed.exitCode, 2);
    QCOMPARE(QString::fromStdString(parsed.text), "pelorin-render: " + message + "\nTry 'pelorin-render --help'.\n");
}

void TestDataQueries::optionValues() {
    // An option's value that looks like a query ("--prefix --value") is the
    // prefix, not a query; the query order follows the command line.
    const ParsedArguments parsed =
        ParseRenderArguments({"--profile=7", "--prefix", "--value", "--series", "2.5", "--value", "4,1e2",
                              "--colormap", "diverging", "--center", "-1.5", "--range", "-2:2", "--time-window", "9:9",
                              "--depth-window", "0:0", "d"});
    // The options are dereferenced next, so a refusal must end the test here, with the parser's
    // text as the reason.
    QVERIFY2(parsed.options, parsed.text.c_str());
    const RenderOptions& o = *parsed.options;
    QCOMPARE(o.profileYears, std::vector<double>{7});
    QCOMPARE(o.seriesDepths, std::vector<double>{2.5});
    // One point, not two: the first --value was used up as the prefix, and 4,1e2 is the real
    // query, whose exponent form gives a depth of 100.
    QCOMPARE(o.valuePoints.size(), std::size_t{1});
    QCOMPARE(o.valuePoints[0].year, 4.0);
    QCOMPARE(o.valuePoints[0].depth, 100.0);
    // The size is checked before the three entries are indexed. Their order is that of the command
    // line, with --profile=7 first.
    QCOMPARE(o.queryTables.size(), std::size_t{3});
    QCOMPARE(o.queryTables[0].kind, DataQueryKind::Profile);
    QCOMPARE(o.queryTables[1].kind, DataQueryKind::Series);
    QCOMPARE(o.queryTables[2].kind, DataQueryKind::Value);
    QCOMPARE(o.colormap, std::optional(ColorMapKind::Diverging));
    QCOMPARE(o.center, std::optional(-1.5));
    QCOMPARE(o.valueRange->first, -2.0);
    QCOMPARE(o.valueRange->second, 2.0);
    QCOMPARE(o.timeWindow->first, 9.0);
    QCOMPARE(o.depthWindow->second, 0.0);
    QCOMPARE(QString::fromStdString(*o.prefix), "--value");
}

// The other runs in this class stay in the test process; this one starts the built program and
// checks that its output holds the table and nothing else.
void TestDataQueries::executableWritesOnlyCsv() {
    const RenderRun r = RunRenderCommand({"--value", "2,150", path("wide.asg"), path("narrow.asg")}, dir_.path());
    // The status and output mean something only once the process has ended by itself.
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    // The list stands in parentheses because the macro would otherwise split it at its comma. The
    // narrow file has no year 2, so its value and the difference are empty.
    QCOMPARE(r.lines, (QStringList{"year_bp,depth_top_mm,depth_bottom_mm,value1,value2,difference", "2,100,200,8.5,,"}));
    const RenderRun bad = RunRenderCommand({"--value", "2,1000", path("wide.asg")}, dir_.path());
    QCOMPARE(bad.exitCode, 2);
    QVERIFY2(bad.err.contains("The point 2,1000 lies outside the data's depth window (0 to 300 mm)"), qPrintable(bad.err));
}

QTEST_MAIN(TestDataQueries)
#include "tst_dataqueries.moc"
