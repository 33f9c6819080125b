// Cell painting of one data pass, pixel by pixel, on small pictures whose
// plot area is 4 x 4 pixels (x 30..33, y 20..23), so every corner is easy to
// work out by hand.

#include "render/GraphPass.h"
#include "core/PelorinError.h"
#include "tests/render/RenderTestUtil.h"

#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// The margins take 30 pixels on the left, 15 on the right and 20 each above and below: 49 - 45 = 4
// and 44 - 40 = 4.
constexpr int kW = 49, kH = 44;  // plot 4 x 4

// Grey scale 0..255: value v paints grey level 255 - v, so every value
// is recognisable in the picture.
Color G(int v) { return (255 - v) * GreyUnit; }

// Paints the expected plot: grid[y - 20][x - 30] names the colour of each
// plot pixel ('B' missing blue, '.' white, a digit d the value d);
// everything outside the plot is white.
Canvas Expected(const QStringList& grid) {
    // A new canvas is white, so the margins need no painting. Characters other than 'B' and digits
    // also come out white, so a mistyped grid letter shows up as a white pixel.
    Canvas c(kW, kH);
    for (int row = 0; row < grid.size(); ++row)
        for (int col = 0; col < grid[row].size(); ++col) {
            const QChar ch = grid[row][col];
            Color colour = clWhite;
            if (ch == 'B') colour = clMissing;
            else if (ch.isDigit()) colour = G(ch.digitValue());
            c.setPixel(30 + col, 20 + row, colour);
        }
    return c;
}

// Mind the order of the arguments: the window's upper end comes before its lower end. Row r of a
// file stands for year totalRows - r + 1, so row 1 is the oldest. With the range 0 to 255 the grey
// level needs no rounding, and two different whole values can't share a colour.
std::unique_ptr<ProgramState> GreyState(int totalRows, int maxRows, int minRows, int maxCols) {
    auto s = NewState();
    s->TotalRows = totalRows;
    s->MaxNoRows = maxRows;
    s->MinNoRows = minRows;
    s->MaxNoCols = maxCols;
    s->ContLeg = true;
    s->MinValue = 0;
    s->MaxValue = 255;
    return s;
}

}  // namespace

// Runs ShowGraph on small files written to a temporary folder and compares the picture with one
// built by hand, mostly as a whole, so that stray paint in the margins fails too. Slots ending in
// _data supply the rows for the test of the same name. Besides the cell geometry, the tests fix
// what stays on the canvas when a file is damaged, which depends on whether it has a header.
class TestGraphPass : public QObject {
    Q_OBJECT

private slots:
    void cellCorners_data();
    void cellCorners();
    void bands_data();
    void bands();
    void windowStartingAfterYearZeroSpillsIntoRightMargin_data();
    void windowStartingAfterYearZeroSpillsIntoRightMargin();
    void classColours_data();
    void classColours();
    void greyLevels_data();
    void greyLevels();
    void emptyGreyRangeIsSound();
    void damagedHeadedMatrixEndsSilently_data();
    void damagedHeadedMatrixEndsSilently();
    void damagedPlainFileFailsNamingFileAndLine();
    void errorAfterTheTimeWindow_data();
    void errorAfterTheTimeWindow();
    void oneReadForBothViewsLeavesComparisonUntouchedOnError();
    void zeroWidthWindowsAreRefused_data();
    void zeroWidthWindowsAreRefused();
    void negativeHeaderCountsAreRefused();
    void passReportsItsScales();
};

void TestGraphPass::cellCorners_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("grid");
    // Three columns of 4/3 pixel: edges 20, 21.33, 22.67, 24 round to
    // 20, 21, 23, 24. Row r, column c holds the value 10 * r + c; the grid
    // names it by a letter: a, b, c are row 1 columns 1..3, d, e, f row 2...
    //   HDist = 1: row r covers x = 29 + r.
    QTest::newRow("HDist 1") << 4 << QStringList{"adgj", "behk", "behk", "cfil"};
    //   HDist = 0.5: corners 30, 30.5, 31, ... round half to even, so rows 1,
    //   4, 5 and 8 have equal corners and paint nothing; row 2 owns x = 30
    //   (30.5 -> 30, 31), row 3 x = 31, row 6 x = 32 (32.5 -> 32, 33), row 7
    //   x = 33 (33.5 -> 34).
    QTest::newRow("HDist below 1") << 8 << QStringList{"dgps", "ehqt", "ehqt", "firu"};
    //   HDist = 4/3: rows cover x 30, 31..32 and 33.
    QTest::newRow("HDist above 1") << 3 << QStringList{"addg", "beeh", "beeh", "cffi"};
}

