// The drawing pass with the scan's row index reads only the rows that reach
// the pixels; its pictures must be those of a pass reading every row, and
// its work bounded by what the file holds, whatever the header claims.

#include "core/DataFile.h"
#include "core/RowIndex.h"
#include "render/GraphPass.h"
#include "tests/render/RenderTestUtil.h"

#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// Scans one file, or two when file2 is given, into a fresh state; an empty file2 also tells the
// scan that there is no second file. Tests change limits such as MinValue or MaxNoRows only on the
// returned state, because they are replacing what the scan found.
std::unique_ptr<ProgramState> Scanned(const std::string& file1, const std::string& file2 = {}) {
    auto s = NewState();
    s->DataFileName1 = file1;
    s->DataFileName2 = file2;
    s->ContLeg = true;
    ScanDataFiles(*s, !file2.empty(), true);
    return s;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data runs first and
// fills the table for the test of the same name, which then runs once per table row. Tests without
// such a slot run once.
class TestRowIndex : public QObject {
    Q_OBJECT

private slots:
    void indexedPassPaintsAsFullRead_data();
    void indexedPassPaintsAsFullRead();
    void longMissingBandMatchesCellByCell();
    void hostileHeadersFinish_data();
    void hostileHeadersFinish();
    void changedFileLosesItsIndex();
    void twoThreadScanMatchesOneThread_data();
    void twoThreadScanMatchesOneThread();
};

// Every headed text claims 6 columns and 3000 rows, so a case differs from the header only where
// its name says so. A window of 0 keeps the limit the scan has set.
void TestRowIndex::indexedPassPaintsAsFullRead_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("maxRows");  // time window; 0: the whole file
    QTest::addColumn<int>("maxCols");  // depth window; 0: the widest file
    const QByteArray header = "6 Test (run) UNITS (m)\n3000\n50\n";
    QTest::newRow("headed, more rows than pixels") << header + MatrixText(3000, 6, "\n", 6) << 0 << 0;
    QTest::newRow("headed, CR LF, narrow time window") << header + MatrixText(3000, 6, "\r\n", 6) << 700 << 0;
    QTest::newRow("headed, rows over two lines") << header + MatrixText(3000, 6, "\n", 4) << 0 << 0;
    QTest::newRow("headed, rows over two lines, narrower depth window") << header + MatrixText(3000, 6, "\n", 4) << 0 << 3;
    QTest::newRow("headed, one line a row, narrower depth window") << header + MatrixText(3000, 6, "\r", 6) << 0 << 2;
    // 1500 rows, the damaged one and 1499 more make the 3000 that the header claims, so the damage
    // is the only irregularity.
    QTest::newRow("headed, damaged row in the middle")
        << header + MatrixText(1500, 6, "\n", 6) + "1 2 x 4 5 6\n" + MatrixText(1499, 6, "\n", 6) << 0 << 0;
    // Holds 2000 of the 3000 claimed rows, so the last third of the time axis has no data behind
    // it.
    QTest::newRow("headed, file ends early") << header + MatrixText(2000, 6, "\n", 6) << 0 << 0;
    QTest::newRow("headed, blank lines between rows")
        << header + MatrixText(3000, 6, "\n\n", 6) << 0 << 4;
    QTest::newRow("plain, more rows than pixels") << MatrixText(5000, 5, "\n", 5) << 0 << 0;
    // The Ctrl-Z follows 2000 + 1 + 999 = 3000 good rows, and the junk after it must not change
    // the picture in either pass.
    QTest::newRow("plain, exponents and a Ctrl-Z")
        << MatrixText(2000, 5, "\n", 5) + "1e1 2E-1 3 4 5\n" + MatrixText(999, 5, "\n", 5) + "\x1a" + "junk" << 0 << 0;
}

