// --value, --profile and --series read only the cells they ask: the tables
// from data sets keeping those cells are the tables from the whole data
// (files of other widths, column sizes and lengths, AlignTop, the windows,
// the running mean, points the tables refuse), and what is kept is the
// asked cells, not the file; so do the --plot figures of FiguresFromCells
// (their bytes: tst_sampledplots). A NetCDF variable is read only in those
// cells too, to the same tables in every layout the reader takes.

#include "tests/cli/RenderProcess.h"

#include "app/workflow/MainView.h"
#include "cli/DataQueries.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <netcdf.h>

#include <string>
#include <vector>

using namespace pelorin;

namespace {

// A headed file of `cols` columns of `colSize` mm and `rows` rows whose cell
// (r, c) holds r.c (rows and columns from 1), every 7th cell missing.
QByteArray Headed(int cols, int rows, int colSize) {
    QByteArray text = QByteArray::number(cols) + " Generated (run) UNITS (K)\n" + QByteArray::number(rows) + "\n" +
                      QByteArray::number(colSize) + "\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (c > 1) text += ' ';
            text += (r * cols + c) % 7 == 0 ? QByteArray("-999") : QByteArray::number(r) + "." + QByteArray::number(c);
        }
        text += '\n';
    }
    return text;
}

// A NetCDF grid of 12 time steps (1000 to 890 years BP, oldest first in the
// data set) by 6 depth cells of 50 mm, data set cell (i, j) holding
// 10 i + j (+0.25, or packed), every 7th cell a fill value.
struct Grid {
    bool depthFirst = false;     // stored (depth, time)
    bool youngestFirst = false;  // the time coordinate rises
    bool deeperFirst = false;    // the depth coordinate falls
    bool packed = false;         // shorts with scale, offset, fill, missing and valid range; heights in mm
    bool chunked = false;        // chunks of 5 x 4 and a leading member dimension of 2 (read: member 1)
};

void Ok(int status) {
    if (status != NC_NOERR) qFatal("netcdf: %s", nc_strerror(status));
}

void WriteGrid(const QString& path, const Grid& g) {
    constexpr std::size_t T = 12, D = 6;
    const std::size_t members = g.chunked ? 2 : 1;
    int nc, m = -1, t, d, tv, dv, v;
    Ok(nc_create(path.toLocal8Bit().constData(), NC_NETCDF4 | NC_CLOBBER, &nc));
    if (g.chunked) Ok(nc_def_dim(nc, "member", members, &m));
    Ok(nc_def_dim(nc, "time", T, &t));
    Ok(nc_def_dim(nc, "depth", D, &d));
    Ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &t, &tv));
    Ok(nc_def_var(nc, "depth", NC_DOUBLE, 1, &d, &dv));
    std::vector<int> dims;
    if (g.chunked) dims.push_back(m);
    dims.push_back(g.depthFirst ? d : t);
    dims.push_back(g.depthFirst ? t : d);
    Ok(nc_def_var(nc, "v", g.packed ? NC_SHORT : NC_DOUBLE, int(dims.size()), dims.data(), &v));
    const auto text = [&](int var, const char* name, const char* value) {
        Ok(nc_put_att_text(nc, var, name, std::strlen(value), value));
    };
    const auto number = [&](const char* name, nc_type type, std::vector<double> values) {
        Ok(nc_put_att_double(nc, v, name, type, values.size(), values.data()));
    };
    text(tv, "units", "years BP");
    text(tv, "axis", "T");
    text(dv, "axis", "Z");
    text(dv, "units", g.packed ? "mm" : "m");
    text(dv, "positive", g.packed ? "up" : "down");
    if (g.packed) {
        number("scale_factor", NC_DOUBLE, {0.5});
        number("add_offset", NC_DOUBLE, {1});
        number("_FillValue", NC_SHORT, {-32767});
        number("missing_value", NC_SHORT, {4});
        number("valid_range", NC_SHORT, {-10, 200});
    } else {
        number("_FillValue", NC_DOUBLE, {-1e30});
    }
    if (g.chunked) {
        const std::vector<std::size_t> sizes{1, 5, 4};
        Ok(nc_def_var_chunking(nc, v, NC_CHUNKED, sizes.data()));
    }
    Ok(nc_enddef(nc));
    std::vector<double> years(T), depths(D), values(members * T * D);
    const auto row = [&](std::size_t k) { return g.youngestFirst ? T - 1 - k : k; };
    const auto col = [&](std::size_t k) { return g.deeperFirst ? D - 1 - k : k; };
    for (std::size_t k = 0; k < T; ++k) years[k] = 1000.0 - 10.0 * double(row(k));
    for (std::size_t k = 0; k < D; ++k)
        depths[k] = g.packed ? -(50.0 * double(col(k)) + 25) : (50.0 * double(col(k)) + 25) / 1000;
    for (std::size_t mb = 0; mb < members; ++mb)
        for (std::size_t a = 0; a < (g.depthFirst ? D : T); ++a)
            for (std::size_t b = 0; b < (g.depthFirst ? T : D); ++b) {
                const std::size_t i = row(g.depthFirst ? b : a), j = col(g.depthFirst ? a : b);
                const double base = double(10 * i + j) + (mb + 1 == members ? 0.0 : 500.0);
                double& out = values[(mb * (g.depthFirst ? D : T) + a) * (g.depthFirst ? T : D) + b];
                out = g.packed ? 3 * base - 5 : base + 0.25;
                if ((i * D + j) % 7 == 3) out = g.packed ? -32767 : -1e30;
            }
    Ok(nc_put_var_double(nc, tv, years.data()));
    Ok(nc_put_var_double(nc, dv, depths.data()));
    Ok(nc_put_var_double(nc, v, values.data()));
    Ok(nc_close(nc));
}

