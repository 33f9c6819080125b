// The typed lists of values the Explore window takes (isolines): numbers
// apart by ';' or blanks, anything else refused whole, and the list written
// back as the field shows it.
#include "explore/AnalysisSettings.h"

#include <QtTest>

using namespace pelorin;

class TestAnalysisSettings : public QObject {
    Q_OBJECT

private slots:
    void valueLists_data();
    void valueLists();
};

void TestAnalysisSettings::valueLists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("bad");    // the piece refused; empty: none
    QTest::addColumn<QString>("shown");  // the list written back
    QTest::newRow("empty") << "" << QList<double>{} << "" << "";
    QTest::newRow("blanks only") << " \t ;; " << QList<double>{} << "" << "";
    QTest::newRow("semicolons") << "0;2.5;-1" << QList<double>{0, 2.5, -1} << "" << "0; 2.5; -1";
    QTest::newRow("blanks and semicolons") << " 1e3 ; 0.1  7 " << QList<double>{1000, 0.1, 7} << "" << "1000; 0.1; 7";
    QTest::newRow("decimal comma") << "1; 4,5" << QList<double>{} << "4,5" << "";
    QTest::newRow("word") << "low 3" << QList<double>{} << "low" << "";
    QTest::newRow("not finite") << "2 inf" << QList<double>{} << "inf" << "";
    QTest::newRow("beyond a double") << "1e999" << QList<double>{} << "1e999" << "";
}

void TestAnalysisSettings::valueLists() {
    QFETCH(QString, text);
    QFETCH(QList<double>, values);
    QFETCH(QString, bad);
    QFETCH(QString, shown);
    const ValueList list = ParseValueList(text.toStdString());
    QCOMPARE(QList<double>(list.values.begin(), list.values.end()), values);
    QCOMPARE(list.bad.has_value(), !bad.isEmpty());
    if (list.bad) QCOMPARE(QString::fromStdString(*list.bad), bad);
    QCOMPARE(QString::fromStdString(ValueListText(list.values)), shown);
    // What is shown reads back to the same values.
    if (!list.bad) QVERIFY(ParseValueList(ValueListText(list.values)).values == list.values);
}

QTEST_MAIN(TestAnalysisSettings)
#include "tst_analysissettings.moc"
