// --plot map in PNG reads only the cells its pixels show: the file written
// is the very file the whole data gives (files of other lengths, widths,
// column sizes and layouts, the windows, a log scale, the user's and the
// shared range, scales and sizes), and what the figure reads is a row per
// pixel column at most, not the file. Maps in any format through a window,
// profiles and series read only the cells of their windows, rows and
// columns, and write the same bytes as from the whole data.

#include "tests/cli/RenderProcess.h"

#include "app/workflow/MainView.h"
#include "cli/DataQueries.h"
#include "cli/ExplorePlots.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <optional>
#include <sstream>
#include <string>

using namespace pelorin;

namespace {

// A headed file of `cols` columns of `colSize` mm and `rows` rows whose cell
// (r, c) holds r + c / 100 + `offset` (rows and columns from 1), every 7th
// cell missing.
QByteArray Headed(int cols, int rows, int colSize, double offset = 0) {
    QByteArray text = QByteArray::number(cols) + " Generated (run) UNITS (K)\n" + QByteArray::number(rows) + "\n" +
                      QByteArray::number(colSize) + "\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (c > 1) text += ' ';
            text += (r * cols + c) % 7 == 0 ? QByteArray("-999") : QByteArray::number(r + c / 100.0 + offset, 'g', 10);
        }
        text += '\n';
    }
    return text;
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same run from the whole data, the way every other figure is made: the
// text it prints, or nothing where it fails or reads part of the data.
std::optional<std::string> FromWholeData(const RenderOptions& o) {
    ProgramState state;
    MainView view;
    const SourceList whole = LoadQuerySources(o, state, view);
    if (whole.sources().front().data->partial()) return std::nullopt;
    std::ostringstream text, err;
    if (AnswerFromSources(o, whole, state, text, err) != 0) return std::nullopt;
    return text.str();
}

}  // namespace

class TestSampledPlots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameFileAsFromTheWholeData_data();
    void sameFileAsFromTheWholeData();
    void readsOneRowPerPixelColumn_data();
    void readsOneRowPerPixelColumn();
    void windowFiguresSameAsFromTheWholeData_data();
    void windowFiguresSameAsFromTheWholeData();

private:
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

void TestSampledPlots::initTestCase() {
    QVERIFY(dir_.isValid());
    // The figures carry the time they were made.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    test::WriteAll(path("tall.asg"), Headed(7, 2500, 60));
    test::WriteAll(path("short.asg"), Headed(3, 900, 150, 20));
    test::WriteAll(path("negative.asg"), Headed(4, 1200, 50, -300));
    QByteArray plain;
    for (int r = 1; r <= 1500; ++r)
        plain += QByteArray::number(r % 97) + " " + QByteArray::number(r + 0.25) + " -999 " + QByteArray::number(r % 13) + "\n";
    test::WriteAll(path("plain.kvr"), plain);
    // A matrix broken at file row 600, a file of no rows, one of no value.
    QByteArray broken = Headed(5, 800, 40);
    qsizetype at = 0;
    for (int line = 0; line < 3 + 599; ++line) at = broken.indexOf('\n', at) + 1;
    broken.replace(at, broken.indexOf('\n', at) - at, "1 2 x 4 5");
    test::WriteAll(path("broken.asg"), broken);
    test::WriteAll(path("empty.asg"), "3 Generated (run) UNITS (K)\n0\n50\n");
    test::WriteAll(path("nodata.asg"), "3 Generated (run) UNITS (K)\n2\n50\n-999 -999 -999\n-999 -999 -999\n");
}

