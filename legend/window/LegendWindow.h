#pragma once

#include "legend/LegendEditor.h"
#include "core/ProgramState.h"

#include <QDialog>
#include <QColor>
#include <QString>

#include <array>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pelorin {

class ColorSquare;

// The legend editor window. It lives for the whole run, hidden, and is opened
// modally; every opening recomputes the rows from the value range. The rules
// live in LegendEditorModel; this class only wires the controls to it and
// shows it. Controls carry their names as object names (Edit1..Edit14,
// Label1..Label14, Shape1..Shape14, spndtLegendClasses, ...).
class TfrmLegend : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLegend(ProgramState& state, QWidget* parent = nullptr);
    ~TfrmLegend() override;

    const LegendEditorModel& model() const { return model_; }

    // The import dialog's filter in Qt's form.
    static QString ImportFilter();

protected:
    // Seams for the dialogs, overridden by tests.
    virtual std::optional<QColor> askColor();
    virtual std::optional<QString> askImportFile();
    virtual void showError(const QString& message);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void refresh();  // copies the model to the widgets

    void spndtLegendClassesChange(int value);
    void rdgrpColorSelectClick(int index);
    void ShapeMouseUp(int k);
    void btbttnLegendReadyClick();
    void btbttnImportLegendClick();
    void bttnPredefinedClick();

    ProgramState& state_;
    LegendEditorModel model_;
    bool syncing_ = false;
    QColor dialogColor_ = Qt::black;  // the colour dialog's last colour

    QSpinBox* spndtLegendClasses = nullptr;
    QPushButton* btbttnImportLegend = nullptr;
    QPushButton* bttnPredefined = nullptr;
    QPushButton* btbttnLegendReady = nullptr;
    QGroupBox* grpbxLegend = nullptr;
    QGroupBox* rdgrpColorSelect = nullptr;
    QButtonGroup* colorButtons = nullptr;
    std::array<QLineEdit*, MaxLegend + 1> Edit{};
    std::array<QLabel*, MaxLegend + 1> StaticText{};
    std::array<QLabel*, MaxLegend + 1> Label{};
    std::array<ColorSquare*, MaxLegend + 1> Shape{};
};

}  // namespace pelorin