// The tables, or the refusal's message.
std::string Tables(const RenderOptions& o, const ExploreData& data) {
    try {
        return DataQueryTables(o, data);
    } catch (const PelorinError& e) {
        return "refused: " + e.message();
    }
}

}  // namespace

class TestQueriedCells : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameTablesAsTheWholeData_data();
    void sameTablesAsTheWholeData();
    void keepsOnlyTheAskedCells_data();
    void keepsOnlyTheAskedCells();
    void netCdfReadsOnlyTheAskedCells_data();
    void netCdfReadsOnlyTheAskedCells();

private:
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

void TestQueriedCells::initTestCase() {
    QVERIFY(dir_.isValid());
    test::WriteAll(path("wide.asg"), Headed(6, 50, 100));
    test::WriteAll(path("narrow.asg"), Headed(3, 30, 150));
    QByteArray plain;
    for (int r = 1; r <= 40; ++r) plain += QByteArray::number(r) + " " + QByteArray::number(r + 0.25) + " -999 7\n";
    test::WriteAll(path("plain.kvr"), plain);
    WriteGrid(path("td.nc"), {});
    WriteGrid(path("dt.nc"), {.depthFirst = true, .youngestFirst = true, .deeperFirst = true});
    WriteGrid(path("packed.nc"), {.youngestFirst = true, .packed = true});
    WriteGrid(path("chunked.nc"), {.depthFirst = true, .deeperFirst = true, .chunked = true});
}

void TestQueriedCells::sameTablesAsTheWholeData_data() {
    QTest::addColumn<QStringList>("args");
    const QString wide = path("wide.asg"), narrow = path("narrow.asg"), plain = path("plain.kvr");
    const QStringList points{"--value", "50,0", "--value", "1,599", "--value", "25,250", "--value", "25,251"};
    QTest::newRow("points, one file") << (points + QStringList{wide});
    QTest::newRow("points, narrower second") << (points + QStringList{wide, narrow});
    QTest::newRow("points, narrower second, top") << (points + QStringList{"--align-top", wide, narrow});
    QTest::newRow("points, wider second") << (points + QStringList{narrow, wide});
    QTest::newRow("points, plain and headed") << (points + QStringList{plain, narrow});
    QTest::newRow("point past the shorter file") << QStringList{"--value", "5,300", wide, narrow};
    QTest::newRow("point outside the time") << QStringList{"--value", "51,0", wide, narrow};
    QTest::newRow("point outside the depth window")
        << QStringList{"--depth-window", "0:200", "--value", "10,300", wide};
    QTest::newRow("profiles in the depth window")
        << QStringList{"--profile", "40", "--profile", "3", "--depth-window", "120:430", wide, narrow};
    QTest::newRow("profile, top") << QStringList{"--align-top", "--profile", "12", narrow, wide};
    QTest::newRow("profile outside the time window")
        << QStringList{"--time-window", "30:10", "--profile", "40", wide};
    QTest::newRow("series in the time window")
        << QStringList{"--series", "250", "--time-window", "44:12", "--series", "590", wide, narrow};
    QTest::newRow("series, plain") << QStringList{"--series", "60", plain};
    // The columns kept while scanning are placed as --align-top places them,
    // though the option is applied after the scan.
    QTest::newRow("series, narrower first, top")
        << QStringList{"--align-top", "--series", "100", "--series", "800", narrow, wide};
    QTest::newRow("series outside the depth") << QStringList{"--series", "700", wide};
    QTest::newRow("series with a running mean")
        << QStringList{"--series", "150", "--running-mean", "9", "--time-window", "30:20", wide, narrow};
    QTest::newRow("every kind, in turn")
        << QStringList{"--series", "320", "--value", "7,0", "--profile", "20", "--value", "33,410", wide, narrow};
}

