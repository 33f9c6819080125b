#include "app/workflow/Batch.h"
#include "legend/LegendFile.h"
#include "core/PelorinError.h"
#include "tests/support/WorkflowSupport.h"
#include "effects/window/TfrmSpecs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <memory>

using namespace pelorin;
using namespace pelorin::test;

namespace {

class QuietSpecs : public TfrmSpecs {
public:
    using TfrmSpecs::TfrmSpecs;
    QStringList messages;

protected:
    void showMessage(const QString& text) override { messages << text; }
};

// Three columns of 10 mm, four rows, values 1 to 12.
const QByteArray kDataA = "3 Nitrate profile (model) UNITS (mg/l)\n4\n10\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n";
// Two columns of 20 mm, five rows, values -1 to 8.
const QByteArray kDataB = "2 Sulphate profile (run 2) UNITS (g/l)\n5\n20\n-1 0\n1 2\n3 4\n5 6\n7 8\n";

bool ShowedGraphs(const MainView& view) { return view.enabled.btbttnSavePics && !view.ProgressBar1Visible; }
bool PlayedAnimation(const MainView& view) { return view.ProgressBar1Visible && !view.enabled.btbttnSavePics; }

}  // namespace

class TestBatch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noBatchFile();
    void folderIsNoBatchFile();
    void oneGraphReadsNoSecondPath();
    void twoGraphs();
    void choices_data();
    void choices();
    void legendCopiedOverTarget();
    void legendAlreadyInPlace_data();
    void legendAlreadyInPlace();
    void legendNeverReplacesDataFile_data();
    void legendNeverReplacesDataFile();
    void legendGuardOnlyWhereACopyHappens_data();
    void legendGuardOnlyWhereACopyHappens();
    void missingLegendFile();
    void graphCountZeroKeepsSelection();
    void graphCountOutOfRange_data();
    void graphCountOutOfRange();
    void matrixErrorEndsRun();
    void afterScanHook();
    void failedRunWaitsForChange();
    void rerunAfterSpecialEffects();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    std::string spath(const QString& name) const { return path(name).toStdString(); }
    void writeBatch(const QByteArray& text) { WriteAll(path("PelorinBatch.txt"), text); }
    QByteArray dataA() const { return path("a.asg").toUtf8(); }
    QByteArray dataB() const { return path("b.kvr").toUtf8(); }
    void writeLegend(const QString& name, Color first) {
        WriteLegend(spath(name), 2, {{"0", "6", first, "low"}, {"6", "12", 255, "high"}});
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString oldCurrent_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<MainView> view_;
    FakePlatform platform_;  // no dialog may appear in a batch run: cleanup() checks
    BatchGuard guard_;
};

void TestBatch::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    oldCurrent_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    state_ = NewState();
    view_ = NewView();
    platform_ = FakePlatform();
    guard_ = BatchGuard{};
    WriteAll(path("a.asg"), kDataA);
    WriteAll(path("b.kvr"), kDataB);
}

void TestBatch::cleanup() {
    QCOMPARE(platform_.dialogs(), 0);
    QDir::setCurrent(oldCurrent_);
    dir_.reset();
}

void TestBatch::noBatchFile() {
    state_->BatchMode = true;
    state_->DataFileName1 = "earlier.asg";
    view_->itemIndex = 1;
    view_->enabled.bttnSpecs = true;
    Scribble(*view_);

    FormActivate(*state_, *view_, platform_, guard_);

    QVERIFY(!state_->BatchMode);
    QCOMPARE(state_->DataFileName1, std::string("earlier.asg"));
    QCOMPARE(state_->MaxNoCols, 0);
    QCOMPARE(view_->itemIndex, 1);
    QVERIFY(view_->enabled.bttnSpecs);
    QVERIFY(!view_->enabled.bttnSelectFiles);
    QVERIFY(Scribbled(view_->imgBIG));
}

// A folder of that name holds no batch lines: the activation does what it
// does without a batch file, and no error appears at every activation.
void TestBatch::folderIsNoBatchFile() {
    QVERIFY(QDir().mkdir(path("PelorinBatch.txt")));
    state_->BatchMode = true;
    view_->itemIndex = 1;
    Scribble(*view_);

    FormActivate(*state_, *view_, platform_, guard_);
    FormActivate(*state_, *view_, platform_, guard_);

    QVERIFY(!state_->BatchMode);
    QVERIFY(!guard_.failed);
    QCOMPARE(view_->itemIndex, 1);
    QVERIFY(Scribbled(view_->imgBIG));
}

