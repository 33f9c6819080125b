// pelorin-render against the viewer's own passes: every picture the command
// writes must equal, pixel for pixel, the picture the viewer's workflow draws
// from the same files with the same settings.

#include "tests/cli/RenderProcess.h"

#include "app/workflow/Batch.h"
#include "app/workflow/ShowGraphs.h"
#include "app/workflow/Pointer.h"
#include "effects/SpecialEffects.h"
#include "tests/support/ChangingFiles.h"
#include "tests/support/CommaLocale.h"
#include "core/DataFile.h"
#include "tests/support/WorkflowSupport.h"
#include "app/workflow/Workflow.h"

#include <QtTest>

#include <map>
#include <memory>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// Adjacent string literals join at compile time, so PELORIN_FIXTURES must be defined by the build
// as a quoted path. Tests that check nothing is written beside the data work on a temporary copy
// of the folder, never on the fixtures themselves.
const QString kSets = QStringLiteral(PELORIN_FIXTURES "/cli/sets");
const QString kBad = QStringLiteral(PELORIN_FIXTURES "/cli/bad");

// One viewer session. The state and the windows are built fresh with each instance, so settings
// applied in one test or data row cannot reach the next. The unique pointers own both, and the
// helpers borrow them by reference.
struct Viewer {
    std::unique_ptr<ProgramState> state = NewState();
    std::unique_ptr<MainView> view = NewView();
};

// What the special-effects window does for each override option of `args`.
void ApplyAsSpecsWindow(ProgramState& s, const QStringList& args) {
    // The loop visits every argument, values included, and does not jump over the one it has just
    // used. That works because a value such as "2.5:5" equals no option name. Options without a
    // branch here, such as --format, are passed over, so a test can hand in its whole option list.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The following argument is split at the colon before the option is known: "2.5:5" gives
        // "2.5" and "5", while a last argument gives an empty list. The branches index pair[0] and
        // pair[1] unchecked, so a range or years option in `args` must be followed by a value with
        // a colon.
        const QStringList pair = i + 1 < args.size() ? args[i + 1].split(u':') : QStringList();
        // The texts go in as typed, so the viewer's own parsing is part of the comparison. A
        // failing QVERIFY returns from this helper only. The caller carries on and has to ask
        // QTest::currentTestFailed() if it wants to stop.
        if (a == u"--range1") QVERIFY(ApplyValueRange(s, 1, pair[0].toStdString(), pair[1].toStdString()));
        if (a == u"--range2") QVERIFY(ApplyValueRange(s, 2, pair[0].toStdString(), pair[1].toStdString()));
        if (a == u"--max-depth") QVERIFY(ApplyDepth(s, args[i + 1].toStdString()));
        if (a == u"--years") QVERIFY(ApplyYears(s, pair[0].toStdString(), pair[1].toStdString()));
        if (a == u"--align-top") s.AlignTop = true;
    }
}

// "Select Kiv file(s)", the special-effects window, the legend choice and
// "Show Kiv graphs", as a user of the viewer goes through them: the open
// dialog returns `files` in turn, the other windows close at once. With
// `classes`, the legend file must already lie beside the first data file.
void RunViewer(Viewer& v, const QStringList& files, bool classes, const QStringList& overrides) {
    FakePlatform platform;
    // The answers are queued before any handler runs, one for each data file and in the order of
    // `files`. The first file must come first, since the viewer's legend file and the picture
    // prefix are both tied to its name.
    for (const QString& f : files) platform.answers.push_back(f.toStdString());
    // Index 1 stands for two graphs and index 0 for one. It is set before the click handler is
    // called, as a radio group already shows its new choice when its handler runs.
    v.view->itemIndex = files.size() == 2 ? 1 : 0;
    Do_rdgrpNoGraphsClick(*v.state, *v.view);
    Do_bttnSelectFilesClick(*v.state, *v.view, platform);
    // Overrides are applied after the files are selected and before anything is drawn, which is
    // where the user would open the special-effects window. Moving this call would test another
    // sequence of steps.
    ApplyAsSpecsWindow(*v.state, overrides);
    if (classes)
        Do_bttnDefineLegendClick(*v.state, *v.view, platform);
    else
        Do_bttnContLegClick(*v.state, *v.view);
    // The drawing comes last. The callers then read the finished pictures from the view's
    // canvases.
    Do_bttnShowGraphsClick(*v.state, *v.view, platform);
}

// An empty difference text means that the pictures are equal; otherwise the text goes into the
// failure message behind the file name. A failure ends this helper only, so the caller's remaining
// pictures are still compared and reported.
void ComparePicture(const QString& file, const Picture& picture) {
    const QString diff = ImageDifference(QImage(file), picture.canvas.image());
    QVERIFY2(diff.isEmpty(), qPrintable(file + ": " + diff));
}

// The picture files of a viewing pass, in the order they are written.
QStringList ExpectedPictures(const QString& out, const QString& prefix, bool comparison, const QString& ext) {
    // For the prefix "narrow_", a comparison and "bmp", the list is narrow_legend.bmp,
    // narrow_.bmp, narrow_1.bmp, narrow_2.bmp and narrow_climateperiods.bmp. Callers compare it
    // with the printed lines and also pick pictures by position, so the order matters twice. The
    // climate periods stay last in both cases, which lets a caller use last().
    QStringList files{out + "/" + prefix + "legend." + ext, out + "/" + prefix + "." + ext};
    if (comparison) files << out + "/" + prefix + "1." + ext << out + "/" + prefix + "2." + ext;
    files << out + "/" + prefix + "climateperiods." + ext;
    return files;
}