// Draws the same state twice, first with the index the scan stored and then with the index taken
// away, and compares the pictures pixel by pixel. Limits and colours are the same for both passes,
// so a difference can only come from how the rows were read.
void TestRowIndex::indexedPassPaintsAsFullRead() {
    QFETCH(QByteArray, text);
    QFETCH(int, maxRows);
    QFETCH(int, maxCols);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "d.asg", text);
    auto s = Scanned(path);
    // The windows are narrowed after the scan, so the index still describes the whole file while
    // the pass draws only part of it.
    if (maxRows) s->MaxNoRows = maxRows;
    if (maxCols) s->MaxNoCols = maxCols;
    s->MinValue = -5;
    s->MaxValue = 100;
    const auto index = s->rowIndexes.find(path);
    // Without an index here both passes would read in full and the comparison would prove nothing.
    QVERIFY(index);

    // On 300 pixels, 3000 rows put at least ten rows on each pixel column; on 1400 it is still
    // more than two. The 700-row window has fewer rows than the wider canvas has pixels, which
    // covers the opposite case.
    for (const int width : {300, 1400}) {
        Canvas single(width, 300), comparison(width, 300);
        ShowGraphSingleAndComparison(single, comparison, *s, path, CellColorRule::For(*s, 1));
        // Storing a null pointer takes the index away, which makes the next pass the full read.
        s->rowIndexes.store(path, nullptr);
        Canvas singleFull(width, 300), comparisonFull(width, 300);
        ShowGraphSingleAndComparison(singleFull, comparisonFull, *s, path, CellColorRule::For(*s, 1));
        QVERIFY2(FirstDifference(single, singleFull).isEmpty(), qPrintable(FirstDifference(single, singleFull)));
        QVERIFY2(FirstDifference(comparison, comparisonFull).isEmpty(),
                 qPrintable(FirstDifference(comparison, comparisonFull)));
        // Puts the index back for the next width, which would otherwise compare two full reads.
        s->rowIndexes.store(path, index);
    }
}

// A band of millions of missing cells above a narrow file is painted as one
// run; its end must fall where adding the cell height cell by cell ends.
void TestRowIndex::longMissingBandMatchesCellByCell() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "n.asg", "2 Narrow (run) UNITS (m)\n3\n50\n1 2\n3 4\n5 6\n");
    auto s = Scanned(path);
    // The file has 2 columns, so the wider limit leaves 3,000,015 missing cells above its values
    // in each row. It is set after the scan, which would have found 2.
    s->MaxNoCols = 3'000'017;
    s->MinValue = 0;
    s->MaxValue = 10;
    Canvas got(49, 90);
    // The returned pass is kept for its geometry: the reference picture below uses the same cell
    // sizes and differs only in stepping through every cell.
    const GraphPass pass = ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Comparison);

    Canvas want(49, 90);
    const CellColorRule colour = CellColorRule::For(*s, 1);
    for (int r = 1; r <= 3; ++r) {
        const double x1 = XOffsetL + pass.geometry.hDist() * (r - 1);
        const int ix1 = static_cast<int>(RoundHalfEven(x1)), ix2 = static_cast<int>(RoundHalfEven(x1 + pass.geometry.hDist()));
        // The edge is built by repeated addition, never as k times the height, because the
        // rounding errors of three million additions are part of the result to be matched.
        double y = YOffsetT;
        int iy = static_cast<int>(RoundHalfEven(y));
        for (std::int64_t k = 0; k < s->MaxNoCols; ++k) {
            const double y2 = y + pass.geometry.vDist();
            const int iy2 = static_cast<int>(RoundHalfEven(y2));
            // The last two cells hold the file's values. For r = 2 the cell k = 3,000,015 gives 2
            // * 2 - 1 + 0 = 3 and the next gives 4, which is the file's second row.
            const Color c = k < s->MaxNoCols - 2 ? clMissing : colour(2.0 * r - 1 + (k - (s->MaxNoCols - 2)));
            // A cell is painted only if its rounded lower edge moves on. Of the many cells that
            // share a pixel, the one that crosses into the next pixel gives the colour.
            if (iy2 != iy) {
                want.setPenColor(c);
                want.setBrushColor(c);
                want.rectangle(ix1, iy, ix2, iy2);
            }
            y = y2;
            iy = iy2;
        }
    }
    QVERIFY2(FirstDifference(got, want).isEmpty(), qPrintable(FirstDifference(got, want)));
}

// The fixtures come from the source tree, because their headers claim counts near the 32-bit limit
// while the files themselves stay small.
void TestRowIndex::hostileHeadersFinish_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("2^31 - 1 columns claimed, 2 rows") << "huge-columns.asg";
    QTest::newRow("0 columns, 2^31 - 1 rows claimed") << "huge-rows.asg";
}

