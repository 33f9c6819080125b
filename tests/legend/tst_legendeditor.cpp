/*
 * Checks the model behind the legend editor without a window: the class bounds and colours it
 * proposes from the data range, how typed bounds and imported legend files change its rows, and
 * what ready() writes. init() makes a fresh ProgramState before each test row, and Opened() sets
 * the class count before recompute() fills the rows from that state. Bounds are held as text,
 * editText(k) as the lower and labelText(k) as the upper bound of class k, so the border between
 * two classes is stored twice and a valid edit of row k is passed to the label of row k - 1. The
 * tests share one temporary folder, which is why leftovers are removed before they could be read.
 */
#include "legend/LegendEditor.h"
#include "core/PelorinError.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// Both ends are included. The tests start at 1 because classes are numbered from 1.
QStringList Strings(const std::vector<std::string>& texts, int first, int last) {
    QStringList out;
    for (int k = first; k <= last; ++k) out << QString::fromStdString(texts[static_cast<std::size_t>(k)]);
    return out;
}

// An editor opened once on the given range with n classes.
LegendEditorModel Opened(const ProgramState& state, int n) {
    // The count comes first: recompute() proposes bounds and colours for the count it finds.
    LegendEditorModel model;
    model.setCount(n);
    model.recompute(state);
    return model;
}

}  // namespace

class TestLegendEditor : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Replaced by init() before each test function and each data row, so a test may change it
    // freely.
    std::unique_ptr<ProgramState> state_;

    std::string file(const char* name) const { return PathIn(dir_, name); }

