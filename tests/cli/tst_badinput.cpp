// One table over every reader and every action that takes a file: each row
// gives an input a user may get wrong, the status it must end with, what the
// message must name (the file and, where known, its line) and which files may
// change. Every other file in the folder must be left exactly as it was, and
// no row may take long or hold much memory.

#include "RenderProcess.h"

#include "app/workflow/Batch.h"
#include "core/PelorinError.h"
#include "legend/LegendEditor.h"
#include "legend/LegendFile.h"
#include "tests/support/WorkflowSupport.h"

#include <QCryptographicHash>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

using namespace pelorin;
using namespace pelorin::test;

namespace {

namespace fs = std::filesystem;

// No input may make a run hold more memory than this: a whole run of the
// command, or what a reader in this process adds. The sanitizers' shadow
// memory and quarantine are not the program's, so their build skips it.
constexpr long kMemoryLimitKiB = 100 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif
#else
constexpr bool kMeasureMemory = true;
#endif

// The largest resident size of any command this test has run and waited for.
// A command's figure starts from this process's size when it was started, so
// this process must stay well below the limit for the figure to be the
// command's own.
long ChildrenPeakKiB() {
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// This process's resident size ("VmRSS") or its peak ("VmHWM"), in KiB.
long OwnKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// Sets the peak to the present size, so the next peak is the next row's;
// false where the system does not offer it.
bool ResetOwnPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && clear.write("5") == 1;
}

// Long enough for a slow or sanitized build, short of ctest's limit: a run
// that takes this long hangs. No row times its work otherwise; speed is for
// the benchmarks.
constexpr qint64 kHangMilliseconds = 120000;

const QByteArray kHeaded = "3 Nitrate (model) UNITS (mg/l)\n4\n10\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n";
const QByteArray kPlain = "1 2\n3 4\n5 -999\n";
const QByteArray kLegend = " 2\n 1 0 6 255  low\n 2 6 12 65280  high";
const QByteArray kOtherLegend = " 2\n 1 0 5 16711680  blue\n 2 5 12 0  black";
const QByteArray kBatchGrey = "1\na.kiv\ngrey\ngraphs\n";

// What a file is, as far as a row could change it: kind and bytes (size and
// time for the large sparse file, whose bytes are not worth reading).
QByteArray Fingerprint(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "gone";
    if (!S_ISREG(st.st_mode)) return "kind " + QByteArray::number(st.st_mode) + " " + QByteArray::number(qint64(st.st_ino));
    if (st.st_size > (1 << 20))
        return "size " + QByteArray::number(qint64(st.st_size)) + " " + QByteArray::number(qint64(st.st_mtime));
    return QCryptographicHash::hash(ReadAll(QString::fromStdString(p.string())), QCryptographicHash::Sha256);
}

std::map<std::string, QByteArray> Snapshot(const QString& dir) {
    std::map<std::string, QByteArray> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.toStdString()))
        files[fs::relative(entry.path(), dir.toStdString()).string()] = Fingerprint(entry.path());
    return files;
}

}  // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void table_data();
    void table();
    void longMessagesAreShortened();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
    QString startDir_;
};

void TestBadInput::init() {
    startDir_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    WriteAll(path("a.kiv"), kHeaded);
    WriteAll(path("a.leg"), kLegend);
    WriteAll(path("b.kvr"), kPlain);
    WriteAll(path("c.leg"), kOtherLegend);
    WriteAll(path("notes.leg"), "my own notes, not a legend\n");
    WriteAll(path("t.kiv"), kHeaded);
    WriteAll(path("t.leg"), "shopping list\n");
    WriteAll(path("u.kiv"), kHeaded);
    QVERIFY(QDir(dir_->path()).mkdir("u.leg"));
    WriteAll(path("data"), kPlain);
    WriteAll(path("d.bmp"), kPlain);
    WriteAll(path("mylegend.bmp"), kLegend);
    WriteAll(path("r.bmp"), kBatchGrey);
    WriteAll(path("bad.asg"), "2 Ammonium (core B) UNITS (mg/l)\n3\n10\n1 2\n3 4,5\n6 7\n");
    QVERIFY(QFile::link(path("a.kiv"), path("link.bmp")));
    QVERIFY(::mkfifo(path("fifo.kiv").toLocal8Bit().constData(), 0600) == 0);
    QVERIFY(QFile::link(path("fifo.kiv"), path("fifo.leg")));
    QVERIFY(QFile::link(path("fifo.kiv"), path("fifo.txt")));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path("zero.kvr")));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), path("full.leg")));
    // 2 GB of zero bytes without a line end, as a sparse file.
    std::error_code ec;
    { QFile f(path("sparse.kvr")); QVERIFY(f.open(QIODevice::WriteOnly)); }
    fs::resize_file(path("sparse.kvr").toStdString(), std::uintmax_t(2) << 30, ec);
    QVERIFY(!ec);
    for (const char* name : {"huge-columns.asg", "huge-rows.asg"})
        QVERIFY(QFile::copy(QStringLiteral(PELORIN_FIXTURES "/render/") + name, path(name)));
    QVERIFY(QDir(dir_->path()).mkdir("sub"));
    WriteAll(path("sub/a.kiv"), kHeaded);
    QVERIFY(::mkfifo(path("sub/Climate.txt").toLocal8Bit().constData(), 0600) == 0);
    // A name that is not valid UTF-8.
    {
        const std::string name = dir_->path().toStdString() + "/\xff.kvr";
        std::FILE* f = std::fopen(name.c_str(), "wb");
        QVERIFY(f);
        QCOMPARE(std::fwrite(kPlain.constData(), 1, std::size_t(kPlain.size()), f), std::size_t(kPlain.size()));
        QCOMPARE(std::fclose(f), 0);
    }
    QDir::setCurrent(dir_->path());
}