// Restores the current folder when a test changed it.
struct CurrentFolder {
    // The folder is remembered when the object is constructed, so it has to be declared before the
    // call to QDir::setCurrent. The destructor also runs when a QVERIFY leaves the test early.
    // Declared after the QTemporaryDir, it is destroyed first, and the process has left the
    // temporary folder before that is deleted.
    QString saved = QDir::currentPath();
    ~CurrentFolder() { QDir::setCurrent(saved); }
};

}  // namespace

// QtTest calls each private slot as a test and takes the rows for a slot from the one named like
// it with _data added. The class has no fields, so the tests share nothing but the read-only
// fixtures and can run singly or in any order.
class TestRenderCommand : public QObject {
    Q_OBJECT

private slots:
    void helpPrintsTheInterface();
    void versionAndHelpAreQuiet();
    void sameOutputInACommaLocale();
    void quietWithoutARuntimeFolder();
    void picturesMatchTheViewer_data();
    void picturesMatchTheViewer();
    void probesPrintTheReadoutCaptions_data();
    void probesPrintTheReadoutCaptions();
    void nulBytesAreWarnedOf_data();
    void nulBytesAreWarnedOf();
    void hugeValuesKeepTheirGreysAndCaptions_data();
    void hugeValuesKeepTheirGreysAndCaptions();
    void prefixAndOutputFolder_data();
    void prefixAndOutputFolder();
    void batchGraphsMatchTheViewerBatch();
    void batchAnimationWritesItsFinalFrames_data();
    void batchAnimationWritesItsFinalFrames();
    void matrixErrorsAreTrappedOnlyOutsideBatch();
    void errorsExitWithTheirStatus_data();
    void errorsExitWithTheirStatus();
    void fileChangedAfterItsScan_data();
    void fileChangedAfterItsScan();
};

void TestRenderCommand::fileChangedAfterItsScan_data() {
    QTest::addColumn<QByteArray>("header");
    // The kind of change travels as an int, which QtTest can store without registering the enum as
    // a metatype. The test casts it back to Change.
    QTest::addColumn<int>("how");
    // The header has to agree with the call to TwoLayouts in the test: it announces 4 columns and
    // 2500 rows, and the same two numbers are passed there. The plain row uses an empty header
    // instead.
    const QByteArray headed = "4 Test run (model) UNITS (mg/l)\n2500\n20\n";
    QTest::newRow("headed, same-size rewrite, mtime put back") << headed << int(Change::Rewrite);
    QTest::newRow("headed, replaced by rename") << headed << int(Change::Rename);
    QTest::newRow("plain, replaced by rename") << QByteArray() << int(Change::Rename);
}

// The data file turns into another layout of the same values between the
// command's scan and its pictures: the pictures are those of the unchanged
// file, with success, never drawn through the old file's row index.
void TestRenderCommand::fileChangedAfterItsScan() {
    QFETCH(QByteArray, header);
    QFETCH(int, how);
    const auto layouts = TwoLayouts(header, 2500, 4);
    const QByteArray& before = layouts.first;
    const QByteArray& after = layouts.second;
    QTemporaryDir tmp;
    const std::string path = WriteFile(tmp, "d.asg", before);
    // The reference pictures are drawn while the file still has its first layout. Both layouts
    // hold the same values, so this one run is the yardstick whichever of them the second run ends
    // up reading.
    const RenderRun want = RunRenderInProcess({"--format", "png", "--out", tmp.filePath("want"), tmp.filePath("d.asg")});
    QVERIFY2(want.exitCode == 0, qPrintable(want.err));
    bool changed = false;
    ScanOptions scan;
    // The hook runs inside the command, between its scan and its drawing. It acts on the data file
    // only, and the flag limits it to one change even if the file is scanned again. It captures
    // locals by reference, which is sound because the run ends before they go out of scope.
    scan.afterScan = [&](const std::string& scanned) {
        if (scanned != path || changed) return;
        changed = true;
        ChangeFile(Change(how), path, after);
    };
    const RenderRun got =
        RunRenderInProcess({"--format", "png", "--out", tmp.filePath("got"), tmp.filePath("d.asg")}, {}, scan);
    // Without this check the test would pass when the hook was never called, or was called with
    // the path spelt differently, because an unchanged file gives equal pictures.
    QVERIFY(changed);
    QVERIFY2(got.exitCode == 0, qPrintable(got.err));
    const QStringList names = QDir(tmp.filePath("want")).entryList(QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    // Both lists are sorted by name, so a missing or an extra picture shows here, before the
    // contents are compared byte for byte. The check for an empty list above keeps two empty
    // folders from counting as equal.
    QCOMPARE(QDir(tmp.filePath("got")).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names)
        QVERIFY2(ReadAll(tmp.filePath("got/" + name)) == ReadAll(tmp.filePath("want/" + name)), qPrintable(name));
}

void TestRenderCommand::helpPrintsTheInterface() {
    const RenderRun r = RunRenderCommand({"--help"});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines.first(), QStringLiteral("pelorin-render [options] DATA1 [DATA2]"));
    QCOMPARE(r.lines.at(1), QStringLiteral("pelorin-render [options] --batch FILE"));
    // Each option is looked for together with its value placeholder, so renaming either in the
    // help text fails here. The searched text doubles as the failure message.
    for (const char* option : {"--legend FILE", "--range1 MIN:MAX", "--range2 MIN:MAX", "--max-depth MM",
                               "--years OLD:YOUNG", "--align-top", "--prefix TEXT", "--out DIR", "--format bmp|png",
                               "--probe VIEW:X,Y"})
        QVERIFY2(r.lines.join('\n').contains(QLatin1String(option)), option);
}

