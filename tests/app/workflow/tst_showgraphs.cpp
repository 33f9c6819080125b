// "Show Kiv graphs" as a whole: which pictures it draws and shows, the
// legend it reads, the climate strip, and how it fails.

#include "render/Axes.h"
#include "core/DataFile.h"
#include "render/GraphPass.h"
#include "app/workflow/ShowGraphs.h"
#include "legend/LegendFile.h"
#include "core/PelorinError.h"
#include "tests/render/RenderTestUtil.h"
#include "tests/support/WorkflowSupport.h"
#include "tests/support/ChangingFiles.h"

#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// A headed file; value of row r, column c cycles through 0..9.
QByteArray Headed(int cols, int rows, const QByteArray& colSize = "25") {
    QByteArray t = QByteArray::number(cols) + " Test run (model) UNITS (mg/l)\n" + QByteArray::number(rows) +
                   "\n" + colSize + "\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) t += (c > 1 ? " " : "") + QByteArray::number((7 * r + 3 * c) % 10);
        t += '\n';
    }
    return t;
}

QByteArray Plain(int cols, int rows) {
    QByteArray t;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) t += (c > 1 ? " " : "") + QByteArray::number((3 * r + c) % 10) + ".5";
        t += '\n';
    }
    return t;
}

struct Run {
    QTemporaryDir dir;
    std::unique_ptr<ProgramState> state = NewState();
    std::unique_ptr<MainView> view = NewView();
    FakePlatform platform;

    // Selects the files as the main window does and scans them.
    void select(int itemIndex, const QByteArray& file1, const QByteArray& file2 = {}, bool legend = true) {
        view->itemIndex = itemIndex;
        state->DataFileName1 = WriteFile(dir, "one.asg", file1);
        state->ClimFileName = ClimFileNameFor(state->DataFileName1);
        if (!file2.isEmpty()) state->DataFileName2 = WriteFile(dir, "two.kvr", file2);
        ScanDataFiles(*state, itemIndex == 1, true);
        if (legend)
            WriteLegend(LegendPath(state->DataFileName1), 3,
                        {{"0.00000", "3.00000", 0x0000FF, ""},
                         {"3.00000", "6.00000", 0x00FF00, ""},
                         {"6.00000", "10.00000", 0xFF8000, "  deep"}});
    }
};

}  // namespace

class TestGraphView : public QObject {
    Q_OBJECT

private slots:
    void picturesShownForTheChosenView_data();
    void picturesShownForTheChosenView();
    void oneReadDrawsAsTwoPasses_data();
    void oneReadDrawsAsTwoPasses();
    void climateStripOnTheGraphsTimeScale();
    void failureKeepsSavingAsItWas_data();
    void failureKeepsSavingAsItWas();
    void emptyWindowsFailNamingTheFile_data();
    void emptyWindowsFailNamingTheFile();
    void changedFileIsDrawnAsItIsNow_data();
    void changedFileIsDrawnAsItIsNow();
};

void TestGraphView::changedFileIsDrawnAsItIsNow_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("how");
    const QByteArray headed = "5 Test run (model) UNITS (mg/l)\n3000\n25\n";
    QTest::newRow("headed, same-size rewrite, mtime put back") << headed << int(Change::Rewrite);
    QTest::newRow("headed, replaced by rename") << headed << int(Change::Rename);
    QTest::newRow("plain, same-size rewrite, mtime put back") << QByteArray() << int(Change::Rewrite);
    QTest::newRow("plain, replaced by rename") << QByteArray() << int(Change::Rename);
}

