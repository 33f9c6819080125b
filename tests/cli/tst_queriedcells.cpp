// --value, --profile and --series read only the cells they ask: the tables
// from data sets keeping those cells are the tables from the whole data
// (files of other widths, column sizes and lengths, AlignTop, the windows,
// the running mean, points the tables refuse), and what is kept is the
// asked cells, not the file; so do the --plot figures of FiguresFromCells
// (their bytes: tst_sampledplots).

#include "tests/cli/RenderProcess.h"

#include "app/workflow/MainView.h"
#include "cli/DataQueries.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <string>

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

QTEST_GUILESS_MAIN(TestQueriedCells)
#include "tst_queriedcells.moc"
