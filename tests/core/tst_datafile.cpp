/*
 * Checks how data files are scanned into a ProgramState: value ranges, row and column counts,
 * units and column thickness, for one file or two. The small helpers behind the scan are tested
 * first on plain strings, then the header read on a TextReader, then whole scans. A scan resets
 * the ranges, reads file 1 and then file 2, and sets the counts last, so the failure tests can
 * tell from the state how far it came. Inputs are fixtures from the source tree or files written
 * into a temporary folder shared by the tests.
 */
#include "core/DataFile.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// PELORIN_FIXTURES must be a string literal set by the build, since it is joined to "/core/" at
// compile time.
std::string Fixture(const char* name) { return std::string(PELORIN_FIXTURES "/core/") + name; }

// QCOMPARE lets two doubles differ by a tiny relative amount. Comparing their bits as integers
// demands the very same double.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Scans one file (or two) the way the main window does unless told otherwise.
void Scan(ProgramState& s, const std::string& file1, const std::string& file2 = {},
          bool trapMatrixErrors = true) {
    // An empty second name means one graph: it is stored all the same, but the flag passed on is
    // then false.
    s.DataFileName1 = file1;
    s.DataFileName2 = file2;
    ScanDataFiles(s, !file2.empty(), trapMatrixErrors);
}

}  // namespace

// QTest runs each slot once for every row of the _data slot of the same name. Each test makes its
// own ProgramState, so only the folder is shared between them.
class TestDataFile : public QObject {
    Q_OBJECT

private slots:
    void plainColumnCount_data();
    void plainColumnCount();
    void layoutDecision_data();
    void layoutDecision();
    void units_data();
    void units();
    void headedHeader();
    void plainHeaderLeavesReaderAtStart();
    void headerErrors_data();
    void headerErrors();

    void headedScan();
    void plainScans_data();
    void plainScans();
    void plainRowEndingsAndCtrlZ_data();
    void plainRowEndingsAndCtrlZ();
    void trailingEmptyLineWithTwoColumnsFails();
    void matrixErrors_data();
    void matrixErrors();
    void errorsOutsideTheMatrixAreNeverTrapped();
    void emptyColumnsWithHugeRowCount();
    void scanMatchesReferenceParse_data();
    void scanMatchesReferenceParse();

    void equalValuesWidenTheRange_data();
    void equalValuesWidenTheRange();
    void hugeValuesMakeTheRange_data();
    void hugeValuesMakeTheRange();
    void allMissingKeepsStartValues();
    void oneGraphRangeOfSecondDataSet();
    void deltValueKeptFromEarlierScan();
    void twoFilesTakeLargerCounts();
    void scanResetsWindowsAndRanges();
    void missingFileStopsAfterReset();

    void fileNames_data();
    void fileNames();
    void climFileInCurrentFolder();
    void fileLabel();

private:
    // Puts a file into the shared folder and returns its path. Two files needed at the same time
    // must have different names, as in the tests that scan a pair.
    std::string write(const char* name, const QByteArray& bytes) {
        return WriteFile(dir_, QString::fromLatin1(name), bytes);
    }
    // Removes the folder and its files when the test object is destroyed, so written paths stay
    // valid for the whole run.
    QTemporaryDir dir_;
};

// Only spaces separate numbers, but tabs and other control characters do not make a column by
// themselves. So "1 \t2" has two columns, the second being the tab with the 2, while a lone tab
// has none.
void TestDataFile::plainColumnCount_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("columns");
    QTest::newRow("single spaces") << "1 2 3" << 3;
    QTest::newRow("runs and a trailing space") << "1 2  3 " << 3;
    QTest::newRow("leading and trailing runs") << "   1    2   " << 2;
    QTest::newRow("one number") << "4.5" << 1;
    QTest::newRow("tabs do not separate") << "1\t2\t3" << 1;
    QTest::newRow("tab beside a space") << "1 \t2" << 2;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one space") << " " << 0;
    QTest::newRow("spaces only") << "    " << 0;
    QTest::newRow("tab only") << "\t" << 0;
    QTest::newRow("blanks only") << "  \t \x01 " << 0;
}