// The files have up to 8 rows, so the largest value is 83, well inside the grey range, and each
// cell has a colour of its own. A cell painted one pixel off is therefore seen.
void TestGraphPass::cellCorners() {
    QFETCH(int, rows);
    QFETCH(QStringList, grid);
    QTemporaryDir dir;
    QByteArray text;
    for (int r = 1; r <= rows; ++r) text += QByteArray::number(10 * r + 1) + ' ' + QByteArray::number(10 * r + 2) +
                                            ' ' + QByteArray::number(10 * r + 3) + '\n';
    const std::string path = WriteFile(dir, "m.kvr", text);
    auto s = GreyState(rows, rows, 0, 3);

    Canvas want(kW, kH);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Letters count through the cells row by row, three to a row. For 't' the index is 19:
            // 19 / 3 + 1 gives row 7, 19 % 3 + 1 gives column 2, so the value is 72.
            const int cell = grid[y][x].unicode() - 'a';
            want.setPixel(30 + x, 20 + y, G(10 * (cell / 3 + 1) + cell % 3 + 1));
        }

    Canvas got(kW, kH);
    ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
    QVERIFY2(FirstDifference(got, want).isEmpty(), qPrintable(FirstDifference(got, want)));
}

void TestGraphPass::bands_data() {
    QTest::addColumn<bool>("headed");
    QTest::addColumn<int>("fileCols");
    QTest::addColumn<int>("maxCols");
    QTest::addColumn<bool>("alignTop");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("grid");
    // Three rows in a window of four years: the fourth year has no data.
    // Column c holds the value c in every row.
    const int single = int(GraphKind::Single), comparison = int(GraphKind::Comparison);
    // The window has 4 columns of one pixel each. The file's 2 columns go to the bottom two, and
    // the upper two keep the blue that was laid over the whole plot before the cells, as does the
    // fourth year.
    QTest::newRow("single view: narrower file at the bottom, band and missing year blue")
        << true << 2 << 4 << false << single << QStringList{"BBBB", "BBBB", "111B", "222B"};
    QTest::newRow("single view, AlignTop: narrower file at the top")
        << true << 2 << 4 << true << single << QStringList{"111B", "222B", "BBBB", "BBBB"};
    // Without the pre-fill the blue band is painted along with the rows, so it covers the three
    // years that have data and leaves the fourth white.
    QTest::newRow("comparison view: band painted above, no pre-fill")
        << true << 2 << 4 << false << comparison << QStringList{"BBB.", "BBB.", "111.", "222."};
    QTest::newRow("comparison view ignores AlignTop")
        << true << 2 << 4 << true << comparison << QStringList{"BBB.", "BBB.", "111.", "222."};
    // A plain file gets neither pre-fill nor band, and its first column sits at the top even with
    // AlignTop off.
    QTest::newRow("plain file leaves the rest white")
        << false << 2 << 4 << false << single << QStringList{"111.", "222.", "....", "...."};
    QTest::newRow("plain file, comparison view: no band")
        << false << 2 << 4 << false << comparison << QStringList{"111.", "222.", "....", "...."};
    // Two window columns share 4 pixels, so each is 2 high. The file's third column has no place
    // and must not spill into the bottom margin.
    QTest::newRow("single view: wider file shows the window's columns")
        << true << 3 << 2 << false << single << QStringList{"111B", "111B", "222B", "222B"};
    QTest::newRow("comparison view: wider file shows its first columns")
        << true << 3 << 2 << false << comparison << QStringList{"111.", "111.", "222.", "222."};
    QTest::newRow("plain wider file drops the columns below the window")
        << false << 3 << 2 << false << single << QStringList{"111.", "111.", "222.", "222."};
}

