/*
 * Drives the settings window TfrmSpecs the way a user would and checks what reaches the
 * ProgramState behind it. A Fixture builds a state and a window working on it; the tests open the
 * window, type into its fields, click its buttons, and then look at the state, the texts and the
 * recorded messages. The text fields are filled when the window is shown, so a test must call
 * show() before it reads them or types into them. Text that is refused gives one message and
 * leaves the state unchanged.
 */
#include "effects/window/TfrmSpecs.h"
#include "tests/support/CommaLocale.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <array>
#include <memory>

using namespace pelorin;

namespace {

// Records the message boxes instead of showing them.
class RecordingSpecs : public TfrmSpecs {
public:
    using TfrmSpecs::TfrmSpecs;
    // In the order shown; an empty list means that nothing was refused.
    QStringList messages;

protected:
    // A modal box would wait for a click that never comes in a test run, so the text is only
    // stored.
    void showMessage(const QString& text) override { messages << text; }
};

// The window reads and writes the same state object that the test holds, so a test can change the
// state behind the window and see changes made by it.
struct Fixture {
    // The second data set is filled in even for one graph. That lets a test see that its values
    // are neither shown nor overwritten in that case.
    Fixture(bool twoGraphs) {
        state->MinValue = 0.5;
        state->MaxValue = 9.25;
        state->MinValue2 = -2.0;
        state->MaxValue2 = 3.0;
        state->MaxNoCols = 30;
        // With the 30 columns above, the depth shown is 30 * 20 = 600.
        state->ColSize = 20.0;
        state->TotalRows = 800;
        state->MaxNoRows = 800;
        state->MinNoRows = 0;
        state->DataFileName1 = "/tmp/run/core-a.asg";
        state->DataFileName2 = "/tmp/run/core-b.kvq";
        window = std::make_unique<RecordingSpecs>(*state);
        // Set before the first show(), because the filling on opening depends on it.
        window->setTwoGraphs(twoGraphs);
    }
    // Must be declared before the window: members are built in this order and destroyed in
    // reverse, so the state exists before the constructor body fills it and outlives the window
    // that refers to it.
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    std::unique_ptr<RecordingSpecs> window;
};

}  // namespace

class TestSpecsWindow : public QObject {
    Q_OBJECT

private slots:
    void window();
    void controls_data();
    void controls();
    void spinEditRanges();
    void fillsOnOpening();
    void fillsAgainAtEachOpeningOnly();
    void applyAcceptsOrRefuses_data();
    void applyAcceptsOrRefuses();
    void secondRangeWithOneGraph();
    void alignTopChangesAtOnce();
    void spinEditsNeedApply();
    void returnCloses();
    void unchangedFieldsApplyInACommaLocale();
};

// Size and position are read before the first show(), while no window manager can have changed
// them. Building the window must not open it.
void TestSpecsWindow::window() {
    Fixture f(false);
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Special effects"));
    QCOMPARE(f.window->size(), QSize(696, 480));
    QCOMPARE(f.window->pos(), QPoint(192, 114));
    QVERIFY(!f.window->isVisible());
}