void TestRenderCommand::versionAndHelpAreQuiet() {
    for (const char* option : {"--version", "--help"}) {
        const RenderRun r = RunRenderCommand({option});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        // Stderr must be empty even though the exit status is already 0, since a toolkit warning
        // would not change the status.
        QCOMPARE(r.err, QString());
        if (QLatin1String(option) == QLatin1String("--version")) {
            QCOMPARE(r.lines.size(), 1);
            // The pattern is anchored at both ends and wants at least one dot: "pelorin-render
            // 1.2" and "pelorin-render 1.2.3" match, "pelorin-render 1" does not. The line count
            // before it rules out further output.
            QVERIFY2(QRegularExpression("^pelorin-render [0-9]+(\\.[0-9]+)+$").match(r.lines.first()).hasMatch(),
                     qPrintable(r.lines.first()));
        }
    }
}

// Where the user's locale writes decimals with a comma the command writes
// the same pictures, byte for byte, and the same captions as in the C
// locale: before, the legend strip and the read-out wrote "5,00000".
void TestRenderCommand::sameOutputInACommaLocale() {
    QString why;
    // When no comma locale can be provided the test fails with the reason in `why`. It does not
    // skip, so a machine without the locale cannot pass unnoticed.
    const QString locales = CommaLocaleFolder(&why);
    QVERIFY2(!locales.isEmpty(), qPrintable(why));

    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QVERIFY(CopyFixtureFolder(kSets, data));
    // One run of the command in one locale. The environment and output folder are set up front,
    // and `run` is filled in by the loop below so that the two results can be compared afterwards.
    struct Pass {
        QProcessEnvironment env;
        QString out;
        RenderRun run;
    };
    Pass passes[] = {{CLocaleEnvironment(), tmp.filePath("c"), {}},
                     {CommaLocaleEnvironment(locales), tmp.filePath("comma"), {}}};
    for (Pass& p : passes) {
        // Everything but p.out is the same in both passes. The range 1.5:6.75 puts decimals on the
        // command line as well, so reading numbers is tested along with writing them.
        const QStringList args{"--legend", data + "/classes.leg", "--range1", "1.5:6.75", "--probe", "1:500,150",
                               "--probe", "2:200,100", "--probe", "big:500,300", "--prefix", "x_", "--out", p.out,
                               data + "/narrow.asg", data + "/wide.asg"};
        p.run = RunRenderCommand(args, {}, &p.env);
        QVERIFY(p.run.finished);
        QVERIFY2(p.run.exitCode == 0, qPrintable(p.run.err));
        QCOMPARE(p.run.err, QString());
    }
    const RenderRun& c = passes[0].run;
    const RenderRun& comma = passes[1].run;
    QVERIFY(c.lines.size() > 3);
    // A caption without a decimal point would look the same in both locales and prove nothing, so
    // the first one must contain a point.
    QVERIFY2(c.lines[0].contains(QLatin1Char('.')), qPrintable(c.lines[0]));
    // Only the three probe captions are compared as lines. The lines after them are picture paths,
    // which differ because each pass writes into a folder of its own.
    for (int i = 0; i < 3; ++i) QCOMPARE(comma.lines[i], c.lines[i]);

    const QStringList files = FilesBelow(passes[0].out);
    QCOMPARE(FilesBelow(passes[1].out), files);
    QVERIFY(files.size() >= 4);
    for (const QString& f : files)
        QVERIFY2(ReadAll(passes[1].out + "/" + f) == ReadAll(passes[0].out + "/" + f), qPrintable(f));
}

// Run as root or in a container, with no XDG_RUNTIME_DIR, a successful run
// still prints nothing on stderr: the command makes a private runtime folder.
void TestRenderCommand::quietWithoutARuntimeFolder() {
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Starting from the system environment keeps what the program needs to run, and only the
    // variable under test is taken out. TMPDIR points into the test's folder, so whatever is
    // created there goes when the folder does.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    const RenderRun r = RunRenderCommand({"--out", tmp.filePath("out"), kSets + "/wide.asg"}, {}, &env);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    // One data file gives three printed paths: the legend, the graph and the climate periods.
    QCOMPARE(r.lines.size(), 3);
}