private slots:
    void init() {
        state_ = NewState();
        state_->MinValue = 0;
        state_->MaxValue = 30;
        state_->Eenheden1 = "mg/l";
        // ready() names its file after this one: core7.asg gives core7.leg.
        state_->DataFileName1 = file("core7.asg");
        // The folder outlives a single test, so a legend written by an earlier one could otherwise
        // be read as this one's result. Removing a file that is not there does no harm.
        QFile::remove(QString::fromStdString(LegendPath(state_->DataFileName1)));
    }

    void boundTexts_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("expected");
        // The step is a little below an even share and the last class takes the rest: 30 / 3 would
        // be 10, the step is 9, and the last class runs from 18 to 30.
        QTest::newRow("0..30, 3") << 0.0 << 30.0 << 3 << QStringList{"0.00000", "9.00000", "18.00000", "30.00000"};
        QTest::newRow("0..30, 2") << 0.0 << 30.0 << 2 << QStringList{"0.00000", "14.00000", "30.00000"};
        QTest::newRow("0..100, 5") << 0.0 << 100.0 << 5
                                   << QStringList{"0.00000", "18.00000", "36.00000", "54.00000", "72.00000", "100.00000"};
        // The inner bounds are multiples of the step, while the ends stay the exact range. With a
        // step of 2.4 they are 0, 2.4 and 4.8, not -0.1, 2.3 and 4.7 as counted from -2.5.
        QTest::newRow("-2.5..7.3, 4") << -2.5 << 7.3 << 4
                                      << QStringList{"-2.50000", "0.00000", "2.40000", "4.80000", "7.30000"};
        QTest::newRow("0.6..3.6, 3") << 0.6 << 3.6 << 3 << QStringList{"0.60000", "1.80000", "2.70000", "3.60000"};
        QTest::newRow("0..1, 2") << 0.0 << 1.0 << 2 << QStringList{"0.00000", "0.48000", "1.00000"};
        // An empty range has no step: every bound shows the one value.
        QTest::newRow("all zeros") << 0.0 << 0.0 << 3 << QStringList{"0.00000", "0.00000", "0.00000", "0.00000"};
        QTest::newRow("all 5") << 5.0 << 5.0 << 2 << QStringList{"5.00000", "5.00000", "5.00000"};
    }
    void boundTexts() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, n);
        QFETCH(QStringList, expected);
        const std::vector<std::string> t = LegendEditorModel::BoundTexts(min, max, n);
        // n classes have n + 1 bounds, at 1 to n + 1: class k runs from bound k to bound k + 1.
        QCOMPARE(Strings(t, 1, n + 1), expected);
    }

    void boundTextsStayNumbers_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("no data: min above max") << 9.999999999999999e26 << -9.999999999999999e26;
        QTest::newRow("tiny range") << 0.0 << 1e-300;
        // The difference of the two is 2e308, more than a double can hold, so computing max - min
        // gives infinity.
        QTest::newRow("huge range") << -1e308 << 1e308;
        // Neighbouring doubles at 1e10 lie about 0.0000019 apart, less than the last of the five
        // decimals shown.
        QTest::newRow("one unit apart") << 1e10 << std::nextafter(1e10, 2e10);
    }
    void boundTextsStayNumbers() {
        QFETCH(double, min);
        QFETCH(double, max);
        for (int n = 2; n <= MaxLegend; ++n) {
            // Looks at every element, 0 included, and only for text that is no number. What the
            // bounds are is left open for such ranges.
            for (const std::string& t : LegendEditorModel::BoundTexts(min, max, n)) {
                const QString text = QString::fromStdString(t);
                QVERIFY2(!text.contains("nan", Qt::CaseInsensitive) && !text.contains("inf", Qt::CaseInsensitive),
                         qPrintable(text));
            }
        }
    }

    void rampColours_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("2") << 2 << QList<int>{0xFFFFFF, 0x0000FF};
        // The middle between FF and 00 is 127.5, and 77 (119) and 88 (136) are both 8.5 away from
        // it. The lower one wins, as it leaves less blue and green beside the full red.
        QTest::newRow("3: tie goes to the redder entry") << 3 << QList<int>{0xFFFFFF, 0x7777FF, 0x0000FF};
        QTest::newRow("5") << 5 << QList<int>{0xFFFFFF, 0xBBBBFF, 0x7777FF, 0x4444FF, 0x0000FF};
        // Of the sixteen levels from FF down to 00 in steps of 11, fourteen classes use all but BB
        // and 44.
        QTest::newRow("14") << 14
                            << QList<int>{0xFFFFFF, 0xEEEEFF, 0xDDDDFF, 0xCCCCFF, 0xAAAAFF, 0x9999FF, 0x8888FF,
                                          0x7777FF, 0x6666FF, 0x5555FF, 0x3333FF, 0x2222FF, 0x1111FF, 0x0000FF};
    }
    void rampColours() {
        QFETCH(int, n);
        QFETCH(QList<int>, expected);
        const auto kleur = LegendEditorModel::RampColors(n);
        QList<int> got;
        for (int k = 1; k <= n; ++k) got << kleur[static_cast<std::size_t>(k)];
        QCOMPARE(got, expected);
        // Entries past the count stay 0, so no colour of a longer ramp shows up in them.
        for (int k = n + 1; k <= MaxLegend; ++k) QCOMPARE(kleur[static_cast<std::size_t>(k)], Color(0));
    }

    void recomputeFillsRows() {
        LegendEditorModel model = Opened(*state_, 2);
        QCOMPARE(model.groupCaption(), std::string(" Legend properties (Units: mg/l)"));
        QCOMPARE(model.editText(1), std::string("0.00000"));
        QCOMPARE(model.labelText(1), std::string("14.00000"));
        // The same border as labelText(1), seen from the class above it. The two texts have to
        // agree.
        QCOMPARE(model.editText(2), std::string("14.00000"));
        QCOMPARE(model.labelText(2), std::string("30.00000"));
        QCOMPARE(model.kleur(1), Color(0xFFFFFF));
        QCOMPARE(model.kleur(2), Color(0x0000FF));
        QVERIFY(model.rowVisible(2));
        QVERIFY(!model.rowVisible(3));

        // A new count discards typed bounds and shows the new row.
        model.editChanged(2, "12");
        // Edit 2 passes its text on only when it is left, so without this call label 1 would still
        // read 14.00000.
        model.editExit(2);
        QCOMPARE(model.labelText(1), std::string("12"));
        // setCount() returns whether the count changed, after holding it between 2 and 14. That is
        // why 3 again gives false, 99 gives true (3 to 14), 20 gives false (held at 14 already)
        // and 1 gives true (14 to 2).
        QVERIFY(model.setCount(3));
        model.recompute(*state_);
        QCOMPARE(model.labelText(1), std::string("9.00000"));
        QVERIFY(model.rowVisible(3));
        QCOMPARE(model.kleur(2), Color(0x7777FF));
        QVERIFY(!model.setCount(3));
        QVERIFY(model.setCount(99));  // held at 14 ...
        QCOMPARE(model.count(), MaxLegend);
        QVERIFY(!model.setCount(20));
        QVERIFY(model.setCount(1));  // ... and at 2
        QCOMPARE(model.count(), 2);
    }

    void propagation_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onChange");
        QTest::addColumn<bool>("onExit");
        // Edits 2, 3 and 5 pass their text on only when left; 4, 6, 7 and 14 do so at each change.
        QTest::newRow("edit 4 on change") << 4 << "12.5" << true << true;
        QTest::newRow("edit 3 on exit only") << 3 << "12.5" << false << true;
        QTest::newRow("edit 2 on exit only") << 2 << "1e1" << false << true;
        QTest::newRow("edit 5 on exit only") << 5 << "-7" << false << true;
        // A sign, a missing digit on one side of the point, an exponent and leading blanks all
        // count as a number. A comma, a trailing blank, a lone sign or an empty text does not.
        QTest::newRow("edit 6 on change") << 6 << "+.5" << true << true;
        QTest::newRow("edit 14 on change") << 14 << "3." << true << true;
        QTest::newRow("leading blanks kept as typed") << 7 << "  7" << true << true;
        QTest::newRow("minus sign alone") << 4 << "-" << false << false;
        QTest::newRow("letters") << 3 << "abc" << false << false;
        QTest::newRow("comma") << 8 << "1,5" << false << false;
        QTest::newRow("trailing blank") << 4 << "1 " << false << false;
        QTest::newRow("empty") << 9 << "" << false << false;
    }
    void propagation() {
        QFETCH(int, edit);
        QFETCH(QString, text);
        QFETCH(bool, onChange);
        QFETCH(bool, onExit);
        // All 14 classes are open, so each edit named in the rows exists.
        LegendEditorModel model = Opened(*state_, 14);
        // The text to compare with when nothing is passed on: the upper bound of the class before
        // the edited one.
        const std::string before = model.labelText(edit - 1);
        const std::string typed = text.toStdString();

        model.editChanged(edit, typed);
        // Checked before editExit(), as otherwise a text passed on too late could not be told from
        // one passed on while typing.
        QCOMPARE(model.labelText(edit - 1), onChange ? typed : before);
        model.editExit(edit);
        QCOMPARE(model.labelText(edit - 1), onExit ? typed : before);
        // The edit keeps what was typed even when it is no number. Only the neighbour's label is
        // spared.
        QCOMPARE(model.editText(edit), typed);
    }

    // There is no class before the first, so its lower bound has no label to go to. The label of
    // class 1 is its upper bound and must not follow either.
    void editOnePropagatesNowhere() {
        LegendEditorModel model = Opened(*state_, 3);
        model.editChanged(1, "5");
        model.editExit(1);
        QCOMPARE(model.editText(1), std::string("5"));
        QCOMPARE(model.labelText(1), std::string("9.00000"));
    }

    void colourModes() {
        LegendEditorModel model = Opened(*state_, 3);
        QVERIFY(!model.canPickColor());
        model.setColor(2, 0x123456);  // automatic mode: ignored
        QCOMPARE(model.kleur(2), Color(0x7777FF));
        QVERIFY(!model.goEnabled());

        model.setColorMode(LegendEditorModel::kPaletteMode);
        QVERIFY(model.goEnabled());
        QCOMPARE(model.kleur(2), Color(0x7777FF));  // ramp kept
        model.setColor(2, 0x123456);
        QCOMPARE(model.kleur(2), Color(0x123456));

        // Picked colours survive a reopening in palette mode ...
        model.editChanged(2, "5");
        // A reopening proposes the bounds anew, so the typed 5 gives way to 9.00000. In palette
        // mode the colours are left out of this.
        model.recompute(*state_);
        QCOMPARE(model.kleur(2), Color(0x123456));
        QCOMPARE(model.editText(2), std::string("9.00000"));
        // ... and the automatic mode replaces them by the ramp.
        model.setColorMode(LegendEditorModel::kAutomaticMode);
        QCOMPARE(model.kleur(2), Color(0x7777FF));
    }

    void importPlacesRowsAndSelectsPalette() {
        const std::string path = file("five.leg");
        // Class 3's upper bound differs from class 4's lower bound: edit 4
        // passes its text on as it is set; edit 2 does not.
        WriteAll(path, " 5\n"
                       " 1 0 1 16777215  sand\n"
                       " 2 1.5 2 65535  \n"
                       " 3 2 3 255  \n"
                       " 4 3.25 4 65280  clay and silt\n"
                       " 5 4 5 16711680  ");
        LegendEditorModel model = Opened(*state_, 3);
        // The file has five classes and the model three. The import has to raise the count itself,
        // and the rows must show it.
        model.importLegend(path, *state_);

        QCOMPARE(model.count(), 5);
        QVERIFY(model.rowVisible(5));
        // The import selects palette mode because automatic mode would put the ramp back over the
        // imported colours at the next recompute().
        QCOMPARE(model.colorMode(), LegendEditorModel::kPaletteMode);
        QCOMPARE(model.editText(1), std::string("0.00000"));
        // Label 1 keeps the 1 of its own line, although the next class starts at 1.5: edit 2
        // passes on only when left, and an import does not leave it.
        QCOMPARE(model.labelText(1), std::string("1.00000"));
        QCOMPARE(model.editText(2), std::string("1.50000"));
        QCOMPARE(model.labelText(3), std::string("3.25000"));
        QCOMPARE(model.editText(4), std::string("3.25000"));
        QCOMPARE(model.labelText(5), std::string("5.00000"));
        QCOMPARE(model.kleur(2), Color(65535));
        QCOMPARE(model.kleur(5), Color(16711680));
        // The label text is all that follows the colour, so the two separating blanks belong to
        // it.
        QCOMPARE(model.legExtraTxt(1), std::string("  sand"));
        QCOMPARE(model.legExtraTxt(4), std::string("  clay and silt"));

        // A reopening recomputes the bounds but keeps colours and label texts.
        model.recompute(*state_);
        // The range 0 to 30 in five classes has a step of 5.8.
        QCOMPARE(model.labelText(1), std::string("5.80000"));
        QCOMPARE(model.kleur(2), Color(65535));
        QCOMPARE(model.legExtraTxt(1), std::string("  sand"));
    }

    // A line is placed by the class number it starts with, not by where it stands. The count is 3,
    // yet five lines follow and the fifth still has to be read, as it holds class 3; lines for
    // classes 15 and 0 are passed over.
    void importByClassNumber() {
        const std::string path = file("numbered.leg");
        WriteAll(path, " 3\n"
                       " 2 10 20 2  b\n"
                       "15 99 99 9  no such class\n"
                       " 0 98 98 8  nor this\n"
                       " 1 0 10 1  a\n"
                       " 3 20 30 3  c\n");
        LegendEditorModel model = Opened(*state_, 3);
        // Row 14 is not shown but holds a text. It is kept to show that the lines with no class of
        // their own leave the last row alone.
        const std::string label14 = model.labelText(14);
        model.importLegend(path, *state_);
        QCOMPARE(model.editText(1), std::string("0.00000"));
        QCOMPARE(model.editText(2), std::string("10.00000"));
        QCOMPARE(model.kleur(1), Color(1));
        QCOMPARE(model.kleur(2), Color(2));
        QCOMPARE(model.kleur(3), Color(3));
        QCOMPARE(model.legExtraTxt(3), std::string("  c"));
        QCOMPARE(model.labelText(14), label14);
        QCOMPARE(model.kleur(14), Color(0));
    }

    void refusedImportChangesNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::newRow("count above 14") << QByteArray("15\n 1 0 1 7  \n") << "Invalid number of legend classes 15" << 1;
        QTest::newRow("missing file") << QByteArray() << kFileNotFound << 0;
    }
    void refusedImportChangesNothing() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(int, line);
        const std::string path = file("refused.leg");
        // The rows of this test use the same name, so a file from the row before would spoil the
        // "missing file" case.
        QFile::remove(QString::fromStdString(path));
        if (!content.isEmpty()) WriteAll(path, content);
        LegendEditorModel model = Opened(*state_, 3);
        // A copy of all the rows, not just the three in use, since a refusal has to come before
        // anything is applied.
        const std::vector<LegendRow> before = model.rows();
        QVERIFY(ExpectError([&] { model.importLegend(path, *state_); }, message.toStdString(), line));
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.colorMode(), LegendEditorModel::kAutomaticMode);
        const std::vector<LegendRow> after = model.rows();
        for (std::size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].low, before[i].low);
            QCOMPARE(after[i].high, before[i].high);
            QCOMPARE(after[i].colour, before[i].colour);
            QCOMPARE(after[i].label, before[i].label);
        }
    }

    // The count and the lines before a faulty one are applied as they are
    // read; the colour mode stays as it was.
    void importFailingPartWay_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::newRow("malformed colour on line 2")
            << QByteArray(" 5\n 1 0 1 7  x\n 2 1 2 red  \n 5 4 5 9  \n") << kInvalidInput << 3;
        QTest::newRow("ends before the last class")
            << QByteArray(" 5\n 1 0 1 7  x\n") << "Legend file ends before class line 5" << 2;
    }
    void importFailingPartWay() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(int, line);
        const std::string path = file("partway.leg");
        WriteAll(path, content);
        LegendEditorModel model = Opened(*state_, 3);
        QVERIFY(ExpectError([&] { model.importLegend(path, *state_); }, message.toStdString(), line));

        // The new count is in force although the import failed, so a caller that catches the error
        // is left with five rows and not the former three.
        QCOMPARE(model.count(), 5);
        QVERIFY(model.rowVisible(5));
        // Palette mode is selected only once the whole file is read. After a failure the next
        // recompute() therefore brings the ramp back.
        QCOMPARE(model.colorMode(), LegendEditorModel::kAutomaticMode);
        QCOMPARE(model.editText(1), std::string("0.00000"));
        QCOMPARE(model.labelText(1), std::string("1.00000"));
        QCOMPARE(model.kleur(1), Color(7));
        QCOMPARE(model.legExtraTxt(1), std::string("  x"));
        // Row 2 keeps the bounds and ramp colour proposed for five classes.
        QCOMPARE(model.editText(2), std::string("5.80000"));
        // Twice the step of 5.8 for five classes. The colour below is the second of the five-class
        // ramp.
        QCOMPARE(model.labelText(2), std::string("11.60000"));
        QCOMPARE(model.kleur(2), Color(0xBBBBFF));
        QCOMPARE(model.legExtraTxt(2), std::string());
    }

    void readyWritesTheExample() {
        LegendEditorModel model = Opened(*state_, 3);
        model.ready(*state_);
        // A line holds the number, both bounds, the colour as a decimal number and two blanks
        // before the label text, here empty. 7829503 is 0x7777FF, the middle of the ramp. No line
        // break follows the last class, and since the comparison is by bytes, one would fail it.
        QCOMPARE(ReadAll(file("core7.leg")), QByteArray(" 3\n"
                                                        " 1 0.00000 9.00000 16777215  \n"
                                                        " 2 9.00000 18.00000 7829503  \n"
                                                        " 3 18.00000 30.00000 255  "));
    }

    // Where the locale writes decimals with a comma, the file is the same
    // byte for byte and reads back; before, its bounds read "0,00000" and the
    // file failed at line 2.
    void writtenUnderACommaLocaleReadsBack() {
        state_->MinValue = -2.5;
        state_->MaxValue = 110000;
        LegendEditorModel model = Opened(*state_, 5);
        model.ready(*state_);
        const std::string path = LegendPath(state_->DataFileName1);
        const QByteArray inC = ReadAll(path);
        // Six digits before the point would also bring out a thousands separator, which this text
        // must not have.
        QVERIFY(inC.contains("110000.00000"));
        // Otherwise the second half could read the file of the first and pass without having
        // written anything.
        QFile::remove(QString::fromStdString(path));

        QString why;
        QVERIFY2(UseCommaLocale(&why), qPrintable(why));
        LegendEditorModel comma = Opened(*state_, 5);
        QCOMPARE(comma.editText(2), model.editText(2));
        comma.ready(*state_);
        const QByteArray inComma = ReadAll(path);
        auto read = NewState();
        ReadLegend(path, *read);
        // Both readers run while the comma locale is still set, so reading is tested under it as
        // well as writing.
        comma.importLegend(path, *state_);
        // Set back before the comparisons: a failing QCOMPARE leaves the function at once, and the
        // tests after it would then run with the comma.
        UseCLocale();

        QCOMPARE(inComma, inC);
        QCOMPARE(read->NoLegend, 5);
        QCOMPARE(read->Legend[1].Low, -2.5);
        QCOMPARE(read->Legend[5].High, 110000.0);
        QCOMPARE(comma.labelText(5), std::string("110000.00000"));
    }

    void roundTripThroughTheFile() {
        const std::string source = file("source.leg");
        WriteAll(source, " 4\n 1 -1 0 11  low\n 2 0 2.5 22  \n 3 2.5 5 33  high end\n 4 5 8 44  ");
        LegendEditorModel model = Opened(*state_, 2);
        model.importLegend(source, *state_);
        model.editChanged(3, "2.75");
        // Leaving edit 3 passes 2.75 to label 2, so one edit moves the end of class 2 and the
        // start of class 3 in the table below.
        model.editExit(3);
        model.ready(*state_);

        auto read = NewState();
        ReadLegend(LegendPath(state_->DataFileName1), *read);
        QCOMPARE(read->NoLegend, 4);
        const double bounds[][2] = {{-1, 0}, {0, 2.75}, {2.75, 5}, {5, 8}};
        for (int k = 1; k <= 4; ++k) {
            QCOMPARE(read->Legend[k].Low, bounds[k - 1][0]);
            QCOMPARE(read->Legend[k].High, bounds[k - 1][1]);
            // The colours in the source were chosen as 11 times the class number, so a class in
            // the wrong place shows.
            QCOMPARE(read->Legend[k].Kleur, Color(11 * k));
        }
        // Each pass through the file adds the two separating blanks.
        QCOMPARE(read->Legend[1].LegTxt, std::string("    low"));
        QCOMPARE(read->Legend[3].LegTxt, std::string("    high end"));
    }

    void cancelledImportClearsLabelTexts() {
        const std::string source = file("labels.leg");
        WriteAll(source, " 2\n 1 0 1 11  one\n 2 1 2 22  two");
        LegendEditorModel model = Opened(*state_, 2);
        model.importLegend(source, *state_);
        // Only the label texts go. The bounds 0, 1 and 2 and the colours 11 and 22 stay as
        // imported, and ready() writes them.
        model.clearLabelTexts();  // the dialog is then cancelled
        model.ready(*state_);
        QCOMPARE(ReadAll(file("core7.leg")), QByteArray(" 2\n 1 0.00000 1.00000 11  \n 2 1.00000 2.00000 22  "));
    }

    void readyNeverOverwritesADataFile_data() {
        QTest::addColumn<QString>("data1");
        QTest::addColumn<QString>("data2");
        QTest::addColumn<QString>("message");
        const QString overwrite = "The legend file would overwrite a data file";
        const QString tooShort = "Data file name too short to name its legend file after it";
        // %1 stands for a fresh folder holding set.leg and set.asg.
        QTest::newRow("data file 1 ends in leg") << "%1set.leg" << "" << overwrite;
        QTest::newRow("data file 2 is the legend path") << "%1set.asg" << "%1set.leg" << overwrite;
        // Two spellings of one file. Comparing the names as text would take them for different
        // files and let the data be overwritten.
        QTest::newRow("data file 2, spelled another way") << "%1./set.asg" << "%1sub/../set.leg" << overwrite;
        QTest::newRow("name of two characters") << "ab" << "" << tooShort;
        QTest::newRow("no data file") << "" << "" << tooShort;
    }
    void readyNeverOverwritesADataFile() {
        QFETCH(QString, data1);
        QFETCH(QString, data2);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The path through sub/.. can be resolved only if that folder exists.
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString base = dir.path() + '/';
        const QByteArray original("data, not a legend");
        for (const char* name : {"set.leg", "set.asg"}) WriteAll((base + name).toStdString(), original);

        state_->DataFileName1 = data1.replace("%1", base).toStdString();
        // In the rows without a second data file this is an empty name, which must not be taken
        // for the legend path.
        state_->DataFileName2 = data2.replace("%1", base).toStdString();
        LegendEditorModel model = Opened(*state_, 2);
        QVERIFY(ExpectError([&] { model.ready(*state_); }, message.toStdString(), 0));
        QCOMPARE(ReadAll((base + "set.leg").toStdString()), original);
        // A legend named after "ab" or an empty name would have nothing before its ending and land
        // as "leg" in the working folder.
        QVERIFY(!QFile::exists("leg"));
    }

    void readyFailureKeepsShowGraphsDisabled() {
        // Only ready() needs the folder. recompute() takes the range from the state, so the editor
        // opens as usual and the error comes at writing, as an exception and not as a quiet
        // return.
        state_->DataFileName1 = file("no-such-folder/set.asg");
        LegendEditorModel model = Opened(*state_, 2);
        QVERIFY(ExpectError([&] { model.ready(*state_); }, "Cannot create file", 0));
    }
};

// The model needs no windows, so the test runs without a GUI application and without a display.
QTEST_GUILESS_MAIN(TestLegendEditor)
#include "tst_legendeditor.moc"
