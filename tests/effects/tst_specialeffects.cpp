/*
 * Checks how text typed in a settings window becomes numbers in a ProgramState, and how that state
 * becomes text again. The table-driven tests run one row at a time: each takes a fresh state from
 * ScannedState, calls one of the Apply functions or FillSpecs, and compares the fields with the
 * row. An Apply call that refuses its text must return false and also leave the seeded values as
 * they were, so both are compared. Nothing is shared between rows or tests, so they can run in any
 * order.
 */
#include "effects/SpecialEffects.h"

#include <QtTest>

#include <memory>
#include <string>

using namespace pelorin;

namespace {

// The four range limits are seeded with different values, so a write to the wrong limit, or to
// only one of a pair, shows up in a comparison. Fields not set here keep the defaults of
// ProgramState, and some tests rely on those: DeltValue, DeltValue2 and MinNoCols are expected to
// be 0. The caller owns the state.
std::unique_ptr<ProgramState> ScannedState() {
    auto s = std::make_unique<ProgramState>();
    s->MinValue = 1.0;
    s->MaxValue = 2.0;
    s->MinValue2 = 3.0;
    s->MaxValue2 = 4.0;
    s->MaxNoCols = 40;
    s->TotalRows = 1200;
    s->MaxNoRows = 1200;
    s->MinNoRows = 0;
    // The thickness of one column: with the 40 columns above, the depth shown is 40 * 10 = 400.
    s->ColSize = 10.0;
    // The two files lie in different folders because the captions made from these paths must show
    // the file name alone, as in "(first.asg)".
    s->DataFileName1 = "/data/cores/first.asg";
    s->DataFileName2 = "/data/other/second.kvr";
    return s;
}

}  // namespace

class TestSpecialEffects : public QObject {
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test. It calls it first, to fill the table
    // for the slot of the same name without that ending, so the two names must be changed
    // together.
    void decimalFields_data();
    void decimalFields();
    void valueRange_data();
    void valueRange();
    void valueRangeWritesOnlyItsDataSet();
    void integerFields_data();
    void integerFields();
    void yearWindow_data();
    void yearWindow();
    void depthWindow_data();
    void depthWindow();
    void fillTexts_data();
    void fillTexts();
    void filledRangesApplyUnchanged();
    void animationStaysInSpinRanges();
};

// A decimal field is accepted only when the whole text is one number.
void TestSpecialEffects::decimalFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "1.5" << true << 1.5;
    // Leading blanks must pass because FillSpecs pads its texts on the left; a trailing blank,
    // further down, is refused.
    QTest::newRow("leading blanks") << "     0.50000" << true << 0.5;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("minus sign") << "-7.25" << true << -7.25;
    QTest::newRow("exponent") << "1e2" << true << 100.0;
    QTest::newRow("upper-case negative exponent") << "25E-1" << true << 2.5;
    QTest::newRow("no integer digits") << ".5" << true << 0.5;
    QTest::newRow("no fraction digits") << "5." << true << 5.0;
    QTest::newRow("trailing blank") << "1.5 " << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks only") << "   " << false << 0.0;
    QTest::newRow("dash") << "-" << false << 0.0;
    QTest::newRow("point only") << "." << false << 0.0;
    QTest::newRow("comma as separator") << "1,5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("sign twice") << "--1" << false << 0.0;
    QTest::newRow("blank after sign") << "- 1" << false << 0.0;
    // Hexadecimal is refused here although the integer fields take it: the two kinds of field
    // follow different rules.
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("text after number") << "12abc" << false << 0.0;
    // The largest double is about 1.8e308, so this text is well formed but has no finite value.
    QTest::newRow("too large for a double") << "1e400" << false << 0.0;
    QTest::newRow("infinity word") << "inf" << false << 0.0;
}

