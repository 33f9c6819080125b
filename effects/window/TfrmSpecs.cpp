/*
 * Builds the special-effects dialog in code and connects its controls to the shared program state.
 * Opening it fills the text fields through FillSpecs; each Apply button passes only its own
 * group's entries to the matching Apply function, and a refusal brings up a message box while the
 * typed text stays. The check box writes to the state as soon as it is toggled. Since the state is
 * held by reference, it must outlive the dialog, and accepted changes stay in force however the
 * window is closed.
 */
#include "effects/window/TfrmSpecs.h"

#include "windowkit/WindowKit.h"
#include "picture/QtText.h"

#include "picture/Canvas.h"
#include "effects/SpecialEffects.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>

namespace pelorin {

namespace {

// Returns the widget with its own type, so creation, naming and placing fit in one assignment. The
// position is relative to the widget's parent.
template <typename W>
W* Place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}

// A control on a group box's inner area.
template <typename W>
W* PlaceInner(W* w, const char* name, int x, int y, int width, int height) {
    // The offsets turn inner coordinates into group box coordinates: edtMin, given at (24, 24),
    // lands at (26, 40) inside GroupBox1.
    return Place(w, name, TfrmSpecs::kGroupInnerLeft + x, TfrmSpecs::kGroupInnerTop + y, width, height);
}

// Captions keep their place but grow to their text rather than being cut off.
template <typename W>
W* FitText(W* w) {
    // Only the width can grow, and it never shrinks below the placed one: a 99-pixel box whose
    // text needs 120 becomes 120 wide. The size hint depends on the font, so the window's font has
    // to be set before this runs.
    w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    return w;
}

QPushButton* ApplyButton(QWidget* parent, const char* name, int x, int y) {
    auto* b = PlaceInner(new QPushButton(QStringLiteral("Apply"), parent), name, x, y, 105, 25);
    // Enter in a field must not press whichever "Apply" happens to be first.
    b->setAutoDefault(false);
    return b;
}

// Program texts are UTF-8 and Qt's are QString; these two helpers convert at the border between
// them.
QString Q(const std::string& s) { return FromUtf8(s); }
std::string S(const QLineEdit* e) { return ToUtf8(e->text()); }

}  // namespace

TfrmSpecs::TfrmSpecs(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("frmSpecs"));
    setWindowTitle(QStringLiteral("Special effects"));
    // Set before any control is created, because child widgets inherit the font and FitText
    // measures with it.
    setFont(WindowFont());
    setFixedSize(696, 480);
    move(192, 114);

    // Every control gets the dialog or a group box as its parent. Qt deletes children with their
    // parent, so the raw member pointers are not deleted by hand.
    GroupBox1 = Place(new QGroupBox(this), "GroupBox1", 16, 24, 393, 105);
    edtMin = PlaceInner(new QLineEdit(GroupBox1), "edtMin", 24, 24, 121, 21);
    edtMax = PlaceInner(new QLineEdit(GroupBox1), "edtMax", 24, 60, 121, 21);
    bttnApply = ApplyButton(GroupBox1, "bttnApply", 152, 40);

    GroupBox4 = Place(new QGroupBox(this), "GroupBox4", 16, 144, 393, 105);
    edtMin1 = PlaceInner(new QLineEdit(GroupBox4), "edtMin1", 24, 24, 121, 21);
    edtMax1 = PlaceInner(new QLineEdit(GroupBox4), "edtMax1", 24, 60, 121, 21);
    bttnApply1 = ApplyButton(GroupBox4, "bttnApply1", 152, 40);

    GroupBox2 = Place(new QGroupBox(QStringLiteral(" Subset depth intervals (both KVR) "), this), "GroupBox2",
                      412, 24, 273, 105);
    Edit2 = PlaceInner(new QLineEdit(QStringLiteral("0"), GroupBox2), "Edit2", 24, 24, 121, 21);
    // The upper end of the depth window is fixed at 0; only the deepest depth can be edited.
    Edit2->setEnabled(false);
    edtMaxDepth = PlaceInner(new QLineEdit(GroupBox2), "edtMaxDepth", 24, 60, 121, 21);
    bttnApplyDepth = ApplyButton(GroupBox2, "bttnApplyDepth", 152, 40);
    CheckBox1 = FitText(
        PlaceInner(new QCheckBox(QStringLiteral("Align KVR at top"), GroupBox2), "CheckBox1", 162, 11, 99, 19));

    GroupBox3 = Place(new QGroupBox(QStringLiteral(" Subset time intervals (years BP) (both KVR) "), this),
                      "GroupBox3", 412, 144, 273, 105);
    edtStartYearBP = PlaceInner(new QLineEdit(GroupBox3), "edtStartYearBP", 24, 24, 121, 21);
    edtEndYearBP = PlaceInner(new QLineEdit(GroupBox3), "edtEndYearBP", 24, 60, 121, 21);
    bttnApplyYears = ApplyButton(GroupBox3, "bttnApplyYears", 152, 40);

    GroupBox5 = Place(new QGroupBox(QStringLiteral(" Animation properties "), this), "GroupBox5", 120, 280, 393, 105);
    spndtYearstep = PlaceInner(new QSpinBox(GroupBox5), "spndtYearstep", 23, 10, 50, 21);
    // The limits are the ones ApplyAnimation clamps to, so a number accepted here is stored
    // unchanged.
    spndtYearstep->setRange(kYearStepMin, kYearStepMax);
    // A start value for the control alone: the state gets it when Apply is pressed. FormActivate
    // leaves both spin boxes as they are, so they keep their numbers between openings of the same
    // dialog.
    spndtYearstep->setValue(10);
    Label1 = FitText(PlaceInner(new QLabel(QStringLiteral("years between 2 animation frames"), GroupBox5),
                                "Label1", 86, 13, 161, 14));
    spndtDelay = PlaceInner(new QSpinBox(GroupBox5), "spndtDelay", 23, 48, 50, 21);
    spndtDelay->setRange(kDelayStepMin, kDelayStepMax);
    spndtDelay->setValue(5);
    Label2 = FitText(PlaceInner(new QLabel(QStringLiteral("delay (msec) between 2 animation frames"), GroupBox5),
                                "Label2", 86, 51, 195, 14));
    bttnApply2 = ApplyButton(GroupBox5, "bttnApply2", 270, 24);

    bttnReturn = Place(new QPushButton(QStringLiteral("Return"), this), "bttnReturn", 592, 400, 75, 25);
    bttnReturn->setAutoDefault(false);

    connect(bttnApply, &QPushButton::clicked, this, &TfrmSpecs::bttnApplyClick);
    connect(bttnApply1, &QPushButton::clicked, this, &TfrmSpecs::bttnApply1Click);
    connect(bttnApplyDepth, &QPushButton::clicked, this, &TfrmSpecs::bttnApplyDepthClick);
    connect(bttnApplyYears, &QPushButton::clicked, this, &TfrmSpecs::bttnApplyYearsClick);
    connect(bttnApply2, &QPushButton::clicked, this, &TfrmSpecs::bttnApply2Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmSpecs::CheckBox1Change);
    connect(bttnReturn, &QPushButton::clicked, this, &TfrmSpecs::bttnReturnClick);
}

