#pragma once

#include "core/ProgramState.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pelorin {

// The special-effects window: overrides the value ranges, narrows the depth
// and time windows, aligns a shallower data set at the top and sets the
// animation's step and delay. Nothing is redrawn; the next drawing uses the
// stored values.
class TfrmSpecs : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSpecs(ProgramState& state, QWidget* parent = nullptr);

    // Opens the window modally for one graph or (`twoGraphs`) a comparison.
    int run(bool twoGraphs);
    // For one graph or a comparison: the fields the window fills differ.
    void setTwoGraphs(bool twoGraphs) { twoGraphs_ = twoGraphs; }

    // Fills the fields from the program state; runs each time the window opens.
    void FormActivate();

    // Controls inside a group box are placed on its inner area, which starts
    // below the caption and inside the frame (87 pixels high in a 105-pixel box).
    static constexpr int kGroupInnerLeft = 2;
    static constexpr int kGroupInnerTop = 16;

    QGroupBox* GroupBox1;
    QLineEdit* edtMin;
    QLineEdit* edtMax;
    QPushButton* bttnApply;

    QGroupBox* GroupBox4;
    QLineEdit* edtMin1;
    QLineEdit* edtMax1;
    QPushButton* bttnApply1;

    QGroupBox* GroupBox2;
    QLineEdit* Edit2;
    QLineEdit* edtMaxDepth;
    QPushButton* bttnApplyDepth;
    QCheckBox* CheckBox1;

    QGroupBox* GroupBox3;
    QLineEdit* edtStartYearBP;
    QLineEdit* edtEndYearBP;
    QPushButton* bttnApplyYears;

    QGroupBox* GroupBox5;
    QSpinBox* spndtYearstep;
    QLabel* Label1;
    QSpinBox* spndtDelay;
    QLabel* Label2;
    QPushButton* bttnApply2;

    QPushButton* bttnReturn;

protected:
    // A modal message box with an OK button.
    virtual void showMessage(const QString& text);

    // Opening the window refills it; getting the focus back from a message
    // box does not, so a refused entry stays as typed.
    void showEvent(QShowEvent* event) override;

private:
    void bttnApplyClick();
    void bttnApply1Click();
    void bttnApplyDepthClick();
    void bttnApplyYearsClick();
    void bttnApply2Click();
    void CheckBox1Change(bool checked);
    void bttnReturnClick();
    void refuseUnless(bool accepted);

    ProgramState& state_;
    bool twoGraphs_ = false;
};

}  // namespace pelorin
