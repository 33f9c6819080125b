// The Explore window on data files of any format, read through the source
// list: the program's own layouts, NetCDF and CSV show the same cells; a
// file changed since it was read is read again in a new window; a file it
// cannot read is refused with its name. "Open..." shows other files in a
// new window, or says why it cannot and leaves the window as it was;
// "Export data..." writes the bytes pelorin-render --export writes.

#include "explore/window/ExploreFiles.h"

#include "core/PelorinError.h"
#include "sources/DataExport.h"
#include "tests/cli/RenderProcess.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <QPointer>
#include <QPushButton>
#include <QAction>
#include <QtTest>

using namespace pelorin;

namespace {

std::unique_ptr<ExploreWindow> Shown(ExploreWindow* opened) {
    std::unique_ptr<ExploreWindow> w(opened);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(900, 700);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    return w;
}

// The profile and series through one cell of the fixture (year 3, the
// middle column), as the panes export them.
QByteArray Tables(ExploreWindow& w) {
    w.setPoint(3, 150);
    return QByteArray::fromStdString(w.profileCsv() + w.seriesCsv());
}

// The data set a file holds, read as the window reads it.
ExploreDataSet Read(const std::string& path) {
    return *OpenSources({path}, {}, *test::NewState()).sources().front().data;
}

// The Explore windows open now, but `except`.
QList<ExploreWindow*> OtherWindows(const ExploreWindow* except) {
    QList<ExploreWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<ExploreWindow*>(w); e && e != except && e->isVisible()) found << e;
    return found;
}

}  // namespace

Q_DECLARE_METATYPE(pelorin::ViewWindow)

class TestExploreFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFormatShowsTheSameCells_data();
    void everyFormatShowsTheSameCells();
    void refusalsNameTheFile_data();
    void refusalsNameTheFile();
    void changedFileIsReadAgain();
    void openShowsOtherFiles();
    void openRefusalLeavesTheWindow_data();
    void openRefusalLeavesTheWindow();
    void exportIsTheCommands_data();
    void exportIsTheCommands();
    void exportRefusals_data();
    void exportRefusals();

private:
    std::string path(const char* name) const { return test::PathIn(dir_, QString::fromLatin1(name)); }
    QTemporaryDir dir_;
    QByteArray ownTables_;
};

// The own layout, and the same data written as NetCDF and CSV; a climate
// file beside them, which an export's record names as an input.
void TestExploreFiles::initTestCase() {
    QVERIFY(dir_.isValid());
    test::WriteFile(dir_, QStringLiteral("Climate.txt"),
                    "BPYear P PE JanT JulT PlantC ManureC Period\n4 1 1 1 1 1 1 1 Warm\n");
    test::WriteFile(dir_, QStringLiteral("wide.asg"), fixtures::kWide);
    const ExploreDataSet set = Read(path("wide.asg"));
    ExportDataSets(path("wide.nc"), {&set}, {});
    ExportDataSets(path("wide.csv"), {&set}, {});
    ExportDataSets(path("two.nc"), {&set, &set}, {});
    test::WriteFile(dir_, QStringLiteral("empty.csv"), "year_bp\n");
    test::WriteFile(dir_, QStringLiteral("odd.dat"), "not a data file\n");
    auto w = Shown(OpenExploreOnFiles({path("wide.asg")}, {}, {}));
    QVERIFY(w);
    ownTables_ = Tables(*w);
    // The row of year 3 across the columns, and the middle column down the rows.
    QVERIFY2(ownTables_.contains("0,100,4\n100,200,\n200,300,6\n"), ownTables_.constData());
    QVERIFY2(ownTables_.contains("4,2\n3,\n2,8.5\n1,11\n"), ownTables_.constData());
}

void TestExploreFiles::everyFormatShowsTheSameCells_data() {
    QTest::addColumn<QStringList>("files");
    QTest::newRow("NetCDF") << QStringList{"wide.nc"};
    QTest::newRow("CSV") << QStringList{"wide.csv"};
    QTest::newRow("NetCDF beside CSV") << QStringList{"wide.nc", "wide.csv"};
    QTest::newRow("own layout beside NetCDF") << QStringList{"wide.asg", "wide.nc"};
    QTest::newRow("two own layouts") << QStringList{"wide.asg", "wide.asg"};
}

// Each format gives the cells of the own layout; two files give both maps
// and their difference, each set the same cells.
void TestExploreFiles::everyFormatShowsTheSameCells() {
    QFETCH(QStringList, files);
    std::vector<std::string> paths;
    for (const QString& f : files) paths.push_back(path(qPrintable(f)));
    auto w = Shown(OpenExploreOnFiles(paths, {}, {}));
    QVERIFY(w);
    QCOMPARE(w->mapCount(), files.size() == 2 ? 3 : 1);
    QCOMPARE(w->dataFiles(), paths);
    QByteArray tables = Tables(*w);
    if (files.size() == 2) {
        // value1,value2[,difference]: the second set repeats the first.
        QVERIFY2(tables.contains("0,100,4,4\n100,200,,\n200,300,6,6\n"), tables.constData());
        QVERIFY2(tables.contains("4,2,2\n"), tables.constData());
    } else {
        QCOMPARE(tables, ownTables_);
    }
    QVERIFY(!w->inputsChanged());
}

