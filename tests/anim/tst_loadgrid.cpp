// The animation keeps only the rows its frames paint and, with the scan's
// row index, reads only those. What it keeps must be what reading the whole
// matrix in order keeps, also where the matrix is damaged or rows span lines.

#include "anim/Animation.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// The kept rows of `path` read as the animation reads them, with or without
// the indexes of a scan.
void Load(const std::string& path, const std::vector<int>& keep, int cols, const RowIndexes* indexes, DataGrid& grid) {
    AnimFile file = OpenAnimFile(path, indexes);
    QCOMPARE(file.cells->indexed(), indexes != nullptr);
    LoadGrid(file, grid, keep, cols);
}

}  // namespace

class TestLoadGrid : public QObject {
    Q_OBJECT

private slots:
    void rowsToKeepFollowTheFrames_data() {
        QTest::addColumn<int>("yearStep");
        QTest::addColumn<int>("totalRows");
        QTest::addColumn<int>("minNoRows");
        QTest::addColumn<int>("maxNoRows");
        QTest::addColumn<int>("noRows");
        QTest::addColumn<QList<int>>("keep");
        QTest::newRow("every 5th row and the last") << 5 << 12 << 0 << 12 << 12 << QList<int>{5, 10, 12};
        QTest::newRow("shorter data set keeps its last row") << 5 << 12 << 0 << 12 << 7 << QList<int>{5, 7};
        QTest::newRow("time window cuts both ends") << 3 << 20 << 4 << 10 << 20 << QList<int>{12, 15, 17};
        QTest::newRow("step beyond the rows") << 50 << 8 << 0 << 8 << 8 << QList<int>{8};
    }

    // The rows kept are the rows the run's frames paint.
    void rowsToKeepFollowTheFrames() {
        QFETCH(int, yearStep);
        QFETCH(int, totalRows);
        QFETCH(int, minNoRows);
        QFETCH(int, maxNoRows);
        QFETCH(int, noRows);
        QFETCH(QList<int>, keep);
        AnimationPlan plan;
        plan.yearStep = yearStep;
        plan.totalRows = totalRows;
        plan.minNoRows = minNoRows;
        plan.maxNoRows = maxNoRows;
        const std::vector<int> got = plan.rowsToKeep(totalRows, noRows);
        QCOMPARE(QList<int>(got.begin(), got.end()), keep);
    }

    void indexedLoadKeepsWhatAFullReadKeeps_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("cols");          // columns kept
        QTest::addColumn<bool>("twoThreads");   // scan the file on two threads
        const QByteArray header = "6 Test (run) UNITS (m)\n3000\n50\n";
        QTest::newRow("one line a row") << header + MatrixText(3000, 6, "\n", 6) << 6 << false;
        QTest::newRow("one line a row, fewer columns shown") << header + MatrixText(3000, 6, "\r\n", 6) << 4 << false;
        QTest::newRow("rows over two lines") << header + MatrixText(3000, 6, "\n", 4) << 6 << false;
        QTest::newRow("blank lines between rows") << header + MatrixText(3000, 6, "\n\n", 6) << 6 << false;
        // The row with the bad value keeps the values before it.
        QTest::newRow("damaged value in a kept row")
            << header + MatrixText(1400, 6, "\n", 6) + "1 2 3 x 5 6\n" + MatrixText(1599, 6, "\n", 6, 1401) << 6 << false;
        QTest::newRow("file ends early") << header + MatrixText(2003, 6, "\n", 6) << 6 << false;
        QTest::newRow("second half of the index from a second thread")
            << header + MatrixText(3000, 6, "\n", 6) << 6 << true;
        QTest::newRow("second thread, damaged value in the second half")
            << header + MatrixText(2100, 6, "\n", 6) + "1 2 3 4 5 y\n" + MatrixText(899, 6, "\n", 6, 2101) << 5 << true;
    }

    void indexedLoadKeepsWhatAFullReadKeeps() {
        QFETCH(QByteArray, text);
        QFETCH(int, cols);
        QFETCH(bool, twoThreads);
        QTemporaryDir dir;
        const std::string path = WriteFile(dir, "d.asg", text);
        auto s = NewState();
        s->DataFileName1 = path;
        s->ContLeg = true;
        if (twoThreads) s->scanOptions.twoThreadsFrom = 1;
        ScanDataFiles(*s, false, true);
        const auto index = s->rowIndexes.find(path);
        QVERIFY(index);
        QCOMPARE(index->tailFirstRow > 0, twoThreads);

        for (const int step : {1, 7, 700}) {
            std::vector<int> keep;
            for (int r = step; r <= 3000; r += step) keep.push_back(r);
            if (keep.back() != 3000) keep.push_back(3000);
            DataGrid indexed, full;
            Load(path, keep, cols, &s->rowIndexes, indexed);
            Load(path, keep, cols, nullptr, full);
            for (int r = 1; r <= 3000; ++r)
                for (int c = 1; c <= 6; ++c)
                    if (indexed.at(c, r) != full.at(c, r))
                        QFAIL(qPrintable(QStringLiteral("step %1, row %2, column %3: %4, in order %5")
                                             .arg(step).arg(r).arg(c).arg(indexed.at(c, r)).arg(full.at(c, r))));
            // Something was kept, and only in the kept rows.
            QVERIFY(full.at(1, keep.front()) != Missing);
            if (step > 1) QCOMPARE(full.at(1, keep.front() + 1), Missing);
        }
    }
};

QTEST_GUILESS_MAIN(TestLoadGrid)
#include "tst_loadgrid.moc"