void TestSpecsWindow::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");  // empty: the window itself
    QTest::addColumn<QRect>("place");     // in the parent's inner area
    QTest::addColumn<QString>("text");    // "?": set at each opening

    QTest::newRow("GroupBox1") << "GroupBox1" << "" << QRect(16, 24, 393, 105) << "?";
    QTest::newRow("edtMin") << "edtMin" << "GroupBox1" << QRect(24, 24, 121, 21) << "?";
    QTest::newRow("edtMax") << "edtMax" << "GroupBox1" << QRect(24, 60, 121, 21) << "?";
    QTest::newRow("bttnApply") << "bttnApply" << "GroupBox1" << QRect(152, 40, 105, 25) << "Apply";
    QTest::newRow("GroupBox4") << "GroupBox4" << "" << QRect(16, 144, 393, 105) << "?";
    QTest::newRow("edtMin1") << "edtMin1" << "GroupBox4" << QRect(24, 24, 121, 21) << "?";
    QTest::newRow("edtMax1") << "edtMax1" << "GroupBox4" << QRect(24, 60, 121, 21) << "?";
    QTest::newRow("bttnApply1") << "bttnApply1" << "GroupBox4" << QRect(152, 40, 105, 25) << "Apply";
    QTest::newRow("GroupBox2") << "GroupBox2" << "" << QRect(412, 24, 273, 105)
                               << " Subset depth intervals (both KVR) ";
    // The lower end of the depth window is a fixed "0", and this field is expected to be disabled;
    // see the isEnabled check in controls().
    QTest::newRow("Edit2") << "Edit2" << "GroupBox2" << QRect(24, 24, 121, 21) << "0";
    QTest::newRow("edtMaxDepth") << "edtMaxDepth" << "GroupBox2" << QRect(24, 60, 121, 21) << "?";
    QTest::newRow("bttnApplyDepth") << "bttnApplyDepth" << "GroupBox2" << QRect(152, 40, 105, 25) << "Apply";
    QTest::newRow("CheckBox1") << "CheckBox1" << "GroupBox2" << QRect(162, 11, 99, 19) << "Align KVR at top";
    QTest::newRow("GroupBox3") << "GroupBox3" << "" << QRect(412, 144, 273, 105)
                               << " Subset time intervals (years BP) (both KVR) ";
    QTest::newRow("edtStartYearBP") << "edtStartYearBP" << "GroupBox3" << QRect(24, 24, 121, 21) << "?";
    QTest::newRow("edtEndYearBP") << "edtEndYearBP" << "GroupBox3" << QRect(24, 60, 121, 21) << "?";
    QTest::newRow("bttnApplyYears") << "bttnApplyYears" << "GroupBox3" << QRect(152, 40, 105, 25) << "Apply";
    QTest::newRow("GroupBox5") << "GroupBox5" << "" << QRect(120, 280, 393, 105) << " Animation properties ";
    // The starting values 10 and 5 of the two spin edits are the same as the defaults of YearStep
    // and DelayStep that spinEditsNeedApply expects.
    QTest::newRow("spndtYearstep") << "spndtYearstep" << "GroupBox5" << QRect(23, 10, 50, 21) << "10";
    QTest::newRow("Label1") << "Label1" << "GroupBox5" << QRect(86, 13, 161, 14)
                            << "years between 2 animation frames";
    QTest::newRow("spndtDelay") << "spndtDelay" << "GroupBox5" << QRect(23, 48, 50, 21) << "5";
    QTest::newRow("Label2") << "Label2" << "GroupBox5" << QRect(86, 51, 195, 14)
                            << "delay (msec) between 2 animation frames";
    QTest::newRow("bttnApply2") << "bttnApply2" << "GroupBox5" << QRect(270, 24, 105, 25) << "Apply";
    QTest::newRow("bttnReturn") << "bttnReturn" << "" << QRect(592, 400, 75, 25) << "Return";
}

// Controls are looked up by object name, so a renamed control fails here even if it looks the
// same.
void TestSpecsWindow::controls() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);

    Fixture f(false);
    auto* w = f.window->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QRect expected = place;
    if (parent.isEmpty()) {
        // The cast is needed because QCOMPARE wants the same type on both sides.
        QCOMPARE(w->parentWidget(), static_cast<QWidget*>(f.window.get()));
    } else {
        auto* box = qobject_cast<QGroupBox*>(w->parentWidget());
        QVERIFY(box);
        QCOMPARE(box->objectName(), parent);
        // Qt places a child from the outer corner of its group box, while the table gives places
        // inside the frame and caption. The offset between the two is added here, and only for
        // controls in a box.
        expected.translate(TfrmSpecs::kGroupInnerLeft, TfrmSpecs::kGroupInnerTop);
    }
    // Captions may grow to their text in this font, never shrink or move.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) {
        QCOMPARE(w->pos(), expected.topLeft());
        QCOMPARE(w->height(), expected.height());
        QVERIFY(w->width() >= expected.width());
        // The width must also hold the whole caption in the font in use, or the text would be cut
        // off.
        QVERIFY(w->width() >= w->sizeHint().width());
    } else {
        QCOMPARE(w->geometry(), expected);
    }
    QVERIFY(w->isEnabled() == (name != QLatin1String("Edit2")));

    // These texts depend on the state and are filled on opening. The window is not shown here, so
    // fillsOnOpening checks them.
    if (text == QLatin1String("?")) return;
    QString shown;
    // QAbstractButton covers both the push buttons and the check box. A control of some other type
    // would leave the text empty and fail the comparison below.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w)) shown = g->title();
    else if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
    else if (auto* s = qobject_cast<QSpinBox*>(w)) shown = QString::number(s->value());
    QCOMPARE(shown, text);
}