// Tests the reading of one number through the minimum of data set 1. The maximum is always "1000",
// so a row to be accepted must hold a value below 1000, or the order of the two limits would
// refuse it.
void TestSpecialEffects::decimalFields() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);

    auto s = ScannedState();
    QCOMPARE(ApplyValueRange(*s, 1, text.toStdString(), "1000"), accepted);
    QCOMPARE(s->MinValue, accepted ? value : 1.0);
    // The maximum "1000" is valid by itself, so finding 2.0 here after a refusal shows that
    // neither limit is stored when the other one is bad.
    QCOMPARE(s->MaxValue, accepted ? 1000.0 : 2.0);
}

void TestSpecialEffects::valueRange_data() {
    QTest::addColumn<int>("dataSet");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<bool>("accepted");

    // The minimum must be strictly below the maximum. A difference of 0.000001 is enough, while
    // the equal limits of the next row are refused.
    QTest::newRow("min below max") << 1 << "10" << "10.000001" << true;
    QTest::newRow("min equal to max") << 1 << "10" << "10" << false;
    QTest::newRow("min above max") << 1 << "11" << "10" << false;
    QTest::newRow("negative range") << 1 << "-5" << "-4.5" << true;
    // Here the minimum is good and the maximum is not, the reverse of the bad rows in
    // decimalFields.
    QTest::newRow("max not a number") << 1 << "0" << "ten" << false;
    QTest::newRow("second set accepted") << 2 << "0.1" << "0.2" << true;
    // With one graph FillSpecs writes "-" into both fields of the second set. That is no number,
    // so applying them untouched is refused.
    QTest::newRow("second set with one graph") << 2 << "-" << "-" << false;
}

void TestSpecialEffects::valueRange() {
    QFETCH(int, dataSet);
    QFETCH(QString, minText);
    QFETCH(QString, maxText);
    QFETCH(bool, accepted);

    auto s = ScannedState();
    QCOMPARE(ApplyValueRange(*s, dataSet, minText.toStdString(), maxText.toStdString()), accepted);
    const double lo = dataSet == 1 ? s->MinValue : s->MinValue2;
    const double hi = dataSet == 1 ? s->MaxValue : s->MaxValue2;
    if (accepted) {
        QCOMPARE(lo, minText.toDouble());
        QCOMPARE(hi, maxText.toDouble());
    } else {
        QCOMPARE(lo, dataSet == 1 ? 1.0 : 3.0);
        QCOMPARE(hi, dataSet == 1 ? 2.0 : 4.0);
    }
}

// Writes set 2 first and set 1 second, so the last comparisons also show that the later call left
// the earlier result alone.
void TestSpecialEffects::valueRangeWritesOnlyItsDataSet() {
    auto s = ScannedState();
    QVERIFY(ApplyValueRange(*s, 2, "-1", "1"));
    QCOMPARE(s->MinValue, 1.0);
    QCOMPARE(s->MaxValue, 2.0);
    QVERIFY(ApplyValueRange(*s, 1, "5", "6"));
    QCOMPARE(s->MinValue2, -1.0);
    QCOMPARE(s->MaxValue2, 1.0);
    // A range change must not touch these two. QCOMPARE allows doubles a small relative
    // difference, but against 0.0 only an exact zero passes.
    QCOMPARE(s->DeltValue, 0.0);
    QCOMPARE(s->DeltValue2, 0.0);
}