void TestBatch::oneGraphReadsNoSecondPath() {
    // The graph view also draws a second data file still named from before.
    state_->DataFileName2 = spath("b.kvr");
    // With one graph the third line already chooses the legend.
    writeBatch("1\n" + dataA() + "\ngrey\n" + path("other.kvr").toUtf8() + "\n");

    FormActivate(*state_, *view_, platform_, guard_);

    QVERIFY(state_->BatchMode);
    QCOMPARE(view_->itemIndex, 0);
    QCOMPARE(state_->NGraphs, 1);
    QCOMPARE(state_->DataFileName1, spath("a.asg"));
    QCOMPARE(state_->DataFileName2, spath("b.kvr"));
    QCOMPARE(view_->Label1, spath("a.asg"));
    QCOMPARE(view_->Label2, spath("b.kvr"));
    QCOMPARE(state_->ClimFileName, spath("Climate.txt"));
    QVERIFY(state_->ContLeg);
    QCOMPARE(state_->MaxNoCols, 3);
    QCOMPARE(state_->TotalRows, 4);
    QCOMPARE(state_->MinValue, 1.0);
    QCOMPARE(state_->MaxValue, 12.0);
    QCOMPARE(state_->Eenheden1, std::string("mg/l"));
    QVERIFY(view_->enabled.bttnSelectFiles);
    QVERIFY(view_->enabled.bttnDefineLegend);
    QVERIFY(view_->enabled.bttnContLeg);
    QVERIFY(view_->enabled.bttnSpecs);
    QVERIFY(view_->enabled.bttnShowGraphs);
    QVERIFY(view_->enabled.bttnShowAnim);
    QVERIFY(ShowedGraphs(*view_));
}

void TestBatch::twoGraphs() {
    writeBatch("2\n" + dataA() + "\n" + dataB() + "\nGrey scale\nShow graphs\n");

    FormActivate(*state_, *view_, platform_, guard_);

    QCOMPARE(view_->itemIndex, 1);
    QCOMPARE(state_->NGraphs, 2);
    QCOMPARE(state_->DataFileName2, spath("b.kvr"));
    QCOMPARE(view_->Label2, spath("b.kvr"));
    QCOMPARE(state_->MaxNoCols, 3);
    QCOMPARE(state_->TotalRows, 5);
    QCOMPARE(state_->MinValue2, -1.0);
    QCOMPARE(state_->MaxValue2, 8.0);
    QCOMPARE(state_->ColSize, 20.0);
    QVERIFY(ShowedGraphs(*view_));
}

// Legend and show lines are tested for exact lower-case "efine" and "nim".
void TestBatch::choices_data() {
    QTest::addColumn<QByteArray>("legendLine");
    QTest::addColumn<QByteArray>("showLine");
    QTest::addColumn<bool>("classes");
    QTest::addColumn<bool>("animation");

    QTest::newRow("define, graphs") << QByteArray("define") << QByteArray("graphs") << true << false;
    QTest::newRow("Define legend, Show animation") << QByteArray("Define legend") << QByteArray("Show animation")
                                                   << true << true;
    QTest::newRow("DEFINE, Anim") << QByteArray("DEFINE") << QByteArray("Anim") << false << true;
    QTest::newRow("grey, ANIM") << QByteArray("grey") << QByteArray("ANIM") << false << false;
    QTest::newRow("empty lines") << QByteArray("") << QByteArray("") << false << false;
}

void TestBatch::choices() {
    QFETCH(QByteArray, legendLine);
    QFETCH(QByteArray, showLine);
    QFETCH(bool, classes);
    QFETCH(bool, animation);

    writeLegend("classes.leg", 65280);
    QByteArray batch = "1\n" + dataA() + "\n" + legendLine + "\n";
    if (classes) batch += path("classes.leg").toUtf8() + "\n";
    batch += showLine + "\n";
    writeBatch(batch);

    FormActivate(*state_, *view_, platform_, guard_);

    QCOMPARE(state_->ContLeg, !classes);
    QCOMPARE(PlayedAnimation(*view_), animation);
    QCOMPARE(ShowedGraphs(*view_), !animation);
    QVERIFY(view_->enabled.bttnShowGraphs);
    QVERIFY(view_->enabled.bttnShowAnim);
    if (classes) {
        QCOMPARE(state_->LegFileName, spath("classes.leg"));
        QCOMPARE(ReadAll(path("a.leg")), ReadAll(path("classes.leg")));
        QCOMPARE(state_->NoLegend, 2);
    } else {
        QVERIFY(!QFile::exists(path("a.leg")));
    }
}