// The limits are written as plain numbers, so a changed constant in the code does not pass
// unnoticed.
void TestSpecsWindow::spinEditRanges() {
    Fixture f(false);
    QCOMPARE(f.window->spndtYearstep->minimum(), 1);
    QCOMPARE(f.window->spndtYearstep->maximum(), 200);
    QCOMPARE(f.window->spndtDelay->minimum(), 1);
    QCOMPARE(f.window->spndtDelay->maximum(), 50);
    QVERIFY(!f.window->CheckBox1->isChecked());
}

void TestSpecsWindow::fillsOnOpening() {
    Fixture one(false);
    one.window->show();
    QCOMPARE(one.window->edtMin->text(), QStringLiteral("     0.50000"));
    QCOMPARE(one.window->edtMax->text(), QStringLiteral("     9.25000"));
    // The state does hold -2 and 3 for the second set, but with one graph they must not be shown.
    QCOMPARE(one.window->edtMin1->text(), QStringLiteral("-"));
    QCOMPARE(one.window->edtMax1->text(), QStringLiteral("-"));
    QCOMPARE(one.window->GroupBox4->title(), QStringLiteral(" No second KVR "));
    // The path in the state is /tmp/run/core-a.asg; only the file name appears.
    QCOMPARE(one.window->GroupBox1->title(), QStringLiteral(" Other min-max data values (core-a.asg) "));
    QCOMPARE(one.window->edtMaxDepth->text(), QStringLiteral("  600"));
    QCOMPARE(one.window->edtStartYearBP->text(), QStringLiteral("  800"));
    QCOMPARE(one.window->edtEndYearBP->text(), QStringLiteral("    0"));

    Fixture two(true);
    two.window->show();
    QCOMPARE(two.window->edtMin1->text(), QStringLiteral("    -2.00000"));
    QCOMPARE(two.window->edtMax1->text(), QStringLiteral("     3.00000"));
    QCOMPARE(two.window->GroupBox4->title(), QStringLiteral(" Other min-max data values (core-b.kvq) "));
}

void TestSpecsWindow::fillsAgainAtEachOpeningOnly() {
    Fixture f(false);
    auto& w = *f.window;
    w.show();
    // 12 is a valid number but lies above the maximum of 9.25, so the pair is refused.
    w.edtMin->setText(QStringLiteral("12"));
    w.bttnApply->click();
    QCOMPARE(w.messages, QStringList{QStringLiteral("Modifications unacceptable")});

    // Back from the message box the window is activated, not opened: the
    // refused text stays for the user to correct.
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers the event before it returns, so a refill caused by it would already show
    // in the next line.
    QCoreApplication::sendEvent(&w, &activate);
    QCOMPARE(w.edtMin->text(), QStringLiteral("12"));

    w.hide();
    // Changed while the window is hidden, so the new text can only come from filling again on
    // opening.
    f.state->MinValue = 1.5;
    w.show();
    QCOMPARE(w.edtMin->text(), QStringLiteral("     1.50000"));
}

