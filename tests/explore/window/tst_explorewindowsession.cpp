// The Explore window's command, records and sessions: "Copy command" puts a
// line the shell reads back to the view's arguments; every figure export
// carries the record of how it was made, and the command remakes a map
// export byte for byte; a saved session opens to the same view, and a
// changed, missing or damaged file is told, not hidden.
#include "explore/window/ExploreWindow.h"
#include "explore/window/ExploreFiles.h"

#include "cli/RemakeCommand.h"
#include "cli/RenderCommand.h"
#include "core/PelorinError.h"
#include "tests/cli/RenderProcess.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace pelorin;

namespace {

// Fixed time for the records, put in the environment by initTestCase(). exportsCarryTheRecord()
// expects the same number in record.time, so the two change together.
constexpr const char* kEpoch = "1700000000";

struct Opened {
    std::unique_ptr<ExploreWindow> window;
    std::vector<std::string> messages;
};

// A window on the files, shown at a fixed size (a session's own where it
// has one), its messages kept.
std::unique_ptr<ExploreWindow> Show(ExploreWindow* made, std::vector<std::string>* messages, bool ownSize = false) {
    // Owned from here on, so the window is freed on the early return below as well.
    std::unique_ptr<ExploreWindow> w(made);
    // With delete-on-close set, closing the window would delete what the unique_ptr also deletes.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The sink keeps a plain pointer to the caller's vector, which must therefore outlive the
    // window. The tests declare the vector first, so it is destroyed last.
    if (messages) w->setMessageSink([messages](const std::string& m) { messages->push_back(m); });
    if (!ownSize) w->resize(1100, 800);
    w->show();
    // A window that does not appear in time gives null. The callers check for that before they use
    // it.
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    QCoreApplication::processEvents();
    return w;
}

// The words the shell makes of a command line (after its program's name).
QStringList ShellWords(const QString& line) {
    // Drops everything up to the first blank, which is the program's name, and leaves the
    // arguments with their quotes untouched for the shell.
    const QString rest = line.section(u' ', 1);
    QProcess sh;
    // printf repeats its format for each argument and ends each with a NUL, so blanks and quotes
    // inside a word survive. For example, pelorin-render 'a b' c comes back as "a b", NUL, "c",
    // NUL.
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + rest});
    if (!sh.waitForFinished(30000)) return {};
    QStringList words = QString::fromUtf8(sh.readAllStandardOutput()).split(QChar(0));
    // The NUL after the last word makes split() add one empty piece, which is no argument. Only
    // that one goes, so an empty last argument would still be kept.
    if (!words.isEmpty() && words.last().isEmpty()) words.removeLast();
    return words;
}

QStringList Words(const std::vector<std::string>& args) {
    QStringList out;
    for (const std::string& a : args) out << QString::fromStdString(a);
    return out;
}

}  // namespace

// The tests share one temporary folder and the two data files made by initTestCase(). A test that
// changes or removes a data file, or needs another file beside it, makes its own, so one_ and two_
// read the same whatever the order of the tests.
class TestExploreWindowSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void copiedCommandIsTheView_data();
    void copiedCommandIsTheView();
    void copyRefusedWhereNoCommandDraws();
    void exportsCarryTheRecord_data();
    void exportsCarryTheRecord();
    void remadeMapIsTheSameBytes_data();
    void remadeMapIsTheSameBytes();
    void sessionOpensToTheSameView();
    void changedMissingAndDamagedSessions();

private:
    QTemporaryDir dir_;
    std::string one_, two_;  // data files whose names need quoting
    std::string path(const QString& name) const { return test::PathIn(dir_, name); }
};

void TestExploreWindowSession::initTestCase() {
    QVERIFY(dir_.isValid());
    // Must be set before a figure is exported: two exports can be equal to the byte only if both
    // records carry the same time.
    qputenv("SOURCE_DATE_EPOCH", kEpoch);
    // Qt's standard paths now lead to its test locations, apart from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // This name has a blank and single quotes, the next one a blank only, so the command has to
    // quote both and also cope with a quote inside the name.
    one_ = path(QStringLiteral("site 'one'.asg"));
    two_ = path(QStringLiteral("site two.asg"));
    // Both files hold the same data. Only their names tell them apart.
    test::WriteAll(one_, fixtures::kWide);
    test::WriteAll(two_, fixtures::kWide);
}