void TestBadInput::cleanup() {
    QDir::setCurrent(startDir_);
    // Qt cannot name the file whose name is not UTF-8, so it cannot remove it.
    std::error_code ec;
    fs::remove_all(dir_->path().toStdString(), ec);
    dir_.reset();
}

// action: "render" runs pelorin-render with `input` as its arguments (one a
// line) in the folder; "shell" runs `input` with sh, $R being the command;
// "batch" runs `input` as PelorinBatch.txt the way the viewer does on
// activation; "import" is the legend editor's import of the file `input`;
// "legend" reads the file `input` as the graphs read a legend.
// status: the command's exit status; 0 or 1 (an error shown) for the others.
void TestBadInput::table_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("message");  // every part must appear
    QTest::addColumn<QStringList>("changed");  // files the row may write

    const QStringList none;
    const QStringList pictures{"a_legend.bmp", "a_.bmp"};

    QTest::newRow("render: good file") << "render" << QByteArray("a.kiv") << 0 << QStringList{} << pictures;
    QTest::newRow("render: FIFO as data file")
        << "render" << QByteArray("fifo.kiv") << 1 << QStringList{"pipe", "fifo.kiv"} << none;
    QTest::newRow("render: /dev/zero as data file")
        << "render" << QByteArray("zero.kvr") << 1 << QStringList{"device", "zero.kvr"} << none;
    QTest::newRow("render: /dev/full as legend")
        << "render" << QByteArray("a.kiv\n--legend\nfull.leg") << 1 << QStringList{"device", "full.leg"} << none;
    QTest::newRow("render: FIFO as legend")
        << "render" << QByteArray("a.kiv\n--legend\nfifo.leg") << 1 << QStringList{"pipe", "fifo.leg"} << none;
    QTest::newRow("render: FIFO as batch file")
        << "render" << QByteArray("--batch\nfifo.txt") << 1 << QStringList{"pipe", "fifo.txt"} << none;
    QTest::newRow("render: FIFO as Climate.txt is skipped")
        << "render" << QByteArray("sub/a.kiv\n--out\nsub") << 0 << QStringList{}
        << QStringList{"sub/a_legend.bmp", "sub/a_.bmp"};
    QTest::newRow("render: 2 GB without a line end")
        << "render" << QByteArray("sparse.kvr") << 1 << QStringList{"line longer than", "sparse.kvr, line 1"} << none;
    QTest::newRow("render: output folder under a file")
        << "render" << QByteArray("--out\na.kiv/pictures\na.kiv") << 1
        << QStringList{"output folder cannot be created (Not a directory)", "a.kiv/pictures"} << none;
    QTest::newRow("render: picture over its data file")
        << "render" << QByteArray("--out\n.\n--prefix\nd\nd.bmp") << 2 << QStringList{"./d.bmp", "input file d.bmp"}
        << none;
    QTest::newRow("render: picture over the legend")
        << "render" << QByteArray("a.kiv\n--prefix\nmy\n--legend\nmylegend.bmp") << 2
        << QStringList{"mylegend.bmp", "input file mylegend.bmp"} << none;
    QTest::newRow("render: picture over the batch file")
        << "render" << QByteArray("--batch\nr.bmp\n--prefix\nr") << 2 << QStringList{"input file r.bmp"} << none;
    QTest::newRow("render: picture over a link to the data file")
        << "render" << QByteArray("a.kiv\n--prefix\nlink") << 2 << QStringList{"link.bmp", "input file a.kiv"} << none;
    QTest::newRow("render: name that is not UTF-8")
        << "shell" << QByteArray("exec \"$R\" \"$(printf '\\377').kvr\" --prefix x_") << 0 << QStringList{}
        << QStringList{"x_legend.bmp", "x_.bmp"};
    QTest::newRow("render: picture name that is not UTF-8")
        << "shell" << QByteArray("\"$R\" a.kiv --prefix \"$(printf '\\377')_\" && test -f \"$(printf '\\377')_.bmp\"")
        << 0 << QStringList{} << none;
    QTest::newRow("render: standard output full")
        << "shell" << QByteArray("exec \"$R\" a.kiv >/dev/full") << 1 << QStringList{"standard output"} << pictures;
    QTest::newRow("render: headed matrix ends at a bad number")
        << "render" << QByteArray("bad.asg") << 0 << QStringList{"warning", "bad.asg, line 5"}
        << QStringList{"bad_legend.bmp", "bad_.bmp"};
    const QStringList comparison{"a_legend.bmp", "a_.bmp", "a_1.bmp", "a_2.bmp"};
    QTest::newRow("render: header claims 2^31 - 1 columns, compared")
        << "render" << QByteArray("a.kiv\nhuge-columns.asg") << 0 << QStringList{"warning", "huge-columns.asg, line 5"}
        << comparison;
    QTest::newRow("render: header claims 2^31 - 1 rows without columns, compared")
        << "render" << QByteArray("a.kiv\nhuge-rows.asg") << 0 << QStringList{} << comparison;
    QTest::newRow("render: batch names a 5 MB path")
        << "shell" << QByteArray("printf '1\\n%05000000d\\ngrey\\ngraphs\\n' 0 > long.txt; exec \"$R\" --batch long.txt")
        << 1 << QStringList{"line longer than", "long.txt, line 2"} << QStringList{"long.txt"};
    // What the run was asked cannot be done with these files: a refusal
    // (status 2), unlike a file that cannot be read or holds bad data (1).
    QTest::newRow("render: frames asked of a batch without animation")
        << "shell" << QByteArray("printf '1\\na.kiv\\ngrey\\ngraphs\\n' > g.txt; exec \"$R\" --batch g.txt --anim-frames fr")
        << 2 << QStringList{"shows no animation", "g.txt"} << QStringList{"g.txt"};
    QTest::newRow("render: animation of a plain-layout file")
        << "shell" << QByteArray("printf '1\\nb.kvr\\ngrey\\nanimation\\n' > p.txt; exec \"$R\" --batch p.txt --anim-frames fr")
        << 2 << QStringList{"b.kvr is a plain-layout data file"} << QStringList{"p.txt"};
    QTest::newRow("render: animation of a header claiming 2^31 - 1 rows")
        << "shell" << QByteArray("printf '2\\na.kiv\\nhuge-rows.asg\\ngrey\\nanimation\\n' > h.txt; exec \"$R\" --batch h.txt")
        << 2 << QStringList{"2147483647 rows", "huge-rows.asg"} << QStringList{"h.txt"};
    QTest::newRow("render: animation without a data file")
        << "shell" << QByteArray("printf '0\\n\\ngrey\\nanimation\\n' > n.txt; exec \"$R\" --batch n.txt")
        << 2 << QStringList{"No data file is selected"} << QStringList{"n.txt"};
    QTest::newRow("render: more cells than a query view holds")
        << "shell" << QByteArray("printf '1 x UNITS (mg/l)\\n100000000\\n10\\n1\\n' > big.asg; exec \"$R\" --value 5,5 big.asg")
        << 2 << QStringList{"too many cells", "big.asg"} << QStringList{"big.asg"};
    QTest::newRow("render: batch names a missing data file")
        << "shell" << QByteArray("printf '1\\nnowhere.kiv\\ngrey\\ngraphs\\n' > m.txt; exec \"$R\" --batch m.txt")
        << 1 << QStringList{"File not found: nowhere.kiv", "m.txt, line 2"} << QStringList{"m.txt"};
    QTest::newRow("render: batch with a bad number of graphs")
        << "shell" << QByteArray("printf '3\\na.kiv\\ngrey\\ngraphs\\n' > x.txt; exec \"$R\" --batch x.txt")
        << 1 << QStringList{"Invalid number of graphs 3", "x.txt, line 1"} << QStringList{"x.txt"};

    QTest::newRow("batch: good run copies the legend")
        << "batch" << QByteArray("1\na.kiv\ndefine\nc.leg\ngraphs\n") << 0 << QStringList{} << QStringList{"a.leg"};
    QTest::newRow("batch: empty file")
        << "batch" << QByteArray() << 1 << QStringList{"empty", "PelorinBatch.txt, line 1"} << none;
    QTest::newRow("batch: no legend line")
        << "batch" << QByteArray("1\na.kiv\ndefine\n\ngraphs\n") << 1
        << QStringList{"no legend file", "PelorinBatch.txt, line 4"} << none;
    QTest::newRow("batch: missing legend file")
        << "batch" << QByteArray("1\na.kiv\ndefine\nnowhere.leg\ngraphs\n") << 1
        << QStringList{"File not found: nowhere.leg", "PelorinBatch.txt, line 4"} << none;
    QTest::newRow("batch: missing data file")
        << "batch" << QByteArray("2\na.kiv\nnowhere.kiv\ngrey\ngraphs\n") << 1
        << QStringList{"File not found: nowhere.kiv", "PelorinBatch.txt, line 3"} << none;
    QTest::newRow("batch: no data file line")
        << "batch" << QByteArray("1\n\ngrey\ngraphs\n") << 1 << QStringList{"no data file", "PelorinBatch.txt, line 2"}
        << none;
    QTest::newRow("batch: legend that is no legend")
        << "batch" << QByteArray("1\na.kiv\ndefine\nnotes.leg\ngraphs\n") << 1
        << QStringList{"Invalid input", "notes.leg, line 1"} << none;
    QTest::newRow("batch: legend target holds no legend")
        << "batch" << QByteArray("1\nt.kiv\ndefine\nc.leg\ngraphs\n") << 1
        << QStringList{"t.leg", "not a legend file", "PelorinBatch.txt, line 4"} << none;
    QTest::newRow("batch: legend target cannot be read")
        << "batch" << QByteArray("1\nu.kiv\ndefine\nc.leg\ngraphs\n") << 1
        << QStringList{"u.leg", "cannot be read", "it is a folder", "PelorinBatch.txt, line 4"} << none;
    QTest::newRow("batch: legend target without .leg ending")
        << "batch" << QByteArray("1\ndata\ndefine\nc.leg\ngraphs\n") << 1
        << QStringList{"dleg", "no .leg file", "PelorinBatch.txt, line 4"} << none;
    QTest::newRow("batch: FIFO as data file")
        << "batch" << QByteArray("1\nfifo.kiv\ngrey\ngraphs\n") << 1 << QStringList{"pipe", "fifo.kiv"} << none;
    QTest::newRow("batch: FIFO as legend")
        << "batch" << QByteArray("1\na.kiv\ndefine\nfifo.leg\ngraphs\n") << 1 << QStringList{"pipe", "fifo.leg"}
        << none;
    // The viewer's run stops at the matrix the header does not match.
    QTest::newRow("batch: header claims 2^31 - 1 columns, compared")
        << "batch" << QByteArray("2\na.kiv\nhuge-columns.asg\ngrey\ngraphs\n") << 1
        << QStringList{"Invalid input", "huge-columns.asg, line 5"} << none;
    QTest::newRow("batch: header claims 2^31 - 1 rows, compared")
        << "batch" << QByteArray("2\nhuge-rows.asg\na.kiv\ngrey\ngraphs\n") << 0 << QStringList{} << none;
    QTest::newRow("batch: animation of a header claiming 2^31 - 1 rows")
        << "batch" << QByteArray("2\na.kiv\nhuge-rows.asg\ngrey\nanimation\n") << 1
        << QStringList{"2147483647 rows", "huge-rows.asg"} << none;
    QTest::newRow("batch: /dev/zero as data file")
        << "batch" << QByteArray("1\nzero.kvr\ngrey\ngraphs\n") << 1 << QStringList{"device", "zero.kvr"} << none;

    QTest::newRow("import: FIFO") << "import" << QByteArray("fifo.leg") << 1 << QStringList{"pipe", "fifo.leg"}
                                  << none;
    QTest::newRow("import: /dev/full") << "import" << QByteArray("full.leg") << 1
                                       << QStringList{"device", "full.leg"} << none;
    QTest::newRow("import: 2 GB of zero bytes")
        << "import" << QByteArray("sparse.kvr") << 1 << QStringList{"legend classes 0", "sparse.kvr"} << none;
    QTest::newRow("legend: FIFO") << "legend" << QByteArray("fifo.leg") << 1 << QStringList{"pipe", "fifo.leg"}
                                  << none;
    QTest::newRow("legend: folder") << "legend" << QByteArray("sub") << 1 << QStringList{"folder", "sub"} << none;
}

