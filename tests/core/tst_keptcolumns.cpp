// Values kept while a file is scanned (ScanOptions::keep) are the values the
// cell reader reads from the file in order, on one thread and on two, and
// keeping them changes nothing else of the scan.

#include "core/CellReader.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <optional>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// Rows of `cols` values, a missing value now and then, each row cut into
// lines of `perLine` values; `bad` (from 1) puts a damaged value in column 3
// of that row.
QByteArray Matrix(int rows, int cols, int perLine = 0, int bad = 0, const char* eol = "\n") {
    QByteArray text;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (r == bad && c == 3)
                text += "1.2.3";
            else if ((r * cols + c) % 7 == 0)
                text += "-999";
            else
                text += QByteArray::number(r * 0.25 - c * 1.5e-3, 'g', 12);
            text += perLine > 0 && c % perLine == 0 && c < cols ? QByteArray(eol) : QByteArray(" ");
        }
        text += eol;
    }
    return text;
}

QByteArray Headed(int cols, int declaredRows, const QByteArray& matrix) {
    return QByteArray::number(cols) + " (test) UNITS (mm)\n" + QByteArray::number(declaredRows) + "\n5\n" + matrix;
}

struct Outcome {
    std::optional<PelorinError> error;
    int totalRows = 0;
    double min = 0, max = 0;
    std::vector<std::string> ended;
};

Outcome Scan(const std::string& path, bool twoThreads, bool trap, KeptColumns* kept) {
    auto s = NewState();
    s->DataFileName1 = path;
    s->scanOptions.twoThreadsFrom = twoThreads ? 1 : std::uint64_t{1} << 62;
    if (kept) s->scanOptions.keep = [kept](const std::string&, const DataHeader&) { return kept; };
    Outcome o;
    try {
        ScanDataFiles(*s, false, trap);
    } catch (const PelorinError& e) {
        o.error = e;
    }
    o.totalRows = s->TotalRows;
    o.min = s->MinValue;
    o.max = s->MaxValue;
    o.ended = s->MatrixEndedEarly;
    return o;
}

}  // namespace

class TestKeptColumns : public QObject {
    Q_OBJECT
private slots:
    void keptValuesAreTheCellReaders_data();
    void keptValuesAreTheCellReaders();
    void keepsNoMoreThanMaxRows();

private:
    QTemporaryDir dir_;
    int files_ = 0;
};

void TestKeptColumns::keptValuesAreTheCellReaders_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("twoThreads");
    QTest::addColumn<bool>("trap");
    QTest::addColumn<int>("firstCol");
    QTest::addColumn<int>("colCount");
    QTest::addColumn<bool>("fails");

    const QByteArray plain = Matrix(400, 6);
    const QByteArray headed = Headed(6, 400, plain);
    for (bool two : {false, true}) {
        const QByteArray t = two ? ", two threads" : ", one thread";
        QTest::newRow("plain" + t) << plain << two << true << 1 << 6 << false;
        QTest::newRow("headed" + t) << headed << two << true << 1 << 6 << false;
        // A row over two lines: the second thread's start may fall inside a row.
        QTest::newRow("headed, rows over two lines, 400" + t) << Headed(6, 400, Matrix(400, 6, 3)) << two << true << 1 << 6 << false;
        QTest::newRow("headed, rows over two lines, 401" + t) << Headed(6, 401, Matrix(401, 6, 3)) << two << true << 1 << 6 << false;
        QTest::newRow("plain, rows over three lines" + t) << Matrix(301, 6, 2) << two << true << 1 << 6 << false;
        QTest::newRow("headed, CR LF" + t) << Headed(6, 400, Matrix(400, 6, 0, 0, "\r\n")) << two << true << 1 << 6 << false;
        QTest::newRow("columns 2 to 4" + t) << headed << two << true << 2 << 3 << false;
        QTest::newRow("one column" + t) << plain << two << true << 5 << 1 << false;
        QTest::newRow("a run past the last column" + t) << headed << two << true << 5 << 4 << false;
        QTest::newRow("a run before the first column" + t) << headed << two << true << -1 << 3 << false;
        QTest::newRow("bad value in the second half, trapped" + t)
            << Headed(6, 400, Matrix(400, 6, 0, 301)) << two << true << 1 << 6 << false;
        QTest::newRow("bad value in the second half, rows over two lines, trapped" + t)
            << Headed(6, 400, Matrix(400, 6, 3, 301)) << two << true << 1 << 6 << false;
        QTest::newRow("bad value in the second half, not trapped" + t)
            << Headed(6, 400, Matrix(400, 6, 0, 301)) << two << false << 1 << 6 << true;
        QTest::newRow("bad value in the second half, plain" + t) << Matrix(400, 6, 0, 301) << two << true << 1 << 6 << true;
        QTest::newRow("bad value in the first half, trapped" + t)
            << Headed(6, 400, Matrix(400, 6, 0, 20)) << two << true << 2 << 4 << false;
        // The second thread reads on past the rows the header declares.
        QTest::newRow("fewer rows declared than held" + t) << Headed(6, 350, plain) << two << true << 1 << 6 << false;
        QTest::newRow("damage right after the declared rows" + t)
            << Headed(6, 400, plain + "1 2 x\n") << two << true << 1 << 6 << false;
        QTest::newRow("more rows declared than held" + t) << Headed(6, 450, plain) << two << true << 1 << 6 << false;
    }
}