void TestDataFile::plainColumnCount() {
    QFETCH(QString, line);
    QFETCH(int, columns);
    QCOMPARE(CountPlainColumns(line.toStdString()), columns);
}

// The opening parenthesis alone decides: a line with only a closing one counts as plain, whatever
// words it holds.
void TestDataFile::layoutDecision_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("headed");
    QTest::newRow("parenthesis anywhere") << "12 Nitrate (model) UNITS mg" << true;
    QTest::newRow("closing parenthesis only") << "12 Nitrate model) UNITS mg" << false;
    QTest::newRow("numbers") << "1.5 2 3" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDataFile::layoutDecision() {
    QFETCH(QString, line);
    QFETCH(bool, headed);
    QCOMPARE(IsHeadedFirstLine(line.toStdString()), headed);
}

// The rows fit one rule: with UNITS at position p, counted from 1, the text starts at p + 6, which
// skips the word and the one character after it, and then loses its parentheses. In " (a) UNITS
// (m) UNITS (s)" p is 6, so the text starts at the twelfth character and becomes "m UNITS s".
void TestDataFile::units_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("units");
    QTest::newRow("example") << " Nitrate, depth profile (model run) UNITS (mg/l)" << "mg/l";
    QTest::newRow("colon") << " Carbon (core) UNITS:(kg m-2)" << "kg m-2";
    QTest::newRow("blank kept") << " x (y) UNITS ( m )" << " m ";
    // Without UNITS the position counts as 0, so the text starts at character 6: "ate (model
    // run)", which loses its parentheses.
    QTest::newRow("no UNITS: from the sixth character") << " Nitrate (model run)" << "ate model run";
    QTest::newRow("lower case is not UNITS") << " ab (c) units (m)" << "c units m";
    QTest::newRow("first UNITS wins") << " (a) UNITS (m) UNITS (s)" << "m UNITS s";
    QTest::newRow("UNITS at the end") << " (a) UNITS" << "";
    // Four characters are fewer than the six needed to reach a start, and the result is empty, not
    // an error.
    QTest::newRow("short text without UNITS") << " (ab" << "";
}

void TestDataFile::units() {
    QFETCH(QString, header);
    QFETCH(QString, units);
    QCOMPARE(QString::fromStdString(CutUnits(header.toStdString())), units);
}

// Three lines make up the header: column count with text, row count, column thickness. The reader
// must then stand at the matrix, ready for its first value.
void TestDataFile::headedHeader() {
    TextReader reader(Fixture("headed_units.asg"));
    reader.readLine();  // the header read starts over by itself
    const DataHeader h = ReadDataHeader(reader);
    QVERIFY(h.headed);
    QCOMPARE(h.noCols, 3);
    QCOMPARE(h.noRows, 4);
    QCOMPARE(h.colSize, 12.5);
    QCOMPARE(h.headerText, std::string(" Nitrate, depth profile (model run) UNITS (mg/l)"));
    QCOMPARE(reader.readReal(), 1.5);  // first value of the matrix
    QCOMPARE(reader.line(), 4L);
}

// The first line of a plain file is already data. It is looked at to count the columns, and the
// reader must go back to it or the first row would be lost.
void TestDataFile::plainHeaderLeavesReaderAtStart() {
    TextReader reader(Fixture("plain_spaced_columns.kvr"));
    const DataHeader h = ReadDataHeader(reader);
    QVERIFY(!h.headed);
    QCOMPARE(h.noCols, 3);
    // A plain file declares no row count; -1 says so, and the scan finds the number by reading to
    // the end.
    QCOMPARE(h.noRows, -1);
    QCOMPARE(reader.line(), 1L);
    QCOMPARE(reader.readReal(), 1.0);
}