void TestGraphPass::bands() {
    QFETCH(bool, headed);
    QFETCH(int, fileCols);
    QFETCH(int, maxCols);
    QFETCH(bool, alignTop);
    QFETCH(int, kind);
    QFETCH(QStringList, grid);
    QTemporaryDir dir;
    QByteArray line;
    for (int c = 1; c <= fileCols; ++c) line += (c > 1 ? " " : "") + QByteArray::number(c);
    QByteArray text;
    // The header takes three lines: the column count with the title, the row count and the column
    // size. Headed and plain files are both written as d.asg, so it is the content that tells them
    // apart, not the extension.
    if (headed) text = QByteArray::number(fileCols) + " Test (run) UNITS (m)\n3\n50\n";
    for (int r = 0; r < 3; ++r) text += line + '\n';
    const std::string path = WriteFile(dir, "d.asg", text);
    // The state speaks of 4 years while the file has 3 rows. Rows fill the window from the left,
    // so the one without data is the last, at x 33.
    auto s = GreyState(4, 4, 0, maxCols);
    s->AlignTop = alignTop;

    Canvas got(kW, kH);
    // GraphKind travels through the test table as an int and is turned back here.
    ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind(kind));
    const Canvas want = Expected(grid);
    QVERIFY2(FirstDifference(got, want).isEmpty(), qPrintable(FirstDifference(got, want)));
}

void TestGraphPass::windowStartingAfterYearZeroSpillsIntoRightMargin_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("plain") << QByteArray();
    // A headed file stops reading after the window's last row: that row
    // must still be painted.
    QTest::newRow("headed") << QByteArray("1 W (run) UNITS (m)\n6\n50\n");
}

void TestGraphPass::windowStartingAfterYearZeroSpillsIntoRightMargin() {
    QFETCH(QByteArray, header);
    // Six rows, window 1..5 years: row 1 (year 6) lies outside and is read
    // and dropped; row 6 (year 1) starts at x = 34, the right margin.
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "w.asg", header + "1\n2\n3\n4\n5\n6\n");
    // The window 1 to 5 is 4 years wide, one pixel per year, yet it takes in five rows: years 5,
    // 4, 3, 2 and 1. The fifth is the one that lands beyond the plot.
    auto s = GreyState(6, 5, 1, 1);
    Canvas got(kW, kH);
    ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Comparison);
    Canvas want(kW, kH);
    // Row 2 (year 5) starts the plot at x 30 and row 6 (year 1) lands on x 34, hence 28 + r.
    for (int y = 20; y < 24; ++y)
        for (int r = 2; r <= 6; ++r) want.setPixel(28 + r, y, G(r));
    QVERIFY2(FirstDifference(got, want).isEmpty(), qPrintable(FirstDifference(got, want)));
}

namespace {

// Red is in the lowest byte, so 0x0000FF is red and 0x00FFFF, red plus green, is yellow.
constexpr Color kRed = 0x0000FF, kGreen = 0x00FF00, kYellow = 0x00FFFF, kGrey = 0x404040;

}  // namespace

// Each class is three numbers in a row in one flat list. The colours fit because a double holds
// 24-bit integers exactly.
void TestGraphPass::classColours_data() {
    QTest::addColumn<QList<double>>("legend");  // low, high, colour per class
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("colour");
    const QList<double> contiguous{0, 1, kRed, 1, 2, kGreen, 2, 3, kYellow};
    QTest::newRow("value on a class's High takes that class") << contiguous << 2.0 << int(kGreen);
    QTest::newRow("value on a class's Low takes the class below") << contiguous << 1.0 << int(kRed);
    QTest::newRow("value below every class takes class 1") << contiguous << -5.0 << int(kRed);
    QTest::newRow("value above every class takes the last") << contiguous << 100.0 << int(kYellow);
    QTest::newRow("missing value is blue") << contiguous << -999.0 << int(clMissing);
    QTest::newRow("-999.5 is an ordinary value") << contiguous << -999.5 << int(kRed);
    const QList<double> gap{0, 1, kRed, 1, 2, kGreen, 3, 4, kYellow};
    QTest::newRow("value in a gap takes class 1") << gap << 2.5 << int(kRed);
    const QList<double> overlap{0, 1, kRed, 1, 3, kGreen, 2, 4, kYellow};
    QTest::newRow("overlapping classes: the higher wins") << overlap << 2.5 << int(kYellow);
    const QList<double> lowClass1{3, 4, kRed, 0, 10, kGreen, 10, 20, kYellow};
    // 2 lies inside class 2 (0 to 10), but it is below class 1's Low of 3, and that rule comes
    // after the search through the classes.
    QTest::newRow("at or below class 1's Low beats a containing class") << lowClass1 << 2.0 << int(kRed);
    const QList<double> highClass1{200, 300, kRed, 0, 1, kGreen, 1, 3, kYellow};
    // 100 is below class 1's Low of 200 and above the last High of 3. The check against the last
    // High has the final word.
    QTest::newRow("above the last High beats class 1's Low") << highClass1 << 100.0 << int(kYellow);
    const QList<double> one{5, 6, kGrey};
    QTest::newRow("a single class takes every value") << one << 1000.0 << int(kGrey);
}