void TestRenderCommand::picturesMatchTheViewer_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("classes");
    QTest::addColumn<QStringList>("options");

    // In the two-file rows narrow.asg comes first, so the pictures there are called narrow_ and
    // the viewer's legend must be narrow.leg. The single-file rows with wide.asg use wide_ in the
    // same way.
    const QStringList one{"wide.asg"}, two{"narrow.asg", "wide.asg"};
    QTest::newRow("one graph, grey scale") << one << false << QStringList();
    QTest::newRow("one graph, class legend") << one << true << QStringList();
    QTest::newRow("plain layout") << QStringList{"plain.kvr"} << false << QStringList();
    QTest::newRow("comparison, grey scale") << two << false << QStringList();
    QTest::newRow("comparison, class legend") << two << true << QStringList();
    QTest::newRow("--range1") << one << false << QStringList{"--range1", "2.5:5"};
    // The lower bound is negative, so the value begins with a dash and still has to be taken as
    // the value of --range2, not as an option.
    QTest::newRow("--range2") << two << false << QStringList{"--range2", "-1:4.25"};
    QTest::newRow("--max-depth between columns") << one << true << QStringList{"--max-depth", "330"};
    QTest::newRow("--years") << two << false << QStringList{"--years", "35:12"};
    QTest::newRow("--align-top") << two << false << QStringList{"--align-top"};
    QTest::newRow("every override, class legend")
        << two << true
        << QStringList{"--range1", "2:5", "--range2", "3:6", "--max-depth", "150", "--years", "38:4", "--align-top"};
    QTest::newRow("png") << two << true << QStringList{"--format", "png"};
}

void TestRenderCommand::picturesMatchTheViewer() {
    QFETCH(QStringList, files);
    QFETCH(bool, classes);
    QFETCH(QStringList, options);

    QTemporaryDir tmp;
    const QString data = tmp.filePath("data"), legends = tmp.filePath("legends"), out = tmp.filePath("out");
    QVERIFY(CopyFixtureFolder(kSets, data));
    // The copied legend is removed and kept in a separate folder. The command can then get its
    // classes from the --legend path alone, not by finding a file beside the data.
    QDir(data).remove("classes.leg");
    QVERIFY(QDir().mkpath(legends));
    QVERIFY(QFile::copy(kSets + "/classes.leg", legends + "/classes.leg"));
    // The listing is taken after the legend has been moved out and before the command runs, so any
    // file the command leaves beside the data makes the two listings differ.
    const QStringList dataBefore = FilesBelow(data);

    QStringList paths;
    for (const QString& f : files) paths << data + "/" + f;
    QStringList args = options;
    if (classes) args << "--legend" << legends + "/classes.leg";
    args << "--out" << out << paths;
    const RenderRun r = RunRenderInProcess(args);
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const bool png = options.contains("png");
    // The prefix comes from the first file alone: narrow.asg and wide.asg give "narrow_".
    const QString prefix = QFileInfo(files.first()).completeBaseName() + "_";
    const QStringList expected = ExpectedPictures(out, prefix, files.size() == 2, png ? "png" : "bmp");
    QCOMPARE(r.lines, expected);
    // This check has to stay ahead of the legend copy below, because that copy adds a file to the
    // data folder itself.
    QCOMPARE(FilesBelow(data), dataBefore);  // nothing written beside the data

    // The viewer reads its legend from beside the first data file.
    if (classes)
        QVERIFY(QFile::copy(legends + "/classes.leg", data + "/" + QFileInfo(files.first()).completeBaseName() + ".leg"));
    Viewer v;
    RunViewer(v, paths, classes, options);
    // QVERIFY inside RunViewer or ApplyAsSpecsWindow leaves only the helper. Without this return
    // the pictures of a half-finished session would be compared and would bury the first failure
    // under others.
    if (QTest::currentTestFailed()) return;

    ComparePicture(expected[0], v.view->Image3);
    ComparePicture(expected[1], v.view->imgBIG);
    if (files.size() == 2) {
        ComparePicture(expected[2], v.view->Image1);
        ComparePicture(expected[3], v.view->Image2);
    }
    // last() finds the climate periods at index 2 for one graph and at index 4 for a comparison.
    ComparePicture(expected.last(), v.view->Image4);
}

void TestRenderCommand::probesPrintTheReadoutCaptions_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("classes");

    QTest::newRow("one graph, grey scale") << QStringList{"wide.asg"} << false;
    QTest::newRow("comparison, class legend") << QStringList{"narrow.asg", "wide.asg"} << true;
}

