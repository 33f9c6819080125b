#include "core/NumberText.h"
#include "tests/support/CommaLocale.h"

#include <QtTest>

#include <limits>

using namespace pelorin;
using namespace pelorin::test;

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { UseCLocale(); }

    void formatFixed_data();
    void formatFixed();
    void parsingIgnoresTheLocale();
    void shortestText_data();
    void shortestText();
    void roundedDifference_data();
    void roundedDifference();
};

// Every number text has a point, also after the process took a locale that
// writes a comma (Qt applies the user's locale to the C library at start-up).
// The texts are those of printf in the C locale: the exact binary value
// rounded, ties to even.
void TestNumberText::formatFixed_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");

    QTest::newRow("five decimals, padded") << 1.5 << 5 << 12 << "     1.50000";
    QTest::newRow("negative") << -999.0 << 5 << 12 << "  -999.00000";
    QTest::newRow("wider than the width") << 110000.0 << 5 << 8 << "110000.00000";
    QTest::newRow("rounded") << 2.0 / 3.0 << 5 << 12 << "     0.66667";
    QTest::newRow("written tie, stored below") << 0.000035 << 5 << 12 << "     0.00003";
    QTest::newRow("written tie, stored above") << 0.000015 << 5 << 12 << "     0.00002";
    QTest::newRow("exact tie to even, down") << 2.5 << 0 << 5 << "    2";
    QTest::newRow("exact tie to even, up") << 3.5 << 0 << 5 << "    4";
    QTest::newRow("negative zero") << -0.0 << 5 << 1 << "-0.00000";
    QTest::newRow("small negative") << -0.000001 << 5 << 1 << "-0.00000";
    QTest::newRow("depth") << 1250.0 << 0 << 5 << " 1250";
    QTest::newRow("huge") << 1e22 << 0 << 1 << "10000000000000000000000";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 5 << 12 << "         inf";
}

void TestNumberText::formatFixed() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(int, width);
    QFETCH(QString, text);

    QCOMPARE(QString::fromStdString(FormatFixed(value, decimals, width)), text);
    QString why;
    QVERIFY2(UseCommaLocale(&why), qPrintable(why));
    QCOMPARE(QString::fromStdString(FormatFixed(value, decimals, width)), text);
    QCOMPARE(FiveDecimals(1234.5), std::string("1234.50000"));
}

void TestNumberText::parsingIgnoresTheLocale() {
    QString why;
    QVERIFY2(UseCommaLocale(&why), qPrintable(why));
    QCOMPARE(ParseDecimalText(" 1.25"), std::optional<double>(1.25));
    QCOMPARE(ParseDecimalText("1,25"), std::optional<double>());
    QCOMPARE(ParseRealToken("-2.5E3"), std::optional<double>(-2500.0));
    QCOMPARE(ParseDecimalText(FiveDecimals(-0.125)), std::optional<double>(-0.125));
}

// The one number text of read-outs, CSV, axes and messages: the fewest digits
// that read back to the double, fixed notation up to an exponent of 15 (no
// "1e+05" for a year), then scientific; a point in every locale.
void TestNumberText::shortestText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");

    QTest::newRow("year 100,000") << 100000.0 << "100000" << 0;
    QTest::newRow("small negative") << -0.0002 << "-0.0002" << 4;
    QTest::newRow("four decimals") << -0.4693 << "-0.4693" << 4;
    QTest::newRow("binary noise kept: it is the double") << 0.1 + 0.2 << "0.30000000000000004" << 17;
    QTest::newRow("missing as a number") << -999.0 << "-999" << 0;
    QTest::newRow("exponent 15, fixed") << 1e15 << "1000000000000000" << 0;
    QTest::newRow("exponent 16, scientific") << 1e16 << "1e+16" << 0;
    QTest::newRow("exponent -15, fixed") << 1.5e-15 << "0.0000000000000015" << 16;
    QTest::newRow("exponent -16, scientific") << 2.5e-16 << "2.5e-16" << 17;
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.7976931348623157e+308" << 0;
    QTest::newRow("zero") << 0.0 << "0" << 0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan" << 0;
    QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << "-inf" << 0;
}

void TestNumberText::shortestText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QString why;
    QVERIFY2(UseCommaLocale(&why), qPrintable(why));
    QCOMPARE(QString::fromStdString(ShortestText(value)), text);
    QCOMPARE(DecimalsOf(value), decimals);
    std::string appended = "x,";
    AppendShortestText(appended, value);
    QCOMPARE(QString::fromStdString(appended), "x," + text);
    if (std::isfinite(value)) QCOMPARE(ParseDecimalText(ShortestText(value)), std::optional<double>(value));
}

// A difference to the decimals of its inputs' texts: what a reader subtracts
// by hand, not the binary sum's noise; inputs of more digits keep theirs.
void TestNumberText::roundedDifference_data() {
    QTest::addColumn<double>("value1");
    QTest::addColumn<double>("value2");
    QTest::addColumn<QString>("text");

    QTest::newRow("four decimals, positive") << 1.2345 << 1.3082 << "0.0737";
    QTest::newRow("four decimals, negative") << 0.9919 << 0.5226 << "-0.4693";
    QTest::newRow("decimals of the longer input") << 0.1 << 100.25 << "100.15";
    QTest::newRow("integers") << 12.0 << 112.0 << "100";
    QTest::newRow("equal: zero, not minus zero") << -0.3 << -0.3 << "0";
    QTest::newRow("rounds to zero from below") << 0.1 + 0.2 << 0.30000000000000004 << "0";
    QTest::newRow("a difference of -999 is a number") << 1000.0 << 1.0 << "-999";
    QTest::newRow("large values") << 1e300 << 3e300 << "2e+300";
    QTest::newRow("tiny values") << 1.5e-20 << 2.5e-20 << "1e-20";
    QTest::newRow("seventeen digits") << 0.12345678901234566 << 0.2 << "0.07654321098765435";
    QTest::newRow("overflow") << -std::numeric_limits<double>::max() << std::numeric_limits<double>::max() << "inf";
}

void TestNumberText::roundedDifference() {
    QFETCH(double, value1);
    QFETCH(double, value2);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(ShortestText(RoundedDifference(value1, value2))), text);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
