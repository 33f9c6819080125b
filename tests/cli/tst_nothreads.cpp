// Where the system gives no second thread (a limit on threads or processes,
// or too little memory for a stack), the queries, the figures and the scan
// behind them do their work on the calling thread and give the same results
// as with two threads. The thread-start failure is injected; and the built
// command, run where the system refuses every new thread (a process limit
// of one), draws the Explore figures as it draws them elsewhere, and the
// viewer shows its windows: nothing in them waits for a drawing thread that
// never starts.

#include "tests/cli/RenderProcess.h"

#include "core/Threads.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

using namespace pelorin;

namespace {

// A data set large enough that its scan, its ranges and its images are
// split between two threads: 400 columns by 400 rows.
QByteArray LargeDataSet(int shift) {
    QByteArray text = "400 Large (run) UNITS (K)\n400\n10\n";
    for (int r = 0; r < 400; ++r) {
        for (int c = 0; c < 400; ++c) {
            text += QByteArray::number((r * 7 + c * 3 + shift) % 101);
            text += c + 1 < 400 ? ' ' : '\n';
        }
    }
    return text;
}

struct Outcome {
    RenderRun run;
    QMap<QString, QByteArray> files;
};

// The run with the scan split from its first line on, and its outputs. Both
// runs of a case write into one folder name at one recorded time, so the
// figures' records of how they were made are the same too.
Outcome Run(const QStringList& args, bool threadsFail) {
    const QString folder =
        QDir::temp().filePath(QStringLiteral("tst_nothreads-%1").arg(QCoreApplication::applicationPid()));
    QDir out(folder);
    out.removeRecursively();
    out.mkpath(QStringLiteral("."));
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    ScanOptions scan;
    scan.twoThreadsFrom = 1;
    SetThreadStartFails(threadsFail);
    Outcome o;
    o.run = RunRenderInProcess(QStringList{"--out", out.path()} + args, {}, scan);
    SetThreadStartFails(false);
    for (const QString& name : FilesBelow(out.path())) o.files[name] = test::ReadAll(QDir(out.path()).filePath(name));
    // The paths name a folder of their own run.
    o.run.lines.replaceInStrings(out.path(), QStringLiteral("OUT"));
    out.removeRecursively();
    return o;
}

}  // namespace

class TestNoThreads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameResultsOnTheCallingThread_data();
    void sameResultsOnTheCallingThread();
    void halvesRunHereWithoutAHelper();
    void figuresWhereNoThreadStarts_data();
    void figuresWhereNoThreadStarts();
    void viewerWhereNoThreadStarts_data();
    void viewerWhereNoThreadStarts();

private:
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
};

void TestNoThreads::initTestCase() {
    QVERIFY(dir_.isValid());
    test::WriteAll(path("a.asg"), LargeDataSet(0));
    test::WriteAll(path("b.asg"), LargeDataSet(5));
    test::WriteAll(path("wide.asg"), fixtures::kWide);
    test::WriteAll(path("narrow.asg"), fixtures::kNarrow);
}

void TestNoThreads::sameResultsOnTheCallingThread_data() {
    QTest::addColumn<QStringList>("args");
    const QString a = path("a.asg"), b = path("b.asg");
    QTest::newRow("values of two sets") << QStringList{"--value", "200,1005", "--value", "1,3995", a, b};
    QTest::newRow("the same file twice") << QStringList{"--value", "200,1005", a, a};
    QTest::newRow("profile and series of two sets")
        << QStringList{"--profile", "300", "--series", "2005", a, b};
    QTest::newRow("small sets") << QStringList{"--value", "3,150", path("wide.asg"), path("narrow.asg")};
    QTest::newRow("map and difference figures")
        << QStringList{"--plot", "map", "--plot", "difference", "--format", "png", a, b};
    QTest::newRow("the viewer's pictures") << QStringList{"--format", "png", a, b};
}

void TestNoThreads::sameResultsOnTheCallingThread() {
    QFETCH(QStringList, args);
    const Outcome two = Run(args, false);
    QVERIFY2(two.run.exitCode == 0, qPrintable(two.run.err));
    const Outcome one = Run(args, true);
    QVERIFY2(one.run.exitCode == 0, qPrintable(one.run.err));
    QCOMPARE(one.run.err, QString());
    QCOMPARE(one.run.lines, two.run.lines);
    QCOMPARE(one.files.keys(), two.files.keys());
    QVERIFY(!one.run.lines.isEmpty());
    for (const QString& name : one.files.keys()) QVERIFY2(one.files[name] == two.files[name], qPrintable(name));
}