void TestBatch::legendCopiedOverTarget() {
    writeLegend("a.leg", 1);
    writeLegend("classes.leg", 2);
    QVERIFY(ReadAll(path("a.leg")) != ReadAll(path("classes.leg")));
    writeBatch("1\n" + dataA() + "\nDefine legend\n" + path("classes.leg").toUtf8() + "\ngraphs\n");

    FormActivate(*state_, *view_, platform_, guard_);

    QCOMPARE(ReadAll(path("a.leg")), ReadAll(path("classes.leg")));
    QVERIFY(!state_->ContLeg);
    QCOMPARE(state_->Legend[1].Kleur, 2);
}

// The legend named in the batch file is already the target: nothing to copy,
// and the file stays whole even when spelt differently.
void TestBatch::legendAlreadyInPlace_data() {
    QTest::addColumn<QByteArray>("dataLine");
    QTest::addColumn<QByteArray>("legendLine");

    QTest::newRow("same text") << QByteArray("a.asg") << QByteArray("a.leg");
    QTest::newRow("same file, other spelling") << QByteArray("a.asg") << QByteArray("./a.leg");
    QTest::newRow("absolute and relative") << QByteArray() << QByteArray("a.leg");
}

void TestBatch::legendAlreadyInPlace() {
    QFETCH(QByteArray, dataLine);
    QFETCH(QByteArray, legendLine);
    if (dataLine.isEmpty()) dataLine = dataA();

    writeLegend("a.leg", 7);
    const QByteArray before = ReadAll(path("a.leg"));
    writeBatch("1\n" + dataLine + "\ndefine\n" + legendLine + "\ngraphs\n");

    FormActivate(*state_, *view_, platform_, guard_);

    QCOMPARE(ReadAll(path("a.leg")), before);
    QCOMPARE(state_->Legend[1].Kleur, 7);
    QVERIFY(ShowedGraphs(*view_));
}

// A data file whose name ends in "leg" is where the legend would go: the run
// stops before the copy instead of overwriting the data.
void TestBatch::legendNeverReplacesDataFile_data() {
    QTest::addColumn<int>("graphs");
    QTest::addColumn<QString>("victim");

    QTest::newRow("data file 1") << 1 << "core.leg";
    QTest::newRow("data file 2") << 2 << "a.leg";
}

void TestBatch::legendNeverReplacesDataFile() {
    QFETCH(int, graphs);
    QFETCH(QString, victim);

    WriteAll(path(victim), kDataB);
    writeLegend("classes.leg", 3);
    const QByteArray first = graphs == 1 ? path(victim).toUtf8() : dataA();
    QByteArray batch = QByteArray::number(graphs) + "\n" + first + "\n";
    if (graphs == 2) batch += path(victim).toUtf8() + "\n";
    batch += "define\n" + path("classes.leg").toUtf8() + "\ngraphs\n";
    writeBatch(batch);

    try {
        FormActivate(*state_, *view_, platform_, guard_);
        QFAIL("the run should have refused to copy the legend over a data file");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.message()).contains(victim), e.what());
    }
    QCOMPARE(ReadAll(path(victim)), kDataB);
    QVERIFY(!ShowedGraphs(*view_));
}

// The guard stops only a copy that would happen, and looks only at the data
// files shown: a legend already in place is no copy, and the second data
// file of an earlier comparison is not shown by a one-graph run.
void TestBatch::legendGuardOnlyWhereACopyHappens_data() {
    QTest::addColumn<QString>("data1");
    QTest::addColumn<QString>("legendLine");
    QTest::addColumn<QString>("earlierSecond");

    QTest::newRow("data file 1 named as its own legend") << "core.leg" << "" << "";
    QTest::newRow("the same file, spelt otherwise") << "core.leg" << "./core.leg" << "";
    QTest::newRow("second file of an earlier comparison") << "a.asg" << "classes.leg" << "a.leg";
}

void TestBatch::legendGuardOnlyWhereACopyHappens() {
    QFETCH(QString, data1);
    QFETCH(QString, legendLine);
    QFETCH(QString, earlierSecond);

    // Readable both as plain data of four columns and as a legend of two
    // classes.
    const QByteArray both = "2 0 0 0\n1 0 6 1\n2 6 12 255\n";
    if (data1 != "a.asg") WriteAll(path(data1), both);
    if (legendLine.isEmpty()) legendLine = path(data1);
    writeLegend("classes.leg", 3);
    if (!earlierSecond.isEmpty()) {
        WriteAll(path(earlierSecond), kDataB);
        state_->DataFileName2 = spath(earlierSecond);
    }
    writeBatch("1\n" + path(data1).toUtf8() + "\ndefine\n" + legendLine.toUtf8() + "\ngraphs\n");

    try {
        FormActivate(*state_, *view_, platform_, guard_);
    } catch (const PelorinError& e) {
        QFAIL(e.what());
    }
    QVERIFY(ShowedGraphs(*view_));
    if (earlierSecond.isEmpty()) {
        QCOMPARE(ReadAll(path(data1)), both);
        QCOMPARE(state_->Legend[2].Kleur, 255);
    } else {
        QCOMPARE(ReadAll(path(earlierSecond)), ReadAll(path("classes.leg")));
        QCOMPARE(state_->Legend[1].Kleur, 3);
    }
}

