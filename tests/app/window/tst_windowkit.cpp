/*
 * Checks that description and pattern parts split by '|' become one Qt filter, with ";;" between
 * its entries.
 */
#include "app/window/WindowKit.h"

#include <QtTest>

using namespace pelorin;

class TestWindowKit : public QObject {
    Q_OBJECT

private slots:
    void fileFilter_data() {
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("filter");
        // The description already names its pattern, so the pattern must not be appended a second
        // time.
        QTest::newRow("patterns already in the description")
            << "Kiv graphs legend (*.leg)|*.leg|alle files (*.*)|*.*"
            << "Kiv graphs legend (*.leg);;alle files (*.*)";
        QTest::newRow("patterns added, ';' becomes a blank") << "Legends|*.leg;*.txt" << "Legends (*.leg *.txt)";
    }
    void fileFilter() {
        QFETCH(QString, pairs);
        QFETCH(QString, filter);
        QCOMPARE(QtFileFilter(pairs.toStdString()), filter);
    }
};

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