// Each half once, and on this thread, when no helper can be started.
void TestNoThreads::halvesRunHereWithoutAHelper() {
    for (const bool fails : {false, true}) {
        SetThreadStartFails(fails);
        std::vector<std::pair<std::size_t, std::size_t>> parts;
        std::vector<std::thread::id> threads;
        std::mutex m;
        InTwoHalves(10, true, [&](std::size_t first, std::size_t end) {
            std::lock_guard lock(m);
            parts.emplace_back(first, end);
            threads.push_back(std::this_thread::get_id());
        });
        SetThreadStartFails(false);
        std::sort(parts.begin(), parts.end());
        if (fails) {
            QCOMPARE(parts, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 10}}));
            QCOMPARE(threads.front(), std::this_thread::get_id());
        } else {
            QCOMPARE(parts, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 5}, {5, 10}}));
        }
    }
}

void TestNoThreads::figuresWhereNoThreadStarts_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("map") << QStringList{"--plot", "map", "--format", "png", "a.asg"};
    QTest::newRow("map and difference at scale 3")
        << QStringList{"--plot", "map", "--plot", "difference", "--scale", "3", "--format", "png", "a.asg", "b.asg"};
    QTest::newRow("isolines") << QStringList{"--plot", "map", "--isoline", "50", "--format", "png", "a.asg"};
    QTest::newRow("profile and series")
        << QStringList{"--plot", "profile", "--profile", "300", "--plot", "series", "--series", "2005", "--format", "png",
                       "a.asg", "b.asg"};
    QTest::newRow("the viewer's pictures") << QStringList{"--format", "png", "a.asg", "b.asg"};
    // Legends of many rows: their translucent background would be filled
    // on the painter's pool of threads.
    QStringList profiles{"--plot", "profile", "--scale", "2", "--format", "png"};
    for (int year = 10; year <= 300; year += 10) profiles << "--profile" << QString::number(year);
    QTest::newRow("profiles under a legend of many rows") << profiles + QStringList{"a.asg", "b.asg"};
    QStringList series{"--plot", "series", "--format", "png"};
    for (int depth = 100; depth <= 2000; depth += 100) series << "--series" << QString::number(depth);
    QTest::newRow("series under a legend of many rows") << series + QStringList{"a.asg", "b.asg"};
}

// RLIMIT_NPROC binds users other than root: as root the command runs as
// "nobody" (setpriv), in a folder that user may read and write, holding
// copies of a.asg and b.asg. Skips where neither way is open.
class LimitedRuns {
public:
    explicit LimitedRuns(const QTemporaryDir& fixtures) {
        prlimit_ = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
        setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        root_ = geteuid() == 0;
        if (prlimit_.isEmpty()) {
            skip_ = "prlimit (util-linux) is not installed";
            return;
        }
        if (root_ && (setpriv_.isEmpty() || !getpwnam("nobody"))) {
            skip_ = "running as root, and no setpriv or user \"nobody\" to run the command as another user";
            return;
        }
        if (!work_.isValid() || !QFile::setPermissions(work_.path(), kOpen)) return;
        for (const char* name : {"a.asg", "b.asg"}) {
            const QString copy = work_.filePath(QLatin1String(name));
            if (!QFile::copy(fixtures.filePath(QLatin1String(name)), copy) ||
                !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup))
                return;
        }
        ready_ = true;
    }

    // Why the runs cannot be made here, or nullptr.
    const char* skip() const { return skip_; }
    bool ready() const { return ready_; }
    QString filePath(const QString& name) const { return work_.filePath(name); }

    // A folder in the work folder that the limited user may write.
    bool makeFolder(const QString& name) {
        return QDir(work_.path()).mkdir(name) &&
               QFile::setPermissions(work_.filePath(name), kOpen | QFileDevice::WriteOther | QFileDevice::WriteGroup);
    }

    // Starts `command` in the work folder, with `limited` where no new
    // thread can be started.
    void start(QProcess& p, QStringList command, bool limited, QProcessEnvironment env) const {
        if (limited) {
            command = QStringList{prlimit_, QStringLiteral("--nproc=1")} + command;
            if (root_)
                command = QStringList{setpriv_, QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                      QStringLiteral("--clear-groups")} +
                          command;
            // A sanitized build's leak check runs on a thread of its own,
            // which the limit forbids; the unlimited run checks for leaks.
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
        }
        p.setWorkingDirectory(work_.path());
        p.setProcessEnvironment(env);
        p.start(command.takeFirst(), command);
    }