// A file without a usable column or row count must fail with its name and
// line, never read on with a negative count or loop on nothing.
// `units` is what the units of data set 1 hold afterwards: a plain file
// empties them before its first line is counted, a headed one sets them as
// soon as its first line is read.
void TestDataFile::headerErrors_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("units");
    QTest::newRow("plain first line blank") << "plain_blank_first_line.kvr" << 1 << "";
    QTest::newRow("plain file empty") << "plain_empty.kvr" << 1 << "";
    QTest::newRow("plain first line a tab") << "plain_tab_first_line.kvr" << 1 << "";
    QTest::newRow("negative column count") << "headed_negative_columns.asg" << 1 << "old";
    QTest::newRow("negative row count") << "headed_negative_rows.asg" << 2 << "mg/l";
    QTest::newRow("row count not a number") << "headed_bad_row_count.asg" << 2 << "mg/l";
}

void TestDataFile::headerErrors() {
    QFETCH(QString, fixture);
    QFETCH(int, line);
    QFETCH(QString, units);
    const std::string path = Fixture(fixture.toLatin1().constData());
    // Trapping covers the matrix only, so a bad header must throw with either setting.
    for (bool trap : {true, false}) {
        auto s = NewState();
        s->Eenheden1 = "old";
        // A value no fixture supplies, to show below that a failed header leaves the column
        // thickness alone.
        s->ColSize = 7.0;
        try {
            Scan(*s, path, {}, trap);
            QFAIL("the scan succeeded");
        } catch (const PelorinError& e) {
            QCOMPARE(e.file(), path);
            QCOMPARE(e.line(), long(line));
            QVERIFY(e.message().starts_with(kInvalidInput));
        }
        QCOMPARE(s->MaxNoCols, 0);
        QCOMPARE(s->TotalRows, 0);
        QCOMPARE(QString::fromStdString(s->Eenheden1), units);
        QCOMPARE(s->ColSize, 7.0);
    }
}

void TestDataFile::headedScan() {
    auto s = NewState();
    s->Eenheden1 = "old";
    Scan(*s, Fixture("headed_units.asg"));
    QCOMPARE(s->MaxNoCols, 3);
    QCOMPARE(s->TotalRows, 4);
    QCOMPARE(s->MaxNoRows, 4);
    QCOMPARE(s->MinNoCols, 0);
    QCOMPARE(s->MinNoRows, 0);
    QCOMPARE(s->MinValue, -0.5);  // -999 is not a value
    QCOMPARE(s->MaxValue, 10.0);
    QCOMPARE(s->Eenheden1, std::string("mg/l"));
    QCOMPARE(s->ColSize, 12.5);
    // The smallest and largest values differ, so the range is not widened and no widening amount
    // is stored.
    QCOMPARE(s->DeltValue, 0.0);
}

// Rows are read number by number: too few on a line borrow from the next
// line, whose rest is skipped; numbers past the column count are ignored.
void TestDataFile::plainScans_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("tabs: one column, rest skipped") << "plain_tabs.kvr" << 1 << 2 << 1.0 << 4.0;
    QTest::newRow("runs of spaces") << "plain_spaced_columns.kvr" << 3 << 2 << 1.0 << 6.0;
    QTest::newRow("line end after the last row") << "plain_trailing_line_end.kvr" << 2 << 2 << 3.0 << 6.0;
    // The empty line is read as one number, 0. With one column that completes a row, so it adds to
    // the count and pulls the minimum down to 0.
    QTest::newRow("empty last line, one column: a row of 0")
        << "plain_trailing_empty_line_1col.kvr" << 1 << 3 << 0.0 << 5.0;
    QTest::newRow("headed short row borrows") << "headed_short_row_borrows.asg" << 3 << 2 << 1.0 << 50.0;
}

void TestDataFile::plainScans() {
    QFETCH(QString, fixture);
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(double, min);
    QFETCH(double, max);
    auto s = NewState();
    s->Eenheden1 = "old";
    Scan(*s, Fixture(fixture.toLatin1().constData()));
    QCOMPARE(s->MaxNoCols, cols);
    QCOMPARE(s->TotalRows, rows);
    QCOMPARE(s->MinValue, min);
    QCOMPARE(s->MaxValue, max);
    // A plain file has no units and must clear those of the file before it.
    if (fixture.startsWith("plain")) QCOMPARE(s->Eenheden1, std::string());
}