void TestExploreWindowSession::copiedCommandIsTheView_data() {
    QTest::addColumn<int>("sets");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<double>("low");  // NaN: no typed limits
    QTest::addColumn<double>("high");
    // NaN stands for "not typed" because any real number could be a limit. It is unequal to
    // itself, hence the std::isnan() tests further on.
    const double none = std::nan("");
    QTest::newRow("one set, defaults") << 1 << int(ColorMapKind::Viridis) << false << true << none << none;
    QTest::newRow("one set, log grey, limits") << 1 << int(ColorMapKind::Grey) << true << true << 1.5 << 6.0;
    QTest::newRow("two sets, shared, diverging") << 2 << int(ColorMapKind::Diverging) << false << true << none << none;
    QTest::newRow("two sets, each own range") << 2 << int(ColorMapKind::Cividis) << false << false << none << none;
    // The ranges are not shared here, but both sets get 0.25 to 5, which the command can still say
    // as one value range. Limits that differ are refused, see copyRefusedWhereNoCommandDraws().
    QTest::newRow("two sets, the same limits each") << 2 << int(ColorMapKind::Viridis) << false << false << 0.25 << 5.0;
}

void TestExploreWindowSession::copiedCommandIsTheView() {
    QFETCH(int, sets);
    QFETCH(int, kind);
    QFETCH(bool, log);
    QFETCH(bool, shared);
    QFETCH(double, low);
    QFETCH(double, high);
    std::vector<std::string> files{one_};
    if (sets == 2) files.push_back(two_);
    std::vector<std::string> messages;
    const auto w = Show(OpenExploreOnFiles(files, {}, {}), &messages);
    QVERIFY(w);
    w->setColorKind(ColorMapKind(kind));
    w->setSharedRange(shared);
    // The box is found by its object name. If that name changed, findChild() would return null and
    // this line would crash.
    if (log) w->findChild<QCheckBox*>(QStringLiteral("log"))->setChecked(true);
    if (!std::isnan(low)) {
        w->setColorLimits(1, low, high);
        // Sets with a range of their own need the limits typed for each. Without this line set 2
        // would have none, and the two could not be given as one range.
        if (!shared) w->setColorLimits(2, low, high);
    }
    w->showView({3.5, 1.5, 50, 250});

    QVERIFY(w->copyCommand());
    QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
    const QString line = QGuiApplication::clipboard()->text();
    QVERIFY2(line.startsWith(QStringLiteral("pelorin-render ")), qPrintable(line));
    const QStringList words = ShellWords(line);
    // The expected words are made for the plot's size on screen, so the copied line has to carry
    // that size too.
    const auto expected = w->viewCommand(nullptr, "png", w->plot()->size());
    QVERIFY(expected);
    // Compares what the shell hands to a program, not the text of the line, so the style of
    // quoting is free as long as the words come out right.
    QCOMPARE(words, Words(*expected));

    // The command reads them as the view's settings.
    const ParsedArguments parsed = ParseRenderArguments(words);
    QVERIFY2(parsed.options, parsed.text.c_str());
    const RenderOptions& o = *parsed.options;
    QCOMPARE(o.data1, one_);
    QCOMPARE(o.data2, sets == 2 ? two_ : std::string());
    // The windows are compared with what views() reports, not with the numbers given to
    // showView(), so the command is held to the view as shown.
    QCOMPARE(o.timeWindow->first, w->views().front().older);
    QCOMPARE(o.timeWindow->second, w->views().front().younger);
    QCOMPARE(o.depthWindow->first, w->views().front().top);
    QCOMPARE(o.depthWindow->second, w->views().front().bottom);
    QVERIFY(o.colormap == ColorMapKind(kind));
    // True in one row only, "two sets, shared, diverging". One set has nothing to share, and typed
    // limits travel as valueRange instead.
    QCOMPARE(o.sharedRange, sets == 2 && shared && std::isnan(low));
    QCOMPARE(o.valueRange.has_value(), !std::isnan(low));
    QCOMPARE(o.logScale, log);
    if (o.valueRange) {
        QCOMPARE(o.valueRange->first, low);
        QCOMPARE(o.valueRange->second, high);
    }
    QCOMPARE(o.plotSize, std::optional(std::pair{w->plot()->width(), w->plot()->height()}));
    // Two sets: their maps and the difference in one figure, as the window shows them.
    QVERIFY(o.plots == std::vector{sets == 2 ? ExplorePlotKind::View : ExplorePlotKind::Map});
}

