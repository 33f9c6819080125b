// The Explore window on data files of any format, read through the source
// list: the program's own layouts, NetCDF and CSV show the same cells; a
// file changed since it was read is read again in a new window; a file it
// cannot read is refused with its name.

#include "explore/window/ExploreFiles.h"

#include "core/PelorinError.h"
#include "sources/DataExport.h"
#include "tests/support/QueryFixtures.h"
#include "tests/support/TestSupport.h"

#include <QPointer>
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

class TestExploreFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFormatShowsTheSameCells_data();
    void everyFormatShowsTheSameCells();
    void refusalsNameTheFile_data();
    void refusalsNameTheFile();
    void changedFileIsReadAgain();

private:
    std::string path(const char* name) const { return test::PathIn(dir_, QString::fromLatin1(name)); }
    QTemporaryDir dir_;
    QByteArray ownTables_;
};

// The own layout, and the same data written as NetCDF and CSV.
void TestExploreFiles::initTestCase() {
    QVERIFY(dir_.isValid());
    test::WriteFile(dir_, QStringLiteral("wide.asg"), fixtures::kWide);
    const ExploreDataSet set = Read(path("wide.asg"));
    ExportDataSets(path("wide.nc"), {&set}, {});
    ExportDataSets(path("wide.csv"), {&set}, {});
    ExportDataSets(path("two.nc"), {&set, &set}, {});
    test::WriteFile(dir_, QStringLiteral("empty.csv"), "year_bp\n");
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

QTEST_MAIN(TestExploreFiles)
#include "tst_explorefiles.moc"