void TestDataFile::plainRowEndingsAndCtrlZ_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::newRow("CR only") << QByteArray("1 2\r3 4\r5 6\r") << 3;
    QTest::newRow("CR LF") << QByteArray("1 2\r\n3 4\r\n5 6\r\n") << 3;
    QTest::newRow("no final line end") << QByteArray("1 2\n3 4\n5 6") << 3;
    QTest::newRow("Ctrl-Z after the last line end") << QByteArray("1 2\n3 4\n5 6\n\x1a") << 3;
    // The literal is cut in two because a hex escape takes every hex digit that follows: "\x1a7"
    // would be one character. The 7 and 8 lie behind the end mark, so the maximum must stay 6.
    QTest::newRow("Ctrl-Z hides what follows") << QByteArray("1 2\n3 4\n5 6\n\x1a" "7 8\n") << 3;
}

void TestDataFile::plainRowEndingsAndCtrlZ() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    auto s = NewState();
    Scan(*s, write("endings.kvr", bytes));
    QCOMPARE(s->MaxNoCols, 2);
    QCOMPARE(s->TotalRows, rows);
    QCOMPARE(s->MinValue, 1.0);
    QCOMPARE(s->MaxValue, 6.0);
}

// The empty last line starts an extra row. Its first number reads as 0, which enters the range,
// and the second finds the file at its end and fails. The same line in a one-column file makes a
// valid row.
void TestDataFile::trailingEmptyLineWithTwoColumnsFails() {
    const std::string path = Fixture("plain_trailing_empty_line_2col.kvr");
    auto s = NewState();
    try {
        Scan(*s, path);  // plain files are never trapped
        QFAIL("the extra row was accepted");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kInvalidInput));
        QCOMPARE(e.file(), path);
    }
    // The ranges found before the failure stay; the counts were never set.
    QCOMPARE(s->MinValue, 0.0);
    QCOMPARE(s->MaxValue, 6.0);
    QCOMPARE(s->TotalRows, 0);
    QCOMPARE(s->MaxNoCols, 0);
}

// A faulty headed matrix: the main window's scan ends it silently, keeping
// the declared row count and the range so far; the batch scan fails.
void TestDataFile::matrixErrors_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("failLine");
    // The file has five lines; the error names its last, not a sixth.
    QTest::newRow("declared rows beyond the file") << "headed_short_matrix.asg" << 4.0 << 5;
    // The largest value read before the fault is 3; what stands from the comma on must not reach
    // the range.
    QTest::newRow("comma in a number") << "headed_bad_number.asg" << 3.0 << 5;
}

void TestDataFile::matrixErrors() {
    QFETCH(QString, fixture);
    QFETCH(double, max);
    QFETCH(int, failLine);
    const std::string path = Fixture(fixture.toLatin1().constData());

    auto trapped = NewState();
    Scan(*trapped, path, {}, true);
    // The row counts the two fixtures declare. The trapped scan must report these, not the number
    // of rows it managed to read.
    const int declaredRows = fixture.contains("short") ? 5 : 3;
    QCOMPARE(trapped->TotalRows, declaredRows);
    QCOMPARE(trapped->MaxNoRows, declaredRows);
    QCOMPARE(trapped->MaxNoCols, 2);
    QCOMPARE(trapped->MinValue, 1.0);
    QCOMPARE(trapped->MaxValue, max);
    QCOMPARE(trapped->Eenheden1, std::string("mg/l"));
    QCOMPARE(trapped->ColSize, 10.0);

    // The same file without trapping: the fault is thrown with its line. The range holds the same
    // values as in the trapped scan, but the total row count is still 0 because it is set only
    // after the matrix.
    auto batch = NewState();
    try {
        Scan(*batch, path, {}, false);
        QFAIL("the batch scan accepted a faulty matrix");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kInvalidInput));
        QCOMPARE(e.line(), long(failLine));
    }
    QCOMPARE(batch->MaxValue, max);
    QCOMPARE(batch->TotalRows, 0);
}

void TestDataFile::errorsOutsideTheMatrixAreNeverTrapped() {
    auto s = NewState();
    QVERIFY(ExpectError([&] { Scan(*s, Fixture("plain_bad_number.kvr"), {}, true); }, kInvalidInput, 2));
    QCOMPARE(s->MaxValue, 3.0);
    QVERIFY(ExpectError([&] { Scan(*s, Fixture("headed_bad_row_count.asg"), {}, true); }, kInvalidInput, 2));
}