void TestQueriedCells::sameTablesAsTheWholeData() {
    QFETCH(QStringList, args);
    const ParsedArguments parsed = ParseRenderArguments(args);
    QVERIFY(parsed.options);
    const RenderOptions& o = *parsed.options;
    QVERIFY(CellQueriesOnly(o));
    ProgramState wholeState;
    MainView wholeView;
    const ExploreData whole = LoadQuerySources(o, wholeState, wholeView).exploreData();
    QVERIFY(!whole.set1.partial());
    // The series' columns kept while scanning, on one thread and on two, and
    // the cells read afterwards through the cell reader alone.
    for (const bool twoThreads : {false, true}) {
        ProgramState partState;
        MainView partView;
        if (twoThreads) partState.scanOptions.twoThreadsFrom = 1;
        const ExploreData part = LoadQuerySources(o, partState, partView, true).exploreData();
        QVERIFY(part.set1.partial());
        QCOMPARE(QString::fromStdString(Tables(o, part)), QString::fromStdString(Tables(o, whole)));
        const ExploreData read = LoadQueriedCells(o, partState);
        QCOMPARE(QString::fromStdString(Tables(o, read)), QString::fromStdString(Tables(o, whole)));
    }
}

void TestQueriedCells::keepsOnlyTheAskedCells_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<qsizetype>("kept1");
    QTest::addColumn<qsizetype>("kept2");
    const QString wide = path("wide.asg"), narrow = path("narrow.asg");
    // Two points on two rows: both rows over the columns between them.
    QTest::newRow("points") << QStringList{"--value", "50,0", "--value", "20,250", wide} << qsizetype(2 * 3)
                            << qsizetype(0);
    QTest::newRow("profile") << QStringList{"--profile", "40", "--depth-window", "120:430", wide, narrow}
                             << qsizetype(4) << qsizetype(3);
    QTest::newRow("series") << QStringList{"--series", "250", "--time-window", "44:12", wide, narrow}
                            << qsizetype(33) << qsizetype(33);
    // The figures: the rows and columns of their windows, not one more
    // (the narrower file's data set has the wider's six columns).
    QTest::newRow("map through a time window")
        << QStringList{"--plot", "map", "--format", "pdf", "--time-window", "40.5:30.25", wide, narrow}
        << qsizetype(10 * 6) << qsizetype(10 * 6);
    QTest::newRow("map through a depth window")
        << QStringList{"--plot", "map", "--format", "svg", "--depth-window", "150:333", wide} << qsizetype(50 * 3)
        << qsizetype(0);
    QTest::newRow("map at the oldest rows and deepest column")
        << QStringList{"--plot", "map", "--format", "svg", "--time-window", "50.5:46", "--depth-window", "500:600", wide}
        << qsizetype(5) << qsizetype(0);
    QTest::newRow("profile figure: one row a year")
        << QStringList{"--plot", "profile", "--format", "svg", "--profile", "40", "--profile", "12.6", wide, narrow}
        << qsizetype(2 * 6) << qsizetype(2 * 6);
    QTest::newRow("series figure: one column of the window's rows")
        << QStringList{"--plot", "series", "--format", "pdf", "--series", "250", "--time-window", "44:12", wide, narrow}
        << qsizetype(33) << qsizetype(33);
    // Data set 2's own column of 130 mm, and its column under data set 1's.
    QTest::newRow("series figure: each file's own column")
        << QStringList{"--plot", "series", "--format", "pdf", "--series", "130", "--time-window", "44:12", "--align-top",
                       wide, narrow}
        << qsizetype(33) << qsizetype(33 * 2);
}