void TestSampledPlots::sameFileAsFromTheWholeData_data() {
    QTest::addColumn<QStringList>("args");
    const QString tall = path("tall.asg"), shortFile = path("short.asg"), plain = path("plain.kvr");
    QTest::newRow("one file") << QStringList{tall};
    QTest::newRow("two files of other sizes") << QStringList{tall, shortFile};
    QTest::newRow("shorter first") << QStringList{shortFile, tall};
    QTest::newRow("plain and headed") << QStringList{plain, shortFile};
    QTest::newRow("aligned at the top") << QStringList{"--align-top", shortFile, tall};
    QTest::newRow("time window") << QStringList{"--time-window", "2100.5:1180.25", tall, shortFile};
    QTest::newRow("depth window inside columns") << QStringList{"--depth-window", "75:333", tall};
    QTest::newRow("both windows, one row") << QStringList{"--time-window", "1700:1700", "--depth-window", "0:420", tall};
    QTest::newRow("windows beyond the data")
        << QStringList{"--time-window", "4000:-300", "--depth-window", "-100:900", tall, shortFile};
    QTest::newRow("log scale") << QStringList{"--log", tall, shortFile};
    // No value above 0 in the scan's range: the whole file gives the range.
    QTest::newRow("log scale over values at or below 0") << QStringList{"--log", path("negative.asg")};
    QTest::newRow("the user's range") << QStringList{"--range", "300:2000", tall, shortFile};
    QTest::newRow("shared range") << QStringList{"--shared-range", tall, shortFile};
    QTest::newRow("diverging about a centre") << QStringList{"--colormap", "diverging", "--center", "900", tall};
    QTest::newRow("three times the pixels") << QStringList{"--scale", "3", tall, shortFile};
    QTest::newRow("another size") << QStringList{"--size", "517x333", "--time-window", "2400:30", tall};
}

void TestSampledPlots::sameFileAsFromTheWholeData() {
    QFETCH(QStringList, args);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QStringList full = QStringList{"--plot", "map", "--format", "png", "--out", out.path()} + args;
    const RenderRun run = RunRenderInProcess(full);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.lines.size(), 1);
    const QByteArray sampled = Bytes(run.lines[0]);
    QVERIFY(!sampled.isEmpty());

    const ParsedArguments parsed = ParseRenderArguments(full);
    QVERIFY(parsed.options);
    QVERIFY(SampledPlotsOnly(*parsed.options));
    QVERIFY(FromWholeData(*parsed.options));
    const QByteArray fromWhole = Bytes(run.lines[0]);
    QVERIFY(!fromWhole.isEmpty());
    QVERIFY(sampled == fromWhole);
}

void TestSampledPlots::readsOneRowPerPixelColumn_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("scale");
    const QString tall = path("tall.asg"), shortFile = path("short.asg");
    QTest::newRow("two files") << QStringList{tall, shortFile} << 1;
    QTest::newRow("twice the pixels") << QStringList{tall} << 2;
    QTest::newRow("time window") << QStringList{"--time-window", "2400:300", tall} << 1;
}

// The figure from PlotCells reads only the rows its pixel columns pick, and
// draws what the figure of the whole data draws.
void TestSampledPlots::readsOneRowPerPixelColumn() {
    QFETCH(QStringList, args);
    QFETCH(int, scale);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const ParsedArguments parsed = ParseRenderArguments(
        QStringList{"--plot", "map", "--format", "png", "--scale", QString::number(scale), "--out", out.path()} + args);
    QVERIFY(parsed.options);
    const RenderOptions& o = *parsed.options;
    ProgramState state;
    MainView view;
    const auto whole = std::make_shared<const ExploreData>(LoadQuerySources(o, state, view).exploreData());

    PlotCells cells;
    cells.ranges[0] = ValueRange{*whole->set1.minValue(), *whole->set1.maxValue()};
    if (whole->set2) cells.ranges[1] = ValueRange{*whole->set2->minValue(), *whole->set2->maxValue()};
    std::vector<CellRegion> asked;
    cells.load = [&](const CellRegion& wanted1, const CellRegion& wanted2) {
        asked = {wanted1, wanted2};
        return LoadExploreCells(state, wanted1, wanted2);
    };
    ExploreFigure sampled(o, std::make_shared<const ExploreData>(ExploreCoordinates(state)), ExplorePlotKind::Map, {},
                          &cells);
    QCOMPARE(asked.size(), std::size_t{2});
    const ViewWindow window = QueryWindow(o, *whole);
    const std::vector<const ExploreDataSet*> sets{&whole->set1, whole->set2 ? &*whole->set2 : nullptr};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!sets[i]) {
            QVERIFY(asked[i].rows.empty());
            continue;
        }
        const IndexRange rows = RowsIn(*sets[i], window.older, window.younger);
        // Fewer pixel columns than rows: each column picks one row.
        QVERIFY(qsizetype(asked[i].rows.size()) <= sampled.size().width() * scale);
        QVERIFY(std::int64_t(asked[i].rows.size()) < rows.count);
        QVERIFY(asked[i].rows.size() > 100);
        QVERIFY(asked[i].rows.front() >= rows.first && asked[i].rows.back() < rows.first + rows.count);
        QCOMPARE(asked[i].colCount, sets[i]->cols());
    }

    ExploreFigure fromWhole(o, whole, ExplorePlotKind::Map);
    const QString a = out.filePath("sampled.png"), b = out.filePath("whole.png");
    sampled.write(a.toStdString(), PlotFormat::Png, scale);
    fromWhole.write(b.toStdString(), PlotFormat::Png, scale);
    QVERIFY(!Bytes(a).isEmpty());
    QVERIFY(Bytes(a) == Bytes(b));
    // Filled for that drawing only: another scale is refused, not drawn wrong.
    QVERIFY_THROWS_EXCEPTION(PelorinError, sampled.write(out.filePath("other.png").toStdString(), PlotFormat::Png,
                                                         scale + 1));
    QVERIFY(!QFile::exists(out.filePath("other.png")));
}

