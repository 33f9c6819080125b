/*
 * Writes, reads and imports legend files in a temporary folder and compares exact bytes, parsed
 * classes or the error raised. A legend file holds a class count and then one line per class with
 * number, low bound, high bound, colour and label. WriteLegend and ReadLegend go by line order,
 * whereas ReadLegendForImport goes by the class numbers in the file. The tests share one folder,
 * so they keep to different file names, while each read fills a fresh program state.
 */
#include "legend/LegendFile.h"
#include "core/PelorinError.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace pelorin;
using namespace pelorin::test;

// Qt Test runs the private slots as tests, and a slot named like another plus "_data" supplies
// that test's rows. Helpers such as file() therefore stay outside the slots section. The temporary
// folder lives as long as this object, so files written by one test are still there in the next.
class TestLegendFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Only builds a path inside the shared folder. Neither a file nor a subfolder appears, which
    // writeFailureNamesTheFile and readMissingFile rely on.
    std::string file(const char* name) const { return PathIn(dir_, name); }

private slots:
    void legendPath_data() {
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension replaced") << "/runs/core7.asg" << "/runs/core7.leg";
        QTest::newRow("bare name") << "d.asg" << "d.leg";
        // The last three characters are swapped for "leg" wherever the dot stands: "site.kvr2"
        // loses "vr2" and keeps "site.k", which gives "site.kleg".
        QTest::newRow("any three characters") << "/runs/site.kvr2" << "/runs/site.kleg";
        QTest::newRow("characters, not bytes") << QString::fromUtf8("/runs/\u00e9t\u00e9.\u00e4sg")
                                               << QString::fromUtf8("/runs/\u00e9t\u00e9.leg");
    }
    void legendPath() {
        QFETCH(QString, dataFile);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(LegendPath(dataFile.toStdString())), expected);
    }

    // Pins the layout byte by byte: count and class numbers are right-aligned in two columns,
    // colours are decimal (0x7777FF is 7829503), two blanks stand before the label even when it is
    // empty, and no line end follows the last class.
    void writesTheThreeClassExample() {
        const std::string path = file("three.leg");
        WriteLegend(path, 3,
                    {{"0.00000", "9.00000", 0xFFFFFF, ""},
                     {"9.00000", "18.00000", 0x7777FF, ""},
                     {"18.00000", "30.00000", 0x0000FF, ""}});
        QCOMPARE(ReadAll(path), QByteArray(" 3\n"
                                           " 1 0.00000 9.00000 16777215  \n"
                                           " 2 9.00000 18.00000 7829503  \n"
                                           " 3 18.00000 30.00000 255  "));
    }

    void writesFieldsAsGiven() {
        // Fourteen rows are the most a legend may have, and they also bring in two-digit class
        // numbers, which fill the number column without a leading blank.
        std::vector<LegendRow> rows(14, LegendRow{"1", "2", 0, ""});
        rows[0] = {"abc", "1,5", -1, "two words"};
        // The label's own two blanks follow the two separating ones, so the line for class 10
        // shows four blanks after 65280.
        rows[9] = {"-2.50000", "12.5", 0x00FF00, "  kept blanks"};
        const std::string path = file("fourteen.leg");
        WriteLegend(path, 14, rows);
        const QList<QByteArray> lines = ReadAll(path).split('\n');
        // One count line and 14 class lines. A line end after the last class would add a
        // sixteenth, empty piece.
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines[0], QByteArray("14"));
        // Bound texts go out unchanged, even when they are no numbers.
        QCOMPARE(lines[1], QByteArray(" 1 abc 1,5 -1  two words"));
        QCOMPARE(lines[9], QByteArray(" 9 1 2 0  "));
        QCOMPARE(lines[10], QByteArray("10 -2.50000 12.5 65280    kept blanks"));
        QCOMPARE(lines[14], QByteArray("14 1 2 0  "));
    }

    void overwritesAnOlderFile() {
        const std::string path = file("over.leg");
        // The old content is far longer than the new legend, so an overwrite that did not shorten
        // the file would leave a tail of x characters.
        WriteAll(path, QByteArray(1000, 'x'));
        WriteLegend(path, 2, {{"0", "1", 1, ""}, {"1", "2", 2, ""}});
        QCOMPARE(ReadAll(path), QByteArray(" 2\n 1 0 1 1  \n 2 1 2 2  "));
    }

    // The count must lie in 1 to 14 and may not exceed the rows handed over. The first two cases
    // supply enough rows, so there the count alone is at fault.
    void writeRefuses_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("no classes") << 0 << 2 << "Invalid number of legend classes 0";
        QTest::newRow("more than 14 classes") << 15 << 15 << "Invalid number of legend classes 15";
        QTest::newRow("fewer rows than classes") << 3 << 2 << "Legend has 2 rows for 3 classes";
    }
    void writeRefuses() {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(QString, message);
        const std::string path = file("refused.leg");
        // The data rows share this name. Removing the file first ensures that the last check sees
        // only what this call did.
        QFile::remove(QString::fromStdString(path));
        // The last argument is the line number expected in the error, as in importRefuses. It is 0
        // here because no line of a file is being read.
        QVERIFY(ExpectError([&] { WriteLegend(path, count, std::vector<LegendRow>(rows, LegendRow{"0", "1", 0, ""})); }, message.toStdString(), 0));
        // The refusal has to come before the file is created, or a rejected legend would leave an
        // empty or partial file behind.
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
    }

    void writeFailureNamesTheFile() {
        const std::string path = file("no-such-folder/x.leg");
        try {
            WriteLegend(path, 2, {{"0", "1", 1, ""}, {"1", "2", 2, ""}});
            QFAIL("writing into a missing folder succeeded");
        } catch (const PelorinError& e) {
            QCOMPARE(QString::fromStdString(e.file()), QString::fromStdString(path));
            // The message holds the system's reason but not the path, which travels separately in
            // file().
            QCOMPARE(e.message(), std::string("Cannot create file (No such file or directory)"));
            QCOMPARE(e.kind(), PelorinError::Kind::Io);
        }
    }

    // A legend name that is a link gets a legend of its own; the file the
    // link pointed at (here a data file) keeps every byte.
    void replacesALinkNotItsTarget() {
        const std::string data = file("linked.asg");
        WriteAll(data, QByteArray("1 2 3\n"));
        const std::string path = file("linked.leg");
        // QFile::link takes the target first, so linked.leg is the link and linked.asg the file it
        // points at.
        QVERIFY(QFile::link(QString::fromStdString(data), QString::fromStdString(path)));
        WriteLegend(path, 2, {{"0", "1", 1, ""}, {"1", "2", 2, ""}});
        QVERIFY(!QFileInfo(QString::fromStdString(path)).isSymLink());
        QCOMPARE(ReadAll(path), QByteArray(" 2\n 1 0 1 1  \n 2 1 2 2  "));
        QCOMPARE(ReadAll(data), QByteArray("1 2 3\n"));
    }

    // Rows are handed over in a vector counted from 0, but come back in Legend counted from 1, so
    // the first row is Legend[1].
    void roundTrip() {
        const std::string path = file("round.leg");
        WriteLegend(path, 3,
                    {{"-2.50000", "0.00000", 0xFFFFFF, ""},
                     {"0.00000", "2.40000", 0x7777FF, "two words"},
                     {"2.40000", "7.30000", 0x0000FF, "  padded  "}});
        auto state = NewState();
        ReadLegend(path, *state);
        QCOMPARE(state->NoLegend, 3);
        QCOMPARE(state->Legend[1].Low, -2.5);
        // QCOMPARE allows doubles a small relative difference. Against 0.0 that allowance shrinks
        // to nothing, so the bound must be exactly zero.
        QCOMPARE(state->Legend[1].High, 0.0);
        QCOMPARE(state->Legend[2].High, 2.4);
        QCOMPARE(state->Legend[3].High, 7.3);
        QCOMPARE(state->Legend[1].Kleur, Color(0xFFFFFF));
        QCOMPARE(state->Legend[2].Kleur, Color(0x7777FF));
        QCOMPARE(state->Legend[3].Kleur, Color(0x0000FF));
        // Label texts come back with the two separating blanks in front.
        QCOMPARE(state->Legend[1].LegTxt, std::string("  "));
        QCOMPARE(state->Legend[2].LegTxt, std::string("  two words"));
        QCOMPARE(state->Legend[3].LegTxt, std::string("    padded  "));
    }

    // Each row: a file, then the classes ReadLegend gives (Low, High, Kleur, LegTxt of class 1 and the last).
    void readQuirks_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lastHigh");
        QTest::addColumn<Color>("firstColour");
        QTest::addColumn<Color>("lastColour");
        QTest::addColumn<QString>("lastLabel");

        // The carriage return belongs to the line end, so it must not turn up at the end of the
        // label.
        QTest::newRow("CR LF line ends")
            << QByteArray(" 2\r\n 1 0 1 255  a\r\n 2 1 2 65280  b\r\n") << 2 << 2.0 << Color(255) << Color(65280)
            << "  b";
        // The lines are numbered 7 and 5 yet become classes 1 and 2.
        QTest::newRow("class numbers ignored, line order counts")
            << QByteArray(" 2\n 7 0 1 1  first\n 5 1 3 2  second") << 2 << 3.0 << Color(1) << Color(2)
            << "  second";
        // Integers may carry a base prefix: $ and 0x for hexadecimal, % for binary and & for
        // octal. So $FF gives 255 and &17 gives 1 * 8 + 7 = 15.
        QTest::newRow("integer prefixes")
            << QByteArray(" $2\n 0x1 0 1 $FF  \n %10 1 2 &17  ") << 2 << 2.0 << Color(255) << Color(15) << "  ";
        // All 32 bits set read as the signed value -1 instead of being refused as too large.
        // Nothing follows the colour, so the label is empty, without the usual two blanks.
        QTest::newRow("hex colour as bit pattern") << QByteArray("1\n1 0 1 $FFFFFFFF") << 1 << 1.0 << Color(-1)
                                                   << Color(-1) << "";
        // The count is 1, so the rest of the first line is skipped and the line for class 2 is
        // never stored. The bounds also show that exponents are accepted.
        QTest::newRow("text after the count, lines after the last class")
            << QByteArray(" 1 classes follow\n 1 -1.5e1 2.5E0 9  x\n 2 9 9 9  ignored\n") << 1 << 2.5 << Color(9)
            << Color(9) << "  x";
        // Tabs separate fields like blanks, and a line end inside a class does too: class 2
        // collects 2, 1, 2 and 4 from four lines, then takes the rest of the last one as its
        // label.
        QTest::newRow("tabs and fields over line ends")
            << QByteArray("2\n1\t0\t1\t3\tt\n2\n1\n2\n4  l") << 2 << 2.0 << Color(3) << Color(4) << "  l";
        QTest::newRow("Ctrl-Z ends the file") << QByteArray("1\n1 0 5 6  z\x1a junk") << 1 << 5.0 << Color(6)
                                               << Color(6) << "  z";
    }
    void readQuirks() {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(double, lastHigh);
        QFETCH(Color, firstColour);
        QFETCH(Color, lastColour);
        QFETCH(QString, lastLabel);
        const std::string path = file("quirk.leg");
        WriteAll(path, content);
        auto state = NewState();
        ReadLegend(path, *state);
        QCOMPARE(state->NoLegend, count);
        QCOMPARE(state->Legend[count].High, lastHigh);
        QCOMPARE(state->Legend[1].Kleur, firstColour);
        QCOMPARE(state->Legend[count].Kleur, lastColour);
        QCOMPARE(QString::fromStdString(state->Legend[count].LegTxt), lastLabel);
    }

    void readRefuses_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("count 0") << QByteArray(" 0\n") << "number of legend classes 0";
        QTest::newRow("count -1") << QByteArray("-1\n 1 0 1 0  ") << "number of legend classes -1";
        // All 15 class lines are present, so the count itself must be refused and not a missing
        // line.
        QTest::newRow("count 15")
            << QByteArray("15\n" + QByteArray(" 1 0 1 0  \n").repeated(15)) << "number of legend classes 15";
        // Reading a number from an empty file yields 0, so this ends in the same refusal as a
        // written count of 0.
        QTest::newRow("empty file") << QByteArray() << "number of legend classes 0";
        QTest::newRow("ends before the last class line") << QByteArray(" 3\n 1 0 1 0  \n 2 1 2 0  \n")
                                                         << "ends before class line 3";
        QTest::newRow("header only") << QByteArray(" 2") << "ends before class line 1";
        // WriteLegend puts such a text out unchanged, as writesFieldsAsGiven shows, but reading
        // insists on a number with a decimal point.
        QTest::newRow("comma in a bound") << QByteArray(" 1\n 1 1,5 2 0  ") << "Invalid input";
        QTest::newRow("letters in a bound") << QByteArray(" 1\n 1 abc 2 0  ") << "Invalid input";
        QTest::newRow("real colour") << QByteArray(" 1\n 1 0 2 1.5  ") << "Invalid input";
    }
    void readRefuses() {
        QFETCH(QByteArray, content);
        QFETCH(QString, messagePart);
        const std::string path = file("bad.leg");
        WriteAll(path, content);
        auto state = NewState();
        try {
            ReadLegend(path, *state);
            QFAIL("a faulty legend file was read");
        } catch (const PelorinError& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(messagePart), e.what());
            QCOMPARE(QString::fromStdString(e.file()), QString::fromStdString(path));
        }
        // The class array is never written past its 14 entries.
        QVERIFY(state->NoLegend <= MaxLegend);
    }

    void readMissingFile() {
        auto state = NewState();
        try {
            ReadLegend(file("absent.leg"), *state);
            QFAIL("a missing legend file was read");
        } catch (const PelorinError& e) {
            QCOMPARE(QString::fromStdString(e.message()), QString(kFileNotFound));
        }
    }

    // Import stops after the line whose number equals the count, here 3. Numbers 15 and 0 lie
    // outside 1 to 3 and are dropped, and the line for class 2 comes too late, so two lines remain
    // and class 2 has none.
    void importReadsUpToTheLineNumberedWithTheCount() {
        const std::string path = file("import.leg");
        WriteAll(path, " 3\n"
                       " 1 0 10 1  first\n"
                       "15 99 99 9  no such class\n"
                       " 0 98 98 8  nor this\n"
                       " 3 20 30 3  third\n"
                       " 2 10 20 2  after the end\n");
        const ImportedLegend legend = ReadLegendForImport(path);
        QCOMPARE(legend.count, 3);
        QCOMPARE(legend.lines.size(), std::size_t(2));
        QCOMPARE(legend.lines[0].number, 1);
        QCOMPARE(legend.lines[1].number, 3);
        QCOMPARE(legend.lines[1].label, std::string("  third"));
    }

    // Accepted lines keep their order in the file and carry their own number, so the caller must
    // place them by number and not by index. Here the order is 2, 1, 3, with 15 and -4 dropped.
    void importPlacesByNumber() {
        const std::string path = file("import2.leg");
        WriteAll(path, " 3\n 2 10 20 2  b\n15 99 99 9  x\n 1 0 10 1  a\n-4 0 0 0\n 3 20 30 3  c");
        const ImportedLegend legend = ReadLegendForImport(path);
        QCOMPARE(legend.lines.size(), std::size_t(3));
        QCOMPARE(legend.lines[0].number, 2);
        QCOMPARE(legend.lines[1].number, 1);
        QCOMPARE(legend.lines[1].low, 0.0);
        QCOMPARE(legend.lines[1].high, 10.0);
        QCOMPARE(legend.lines[1].colour, Color(1));
        QCOMPARE(legend.lines[2].number, 3);
    }

    void importRefuses_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::newRow("no line with the count's number")
            << QByteArray(" 3\n 5 0 1 0  \n 6 1 2 0  \n 7 2 3 0  \n") << "Legend file ends before class line 3" << 4;
        QTest::newRow("count above 14")
            << QByteArray("20\n 1 0 1 0  \n20 1 2 0  ") << "Invalid number of legend classes 20" << 1;
        QTest::newRow("malformed bound") << QByteArray(" 2\n 1 0 x 0  \n 2 1 2 0  ") << kInvalidInput << 2;
    }
    void importRefuses() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(int, line);
        const std::string path = file("import-bad.leg");
        WriteAll(path, content);
        QVERIFY(ExpectError([&] { ReadLegendForImport(path); }, message.toStdString(), line));
    }
};

// The guiless variant creates only a core application object, so these tests run without a
// display.
QTEST_GUILESS_MAIN(TestLegendFile)
#include "tst_legendfile.moc"
