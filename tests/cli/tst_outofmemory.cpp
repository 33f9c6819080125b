// The command with less memory than its work needs: every such run ends with
// "Out of memory" and status 1, never with an abort, a hang or a picture
// that looks good; a file it would have replaced keeps its old content and
// no temporary file is left beside it.

#include "RenderProcess.h"

#include <QtTest>

#include <sys/resource.h>

namespace {


// The sanitizers reserve their shadow memory as data: no run starts under
// the limit, so their build skips these cases.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// 30,000 rows of 200 values: 12 MB of text, 48 MB as doubles.
bool WriteLargeDataSet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray row;
    for (int c = 0; c < 200; ++c) row += c % 7 == 0 ? "-999 " : "1.5 ";
    row.back() = '\n';
    for (int r = 0; r < 30000; ++r)
        if (f.write(row) != row.size()) return false;
    return true;
}

// The limit counts the process's own data and thread stacks, not the
// libraries: far above what starting the command takes.
RenderRun RunWithLittleMemory(const QStringList& args, const QString& dir, int megabytes) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setChildProcessModifier([megabytes] {
        const rlim_t bytes = static_cast<rlim_t>(megabytes) << 20;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_DATA, &limit);
    });
    p.start(QStringLiteral(PELORIN_RENDER_EXE), args);
    RenderRun r;
    r.finished = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    if (!r.finished) p.kill();
    r.exitCode = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace

class TestOutOfMemory : public QObject {
    Q_OBJECT

private slots:
    void reportedAndNothingReplaced_data();
    void reportedAndNothingReplaced();
    void pngMapNeedsNoRoomForTheData();
};

void TestOutOfMemory::reportedAndNothingReplaced_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("megabytes");  // the memory the run may hold
    QTest::addColumn<QString>("kept");   // an output that exists before the run

    const auto map = [](const char* format) { return QStringList{"--plot", "map", "--format", format, "big.asg"}; };
    // The map's image, when Qt could not allocate it, came back null and its
    // cells were written through a null pointer.
    QTest::newRow("map as pdf, no room for its image") << map("pdf") << 64 << "big_map.pdf";
    QTest::newRow("map as svg, no room for its image") << map("svg") << 64 << "big_map.svg";
    // Room for the image but not for the document: the painter ended the
    // PDF again from its destructor and the second failure aborted.
    QTest::newRow("map as pdf, no room for the document") << map("pdf") << 96 << "big_map.pdf";
    // A PNG map reads only the cells its pixels show; its colour range from
    // percentiles of every value needs them all.
    QTest::newRow("map as png, no room for the data")
        << QStringList{"--plot", "map", "--format", "png", "--robust", "big.asg"} << 40 << "big_map.png";
    // A picture Qt could not allocate was drawn on as an empty image.
    QTest::newRow("pictures at eight times their size")
        << QStringList{"--scale", "8", "--format", "png", "wide.asg"} << 40 << "wide_.png";
    // A point reads one row and needs little memory; the crossing depths
    // hold every value of the data.
    QTest::newRow("exact values of the data") << QStringList{"--crossing", "0", "big.asg"} << 40 << QString();
}

void TestOutOfMemory::reportedAndNothingReplaced() {
    if (kSanitized) QSKIP("the sanitizers' shadow memory counts as data");
    QFETCH(QStringList, args);
    QFETCH(int, megabytes);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    QVERIFY(CopyFixtureFolder(QStringLiteral(PELORIN_FIXTURES "/cli/sets"), dir.path()));
    QVERIFY(WriteLargeDataSet(dir.filePath("big.asg")));
    if (!kept.isEmpty()) {
        QFile old(dir.filePath(kept));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const QStringList before = FilesBelow(dir.path());

    const RenderRun r = RunWithLittleMemory(args, dir.path(), megabytes);
    QVERIFY2(r.finished, qPrintable(r.err));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.endsWith(QStringLiteral("pelorin-render: Out of memory\n")), qPrintable(r.err));
    if (!kept.isEmpty()) {
        QFile old(dir.filePath(kept));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
    // Pictures finished before memory ran out may stay; nothing half-made.
    for (const QString& f : FilesBelow(dir.path()))
        QVERIFY2(before.contains(f) || f.endsWith(QStringLiteral("_legend.png")), qPrintable(f));

    // With memory enough, the same run succeeds: the limit, not the input,
    // made it fail.
    const RenderRun good = RunRenderCommand(args, dir.path());
    QVERIFY2(good.finished && good.exitCode == 0, qPrintable(good.err));
}

// Where the PNG map once needed every value as a double (48 MB here), it
// now reads the cells its pixels show and draws under the same limit.
void TestOutOfMemory::pngMapNeedsNoRoomForTheData() {
    if (kSanitized) QSKIP("the sanitizers' shadow memory counts as data");
    QTemporaryDir dir;
    QVERIFY(WriteLargeDataSet(dir.filePath("big.asg")));
    const RenderRun r = RunWithLittleMemory({"--plot", "map", "--format", "png", "big.asg"}, dir.path(), 40);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    QVERIFY(!QImage(dir.filePath("big_map.png")).isNull());
}

QTEST_GUILESS_MAIN(TestOutOfMemory)
#include "tst_outofmemory.moc"
