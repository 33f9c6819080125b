/*
 * Checks how data files reach the main window: as command-line arguments, by a drop, and as start
 * files with or without exploring. Data tables pair each input with the expected outcome, and one
 * more test feeds OpenStartFiles a damaged file. The windows are real and shown, over small files
 * in a temporary folder. The selection is read from view().itemIndex, which is -1 with nothing
 * selected and otherwise one less than the number of files.
 */
#include "app/window/FileArguments.h"
#include "app/window/MainWindow.h"
#include "core/PelorinError.h"
#include "explore/window/ExploreWindow.h"
#include "sources/DataExport.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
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
        // The first argument is the program's own name, so a list holding just that is accepted
        // and gives no files.
        QTest::newRow("none") << QStringList{"pelorin"} << true << QStringList{};
        QTest::newRow("one") << QStringList{"pelorin", "a.asg"} << true << QStringList{"a.asg"};
        QTest::newRow("two") << QStringList{"pelorin", "a.asg", "b.kvr"} << true << QStringList{"a.asg", "b.kvr"};
        QTest::newRow("three") << QStringList{"pelorin", "a", "b", "c"} << false << QStringList{};
        QTest::newRow("unknown option") << QStringList{"pelorin", "--bogus"} << false << QStringList{};
        // After "--" a leading dash no longer marks an option, so this name is a file, while
        // "--bogus" above is refused.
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
        // A list exists only on acceptance; a refusal must instead leave a text in `error` that
        // can be shown.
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
            // The local file is written in the remote case too, so the URL alone decides the
            // refusal.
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
        // Qt passes a drop on to the widget that accepted the drag's enter event, so the enter has
        // to come first. The refused cases send the drop as well and must still select nothing.
        QDropEvent dropped(QPointF(500, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropped);
        // Lets anything queued by the drop run before the window is looked at.
        QCoreApplication::processEvents();

        auto* label1 = w.findChild<QLabel*>(QStringLiteral("Label1"), Qt::FindDirectChildrenOnly);
        auto* grey = w.findChild<QPushButton*>(QStringLiteral("bttnContLeg"), Qt::FindDirectChildrenOnly);
        if (accepted) {
            // itemIndex counts from zero: one file gives 0, two give 1.
            QCOMPARE(w.view().itemIndex, files - 1);
            // With two files the first one dropped, d0.asg, stays first and is the one named here.
            QVERIFY2(label1->text().endsWith(QStringLiteral("/d0.asg")), qPrintable(label1->text()));
            QVERIFY(grey->isEnabled());
        } else {
            QCOMPARE(w.view().itemIndex, -1);
            QCOMPARE(label1->text(), QStringLiteral("Filename"));
            QVERIFY(!grey->isEnabled());
        }
    }

    void startFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("explore");
        QTest::addColumn<int>("mainFiles");  // selected in the main window
        QTest::addColumn<int>("maps");       // of the Explore window; 0: none
        QTest::newRow("own file") << QStringList{"d.asg"} << false << 1 << 0;
        QTest::newRow("own file, explored") << QStringList{"d.asg"} << true << 1 << 1;
        QTest::newRow("NetCDF, explored") << QStringList{"d.nc"} << true << 0 << 1;
        // One file that the main window does not read is enough to send both to an Explore window
        // of their own, so the main window selects none.
        QTest::newRow("CSV beside own file, explored") << QStringList{"d.csv", "d.asg"} << true << 0 << 3;
    }

    // --explore on files the main window does not read opens the Explore
    // window on them alone; own files keep the main window's way.
    void startFiles() {
        QFETCH(QStringList, files);
        QFETCH(bool, explore);
        QFETCH(int, mainFiles);
        QFETCH(int, maps);
        QTemporaryDir dir;
        QFile own(dir.filePath(QStringLiteral("d.asg")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("4 Nitrate UNITS (mg/l)\n3\n50\n1 2 3 4\n2 3 4 5\n3 4 5 6\n");
        own.close();
        // Two times, the older 3 first, with two depth cells each make the four values. NetCDF and
        // CSV are written from this same set, and every case finds all three files but passes on
        // just those it lists.
        const ExploreDataSet set("d", "mg/l", {3, 2}, {{0, 50}, {50, 100}}, {1, 2, 3, 4});
        ExportDataSets(dir.filePath(QStringLiteral("d.nc")).toStdString(), {&set}, {});
        ExportDataSets(dir.filePath(QStringLiteral("d.csv")).toStdString(), {&set}, {});
        QStringList paths;
        for (const QString& f : files) paths << dir.filePath(f);

        TfrmPelorin w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPointer<ExploreWindow> alone = OpenStartFiles(w, paths, explore);
        QCOMPARE(w.view().itemIndex, mainFiles - 1);
        // A null `alone` means the main window took the files, and any Explore window is then
        // reached through it.
        auto* shown = alone ? alone.data() : qobject_cast<ExploreWindow*>(w.exploreWindow());
        QCOMPARE(shown ? shown->mapCount() : 0, maps);
        if (alone) {
            QVERIFY(!w.exploreWindow());
            QVERIFY(alone->isVisible());
            // This window does not belong to `w`, so the test deletes it itself.
            delete alone.data();
        }
    }

    // A file the Explore window cannot read is refused with its name before
    // any window opens on it.
    void startFileRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.nc"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length 8 is given because the literal holds NUL bytes, at which a plain C string
        // would end. The start is that of a classic NetCDF file, so the refusal has to come from
        // reading what follows.
        f.write(QByteArray("CDF\x01\0\0\0\0", 8) + QByteArray(40, '\xff'));
        f.close();
        TfrmPelorin w;
        try {
            OpenStartFiles(w, {path}, true);
            QFAIL("opened");
        } catch (const PelorinError& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(QStringLiteral("broken.nc")), e.what());
        }
        // The refusal must also leave no Explore window behind on the main window.
        QVERIFY(!w.exploreWindow());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestFileArguments)
#include "tst_filearguments.moc"