// A data file changed between "Select Kiv file(s)" and "Show Kiv graphs"
// into another layout of the same values is drawn as it is now: the
// pictures of the unchanged file, no message, never cells through the row
// index of the file scanned.
void TestGraphView::changedFileIsDrawnAsItIsNow() {
    QFETCH(QByteArray, header);
    QFETCH(int, how);
    const auto layouts = TwoLayouts(header, 3000, 5);
    const QByteArray& before = layouts.first;
    const QByteArray& after = layouts.second;
    Run run;
    run.select(0, before);
    Do_bttnShowGraphsClick(*run.state, *run.view, run.platform);
    QCOMPARE(run.platform.messages, QStringList());
    const Canvas wantBig = run.view->imgBIG.canvas, wantComparison = run.view->Image1.canvas;
    QVERIFY(!AllWhite(wantBig));

    run.select(0, before);
    ChangeFile(Change(how), run.state->DataFileName1, after);
    Do_bttnShowGraphsClick(*run.state, *run.view, run.platform);
    QCOMPARE(run.platform.messages, QStringList());
    QVERIFY2(FirstDifference(run.view->imgBIG.canvas, wantBig).isEmpty(),
             qPrintable(FirstDifference(run.view->imgBIG.canvas, wantBig)));
    QVERIFY2(FirstDifference(run.view->Image1.canvas, wantComparison).isEmpty(),
             qPrintable(FirstDifference(run.view->Image1.canvas, wantComparison)));
}

void TestGraphView::picturesShownForTheChosenView_data() {
    QTest::addColumn<int>("itemIndex");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("contLeg");
    QTest::newRow("one graph") << 0 << false << false;
    QTest::newRow("comparison") << 1 << true << false;
    QTest::newRow("comparison, grey scale") << 1 << true << true;
    QTest::newRow("second file while one graph is chosen") << 0 << true << false;
}

void TestGraphView::picturesShownForTheChosenView() {
    QFETCH(int, itemIndex);
    QFETCH(bool, second);
    QFETCH(bool, contLeg);
    Run run;
    // With one graph chosen the scan skips data file 2, which stays selected.
    run.select(itemIndex, Headed(3, 12), second ? Plain(2, 9) : QByteArray());
    run.state->ContLeg = contLeg;
    run.state->ColSize = 7;
    MainView& v = *run.view;
    v.imgANIM.visible = v.imgANIM1.visible = true;
    v.ProgressBar1Visible = v.Label3Visible = v.Label4Visible = true;
    bool hiddenAtRepaint = false;
    run.platform.onRepaint = [&] {
        hiddenAtRepaint = !v.imgBIG.visible && !v.Image1.visible && !v.Image2.visible && !v.imgANIM.visible &&
                          !v.imgANIM1.visible && !v.ProgressBar1Visible && !v.Label3Visible && !v.Label4Visible;
    };

    Do_bttnShowGraphsClick(*run.state, v, run.platform);

    QCOMPARE(run.platform.repaints, 1);
    QVERIFY(hiddenAtRepaint);
    QCOMPARE(v.imgBIG.visible, itemIndex == 0);
    QCOMPARE(v.Image1.visible, itemIndex != 0);
    QCOMPARE(v.Image2.visible, second);
    QVERIFY(v.Image4.visible);
    QVERIFY(!v.imgANIM.visible && !v.imgANIM1.visible && !v.ProgressBar1Visible && !v.Label3Visible &&
            !v.Label4Visible);
    QVERIFY(v.enabled.btbttnSavePics && v.enabled.edtImageID);

    // All three pictures are drawn, shown or not; Image2 only with a second file.
    QCOMPARE(v.imgBIG.canvas.pixel(30, 20), clBlack);
    QCOMPARE(v.Image1.canvas.pixel(30, 20), clBlack);
    QCOMPARE(AllWhite(v.Image2.canvas), !second);
    QVERIFY(!AllWhite(v.Image3.canvas));
    // The column thickness each picture was drawn with, for the read-out;
    // the program state's own stays as the scan left it.
    QCOMPARE(v.imgBIG.colSize, 25.0);
    QCOMPARE(v.Image1.colSize, 25.0);
    if (second) QCOMPARE(v.Image2.colSize, 50.0);
    QCOMPARE(run.state->ColSize, 7.0);
    if (!contLeg) {
        QCOMPARE(run.state->NoLegend, 3);
        QCOMPARE(run.state->Legend[3].Kleur, Color(0xFF8000));
        // A cell of value 9 or 6..10 class: the first row's values.
        const Color first = v.Image1.canvas.pixel(31, 25);
        QVERIFY(first == 0x0000FF || first == 0x00FF00 || first == 0xFF8000);
    } else {
        const Color first = v.Image1.canvas.pixel(31, 25);
        QCOMPARE(first % GreyUnit, 0);
    }
}

