// The one reader of data values: exact doubles as the graphs read them,
// Missing where the file holds nothing, the same through the scan's row
// index as in order, and never through the index of a file that changed.

#include "core/CellReader.h"
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "tests/support/ChangingFiles.h"

#include <QtTest>


using namespace pelorin;
using namespace pelorin::test;

namespace {

using Grid = QList<QList<double>>;
constexpr double M = Missing;

// Rows of `cols` values, value(r, c) = r * 1000 + c, each row cut into lines
// of `perLine` values.
QByteArray Matrix(int rows, int cols, int perLine = 0) {
    QByteArray text;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            text += QByteArray::number(r * 1000 + c);
            text += perLine > 0 && c % perLine == 0 && c < cols ? "\n" : " ";
        }
        text += "\n";
    }
    return text;
}

std::unique_ptr<ProgramState> Scanned(const std::string& path) {
    auto s = NewState();
    s->DataFileName1 = path;
    ScanDataFiles(*s, false, true);
    return s;
}

// Every cell of rows 1..rows and columns 1..cols, asked in the order given.
Grid ReadAllCells(CellReader& reader, int rows, int cols, bool backwards) {
    Grid g(rows, QList<double>(cols, 0.0));
    for (int i = 0; i < rows; ++i) {
        const int r = backwards ? rows - i : i + 1;
        for (int c = 1; c <= cols; ++c) g[r - 1][c - 1] = reader.cell(r, c);
    }
    return g;
}

}  // namespace

class TestCellReader : public QObject {
    Q_OBJECT

private slots:
    void cellsAsTheGraphsReadThem_data();
    void cellsAsTheGraphsReadThem();
    void indexedReadsMatchInOrder_data();
    void indexedReadsMatchInOrder();
    void rowsColumnsAndBlocks();
    void plainDamageThrows();
    void changedFileIsReadInOrder_data();
    void changedFileIsReadInOrder();
    void secondReaderKeepsTheScannedFile();
    void placement_data();
    void placement();
};

void TestCellReader::cellsAsTheGraphsReadThem_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Grid>("want");  // rows x columns asked, one past the file's each way
    const QByteArray h3 = "3 Test UNITS (m)\n";
    QTest::newRow("headed, Missing kept as read")
        << h3 + "2\n50\n1 -999 3.5\n4 5 -6e2\n" << Grid{{1, M, 3.5, M}, {4, 5, -600, M}, {M, M, M, M}};
    QTest::newRow("headed, a damaged value ends the matrix inside its row")
        << h3 + "3\n50\n1 2 3\n4 x 6\n7 8 9\n" << Grid{{1, 2, 3, M}, {4, M, M, M}, {M, M, M, M}, {M, M, M, M}};
    QTest::newRow("headed, fewer rows than declared")
        << h3 + "4\n50\n1 2 3\n4 5 6\n" << Grid{{1, 2, 3, M}, {4, 5, 6, M}, {M, M, M, M}, {M, M, M, M}, {M, M, M, M}};
    // Blanks alone before the end read one 0, as everywhere in the program.
    QTest::newRow("headed, a blank line after the last row")
        << h3 + "3\n50\n1 2 3\n4 5 6\n\n" << Grid{{1, 2, 3, M}, {4, 5, 6, M}, {0, M, M, M}, {M, M, M, M}};
    QTest::newRow("headed, rows over two lines")
        << h3 + "2\n50\n1 2\n3\n4\n5 6\n" << Grid{{1, 2, 3, M}, {4, 5, 6, M}, {M, M, M, M}};
    QTest::newRow("headed, CR line ends and a Ctrl-Z")
        << h3 + "2\r50\r1 2 3\r4 5 6\r\x1a" "7 8 9\r" << Grid{{1, 2, 3, M}, {4, 5, 6, M}, {M, M, M, M}};
    QTest::newRow("plain, rows to the end")
        << QByteArray("1 2\r\n-999 4\r\n5 6") << Grid{{1, 2, M}, {M, 4, M}, {5, 6, M}, {M, M, M}};
    QTest::newRow("plain, one row") << QByteArray("7.25 8\n") << Grid{{7.25, 8, M}, {M, M, M}};
}

