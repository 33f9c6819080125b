/*
 * Drives the legend window the way a user does, with clicks, typed keys and focus changes, and
 * then checks the controls, the window's model and the files written. SeamedLegend stands in for
 * the real window and answers its dialogs from fields the test sets beforehand, so no dialog
 * blocks the run. Each test gets a new program state and a new window from init(). The rows are
 * computed when the window opens, so tests that read bounds or colours call open() first.
 */
#include "legend/window/LegendWindow.h"
#include "tests/support/WorkflowSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace pelorin;
using namespace pelorin::test;

namespace {

// The legend window with its dialogs answered by the test.
class SeamedLegend : public TfrmLegend {
public:
    using TfrmLegend::TfrmLegend;

    // An empty answer stands for a cancelled dialog. The same holds for importAnswer.
    std::optional<QColor> colourAnswer;
    int colourAsks = 0;
    bool realColourDialog = false;
    std::optional<QString> importAnswer;
    int importAsks = 0;
    // Errors are collected here instead of being shown, since a message box would wait for a user
    // and stall the test.
    QStringList errors;

protected:
    std::optional<QColor> askColor() override {
        ++colourAsks;
        // The qualified call reaches the window's own dialog; without the class name it would call
        // this override again without end.
        if (realColourDialog) return TfrmLegend::askColor();
        return colourAnswer;
    }
    std::optional<QString> askImportFile() override {
        ++importAsks;
        return importAnswer;
    }
    void showError(const QString& message) override { errors << message; }
};

// A square is 21 by 21 pixels, so (10, 10) is its centre and cannot hit the frame.
QRgb SquareColour(QWidget* square) { return square->grab().toImage().pixel(10, 10); }

// Delivers the event directly, so a test can choose the reason without really moving the focus.
// sendEvent returns only after the event is handled, which is why the event may live on the stack.
void FocusLeaves(QWidget* w, Qt::FocusReason reason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(w, &out);
}

// Selecting everything first makes the typed keys replace the old text. The keys pass through the
// field one by one as real typing does, and the field is not left afterwards.
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class TestLegendWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The window is built on *state_ and sees later changes to it, so the state must outlive the
    // window. Members are destroyed in reverse order, which keeps to this when the test object
    // goes.
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<MainView> view_;
    std::unique_ptr<SeamedLegend> window_;

    template <typename T>
    T* child(const QString& name) {
        T* w = window_->findChild<T*>(name);
        // A wrong name or type stops the whole run with a message naming the control, instead of a
        // crash on a null pointer later.
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLineEdit* edit(int k) { return child<QLineEdit>(QStringLiteral("Edit%1").arg(k)); }
    QLabel* label(int k) { return child<QLabel>(QStringLiteral("Label%1").arg(k)); }
    QWidget* square(int k) { return child<QWidget>(QStringLiteral("Shape%1").arg(k)); }
    QSpinBox* spin() { return child<QSpinBox>("spndtLegendClasses"); }

    // Besides showing the window this has the rows recomputed from the state, so changes to the
    // state must be made before the call.
    void open() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

private slots:
    void init() {
        state_ = NewState();
        state_->MinValue = 0;
        state_->MaxValue = 30;
        state_->Eenheden1 = "mm";
        state_->DataFileName1 = (dir_.path() + "/core7.asg").toStdString();
        // readyWritesAndCloses leaves this legend in the shared folder, so it is removed to give
        // each test the same start.
        QFile::remove(dir_.path() + "/core7.leg");
        view_ = NewView();
        window_ = std::make_unique<SeamedLegend>(*state_);
    }
    // Must run before the next init(), which replaces state_ first and would otherwise leave the
    // old window referring to a deleted state.
    void cleanup() { window_.reset(); }

    // Positions count from the parent widget. Rows are 24 pixels apart with seven to a column, and
    // the second column lies 288 to the right: Edit7 is at 24 + 6 * 24 = 168, and Edit8 starts
    // again at the top with x = 312.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("class count") << "spndtLegendClasses" << QRect(16, 7, 41, 22);
        QTest::newRow("import") << "btbttnImportLegend" << QRect(214, 5, 131, 25);
        QTest::newRow("go") << "bttnPredefined" << QRect(560, 8, 32, 25);
        QTest::newRow("group box") << "grpbxLegend" << QRect(16, 39, 505, 225);
        QTest::newRow("ready") << "btbttnLegendReady" << QRect(280, 279, 75, 25);
        QTest::newRow("edit 1") << "Edit1" << QRect(24, 24, 73, 21);
        QTest::newRow("edit 7") << "Edit7" << QRect(24, 168, 73, 21);
        QTest::newRow("edit 8") << "Edit8" << QRect(312, 24, 73, 21);
        QTest::newRow("dash 9") << "StaticText9" << QRect(390, 51, 7, 17);
        QTest::newRow("square 6") << "Shape6" << QRect(172, 144, 21, 21);
        QTest::newRow("square 14") << "Shape14" << QRect(460, 168, 21, 21);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        // The window is not opened here, so the positions must already be final after
        // construction.
        QCOMPARE(child<QWidget>(name)->geometry(), geometry);
    }