void TestRenderCommand::probesPrintTheReadoutCaptions() {
    QFETCH(QStringList, files);
    QFETCH(bool, classes);

    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QVERIFY(CopyFixtureFolder(kSets, data));
    // Here the command and the viewer use the same legend file, named after the first data file as
    // the viewer expects. In the grey-scale row it lies there as well, but the command gets no
    // --legend and the viewer goes on without one.
    QVERIFY(QFile::copy(kSets + "/classes.leg", data + "/" + QFileInfo(files.first()).completeBaseName() + ".leg"));
    QStringList paths;
    for (const QString& f : files) paths << data + "/" + f;

    // Each probe is written twice, once as the command takes it and once as PointerReadout takes
    // it. The two forms must name the same picture and pixel, or the test compares captions of
    // different points.
    struct Probe {
        const char* arg;
        ReadoutPicture picture;
        int x, y;
    };
    // Inside the plots, on the frame, in the margins and corners, and on the
    // pictures that do not belong to the number of graphs.
    const Probe probes[] = {
        {"big:500,300", ReadoutPicture::Big, 500, 300},   {"big:30,20", ReadoutPicture::Big, 30, 20},
        {"big:999,549", ReadoutPicture::Big, 999, 549},   {"big:0,0", ReadoutPicture::Big, 0, 0},
        {"1:500,150", ReadoutPicture::Image1, 500, 150},  {"1:985,280", ReadoutPicture::Image1, 985, 280},
        {"2:200,100", ReadoutPicture::Image2, 200, 100},  {"2:999,299", ReadoutPicture::Image2, 999, 299},
        {"2:31,21", ReadoutPicture::Image2, 31, 21},      {"big:640,530", ReadoutPicture::Big, 640, 530},
    };
    QStringList args;
    for (const Probe& p : probes) args << "--probe" << p.arg;
    if (classes) args << "--legend" << data + "/" + QFileInfo(files.first()).completeBaseName() + ".leg";
    args << "--out" << tmp.filePath("out") << paths;
    const RenderRun r = RunRenderInProcess(args);
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    Viewer v;
    RunViewer(v, paths, classes, {});
    const int n = static_cast<int>(std::size(probes));
    // The captions come first, one line for each probe, and the picture paths follow. There must
    // therefore be more lines than probes, which also makes the index in the loop and r.lines[n]
    // valid.
    QVERIFY(r.lines.size() > n);
    int nonEmpty = 0;
    for (int i = 0; i < n; ++i) {
        const auto caption = PointerReadout(*v.state, *v.view, probes[i].picture, probes[i].x, probes[i].y);
        // A point with no read-out gives no caption in the viewer, and the command is expected to
        // print an empty line for it. That keeps line i belonging to probe i.
        const QString expected = QString::fromStdString(caption.value_or(std::string()));
        QVERIFY2(r.lines[i] == expected, qPrintable(QString("%1: %2 | expected %3").arg(probes[i].arg, r.lines[i], expected)));
        if (!expected.isEmpty()) ++nonEmpty;
    }
    QVERIFY(nonEmpty >= 3);  // the probes really read graphs
    QVERIFY(r.lines[n].endsWith("legend.bmp"));  // the paths follow the captions
}

// A file saved as UTF-16 without a byte-order mark is read as before (its
// NULs are blanks), but the command says on stderr what it looks like.
void TestRenderCommand::nulBytesAreWarnedOf_data() {
    QTest::addColumn<QString>("utf16");  // the file written as UTF-16, or none
    // The status is 0 in each row: the warning is advice and must not turn a readable file into a
    // failure.
    QTest::addColumn<int>("status");
    QTest::newRow("no such file") << "" << 0;
    QTest::newRow("data file") << "a.kvr" << 0;
    QTest::newRow("legend file") << "a.leg" << 0;
    QTest::newRow("climate file") << "Climate.txt" << 0;
}

void TestRenderCommand::nulBytesAreWarnedOf() {
    QFETCH(QString, utf16);
    QFETCH(int, status);
    QTemporaryDir tmp;
    // The three files are small and hold ASCII only. Climate.txt is named in no option; the
    // command is expected to find it in the folder of the data file.
    const std::map<QString, QByteArray> files{
        {"a.kvr", "1 2 3\n4 5 6"},
        {"a.leg", " 2\n 1 0 3 16769200\n 2 3 9 255\n"},
        {"Climate.txt", "BPYear P PE JanT JulT PlantC ManureC Period\n1 0 0 0 0 0 0 1 Boreal\n"}};
    for (const auto& [name, text] : files) {
        QByteArray bytes = text;
        if (name == utf16) {
            bytes.clear();
            // Each byte is followed by a NUL, which for ASCII is UTF-16 with the low byte first:
            // "1 2" becomes 31 00 20 00 32 00. No byte-order mark is put in front.
            for (char c : text) bytes += QByteArray(1, c) + '\0';
        }
        WriteAll(tmp.filePath(name), bytes);
    }
    const RenderRun r = RunRenderInProcess(
        {"--legend", tmp.filePath("a.leg"), "--out", tmp.filePath("out"), tmp.filePath("a.kvr")});
    QVERIFY2(r.exitCode == status, qPrintable(r.err));
    const QString warning = "warning: " + tmp.filePath(utf16) + " looks like UTF-16 text";
    if (utf16.isEmpty())
        QVERIFY2(!r.err.contains("UTF-16"), qPrintable(r.err));
    else
        QVERIFY2(r.err.count(warning) == 1, qPrintable(r.err));
}

// One row of three columns: the cells are three bands of the big picture,
// each probed at its middle. The captions are finite numbers, and the
// middle value has the grey of the middle of the range.
void TestRenderCommand::hugeValuesKeepTheirGreysAndCaptions_data() {
    // The middle caption is the value its grey level stands for, not the number in the file. White
    // is the minimum and black the maximum, so level g stands for max - g / 255 * (max - min).
    // With 1e27 to 3e27 and level 127 that is 3e27 - 0.99608e27 = 2.00392E+27. In the first row
    // level 128 gives -max / 255 = -7.04978E+305 instead of 0.
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QRgb>("middle");  // grey level 127.5 rounds to even, or lies a hair below it
    // The distance between these two ends is larger than the largest double, so a plain max - min
    // would be infinite. The row expects finite captions all the same.
    QTest::newRow("the largest doubles and zero") << QByteArray("-1.7976931348623157e308 0 1.7976931348623157e308\n")
                                                  << QStringList{"-1.79769E+308", "-7.04978E+305", "1.79769E+308"}
                                                  << QRgb(0x808080);
    QTest::newRow("all beyond 1E27") << QByteArray("1e27 2e27 3e27\n")
                                     << QStringList{"1.00000E+27", "2.00392E+27", "3.00000E+27"} << QRgb(0x7F7F7F);
    QTest::newRow("all below -1E27") << QByteArray("-3e27 -2e27 -1e27\n")
                                     << QStringList{"-3.00000E+27", "-2.00392E+27", "-1.00000E+27"}
                                     << QRgb(0x808080);
}