void TestCellReader::cellsAsTheGraphsReadThem() {
    QFETCH(QByteArray, text);
    QFETCH(Grid, want);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "d.asg", text);
    for (const bool scanned : {false, true}) {
        const auto s = Scanned(path);
        if (!scanned) s->rowIndexes.store(path, nullptr);
        for (const bool backwards : {false, true}) {
            CellReader reader(*s, path);
            QCOMPARE(reader.indexed(), scanned);
            const int rows = int(want.size()), cols = int(want.front().size());
            QCOMPARE(ReadAllCells(reader, rows, cols, backwards), want);
            QCOMPARE(reader.cell(0, 1), M);
            QCOMPARE(reader.cell(1, 0), M);
        }
    }
}

void TestCellReader::indexedReadsMatchInOrder_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("goodRows");  // rows whose values are value(r, c)
    const QByteArray h = "5 Test UNITS (m)\n";
    QTest::newRow("headed, one line a row") << h + "3000\n50\n" + Matrix(3000, 5) << 3000 << 5 << 3000;
    QTest::newRow("headed, rows over lines") << h + "3000\n50\n" + Matrix(3000, 5, 2) << 3000 << 5 << 3000;
    QTest::newRow("headed, damaged in the middle")
        << h + "3000\n50\n" + Matrix(1200, 5) + "1 2 3 x 5\n" + Matrix(1799, 5) << 3000 << 5 << 1200;
    QTest::newRow("plain") << Matrix(4000, 4) << 4000 << 4 << 4000;
}

void TestCellReader::indexedReadsMatchInOrder() {
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, goodRows);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "d.asg", text);
    const auto s = Scanned(path);
    CellReader indexed(*s, path);
    CellReader inOrder(path, nullptr);
    QVERIFY(indexed.indexed());
    QVERIFY(!inOrder.indexed());
    // Jumps forwards and back, within a row and across the index's grid.
    const int probes[] = {1, rows, 2, rows / 2, rows / 2 - 1, 1199, 1200, 1201, 1202, 17, rows - 1, 3, rows + 1};
    for (const int r : probes) {
        for (int c = 0; c <= cols + 1; ++c) {
            const double want = r >= 1 && r <= goodRows && c >= 1 && c <= cols ? r * 1000.0 + c : M;
            if (r == 1201 && goodRows == 1200 && c >= 1 && c <= 3) continue;  // the damaged row's first values
            QCOMPARE(indexed.cell(r, c), want);
            QCOMPARE(inOrder.cell(r, c), want);
        }
    }
    // The streaming form hands over the rows asked for, and stops at damage.
    std::vector<std::int64_t> asked{5, 6, 700, 1201, 2999};
    QList<std::int64_t> met;
    indexed.visitRows(asked, cols, [&](std::int64_t r, std::span<const double> values) {
        met.push_back(r);
        if (r <= goodRows) {
            QCOMPARE(values.size(), std::size_t(cols));
            QCOMPARE(values.back(), r * 1000.0 + cols);
        }
    });
    if (goodRows == 1200) QCOMPARE(met, (QList<std::int64_t>{5, 6, 700, 1201}));
    else QCOMPARE(met, (QList<std::int64_t>{5, 6, 700, 1201, 2999}));
}

void TestCellReader::rowsColumnsAndBlocks() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "d.asg", "4 Test UNITS (m)\n3\n50\n" + Matrix(3, 4));
    const auto s = Scanned(path);
    CellReader reader(*s, path);
    std::vector<double> row(5), col(4), block(6);
    reader.row(2, 0, row);
    QCOMPARE(row, (std::vector<double>{M, 2001, 2002, 2003, 2004}));
    reader.column(4, 0, col);
    QCOMPARE(col, (std::vector<double>{M, 1004, 2004, 3004}));
    reader.block(2, 3, 3, 2, block);
    QCOMPARE(block, (std::vector<double>{2003, 2004, 3003, 3004, M, M}));
    QCOMPARE(reader.header().noCols, 4);
    QCOMPARE(reader.header().noRows, 3);
}

void TestCellReader::plainDamageThrows() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "d.asg", "1 2\n3 4\n5 x\n");
    CellReader reader(path, nullptr);
    QCOMPARE(reader.cell(2, 2), 4.0);
    QVERIFY(ExpectError([&] { reader.cell(3, 1); }, kInvalidInput, 3));
}

void TestCellReader::changedFileIsReadInOrder_data() {
    QTest::addColumn<int>("how");  // 0: same size rewritten in place, time put back; 1: replaced by rename
    QTest::newRow("same-size rewrite, mtime put back") << 0;
    QTest::newRow("replaced by rename") << 1;
}