void TestSampledPlots::windowFiguresSameAsFromTheWholeData_data() {
    QTest::addColumn<QStringList>("args");
    const QString tall = path("tall.asg"), shortFile = path("short.asg"), plain = path("plain.kvr");
    const QStringList pdfMap{"--plot", "map", "--format", "pdf"}, svgMap{"--plot", "map", "--format", "svg"};
    QTest::newRow("pdf map, time window, two files")
        << pdfMap + QStringList{"--time-window", "2100.5:1180.25", tall, shortFile};
    QTest::newRow("svg map, depth window") << svgMap + QStringList{"--depth-window", "75:333", tall};
    QTest::newRow("pdf map at the oldest rows") << pdfMap + QStringList{"--time-window", "2500:2400", tall, shortFile};
    // Data set 2 ends at 1601: its map shows only cells outside its file.
    QTest::newRow("svg map at the youngest rows and deepest columns")
        << svgMap + QStringList{"--time-window", "120:1", "--depth-window", "360:420", tall, shortFile};
    QTest::newRow("pdf map, windows beyond the data")
        << pdfMap + QStringList{"--time-window", "4000:-300", "--depth-window", "-100:900", tall, shortFile};
    QTest::newRow("svg map of one row") << svgMap + QStringList{"--time-window", "1700:1700", tall};
    QTest::newRow("pdf map, window between two rows")
        << pdfMap + QStringList{"--time-window", "1700.6:1700.4", tall};
    QTest::newRow("svg map, plain and headed")
        << svgMap + QStringList{"--time-window", "1400:600", plain, shortFile};
    QTest::newRow("pdf map, aligned at the top")
        << pdfMap + QStringList{"--align-top", "--depth-window", "0:200", shortFile, tall};
    QTest::newRow("png map with isolines")
        << QStringList{"--plot", "map", "--format", "png", "--isoline", "1950.3", "--isoline", "1990",
                       "--time-window", "2100:1900", tall, shortFile};
    QTest::newRow("svg map with isolines") << svgMap + QStringList{"--isoline", "2205", "--time-window", "2300:2100",
                                                                   "--depth-window", "100:300", tall, shortFile};
    QTest::newRow("pdf map, robust range") << pdfMap + QStringList{"--robust", "--time-window", "2000:1500", tall};
    QTest::newRow("svg map, robust shared range on a log scale")
        << svgMap + QStringList{"--robust", "--shared-range", "--log", "--time-window", "2300:900", tall, shortFile};
    QTest::newRow("pdf map, log scale") << pdfMap + QStringList{"--log", "--time-window", "2000:1000", tall, shortFile};
    // No value above 0 in the scan's range: the whole file gives the range.
    QTest::newRow("pdf map, log scale over values at or below 0")
        << pdfMap + QStringList{"--log", "--time-window", "1000:200", path("negative.asg")};
    QTest::newRow("svg map, the user's range")
        << svgMap + QStringList{"--range", "300:2000", "--depth-window", "50:250", tall, shortFile};
    QTest::newRow("pdf map, diverging about a centre")
        << pdfMap + QStringList{"--colormap", "diverging", "--center", "900", "--time-window", "1200:800", tall};
    QTest::newRow("profiles, two files")
        << QStringList{"--plot", "profile", "--format", "svg", "--profile", "2000", "--profile", "1234.6", tall, shortFile};
    QTest::newRow("profile at a row's edge, depth window")
        << QStringList{"--plot", "profile", "--format", "pdf", "--profile", "1234.5", "--depth-window", "70:400", tall,
                       shortFile};
    QTest::newRow("profile past the shorter file")
        << QStringList{"--plot", "profile", "--format", "png", "--profile", "1000", tall, shortFile};
    QTest::newRow("series, two files") << QStringList{"--plot", "series", "--format", "pdf", "--series", "200",
                                                      "--series", "95.5", tall, shortFile};
    // Depth 130 lies in column 1 of the short file, whose column under the
    // tall file's column holding 130 is column 2: both are read.
    QTest::newRow("series where the files' columns differ")
        << QStringList{"--plot", "series", "--format", "svg", "--series", "130", "--time-window", "2000:1001",
                       "--align-top", tall, shortFile};
    QTest::newRow("series of the narrower file aligned at the top")
        << QStringList{"--plot", "series", "--format", "svg", "--series", "100", "--series", "1000", "--align-top",
                       shortFile, tall};
    QTest::newRow("series at a column's edge") << QStringList{"--plot", "series", "--format", "svg", "--series", "120",
                                                              "--series", "420", tall};
    QTest::newRow("series with a running mean")
        << QStringList{"--plot", "series", "--format", "png", "--series", "310", "--running-mean", "25",
                       "--time-window", "1800:1700", tall, shortFile};
    QTest::newRow("series, plain") << QStringList{"--plot", "series", "--format", "pdf", "--series", "60", plain};
    // The scan's range does not serve the broken file's map: its colours
    // come from the whole data; the lines read their cells.
    for (const char* file : {"broken.asg", "nodata.asg"})
        QTest::newRow(qPrintable(QStringLiteral("map, profile and series of ") + QLatin1String(file)))
            << QStringList{"--plot", "map", "--plot", "profile", "--plot", "series", "--format", "pdf", "--series", "50",
                           "--profile", "1", "--time-window", "700:1", path(file)};
    QTest::newRow("map and series of no rows") << QStringList{"--plot", "map", "--plot", "series", "--format", "svg",
                                                              "--series", "50", "--time-window", "3:1", path("empty.asg")};
    QTest::newRow("map, profile and series in one run")
        << QStringList{"--plot", "map", "--plot", "profile", "--plot", "series", "--format", "svg", "--series", "40",
                       "--series", "390", "--profile", "1900", "--value", "1850,100", "--time-window", "2000:1600",
                       "--depth-window", "30:400", tall, shortFile};
}