// Zero columns read nothing per row; a huge declared row count must not keep
// the scan busy once the file has ended.
void TestDataFile::emptyColumnsWithHugeRowCount() {
    // The row count is the largest an int can hold, so a counter that stepped one past it would
    // overflow. The count is kept as declared although the file ends after a few lines.
    auto s = NewState();
    Scan(*s, write("no_columns.asg", "0 Empty (none)\n2147483647\n1\n\n\n"));
    QCOMPARE(s->MaxNoCols, 0);
    QCOMPARE(s->TotalRows, 2147483647);
}

// Random files in both layouts with varied number forms and line ends; the
// scan's range must equal the one worked out from the generated texts.
void TestDataFile::scanMatchesReferenceParse_data() {
    // Fixed seeds make the same files on every run, so a failure can be repeated.
    QTest::addColumn<bool>("headed");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("headed") << true << 7u;
    QTest::newRow("plain") << false << 11u;
}

void TestDataFile::scanMatchesReferenceParse() {
    QFETCH(bool, headed);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    // The header written below repeats these numbers as text; change both together.
    const int cols = 37, rows = 611;
    // One is drawn for each row, so a single file mixes all three line ends.
    const char* eols[] = {"\n", "\r\n", "\r"};
    QByteArray bytes;
    if (headed) bytes = "37 Generated (random) UNITS (g)\n611\n2.5\n";
    // Start values far outside the generated numbers, which stay within a million of 0, so the
    // first real value replaces both.
    double min = 1e300, max = -1e300;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            QByteArray text;
            // Draws 0 to 4, so the default form takes two cases in five. The forms are the missing
            // value, an exponent with nine decimals, a leading plus sign, and fixed notation with
            // none to seven decimals.
            switch (rng.bounded(5)) {
            case 0: text = "-999"; break;
            case 1: text = QByteArray::number(rng.generateDouble() * 2e6 - 1e6, 'e', 9); break;
            case 2: text = "+" + QByteArray::number(rng.bounded(100000)); break;
            default: text = QByteArray::number(rng.generateDouble() * 200 - 100, 'f', rng.bounded(8)); break;
            }
            // The reference is parsed from the written text, not taken from the random number,
            // since writing has already rounded it.
            const double v = std::strtod(text.constData(), nullptr);
            if (v != -999) {
                min = std::min(min, v);
                max = std::max(max, v);
            }
            bytes += text;
            // One to three spaces go between numbers and none after the last, so a line end
            // directly follows a digit.
            bytes += (c + 1 < cols) ? QByteArray(1 + int(rng.bounded(3)), ' ') : QByteArray();
        }
        bytes += eols[rng.bounded(3)];
    }
    auto s = NewState();
    Scan(*s, write(headed ? "random.asg" : "random.kvr", bytes));
    QCOMPARE(s->MaxNoCols, cols);
    QCOMPARE(s->TotalRows, rows);
    QCOMPARE(Bits(s->MinValue), Bits(min));
    QCOMPARE(Bits(s->MaxValue), Bits(max));
}

// A range of one value is widened by a thousandth of its size, half to each side: 5 gives 0.005,
// hence 4.9975 to 5.0025. For 0 that amount is 0 and both ends stay equal. The size is taken
// without its sign, so -5 widens the same way.
void TestDataFile::equalValuesWidenTheRange_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("delt");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("all 5 with missing") << QByteArray("5 -999\n5.0 5\n") << 0.005 << 4.9975 << 5.0025;
    QTest::newRow("all 0") << QByteArray("0 0\n-999 0\n") << 0.0 << 0.0 << 0.0;
    // A negative constant must still give a lower end below the upper end.
    QTest::newRow("all -5") << QByteArray("-5 -5\n") << 0.005 << -5.0025 << -4.9975;
}