void TestExploreFiles::refusalsNameTheFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("NetCDF of two variables") << "two.nc" << "variables";
    QTest::newRow("CSV without rows") << "empty.csv" << "";
    QTest::newRow("no such file") << "missing.nc" << "";
}

void TestExploreFiles::refusalsNameTheFile() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    try {
        delete OpenExploreOnFiles({path(qPrintable(file))}, {}, {});
        QFAIL("opened");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(file), e.what());
        QVERIFY2(QString::fromStdString(e.what()).contains(message), e.what());
    }
}

// A file rewritten after it was read: the window says so, and once the user
// agrees a new window on the file as it is now takes its place.
void TestExploreFiles::changedFileIsReadAgain() {
    const std::string nc = path("changing.nc");
    const ExploreDataSet set = Read(path("wide.asg"));
    ExportDataSets(nc, {&set}, {});
    QPointer<ExploreWindow> w = OpenExploreOnFiles({nc}, {}, {});
    w->resize(700, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    int asked = 0;
    w->setQuestionSink([&](const std::string&) { return ++asked > 0; });
    QVERIFY(w->checkInputs());
    QCOMPARE(asked, 0);

    std::vector<double> values(set.values().begin(), set.values().end());
    values[3] = 40;  // year 3, 0-100 mm
    const ExploreDataSet changed(set.fileName(), set.units(), set.years(), set.columns(), values);
    ExportDataSets(nc, {&changed}, {});
    QVERIFY(w->inputsChanged());
    QVERIFY(!w->checkInputs());
    QCOMPARE(asked, 1);
    QTRY_VERIFY(!w);
    const QList<ExploreWindow*> now = OtherWindows(nullptr);
    QCOMPARE(now.size(), 1);
    std::unique_ptr<ExploreWindow> next(now.front());
    QVERIFY(QTest::qWaitForWindowExposed(next.get()));
    const QByteArray tables = Tables(*next);
    QVERIFY2(tables.contains("0,100,40\n"), tables.constData());
    QVERIFY(!next->inputsChanged());
}

// "Open..." with two files of other formats: a window on both in this one's
// place, with its message sink.
void TestExploreFiles::openShowsOtherFiles() {
    QPointer<ExploreWindow> w = OpenExploreOnFiles({path("wide.asg")}, {}, {});
    w->setGeometry(100, 80, 760, 540);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    int asked = 0;
    w->setFileChooser([&](ExploreWindow::FileQuestion q) {
        ++asked;
        return q == ExploreWindow::FileQuestion::OpenData ? std::vector<std::string>{path("wide.nc"), path("wide.csv")}
                                                          : std::vector<std::string>{};
    });
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    const QRect where = w->geometry();
    w->findChild<QAction*>(QStringLiteral("openData"))->trigger();
    QCOMPARE(asked, 1);
    QTRY_VERIFY(!w);
    const QList<ExploreWindow*> now = OtherWindows(nullptr);
    QCOMPARE(now.size(), 1);
    std::unique_ptr<ExploreWindow> next(now.front());
    QCOMPARE(next->mapCount(), 3);
    QCOMPARE(next->dataFiles(), (std::vector<std::string>{path("wide.nc"), path("wide.csv")}));
    QCOMPARE(next->geometry().topLeft(), where.topLeft());
    // The sink came along: a refusal in the new window reaches it.
    next->setFileChooser([&](ExploreWindow::FileQuestion) { return std::vector<std::string>{"a", "b", "c"}; });
    next->openAsked();
    QCOMPARE(messages.size(), std::size_t(1));
}

void TestExploreFiles::openRefusalLeavesTheWindow_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");
    QTest::newRow("NetCDF of two variables") << QStringList{"two.nc"} << "two.nc";
    QTest::newRow("unknown format") << QStringList{"odd.dat"} << "tried NetCDF";
    QTest::newRow("CSV without rows") << QStringList{"empty.csv"} << "empty.csv";
    QTest::newRow("good file beside a bad one") << QStringList{"wide.nc", "two.nc"} << "two.nc";
    QTest::newRow("three files") << QStringList{"wide.nc", "wide.csv", "wide.asg"} << "one data file, or two";
    QTest::newRow("cancelled") << QStringList{} << "";
}

// A file the window cannot show: the message says why, and the window keeps
// its files, maps and view.
void TestExploreFiles::openRefusalLeavesTheWindow() {
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    auto w = Shown(OpenExploreOnFiles({path("wide.asg")}, {}, {}));
    QVERIFY(w);
    const ViewWindow zoomed{3.5, 1.5, 100, 250};
    w->showView(zoomed);
    std::vector<std::string> chosen;
    for (const QString& f : files) chosen.push_back(path(qPrintable(f)));
    w->setFileChooser([&](ExploreWindow::FileQuestion) { return chosen; });
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    w->findChild<QAction*>(QStringLiteral("openData"))->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(messages.size(), std::size_t(message.isEmpty() ? 0 : 1));
    if (!message.isEmpty())
        QVERIFY2(QString::fromStdString(messages[0]).contains(message), messages[0].c_str());
    QVERIFY(w->isVisible());
    QCOMPARE(w->dataFiles(), std::vector<std::string>{path("wide.asg")});
    QCOMPARE(w->viewState().shown(), zoomed);
    QCOMPARE(OtherWindows(w.get()).size(), 0);
}