int TfrmSpecs::run(bool twoGraphs) {
    // Must come before exec, which shows the window and so triggers the filling that depends on
    // this flag.
    setTwoGraphs(twoGraphs);
    return exec();
}

void TfrmSpecs::FormActivate() {
    // Fields are filled from the state, not from earlier typing, so text that was never applied is
    // gone at the next opening.
    const SpecsFields f = FillSpecs(state_, twoGraphs_);
    edtMin->setText(Q(f.edtMin));
    edtMax->setText(Q(f.edtMax));
    edtMin1->setText(Q(f.edtMin1));
    edtMax1->setText(Q(f.edtMax1));
    GroupBox4->setTitle(Q(f.GroupBox4Caption));
    edtMaxDepth->setText(Q(f.edtMaxDepth));
    GroupBox1->setTitle(Q(f.GroupBox1Caption));
    edtStartYearBP->setText(Q(f.edtStartYearBP));
    edtEndYearBP->setText(Q(f.edtEndYearBP));
}

void TfrmSpecs::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Refilling then would wipe out what the user is typing.
    if (!event->spontaneous()) FormActivate();
    QDialog::showEvent(event);
}

void TfrmSpecs::showMessage(const QString& text) { ShowMessageBox(this, ToUtf8(text)); }

// Success is silent: the state has already been changed by the time this is called.
void TfrmSpecs::refuseUnless(bool accepted) {
    if (!accepted) showMessage(QStringLiteral("Modifications unacceptable"));
}

void TfrmSpecs::bttnApplyClick() { refuseUnless(ApplyValueRange(state_, 1, S(edtMin), S(edtMax))); }

void TfrmSpecs::bttnApply1Click() { refuseUnless(ApplyValueRange(state_, 2, S(edtMin1), S(edtMax1))); }

void TfrmSpecs::bttnApplyDepthClick() { refuseUnless(ApplyDepth(state_, S(edtMaxDepth))); }

// The start field holds the older, larger year; swapping the two arguments would make ApplyYears
// refuse every valid window.
void TfrmSpecs::bttnApplyYearsClick() { refuseUnless(ApplyYears(state_, S(edtStartYearBP), S(edtEndYearBP))); }

void TfrmSpecs::bttnApply2Click() { ApplyAnimation(state_, spndtYearstep->value(), spndtDelay->value()); }

void TfrmSpecs::CheckBox1Change(bool checked) { state_.AlignTop = checked; }

// Closes the dialog without reading any field, so entries not yet applied are dropped.
void TfrmSpecs::bttnReturnClick() { accept(); }

}  // namespace pelorin