void TestQueriedCells::keepsOnlyTheAskedCells() {
    QFETCH(QStringList, args);
    QFETCH(qsizetype, kept1);
    QFETCH(qsizetype, kept2);
    const ParsedArguments parsed = ParseRenderArguments(args);
    QVERIFY(parsed.options);
    ProgramState state;
    MainView view;
    const ExploreData data = LoadQuerySources(*parsed.options, state, view, true).exploreData();
    QCOMPARE(qsizetype(data.set1.values().size()), kept1);
    QCOMPARE(data.set1.rows(), std::int64_t{50});
    if (data.set2) QCOMPARE(qsizetype(data.set2->values().size()), kept2);
}

void TestQueriedCells::netCdfReadsOnlyTheAskedCells_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<qsizetype>("kept");  // the cells of the first data set read; -1: not counted
    // Row edges (995 between 1000 and 990), depth edges (50, and 300 the last
    // column's bottom), the first and last time and the last depth.
    const QStringList points{"--value", "1000,0", "--value", "995,50", "--value", "945,149.9",
                             "--value", "890,300", "--value", "930,120"};
    const char* const files[] = {"td.nc", "dt.nc", "packed.nc", "chunked.nc"};
    for (const char* file : files) {
        QStringList f{path(file)};
        if (QLatin1String(file) == QLatin1String("chunked.nc")) f = QStringList{"--index", "member=1", path(file)};
        const QByteArray name(file);
        QTest::newRow(name + ": points") << (points + f) << qsizetype(-1);
        QTest::newRow(name + ": one point reads one cell") << (QStringList{"--value", "960,260"} + f) << qsizetype(1);
        QTest::newRow(name + ": profiles at the first and last time")
            << (QStringList{"--profile", "1000", "--profile", "890"} + f) << qsizetype(2 * 6);
        QTest::newRow(name + ": a profile in a depth window")
            << (QStringList{"--profile", "950", "--depth-window", "60:210"} + f) << qsizetype(4);
        QTest::newRow(name + ": a series on the last depth")
            << (QStringList{"--series", "299"} + f) << qsizetype(12);
        QTest::newRow(name + ": series in a time window")
            << (QStringList{"--series", "0", "--series", "175", "--time-window", "985:925"} + f) << qsizetype(-1);
        QTest::newRow(name + ": a series with a running mean")
            << (QStringList{"--series", "80", "--running-mean", "3", "--time-window", "960:930"} + f) << qsizetype(12);
        QTest::newRow(name + ": every kind")
            << (QStringList{"--series", "120", "--value", "950,40", "--profile", "930"} + f) << qsizetype(-1);
        QTest::newRow(name + ": outside the time") << (QStringList{"--value", "1010,0"} + f) << qsizetype(0);
    }
    const QString wide = path("wide.asg");
    QTest::newRow("NetCDF and text") << QStringList{"--value", "960,260", "--series", "250", "--profile", "990",
                                                    path("td.nc"), wide}
                                     << qsizetype(-1);
    QTest::newRow("text and NetCDF, top") << QStringList{"--align-top", "--value", "40,100", "--series", "250",
                                                         "--profile", "12", wide, path("dt.nc")}
                                          << qsizetype(-1);
}

void TestQueriedCells::netCdfReadsOnlyTheAskedCells() {
    QFETCH(QStringList, args);
    QFETCH(qsizetype, kept);
    const ParsedArguments parsed = ParseRenderArguments(args);
    QVERIFY(parsed.options);
    const RenderOptions& o = *parsed.options;
    QVERIFY(CellQueriesOnly(o));
    ProgramState wholeState, partState;
    MainView wholeView, partView;
    const SourceList whole = LoadQuerySources(o, wholeState, wholeView);
    const SourceList part = LoadQuerySources(o, partState, partView, true);
    const std::string expected = Tables(o, whole.exploreData());
    QVERIFY(kept == 0 || expected.find("value") != std::string::npos);  // a refusal reads nothing
    QCOMPARE(QString::fromStdString(Tables(o, part.exploreData())), QString::fromStdString(expected));
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part.sources()[i].format != SourceFormat::NetCdf) continue;
        QVERIFY(!whole.sources()[i].data->partial());
        QVERIFY(part.sources()[i].data->partial());
        if (i == 0 && kept >= 0) QCOMPARE(qsizetype(part.sources()[i].data->values().size()), kept);
    }
}

QTEST_GUILESS_MAIN(TestQueriedCells)
#include "tst_queriedcells.moc"
