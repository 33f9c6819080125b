#include "app/window/FileArguments.h"
#include "app/window/MainWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace pelorin;

class TestFileArguments : public QObject {
    Q_OBJECT

private slots:
    void arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none") << QStringList{"pelorin"} << true << QStringList{};
        QTest::newRow("one") << QStringList{"pelorin", "a.asg"} << true << QStringList{"a.asg"};
        QTest::newRow("two") << QStringList{"pelorin", "a.asg", "b.kvr"} << true << QStringList{"a.asg", "b.kvr"};
        QTest::newRow("three") << QStringList{"pelorin", "a", "b", "c"} << false << QStringList{};
        QTest::newRow("unknown option") << QStringList{"pelorin", "--bogus"} << false << QStringList{};
        QTest::newRow("dash file after --") << QStringList{"pelorin", "--", "-x.asg"} << true << QStringList{"-x.asg"};
        QTest::newRow("lone dash is a name") << QStringList{"pelorin", "-"} << true << QStringList{"-"};
    }

    void arguments() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QFETCH(QStringList, files);
        QString error;
        const std::optional<QStringList> got = DataFileArguments(arguments, error);
        QCOMPARE(got.has_value(), accepted);
        if (got) QCOMPARE(*got, files);
        else QVERIFY(!error.isEmpty());
    }

    void drop_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one file") << 1 << false << true;
        QTest::newRow("two files") << 2 << false << true;
        QTest::newRow("three files") << 3 << false << false;
        QTest::newRow("not a local file") << 1 << true << false;
    }

    // A drop selects its files as the command line does; anything else is
    // refused at the border of the window.
    void drop() {
        QFETCH(int, files);
        QFETCH(bool, remote);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int i = 0; i < files; ++i) {
            const QString path = dir.filePath(QStringLiteral("d%1.asg").arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("4 Nitrate UNITS (mg/l)\n3\n50\n1 2 3 4\n2 3 4 5\n3 4 5 6\n");
            f.close();
            urls << (remote ? QUrl(QStringLiteral("https://example.org/d.asg")) : QUrl::fromLocalFile(path));
        }
        TfrmPelorin w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.acceptDrops());

        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(500, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QDropEvent dropped(QPointF(500, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropped);
        QCoreApplication::processEvents();

        auto* label1 = w.findChild<QLabel*>(QStringLiteral("Label1"), Qt::FindDirectChildrenOnly);
        auto* grey = w.findChild<QPushButton*>(QStringLiteral("bttnContLeg"), Qt::FindDirectChildrenOnly);
        if (accepted) {
            QCOMPARE(w.view().itemIndex, files - 1);
            QVERIFY2(label1->text().endsWith(QStringLiteral("/d0.asg")), qPrintable(label1->text()));
            QVERIFY(grey->isEnabled());
        } else {
            QCOMPARE(w.view().itemIndex, -1);
            QCOMPARE(label1->text(), QStringLiteral("Filename"));
            QVERIFY(!grey->isEnabled());
        }
    }
};

QTEST_MAIN(TestFileArguments)
#include "tst_filearguments.moc"