private:
    static constexpr QFileDevice::Permissions kOpen = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                      QFileDevice::ExeGroup;
    QTemporaryDir work_{QDir::temp().filePath(QStringLiteral("tst_nothreads-limit-XXXXXX"))};
    QString prlimit_, setpriv_;
    bool root_ = false;
    const char* skip_ = nullptr;
    bool ready_ = false;
};

void TestNoThreads::figuresWhereNoThreadStarts() {
    QFETCH(QStringList, args);
    LimitedRuns runs(dir_);
    if (runs.skip()) QSKIP(runs.skip());
    QVERIFY(runs.ready());
    const auto run = [&](const QString& folder, bool limited) {
        QVERIFY(runs.makeFolder(folder));
        QProcess p;
        runs.start(p, QStringList{QStringLiteral(PELORIN_RENDER_EXE), QStringLiteral("--out"), folder} + args, limited,
                   QProcessEnvironment::systemEnvironment());
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        QVERIFY2(ended, "the command did not end within a minute where no thread can be started");
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
    };
    run(QStringLiteral("free"), false);
    if (QTest::currentTestFailed()) return;
    run(QStringLiteral("limited"), true);
    if (QTest::currentTestFailed()) return;
    const QStringList names = QDir(runs.filePath(QStringLiteral("free"))).entryList(QDir::Files);
    QVERIFY(!names.isEmpty());
    QCOMPARE(QDir(runs.filePath(QStringLiteral("limited"))).entryList(QDir::Files), names);
    // The same pictures; the files' records name their own folders.
    for (const QString& name : names) {
        const QImage free(runs.filePath(QStringLiteral("free/") + name));
        QVERIFY2(!free.isNull(), qPrintable(name));
        QVERIFY2(free == QImage(runs.filePath(QStringLiteral("limited/") + name)), qPrintable(name));
    }
}

void TestNoThreads::viewerWhereNoThreadStarts_data() {
    QTest::addColumn<QStringList>("files");
    QTest::newRow("one data set") << QStringList{"a.asg"};
    QTest::newRow("two data sets") << QStringList{"a.asg", "b.asg"};
}

// The viewer on the offscreen platform, its Explore window open (maps,
// profile with the window's min-max band, series). Once the window has
// told where it drew, the viewer must come back to waiting for input (in
// poll, select or epoll), not sit in a futex for a thread that never starts.
void TestNoThreads::viewerWhereNoThreadStarts() {
    QFETCH(QStringList, files);
    LimitedRuns runs(dir_);
    if (runs.skip()) QSKIP(runs.skip());
    QVERIFY(runs.ready());
    QVERIFY(runs.makeFolder(QStringLiteral("home")));
    const QString home = runs.filePath(QStringLiteral("home"));
    const QString state = runs.filePath(QStringLiteral("home/state"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("PELORIN_EXPLORE_STATE"), state);
    QProcess p;
    runs.start(p, QStringList{QStringLiteral(PELORIN_EXE), QStringLiteral("--explore")} + files, true, env);
    QVERIFY(p.waitForStarted());
    const auto stop = qScopeGuard([&] {
        p.kill();
        p.waitForFinished();
    });
    QDeadlineTimer drawn(60000);
    while (!QFile::exists(state) && p.state() == QProcess::Running && !drawn.hasExpired()) QThread::msleep(50);
    QVERIFY2(QFile::exists(state), "the Explore window did not draw within a minute where no thread can be started");
    // What the viewer's only thread waits in, sampled while nothing is asked of it.
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(p.processId()));
    QStringList waits;
    QThread::msleep(1000);
    for (int i = 0; i < 20 && p.state() == QProcess::Running; ++i) {
        QThread::msleep(100);
        if (!wchan.open(QIODevice::ReadOnly)) break;
        waits << QString::fromLatin1(wchan.readAll());
        wchan.close();
    }
    QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
    if (waits.isEmpty() || waits.contains(QStringLiteral("0"))) QSKIP("the kernel does not tell where a process waits");
    const bool stuck = std::all_of(waits.begin(), waits.end(), [](const QString& w) { return w.contains(u"futex"); });
    QVERIFY2(!stuck, qPrintable(QStringLiteral("the viewer waits in ") + waits.join(u' ')));
}

QTEST_MAIN(TestNoThreads)
#include "tst_nothreads.moc"
