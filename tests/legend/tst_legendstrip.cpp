/*
 * Checks the legend strip in two steps: first the texts for bounds, labels and titles, then the
 * pixels drawn on a canvas. ShowLegend draws a title and one labelled colour box per class, while
 * ShowContLegend draws one or two grey bars with labels at their ends. The drawing tests work out
 * the expected positions themselves and probe pixels just inside and just outside each shape.
 * Class box positions depend on the widest label, so ClassLabel and the canvas's text width feed
 * into them.
 */
#include "legend/LegendFile.h"
#include "legend/LegendStrip.h"
#include "core/NumberText.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace pelorin;

namespace {

// The bars end at x = 720, which leaves room for the end labels up to 750.
constexpr int kStripW = 750;
// The second bar's labels occupy rows 105 to 119, the last rows of a strip this high.
constexpr int kStripH = 120;

// Gives n adjoining classes counted from 1, each 10 wide: class 1 runs from 0 to 10, class 2 from
// 10 to 20. With n = 0 only the file name and units are filled in, which is enough for the titles.
std::unique_ptr<ProgramState> StateWithClasses(int n) {
    auto state = std::make_unique<ProgramState>();
    state->DataFileName1 = "/runs/site4.asg";
    state->Eenheden1 = "mm";
    state->NoLegend = n;
    for (int i = 1; i <= n; ++i) {
        state->Legend[i].Low = 10.0 * (i - 1);
        state->Legend[i].High = 10.0 * i;
        state->Legend[i].Kleur = 0x101010 * i + 0x000003;  // distinct, never white or black
    }
    return state;
}

// The right and lower limits are exclusive, so neighbouring areas can share a limit without
// testing a pixel twice. A pixel counts as ink as soon as it is not pure white, which includes the
// pale edges of smoothed text.
bool HasInk(const Canvas& c, int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (c.pixel(x, y) != clWhite) return true;
    return false;
}

// In the default rounding mode std::nearbyint sends halves to the even neighbour, so 2.5 gives 2,
// where std::round would give 3.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

class TestLegendStrip : public QObject {
    Q_OBJECT
private slots:
    // Class bounds have three decimals throughout. Grey bounds keep five decimals when a single
    // character stands before the point and two otherwise. A minus sign counts as a character, so
    // 1.5 gives "1.50000" but -1.5 gives "-1.50".
    void boundTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QString>("greyText");
        QTest::newRow("1.5") << 1.5 << "1.500" << "1.50000";
        QTest::newRow("0.12345") << 0.12345 << "0.123" << "0.12345";
        QTest::newRow("12.5") << 12.5 << "12.500" << "12.50";
        QTest::newRow("-1.5") << -1.5 << "-1.500" << "-1.50";
        QTest::newRow("-12.25") << -12.25 << "-12.250" << "-12.25";
        QTest::newRow("-0.25") << -0.25 << "-0.250" << "-0.25";
        QTest::newRow("4.75") << 4.75 << "4.750" << "4.75000";
    }
    void boundTexts() {
        QFETCH(double, value);
        QFETCH(QString, classText);
        QFETCH(QString, greyText);
        QCOMPARE(QString::fromStdString(ClassBoundText(value)), classText);
        // GreyBoundText shortens a text that already has five decimals and does not format the
        // number itself, so the value goes through FormatFixed first.
        QCOMPARE(QString::fromStdString(GreyBoundText(FormatFixed(value, 5, 12))), greyText);
    }