void TestExploreFiles::exportIsTheCommands_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("output");
    QTest::addColumn<ViewWindow>("window");
    QTest::newRow("own layout as NetCDF") << QStringList{"wide.asg"} << "out.nc" << ViewWindow{3.5, 1.5, 100, 250};
    QTest::newRow("NetCDF as CSV") << QStringList{"wide.nc"} << "out.csv" << ViewWindow{4.5, 2.25, 0, 300};
    QTest::newRow("CSV as NetCDF, a corner") << QStringList{"wide.csv"} << "out.nc" << ViewWindow{2.5, 0.7, 180, 290};
    QTest::newRow("two sets as NetCDF") << QStringList{"wide.asg", "wide.nc"} << "out.nc" << ViewWindow{4, 2, 50, 150};
}

// "Export data..." writes what the command writes for the shown windows,
// byte for byte, the record of that command included.
void TestExploreFiles::exportIsTheCommands() {
    QFETCH(QStringList, files);
    QFETCH(QString, output);
    QFETCH(ViewWindow, window);
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    std::vector<std::string> paths;
    QStringList args{"--export", QString::fromStdString(path(qPrintable(output))), "--time-window",
                     QString::number(window.older) + u':' + QString::number(window.younger), "--depth-window",
                     QString::number(window.top) + u':' + QString::number(window.bottom)};
    for (const QString& f : files) {
        paths.push_back(path(qPrintable(f)));
        args << QString::fromStdString(paths.back());
    }
    const RenderRun run = RunRenderInProcess(args);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QByteArray command = test::ReadAll(path(qPrintable(output)));
    QVERIFY(QFile::remove(QString::fromStdString(path(qPrintable(output)))));

    auto w = Shown(OpenExploreOnFiles(paths, {}, {}));
    QVERIFY(w);
    w->showView(window);
    QCOMPARE(w->viewState().shown(), window);
    w->setFileChooser([&](ExploreWindow::FileQuestion q) {
        return q == ExploreWindow::FileQuestion::ExportData ? std::vector<std::string>{path(qPrintable(output))}
                                                            : std::vector<std::string>{};
    });
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    w->findChild<QAction*>(QStringLiteral("exportData"))->trigger();
    QVERIFY2(messages.empty(), messages.empty() ? "" : messages[0].c_str());
    const QByteArray exported = test::ReadAll(path(qPrintable(output)));
    QVERIFY(!exported.isEmpty());
    QVERIFY(exported == command);
    // The record is the command's, with the climate file among its inputs.
    if (output.endsWith(u".nc")) {
        const std::optional<std::string> record = NetCdfGlobalText(path(qPrintable(output)), kNetCdfProvenanceKey);
        QVERIFY(record);
        QVERIFY2(record->find("--time-window") != std::string::npos, record->c_str());
        QVERIFY2(record->find("Climate.txt") != std::string::npos, record->c_str());
    }
    QFile::remove(QString::fromStdString(path(qPrintable(output))));
    qunsetenv("SOURCE_DATE_EPOCH");
}

void TestExploreFiles::exportRefusals_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    QTest::newRow("two sets as CSV") << QStringList{"wide.asg", "wide.nc"} << "out.csv" << "one data set";
    QTest::newRow("another format") << QStringList{"wide.asg"} << "out.txt" << "NetCDF (.nc) or CSV (.csv)";
    QTest::newRow("over its input") << QStringList{"wide.csv"} << "wide.csv" << "replace the input file";
}

// An export the window cannot write says why and writes nothing.
void TestExploreFiles::exportRefusals() {
    QFETCH(QStringList, files);
    QFETCH(QString, output);
    QFETCH(QString, message);
    std::vector<std::string> paths;
    for (const QString& f : files) paths.push_back(path(qPrintable(f)));
    auto w = Shown(OpenExploreOnFiles(paths, {}, {}));
    QVERIFY(w);
    const QByteArray before = test::ReadAll(path(qPrintable(output)));
    w->setFileChooser([&](ExploreWindow::FileQuestion) { return std::vector<std::string>{path(qPrintable(output))}; });
    std::vector<std::string> messages;
    w->setMessageSink([&](const std::string& m) { messages.push_back(m); });
    w->findChild<QAction*>(QStringLiteral("exportData"))->trigger();
    QCOMPARE(messages.size(), std::size_t(1));
    QVERIFY2(QString::fromStdString(messages[0]).contains(message), messages[0].c_str());
    QCOMPARE(test::ReadAll(path(qPrintable(output))), before);
}

QTEST_MAIN(TestExploreFiles)
#include "tst_explorefiles.moc"