// An integer field takes a sign and decimal digits, or "$"/"0x" hexadecimal,
// "&" octal, "%" binary, within 32 bits; 500 in every spelling.
void TestSpecialEffects::integerFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("decimal") << "500" << true;
    QTest::newRow("leading blanks") << "  500" << true;
    QTest::newRow("plus sign") << "+500" << true;
    // 1 * 256 + 15 * 16 + 4 = 500.
    QTest::newRow("dollar hexadecimal") << "$1F4" << true;
    QTest::newRow("0x hexadecimal") << "0x1f4" << true;
    // 7 * 64 + 6 * 8 + 4 = 500.
    QTest::newRow("ampersand octal") << "&764" << true;
    // 256 + 128 + 64 + 32 + 16 + 4 = 500.
    QTest::newRow("percent binary") << "%111110100" << true;
    // Leading zeros do not switch to octal, in which 500 would be 5 * 64 = 320.
    QTest::newRow("leading zeros") << "000500" << true;
    QTest::newRow("decimal point") << "500.0" << false;
    QTest::newRow("exponent") << "5e2" << false;
    QTest::newRow("trailing blank") << "500 " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("prefix without digits") << "$" << false;
    QTest::newRow("0x without digits") << "0x" << false;
    QTest::newRow("hex digits without prefix") << "1F4" << false;
    QTest::newRow("8 in octal") << "&78" << false;
    QTest::newRow("2 in binary") << "%102" << false;
    // This is 2^31, one more than the largest signed 32-bit integer.
    QTest::newRow("beyond 32 bits") << "2147483648" << false;
    // Too large for 64 bits as well, so reading into a wider integer and checking afterwards would
    // not be enough.
    QTest::newRow("far beyond 32 bits") << "99999999999999999999" << false;
    // This is 2^32, which needs 33 bits.
    QTest::newRow("hexadecimal beyond 32 bits") << "$100000000" << false;
}

void TestSpecialEffects::integerFields() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    auto s = ScannedState();
    // The end year "100" lies below 500, so only the spelling of the start year decides the
    // outcome. The start goes to MaxNoRows and the end to MinNoRows, since years are counted back
    // from the present and the start is the larger number.
    QCOMPARE(ApplyYears(*s, text.toStdString(), "100"), accepted);
    QCOMPARE(s->MaxNoRows, accepted ? 500 : 1200);
    QCOMPARE(s->MinNoRows, accepted ? 100 : 0);
}

void TestSpecialEffects::yearWindow_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("end below start") << "500" << "499" << true;
    QTest::newRow("end equal to start") << "500" << "500" << false;
    QTest::newRow("end above start") << "400" << "500" << false;
    QTest::newRow("end 0") << "10" << "0" << true;
    QTest::newRow("end below 0") << "10" << "-1" << false;
    // Hexadecimal may fill the full 32 bits, and this pattern is then the signed value -1. It is
    // refused as a year below 0, not as a bad number.
    QTest::newRow("hexadecimal all ones is -1") << "10" << "$FFFFFFFF" << false;
    // The start may lie far beyond the 1200 rows of the seeded state; the bound is a fixed 100000,
    // which is itself allowed.
    QTest::newRow("start at the row limit") << "100000" << "99999" << true;
    QTest::newRow("start beyond the row limit") << "100001" << "0" << false;
    // A valid 32-bit integer, so it is the row limit that refuses it, not the reading of the text.
    QTest::newRow("largest start") << "2147483647" << "0" << false;
    QTest::newRow("end not an integer") << "500" << "1.5" << false;
}

void TestSpecialEffects::yearWindow() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, accepted);

    auto s = ScannedState();
    QCOMPARE(ApplyYears(*s, start.toStdString(), end.toStdString()), accepted);
    // toInt reads base 10 only, so a row to be accepted has to spell its years in decimal.
    QCOMPARE(s->MaxNoRows, accepted ? start.toInt() : 1200);
    QCOMPARE(s->MinNoRows, accepted ? end.toInt() : 0);
    QCOMPARE(s->TotalRows, 1200);
}