void TestCellReader::changedFileIsReadInOrder() {
    QFETCH(int, how);
    QTemporaryDir dir;
    // The new file's rows stand at other places: the old index would start
    // rows in the middle of numbers.
    QByteArray before = "3 Test UNITS (m)\n2000\n50\n" + Matrix(2000, 3);
    QByteArray after = "3 Test UNITS (m)\n2000\n50\n";
    for (int r = 1; r <= 2000; ++r) after += r % 2 ? "7 7 7 \n" : "1.5 2.5 3\n";
    after += QByteArray(before.size() - after.size(), ' ');
    QCOMPARE(after.size(), before.size());
    const std::string path = WriteFile(dir, "d.asg", before);
    const auto s = Scanned(path);
    QVERIFY(s->rowIndexes.find(path));
    ChangeFile(how == 0 ? Change::Rewrite : Change::Rename, path, after);
    CellReader reader(*s, path);
    QVERIFY(!reader.indexed());
    for (const int r : {1999, 2000, 1001, 2, 1})
        for (int c = 1; c <= 3; ++c) QCOMPARE(reader.cell(r, c), r % 2 ? 7.0 : 1.5 + (c - 1) * (c < 3 ? 1.0 : 0.75));
}

void TestCellReader::secondReaderKeepsTheScannedFile() {
    // The scan's second thread reads through a duplicate of the first
    // thread's descriptor, so a rename over the path between the two cannot
    // give it another file.
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "d.asg", "old old old\n");
    TextReader first(path);
    FileIdentity id;
    QVERIFY(first.identity(id));
    ReplaceByRename(path, "new\n");
    const auto second = first.sameFile();
    FileIdentity secondId;
    QVERIFY(second->identity(secondId));
    // The old file lost its name, which moves its change time: the same
    // file is the same device and inode.
    QCOMPARE(secondId.dev, id.dev);
    QCOMPARE(secondId.ino, id.ino);
    QCOMPARE(second->readRestOfLine(), std::string("old old old"));
    QVERIFY(TextReader(path).readRestOfLine() == "new");
}

void TestCellReader::placement_data() {
    QTest::addColumn<bool>("headed");
    QTest::addColumn<int>("fileCols");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("alignTop");
    QTest::addColumn<QList<int>>("fileColumns");  // at shown columns 1..6 (MaxNoCols 6)
    QTest::newRow("headed narrower, comparison") << true << 4 << 1 << false << QList<int>{0, 0, 1, 2, 3, 4};
    QTest::newRow("headed narrower, single") << true << 4 << 0 << false << QList<int>{0, 0, 1, 2, 3, 4};
    QTest::newRow("headed narrower, single, aligned at the top") << true << 4 << 0 << true << QList<int>{1, 2, 3, 4, 0, 0};
    QTest::newRow("headed narrower, comparison, AlignTop changes nothing") << true << 4 << 1 << true << QList<int>{0, 0, 1, 2, 3, 4};
    QTest::newRow("headed wider, comparison") << true << 9 << 1 << false << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("headed wider, single") << true << 9 << 0 << false << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("plain narrower") << false << 4 << 1 << false << QList<int>{1, 2, 3, 4, 0, 0};
}

void TestCellReader::placement() {
    QFETCH(bool, headed);
    QFETCH(int, fileCols);
    QFETCH(int, kind);
    QFETCH(bool, alignTop);
    QFETCH(QList<int>, fileColumns);
    auto s = NewState();
    s->MaxNoCols = 6;
    s->TotalRows = 500;
    s->AlignTop = alignTop;
    DataHeader h;
    h.headed = headed;
    h.noCols = fileCols;
    h.noRows = headed ? 300 : -1;
    const CellPlacement p = PlaceCells(*s, h, GraphKind(kind));
    QList<int> got;
    for (int shown = 1; shown <= 6; ++shown) got.push_back(int(p.fileColumnAt(shown)));
    QCOMPARE(got, fileColumns);
    QCOMPARE(p.fileColumnAt(0), 0);
    QCOMPARE(p.fileColumnAt(7), 0);
    QCOMPARE(p.yearOfRow(1), 500);
    QCOMPARE(p.rowOfYear(p.yearOfRow(37)), 37);
    QCOMPARE(p.fileRows, headed ? 300 : 500);
}

QTEST_GUILESS_MAIN(TestCellReader)
#include "tst_cellreader.moc"
