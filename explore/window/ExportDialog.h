#pragma once

#include <QDialog>
#include <QSize>

class QComboBox;
class QLabel;
class QSpinBox;

namespace pelorin {

// What an export is drawn at: its size in logical pixels (PDF and SVG pages
// are that size at 96 pixels per inch) and, for PNG, the device pixels per
// logical one, so a picture for print keeps the screen's layout.
struct ExportSize {
    QSize size;
    int scale = 1;
};

// Asks for the size and resolution of an export, starting from the size the
// plot has on screen. The resolution applies to PNG only; PDF and SVG keep
// text and lines as vectors and every cell image as it is.
class ExportSizeDialog : public QDialog {
    Q_OBJECT

public:
    ExportSizeDialog(QSize onScreen, bool png, QWidget* parent = nullptr);

    ExportSize choice() const;
    void setChoice(const ExportSize& choice);

private:
    void updateResult();

    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QComboBox* scale_ = nullptr;
    QLabel* result_ = nullptr;
    bool png_ = false;
};

}  // namespace pelorin
