// The CSV/TSV reader: the layouts a spreadsheet writes (delimiters, units,
// spans, quoted fields, missing values, rows in any order), refusals that
// name the line, column and text, numbers read as the program's own reader
// reads them, the written layout read back, and which format a file has.

#include "core/Constants.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "sources/CsvSource.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <cstring>

using namespace pelorin;

// Makes the vector type known to Qt's meta-type system, through which addColumn and QFETCH hand
// the expected lists from the data slots to the tests.
Q_DECLARE_METATYPE(std::vector<double>)

class TestCsvSource : public QObject {
    Q_OBJECT

private slots:
    void layouts_data();
    void layouts();
    void refusals_data();
    void refusals();
    void numbersAsTheOwnReaderReadsThem();
    void writtenLayoutReadsBack();
    void formatOfAFile_data();
    void formatOfAFile();

private:
    // One folder for all tests, removed with the object. A name used again, such as bad.csv for
    // each refusal, simply replaces the file before it.
    QTemporaryDir dir_;
};

namespace {

// Short form of the program's missing value, so that the expected rows below stay readable as
// tables.
constexpr double M = Missing;

// Flattens the columns into top, bottom, top, bottom, so the spans 0-50 and 50-100 become 0, 50,
// 50, 100 and compare as a plain list.
std::vector<double> Tops(const ExploreDataSet& s) {
    std::vector<double> v;
    for (const DepthSpan& d : s.columns()) v.insert(v.end(), {d.top, d.bottom});
    return v;
}

// Copies the values, which lie row after row in the order of the years, into a vector that
// QCOMPARE can compare.
std::vector<double> Values(const ExploreDataSet& s) { return {s.values().begin(), s.values().end()}; }

}  // namespace

// Expected years run from the oldest row to the youngest and depths are in mm, whatever order and
// unit the text uses. A delimiter of '\0' leaves the reader to find it.
void TestCsvSource::layouts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<std::vector<double>>("years");
    QTest::addColumn<std::vector<double>>("spans");  // top, bottom of each column
    QTest::addColumn<std::vector<double>>("values");

    // Headers that give only tops take each bottom from the next top; the last column repeats the
    // thickness before it, 100 + 50 = 150. The row for year 12 moves ahead of the one for year 10,
    // and its values move with it.
    QTest::newRow("comma, tops in mm, youngest row first")
        << "a.csv" << QByteArray("year_bp,0,50,100\n10,1,2,3\n12,4,5,6\n") << '\0' << std::vector<double>{12, 10}
        << std::vector<double>{0, 50, 50, 100, 100, 150} << std::vector<double>{4, 5, 6, 1, 2, 3};
    // The literal is split after the byte-order mark because the a of "age" is a hex digit and
    // would otherwise be read into the escape. In metres, 0.05 and 0.35 become 50 and 350 mm.
    QTest::newRow("semicolon, spans in m, CRLF, byte-order mark")
        << "b.csv" << QByteArray("\xEF\xBB\xBF" "age;0-0.05 (m);0.05-0.35 (m)\r\n3;1.5;-2\r\n2;0.1;1e3\r\n") << '\0'
        << std::vector<double>{3, 2} << std::vector<double>{0, 50, 50, 350} << std::vector<double>{1.5, -2, 0.1, 1000};
    // The year unit scales as well: 1.5 ka becomes 1500 years, while 5 cm becomes 50 mm.
    QTest::newRow("tab, ka, depth_cm headers")
        << "c.tsv" << QByteArray("ka\tdepth_cm 0\tdepth_cm 5\n1.5\t7\t8\n0.5\t9\t10\n") << '\0'
        << std::vector<double>{1500, 500} << std::vector<double>{0, 50, 50, 100} << std::vector<double>{7, 8, 9, 10};
    // NA, an empty field, -999, nan and NaN all end as the missing value, whereas a quoted "7" is
    // still the number 7.
    QTest::newRow("quoted fields, every spelling of missing")
        << "d.csv" << QByteArray("\"year_bp\",\"0-50\",\"50-100\",\"100-200\"\n\"5\",NA,,\"7\"\n4,-999,nan,NaN\n")
        << '\0' << std::vector<double>{5, 4} << std::vector<double>{0, 50, 50, 100, 100, 200}
        << std::vector<double>{M, M, 7, M, M, M};
    QTest::newRow("tab given, units in brackets, quoted headers")
        << "e.csv" << QByteArray("year\t\"0 [cm]\"\t\"10 [cm]\"\n1\t2\t3\n") << '\t' << std::vector<double>{1}
        << std::vector<double>{0, 100, 100, 200} << std::vector<double>{2, 3};
}