void TestGraphView::oneReadDrawsAsTwoPasses_data() {
    QTest::addColumn<QByteArray>("file1");
    QTest::addColumn<QByteArray>("file2");
    QTest::addColumn<int>("maxCols");  // 0: as scanned
    QTest::addColumn<bool>("alignTop");
    QTest::addColumn<int>("minRows");  // time window; -1: as scanned
    QTest::addColumn<int>("maxRows");
    QTest::newRow("headed narrower than the second file") << Headed(3, 40) << Plain(5, 30) << 0 << false << -1 << -1;
    QTest::newRow("headed narrower, AlignTop") << Headed(3, 40) << Plain(5, 30) << 0 << true << -1 << -1;
    QTest::newRow("headed wider than the depth window") << Headed(6, 40) << QByteArray() << 4 << false << -1 << -1;
    QTest::newRow("headed with rows running over line ends")
        << QByteArray("3 Test (run) UNITS (m)\n4\n50\n1 2\n3 4 5 6\n7 8 9\n1\n2 3 4\n") << Plain(4, 4) << 0 << false
        << -1 << -1;
    QTest::newRow("headed wider than the depth window, rows running over line ends")
        << QByteArray("4 Test (run) UNITS (m)\n4\n50\n1 2\n3 4\n5 6 7 8\n9 1\n2 3 4 5\n6 7 8 9\n1 2 3 4\n")
        << QByteArray() << 2 << false << -1 << -1;
    QTest::newRow("headed, damaged matrix")
        << QByteArray("2 Test (run) UNITS (m)\n5\n50\n1 2\n3 4\n5 ?\n7 8\n9 9\n") << QByteArray() << 0 << false << -1
        << -1;
    QTest::newRow("plain") << Plain(4, 2000) << QByteArray() << 0 << false << -1 << -1;
    QTest::newRow("plain, narrowed depth window") << Plain(4, 30) << QByteArray() << 2 << false << -1 << -1;
    // Reading a headed matrix stops after the window's last row.
    QTest::newRow("headed narrower, narrowed time window") << Headed(3, 40) << Plain(5, 30) << 0 << false << 7 << 23;
    QTest::newRow("headed wider than the depth window, narrowed time window")
        << Headed(6, 40) << QByteArray() << 4 << true << 12 << 31;
    QTest::newRow("plain, narrowed time window") << Plain(4, 300) << QByteArray() << 0 << false << 100 << 250;
}

// The first data file feeds the single and the comparison view from one
// read; the pictures must be those of two separate passes.
void TestGraphView::oneReadDrawsAsTwoPasses() {
    QFETCH(QByteArray, file1);
    QFETCH(QByteArray, file2);
    QFETCH(int, maxCols);
    QFETCH(bool, alignTop);
    QFETCH(int, minRows);
    QFETCH(int, maxRows);
    Run run;
    run.select(file2.isEmpty() ? 0 : 1, file1, file2);
    if (maxCols) run.state->MaxNoCols = maxCols;
    if (minRows >= 0) run.state->MinNoRows = minRows;
    if (maxRows >= 0) run.state->MaxNoRows = maxRows;
    run.state->AlignTop = alignTop;
    QVERIFY(run.state->TotalRows > 0);
    Do_bttnShowGraphsClick(*run.state, *run.view, run.platform);

    auto ref = NewView();
    ClearImages(*ref);
    ProgramState& s = *run.state;
    const CellColorRule colour = CellColorRule::For(s, 1);
    for (auto [pic, kind] : {std::pair{&ref->imgBIG, GraphKind::Single}, {&ref->Image1, GraphKind::Comparison}}) {
        const GraphPass p = ShowGraph(pic->canvas, s, s.DataFileName1, colour, kind);
        ShowAxes(pic->canvas, s, p.geometry, p.ColSize, s.DataFileName1, s.Eenheden1);
    }
    QVERIFY2(FirstDifference(run.view->imgBIG.canvas, ref->imgBIG.canvas).isEmpty(),
             qPrintable(FirstDifference(run.view->imgBIG.canvas, ref->imgBIG.canvas)));
    QVERIFY2(FirstDifference(run.view->Image1.canvas, ref->Image1.canvas).isEmpty(),
             qPrintable(FirstDifference(run.view->Image1.canvas, ref->Image1.canvas)));
}