void TestGraphPass::classColours() {
    QFETCH(QList<double>, legend);
    QFETCH(double, value);
    QFETCH(int, colour);
    QTemporaryDir dir;
    // 17 significant digits are enough to bring a double back unchanged from text, so the value
    // under test is the one the file delivers.
    const std::string path = WriteFile(dir, "v.kvr", QByteArray::number(value, 'g', 17) + "\n");
    auto s = GreyState(1, 1, 0, 1);
    // GreyState turns the grey scale on; without this line the legend below would be ignored.
    s->ContLeg = false;
    s->NoLegend = int(legend.size() / 3);
    // Class i starts at index 3 * i - 3: class 2 reads its Low, High and colour from 3, 4 and 5.
    for (int i = 1; i <= s->NoLegend; ++i)
        s->Legend[i] = {legend[3 * i - 3], legend[3 * i - 2], Color(legend[3 * i - 1]), {}};
    Canvas got(kW, kH);
    ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
    // One cell fills the plot.
    QCOMPARE(got.pixel(30, 20), Color(colour));
    QCOMPARE(got.pixel(33, 23), Color(colour));
    // The cell's right edge is exclusive: it ends at x 34 without painting that pixel.
    QCOMPARE(got.pixel(34, 23), clWhite);
}

void TestGraphPass::greyLevels_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("colour");
    QTest::newRow("minimum is white") << 0.0 << 10.0 << 0.0 << int(clWhite);
    QTest::newRow("below the minimum is white") << 0.0 << 10.0 << -3.0 << int(clWhite);
    QTest::newRow("maximum is black") << 0.0 << 10.0 << 10.0 << int(clBlack);
    QTest::newRow("above the maximum is black") << 0.0 << 10.0 << 12.0 << int(clBlack);
    QTest::newRow("halfway is 0x808080 (127.5 rounds to 128)") << 0.0 << 10.0 << 5.0 << 0x808080;
    // -999 lies inside this range and as an ordinary value would come out white (254.7 rounds to
    // 255), so the check for missing has to come before the scale.
    QTest::newRow("missing is blue, never clamped") << -1000.0 << 0.0 << -999.0 << int(clMissing);
    // -999.5 is exactly halfway between -1001 and -998: 127.5 rounds to 128, which is 0x80.
    QTest::newRow("-999.5 is grey") << -1001.0 << -998.0 << -999.5 << 0x808080;
}

void TestGraphPass::greyLevels() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(int, colour);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "v.kvr", QByteArray::number(value, 'g', 17) + "\n");
    auto s = GreyState(1, 1, 0, 1);
    s->MinValue = min;
    s->MaxValue = max;
    Canvas got(kW, kH);
    ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
    QCOMPARE(got.pixel(31, 21), Color(colour));
}

// A range of zero width (a data set of one value) has no grey scale; every
// value still paints a plain grey level, never the result of a NaN, and
// missing stays blue.
void TestGraphPass::emptyGreyRangeIsSound() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "flat.kvr", "2\n3\n4\n-999\n");
    auto s = GreyState(4, 4, 0, 1);
    // The file's 2, 3 and 4 fall below, on and above the single point of this range, and its -999
    // takes the fourth pixel.
    s->MinValue = 3;
    s->MaxValue = 3;
    Canvas got(kW, kH);
    ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
    for (int x = 30; x < 33; ++x) {
        const Color c = got.pixel(x, 21);
        // A multiple of GreyUnit with a factor from 0 to 255 has equal red, green and blue bytes.
        // The test leaves open which level it is.
        QVERIFY2(c % GreyUnit == 0 && c / GreyUnit >= 0 && c / GreyUnit <= 255,
                 qPrintable(QString::number(c, 16)));
    }
    QCOMPARE(got.pixel(33, 21), clMissing);
}

void TestGraphPass::damagedHeadedMatrixEndsSilently_data() {
    QTest::addColumn<QByteArray>("matrix");
    QTest::addColumn<QStringList>("grid");
    // One column, four declared rows of 1 year each; grey -10..10, so
    // 0 paints 0x808080. Digits in the grid: 5 is value 5 (near black).
    QTest::newRow("malformed value: rows before it stay, the rest keeps the pre-fill")
        << QByteArray("5\n5\n5,5\n5\n") << QStringList{"55BB", "55BB", "55BB", "55BB"};
    // The third line is blank and gives 0, painted as mid-grey. For the fourth row nothing is left
    // to read, so it keeps the blue.
    QTest::newRow("file ends early: a blank line reads as 0, the end itself fails")
        << QByteArray("5\n5\n\n") << QStringList{"550B", "550B", "550B", "550B"};
}

