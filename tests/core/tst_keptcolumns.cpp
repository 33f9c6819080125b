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

// Rows of `cols` values written with `wideDecimals` decimals up to row
// `narrowFrom` - 1 and `narrowDecimals` from it, rows wrapFrom .. wrapTo over
// two lines. A second thread guesses the rows before it from the length of
// the lines after its start: rows of one width give the exact guess, wide
// rows before narrow ones too many, narrow before wide too few.
QByteArray Widths(int rows, int cols, int narrowFrom, int wideDecimals, int narrowDecimals, int wrapFrom = 0,
                  int wrapTo = -1) {
    QByteArray text;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // A missing value as wide as the others.
            const int decimals = r < narrowFrom ? wideDecimals : narrowDecimals;
            text += QByteArray::number((r * cols + c) % 11 == 0 ? -999.0 : 1000 + r + c / 1000.0, 'f', decimals);
            text += r >= wrapFrom && r <= wrapTo && c == cols / 2 ? "\n" : " ";
        }
        text += "\n";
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
    void keepsNoMoreThanMaxRows_data();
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
        // The second thread writes its rows where it guesses the first
        // thread's end: the guess exact, too high (its rows move down), too
        // low (the first thread's last rows go aside and are put back).
        const QByteArray even = Widths(400, 6, 401, 3, 3), wideFirst = Widths(400, 6, 150, 9, 1),
                         narrowFirst = Widths(400, 6, 250, 1, 9);
        QTest::newRow("rows of one width" + t) << even << two << true << 1 << 6 << false;
        QTest::newRow("rows of one width, headed" + t) << Headed(6, 400, even) << two << true << 1 << 6 << false;
        QTest::newRow("wide rows first" + t) << wideFirst << two << true << 1 << 6 << false;
        QTest::newRow("wide rows first, headed" + t) << Headed(6, 400, wideFirst) << two << true << 1 << 6 << false;
        QTest::newRow("wide rows first, columns 2 to 3" + t) << wideFirst << two << true << 2 << 2 << false;
        QTest::newRow("narrow rows first" + t) << narrowFirst << two << true << 1 << 6 << false;
        QTest::newRow("narrow rows first, headed" + t) << Headed(6, 400, narrowFirst) << two << true << 1 << 6 << false;
        QTest::newRow("narrow rows first, a run past the last column" + t) << narrowFirst << two << true << 4 << 5 << false;
        QTest::newRow("narrow rows first, more rows declared than held" + t)
            << Headed(6, 420, narrowFirst) << two << true << 1 << 6 << false;
        QTest::newRow("wide rows first, fewer rows declared than held" + t)
            << Headed(6, 380, wideFirst) << two << true << 1 << 6 << false;
        // The first line holds a row, the rows near the middle do not.
        for (int rows : {400, 401}) {
            const QByteArray matrix = Widths(rows, 6, rows + 1, 3, 3, rows / 2 - 5, rows / 2 + 5);
            const QByteArray r = QByteArray::number(rows);
            QTest::newRow(("rows over two lines near the middle, " + r + t).constData())
                << Headed(6, rows, matrix) << two << true << 1 << 6 << false;
            // Where the first thread reads on over the second thread's rows
            // (placed where a wrong guess put them), a row the damage ends
            // holds nothing of theirs.
            QTest::newRow(("rows over two lines near the middle, bad value after them, " + r + t).constData())
                << Headed(6, rows, Widths(rows, 6, 150, 3, 1, 100, 200).replace("1300.0", "1.2.3")) << two << true << 1
                << 6 << false;
        }
        // The same where the second thread, given a larger file, has likely
        // kept the row of the damage (a little past its guessed place) before
        // the first one reaches it: rows over two lines only around the
        // middle, so that the guess holds elsewhere.
        for (int rows : {40000, 40001}) {
            const QByteArray flat = Widths(rows, 6, rows / 3, 4, 2);
            const int middle = static_cast<int>(flat.left(flat.size() / 2).count('\n')) + 1;
            QTest::newRow(("rows over two lines, bad value after them, " + QByteArray::number(rows) + t).constData())
                << Headed(6, rows, Widths(rows, 6, rows / 3, 4, 2, middle - 20, middle + 20).replace("22500.00", "1.2.3"))
                << two << true << 1 << 6 << false;
        }
        QTest::newRow("bad value in the first half, wide rows first, trapped" + t)
            << Headed(6, 400, Widths(400, 6, 150, 9, 1).replace("1020.003000000", "1.2.3")) << two << true << 1 << 6
            << false;
        QTest::newRow("bad value in the second half, narrow rows first, trapped" + t)
            << Headed(6, 400, Widths(400, 6, 250, 1, 9).replace("1380.003000000", "1.2.3")) << two << true << 1 << 6
            << false;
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

void TestKeptColumns::keepsNoMoreThanMaxRows_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("maxRows");
    const QByteArray files[] = {Headed(6, 400, Matrix(400, 6)), Headed(6, 400, Widths(400, 6, 401, 3, 3)),
                                Headed(6, 400, Widths(400, 6, 150, 9, 1)), Headed(6, 400, Widths(400, 6, 250, 1, 9)),
                                Widths(400, 6, 250, 1, 9)};
    const char* names[] = {"mixed", "one width", "wide rows first", "narrow rows first", "plain, narrow rows first"};
    for (std::size_t f = 0; f < std::size(files); ++f)
        // Cut in the second half, in the first, at the last row.
        for (int maxRows : {250, 330, 100, 399})
            QTest::addRow("%s, %d", names[f], maxRows) << files[f] << maxRows;
}

void TestKeptColumns::keepsNoMoreThanMaxRows() {
    QFETCH(QByteArray, text);
    QFETCH(int, maxRows);
    const std::string path = WriteFile(dir_, QString("cut%1.asg").arg(++files_), text);
    CellReader reader(path, nullptr);
    for (bool two : {false, true}) {
        KeptColumns kept;
        kept.colCount = 6;
        kept.maxRows = maxRows;
        const Outcome o = Scan(path, two, true, &kept);
        QVERIFY(!o.error);
        QCOMPARE(o.totalRows, 400);
        QCOMPARE(kept.rows, std::int64_t{maxRows});
        QVERIFY(kept.cut);
        QCOMPARE(kept.values.size(), std::size_t(maxRows * 6));
        for (int r = 1; r <= maxRows; ++r)
            for (int c = 1; c <= 6; ++c)
                if (kept.values[static_cast<std::size_t>((r - 1) * 6 + c - 1)] != reader.cell(r, c))
                    QFAIL(qPrintable(QString("%1 thread(s), row %2, column %3").arg(two ? 2 : 1).arg(r).arg(c)));
    }
}

QTEST_GUILESS_MAIN(TestKeptColumns)
#include "tst_keptcolumns.moc"