void TestSpecsWindow::applyAcceptsOrRefuses_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field1");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("field2");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("range 1 accepted") << "bttnApply" << "edtMin" << "10" << "edtMax" << "10.000001" << true;
    // "Empty" means a range without extent, since both limits are 10; the fields do hold text.
    QTest::newRow("range 1 empty") << "bttnApply" << "edtMin" << "10" << "edtMax" << "10" << false;
    // The second character is the letter O, not a zero.
    QTest::newRow("range 1 not a number") << "bttnApply" << "edtMin" << "1O" << "edtMax" << "20" << false;
    QTest::newRow("range 2 accepted") << "bttnApply1" << "edtMin1" << "-1e3" << "edtMax1" << "1e3" << true;
    QTest::newRow("range 2 reversed") << "bttnApply1" << "edtMin1" << "5" << "edtMax1" << "4" << false;
    // 210 / 20 = 10.5 columns, which rounds to the even 10 checked at the end of the test. A depth
    // has one field, so the second field name is empty.
    QTest::newRow("depth accepted") << "bttnApplyDepth" << "edtMaxDepth" << "210" << "" << "" << true;
    QTest::newRow("depth zero") << "bttnApplyDepth" << "edtMaxDepth" << "0" << "" << "" << false;
    // 4020 / 20 = 201 columns, one too many.
    QTest::newRow("depth beyond 200 columns") << "bttnApplyDepth" << "edtMaxDepth" << "4020" << "" << "" << false;
    QTest::newRow("years accepted") << "bttnApplyYears" << "edtStartYearBP" << "500" << "edtEndYearBP" << "499"
                                    << true;
    QTest::newRow("years as decimals") << "bttnApplyYears" << "edtStartYearBP" << "500.0" << "edtEndYearBP"
                                       << "499" << false;
    QTest::newRow("years equal") << "bttnApplyYears" << "edtStartYearBP" << "500" << "edtEndYearBP" << "500"
                                 << false;
}

// Two graphs are used so that the second range can be accepted as well.
void TestSpecsWindow::applyAcceptsOrRefuses() {
    QFETCH(QString, button);
    QFETCH(QString, field1);
    QFETCH(QString, text1);
    QFETCH(QString, field2);
    QFETCH(QString, text2);
    QFETCH(bool, accepted);

    Fixture f(true);
    auto& w = *f.window;
    w.show();
    // Copies the seven values that the four buttons can change. Comparing the whole array shows a
    // write to any of them, including one that the clicked button should leave alone. The integers
    // convert to double exactly.
    const auto windows = [&] {
        const ProgramState& st = *f.state;
        return std::array<double, 7>{st.MinValue, st.MaxValue, st.MinValue2, st.MaxValue2,
                                     double(st.MaxNoCols), double(st.MaxNoRows), double(st.MinNoRows)};
    };
    const auto before = windows();

    w.findChild<QLineEdit*>(field1)->setText(text1);
    if (!field2.isEmpty()) w.findChild<QLineEdit*>(field2)->setText(text2);
    w.findChild<QPushButton*>(button)->click();

    QCOMPARE(w.messages.isEmpty(), accepted);
    if (!accepted) {
        QCOMPARE(w.messages, QStringList{QStringLiteral("Modifications unacceptable")});
        // The refused text must stay in the field so that the user can correct it.
        QCOMPARE(w.findChild<QLineEdit*>(field1)->text(), text1);
    }
    // This works only if an accepted row differs from the values in Fixture; a row that repeats
    // them would change nothing and fail.
    QCOMPARE(windows() != before, accepted);
    if (button == QLatin1String("bttnApplyDepth") && accepted) QCOMPARE(f.state->MaxNoCols, 10);
    QVERIFY(w.isVisible());
}

// Clicks Apply with the "-" texts still in place. They are no numbers, so the click is refused and
// the stored range survives.
void TestSpecsWindow::secondRangeWithOneGraph() {
    Fixture f(false);
    f.window->show();
    f.window->bttnApply1->click();
    QCOMPARE(f.window->messages, QStringList{QStringLiteral("Modifications unacceptable")});
    QCOMPARE(f.state->MinValue2, -2.0);
    QCOMPARE(f.state->MaxValue2, 3.0);
}