// An exception from ShowGraph would fail this test, as nothing here catches it: damage in a headed
// matrix just ends the painting.
void TestGraphPass::damagedHeadedMatrixEndsSilently() {
    QFETCH(QByteArray, matrix);
    QFETCH(QStringList, grid);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "bad.asg", "1 Bad (run) UNITS (m)\n4\n50\n" + matrix);
    auto s = GreyState(4, 4, 0, 1);
    // Expected() can't build this picture, because its digits stand for levels on the 0 to 255
    // scale. Here 5 gives 63.75, rounded to 64, and 0 gives 127.5, rounded to 128.
    s->MinValue = -10;
    s->MaxValue = 10;
    Canvas got(kW, kH);
    ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
    Canvas want(kW, kH);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const QChar ch = grid[y][x];
            want.setPixel(30 + x, 20 + y,
                          ch == 'B' ? clMissing : GreyColor(ch.digitValue(), -10, 10));
        }
    QVERIFY2(FirstDifference(got, want).isEmpty(), qPrintable(FirstDifference(got, want)));
}

void TestGraphPass::damagedPlainFileFailsNamingFileAndLine() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "bad.kvr", "1 2\n3 4\n5 x\n7 8\n");
    auto s = GreyState(4, 4, 0, 2);
    Canvas got(kW, kH);
    try {
        ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
        // QFAIL returns from the test function, so the pixel checks at the end are reached only
        // after the expected error.
        QFAIL("a malformed value in a plain file must fail");
    } catch (const PelorinError& e) {
        QCOMPARE(QString::fromStdString(e.message()), QString(kInvalidInput));
        QCOMPARE(e.file(), path);
        // Lines count from 1, and the bad "5 x" is the third.
        QCOMPARE(e.line(), 3L);
    }
    // What was drawn before the error stays: rows 1 and 2, and row 3's first value.
    QCOMPARE(got.pixel(30, 20), G(1));
    // Each of the 2 columns is 2 pixels high. This pixel is row 2, column 2, so the value 4.
    QCOMPARE(got.pixel(31, 23), G(4));
    QCOMPARE(got.pixel(32, 20), G(5));
    // Column 2 of row 3 is the value that failed to parse. Cells are painted as their values are
    // read, so column 1 above it is already there.
    QCOMPARE(got.pixel(32, 22), clWhite);
    QCOMPARE(got.pixel(33, 20), clWhite);
}

void TestGraphPass::errorAfterTheTimeWindow_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("fails");
    // Rows after the window paint nothing, but a plain file is still read to
    // its end, so its errors there are reported; a headed matrix is not.
    QTest::newRow("plain file fails") << QByteArray() << true;
    QTest::newRow("headed matrix ends silently") << QByteArray("1 E (run) UNITS (m)\n7\n50\n") << false;
}

void TestGraphPass::errorAfterTheTimeWindow() {
    QFETCH(QByteArray, header);
    QFETCH(bool, fails);
    // Seven rows, window 2..6 years: rows 2..6 at x = 30..34, one pixel each;
    // row 7 (year 1) lies after the window and is damaged.
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "late.asg", header + "1\n2\n3\n4\n5\n6\nx\n");
    // Seven rows put row 1 at year 7, just before the window, and row 7 at year 1, just after it.
    // The window is 4 years wide, so a year is one pixel.
    auto s = GreyState(7, 6, 2, 1);
    Canvas single(kW, kH), comparison(kW, kH);
    // The flag lets the test go on after the error, because the single view must hold the same
    // five rows whether or not the call failed.
    bool failed = false;
    try {
        ShowGraphSingleAndComparison(single, comparison, *s, path, CellColorRule::For(*s, 1));
    } catch (const PelorinError& e) {
        failed = true;
        QCOMPARE(QString::fromStdString(e.message()), QString(kInvalidInput));
        QCOMPARE(e.line(), 7L);
    }
    QCOMPARE(failed, fails);
    Canvas want(kW, kH);
    for (int y = 20; y < 24; ++y)
        for (int r = 2; r <= 6; ++r) want.setPixel(28 + r, y, G(r));
    QVERIFY2(FirstDifference(single, want).isEmpty(), qPrintable(FirstDifference(single, want)));
    // The comparison view is filled only if the whole read succeeds. After an error it stays
    // blank, although the single view already shows its rows.
    if (fails) QVERIFY(AllWhite(comparison));
    else QVERIFY2(FirstDifference(comparison, want).isEmpty(), qPrintable(FirstDifference(comparison, want)));
}