void TestGraphView::climateStripOnTheGraphsTimeScale() {
    Run run;
    run.select(1, Headed(2, 100), Plain(2, 50));
    WriteFile(run.dir, "Climate.txt", "header\n50 0 0 0 0 0 0 1 Boreal\n");
    Do_bttnShowGraphsClick(*run.state, *run.view, run.platform);
    // Year 50 of 0..100 on 955 pixels: Round(507.5) = 508.
    const Canvas& c = run.view->Image4.canvas;
    QCOMPARE(c.pixel(508, 5), clBlack);
    QCOMPARE(c.pixel(507, 5), clWhite);
    QCOMPARE(c.pixel(509, 5), clWhite);
}

void TestGraphView::failureKeepsSavingAsItWas_data() {
    QTest::addColumn<bool>("savingBefore");
    QTest::addColumn<QByteArray>("file1");
    QTest::addColumn<bool>("legend");
    QTest::addColumn<QString>("message");
    QTest::newRow("no legend file, saving was on") << true << Headed(2, 5) << false << kFileNotFound;
    QTest::newRow("no legend file, saving was off") << false << Headed(2, 5) << false << kFileNotFound;
    QTest::newRow("malformed plain value") << true << QByteArray("1 2\n3 4\n5 6\n") << true << kInvalidInput;
}

void TestGraphView::failureKeepsSavingAsItWas() {
    QFETCH(bool, savingBefore);
    QFETCH(QByteArray, file1);
    QFETCH(bool, legend);
    QFETCH(QString, message);
    Run run;
    run.select(0, file1, {}, legend);
    if (message == kInvalidInput) WriteFile(run.dir, "one.asg", "1 2\n3 4\n5 x\n");  // damaged after the scan
    run.view->enabled.btbttnSavePics = run.view->enabled.edtImageID = savingBefore;
    try {
        Do_bttnShowGraphsClick(*run.state, *run.view, run.platform);
        QFAIL("the run must fail");
    } catch (const PelorinError& e) {
        QCOMPARE(QString::fromStdString(e.message()), message);
    }
    QCOMPARE(run.view->enabled.btbttnSavePics, savingBefore);
    QCOMPARE(run.view->enabled.edtImageID, savingBefore);
    QVERIFY(!run.view->imgBIG.visible);
    QVERIFY(!run.view->Image1.visible);
    QVERIFY(!run.view->Image4.visible || AllWhite(run.view->Image4.canvas));
}

void TestGraphView::emptyWindowsFailNamingTheFile_data() {
    QTest::addColumn<QByteArray>("file1");
    QTest::addColumn<QString>("what");
    QTest::newRow("headed file declaring 0 rows") << QByteArray("3 Empty (run) UNITS (m)\n0\n50\n") << "0 years";
    QTest::newRow("headed file declaring 0 columns")
        << QByteArray("0 Empty (run) UNITS (m)\n3\n50\n\n\n\n") << "0 columns";
}

void TestGraphView::emptyWindowsFailNamingTheFile() {
    QFETCH(QByteArray, file1);
    QFETCH(QString, what);
    Run run;
    run.select(0, file1);
    try {
        Do_bttnShowGraphsClick(*run.state, *run.view, run.platform);
        QFAIL("an empty window must be refused");
    } catch (const PelorinError& e) {
        QVERIFY2(QString::fromStdString(e.message()).contains(what), e.what());
        QCOMPARE(e.file(), run.state->DataFileName1);
        QVERIFY(QString(e.what()).contains("one.asg"));
    }
    QVERIFY(AllWhite(run.view->imgBIG.canvas));
    QVERIFY(!run.view->enabled.btbttnSavePics);
}

QTEST_MAIN(TestGraphView)
#include "tst_showgraphs.moc"