    void startState() {
        QCOMPARE(window_->windowTitle(), QString("Legend Kiv graphs"));
        QCOMPARE(window_->size(), QSize(598, 324));
        QCOMPARE(spin()->minimum(), 2);
        QCOMPARE(spin()->maximum(), 14);
        QCOMPARE(spin()->value(), 2);
        QCOMPARE(child<QWidget>("rdgrpColorSelect")->pos(), QPoint(16, 263));
        QVERIFY(child<QRadioButton>("rdgrpColorSelect1")->isChecked());
        auto* go = child<QPushButton>("bttnPredefined");
        // isHidden() tells whether a control was itself hidden. isVisible() would be no test here,
        // as it is false for every control of a window not yet shown.
        QVERIFY(go->isHidden());
        QVERIFY(!go->isEnabled());
        QVERIFY(!child<QPushButton>("btbttnImportLegend")->icon().isNull());
        QVERIFY(!child<QPushButton>("btbttnLegendReady")->icon().isNull());
        for (int k = 1; k <= MaxLegend; ++k) QVERIFY(edit(k)->isHidden());
    }

    // Row k shows its low bound in Edit k and its high bound in Label k. Classes adjoin, so Label
    // 1 and Edit 2 show the same value. The last class ends at MaxValue, which makes it wider
    // here: 14 to 30 after 0 to 14.
    void everyOpeningRecomputes() {
        open();
        QCOMPARE(child<QGroupBox>("grpbxLegend")->title(), QString(" Legend properties (Units: mm)"));
        QCOMPARE(edit(1)->text(), QString("0.00000"));
        QCOMPARE(label(1)->text(), QString("14.00000"));
        QCOMPARE(edit(2)->text(), QString("14.00000"));
        QCOMPARE(label(2)->text(), QString("30.00000"));
        QVERIFY(edit(2)->isVisible());
        QVERIFY(!edit(3)->isVisible());
        QCOMPARE(SquareColour(square(1)), qRgb(255, 255, 255));
        QCOMPARE(SquareColour(square(2)), qRgb(255, 0, 0));

        // This edit is meant to be lost: after closing and reopening, the bounds come from the new
        // maximum of 100 and not from the typed 3.
        Type(edit(2), "3");
        window_->reject();
        state_->MaxValue = 100;
        open();
        QCOMPARE(edit(2)->text(), QString("48.00000"));
        QCOMPARE(label(2)->text(), QString("100.00000"));
    }

    void countChangeShowsRows() {
        open();
        spin()->setValue(3);
        QVERIFY(edit(3)->isVisible());
        QCOMPARE(label(2)->text(), QString("18.00000"));
        // The model keeps red in the lowest byte, so the middle colour 0x7777FF of the legend file
        // appears as red 0xFF, green 0x77, blue 0x77.
        QCOMPARE(SquareColour(square(2)), qRgb(0xFF, 0x77, 0x77));
    }

    // Field 4 passes its text to the high bound of class 3 while it is being typed, whereas field
    // 3 passes it on only when it is left. With five classes the computed bounds are 5.8 apart, so
    // class 2 ends at 11.6 and class 4 at 23.2.
    void typedBoundsPropagate() {
        open();
        spin()->setValue(5);
        Type(edit(4), "12.5");
        QCOMPARE(label(3)->text(), QString("12.5"));

        Type(edit(3), "7.5");
        QCOMPARE(label(2)->text(), QString("11.60000"));
        // Another window taking the focus is no leaving of the field.
        FocusLeaves(edit(3), Qt::ActiveWindowFocusReason);
        QCOMPARE(label(2)->text(), QString("11.60000"));
        FocusLeaves(edit(3), Qt::TabFocusReason);
        QCOMPARE(label(2)->text(), QString("7.5"));

        // A lone minus sign is no number, so leaving the field must not pass it on: class 4 keeps
        // its computed end.
        Type(edit(5), "-");
        FocusLeaves(edit(5), Qt::MouseFocusReason);
        QCOMPARE(label(4)->text(), QString("23.20000"));
    }