void TestSpecialEffects::depthWindow_data() {
    QTest::addColumn<double>("colSize");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("maxNoCols");  // 0: refused

    QTest::newRow("whole columns") << 10.0 << "100" << 10;
    QTest::newRow("rounds down") << 10.0 << "104" << 10;
    QTest::newRow("rounds up") << 10.0 << "106" << 11;
    // 105 / 10 = 10.5 goes to the even neighbour 10, and in the next row 115 / 10 = 11.5 goes to
    // 12. Rounding halves upwards would give 11 in the first case.
    QTest::newRow("half column to even, down") << 10.0 << "105" << 10;
    QTest::newRow("half column to even, up") << 10.0 << "115" << 12;
    QTest::newRow("fractional thickness") << 0.5 << "10" << 20;
    QTest::newRow("zero") << 10.0 << "0" << 0;
    QTest::newRow("negative") << 10.0 << "-5" << 0;
    QTest::newRow("not a number") << 10.0 << "deep" << 0;
    QTest::newRow("rounds to no column") << 10.0 << "4" << 0;
    // 5 / 10 = 0.5 rounds to the even 0, and a window of no columns is refused.
    QTest::newRow("half a column rounds to no column") << 10.0 << "5" << 0;
    QTest::newRow("one column") << 10.0 << "6" << 1;
    QTest::newRow("all 200 columns") << 10.0 << "2000" << 200;
    // The limit applies after rounding: 200.5 becomes 200 and fits, while 200.6 in the next row
    // becomes 201 and is refused.
    QTest::newRow("half beyond 200 rounds to 200") << 10.0 << "2005" << 200;
    QTest::newRow("beyond 200 columns") << 10.0 << "2006" << 0;
    // The quotient 1e299 fits no integer type, so it has to be refused while still a double.
    QTest::newRow("huge") << 10.0 << "1e300" << 0;
    // Plain-layout data carry no thickness; their graphs use 50 mm per column.
    QTest::newRow("plain layout") << 0.0 << "1000" << 20;
    // 75 / 50 = 1.5 rounds to the even 2; in the next row 25 / 50 = 0.5 rounds to 0 and is
    // refused.
    QTest::newRow("plain layout, one and a half columns") << 0.0 << "75" << 2;
    QTest::newRow("plain layout, half a column") << 0.0 << "25" << 0;
    QTest::newRow("plain layout, beyond 200 columns") << 0.0 << "10050" << 0;
}

void TestSpecialEffects::depthWindow() {
    QFETCH(double, colSize);
    QFETCH(QString, depth);
    QFETCH(int, maxNoCols);

    auto s = ScannedState();
    s->ColSize = colSize;
    // The expected column count doubles as the verdict: 0 means a refusal, after which the seeded
    // 40 must still be there.
    QCOMPARE(ApplyDepth(*s, depth.toStdString()), maxNoCols != 0);
    QCOMPARE(s->MaxNoCols, maxNoCols != 0 ? maxNoCols : 40);
    QCOMPARE(s->MinNoCols, 0);
    // The 50 mm used for plain layout is only a substitute in the calculation; a ColSize of 0 must
    // stay 0 in the state.
    QCOMPARE(s->ColSize, colSize);
}

void TestSpecialEffects::fillTexts_data() {
    QTest::addColumn<bool>("twoGraphs");
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("colSize");
    QTest::addColumn<int>("maxNoCols");
    QTest::addColumn<QString>("edtMin");
    QTest::addColumn<QString>("edtMin1");
    QTest::addColumn<QString>("edtMax1");
    QTest::addColumn<QString>("caption4");
    QTest::addColumn<QString>("edtMaxDepth");

    QTest::newRow("one graph") << false << 0.5 << 10.0 << 40 << "     0.50000" << "-" << "-"
                               << " No second KVR " << "  400";
    // The value rounds to zero at 5 decimals but keeps its minus sign, and the sign counts towards
    // the width of 12.
    QTest::newRow("two graphs") << true << -0.000004 << 10.0 << 40 << "    -0.00000" << "     3.00000"
                                << "     4.00000" << " Other min-max data values (second.kvr) " << "  400";
    QTest::newRow("wider than 12 characters") << false << -1234567.125 << 10.0 << 40 << "-1234567.12500" << "-"
                                              << "-" << " No second KVR " << "  400";
    // 5 * 2.5 = 12.5 is shown as 12, and in the next row 3 * 2.5 = 7.5 as 8: the same rounding to
    // even as in ApplyDepth.
    QTest::newRow("depth half to even, down") << false << 0.5 << 2.5 << 5 << "     0.50000" << "-" << "-"
                                              << " No second KVR " << "   12";
    QTest::newRow("depth half to even, up") << false << 0.5 << 2.5 << 3 << "     0.50000" << "-" << "-"
                                            << " No second KVR " << "    8";
    QTest::newRow("plain layout shows 50 mm columns") << false << 0.5 << 0.0 << 40 << "     0.50000" << "-"
                                                      << "-" << " No second KVR " << " 2000";
    // A width is a minimum: 200 * 1000 gives six digits, which are shown in full and not cut to 5.
    QTest::newRow("depth wider than 5 characters") << false << 0.5 << 1000.0 << 200 << "     0.50000" << "-"
                                                   << "-" << " No second KVR " << "200000";
}

