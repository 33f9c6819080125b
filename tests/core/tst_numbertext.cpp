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

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