    void squaresPickColoursInPaletteModeOnly() {
        open();
        QTest::mouseClick(square(2), Qt::LeftButton);
        // With the second radio button checked the colours are computed, so a click on a square
        // must not even ask for one.
        QCOMPARE(window_->colourAsks, 0);

        QTest::mouseClick(child<QRadioButton>("rdgrpColorSelect0"), Qt::LeftButton);
        QVERIFY(child<QPushButton>("bttnPredefined")->isEnabled());
        QCOMPARE(SquareColour(square(2)), qRgb(255, 0, 0));  // ramp kept

        Type(edit(2), "20");
        window_->colourAnswer = QColor(0x12, 0x34, 0x56);
        QTest::mouseClick(square(2), Qt::RightButton);
        QCOMPARE(window_->colourAsks, 1);
        QCOMPARE(SquareColour(square(2)), qRgb(0x12, 0x34, 0x56));
        // The colour is stored with red in the lowest byte: red 0x12, green 0x34 and blue 0x56
        // become 0x563412.
        QCOMPARE(window_->model().kleur(2), Color(0x563412));
        QCOMPARE(edit(2)->text(), QString("20"));  // no recompute on return

        // A cancelled dialog must leave the picked colour as it was.
        window_->colourAnswer.reset();
        QTest::mouseClick(square(2), Qt::LeftButton);
        QCOMPARE(window_->model().kleur(2), Color(0x563412));

        // Going back to computed colours discards the picked ones, so class 2 is red again.
        QTest::mouseClick(child<QRadioButton>("rdgrpColorSelect1"), Qt::LeftButton);
        QCOMPARE(SquareColour(square(2)), qRgb(255, 0, 0));
    }

    // The colour dialog opens on the colour it last gave, whatever the
    // square's colour: black at first, then the last one confirmed.
    void colourDialogOpensOnItsLastColour() {
        window_->realColourDialog = true;
        open();
        QTest::mouseClick(child<QRadioButton>("rdgrpColorSelect0"), Qt::LeftButton);
        QList<QColor> shown;
        // Answers the next dialog: picks `pick`, or cancels when it is invalid.
        auto answer = [&](QColor pick) {
            auto* poll = new QTimer(window_.get());
            // The lambda outlives answer(), so the timer and the colour are captured by value. The
            // list is captured by reference and lives until the test ends. Using the timer as
            // context ends the connection with it.
            QObject::connect(poll, &QTimer::timeout, poll, [&shown, poll, pick] {
                auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                // deleteLater() only schedules the deletion, so the timer stays valid for the rest
                // of this call. Stopping it keeps it from also answering the next dialog.
                poll->deleteLater();
                poll->stop();
                shown << dialog->currentColor();
                if (pick.isValid()) {
                    dialog->setCurrentColor(pick);
                    dialog->accept();
                } else {
                    dialog->reject();
                }
            });
            poll->start(10);
        };
        // Four dialogs in turn: pick green, cancel, pick (10, 20, 30), cancel. The third opens on
        // green again because a cancel does not change the remembered colour, and the fourth
        // ignores that square 1 is green.
        answer(QColor(0, 200, 0));
        QTest::mouseClick(square(1), Qt::LeftButton);
        answer(QColor());
        QTest::mouseClick(square(2), Qt::LeftButton);
        answer(QColor(10, 20, 30));
        QTest::mouseClick(square(2), Qt::LeftButton);
        answer(QColor());
        QTest::mouseClick(square(1), Qt::LeftButton);

        QCOMPARE(shown, (QList<QColor>{Qt::black, QColor(0, 200, 0), QColor(0, 200, 0), QColor(10, 20, 30)}));
        QCOMPARE(SquareColour(square(1)), qRgb(0, 200, 0));
        QCOMPARE(SquareColour(square(2)), qRgb(10, 20, 30));
    }

    // The separator between the bounds is drawn as a dash: wider than high,
    // not a dot.
    void separatorReadsAsADash() {
        open();
        const QImage shown = child<QLabel>("StaticText1")->grab().toImage();
        // The box around the dark pixels starts inside out, so the first one found sets all four
        // limits. If none is found, right stays -1, which is checked below.
        int left = shown.width(), right = -1, top = shown.height(), bottom = -1;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // Only pixels in the darker half count, so faint edges of smoothed text do not
                // enlarge the box.
                if (qGray(shown.pixel(x, y)) > 128) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        QVERIFY2(right >= 0, "no separator drawn");
        const int width = right - left + 1, height = bottom - top + 1;
        // A dot is about as wide as it is high; a dash at least twice as wide.
        QVERIFY2(width >= 5 && width >= 2 * height, qPrintable(QString("%1 x %2 pixels").arg(width).arg(height)));
    }