void TestBadInput::table() {
    QFETCH(QString, action);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QStringList, message);
    QFETCH(QStringList, changed);

    std::map<std::string, QByteArray> before = Snapshot(dir_->path());
    for (const QString& name : changed) before.erase(name.toStdString());
    if (action == "batch") before.erase("PelorinBatch.txt");

    int gotStatus = 0;
    QString text;
    if (action == "render" || action == "shell") {
        QStringList args = QString::fromUtf8(input).split(u'\n');
        if (action == "shell") args = QStringList{"-c", QString::fromUtf8(input)};
        QProcess p;
        p.setWorkingDirectory(dir_->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("R", QStringLiteral(PELORIN_RENDER_EXE));
        p.setProcessEnvironment(env);
        const long ownKiB = OwnKiB("VmRSS:");
        const long peakBefore = ChildrenPeakKiB();
        p.start(action == "shell" ? QStringLiteral("/bin/sh") : QStringLiteral(PELORIN_RENDER_EXE), args);
        const bool finished = p.waitForFinished(int(kHangMilliseconds));
        if (!finished) p.kill();
        QVERIFY2(finished && p.exitStatus() == QProcess::NormalExit, "the command did not end in time");
        gotStatus = p.exitCode();
        text = QString::fromUtf8(p.readAllStandardError());
        // Only a command that raised the peak can have gone past the limit.
        if (kMeasureMemory && ChildrenPeakKiB() > peakBefore) {
            QVERIFY2(ownKiB < kMemoryLimitKiB / 2, "the test itself is too large to measure its commands");
            QVERIFY2(ChildrenPeakKiB() <= kMemoryLimitKiB,
                     qPrintable(QStringLiteral("the command held %1 KiB").arg(ChildrenPeakKiB())));
        }
    } else {
        const bool measured = kMeasureMemory && ResetOwnPeak();
        const long startKiB = OwnKiB("VmRSS:");
        auto state = NewState();
        auto view = NewView();
        FakePlatform platform;
        BatchGuard guard;
        try {
            if (action == "batch") {
                WriteAll(path("PelorinBatch.txt"), input);
                FormActivate(*state, *view, platform, guard);
            } else if (action == "import") {
                LegendEditorModel editor;
                editor.importLegend(input.toStdString(), *state);
            } else {
                ReadLegend(input.toStdString(), *state);
            }
        } catch (const PelorinError& e) {
            gotStatus = 1;
            text = QString::fromUtf8(e.what());
        }
        const long grownKiB = OwnKiB("VmHWM:") - startKiB;
        if (measured) QVERIFY2(grownKiB <= kMemoryLimitKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(grownKiB)));
    }
    QVERIFY2(gotStatus == status, qPrintable(QStringLiteral("status %1, message: %2").arg(gotStatus).arg(text)));
    for (const QString& part : message)
        QVERIFY2(text.contains(part), qPrintable(QStringLiteral("'%1' not in: %2").arg(part, text.left(400))));

    std::map<std::string, QByteArray> after = Snapshot(dir_->path());
    for (const auto& [name, print] : before) {
        const auto it = after.find(name);
        QVERIFY2(it != after.end() && it->second == print, qPrintable(QString::fromStdString(name + " was changed")));
    }
    if (action == "batch" && changed.contains("a.leg")) QCOMPARE(ReadAll(path("a.leg")), kOtherLegend);
    for (const QString& name : changed)
        if (name.endsWith(".bmp")) QVERIFY2(QFile::exists(path(name)), qPrintable(name + " was not written"));
}

// A message box shows at most a few hundred characters a line, whatever the
// file it names: the start and end of a long path stay readable.
void TestBadInput::longMessagesAreShortened() {
    const std::string longPath = "/" + std::string(5'000'000, 'x') + "/end.kiv";
    const std::string shown = ShortenMessage("File not found: " + longPath + "\nsecond line");
    QVERIFY(shown.size() < 600);
    QVERIFY(shown.starts_with("File not found: /xxx"));
    QVERIFY(shown.ends_with("/end.kiv\nsecond line"));
    QVERIFY(shown.find("...") != std::string::npos);
    QCOMPARE(ShortenMessage("short\ntext"), std::string("short\ntext"));
    // Cut between characters, never inside one.
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xc3\xa9";
    const std::string cut = ShortenMessage(accents);
    QCOMPARE(QString::fromUtf8(cut).toUtf8(), QByteArray::fromStdString(cut));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