void TestExploreWindowSession::copyRefusedWhereNoCommandDraws() {
    std::vector<std::string> messages;
    const auto w = Show(OpenExploreOnFiles({one_, two_}, {}, {}), &messages);
    QVERIFY(w);
    // A known text on the clipboard lets the last check show that neither refusal touched it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    w->setColorKind(ColorMapKind::Classes);
    QVERIFY(!w->copyCommand());
    QCOMPARE(messages.size(), std::size_t(1));
    QVERIFY2(QString::fromStdString(messages[0]).contains(QStringLiteral("legend classes")), messages[0].c_str());

    // Limits of each set that are not one range.
    w->setColorKind(ColorMapKind::Viridis);
    // The colour kind is back to Viridis, so the second refusal can come only from the limits: 1
    // to 4 for the first set against 2 to 5 for the second.
    w->setSharedRange(false);
    w->setColorLimits(1, 1.0, 4.0);
    w->setColorLimits(2, 2.0, 5.0);
    QVERIFY(!w->copyCommand());
    // The sink keeps adding to the same vector, so the second refusal brings the count to two.
    QCOMPARE(messages.size(), std::size_t(2));
    QVERIFY2(QString::fromStdString(messages[1]).contains(QStringLiteral("colour limits")), messages[1].c_str());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestExploreWindowSession::exportsCarryTheRecord_data() {
    QTest::addColumn<QString>("what");  // maps, profile or series
    QTest::addColumn<QString>("name");
    // The ending picks the format and names the row; "png" gives the file view.png.
    for (const char* ending : {"png", "svg", "pdf"})
        QTest::newRow(ending) << QStringLiteral("maps") << QStringLiteral("view.") + QLatin1String(ending);
    QTest::newRow("profile png") << QStringLiteral("profile") << QStringLiteral("profile.png");
    QTest::newRow("series svg") << QStringLiteral("series") << QStringLiteral("series.svg");
}

void TestExploreWindowSession::exportsCarryTheRecord() {
    QFETCH(QString, what);
    QFETCH(QString, name);
    const auto w = Show(OpenExploreOnFiles({one_, two_}, {}, {}), nullptr);
    QVERIFY(w);
    w->setPoint(3, 150);
    // The profile is pinned at year 3 and the point stays there, so the profile figure has that
    // year twice: once for the pin and once for the point. No series is pinned, so depth 150 comes
    // once.
    QVERIFY(w->pinProfile());
    const std::string out = path(name);
    const QSize size(700, 500);
    if (what == u"maps")
        w->exportTo(QString::fromStdString(out), size);
    else if (what == u"profile")
        w->exportProfile(QString::fromStdString(out), size);
    else
        w->exportSeries(QString::fromStdString(out), size);

    const ProvenanceRecord record = ReadProvenance(out);
    QCOMPARE(record.program, std::string("pelorin-render"));
    QVERIFY(!record.version.empty());
    QCOMPARE(record.time, std::int64_t(1700000000));
    QCOMPARE(record.inputs.size(), std::size_t(2));
    // The inputs are in the order of the data files, set 1 first.
    QVERIFY(record.inputs[0] == DescribeInput(one_));
    QVERIFY(record.inputs[1] == DescribeInput(two_));
    // The recorded arguments must be ones the command's own parser accepts, with the size of the
    // export, 700 by 500, and not that of the window.
    const ParsedArguments parsed = ParseRenderArguments(Words(record.arguments));
    QVERIFY2(parsed.options, parsed.text.c_str());
    QCOMPARE(parsed.options->plotSize, std::optional(std::pair{700, 500}));
    QCOMPARE(parsed.options->data2, two_);
    if (what == u"maps") {
        // The last part of the name after a dot is the format, "png" for view.png. The record of a
        // map must hold the very arguments that viewCommand() gives for that format and size.
        QCOMPARE(record.arguments, *w->viewCommand(nullptr, name.section(u'.', -1).toStdString(), size));
    } else if (what == u"profile") {
        QVERIFY(parsed.options->plots == std::vector{ExplorePlotKind::Profile});
        QCOMPARE(parsed.options->profileYears, (std::vector<double>{3, 3}));
    } else {
        QVERIFY(parsed.options->plots == std::vector{ExplorePlotKind::Series});
        QCOMPARE(parsed.options->seriesDepths, std::vector<double>{150});
    }
}

void TestExploreWindowSession::remadeMapIsTheSameBytes_data() {
    QTest::addColumn<int>("sets");
    QTest::addColumn<QString>("written");  // the name the command gives its figure
    QTest::newRow("one data set: --plot map") << 1 << QStringLiteral("*map.png");
    QTest::newRow("two: the maps and their difference, --plot view") << 2 << QStringLiteral("*view.png");
}

void TestExploreWindowSession::remadeMapIsTheSameBytes() {
    QFETCH(int, sets);
    QFETCH(QString, written);
    // With climate periods beside the data file, which the command reads too.
    const QString folder = QStringLiteral("with climate %1").arg(sets);
    // A folder for each row keeps Climate.txt beside this row's data only, away from one_ and
    // two_.
    QVERIFY(QDir(dir_.path()).mkpath(folder));
    std::vector<std::string> data{path(folder + QStringLiteral("/site.asg"))};
    test::WriteAll(data[0], fixtures::kWide);
    if (sets == 2) {
        data.push_back(path(folder + QStringLiteral("/narrow.asg")));
        test::WriteAll(data[1], fixtures::kNarrow);
    }
    test::WriteAll(path(folder + QStringLiteral("/Climate.txt")),
                   "BPYear P PE JanT JulT PlantC ManureC Period\n4 1 1 1 1 1 1 1 Warm\n");
    const auto w = Show(OpenExploreOnFiles(data, {}, {}), nullptr);
    QVERIFY(w);
    w->setColorKind(ColorMapKind::Cividis);
    w->showView({3.5, 1.5, 0, 250});
    const std::string exported = path(folder + QStringLiteral("/window-map.png"));
    // The height grows with the sets: 800 by 450 for one, 800 by 900 for two.
    w->exportTo(QString::fromStdString(exported), QSize(800, 450 * sets));

    // The remade figure gets a folder of its own because window-map.png, in the folder above,
    // would also match *map.png.
    const QString out = QString::fromStdString(path(folder + QStringLiteral("/remade")));
    // The picture itself is the only source given: the arguments and the data files have to come
    // from its record.
    const RenderRun run = RunRenderInProcess({QStringLiteral("--remake"), QString::fromStdString(exported),
                                              QStringLiteral("--out"), out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The command names its map after data file 1.
    const QStringList files = QDir(out).entryList({written}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QByteArray remade = test::ReadAll(out + u'/' + files[0]);
    const QByteArray original = test::ReadAll(QString::fromStdString(exported));
    // Climate.txt counts as an input next to the data files, so one set gives 2 inputs and two
    // sets give 3.
    QCOMPARE(ReadProvenance(exported).inputs.size(), std::size_t(sets + 1));
    // The bytes decide. The pictures are decoded only after a mismatch, to tell in the message
    // whether pixels changed or just the bytes around them.
    if (remade != original) {
        const QString difference = ImageDifference(QImage::fromData(remade), QImage::fromData(original));
        QFAIL(qPrintable(QStringLiteral("the remade map differs: ") +
                         (difference.isEmpty() ? QStringLiteral("same pixels, other bytes") : difference)));
    }
}

void TestExploreWindowSession::sessionOpensToTheSameView() {
    const auto saved = Show(OpenExploreOnFiles({one_, two_}, {}, {}), nullptr);
    QVERIFY(saved);
    saved->setColorKind(ColorMapKind::Diverging);
    saved->setSharedRange(false);
    // Only the lower limit of set 2 is typed. The session has to keep the open upper end open.
    saved->setColorLimits(2, 1.0, std::nullopt);
    saved->setMissingColor(qRgb(200, 10, 30));
    saved->showView({3.5, 1.5, 50, 250});
    saved->setPoint(3, 150);
    QVERIFY(saved->pinProfile());
    QVERIFY(saved->pinSeries());
    // The point moves on after the pins are set, so pins at (3, 150) and the point at (2, 250)
    // cannot be mistaken for one another in the comparison.
    saved->setPoint(2, 250);
    saved->setStatisticsShown(false);
    const QString file = QString::fromStdString(path(QStringLiteral("view.pelorin")));
    saved->saveSession(file);
    // Saving also puts the file at the head of the recent sessions.
    QCOMPARE(ExploreWindow::recentSessions().value(0), file);

    std::vector<std::string> warnings;
    // Opened with its own size: the saved window is 1100 by 800, the size Show() would force, so
    // resizing here would hide a session that had lost its size.
    const auto opened =
        Show(OpenExploreSession(file.toStdString(), nullptr, [&](const std::string& w) { warnings.push_back(w); }),
             nullptr, true);
    QVERIFY(opened);
    QVERIFY(warnings.empty());
    QCOMPARE(opened->size(), saved->size());
    // Line by line, so a difference names its key. The panes' sizes follow
    // the layout of the platform's window (the end-to-end test compares
    // them on screen).
    ExploreSession again = opened->session();
    again.paneSizes = saved->session().paneSizes;
    QCOMPARE(QString::fromStdString(ExploreSessionJson(again)).split(u'\n'),
             QString::fromStdString(ExploreSessionJson(saved->session())).split(u'\n'));
    QCOMPARE(opened->views(), saved->views());
    QCOMPARE(opened->point(), saved->point());
    QCOMPARE(opened->profilePins(), saved->profilePins());
    QCOMPARE(opened->seriesPins(), saved->seriesPins());
    QVERIFY(opened->colorSettings().kind == ColorMapKind::Diverging);
    // The same figure from both, to the byte (one record, one time).
    saved->exportTo(QString::fromStdString(path(QStringLiteral("saved.png"))), QSize(900, 700));
    opened->exportTo(QString::fromStdString(path(QStringLiteral("opened.png"))), QSize(900, 700));
    QCOMPARE(test::ReadAll(path(QStringLiteral("opened.png"))), test::ReadAll(path(QStringLiteral("saved.png"))));
}

// The steps use one data file and one session file and must stay in this order: the data is
// changed, then removed, and at last the session file itself is overwritten.
void TestExploreWindowSession::changedMissingAndDamagedSessions() {
    const std::string data = path(QStringLiteral("changing.asg"));
    test::WriteAll(data, fixtures::kWide);
    const auto saved = Show(OpenExploreOnFiles({data}, {}, {}), nullptr);
    QVERIFY(saved);
    const QString file = QString::fromStdString(path(QStringLiteral("changing.pelorin")));
    saved->saveSession(file);

    // Another value, same size: opened, with a warning naming the file.
    QByteArray changed = fixtures::kWide;
    // Both texts are five characters long, so the file's size gives nothing away. If kWide did not
    // hold "1 2 3", nothing would change and the count of warnings below would be 0.
    changed.replace("1 2 3", "1 2 4");
    test::WriteAll(data, changed);
    std::vector<std::string> warnings;
    const auto opened = Show(
        OpenExploreSession(file.toStdString(), nullptr, [&](const std::string& w) { warnings.push_back(w); }), nullptr);
    QVERIFY(opened);
    QCOMPARE(warnings.size(), std::size_t(1));
    QVERIFY2(warnings[0].find(data) != std::string::npos, warnings[0].c_str());

    // Missing: refused, naming the file and where it was looked for.
    QVERIFY(QFile::remove(QString::fromStdString(data)));
    try {
        // The delete frees the window should one open after all, before QFAIL ends the test.
        delete OpenExploreSession(file.toStdString(), nullptr, {});
        QFAIL("a session of a missing file opened");
    } catch (const PelorinError& e) {
        QVERIFY2(e.message().find(data) != std::string::npos, e.what());
    }

    // Damaged: refused with a message, no window.
    test::WriteAll(file, "{\"pelorin-session\": 1, \"data\": [");
    // The text stops inside the data array, so it is not valid JSON.
    QVERIFY(test::ExpectError([&] { delete OpenExploreSession(file.toStdString(), nullptr, {}); },
                              "The session file cannot be opened"));
}

// The windows need an application with a GUI, which this macro makes. The .moc below is included
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestExploreWindowSession)
#include "tst_explorewindowsession.moc"