void TestCsvSource::layouts() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(char, delimiter);
    QFETCH(std::vector<double>, years);
    QFETCH(std::vector<double>, spans);
    QFETCH(std::vector<double>, values);
    const std::string path = test::WriteFile(dir_, name, text);
    const DataSource s = ReadCsvSource(path, delimiter);
    QCOMPARE(s.format, SourceFormat::Csv);
    QCOMPARE(s.data->years(), years);
    QCOMPARE(Tops(*s.data), spans);
    QCOMPARE(Values(*s.data), values);
    // The recorded size counts the bytes on disk, including a byte-order mark and carriage returns
    // that never reach the data.
    QVERIFY(s.identity.size == text.size());
}

void TestCsvSource::refusals_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("excerpt");
    QTest::newRow("ragged row") << QByteArray("year_bp,0,50\n1,2,3\n2,4\n") << "The row has 2 fields where the header has 3"
                                << 3 << "\"2,4\"";
    QTest::newRow("long row") << QByteArray("year_bp,0,50\n1,2,3,4\n") << "The row has 4 fields" << 2 << "";
    QTest::newRow("text for a number") << QByteArray("year_bp,0,50\n1,2,abc\n") << "The value is not a number in column 3"
                                       << 2 << "\"abc\"";
    // If the quotes were ignored the row would split into four fields and be refused for its
    // length; being refused for its value shows that "2;3" stayed whole.
    QTest::newRow("a delimiter inside quotes stays in its field")
        << QByteArray("year_bp;0;50\n1;\"2;3\";4\n") << "The value is not a number in column 2" << 2 << "\"2;3\"";
    // The semicolons separate the fields here, so 2,5 arrives as one field, and it is refused
    // rather than read as 2.5 or cut at the comma.
    QTest::newRow("decimal comma in a semicolon file")
        << QByteArray("year_bp;0;50\n1;2,5;3\n") << "The value is not a number in column 2" << 2 << "\"2,5\"";
    QTest::newRow("year not a number") << QByteArray("age,0,50\nx1,2,3\n") << "The year is not a number in column 1"
                                       << 2 << "\"x1\"";
    QTest::newRow("depths out of order") << QByteArray("year_bp,0,100,50\n1,2,3,4\n")
                                         << "The depths must go down" << 1 << "\"50\"";
    // The second span starts at 50, above the end of the first at 60. Spans that merely touch are
    // accepted in the layouts.
    QTest::newRow("overlapping spans") << QByteArray("year_bp,0-60,50-100\n1,2,3\n") << "The depths must go down"
                                       << 1 << "\"50-100\"";
    QTest::newRow("tops and spans mixed") << QByteArray("year_bp,0-50,50\n1,2,3\n")
                                          << "Depth headers must all be tops or all be spans" << 1 << "";
    QTest::newRow("unknown year column") << QByteArray("time,0,50\n1,2,3\n") << "The first column must be the year BP"
                                         << 1 << "\"time\"";
    QTest::newRow("depth header that is no depth") << QByteArray("year_bp,0,deep\n1,2,3\n")
                                                   << "A depth header must be a depth" << 1 << "\"deep\"";
    QTest::newRow("unknown unit") << QByteArray("year_bp,0 (ft),1 (ft)\n1,2,3\n") << "A depth header must be a depth"
                                  << 1 << "";
    QTest::newRow("year twice") << QByteArray("year_bp,0,50\n1,2,3\n2,2,3\n1,5,6\n") << "The year is given twice" << 4
                                << "\"1\"";
    QTest::newRow("unclosed quote") << QByteArray("year_bp,0,50\n1,\"2,3\n") << "An unclosed quote" << 2 << "";
    QTest::newRow("no rows") << QByteArray("year_bp,0,50\n\n") << "The file holds a header and no rows" << 1 << "";
    // A lone top has neither a next top nor an earlier thickness to give its bottom, so a single
    // column has to be written as a span.
    QTest::newRow("one depth without its span") << QByteArray("year_bp,0\n1,2\n") << "A single depth column needs"
                                                << 1 << "";
}

// Each text must end in a PelorinError that carries message, line, file and excerpt as separate
// parts. If the read returns normally, QFAIL ends the case.
void TestCsvSource::refusals() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(QString, excerpt);
    const std::string path = test::WriteFile(dir_, "bad.csv", text);
    try {
        ReadCsvSource(path);
        QFAIL("no refusal");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.message()).startsWith(message), e.what());
        QCOMPARE(e.line(), line);
        QCOMPARE(QString::fromStdString(e.file()), QString::fromStdString(path));
        if (!excerpt.isEmpty()) QCOMPARE(QString::fromStdString(e.excerpt()), excerpt);
    }
}

