// The command loads its data views (queries, --plot, --export) from a module
// only for a run that asks for them: a classic picture starts without the
// module, the plotting library, the widgets and NetCDF; a data view finds
// the module beside the command in the build tree and in an installed tree,
// and says plainly when it is missing.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using pelorin::test::ReadAll;
using pelorin::test::WriteAll;

namespace {

// Starts the built command as a child process with the dynamic loader's log switched on, and tells
// from that log which libraries the run opened. RunCommand() gathers the output, exit code and log
// of one run, and Loads() searches the log. The tests run the command from the build tree, as a
// lone copy and as installed by CMake, all on the one-cell file that initTestCase() writes.
// LD_DEBUG belongs to the glibc loader, so the tests need a system that uses it.
struct Run {
    // True only when the program ended by itself in time. After a crash or a timeout the exit code
    // says nothing.
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    QString loaded;  // the dynamic loader's record of the files it opened
};

// Runs `program` with the loader writing which files it loads into `dir`.
Run RunCommand(const QString& program, const QStringList& args, const QString& dir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString record = QDir(dir).filePath(QStringLiteral("loader"));
    // "files" makes the loader report each library it opens. Without LD_DEBUG_OUTPUT the report
    // would go to standard error and mix with the messages the tests compare.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), record);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(program, args);
    Run r;
    r.finished = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // LD_DEBUG_OUTPUT names its file after the process id.
    const QDir d(dir);
    // Each record is removed once read, so that a later run in the same folder, as in
    // missingModuleIsNamed(), does not count the libraries of an earlier one.
    for (const QString& name : d.entryList({QStringLiteral("loader.*")}, QDir::Files)) {
        r.loaded += QString::fromUtf8(ReadAll(d.filePath(name)));
        QFile::remove(d.filePath(name));
    }
    return r;
}

// A plain search for part of a name, so "libnetcdf" matches with any version ending. An empty log
// also gives false, so a caller that expects false must first check that there is a log.
bool Loads(const Run& r, const char* library) { return r.loaded.contains(QLatin1String(library)); }

// These are expected together or not at all: a run without data views may open none of them, a run
// with data views must open all four.
const char* const kViewLibraries[] = {"pelorin-render-views.so", "libQt6Widgets", "libQCustomPlot", "libnetcdf"};

}  // namespace