void TestBatch::missingLegendFile() {
    writeBatch("1\n" + dataA() + "\ndefine\n" + path("nowhere.leg").toUtf8() + "\ngraphs\n");
    try {
        FormActivate(*state_, *view_, platform_, guard_);
        QFAIL("a missing legend file must end the run");
    } catch (const PelorinError& e) {
        // The message names the missing file; the error points at the batch
        // file's line that names it.
        QVERIFY(e.message().starts_with(std::string(kFileNotFound) + ": " + spath("nowhere.leg")));
        QCOMPARE(e.file(), std::string("PelorinBatch.txt"));
        QCOMPARE(e.line(), 4L);
    }
    QVERIFY(!QFile::exists(path("a.leg")));
    // The steps before the failure keep their effect.
    QCOMPARE(state_->MaxNoCols, 3);
    QVERIFY(!ShowedGraphs(*view_));
}

// No graph chosen: the selection stops after blanking the pictures, and the
// legend and show steps work on the state of the run before.
void TestBatch::graphCountZeroKeepsSelection() {
    writeBatch("1\n" + dataA() + "\ngrey\ngraphs\n");
    FormActivate(*state_, *view_, platform_, guard_);
    QVERIFY(ShowedGraphs(*view_));

    state_->MinValue = -50.0;  // a rescan would undo this
    view_->Label1 = "before";
    writeBatch("0\n" + dataA() + "\ngrey\nanimation\n");
    FormActivate(*state_, *view_, platform_, guard_);

    QCOMPARE(view_->itemIndex, -1);
    QVERIFY(!view_->enabled.bttnSelectFiles);
    QCOMPARE(view_->Label1, std::string("before"));
    QCOMPARE(state_->MinValue, -50.0);
    QVERIFY(state_->ContLeg);
    QVERIFY(PlayedAnimation(*view_));
}

void TestBatch::graphCountOutOfRange_data() {
    QTest::addColumn<QByteArray>("count");
    QTest::newRow("3") << QByteArray("3");
    QTest::newRow("-1") << QByteArray("-1");
    QTest::newRow("2147483647") << QByteArray("2147483647");
}

void TestBatch::graphCountOutOfRange() {
    QFETCH(QByteArray, count);
    view_->itemIndex = 0;
    writeBatch(count + "\n" + dataA() + "\ngrey\ngraphs\n");
    try {
        FormActivate(*state_, *view_, platform_, guard_);
        QFAIL("an impossible graph count must end the run");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.message()).contains(QString::fromLatin1(count)), e.what());
        QCOMPARE(e.line(), 1L);
    }
    QCOMPARE(view_->itemIndex, 0);
    QVERIFY(state_->DataFileName1.empty());
}

// The interactive scan passes over a bad number in a headed matrix; the batch
// run stops there.
void TestBatch::matrixErrorEndsRun() {
    WriteAll(path("bad.asg"), "2 Broken (x) UNITS (m)\n3\n10\n1 2\n3 x\n5 6\n");
    writeBatch("1\n" + path("bad.asg").toUtf8() + "\ngrey\ngraphs\n");
    try {
        FormActivate(*state_, *view_, platform_, guard_);
        QFAIL("a bad matrix value must end the batch run");
    } catch (const PelorinError& e) {
        QCOMPARE(e.message(), std::string(kInvalidInput));
    }
    QVERIFY(view_->enabled.bttnSpecs);
    QVERIFY(!view_->enabled.bttnShowGraphs);
}

void TestBatch::afterScanHook() {
    writeBatch("1\n" + dataA() + "\ngrey\ngraphs\n");
    int calls = 0;
    RunBatchFile(spath("PelorinBatch.txt"), *state_, *view_, platform_, [&](ProgramState& s) {
        ++calls;
        QCOMPARE(s.TotalRows, 4);
        s.MaxNoCols = 2;
        s.MinValue = 0.0;
    });
    QCOMPARE(calls, 1);
    QCOMPARE(state_->MaxNoCols, 2);
    QCOMPARE(state_->MinValue, 0.0);
    QVERIFY(ShowedGraphs(*view_));

    // No complete selection, no scan, no hook.
    writeBatch("0\n" + dataA() + "\ngrey\ngraphs\n");
    RunBatchFile(spath("PelorinBatch.txt"), *state_, *view_, platform_, [&](ProgramState&) { ++calls; });
    QCOMPARE(calls, 1);
}