void TestRenderCommand::hugeValuesKeepTheirGreysAndCaptions() {
    QFETCH(QByteArray, row);
    QFETCH(QStringList, values);
    QFETCH(QRgb, middle);
    QTemporaryDir tmp;
    QFile f(tmp.filePath("huge.kvr"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(row);
    f.close();
    // The plot of the 550-pixel picture runs from y 20 to y 530. Three columns share these 510
    // pixels, 170 each, so the middles of the bands lie at 20 + 85 = 105, at 275 and at 445.
    const int ys[] = {105, 275, 445};
    QStringList args;
    for (int y : ys) args << "--probe" << QString("big:500,%1").arg(y);
    args << "--out" << tmp.filePath("out") << tmp.filePath("huge.kvr");
    const RenderRun r = RunRenderInProcess(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.lines.size() >= 3);
    const QImage big(tmp.filePath("out/huge_.bmp"));
    QVERIFY(!big.isNull());
    // The lowest value is white and the highest black. The pixel is masked to its lower 24 bits
    // below, so the alpha byte does not disturb the comparison.
    const QRgb greys[] = {0xFFFFFF, middle, 0x000000};
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(r.lines[i].endsWith("; Value=" + values[i]), qPrintable(r.lines[i]));
        QCOMPARE(big.pixel(500, ys[i]) & 0xFFFFFF, greys[i]);
    }
}

void TestRenderCommand::prefixAndOutputFolder_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("outSub");  // relative to the temporary folder; "" for the current folder
    QTest::addColumn<QString>("prefix");

    QTest::newRow("default prefix, current folder") << QStringList() << QString() << QString("wide_");
    // A given prefix is used exactly as it stands, with no underscore added: "Image ID" leads to
    // "Image IDlegend.bmp". Only the default prefix ends in an underscore.
    QTest::newRow("prefix with a blank") << QStringList{"--prefix", "Image ID"} << QString("out") << QString("Image ID");
    QTest::newRow("empty prefix") << QStringList{"--prefix", ""} << QString("out") << QString();
    QTest::newRow("output folder is created") << QStringList() << QString("new/deeper") << QString("wide_");
}

void TestRenderCommand::prefixAndOutputFolder() {
    QFETCH(QStringList, options);
    QFETCH(QString, outSub);
    QFETCH(QString, prefix);

    QTemporaryDir tmp;
    const QString data = tmp.filePath("data"), work = tmp.filePath("work");
    QVERIFY(CopyFixtureFolder(kSets, data));
    QVERIFY(QDir().mkpath(work));
    QStringList args = options;
    if (!outSub.isEmpty()) args << "--out" << tmp.filePath(outSub);
    args << data + "/wide.asg";
    const RenderRun r = RunRenderInProcess(args, work);
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QString folder = outSub.isEmpty() ? work : tmp.filePath(outSub);
    // The printed paths follow what was asked for: bare file names when no --out is given,
    // otherwise the folder as passed with the name behind it.
    const QString shown = outSub.isEmpty() ? QString() : folder + "/";
    QCOMPARE(r.lines, (QStringList{shown + prefix + "legend.bmp", shown + prefix + ".bmp",
                                   shown + prefix + "climateperiods.bmp"}));
    // The printed lines are in writing order, while this listing is in name order. With the empty
    // prefix the graph is called ".bmp", a hidden name on Unix, and the listing has to include it.
    QCOMPARE(FilesBelow(folder),
             (QStringList{prefix + ".bmp", prefix + "climateperiods.bmp", prefix + "legend.bmp"}));
}

void TestRenderCommand::batchGraphsMatchTheViewerBatch() {
    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QVERIFY(CopyFixtureFolder(kSets, data));
    QDir(data).remove("classes.leg");
    QVERIFY(QDir().mkpath(tmp.filePath("legends")));
    QVERIFY(QFile::copy(kSets + "/classes.leg", tmp.filePath("legends/classes.leg")));
    // Relative paths, taken from the folder the command runs in.
    WriteAll(data + "/run.txt", "2\nnarrow.asg\nwide.asg\nDefine legend\n../legends/classes.leg\nShow graphs\n");
    // run.txt is written before this listing and so belongs to it; only files added by the command
    // count as a difference.
    const QStringList dataBefore = FilesBelow(data);

    const QStringList overrides{"--range2", "2:5", "--years", "36:6", "--align-top"};
    // The data folder is the working folder of the run, so "run.txt" and the names inside it
    // resolve there, and "../out" lands beside the data folder.
    const RenderRun r = RunRenderInProcess(QStringList{"--batch", "run.txt", "--out", "../out"} + overrides, data);
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList expected = ExpectedPictures("../out", "narrow_", true, "bmp");
    QCOMPARE(r.lines, expected);
    QCOMPARE(FilesBelow(data), dataBefore);

    CurrentFolder keep;
    // The viewer's batch run needs the same working folder as the command had. The expected paths
    // begin with "../out", so the comparisons below depend on it too.
    QDir::setCurrent(data);
    Viewer v;
    FakePlatform platform;
    // The overrides are applied through the callback, which lets RunBatchFile call them at its own
    // point in the sequence. They are the same list the command was given; changing only one side
    // would make the pictures differ.
    RunBatchFile("run.txt", *v.state, *v.view, platform, [&](ProgramState& s) { ApplyAsSpecsWindow(s, overrides); });
    ComparePicture(expected[0], v.view->Image3);
    ComparePicture(expected[1], v.view->imgBIG);
    ComparePicture(expected[2], v.view->Image1);
    ComparePicture(expected[3], v.view->Image2);
    ComparePicture(expected[4], v.view->Image4);
}