void TestDataFile::equalValuesWidenTheRange() {
    QFETCH(QByteArray, bytes);
    QFETCH(double, delt);
    QFETCH(double, min);
    QFETCH(double, max);
    auto s = NewState();
    Scan(*s, write("equal.kvr", bytes));
    QCOMPARE(s->DeltValue, delt);
    QCOMPARE(s->MinValue, min);
    QCOMPARE(s->MaxValue, max);
    QVERIFY(s->MinValue <= s->MaxValue);
}

// Values at and beyond the old start values of +-1E27 are the range, as any
// other value is; the scan's second thread starts from the same values.
void TestDataFile::hugeValuesMakeTheRange_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("all at and above 1E27") << QByteArray("1e27 2e27\n-999 3E30\n") << 1e27 << 3e30;
    QTest::newRow("all at and below -1E27") << QByteArray("-1e27 -2e27\n-4E300 -999\n") << -4e300 << -1e27;
    // No start value can lie beyond these, so the range is right only if the first value read
    // always replaces it.
    QTest::newRow("the largest doubles")
        << QByteArray("-1.7976931348623157e308 0\n1.7976931348623157e308 5\n")
        << -std::numeric_limits<double>::max() << std::numeric_limits<double>::max();
    QByteArray large;
    // Each row is 15 bytes, 600000 in all, far above the limit of 65536 set in the test. The
    // minimum is in the first half and the maximum in the second, so the ranges of both threads
    // must be merged.
    for (int r = 0; r < 40000; ++r) large += r < 20000 ? "2e27 3e27 4e27\n" : "5e27 6e27 7e27\n";
    QTest::newRow("two threads, all above 1E27") << large << 2e27 << 7e27;
}

void TestDataFile::hugeValuesMakeTheRange() {
    QFETCH(QByteArray, bytes);
    QFETCH(double, min);
    QFETCH(double, max);
    auto s = NewState();
    // Low enough for the large row to be scanned by two threads, while the short ones stay below
    // it.
    s->scanOptions.twoThreadsFrom = 64 * 1024;
    Scan(*s, write("huge.kvr", bytes));
    QCOMPARE(Bits(s->MinValue), Bits(min));
    QCOMPARE(Bits(s->MaxValue), Bits(max));
}

// With no value found the start values remain, compared bit by bit, with the minimum above the
// maximum as the sign of an empty range. The rows still count.
void TestDataFile::allMissingKeepsStartValues() {
    auto s = NewState();
    Scan(*s, write("missing.kvr", "-999 -999\n-999 -999\n"));
    QCOMPARE(Bits(s->MinValue), std::uint64_t{0x4589D971E4FE8401});
    QCOMPARE(Bits(s->MaxValue), std::uint64_t{0xC589D971E4FE8401});
    QVERIFY(s->MinValue > s->MaxValue);
    QCOMPARE(s->DeltValue, 0.0);
    QCOMPARE(s->TotalRows, 2);
}

void TestDataFile::oneGraphRangeOfSecondDataSet() {
    auto s = NewState();
    s->DataFileName2 = "/nowhere/not-read.asg";  // one graph: never opened
    s->MinValue2 = 1;
    s->MaxValue2 = 2;
    s->Eenheden2 = "kept";
    // The scan is called directly because the helper would see the second name and ask for two
    // graphs.
    s->DataFileName1 = Fixture("headed_units.asg");
    ScanDataFiles(*s, false, true);
    // The second range is reset even though its file is not read; the 1 and 2 set above must be
    // gone, while the units stay.
    QCOMPARE(Bits(s->MinValue2), std::uint64_t{0x4589D971E4FE8401});
    QCOMPARE(Bits(s->MaxValue2), std::uint64_t{0xC589D971E4FE8401});
    QVERIFY(s->MinValue2 != 1e27);  // not the nearest double to 1E27
    QCOMPARE(s->Eenheden2, std::string("kept"));

    // A DeltValue2 of an earlier comparison still shifts the start values.
    s->DeltValue2 = 1e12;
    ScanDataFiles(*s, false, true);
    QCOMPARE(Bits(s->MinValue2), Bits(kEmptyRangeMin - 5e11));
    QCOMPARE(Bits(s->MaxValue2), Bits(kEmptyRangeMax + 5e11));
    // Doubles near 1E27 lie about 1.4E11 apart. A usual widening amount would vanish there, so
    // 1e12 is used: half of it, 5e11, moves the start value visibly.
    QVERIFY(s->MinValue2 != kEmptyRangeMin);
}