// The check box writes to the state with the click itself, without an Apply button, and Return
// does not take it back.
void TestSpecsWindow::alignTopChangesAtOnce() {
    Fixture f(false);
    auto& w = *f.window;
    w.show();
    w.CheckBox1->click();
    QVERIFY(f.state->AlignTop);
    w.bttnReturn->click();
    QVERIFY(f.state->AlignTop);

    w.show();
    QVERIFY(w.CheckBox1->isChecked());
    w.CheckBox1->click();
    QVERIFY(!f.state->AlignTop);
    QVERIFY(w.messages.isEmpty());
}

// The spin edits work the other way round from the check box: the state changes only on Apply.
void TestSpecsWindow::spinEditsNeedApply() {
    Fixture f(false);
    auto& w = *f.window;
    w.show();
    w.spndtYearstep->setValue(42);
    w.spndtDelay->setValue(17);
    w.bttnReturn->click();
    QCOMPARE(f.state->YearStep, 10);
    QCOMPARE(f.state->DelayStep, 5);

    w.show();
    // Opening again does not refill the spin edits, so they keep 42 and 17 while the state still
    // has 10 and 5. The text fields, by contrast, are filled from the state each time.
    QCOMPARE(w.spndtYearstep->value(), 42);
    QCOMPARE(w.spndtDelay->value(), 17);
    w.bttnApply2->click();
    QCOMPARE(f.state->YearStep, 42);
    QCOMPARE(f.state->DelayStep, 17);
    QVERIFY(w.messages.isEmpty());
}

void TestSpecsWindow::returnCloses() {
    Fixture f(false);
    auto& w = *f.window;
    w.show();
    w.edtMin->setText(QStringLiteral("3"));
    w.bttnReturn->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(f.state->MinValue, 0.5);

    // Typed but not applied: the next opening shows the state again.
    w.show();
    QCOMPARE(w.edtMin->text(), QStringLiteral("     0.50000"));
}

// A locale that writes decimals with a comma changes neither the texts shown
// nor their acceptance: "Apply" with the fields as filled keeps every value.
void TestSpecsWindow::unchangedFieldsApplyInACommaLocale() {
    QString why;
    // Called before the Fixture so that the window is built, filled and read under this locale. If
    // the locale cannot be set, the test fails with the reason.
    QVERIFY2(pelorin::test::UseCommaLocale(&why), qPrintable(why));
    Fixture f(true);
    auto& w = *f.window;
    // -0.125 is exact in binary and needs only 3 decimals, so no rounding blurs the comparison
    // with the value read back.
    f.state->MinValue = -0.125;
    w.show();
    const QString shown = w.edtMin->text();
    // These four buttons read text fields. bttnApply2 takes its numbers from the spin edits and is
    // left out.
    for (QPushButton* apply : {w.bttnApply, w.bttnApply1, w.bttnApplyDepth, w.bttnApplyYears}) apply->click();
    const QStringList messages = w.messages;
    const double min = f.state->MinValue, max2 = f.state->MaxValue2;
    const int cols = f.state->MaxNoCols, oldest = f.state->MaxNoRows;
    // The locale belongs to the whole process, and a failing QCOMPARE leaves the function at once.
    // The results are therefore copied first and the locale is put back before the first
    // comparison.
    pelorin::test::UseCLocale();

    QCOMPARE(shown, QStringLiteral("    -0.12500"));
    QCOMPARE(messages, QStringList());
    QCOMPARE(min, -0.125);
    QCOMPARE(max2, 3.0);
    QCOMPARE(cols, 30);
    QCOMPARE(oldest, 800);
}

// Widgets need a full application object, which this macro creates.
QTEST_MAIN(TestSpecsWindow)
#include "tst_effectswindow.moc"
