// Where the system gives no second thread (a limit on threads or processes,
// or too little memory for a stack), the queries, the figures and the scan
// behind them do their work on the calling thread and give the same results
// as with two threads. The thread-start failure is injected.

#include "tests/cli/RenderProcess.h"

#include "core/Threads.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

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

QTEST_MAIN(TestNoThreads)
#include "tst_nothreads.moc"