void TestRenderCommand::batchAnimationWritesItsFinalFrames_data() {
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<QStringList>("suffixes");

    // A single graph leaves one animation picture, a comparison leaves two. Both rows name
    // wide.asg first, because the test builds its expected names with the fixed prefix "wide_".
    QTest::newRow("one graph, grey scale") << QByteArray("1\nwide.asg\ngrey\nShow animation\n")
                                           << QStringList{"legend", "anim"};
    QTest::newRow("comparison, class legend")
        << QByteArray("2\nwide.asg\nnarrow.asg\nDefine legend\nclasses.leg\nanimation\n")
        << QStringList{"legend", "anim", "anim1"};
}

void TestRenderCommand::batchAnimationWritesItsFinalFrames() {
    QFETCH(QByteArray, batch);
    QFETCH(QStringList, suffixes);

    QTemporaryDir tmp;
    const QString data = tmp.filePath("data");
    QVERIFY(CopyFixtureFolder(kSets, data));
    WriteAll(data + "/anim.txt", batch);
    const QStringList dataBefore = FilesBelow(data);

    // The years 38:3 must be the same as in the viewer's callback further down, since they are
    // written out in both places.
    const RenderRun r = RunRenderInProcess({"--batch", "anim.txt", "--years", "38:3", "--out", tmp.filePath("out")}, data);
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList expected;
    for (const QString& s : suffixes) expected << tmp.filePath("out/wide_" + s + ".bmp");
    QCOMPARE(r.lines, expected);
    QCOMPARE(FilesBelow(data), dataBefore);

    CurrentFolder keep;
    QDir::setCurrent(data);
    Viewer v;
    FakePlatform platform;
    RunBatchFile("anim.txt", *v.state, *v.view, platform,
                 [](ProgramState& s) { ApplyAsSpecsWindow(s, {"--years", "38:3"}); });
    // This shows that the viewer really took the animation path. Otherwise the comparison could be
    // made with a canvas nothing had been drawn on.
    QVERIFY(v.view->imgANIM.visible);
    ComparePicture(expected[0], v.view->Image3);
    ComparePicture(expected[1], v.view->imgANIM);
    if (suffixes.size() == 3) ComparePicture(expected[2], v.view->imgANIM1);
}

// The viewer's scan and drawing drop a bad value inside a headed file's
// matrix silently; a batch run stops at it, naming the file and line.
void TestRenderCommand::matrixErrorsAreTrappedOnlyOutsideBatch() {
    QTemporaryDir tmp;
    QVERIFY(CopyFixtureFolder(kBad, tmp.path()));
    const RenderRun direct = RunRenderInProcess({"--out", tmp.filePath("out1"), tmp.filePath("bad-value.asg")});
    QVERIFY2(direct.exitCode == 0, qPrintable(direct.err));
    // The bad value does not stop the direct run, which prints two picture paths and exits with 0.
    QCOMPARE(direct.lines.size(), 2);

    WriteAll(tmp.filePath("b.txt"), "1\nbad-value.asg\ngrey\ngraphs\n");
    const RenderRun batch = RunRenderInProcess({"--batch", "b.txt", "--out", tmp.filePath("out2")}, tmp.path());
    QCOMPARE(batch.exitCode, 1);
    QVERIFY2(batch.err.contains("Invalid input: bad-value.asg, line 6"), qPrintable(batch.err));
    // The refused run must not even leave an empty output folder, so the folder may be created
    // only once the input has been accepted.
    QVERIFY(!QFileInfo::exists(tmp.filePath("out2")));
    QVERIFY(batch.lines.isEmpty());
}

