#include "core/PelorinError.h"
#include "tests/support/WorkflowSupport.h"
#include "app/workflow/Workflow.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace QTest {
template <>
inline char* toString(const std::string& s) { return qstrdup(s.c_str()); }
}  // namespace QTest

using namespace pelorin;
using namespace pelorin::test;

namespace {

const char* const kFirstTitle = "Select first Time/Depth datafile";
const char* const kSecondTitle = "Select second Time/Depth datafile";

EnabledControls AllOn() {
    EnabledControls e;
    e.bttnSelectFiles = e.bttnDefineLegend = e.bttnContLeg = e.bttnShowGraphs = true;
    e.bttnShowAnim = e.btbttnSavePics = e.edtImageID = e.bttnSpecs = true;
    return e;
}

// After a Scribble: the action blanked every picture.
bool AllBlank(const MainView& view) {
    for (const Picture* p : Pictures(view))
        if (p->canvas.pixel(kScribbleX, kScribbleY) != clWhite) return false;
    return true;
}

}  // namespace

class TestWorkflow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<ProgramState> state;
    std::unique_ptr<MainView> view;
    FakePlatform platform;

private slots:
    void init() {
        QVERIFY(dir.isValid());
        state = NewState();
        view = NewView();
        platform = FakePlatform();
    }

    void radioGroup_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("selectEnabled");
        QTest::newRow("no item") << -1 << false;
        QTest::newRow("one graph") << 0 << true;
        QTest::newRow("comparison") << 1 << true;
    }

    // A new choice of graphs withdraws everything that depends on the files,
    // but neither "Special Effects" nor "Show animation".
    void radioGroup() {
        QFETCH(int, item);
        QFETCH(bool, selectEnabled);
        view->enabled = AllOn();
        view->itemIndex = item;
        Do_rdgrpNoGraphsClick(*state, *view);
        const EnabledControls& e = view->enabled;
        QCOMPARE(e.bttnSelectFiles, selectEnabled);
        QVERIFY(!e.bttnDefineLegend && !e.bttnContLeg && !e.bttnShowGraphs);
        QVERIFY(!e.btbttnSavePics && !e.edtImageID);
        QVERIFY(e.bttnSpecs && e.bttnShowAnim);
    }

    void selectFiles_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("answerFirst");
        QTest::addColumn<bool>("answerSecond");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("complete");
        const QStringList one{kFirstTitle};
        const QStringList both{kFirstTitle, kSecondTitle};
        QTest::newRow("one graph picked") << 0 << true << false << one << true;
        QTest::newRow("one graph cancelled") << 0 << false << false << one << false;
        QTest::newRow("two graphs picked") << 1 << true << true << both << true;
        QTest::newRow("second cancelled") << 1 << true << false << both << false;
        QTest::newRow("first cancelled, second still asked") << 1 << false << true << both << false;
        QTest::newRow("both cancelled") << 1 << false << false << both << false;
    }

    void selectFiles() {
        QFETCH(int, item);
        QFETCH(bool, answerFirst);
        QFETCH(bool, answerSecond);
        QFETCH(QStringList, titles);
        QFETCH(bool, complete);

        const std::string a = WriteFile(dir, "a.asg", "1 2 3\n4 5 6\n");
        const std::string b = WriteFile(dir, "b.asg", "7 8\n9 10\n11 12\n");
        state->DataFileName1 = "old1.asg";
        state->DataFileName2 = "old2.asg";
        state->MaxNoCols = 77;  // tells whether the scan ran
        view->itemIndex = item;
        view->enabled = AllOn();
        Scribble(*view);
        platform.answers = {answerFirst ? std::optional(a) : std::nullopt,
                            answerSecond ? std::optional(b) : std::nullopt};

        Do_bttnSelectFilesClick(*state, *view, platform);

        QCOMPARE(platform.titles, titles);
        QVERIFY(AllBlank(*view));
        const std::string expected1 = answerFirst ? a : "";
        const std::string expected2 = item == 1 && answerSecond ? b : "";
        QCOMPARE(state->DataFileName1, expected1);
        QCOMPARE(state->DataFileName2, expected2);
        QCOMPARE(view->Label1, expected1);
        QCOMPARE(view->Label2, expected2);
        QCOMPARE(state->NGraphs, item + 1);
        if (answerFirst) QCOMPARE(state->ClimFileName, PathIn(dir, "Climate.txt"));

        const EnabledControls& e = view->enabled;
        QCOMPARE(e.bttnDefineLegend, complete);
        QCOMPARE(e.bttnContLeg, complete);
        QCOMPARE(e.bttnSpecs, complete);
        QVERIFY(!e.bttnShowGraphs && !e.btbttnSavePics && !e.edtImageID);
        QVERIFY(e.bttnSelectFiles && e.bttnShowAnim);

        if (complete) {
            QCOMPARE(state->MaxNoCols, 3);
            QCOMPARE(state->TotalRows, item == 1 ? 3 : 2);
        } else {
            QCOMPARE(state->MaxNoCols, 77);
        }
    }

    // Without a chosen number of graphs the action only blanks the pictures.
    void selectFilesWithoutItem() {
        state->DataFileName1 = "kept.asg";
        view->itemIndex = -1;
        view->enabled = AllOn();
        Scribble(*view);
        Do_bttnSelectFilesClick(*state, *view, platform);
        QVERIFY(platform.titles.isEmpty());
        QVERIFY(AllBlank(*view));
        QCOMPARE(state->DataFileName1, std::string("kept.asg"));
        QCOMPARE(view->Label1, std::string("Filename"));
        QVERIFY(view->enabled.bttnShowGraphs && view->enabled.btbttnSavePics);
    }

    // A scan that fails leaves the new names shown and the legend choice
    // open, while the show and save controls keep what they had.
    void scanErrorKeepsShowAndSave_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QByteArray() << QString(kFileNotFound);
        QTest::newRow("malformed number") << QByteArray("1 2\n3 x\n") << QString(kInvalidInput);
    }

    void scanErrorKeepsShowAndSave() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const std::string path = content.isNull() ? PathIn(dir, "missing.asg")
                                                  : WriteFile(dir, "bad.asg", content);
        view->itemIndex = 0;
        view->enabled = EnabledControls{};
        view->enabled.bttnShowGraphs = view->enabled.btbttnSavePics = view->enabled.edtImageID = true;
        platform.answers = {path};

        try {
            Do_bttnSelectFilesClick(*state, *view, platform);
            QFAIL("the scan error did not reach the caller");
        } catch (const PelorinError& error) {
            QCOMPARE(QString::fromStdString(error.message()), message);
        }
        QCOMPARE(view->Label1, path);
        const EnabledControls& e = view->enabled;
        QVERIFY(e.bttnDefineLegend && e.bttnContLeg && e.bttnSpecs);
        QVERIFY(e.bttnShowGraphs && e.btbttnSavePics && e.edtImageID);
    }

    void defineLegend_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("showBefore");
        QTest::addColumn<bool>("showAfter");
        QTest::newRow("ready") << true << false << true;
        QTest::newRow("closed, show was off") << false << false << false;
        QTest::newRow("closed, show was on") << false << true << true;
    }

    // Only the editor's "Ready" enables "Show Kiv graphs"; every close blanks
    // the pictures, chooses class colours and enables the animation.
    void defineLegend() {
        QFETCH(bool, ready);
        QFETCH(bool, showBefore);
        QFETCH(bool, showAfter);
        state->ContLeg = true;
        view->enabled = EnabledControls{};
        view->enabled.bttnShowGraphs = showBefore;
        view->enabled.btbttnSavePics = view->enabled.edtImageID = true;
        Scribble(*view);
        platform.legendReady = ready;

        Do_bttnDefineLegendClick(*state, *view, platform);

        QCOMPARE(platform.legendEditorRuns, 1);
        QVERIFY(AllBlank(*view));
        QVERIFY(!state->ContLeg);
        const EnabledControls& e = view->enabled;
        QCOMPARE(e.bttnShowGraphs, showAfter);
        QVERIFY(e.bttnShowAnim);
        QVERIFY(!e.btbttnSavePics && !e.edtImageID);
        QVERIFY(!e.bttnSelectFiles && !e.bttnDefineLegend && !e.bttnSpecs);
    }

    void greyScale() {
        view->enabled = EnabledControls{};
        view->enabled.btbttnSavePics = view->enabled.edtImageID = true;
        Scribble(*view);
        Do_bttnContLegClick(*state, *view);
        QVERIFY(state->ContLeg);
        QVERIFY(AllBlank(*view));
        const EnabledControls& e = view->enabled;
        QVERIFY(e.bttnShowGraphs && e.bttnShowAnim);
        QVERIFY(!e.btbttnSavePics && !e.edtImageID);
        QVERIFY(!e.bttnSelectFiles && !e.bttnDefineLegend && !e.bttnContLeg && !e.bttnSpecs);
    }

    void clearImagesLeavesEverythingWhite() {
        auto view = NewView();
        const auto pictures = Pictures(*view);
        for (Picture* p : pictures) {
            Canvas& c = p->canvas;
            c.setPenColor(0x0000FF);
            c.setBrushColor(0x00FF00);
            c.rectangle(-1, -1, c.width() + 1, c.height() + 1);
            c.setPixel(c.width() - 1, c.height() - 1, clBlack);
        }
        ClearImages(*view);
        for (Picture* p : pictures) {
            const Canvas& c = p->canvas;
            QVERIFY2(AllWhite(c), qPrintable(QStringLiteral("picture %1 x %2").arg(c.width()).arg(c.height())));
            QCOMPARE(c.penColor(), clWhite);
            QCOMPARE(c.brushColor(), clWhite);
        }
    }
};

QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