void TestKeptColumns::keptValuesAreTheCellReaders() {
    QFETCH(QByteArray, text);
    QFETCH(bool, twoThreads);
    QFETCH(bool, trap);
    QFETCH(int, firstCol);
    QFETCH(int, colCount);
    QFETCH(bool, fails);
    const std::string path = WriteFile(dir_, QString("d%1.asg").arg(++files_), text);

    KeptColumns kept;
    kept.firstCol = firstCol;
    kept.colCount = colCount;
    kept.values.assign(3, 1.0);  // left over from another file: replaced
    const Outcome with = Scan(path, twoThreads, trap, &kept);
    // Keeping changes nothing of the scan, and two threads nothing of one.
    const Outcome without = Scan(path, false, trap, nullptr);
    QCOMPARE(with.error.has_value(), fails);
    QCOMPARE(without.error.has_value(), fails);
    if (fails) {
        QCOMPARE(QString::fromStdString(with.error->what()), QString::fromStdString(without.error->what()));
        QCOMPARE(with.error->line(), without.error->line());
        return;
    }
    QCOMPARE(with.totalRows, without.totalRows);
    QCOMPARE(with.min, without.min);
    QCOMPARE(with.max, without.max);
    QCOMPARE(with.ended, without.ended);
    QVERIFY(!kept.cut);
    QCOMPARE(kept.values.size(), std::size_t(kept.rows * colCount));

    // The file read in order, without any index.
    CellReader reader(path, nullptr);
    std::vector<double> want(static_cast<std::size_t>(colCount));
    for (std::int64_t r = 1; r <= kept.rows + 2; ++r) {
        reader.row(r, firstCol, want);
        for (int k = 0; k < colCount; ++k) {
            const double got = r <= kept.rows ? kept.values[static_cast<std::size_t>((r - 1) * colCount + k)] : Missing;
            if (got != want[static_cast<std::size_t>(k)])
                QFAIL(qPrintable(QString("row %1, column %2: kept %3, read %4")
                                     .arg(r)
                                     .arg(firstCol + k)
                                     .arg(got)
                                     .arg(want[static_cast<std::size_t>(k)])));
        }
    }
}

void TestKeptColumns::keepsNoMoreThanMaxRows() {
    const std::string path = WriteFile(dir_, "max.asg", Headed(6, 400, Matrix(400, 6)));
    for (bool two : {false, true}) {
        KeptColumns kept;
        kept.colCount = 6;
        kept.maxRows = 250;
        const Outcome o = Scan(path, two, true, &kept);
        QVERIFY(!o.error);
        QCOMPARE(o.totalRows, 400);
        QCOMPARE(kept.rows, std::int64_t{250});
        QVERIFY(kept.cut);
        QCOMPARE(kept.values.size(), std::size_t{250 * 6});
        CellReader reader(path, nullptr);
        QCOMPARE(kept.values.back(), reader.cell(250, 6));
    }
}

QTEST_GUILESS_MAIN(TestKeptColumns)
#include "tst_keptcolumns.moc"