void TestRenderCommand::errorsExitWithTheirStatus_data() {
    QTest::addColumn<QStringList>("args");  // %S: the data sets, %B: the bad files, %T: the temporary folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("messages");

    const QString w = "%S/wide.asg", n = "%S/narrow.asg";
    // Building each row through a lambda lets the lists be written as plain braces. Each text in
    // `messages` must occur somewhere in stderr, in any order. Status 1 is for files that are
    // missing, hold bad input or cannot be written; status 2 is for a command line or an override
    // that is refused.
    auto row = [](const char* name, QStringList args, int status, QStringList messages) {
        QTest::newRow(name) << args << status << messages;
    };

    // Files that cannot be read or hold bad numbers.
    row("missing data file", {"%T/none.asg"}, 1, {"File not found", "none.asg"});
    row("missing second data file", {w, "%T/none.asg"}, 1, {"File not found", "none.asg"});
    row("bad row count", {"%B/bad-rowcount.asg"}, 1, {"Invalid input", "bad-rowcount.asg, line 2"});
    row("bad value in a plain file", {"%B/bad-value.kvr"}, 1, {"Invalid input", "bad-value.kvr, line 2: \"x\""});
    row("missing legend file", {"--legend", "%T/none.leg", w}, 1, {"File not found", "none.leg"});
    row("comma in a legend bound", {"--legend", "%B/comma-bound.leg", w}, 1,
        {"Invalid input", "comma-bound.leg, line 2: \"1,50000\""});
    row("missing batch file", {"--batch", "%T/none.txt"}, 1, {"File not found", "none.txt"});
    // The output folder is the path of an existing file, so the folder cannot be made. The row
    // brings its own --out, and the test then adds none.
    row("output folder is a file", {"--out", "%S/wide.asg", w}, 1, {"wide.asg"});

    // Usage errors.
    row("no data file", {}, 2, {"no data file"});
    row("three data files", {w, n, w}, 2, {"at most two data files"});
    row("unknown option", {"--colour", "red", w}, 2, {"colour"});
    row("option without its value", {w, "--out"}, 2, {"out"});
    row("range without colon", {"--range1", "5", w}, 2, {"--range1", "MIN:MAX"});
    row("years with two colons", {"--years", "3:2:1", w}, 2, {"--years", "OLD:YOUNG"});
    row("unknown format", {"--format", "gif", w}, 2, {"--format", "gif"});
    row("probe of an unknown picture", {"--probe", "top:1,1", w}, 2, {"--probe", "top:1,1"});
    // Pixels count from 0, so y 300 is already refused on picture 1, while the probe test reads
    // picture 2 at y 299.
    row("probe outside the picture", {"--probe", "1:10,300", w}, 2, {"--probe", "1:10,300"});
    row("probe with a negative pixel", {"--probe", "big:-1,5", w}, 2, {"--probe"});
    row("probe without y", {"--probe", "big:5", w}, 2, {"--probe"});
    row("prefix into a subfolder", {"--prefix", "sub/x", w}, 2, {"--prefix", "sub/x"});
    row("prefix out of the folder", {"--prefix", "../x", w}, 2, {"--prefix"});
    row("prefix of two dots", {"--prefix", "..", w}, 2, {"--prefix"});
    row("option given twice", {"--out", "%T/a", "--out", "%T/b", w}, 2, {"--out"});
    // The test writes b.txt for these rows, so the batch file exists and the run must fail over
    // the combination of options, not over a missing file.
    row("batch with data files", {"--batch", "%T/b.txt", w}, 2, {"--batch"});
    row("batch with a legend", {"--batch", "%T/b.txt", "--legend", "%S/classes.leg"}, 2, {"--legend"});

    // Overrides the special-effects window refuses.
    const QString refused = "Modifications unacceptable";
    row("range of equal ends", {"--range1", "10:10", w}, 2, {refused, "--range1"});
    row("range that is not a number", {"--range1", "1,5:3", w}, 2, {refused, "--range1"});
    row("range2 with one graph", {"--range2", "1:2", w}, 2, {refused, "--range2"});
    // Two data files are given so that the order of the ends is the reason for the refusal; with
    // one file --range2 would be refused anyway, as in the row above.
    row("range2 upside down", {"--range2", "5:1", w, n}, 2, {refused, "--range2"});
    row("depth of zero", {"--max-depth", "0", w}, 2, {refused, "--max-depth"});
    // The form with an equals sign keeps "-5" in the same argument, so it cannot be mistaken for
    // an option of its own.
    row("negative depth", {"--max-depth=-5", w}, 2, {refused, "--max-depth"});
    row("years of equal ends", {"--years", "20:20", w}, 2, {refused, "--years"});
    row("years with a decimal point", {"--years", "20.0:10", w}, 2, {refused, "--years"});
    row("years young before old", {"--years", "10:20", w}, 2, {refused, "--years"});
    row("refused in a batch run", {"--batch", "%T/b.txt", "--years", "5:9"}, 2, {refused, "--years"});
}

void TestRenderCommand::errorsExitWithTheirStatus() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, messages);

    QTemporaryDir tmp;
    WriteAll(tmp.filePath("b.txt"), ("1\n" + kSets + "/wide.asg\ngrey\ngraphs\n").toUtf8());
    // QFETCH made a local copy of the arguments, so the placeholders can be replaced in place. %T
    // has to be filled in here because the temporary folder differs from row to row.
    for (QString& a : args) a.replace("%S", kSets).replace("%B", kBad).replace("%T", tmp.path());
    const QString out = tmp.filePath("out");
    // The two prepends run from left to right and leave "--out", out at the front. Rows that
    // contain --out themselves, such as the one that lacks its value or gives it twice, must stay
    // as they are.
    if (!args.contains("--out")) args.prepend(out), args.prepend("--out");

    const RenderRun r = RunRenderInProcess(args, tmp.path());
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, status);
    for (const QString& m : messages) QVERIFY2(r.err.contains(m), qPrintable(r.err));
    // A failed run prints no picture paths, so a script that reads stdout never gets the name of a
    // picture that was not made.
    QVERIFY2(r.lines.isEmpty(), qPrintable(r.lines.join('\n')));
    QVERIFY(!QFileInfo::exists(out));  // nothing written
    // The temporary folder is also the working folder of the run, so this finds files written
    // under relative names or into the other folders the rows name.
    QCOMPARE(FilesBelow(tmp.path()), QStringList{"b.txt"});
}

QTEST_MAIN(TestRenderCommand)
#include "tst_rendercommand.moc"
