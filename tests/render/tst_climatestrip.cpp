// The climate-period strip on Image4.

#include "render/ClimateStrip.h"
#include "core/NumberText.h"
#include "tests/render/RenderTestUtil.h"

#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// MaxNoRows 15000 on the graphs' 955-pixel time axis.
constexpr double kHDist = 955.0 / 15000;
// ShowAge takes the graph's geometry, not the strip's: the canvas in the tests is 50 pixels high,
// but its marks must line up with the time axis of the 550-pixel graph.
const PlotGeometry kGraph = PlotGeometry::Of(1000, 550, 0, 15000, 0, 1);

// The six numbers after the year mix fractions, a sign and an exponent, which must all parse.
// `rest` is appended as it stands, so it has to bring its own leading blank.
QByteArray Record(int year, const QByteArray& rest) {
    return QByteArray::number(year) + " 1.5 2 3 -4 5e1 6" + rest + "\r\n";
}

// Mark positions read back from the strip: black pixels in row 5.
QList<int> Marks(const Canvas& c) {
    // Row 5 lies below the age line in row 0 and above the names, which start at row 10, so black
    // there can only be a mark. The list runs from left to right, oldest year first.
    QList<int> xs;
    for (int x = 0; x < c.width(); ++x)
        if (c.pixel(x, 5) == clBlack) xs << x;
    return xs;
}

// Time runs from right to left: year 15000 sits at x 30 and year 0 at x 985.
int XOf(int year) { return int(RoundHalfEven((15000 - year) * kHDist + 30)); }

}  // namespace

class TestClimateStrip : public QObject {
    Q_OBJECT

private slots:
    void periodName_data();
    void periodName();
    void marks_data();
    void marks();
    void markAndNameAt221();
    void noFileLeavesStripWhite();
};

// Of two or more words the first is dropped, whether it is a number or not, and the others are
// joined without blanks. A single word is kept whole, which is why "1\tX" comes back with its 1:
// the tab doesn't split it.
void TestClimateStrip::periodName_data() {
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("name");  // "-" for no name: the record fails
    QTest::newRow("number and two words") << "  3 Late Atlantic" << "LateAtlantic";
    QTest::newRow("one word") << " Boreal" << "Boreal";
    QTest::newRow("first word dropped") << " Late Atlantic" << "Atlantic";
    QTest::newRow("inner blanks removed") << " 2 Sub  Boreal " << "SubBoreal";
    QTest::newRow("tab is not a blank") << " 1\tX" << "1\tX";
    QTest::newRow("nothing after the numbers") << "" << "-";
    QTest::newRow("blanks only") << "   " << "-";
}

void TestClimateStrip::periodName() {
    QFETCH(QString, rest);
    QFETCH(QString, name);
    const std::optional<std::string> got = PeriodName(rest.toStdString());
    QCOMPARE(got ? QString::fromStdString(*got) : QString("-"), name);
}

void TestClimateStrip::marks_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QList<int>>("years");
    QTest::newRow("a run of one name gives one mark at its first year")
        << Record(12000, " 1 PreBoreal") + Record(11000, " 2 PreBoreal") + Record(10000, " 3 Boreal")
        << QList<int>{12000, 10000};
    // A name is compared with the one before it, not with the names seen earlier, so the second A
    // gets a mark of its own.
    QTest::newRow("a name repeated after another gives a new mark")
        << Record(12000, " 1 A") + Record(9000, " 1 B") + Record(6000, " 1 A") << QList<int>{12000, 9000, 6000};
    QTest::newRow("names differing only in inner blanks are one period")
        << Record(12000, " 1 Sub Boreal") + Record(9000, " 2 SubBoreal") << QList<int>{12000};
    QTest::newRow("names compare case-sensitively")
        << Record(12000, " 1 Boreal") + Record(9000, " 1 boreal") << QList<int>{12000, 9000};
    // The comma in "5,5" breaks the second record. The third is well formed but is no longer
    // reached.
    QTest::newRow("malformed number ends the strip, marks so far stay")
        << Record(12000, " 1 A") + "9000 1 2 3 4 5,5 6 1 B\r\n" + Record(6000, " 1 C") << QList<int>{12000};
    QTest::newRow("record without a name ends the strip")
        << Record(12000, " 1 A") + Record(9000, "") + Record(6000, " 1 C") << QList<int>{12000};
    QTest::newRow("blank line at the end ends it silently")
        << Record(12000, " 1 A") + Record(9000, " 1 B") + "\r\n" << QList<int>{12000, 9000};
    QTest::newRow("header alone draws the top line only") << QByteArray() << QList<int>{};
    // 40000 lands near x -1562 and -20000 near x 2258. Neither ends the strip: the record after
    // them still gets its mark.
    QTest::newRow("years outside the picture draw nothing")
        << Record(40000, " 1 A") + Record(-20000, " 1 B") + Record(7500, " 1 C") << QList<int>{7500};
}

void TestClimateStrip::marks() {
    QFETCH(QByteArray, records);
    QFETCH(QList<int>, years);
    QTemporaryDir dir;
    auto s = NewState();
    s->MaxNoRows = 15000;
    s->ClimFileName = WriteFile(dir, "Climate.txt", "BPYear P PE JanT JulT PlantC ManureC Period\r\n" + records);
    Canvas c(1000, 50);
    ShowAge(c, *s, kGraph);

    // The rows list their years from old to new, which gives rising x values in the same order as
    // Marks finds them.
    QList<int> want;
    for (int y : years) want << XOf(y);
    QCOMPARE(Marks(c), want);
    // The age line along the top, x 30 to 984.
    QCOMPARE(c.pixel(29, 0), clWhite);
    QCOMPARE(c.pixel(30, 0), clBlack);
    QCOMPARE(c.pixel(984, 0), clBlack);
    QCOMPARE(c.pixel(985, 0), clWhite);
}

void TestClimateStrip::markAndNameAt221() {
    QTemporaryDir dir;
    auto s = NewState();
    s->MaxNoRows = 15000;
    // The header's wording doesn't matter and its line may end in a bare newline; it is skipped as
    // one line.
    s->ClimFileName = WriteFile(dir, "Climate.txt", "header\n" + Record(12000, " 3 Late Atlantic"));
    Canvas c(1000, 50);
    ShowAge(c, *s, kGraph);
    // Round(3000 * 955 / 15000 + 30) = Round(221) = 221.
    for (int y = 1; y <= 9; ++y) QCOMPARE(c.pixel(221, y), clBlack);
    QCOMPARE(c.pixel(220, 5), clWhite);
    QCOMPARE(c.pixel(222, 5), clWhite);
    QVERIFY(ShowsText(c, 221, 10, "LateAtlantic"));
}

void TestClimateStrip::noFileLeavesStripWhite() {
    QTemporaryDir dir;
    auto s = NewState();
    s->MaxNoRows = 15000;
    // The folder exists but the file doesn't. ShowAge must return without an exception and leave
    // out even the age line, which a file with just a header does get.
    s->ClimFileName = dir.filePath("Climate.txt").toStdString();
    Canvas c(1000, 50);
    ShowAge(c, *s, kGraph);
    QVERIFY(AllWhite(c));
}

QTEST_MAIN(TestClimateStrip)
#include "tst_climatestrip.moc"