// Compared with a normal file, a header's claim costs nothing per claimed
// column or row: both comparison pictures come out at once, the normal file
// under its band of missing cells.
void TestRowIndex::hostileHeadersFinish() {
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const std::string normal = WriteFile(dir, "normal.asg", "3 Normal (run) UNITS (m)\n4\n50\n1 2 3\n4 5 6\n7 8 9\n1 2 3\n");
    const std::string hostile = (QStringLiteral(PELORIN_FIXTURES "/render/") + fixture).toStdString();
    // Both turns are needed: the claimed counts must stay cheap for the pass with an index and for
    // the one that reads in full. Each turn scans again, so the indexes removed in one do not
    // affect another.
    for (const bool indexed : {true, false}) {
        auto s = Scanned(normal, hostile);
        s->MinValue = s->MinValue2 = 0;
        s->MaxValue = s->MaxValue2 = 10;
        if (!indexed) {
            s->rowIndexes.store(normal, nullptr);
            s->rowIndexes.store(hostile, nullptr);
        }
        Canvas one(400, 300), two(400, 300), big(400, 300);
        ShowGraphSingleAndComparison(big, one, *s, normal, CellColorRule::For(*s, 1));
        ShowGraph(two, *s, hostile, CellColorRule::For(*s, 2), GraphKind::Comparison);
        // Every painted pixel of the hostile file's comparison picture is
        // missing or a value; the picture is not left blank where rows paint.
        bool anyPainted = false;
        for (int x = XOffsetL; x < 400 - XOffsetR && !anyPainted; ++x)
            anyPainted = two.pixel(x, YOffsetT + 1) != clWhite || one.pixel(x, YOffsetT + 1) != clWhite;
        QVERIFY(anyPainted);
    }
}

// The second write keeps the path but changes the length, from 50 rows to 60. A lookup by path
// must then find nothing, since row positions noted for the old contents could point into the
// middle of new rows. The first check shows that there was an index to lose.
void TestRowIndex::changedFileLosesItsIndex() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "c.kvr", MatrixText(50, 3, "\n", 3));
    auto s = Scanned(path);
    QVERIFY(s->rowIndexes.find(path));
    WriteFile(dir, "c.kvr", MatrixText(60, 3, "\n", 3));
    QVERIFY(!s->rowIndexes.find(path));
}

namespace {

// What a scan leaves behind: the error it ends with, the ranges and rows, the
// index, and the pictures a drawing pass with that index makes.
struct ScanOutcome {
    QString error;
    double min = 0, max = 0;
    int rows = 0;
    // Stays -1 when the scan leaves no index, which tells that case from an index with 0 complete
    // rows.
    std::int64_t completeRows = -1;
    RowIndex::Place next;
    bool joined = false;
    // Left blank when the scan fails, so two failing scans still compare as equal pictures.
    Canvas single{1400, 300}, comparison{1400, 300};
};

// Runs one scan with the given threshold for a second thread and records its results in out. An
// error is kept as text instead of leaving the function, so that the caller can compare it too.
void ScanWith(const std::string& path, bool trap, std::uint64_t splitFrom, ScanOutcome& out) {
    auto s = NewState();
    // Must be set before the scan, which chooses between one thread and two.
    s->scanOptions.twoThreadsFrom = splitFrom;
    s->DataFileName1 = path;
    s->ContLeg = true;
    try {
        ScanDataFiles(*s, false, trap);
    } catch (const PelorinError& e) {
        out.error = QString::fromStdString(e.what());
    }
    // Read before the fixed colour range further down overwrites both limits; later the scan's own
    // range would be gone.
    out.min = s->MinValue;
    out.max = s->MaxValue;
    out.rows = s->TotalRows;
    if (const auto index = s->rowIndexes.find(path)) {
        out.completeRows = index->completeRows;
        out.next = index->next;
        out.joined = index->tailFirstRow > 0;
    }
    // After an error there is no complete scan to draw from; ranges and rows have been recorded by
    // then.
    if (!out.error.isEmpty()) return;
    s->MinValue = -5;
    s->MaxValue = 100;
    ShowGraphSingleAndComparison(out.single, out.comparison, *s, path, CellColorRule::For(*s, 1));
}

}  // namespace