    // A bound wider than its field shows its leading digits.
    void longBoundShowsItsStart() {
        state_->MinValue = 110000;
        // Both low bounds have six digits before the point, so with five decimals each text is 12
        // characters long.
        state_->MaxValue = 990000;
        open();
        QCOMPARE(edit(1)->text(), QString("110000.00000"));
        for (int k : {1, 2}) {
            QCOMPARE(edit(k)->text().size(), 12);
            // Wider than the field's inside, which its frame and margins narrow.
            QVERIFY(edit(k)->fontMetrics().horizontalAdvance(edit(k)->text()) > edit(k)->width() - 4);
            // A line edit scrolls to keep its cursor in view and puts it at the end when text is
            // set. At position 0 the leading digits show, and those tell the size of the bound.
            QCOMPARE(edit(k)->cursorPosition(), 0);
        }
    }

    void importThroughTheDialog() {
        const QString path = dir_.path() + "/five.leg";
        WriteAll(path, " 5\n 1 0 1 255  a\n 2 1 2 65280  \n 3 2 3 0  \n 4 3 4 0  \n 5 4 5 16711680  e");
        open();
        window_->importAnswer = path;
        QTest::mouseClick(child<QPushButton>("btbttnImportLegend"), Qt::LeftButton);
        QCOMPARE(spin()->value(), 5);
        QVERIFY(edit(5)->isVisible());
        QCOMPARE(edit(2)->text(), QString("1.00000"));
        QCOMPARE(label(5)->text(), QString("5.00000"));
        // 65280 is 0x00FF00, the colour given for class 2 in the file.
        QCOMPARE(SquareColour(square(2)), qRgb(0, 255, 0));
        // Import must switch to picked colours, because the computed mode would replace those from
        // the file.
        QVERIFY(child<QRadioButton>("rdgrpColorSelect0")->isChecked());
        QCOMPARE(window_->model().legExtraTxt(5), std::string("  e"));

        // Cancelling the next import still clears the label texts.
        window_->importAnswer.reset();
        QTest::mouseClick(child<QPushButton>("btbttnImportLegend"), Qt::LeftButton);
        QCOMPARE(window_->importAsks, 2);
        QCOMPARE(window_->model().legExtraTxt(5), std::string());
        // Only the label texts are cleared by the cancelled import; the bounds read before it
        // stay.
        QCOMPARE(edit(2)->text(), QString("1.00000"));
    }

    void failedImportShowsTheError() {
        const QString path = dir_.path() + "/bad.leg";
        // A count of 20 exceeds the 14 classes allowed, so the import fails before any class is
        // read, and the window must keep its two classes.
        WriteAll(path, "20\n");
        open();
        window_->importAnswer = path;
        QTest::mouseClick(child<QPushButton>("btbttnImportLegend"), Qt::LeftButton);
        QCOMPARE(window_->errors.size(), 1);
        QVERIFY(window_->errors[0].contains(path));
        QVERIFY(window_->isVisible());
        QCOMPARE(spin()->value(), 2);
    }

    void readyWritesAndCloses() {
        open();
        spin()->setValue(3);
        QTest::mouseClick(child<QPushButton>("btbttnLegendReady"), Qt::LeftButton);
        QVERIFY(window_->errors.isEmpty());
        QCOMPARE(window_->result(), int(QDialog::Accepted));
        QVERIFY(!window_->isVisible());
        // The legend goes next to the data file, with core7.asg giving core7.leg. Empty labels
        // still leave their two separating blanks at the line ends.
        QCOMPARE(ReadAll(dir_.path() + "/core7.leg"), QByteArray(" 3\n"
                                                                 " 1 0.00000 9.00000 16777215  \n"
                                                                 " 2 9.00000 18.00000 7829503  \n"
                                                                 " 3 18.00000 30.00000 255  "));
    }

    void refusedReadyStaysOpen() {
        // The data file itself ends in "leg", so the legend's path would be the same file and
        // saving would destroy the data. The window has to refuse, report it and leave the file
        // alone.
        const QString data = dir_.path() + "/set.leg";
        WriteAll(data, "12 (x)\n");
        state_->DataFileName1 = data.toStdString();
        open();
        QTest::mouseClick(child<QPushButton>("btbttnLegendReady"), Qt::LeftButton);
        QCOMPARE(window_->errors.size(), 1);
        QVERIFY(window_->errors[0].contains("overwrite"));
        QVERIFY(window_->isVisible());
        QVERIFY(window_->result() != int(QDialog::Accepted));
        QCOMPARE(ReadAll(data), QByteArray("12 (x)\n"));
    }

    void importFilter() {
        // Qt separates file dialog filters by two semicolons and takes the pattern from the
        // brackets.
        QCOMPARE(TfrmLegend::ImportFilter(), QString("Kiv graphs legend (*.leg);;alle files (*.*)"));
    }
};

// Widgets need a full QApplication, which QTEST_MAIN creates when the test is built with Qt
// Widgets.
QTEST_MAIN(TestLegendWindow)
#include "tst_legendwindow.moc"
