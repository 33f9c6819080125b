// --plot map in PNG reads only the cells its pixels show: the file written
// is the very file the whole data gives (files of other lengths, widths,
// column sizes and layouts, the windows, a log scale, the user's and the
// shared range, scales and sizes), and what the figure reads is a row per
// pixel column at most, not the file.

#include "tests/cli/RenderProcess.h"

#include "app/workflow/MainView.h"
#include "cli/DataQueries.h"
#include "cli/ExplorePlots.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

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

}  // namespace

class TestSampledPlots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameFileAsFromTheWholeData_data();
    void sameFileAsFromTheWholeData();
    void readsOneRowPerPixelColumn_data();
    void readsOneRowPerPixelColumn();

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

    // The same run from the whole data, the way every other figure is made.
    const ParsedArguments parsed = ParseRenderArguments(full);
    QVERIFY(parsed.options);
    QVERIFY(SampledPlotsOnly(*parsed.options));
    ProgramState state;
    MainView view;
    const SourceList whole = LoadQuerySources(*parsed.options, state, view);
    QVERIFY(!whole.sources().front().data->partial());
    std::ostringstream text, err;
    QCOMPARE(AnswerFromSources(*parsed.options, whole, state, text, err), 0);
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

QTEST_MAIN(TestSampledPlots)
#include "tst_sampledplots.moc"