// Sends the same texts through the CSV reader and through TextReader and expects identical doubles
// from both, so a value does not depend on the format it was stored in.
void TestCsvSource::numbersAsTheOwnReaderReadsThem() {
    // Texts whose doubles a careless conversion gets wrong in the last bit.
    const char* texts[] = {"0.1", "2.2250738585072014e-308", "9007199254740993", "1.7976931348623157e308",
                           "0.30000000000000004", "123456789012345678901234567890", "-0.000001234"};
    QByteArray own;
    for (const char* t : texts) own += QByteArray(t) + "\n";
    // The header uses a span because a single depth given as a top is refused.
    QByteArray rows = "year_bp,0-1\n";
    // The years count down from 100, so the rows are already oldest first and row i still holds
    // texts[i] after reading.
    for (std::size_t i = 0; i < std::size(texts); ++i) rows += QByteArray::number(int(100 - i)) + "," + texts[i] + "\n";
    const DataSource s = ReadCsvSource(test::WriteFile(dir_, "exact.csv", rows));
    TextReader reader(test::WriteFile(dir_, "exact.txt", own));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const double expected = reader.readReal();
        const double got = s.data->at(static_cast<std::int64_t>(i), 0);
        // Compares the bytes, since QCOMPARE on doubles allows a small tolerance and would accept
        // the last-bit errors looked for here.
        QVERIFY2(std::memcmp(&expected, &got, sizeof got) == 0, texts[i]);
    }
}

// Writes a set as text, checks how the text begins, and reads it back. The set has a gap between
// 250 and 300, a negative year, missing values and very large and small numbers, all of which must
// survive the round trip.
void TestCsvSource::writtenLayoutReadsBack() {
    const ExploreDataSet set("x.asg", "K", {12000.5, 3, -60}, {{0, 0.1}, {0.1, 250}, {300, 1e6}},
                             {0.1, M, -1e-300, 1.0 / 3, 2e300, M, 7, 8, -0.0});
    const std::string text = CsvText(set);
    // Fixes the written form: every column as a span, 1e6 in plain digits, and a missing value as
    // an empty field between two commas.
    QVERIFY2(text.starts_with("year_bp,0-0.1,0.1-250,300-1000000\n12000.5,0.1,,-1e-300\n"), text.c_str());
    const DataSource back = ReadCsvSource(test::WriteFile(dir_, "back.csv", QByteArray::fromStdString(text)));
    QCOMPARE(back.data->years(), set.years());
    QCOMPARE(back.data->columns(), set.columns());
    QCOMPARE(Values(*back.data), Values(set));
}

void TestCsvSource::formatOfAFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<SourceFormat>("format");
    QTest::newRow(".csv") << "a.csv" << QByteArray("year_bp,0,1\n") << SourceFormat::Csv;
    QTest::newRow(".TSV") << "a.TSV" << QByteArray("age\t0\t1\n") << SourceFormat::Csv;
    // Tabs alone do not make a .txt file a table: this one starts with a year column, while the
    // next case has tabs and only numbers and stays the program's own text.
    QTest::newRow(".txt with tabs and a year column") << "a.txt" << QByteArray("years BP\t0\t1\n1\t2\t3\n")
                                                      << SourceFormat::Csv;
    QTest::newRow(".txt with tabs, own layout") << "b.txt" << QByteArray("1\t2\n3\t4\n") << SourceFormat::PelorinText;
    QTest::newRow("own headed layout") << "c.asg" << QByteArray("2 T UNITS (K)\n1\n50\n1 2\n")
                                       << SourceFormat::PelorinText;
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end.
    QTest::newRow("classic NetCDF by content") << "d.txt" << QByteArray("CDF\x01\0\0\0\0", 8) << SourceFormat::NetCdf;
    QTest::newRow("64-bit offset NetCDF") << "e.dat" << QByteArray("CDF\x02", 4) << SourceFormat::NetCdf;
    // The leading bytes outweigh the extension, so a NetCDF-4 file named .csv is not handed to the
    // CSV reader.
    QTest::newRow("NetCDF-4 (HDF5) by content, named .csv")
        << "f.csv" << QByteArray("\x89HDF\r\n\x1a\n", 8) << SourceFormat::NetCdf;
    // The letters CDF are not enough; with a version byte of 7 the file is treated as the
    // program's own text.
    QTest::newRow("CDF with another version byte") << "g.kvr" << QByteArray("CDF\x07") << SourceFormat::PelorinText;
}

void TestCsvSource::formatOfAFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(SourceFormat, format);
    QCOMPARE(DetectSourceFormat(test::WriteFile(dir_, name, bytes)), format);
}

// Supplies main with a core application only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestCsvSource)
#include "tst_csvsource.moc"