    // A label is the class's own text when that holds more than white space, otherwise "low -
    // high". A plain "0" replaces the low bound of the first class when it equals -DeltValue, and
    // the high bound of the last class when it equals DeltValue.
    void classLabels_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("classNo");
        QTest::addColumn<double>("deltValue");
        QTest::addColumn<QString>("legTxt");
        QTest::addColumn<QString>("expected");
        // Class 1 of 3 unless stated otherwise.
        QTest::newRow("bounds") << 2.5 << 10.0 << 2 << 0.0 << "" << "2.500 - 10.000";
        QTest::newRow("first Low = -DeltValue") << -0.005 << 1.0 << 1 << 0.005 << "" << "0 - 1.000";
        // With DeltValue 0 the comparison is between 0 and -0, which are equal as doubles, so the
        // plain "0" appears here too.
        QTest::newRow("first Low 0 with DeltValue 0") << 0.0 << 1.0 << 1 << 0.0 << "" << "0 - 1.000";
        QTest::newRow("last High = DeltValue") << -1.0 << 0.005 << 3 << 0.005 << "" << "-1.000 - 0";
        // Only the outer ends of the legend get the plain "0". Class 2 of 3 has neither, so its
        // zeros keep three decimals.
        QTest::newRow("zero in the middle") << 0.0 << 0.0 << 2 << 0.0 << "" << "0.000 - 0.000";
        QTest::newRow("other classes keep -DeltValue") << -0.005 << 1.0 << 2 << 0.005 << "" << "-0.005 - 1.000";
        // ReadLegend stores two blanks for an empty label, so a text of white space must fall back
        // to the bounds or such classes would show nothing.
        QTest::newRow("blanks-only text is no label") << 1.0 << 2.0 << 2 << 0.0 << "   \t " << "1.000 - 2.000";
        QTest::newRow("text trimmed") << 1.0 << 2.0 << 2 << 0.0 << "  sandy clay \r" << "sandy clay";
    }
    void classLabels() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, classNo);
        QFETCH(double, deltValue);
        QFETCH(QString, legTxt);
        QFETCH(QString, expected);
        // Three classes make number 1 the first, 3 the last and 2 neither, which covers the cases
        // the label rules tell apart.
        auto state = StateWithClasses(3);
        state->DeltValue = deltValue;
        state->Legend[classNo].Low = low;
        state->Legend[classNo].High = high;
        state->Legend[classNo].LegTxt = legTxt.toStdString();
        QCOMPARE(QString::fromStdString(ClassLabel(*state, classNo, 3)), expected);
    }

    // A low end equal to -DeltValue reads "0", and a high end equal to 1 + DeltValue reads "1".
    // Other ends are printed as they stand, still widened.
    void greyRangeLabels_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("delt");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::newRow("0 to 1") << 0.0 << 1.0 << 0.0 << "0" << "1";
        QTest::newRow("all zeros") << 0.0 << 0.0 << 0.0 << "0" << "0";
        // -0.5 is -DeltValue and 1.5 is 1 + DeltValue, so the labels name the range before
        // widening, 0 to 1.
        QTest::newRow("widened around 0.5") << -0.5 << 1.5 << 0.5 << "0" << "1";
        QTest::newRow("two integer digits") << -3.25 << 12.5 << 0.0 << "-3.25" << "12.50";
        QTest::newRow("one integer digit") << 0.0 << 4.75 << 0.0 << "0" << "4.75000";
        // Neither end matches a special case, so the widened bounds themselves are shown and
        // DeltValue is not taken off.
        QTest::newRow("widened around 5") << 4.9975 << 5.0025 << 0.005 << "4.99750" << "5.00250";
        // The range of a data set without values keeps its old labels.
        QTest::newRow("no values") << 9.999999999999999e26 << -9.999999999999999e26 << 0.0
                                   << "999999999999999875848601600.00" << "-999999999999999875848601600.00";
        // From 1E27 on a label is a power of ten, never the double's binary
        // digits (1000000000000000013287555072.00) nor 309 digits.
        QTest::newRow("1E27 to 3E30") << 1e27 << 3e30 << 0.0 << "1.00000E+27" << "3.00000E+30";
        QTest::newRow("the largest doubles") << -1.7976931348623157e308 << 1.7976931348623157e308 << 0.0
                                             << "-1.79769E+308" << "1.79769E+308";
        // Still below the limit in size, so the label stays in fixed notation, with two decimals
        // because many digits precede the point.
        QTest::newRow("just below 1E27") << -9.5e26 << 9.5e26 << 0.0 << "-950000000000000053854863360.00"
                                         << "950000000000000053854863360.00";
    }
    void greyRangeLabels() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, delt);
        QFETCH(QString, low);
        QFETCH(QString, high);
        // The same rules for either data set, each with its own widening.
        auto state = std::make_unique<ProgramState>();
        state->MinValue = min;
        state->MaxValue = max;
        state->DeltValue = delt;
        state->MinValue2 = min;
        state->MaxValue2 = max;
        state->DeltValue2 = delt;
        const GreyRangeTexts t = GreyRangeLabels(*state);
        QCOMPARE(QString::fromStdString(t.t1), low);
        QCOMPARE(QString::fromStdString(t.t2), high);
        QCOMPARE(QString::fromStdString(t.t5), low);
        QCOMPARE(QString::fromStdString(t.t6), high);
    }

    void titles() {
        QCOMPARE(ClassLegendTitle(*StateWithClasses(0)), std::string("/runs/site4.leg   UNITS: mm"));
        QCOMPARE(GreyLegendTitle("/runs/site4.asg", "mm"), std::string("/runs/site4 (legend)   UNITS: mm"));

        // "leg   UNITS: mm" is 15 characters: a path of 68 gives 80 in all.
        auto state = StateWithClasses(0);
        // 1 + 63 + 4 = 68 characters. Dropping "asg" leaves 65, and 65 + 15 = 80, the longest
        // title that is shown in full.
        state->DataFileName1 = "/" + std::string(63, 'a') + ".asg";
        QCOMPARE(ClassLegendTitle(*state).size(), std::size_t(80));
        QCOMPARE(ClassLegendTitle(*state), LegendPath(state->DataFileName1) + "   UNITS: mm");
        // One character more would give 81. The title keeps its first three characters, puts "..."
        // after them and fills the remaining 74 places with its end, so the extension and the
        // units survive.
        state->DataFileName1 = "/" + std::string(64, 'a') + ".asg";
        const std::string title = ClassLegendTitle(*state);
        QCOMPARE(title.size(), std::size_t(80));
        QCOMPARE(title.substr(0, 6), std::string("/aa..."));
        QVERIFY(title.ends_with(".leg   UNITS: mm"));
    }

    // A column holds five classes, so 3 stay in one column and 14 fill columns of 5, 5 and 4.
    void classBoxes_data() {
        QTest::addColumn<int>("classes");
        QTest::newRow("one column") << 3;
        QTest::newRow("three columns") << 14;
    }
    void classBoxes() {
        QFETCH(int, classes);
        auto state = StateWithClasses(classes);
        Canvas strip(kStripW, kStripH);
        ShowLegend(strip, *state, classes);

        int maxWidth = 0;
        // The widest label sets the box position for every class, so boxes line up below each
        // other even when labels differ in length.
        for (int i = 1; i <= classes; ++i) maxWidth = std::max(maxWidth, strip.textWidth(ClassLabel(*state, i, classes)));
        // A column takes the widest label, 5 pixels of gap, a box of 20 and 20 more pixels before
        // the next column.
        const int pitch = maxWidth + 45;

        QVERIFY(HasInk(strip, 0, 0, 100, 18));  // title
        for (int i = 1; i <= classes; ++i) {
            // Classes run down a column first. Class 7 gives (7 - 1) / 5 = 1 and (7 - 1) % 5 = 1,
            // so it stands in the second column at y = 40.
            const int x = 30 + ((i - 1) / 5) * pitch;
            const int y = 20 + 20 * ((i - 1) % 5);
            const int left = x + maxWidth + 5, right = x + maxWidth + 25;  // box covers left..right-1
            const QByteArray where = "class " + QByteArray::number(i);
            QVERIFY2(HasInk(strip, x, y, left, y + 15), where);  // its label
            QVERIFY2(!HasInk(strip, x - 3, y, x, y + 15), where);  // nothing left of the label
            // The four corners must be black, the inside must have the class colour up to the
            // outline, and the pixels just beyond must be white. Together they fix the box at 20
            // by 15 pixels.
            QCOMPARE(strip.pixel(left, y), clBlack);
            QCOMPARE(strip.pixel(right - 1, y), clBlack);
            QCOMPARE(strip.pixel(left, y + 14), clBlack);
            QCOMPARE(strip.pixel(right - 1, y + 14), clBlack);
            QCOMPARE(strip.pixel(left + 10, y + 7), state->Legend[i].Kleur);
            QCOMPARE(strip.pixel(right - 2, y + 13), state->Legend[i].Kleur);
            QCOMPARE(strip.pixel(right, y + 7), clWhite);
            QCOMPARE(strip.pixel(left + 10, y + 15), clWhite);
            QCOMPARE(strip.pixel(left - 1, y + 7), clWhite);
        }
    }

    // The state holds three classes but the argument says 0, so the argument decides how many are
    // drawn, not NoLegend.
    void noClassesDrawOnlyTheTitle() {
        auto state = StateWithClasses(3);
        Canvas strip(kStripW, kStripH);
        ShowLegend(strip, *state, 0);
        QVERIFY(HasInk(strip, 0, 0, 100, 18));
        QVERIFY(!HasInk(strip, 0, 20, kStripW, kStripH));
    }

    void greyBars_data() {
        QTest::addColumn<bool>("twoGraphs");
        QTest::newRow("one graph") << false;
        QTest::newRow("two graphs") << true;
    }
    void greyBars() {
        QFETCH(bool, twoGraphs);
        auto state = std::make_unique<ProgramState>();
        state->DataFileName1 = "/runs/site4.asg";
        state->DataFileName2 = "/runs/site5.asg";
        state->MinValue = 0;
        state->MaxValue = 10;
        // Data set 2 is filled in for both cases, so an empty lower half with one graph shows that
        // the flag decides.
        state->MinValue2 = -3.25;
        state->MaxValue2 = 12.5;
        Canvas strip(kStripW, kStripH);
        ShowContLegend(strip, *state, twoGraphs);

        // The 256 grey steps start 690 / 255, about 2.7 pixels apart, from x = 30. The last one
        // therefore starts at 30 + 690 = 720, the right end of the outline.
        const double r = 690.0 / 255.0;
        const int xe = 720;
        QVERIFY(HasInk(strip, 0, 0, 100, 15));  // title of data set 1
        for (int bar = 0; bar < (twoGraphs ? 2 : 1); ++bar) {
            const int top = 20 + 60 * bar;
            const QByteArray where = "bar " + QByteArray::number(bar + 1);
            for (int i = 0; i <= 255; ++i) {
                // The middle pixel of each 3-pixel step is never overlapped.
                const int x = Round(i * r) + 30 + 1;
                // 65793 is 0x010101, so the product puts the same value in all three colour
                // channels: step 0 is white and step 255 black.
                const Color grey = (255 - i) * 65793;
                QCOMPARE(strip.pixel(x, top + 1), grey);
                QCOMPARE(strip.pixel(x, top + 7), grey);
                QCOMPARE(strip.pixel(x, top + 14), grey);
            }
            // The outline takes the rows top and top + 15, which leaves the 14 rows between them
            // to the grey steps.
            for (int x = 30; x <= xe; ++x) {
                QVERIFY2(strip.pixel(x, top) == clBlack, where);
                QVERIFY2(strip.pixel(x, top + 15) == clBlack, where);
            }
            // Ticks reach 5 pixels below the bar at both ends.
            for (int y = top; y < top + 20; ++y) {
                QVERIFY2(strip.pixel(30, y) == clBlack, where);
                QVERIFY2(strip.pixel(xe, y) == clBlack, where);
            }
            QCOMPARE(strip.pixel(30, top + 20), clWhite);
            QCOMPARE(strip.pixel(xe, top + 20), clWhite);
            QCOMPARE(strip.pixel(100, top + 17), clWhite);
            // The last step sticks out 2 pixels right of the outline.
            QCOMPARE(strip.pixel(xe + 2, top + 7), clBlack);
            QCOMPARE(strip.pixel(xe + 3, top + 7), clWhite);
        }

        // End labels stand left of their end by 4 pixels per character of
        // data set 1's label: "0" at 26, "10.00" at 700.
        QVERIFY(HasInk(strip, 26, 45, 26 + strip.textWidth("0"), 60));
        QVERIFY(!HasInk(strip, 0, 45, 26, 60));
        QVERIFY(HasInk(strip, 700, 45, 700 + strip.textWidth("10.00"), 60));
        QVERIFY(!HasInk(strip, 690, 45, 700, 60));

        if (twoGraphs) {
            QVERIFY(HasInk(strip, 0, 60, 100, 75));  // title of data set 2
            // Data set 2's labels "-3.25" and "12.50" take data set 1's offsets.
            QVERIFY(HasInk(strip, 26, 105, 26 + strip.textWidth("-3.25"), 120));
            QVERIFY(!HasInk(strip, 0, 105, 26, 120));
            QVERIFY(HasInk(strip, 700, 105, 750, 120));
        } else {
            QVERIFY(!HasInk(strip, 0, 60, kStripW, kStripH));
        }
    }
};

// Unlike the file tests, this needs more than a core application object: in Qt, fonts for
// measuring and drawing text require a GUI application.
QTEST_MAIN(TestLegendStrip)
#include "tst_legendstrip.moc"