void TestGraphPass::oneReadForBothViewsLeavesComparisonUntouchedOnError() {
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "bad.kvr", "1 2\n3 4\n5 x\n7 8\n");
    auto s = GreyState(4, 4, 0, 2);
    Canvas single(kW, kH), comparison(kW, kH);
    // Two odd colours stand in for the caller's settings, so a pen or brush changed before the
    // error would be noticed.
    comparison.setPenColor(0x123456);
    comparison.setBrushColor(0x654321);
    QVERIFY(ExpectError([&] { ShowGraphSingleAndComparison(single, comparison, *s, path, CellColorRule::For(*s, 1)); }, kInvalidInput, 3));
    // The single view did get painted up to the error: this is row 2, column 2. That rules out a
    // failure before the first row, which would leave the comparison view white as well.
    QCOMPARE(single.pixel(31, 23), G(4));
    QVERIFY(AllWhite(comparison));
    QCOMPARE(comparison.penColor(), Color(0x123456));
    QCOMPARE(comparison.brushColor(), Color(0x654321));
}

// The pixels per year and per column come from dividing by the window's size, so a size of 0 has
// no scale. The message must say which of the two is empty.
void TestGraphPass::zeroWidthWindowsAreRefused_data() {
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("maxCols");
    QTest::addColumn<QString>("what");
    QTest::newRow("time window of 0 years") << 0 << 2 << "0 years";
    QTest::newRow("depth window of 0 columns") << 4 << 0 << "0 columns";
}

void TestGraphPass::zeroWidthWindowsAreRefused() {
    QFETCH(int, maxRows);
    QFETCH(int, maxCols);
    QFETCH(QString, what);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "z.kvr", "1 2\n3 4\n");
    auto s = GreyState(4, maxRows, 0, maxCols);
    Canvas got(kW, kH);
    try {
        ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
        QFAIL("an empty window must be refused");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.message()).contains(what), e.what());
        QCOMPARE(e.file(), path);
    }
    // The refusal comes before the first pixel is painted.
    QVERIFY(AllWhite(got));
}

void TestGraphPass::negativeHeaderCountsAreRefused() {
    QTemporaryDir dir;
    // The first header has a negative column count, the second a negative row count; the rest of
    // each file is well formed.
    for (const QByteArray& header : {QByteArray("-2 Neg (run) UNITS (m)\n3\n50\n"),
                                     QByteArray("2 Neg (run) UNITS (m)\n-3\n50\n")}) {
        const std::string path = WriteFile(dir, "neg.asg", header + "1 2\n1 2\n1 2\n");
        auto s = GreyState(4, 4, 0, 2);
        Canvas got(kW, kH);
        try {
            ShowGraph(got, *s, path, CellColorRule::For(*s, 1), GraphKind::Single);
            QFAIL(qPrintable("negative count accepted: " + header));
        } catch (const PelorinError& e) {
            QCOMPARE(e.file(), path);
        }
        // White also means that the blue pre-fill of a headed file in the single view hasn't
        // started, so the counts are checked before it.
        QVERIFY(AllWhite(got));
    }
}

void TestGraphPass::passReportsItsScales() {
    QTemporaryDir dir;
    const std::string headed = WriteFile(dir, "h.asg", "2 H (run) UNITS (m)\n3\n12.5\n1 2\n1 2\n1 2\n");
    const std::string plain = WriteFile(dir, "p.kvr", "1 2\n");
    // The window has 5 columns and the headed file 2. The column height must follow the window:
    // 260 / 5 = 52 pixels.
    auto s = GreyState(3, 3, 0, 5);
    Canvas c(1000, 300);
    const GraphPass h = ShowGraph(c, *s, headed, CellColorRule::For(*s, 1), GraphKind::Comparison);
    QCOMPARE(h.geometry.hDist(), 955.0 / 3);
    QCOMPARE(h.geometry.vDist(), 260.0 / 5);
    // The column size is the header's third line, passed on to the caller. A plain file has no
    // such line, and its pass reports 50.
    QCOMPARE(h.ColSize, 12.5);
    QCOMPARE(ShowGraph(c, *s, plain, CellColorRule::For(*s, 1), GraphKind::Single).ColSize, 50.0);
}

QTEST_MAIN(TestGraphPass)
#include "tst_graphpass.moc"
