// Data sources beside the program's own files: a data set made in memory
// reaches the Explore data, the queries and the figures; NetCDF and CSV files
// answer the queries; --export writes NetCDF and CSV that read back to the
// same answers, and that ncdump and xarray read as CF data.

#include "tests/cli/RenderProcess.h"

#include "cli/DataQueries.h"
#include "cli/ExplorePlots.h"
#include "core/Constants.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace pelorin;

namespace {

// Runs queries, plots and exports over small data sets and checks that the same cells give the
// same answers whichever source they come from. Most tests go through the command in this process
// and compare its printed tables as text; one hands a set made in memory straight to the answering
// code, and the last gives an export to outside programs. The fixture files written by
// initTestCase() are read by the later tests, which share one temporary folder, so a file name
// used by one test is visible to those after it.
constexpr double M = Missing;

// The last newline is put back so that an expected table can be written as it would stand in a
// file.
QString Csv(const RenderRun& r) { return r.lines.join(u'\n') + u'\n'; }

// Every query kind over the whole data and over a window.
QList<QStringList> Queries() {
    // In the wide file the four values are 2, 6, 7 and 12; depth 299 lies just inside the last
    // column, which ends at 300. The last list's depth window, 90:210, begins and ends inside
    // columns, so a file and its export must also agree on what a partly covered column does.
    return {{"--value", "4,150", "--value", "3,250", "--value", "2,50", "--value", "1,299"},
            {"--profile", "3", "--profile", "1"},
            {"--series", "150", "--series", "0"},
            {"--time-window", "3:2", "--depth-window", "90:210", "--profile", "3", "--series", "150"}};
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills a
// table for the slot of the same name, which then runs once for each row.
class TestDataSources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void toySourceInDataQueriesAndPlots();
    void exportRoundTrips_data();
    void exportRoundTrips();
    void exportOfTwoAndWindows();
    void exportRefusals_data();
    void exportRefusals();
    void foreignFilesReadBeside();
    void ncdumpAndXarrayReadTheExport();

private:
    // Removed with all its contents when the test object goes, so the tests leave their files
    // where they are.
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

// When a check fails here, Qt Test runs none of the other tests, so they need not ask again
// whether the folder is usable.
void TestDataSources::initTestCase() {
    QVERIFY(dir_.isValid());
    test::WriteAll(path("wide.asg"), fixtures::kWide);
    test::WriteAll(path("narrow.asg"), fixtures::kNarrow);
}

void TestDataSources::toySourceInDataQueriesAndPlots() {
    // Three rows half a year apart, two columns of unequal depth: nothing the
    // main window's scan could have made.
    SourceList sources;
    // Values go row by row: year 10.5 holds 1 and 2, year 10 holds 3 and a missing cell, year 9.5
    // holds 5 and 6. Depths 40 and 50 both fall in the second column, 30 to 100 mm.
    sources.add(MemorySource(ExploreDataSet("toy", "ppm", {10.5, 10, 9.5}, {{0, 30}, {30, 100}},
                                            {1, 2, 3, M, 5, 6})));
    const ExploreData data = sources.exploreData();
    QCOMPARE(data.set1.fileName(), std::string("toy"));
    QCOMPARE(data.set1.at(1, 0), 3.0);
    QVERIFY(!data.twoSets());

    QTemporaryDir out;
    // The test writes no unused.asg: the answers come from `sources`, and the name only completes
    // the command line.
    const ParsedArguments parsed = ParseRenderArguments({"--value", "10,50", "--series", "40", "--plot", "map",
                                                         "--format", "svg", "--out", out.path(), "--prefix", "t_",
                                                         "unused.asg"});
    QVERIFY(parsed.options);
    std::ostringstream text, err;
    const auto state = std::make_unique<ProgramState>();
    QCOMPARE(AnswerFromSources(*parsed.options, sources, *state, text, err), 0);
    // Year 10 at 50 mm is the missing cell, so its value is an empty field and not -999. The
    // series at 40 mm reads the second column: 2, missing, 6. A blank line parts the tables, and
    // the name of the figure follows them.
    QCOMPARE(QString::fromStdString(text.str()),
             QString("year_bp,depth_top_mm,depth_bottom_mm,value1\n"
                     "10,30,100,\n"
                     "\n"
                     "year_bp,value1\n"
                     "10.5,2\n"
                     "10,\n"
                     "9.5,6\n") +
                 QDir(out.path()).filePath("t_map.svg") + "\n");
    const QByteArray svg = test::ReadAll(QDir(out.path()).filePath("t_map.svg"));
    QVERIFY(svg.contains(">toy<") || svg.contains("toy"));
}

// No option names the format: the extension of the exported file is what differs between the rows,
// and .CSV has to work like .csv.
void TestDataSources::exportRoundTrips_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("exported");
    QTest::newRow("headed file to NetCDF") << "wide.asg" << "wide.nc";
    QTest::newRow("headed file to CSV") << "wide.asg" << "wide.csv";
    QTest::newRow("narrow file to NetCDF") << "narrow.asg" << "narrow.nc";
    QTest::newRow("narrow file to CSV, upper-case name") << "narrow.asg" << "narrow.CSV";
}

void TestDataSources::exportRoundTrips() {
    QFETCH(QString, file);
    QFETCH(QString, exported);
    const QString source = path(file.toLatin1().constData()), target = dir_.filePath(exported);
    const RenderRun written = RunRenderInProcess({"--export", target, source});
    // The error text is compared before the exit code because QCOMPARE leaves the test at the
    // first difference, and the text says more in the report.
    QCOMPARE(written.err, QString());
    QCOMPARE(written.exitCode, 0);
    QCOMPARE(written.lines, QStringList{target});
    // Error text and exit code are compared as well as the tables, so a query that a file cannot
    // answer must fail in the same way on its export.
    for (const QStringList& q : Queries()) {
        const RenderRun a = RunRenderInProcess(q + QStringList{source});
        const RenderRun b = RunRenderInProcess(q + QStringList{target});
        QCOMPARE(b.err, a.err);
        QCOMPARE(b.exitCode, a.exitCode);
        QCOMPARE(Csv(b), Csv(a));
    }
    // And the difference of the file against its own export is nothing but zeros.
    const RenderRun both = RunRenderInProcess({"--profile", "2", source, target});
    QCOMPARE(both.exitCode, 0);
    // With the header alone the loop below would check nothing and pass.
    QVERIFY(both.lines.size() > 1);
    for (const QString& line : both.lines.mid(1)) {
        // Fields 2 and 3 are the values of the two sets, after the top and bottom depth. They are
        // compared as text, so the export must give back the same digits: at year 2 the column 100
        // to 200 has 8.5 twice. The size is tested first because f[3] needs four fields.
        const QStringList f = line.split(u',');
        QVERIFY2(f.size() >= 4 && f[2] == f[3], qPrintable(line));
    }
}

void TestDataSources::exportOfTwoAndWindows() {
    const QString out = path("two.nc");
    // The depth window begins in the middle of the column 100 to 200, and that column is kept
    // whole, not cut at 150.
    const RenderRun r = RunRenderInProcess({"--export", out, "--time-window", "3:2", "--depth-window", "150:300",
                                            path("wide.asg"), path("narrow.asg")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // The window of each data set on its own coordinates: rows 3 and 2 and
    // the columns from 100 mm of each; the narrow file, placed at the bottom
    // beside the wide one, holds year 3 and not year 2.
    const RenderRun wide = RunRenderInProcess({"--variable", "wide", "--profile", "3", "--profile", "2", out});
    QCOMPARE(wide.exitCode, 0);
    // Year 3 of the wide file is 4, missing, 6 and year 2 is 7, 8.5, 9. The first column falls
    // outside the window, which leaves an empty field and 6, then 8.5 and 9.
    QCOMPARE(Csv(wide), QString("depth_top_mm,depth_bottom_mm,value1\n100,200,\n200,300,6\n\n"
                                "depth_top_mm,depth_bottom_mm,value1\n100,200,8.5\n200,300,9\n"));
    const RenderRun narrow = RunRenderInProcess({"--variable", "narrow", "--series", "250", out});
    QCOMPARE(narrow.exitCode, 0);
    // Year 2 keeps its row with an empty value, though the narrow file has no cell there.
    QCOMPARE(Csv(narrow), QString("year_bp,value1\n3,40\n2,\n"));
}

void TestDataSources::exportRefusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString wide = path("wide.asg"), narrow = path("narrow.asg");
    QTest::newRow("another extension") << QStringList{"--export", path("x.txt"), wide} << 2
                                       << "--export expects a file name ending in .nc";
    QTest::newRow("two data sets as CSV") << QStringList{"--export", path("x.csv"), wide, narrow} << 2
                                          << "--export of two data files writes NetCDF";
    QTest::newRow("over its input") << QStringList{"--export", wide + ".nc", wide + ".nc"} << 1 << "";
    // The wide file holds the years 4 to 1, so a window from 100 to 50 meets no row.
    QTest::newRow("a window outside the data") << QStringList{"--export", path("x.nc"), "--time-window", "100:50", wide}
                                               << 2 << "The windows hold no cell";
    QTest::newRow("with a batch file") << QStringList{"--export", path("x.nc"), "--batch", wide} << 2
                                       << "--export reads DATA1 [DATA2], not a batch file";
}

void TestDataSources::exportRefusals() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // This row is known by its file name and takes its own path, because its input must first be
    // made by a good export. Comparing the bytes before and after shows that the refusal came
    // before the file was touched.
    if (args.contains(path("wide.asg") + ".nc")) {
        // An input exported over itself.
        const QString nc = path("wide.asg") + ".nc";
        QCOMPARE(RunRenderInProcess({"--export", nc, path("wide.asg")}).exitCode, 0);
        const QByteArray before = test::ReadAll(nc);
        const RenderRun r = RunRenderInProcess(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("would replace the input file"), qPrintable(r.err));
        QCOMPARE(test::ReadAll(nc), before);
        return;
    }
    const RenderRun r = RunRenderInProcess(args);
    QCOMPARE(r.exitCode, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A refused export must leave no file behind. This holds for every row only as long as no
    // other test writes x.nc or x.csv in the shared folder.
    QVERIFY(!QFile::exists(path("x.nc")) && !QFile::exists(path("x.csv")));
}

void TestDataSources::foreignFilesReadBeside() {
    // A CSV beside the program's own file, and a file of no known format.
    test::WriteAll(path("beside.csv"), "age,0-100,100-200,200-300\n4,1,2,3\n3,4,,6\n");
    // Year 3 at 150 mm is missing in both files, as -999 in one and as an empty field in the
    // other. Year 4 at 250 mm is 3 in both.
    const RenderRun r = RunRenderInProcess({"--value", "3,150", "--value", "4,250", path("wide.asg"), path("beside.csv")});
    QCOMPARE(r.err, QString());
    // The replacement turns the first row into 3,100,200 and three empty fields: both values and
    // their difference. The second row has 3 twice and the difference 0.
    QCOMPARE(Csv(r), QString("year_bp,depth_top_mm,depth_bottom_mm,value1,value2,difference\n"
                             "3,100,200,-999,,\n4,200,300,3,3,0\n")
                         .replace(",-999,", ",,"));
    test::WriteAll(path("strange.csv"), "when,0,1\n1,2,3\n");
    const RenderRun bad = RunRenderInProcess({"--value", "1,0", path("strange.csv")});
    QCOMPARE(bad.exitCode, 1);
    QVERIFY2(bad.err.contains("line 1") && bad.err.contains("\"when\""), qPrintable(bad.err));
    test::WriteAll(path("none.txt"), "no numbers here\n");
    // The readable second file does not save the run, and the message lists the formats that were
    // tried on the first.
    const RenderRun none = RunRenderInProcess({"--value", "1,0", path("none.txt"), path("beside.csv")});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains("tried NetCDF") && none.err.contains("CSV/TSV"), qPrintable(none.err));
}

// The export itself is checked on every machine. QSKIP leaves the whole method, so where ncdump is
// missing the xarray part does not run either.
void TestDataSources::ncdumpAndXarrayReadTheExport() {
    const QString nc = path("check.nc");
    QCOMPARE(RunRenderInProcess({"--export", nc, path("wide.asg")}).exitCode, 0);
    if (QStandardPaths::findExecutable("ncdump").isEmpty()) QSKIP("ncdump is missing (Debian package netcdf-bin)");
    QProcess dump;
    dump.start("ncdump", {nc});
    QVERIFY(dump.waitForFinished(60000));
    QCOMPARE(dump.exitCode(), 0);
    const QString cdl = QString::fromUtf8(dump.readAllStandardOutput());
    // Columns of 100 mm have their centres at 50, 150 and 250 mm, which the file gives in metres
    // as 0.05, 0.15 and 0.25. ncdump prints a fill value as an underscore, so "4, _, 6," shows
    // that the missing cell matches _FillValue.
    for (const char* expected :
         {"double wide(time, depth)", "wide:_FillValue = -999.", "wide:units = \"degC\"", "wide:long_name = \"wide.asg\"",
          "time:axis = \"T\"", "time:units = \"years BP\"", "depth:positive = \"down\"", "depth:axis = \"Z\"",
          "depth:standard_name = \"depth\"", "depth:bounds = \"depth_bnds\"", "double depth_bnds(depth, nv)",
          ":Conventions = \"CF-1.8\"", ":source = \"Pelorin ", "Z: pelorin-render --export ", ":pelorin_provenance = \"{",
          "time = 4, 3, 2, 1 ;", "depth = 0.05, 0.15, 0.25 ;", "1, 2, 3,", "4, _, 6,", "0.1, 11, 12 ;"})
        QVERIFY2(cdl.contains(QLatin1String(expected)), expected);

    // The full path picks the system's interpreter, for which the Debian packages named below
    // install their modules; a python3 found through PATH could be another one.
    const QString python = "/usr/bin/python3";
    QProcess probe;
    probe.start(python, {"-c", "import xarray, netCDF4"});
    // waitForFinished() also returns false when the interpreter cannot be started, so a machine
    // without it skips as well.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        QSKIP("xarray is missing (Debian packages python3-xarray and python3-netcdf4)");
    QProcess py;
    // The file name after the script arrives as sys.argv[1]. xarray turns fill values into NaN,
    // the one float that differs from itself, and the script prints it as None.
    py.start(python, {"-c",
                      "import sys, xarray\n"
                      "ds = xarray.open_dataset(sys.argv[1])\n"
                      "v = ds['wide']\n"
                      "print(v.dims, v.attrs['units'], ds['depth'].attrs['positive'], ds.attrs['Conventions'])\n"
                      "print(ds['time'].values.tolist(), ds['depth'].values.tolist())\n"
                      "print([[None if x != x else float(x) for x in row] for row in v.values])\n"
                      "print(ds['depth_bnds'].values.tolist())\n",
                      nc});
    QVERIFY(py.waitForFinished(60000));
    const QString got = QString::fromUtf8(py.readAllStandardOutput());
    QVERIFY2(py.exitCode() == 0, qPrintable(QString::fromUtf8(py.readAllStandardError())));
    QCOMPARE(got, QString("('time', 'depth') degC down CF-1.8\n"
                          "[4.0, 3.0, 2.0, 1.0] [0.05, 0.15, 0.25]\n"
                          "[[1.0, 2.0, 3.0], [4.0, None, 6.0], [7.0, 8.5, 9.0], [0.1, 11.0, 12.0]]\n"
                          "[[0.0, 0.1], [0.1, 0.2], [0.2, 0.3]]\n"));
}

QTEST_MAIN(TestDataSources)
#include "tst_datasources.moc"