// A scan does not clear the widening amount. The constant files leave 0.005 and 0.002, and the
// next scan, whose values differ and set no new amount, still widens by half of each: 1 to 3
// becomes 0.9975 to 3.0025.
void TestDataFile::deltValueKeptFromEarlierScan() {
    auto s = NewState();
    Scan(*s, write("fives.kvr", "5 5\n"), write("twos.kvr", "2\n"));
    QCOMPARE(s->DeltValue, 0.005);
    QCOMPARE(s->DeltValue2, 0.002);

    Scan(*s, write("varied.kvr", "1 3\n2 2\n"), write("varied2.kvr", "10\n20\n"));
    QCOMPARE(s->DeltValue, 0.005);
    QCOMPARE(s->MinValue, 1.0 - 0.0025);
    QCOMPARE(s->MaxValue, 3.0 + 0.0025);
    QCOMPARE(s->DeltValue2, 0.002);
    QCOMPARE(s->MinValue2, 10.0 - 0.001);
    QCOMPARE(s->MaxValue2, 20.0 + 0.001);
}

// Columns and rows are each the larger of the two files, so the result can match neither: 5
// columns from the first and 4 rows from the second. Ranges and units stay separate.
void TestDataFile::twoFilesTakeLargerCounts() {
    const std::string wide = write("wide.asg", "5 Wide (w) UNITS (m)\n2\n7.5\n1 2 3 4 5\n6 7 8 9 10\n");
    const std::string longer = write("long.asg", "3 Long (l) UNITS:(s)\n4\n2.5\n-1 0 1\n0 0 0\n1 1 1\n2 2 -3\n");
    auto s = NewState();
    Scan(*s, wide, longer);
    QCOMPARE(s->MaxNoCols, 5);
    QCOMPARE(s->TotalRows, 4);
    QCOMPARE(s->MaxNoRows, 4);
    QCOMPARE(s->MinValue, 1.0);
    QCOMPARE(s->MaxValue, 10.0);
    QCOMPARE(s->MinValue2, -3.0);
    QCOMPARE(s->MaxValue2, 2.0);
    QCOMPARE(s->Eenheden1, std::string("m"));
    QCOMPARE(s->Eenheden2, std::string("s"));
    QCOMPARE(s->ColSize, 2.5);  // the second headed file wins

    // A plain second file leaves the column thickness of the first.
    Scan(*s, longer, write("plain.kvr", "1 2 3 4 5 6\n"));
    QCOMPARE(s->MaxNoCols, 6);
    QCOMPARE(s->TotalRows, 4);
    QCOMPARE(s->ColSize, 2.5);
    QCOMPARE(s->Eenheden2, std::string());
}

// Limits narrowed by hand must not outlive a new scan, which puts back the file's counts and
// range. The year step is a setting of the view and is kept.
void TestDataFile::scanResetsWindowsAndRanges() {
    auto s = NewState();
    Scan(*s, Fixture("headed_units.asg"));
    s->MaxNoCols = 1;  // as narrowed in the special-effects window
    s->MaxNoRows = 2;
    s->MinNoRows = 1;
    s->MinValue = 0;
    s->MaxValue = 1;
    s->YearStep = 3;
    Scan(*s, Fixture("headed_units.asg"));
    QCOMPARE(s->MaxNoCols, 3);
    QCOMPARE(s->MaxNoRows, 4);
    QCOMPARE(s->MinNoRows, 0);
    QCOMPARE(s->MinValue, -0.5);
    QCOMPARE(s->MaxValue, 10.0);
    QCOMPARE(s->YearStep, 3);
}