class TestDataViewsModule : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString data_;

    // Makes the folder if it is not there yet. Runs in different folders cannot pass on each
    // other's files.
    QString folder(const QString& name) {
        const QString path = dir_.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        data_ = dir_.filePath(QStringLiteral("one.asg"));
        // One row and one column of 50 mm with the value 1, which a query reports as year 1, depth
        // 0 to 50.
        WriteAll(data_, "1 One (run) UNITS (m)\n1\n50\n1\n");
    }

    // `written` is relative to the folder of the run; empty means that the answer is a table on
    // standard output.
    void loadsOnlyWhatTheRunNeeds_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("views");
        QTest::addColumn<QString>("written");
        QTest::newRow("classic picture") << QStringList{} << false << QStringLiteral("x/one_.bmp");
        QTest::newRow("png picture") << QStringList{QStringLiteral("--format"), QStringLiteral("png")} << false
                                     << QStringLiteral("x/one_.png");
        QTest::newRow("svg figure") << QStringList{QStringLiteral("--format"), QStringLiteral("svg")} << false
                                    << QStringLiteral("x/one_.svg");
        QTest::newRow("value query") << QStringList{QStringLiteral("--value"), QStringLiteral("1,25")} << true
                                     << QString();
        // The same PNG format as in the row above without --plot: the figure asked for, not the
        // format, brings in the module.
        QTest::newRow("map plot") << QStringList{QStringLiteral("--plot"), QStringLiteral("map"),
                                                 QStringLiteral("--format"), QStringLiteral("png")}
                                  << true << QStringLiteral("x/one_map.png");
        // The export goes where its own name says, not into the folder given by --out.
        QTest::newRow("csv export") << QStringList{QStringLiteral("--export"), QStringLiteral("set.csv")} << true
                                    << QStringLiteral("set.csv");
    }
    void loadsOnlyWhatTheRunNeeds() {
        QFETCH(QStringList, args);
        QFETCH(bool, views);
        QFETCH(QString, written);
        const QString work = folder(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const Run r = RunCommand(QStringLiteral(PELORIN_RENDER_EXE),
                                 args + QStringList{QStringLiteral("--out"), QStringLiteral("x"), data_}, work);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        // Without a record the rows that expect no view library would pass without having shown
        // anything.
        QVERIFY2(!r.loaded.isEmpty(), "the loader wrote no record");
        for (const char* library : kViewLibraries) QVERIFY2(Loads(r, library) == views, library);
        // Depth 25 lies in the only column, 0 to 50 mm, so the query prints a single row with the
        // value 1.
        if (!written.isEmpty()) QVERIFY(QFileInfo::exists(QDir(work).filePath(written)));
        else QCOMPARE(r.out, QStringLiteral("year_bp,depth_top_mm,depth_bottom_mm,value1\n1,0,50,1\n"));
    }

    // The command without its module: the classic pictures as ever, the
    // data views refused with the module named and nothing written.
    void missingModuleIsNamed() {
        const QString alone = folder(QStringLiteral("alone"));
        const QString program = QDir(alone).filePath(QStringLiteral("pelorin-render"));
        // Only the program is copied, so no module lies beside it. QFile::copy() carries the
        // permissions over, which keeps the copy executable.
        QVERIFY(QFile::copy(QStringLiteral(PELORIN_RENDER_EXE), program));

        Run r = RunCommand(program, {QStringLiteral("--out"), QStringLiteral("x"), data_}, alone);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFileInfo::exists(QDir(alone).filePath(QStringLiteral("x/one_.bmp"))));

        const QStringList viewRuns[] = {
            {QStringLiteral("--plot"), QStringLiteral("map"), QStringLiteral("--format"), QStringLiteral("png")},
            {QStringLiteral("--value"), QStringLiteral("1,25")},
        };
        for (const QStringList& args : viewRuns) {
            // The output folder is y because the classic run above has already made x; the check
            // below can then show that a refused run does not even create its folder.
            r = RunCommand(program, args + QStringList{QStringLiteral("--out"), QStringLiteral("y"), data_}, alone);
            QVERIFY(r.finished);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.startsWith(QStringLiteral("pelorin-render: The data views are not installed: "
                                                     "pelorin-render-views.so is neither beside the command")),
                     qPrintable(r.err));
            QCOMPARE(r.out, QString());
            QVERIFY(!QFileInfo::exists(QDir(alone).filePath(QStringLiteral("y"))));
        }
    }

    // The install rules put the module where the installed command looks,
    // and its map is the build tree's.
    void installedCommandFindsItsModule() {
        const QString prefix = folder(QStringLiteral("prefix"));
        QProcess install;
        // --prefix sends the files into the temporary folder in place of the configured prefix,
        // and --component limits the install to the parts marked "render".
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), prefix,
                       QStringLiteral("--component"), QStringLiteral("render")});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        const QString program = QDir(prefix).filePath(QStringLiteral("bin/pelorin-render"));
        QVERIFY(QFileInfo::exists(program));

        const QStringList plot{QStringLiteral("--plot"), QStringLiteral("map"), QStringLiteral("--format"),
                               QStringLiteral("png"), QStringLiteral("--out"), QStringLiteral("x"), data_};
        const QString installed = folder(QStringLiteral("installed-run"));
        const Run r = RunCommand(program, plot, installed);
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(Loads(r, "pelorin-render-views.so"));
        // An installed command that still found libraries in the build tree would work here and
        // fail once that tree is gone.
        QVERIFY2(!r.loaded.contains(QStringLiteral(BUILD_DIR)), "the installed command loaded from the build tree");

        const QString built = folder(QStringLiteral("built-run"));
        // The arguments are the same, with a relative --out, so each run writes x/one_map.png
        // below its own folder.
        QCOMPARE(RunCommand(QStringLiteral(PELORIN_RENDER_EXE), plot, built).exitCode, 0);
        const QImage a(QDir(installed).filePath(QStringLiteral("x/one_map.png")));
        const QImage b(QDir(built).filePath(QStringLiteral("x/one_map.png")));
        // Two images that failed to load compare as equal, so one must be known to have loaded.
        // The comparison is of pixels, not of file bytes.
        QVERIFY(!a.isNull());
        QCOMPARE(a, b);
    }
};

// A core application is enough: the drawing happens in the child processes, and QImage can be
// loaded and compared without a GUI application.
QTEST_GUILESS_MAIN(TestDataViewsModule)
#include "tst_dataviewsmodule.moc"
