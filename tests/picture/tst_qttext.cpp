#include "picture/QtText.h"

#include <QtTest>

using namespace pelorin;

class TestQtText : public QObject {
    Q_OBJECT

private slots:
    // Each row: a file name's bytes. Through a QString and back they stay
    // the same bytes (a dialog's default folder, a saved picture's name); a
    // UTF-8 name reads as its letters, and a caption shows what is not UTF-8
    // as U+FFFD.
    void fileNamesKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("caption");
        QTest::newRow("ASCII") << QByteArray("/data/site1.asg") << QString("/data/site1.asg");
        QTest::newRow("UTF-8") << QByteArray("/data/caf\xc3\xa9.asg") << QString::fromUtf8("/data/caf\xc3\xa9.asg");
        QTest::newRow("Latin-1 letter inside") << QByteArray("/d/caf\xe9 1.bmp") << QString::fromUtf8("/d/caf\xef\xbf\xbd 1.bmp");
        QTest::newRow("ends inside a sequence") << QByteArray("/d/caf\xe9") << QString::fromUtf8("/d/caf\xef\xbf\xbd");
        QTest::newRow("lone continuation byte") << QByteArray("\x80x\xff") << QString::fromUtf8("\xef\xbf\xbdx\xef\xbf\xbd");
    }
    void fileNamesKeepTheirBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, caption);
        const std::string name = bytes.toStdString();
        QCOMPARE(ToFileName(FromFileName(name)), name);
        QCOMPARE(DisplayFileName(name), caption);
        if (!caption.contains(QChar(0xFFFD))) QCOMPARE(FromFileName(name), caption);
    }
};

QTEST_GUILESS_MAIN(TestQtText)
#include "tst_qttext.moc"