// File 1 is fully scanned before file 2 is opened. When that fails, the first range is valid and
// the second holds its start values.
void TestDataFile::missingFileStopsAfterReset() {
    auto s = NewState();
    Scan(*s, Fixture("headed_units.asg"));
    const std::string missing = dir_.filePath("absent.asg").toStdString();
    try {
        Scan(*s, Fixture("headed_units.asg"), missing);
        QFAIL("a missing second file was accepted");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kFileNotFound));
        QCOMPARE(e.file(), missing);
    }
    QCOMPARE(s->MaxValue, 10.0);  // file 1 was scanned
    QCOMPARE(Bits(s->MinValue2), std::uint64_t{0x4589D971E4FE8401});
}

// The climate file is looked for beside the data file, so only the last part of the path is
// replaced. A dot in a folder name must not be taken for an extension.
void TestDataFile::fileNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("clim");
    QTest::addColumn<QString>("nameOnly");
    QTest::newRow("absolute") << "/data/cores/run1.asg" << "/data/cores/Climate.txt" << "run1.asg";
    QTest::newRow("relative folder") << "cores/run1.kvr" << "cores/Climate.txt" << "run1.kvr";
    QTest::newRow("root") << "/run1.kvq" << "/Climate.txt" << "run1.kvq";
    QTest::newRow("last separator wins") << "/a/b.c/d" << "/a/b.c/Climate.txt" << "d";
}

void TestDataFile::fileNames() {
    QFETCH(QString, path);
    QFETCH(QString, clim);
    QFETCH(QString, nameOnly);
    QCOMPARE(QString::fromStdString(ClimFileNameFor(path.toStdString())), clim);
    QCOMPARE(QString::fromStdString(FileNameOnly(path.toStdString())), nameOnly);
}

void TestDataFile::climFileInCurrentFolder() {
    const std::string here = std::filesystem::current_path().string();
    // The root folder already ends in a slash, so a second one must not be added.
    const std::string expected = here == "/" ? "/Climate.txt" : here + "/Climate.txt";
    QCOMPARE(ClimFileNameFor("run1.asg"), expected);
    QCOMPARE(FileNameOnly("run1.asg"), std::string("run1.asg"));
}

// Labels hold at most 80 characters. A longer path keeps its first 3 and last 74 with three dots
// between, which makes 80 again.
void TestDataFile::fileLabel() {
    const std::string path80 = "/" + std::string(75, 'a') + ".asg";
    QCOMPARE(path80.size(), std::size_t(80));
    QCOMPARE(FileLabelText(path80), path80);

    std::string path81 = "/ab" + std::string(74, 'x') + ".asg";
    // At 81 characters the fourth to seventh are dropped. The marks stand on both sides of the
    // cut: C must vanish, and D must come right after the dots.
    path81[3] = 'C';  // the fourth character is the first one dropped
    path81[7] = 'D';  // ...the last 74 start at the eighth
    QCOMPARE(path81.size(), std::size_t(81));
    const std::string label = FileLabelText(path81);
    QCOMPARE(label.size(), std::size_t(80));
    QCOMPARE(label, "/ab..." + path81.substr(7));
    QVERIFY(label.find('C') == std::string::npos);
    QCOMPARE(label[6], 'D');
    QCOMPARE(FileLabelText(""), std::string());

    // Paths are UTF-8: the label counts characters, never splits one, and
    // keeps a non-ASCII path of 80 characters whole.
    std::string umlauts80 = "/";
    // Each umlaut takes two bytes, so the path has 80 characters but 155 bytes; a limit counted in
    // bytes would shorten it.
    for (int i = 0; i < 75; ++i) umlauts80 += "\xc3\xb6";  // U+00F6
    umlauts80 += ".asg";
    QCOMPARE(FileLabelText(umlauts80), umlauts80);

    const std::string umlauts81 = "a" + umlauts80;  // 3 bytes end inside the first umlaut
    std::string expected = "a/\xc3\xb6...";
    // The last 74 characters are 70 umlauts and the four of ".asg".
    for (int i = 0; i < 70; ++i) expected += "\xc3\xb6";
    expected += ".asg";
    QCOMPARE(FileLabelText(umlauts81), expected);
    // QString counts UTF-16 units, and each character here is one unit, so this is the number of
    // characters and not of bytes.
    QCOMPARE(QString::fromStdString(FileLabelText(umlauts81)).size(), 80);
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
