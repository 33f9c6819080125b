#include "app/workflow/ExploreApply.h"
#include "core/DataFile.h"
#include "tests/support/WorkflowSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pelorin;
using namespace pelorin::test;

// "Apply to main window" sets the time and depth window as Special Effects
// would (whole years covering the view, the depth rounded to columns of
// 50 mm) and draws the graphs again; a window the checks refuse changes
// nothing and draws nothing.
class TestExploreApply : public QObject {
    Q_OBJECT

private slots:
    void apply_data() {
        QTest::addColumn<double>("older");
        QTest::addColumn<double>("younger");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("minRows");
        QTest::addColumn<int>("cols");
        // 12.25..10.25 BP widens to 13..10; 112.5 mm is 2.25 columns: 2.
        QTest::newRow("zoomed") << 12.25 << 10.25 << 112.5 << true << 13 << 10 << 2;
        // 125 mm is 2.5 columns, rounded half to even as the field is: 2.
        QTest::newRow("half a column") << 20.0 << 0.0 << 125.0 << true << 20 << 0 << 2;
        QTest::newRow("whole years kept") << 4.5 << 0.5 << 150.0 << true << 5 << 0 << 3;
        // Below one column of depth: refused, as typing it would be.
        QTest::newRow("too shallow") << 12.0 << 10.0 << 20.0 << false << 4 << 0 << 3;
        // Young edge of year 0 reaches -0.5: -1 BP is refused.
        QTest::newRow("before year 0") << 4.5 << -0.5 << 150.0 << false << 4 << 0 << 3;
        QTest::newRow("not a number") << qQNaN() << 1.0 << 150.0 << false << 4 << 0 << 3;
    }
    void apply() {
        QFETCH(double, older);
        QFETCH(double, younger);
        QFETCH(double, bottom);
        QFETCH(bool, accepted);
        QFETCH(int, maxRows);
        QFETCH(int, minRows);
        QFETCH(int, cols);

        QTemporaryDir dir;
        auto state = NewState();
        auto view = NewView();
        FakePlatform platform;
        view->itemIndex = 0;
        state->DataFileName1 = WriteFile(dir, "one.asg", "1 2 3\n4 5 6\n7 8 9\n1 2 3\n");
        state->ClimFileName = ClimFileNameFor(state->DataFileName1);
        ScanDataFiles(*state, false, true);
        QCOMPARE(state->MaxNoRows, 4);
        QCOMPARE(state->MinNoRows, 0);
        QCOMPARE(state->MaxNoCols, 3);
        state->ContLeg = true;
        view->enabled.bttnShowGraphs = true;
        Scribble(*view);

        QCOMPARE(Do_ApplyExploreWindow(*state, *view, platform, older, younger, bottom), accepted);
        QCOMPARE(state->MaxNoRows, maxRows);
        QCOMPARE(state->MinNoRows, minRows);
        QCOMPARE(state->MaxNoCols, cols);
        // Drawn again exactly when accepted.
        QCOMPARE(Scribbled(view->imgBIG), !accepted);
    }
};

QTEST_MAIN(TestExploreApply)
#include "tst_exploreapply.moc"