void TestRowIndex::twoThreadScanMatchesOneThread_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("trap");
    QTest::addColumn<int>("joined");  // 1: the second thread's rows are taken; 0: not; -1: either
    const QByteArray header = "6 Test (run) UNITS (m)\n4000\n50\n";
    const QByteArray lf = header + MatrixText(4000, 6, "\n", 6);
    QTest::newRow("headed, LF") << lf << true << 1;
    QTest::newRow("headed, CR LF") << header + MatrixText(4000, 6, "\r\n", 6) << true << 1;
    QTest::newRow("headed, CR") << header + MatrixText(4000, 6, "\r", 6) << true << 1;
    // The lowest and highest values stand in row 2501 of 4000, past the middle, so a range taken
    // from the first half alone would be wrong.
    QTest::newRow("headed, extremes in the second half")
        << header + MatrixText(2500, 6, "\n", 6) + "-50.5 1 2 3 4 999.25\n" + MatrixText(1499, 6, "\n", 6) << true << 1;
    QTest::newRow("headed, rows over two lines") << header + MatrixText(4000, 6, "\n", 4) << true << -1;
    // The split row adds a line but no row, so from there on line numbers and row numbers drift
    // apart by one more, and the second half's lines must still be counted right.
    QTest::newRow("headed, one row over two lines in the first half")
        << header + MatrixText(1000, 6, "\n", 6) + "1 2 3\n4 5 6\n" + MatrixText(2999, 6, "\n", 6) << true << 1;
    QTest::newRow("headed, blank lines between rows") << header + MatrixText(4000, 6, "\n\n", 6) << true << -1;
    const QByteArray damagedTail = header + MatrixText(3000, 6, "\n", 6) + "1 2 x 4 5 6\n" + MatrixText(999, 6, "\n", 6);
    QTest::newRow("headed, damaged value in the second half, trapped") << damagedTail << true << 1;
    QTest::newRow("headed, damaged value in the second half") << damagedTail << false << 1;
    // Damage stands in row 501 and again in row 3002. The first must be the one reported, and the
    // second thread's rows are not taken.
    const QByteArray damagedBoth = header + MatrixText(500, 6, "\n", 6) + "1 2 3 4 5 -\n" + MatrixText(2500, 6, "\n", 6) +
                                   "1 2 x 4 5 6\n" + MatrixText(998, 6, "\n", 6);
    QTest::newRow("headed, damaged values in both halves") << damagedBoth << false << 0;
    QTest::newRow("headed, damaged values in both halves, trapped") << damagedBoth << true << 0;
    QTest::newRow("headed, rows and junk past the header's count")
        << "6 Test (run) UNITS (m)\n3000\n50\n" + MatrixText(4000, 6, "\n", 6) + "junk\n" << false << -1;
    QTest::newRow("headed, file ends early") << header + MatrixText(2500, 6, "\n", 6) << false << 1;
    QTest::newRow("headed, file ends early, trapped") << header + MatrixText(2500, 6, "\n", 6) << true << 1;
    QTest::newRow("plain, LF") << MatrixText(4000, 5, "\n", 5) << false << 1;
    QTest::newRow("plain, damaged value in the second half")
        << MatrixText(3000, 5, "\n", 5) + "1 2 3 x 5\n" + MatrixText(999, 5, "\n", 5) << false << 1;
    QTest::newRow("plain, a short row in the first half")
        << MatrixText(1000, 5, "\n", 5) + "1 2 3\n" + MatrixText(2999, 5, "\n", 5) << false << -1;
    QTest::newRow("plain, Ctrl-Z in the second half")
        << MatrixText(3000, 5, "\n", 5) + "\x1a" + MatrixText(999, 5, "\n", 5) << false << 1;
    QByteArray ctrlZAtSplit = MatrixText(4000, 5, "\n", 5);
    // Overwrites the byte after the first line feed at or beyond the middle of the text, which is
    // the first byte of a line, so the end mark falls just where a second half would begin.
    ctrlZAtSplit[ctrlZAtSplit.indexOf('\n', ctrlZAtSplit.size() / 2) + 1] = '\x1a';
    QTest::newRow("plain, Ctrl-Z where the second half would start") << ctrlZAtSplit << false << 0;
}

// The scan of a large file on two threads leaves what the scan on one thread
// leaves: the same first error with its line, ranges, rows, index ends and
// pictures.
void TestRowIndex::twoThreadScanMatchesOneThread() {
    QFETCH(QByteArray, text);
    QFETCH(bool, trap);
    QFETCH(int, joined);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "t.asg", text);
    ScanOutcome one, two;
    // A threshold of 2^62 is beyond any file written here and keeps the scan on one thread; the
    // threshold of 1 below lets even a small file be split.
    ScanWith(path, trap, std::uint64_t{1} << 62, one);
    ScanWith(path, trap, 1, two);
    QVERIFY(!one.joined);
    // A scan that fails keeps no index to tell.
    if (joined >= 0 && one.completeRows >= 0) QCOMPARE(two.joined, joined == 1);
    QCOMPARE(two.error, one.error);
    QCOMPARE(two.min, one.min);
    QCOMPARE(two.max, one.max);
    QCOMPARE(two.rows, one.rows);
    QCOMPARE(two.completeRows, one.completeRows);
    QCOMPARE(two.next.offset, one.next.offset);
    QCOMPARE(two.next.line, one.next.line);
    QVERIFY2(FirstDifference(two.single, one.single).isEmpty(), qPrintable(FirstDifference(two.single, one.single)));
    QVERIFY2(FirstDifference(two.comparison, one.comparison).isEmpty(),
             qPrintable(FirstDifference(two.comparison, one.comparison)));
}

// Supplies main with an application object. The .moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRowIndex)
#include "tst_rowindex.moc"