// A failing run is reported once; it starts again only when the batch file
// has changed, and a successful run clears the record.
void TestBatch::failedRunWaitsForChange() {
    namespace fs = std::filesystem;
    const QByteArray failing = "1\n" + path("missing.asg").toUtf8() + "\ngrey\ngraphs\n";
    writeBatch(failing);

    QVERIFY(ExpectError([&] { FormActivate(*state_, *view_, platform_, guard_); }, kFileNotFound, 2));
    QVERIFY(guard_.failed);

    Scribble(*view_);
    view_->itemIndex = 1;
    for (int i = 0; i < 3; ++i) FormActivate(*state_, *view_, platform_, guard_);
    QVERIFY(state_->BatchMode);
    QCOMPARE(view_->itemIndex, 1);
    QVERIFY(Scribbled(view_->imgBIG));

    // Same size, newer time.
    const fs::path batch = spath("PelorinBatch.txt");
    fs::last_write_time(batch, fs::last_write_time(batch) + std::chrono::seconds(10));
    QVERIFY(ExpectError([&] { FormActivate(*state_, *view_, platform_, guard_); }, kFileNotFound, 2));
    FormActivate(*state_, *view_, platform_, guard_);

    // Other size, time put back to what the guard saw.
    const auto seen = fs::last_write_time(batch);
    writeBatch(failing + "\n");
    fs::last_write_time(batch, seen);
    QVERIFY(ExpectError([&] { FormActivate(*state_, *view_, platform_, guard_); }, kFileNotFound, 2));
    FormActivate(*state_, *view_, platform_, guard_);

    // Mended: runs, and keeps running at every activation.
    writeBatch("1\n" + dataA() + "\ngrey\ngraphs\n");
    FormActivate(*state_, *view_, platform_, guard_);
    QVERIFY(!guard_.failed);
    QVERIFY(ShowedGraphs(*view_));
    Scribble(*view_);
    FormActivate(*state_, *view_, platform_, guard_);
    QVERIFY(!Scribbled(view_->imgBIG));

    // A batch file that goes away leaves nothing recorded.
    writeBatch(failing);
    QVERIFY(ExpectError([&] { FormActivate(*state_, *view_, platform_, guard_); }, kFileNotFound, 2));
    QVERIFY(QFile::remove(path("PelorinBatch.txt")));
    FormActivate(*state_, *view_, platform_, guard_);
    QVERIFY(!state_->BatchMode);
    QVERIFY(!guard_.failed);
}

// Closing the special-effects window activates the main window, which runs
// the batch again: the new scan replaces ranges and windows, while top
// alignment and the animation settings stay.
void TestBatch::rerunAfterSpecialEffects() {
    writeBatch("1\n" + dataA() + "\ngrey\ngraphs\n");
    FormActivate(*state_, *view_, platform_, guard_);

    QuietSpecs specs(*state_);
    specs.show();
    specs.edtMin->setText("2");
    specs.edtMax->setText("3");
    specs.bttnApply->click();
    specs.edtMaxDepth->setText("20");
    specs.bttnApplyDepth->click();
    specs.edtStartYearBP->setText("3");
    specs.edtEndYearBP->setText("1");
    specs.bttnApplyYears->click();
    specs.CheckBox1->click();
    specs.spndtYearstep->setValue(3);
    specs.spndtDelay->setValue(40);
    specs.bttnApply2->click();
    specs.bttnReturn->click();
    QVERIFY(specs.messages.isEmpty());
    QCOMPARE(state_->MinValue, 2.0);
    QCOMPARE(state_->MaxNoCols, 2);
    QCOMPARE(state_->MaxNoRows, 3);

    FormActivate(*state_, *view_, platform_, guard_);

    QCOMPARE(state_->MinValue, 1.0);
    QCOMPARE(state_->MaxValue, 12.0);
    QCOMPARE(state_->MaxNoCols, 3);
    QCOMPARE(state_->MaxNoRows, 4);
    QCOMPARE(state_->MinNoRows, 0);
    QVERIFY(state_->AlignTop);
    QCOMPARE(state_->YearStep, 3);
    QCOMPARE(state_->DelayStep, 40);
}

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