void TestSpecialEffects::fillTexts() {
    QFETCH(bool, twoGraphs);
    QFETCH(double, minValue);
    QFETCH(double, colSize);
    QFETCH(int, maxNoCols);

    auto s = ScannedState();
    s->MinValue = minValue;
    s->MaxValue = 17.125;
    s->ColSize = colSize;
    s->MaxNoCols = maxNoCols;
    // Differs from the 1200 in TotalRows, so the start year shown must come from the chosen window
    // and not from the size of the data.
    s->MaxNoRows = 1150;
    s->MinNoRows = 7;

    const SpecsFields f = FillSpecs(*s, twoGraphs);
    // QTEST compares with the column of this name in the current row, which is why these columns
    // are not fetched above.
    QTEST(QString::fromStdString(f.edtMin), "edtMin");
    QCOMPARE(f.edtMax, std::string("    17.12500"));
    QTEST(QString::fromStdString(f.edtMin1), "edtMin1");
    QTEST(QString::fromStdString(f.edtMax1), "edtMax1");
    QTEST(QString::fromStdString(f.GroupBox4Caption), "caption4");
    QTEST(QString::fromStdString(f.edtMaxDepth), "edtMaxDepth");
    QCOMPARE(f.GroupBox1Caption, std::string(" Other min-max data values (first.asg) "));
    QCOMPARE(f.edtStartYearBP, std::string(" 1150"));
    QCOMPARE(f.edtEndYearBP, std::string("    7"));
}

// What the window shows must pass its own checks unchanged, leading blanks
// included, and give back the values to within the 5 decimals shown.
void TestSpecialEffects::filledRangesApplyUnchanged() {
    auto s = ScannedState();
    s->MinValue = -0.0123456;
    s->MaxValue = 4.9975;
    s->MinValue2 = 100.5;
    s->MaxValue2 = 2000.25;
    const SpecsFields f = FillSpecs(*s, true);
    QVERIFY(ApplyValueRange(*s, 1, f.edtMin, f.edtMax));
    QVERIFY(ApplyValueRange(*s, 2, f.edtMin1, f.edtMax1));
    QVERIFY(ApplyYears(*s, f.edtStartYearBP, f.edtEndYearBP));
    QVERIFY(ApplyDepth(*s, f.edtMaxDepth));
    // -0.0123456 is shown as -0.01235, and applying that text stores the rounded number. The other
    // limits have at most 5 decimals and come back as they were.
    QCOMPARE(s->MinValue, -0.01235);
    QCOMPARE(s->MaxValue, 4.9975);
    QCOMPARE(s->MinValue2, 100.5);
    // The depth is shown as 40 * 10 = 400 and read back as 400 / 10 = 40 columns.
    QCOMPARE(s->MaxNoCols, 40);
    QCOMPARE(s->MaxNoRows, 1200);
    QCOMPARE(s->MinNoRows, 0);
}

// Unlike the text fields, the animation steps are never refused here: a value outside its range is
// moved to the nearest end. The second call goes below the range with one value and above it with
// the other.
void TestSpecialEffects::animationStaysInSpinRanges() {
    auto s = ScannedState();
    ApplyAnimation(*s, 37, 12);
    QCOMPARE(s->YearStep, 37);
    QCOMPARE(s->DelayStep, 12);
    ApplyAnimation(*s, 0, 51);
    QCOMPARE(s->YearStep, kYearStepMin);
    QCOMPARE(s->DelayStep, kDelayStepMax);
}

// No application object is created, so code under test here must not need widgets or an event
// loop.
QTEST_APPLESS_MAIN(TestSpecialEffects)
#include "tst_specialeffects.moc"