// The figures of the cells of their windows are the files of the whole data,
// with the scan on one thread and on two.
void TestSampledPlots::windowFiguresSameAsFromTheWholeData() {
    QFETCH(QStringList, args);
    const ParsedArguments parsed = ParseRenderArguments(args);
    QVERIFY(parsed.options);
    QVERIFY(FiguresFromCells(*parsed.options));
    for (const bool twoThreads : {false, true}) {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QStringList full = QStringList{"--out", out.path()} + args;
        ScanOptions scan;
        if (twoThreads) scan.twoThreadsFrom = 1;
        const RenderRun run = RunRenderInProcess(full, {}, scan);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QMap<QString, QByteArray> fromCells;
        for (const QString& name : QDir(out.path()).entryList(QDir::Files)) fromCells[name] = Bytes(out.filePath(name));
        QCOMPARE(fromCells.size(), qsizetype(parsed.options->plots.size()));

        const std::optional<std::string> text = FromWholeData(*ParseRenderArguments(full).options);
        QVERIFY(text);
        QCOMPARE(run.lines, OutputLines(QString::fromStdString(*text)));
        for (auto it = fromCells.begin(); it != fromCells.end(); ++it) {
            QVERIFY(!it.value().isEmpty());
            QVERIFY2(it.value() == Bytes(out.filePath(it.key())), qPrintable(it.key()));
        }
    }
}

QTEST_MAIN(TestSampledPlots)
#include "tst_sampledplots.moc"
