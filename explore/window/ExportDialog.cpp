/*
 * Lets the user pick the pixel size and, for PNG, the scale of an export, with a label showing
 * what will come out. The constructor fills the controls and connects each one to updateResult(),
 * which reads them back through choice(). The controls themselves hold the state, so setChoice()
 * only has to set them and the label follows by signal.
 */
#include "explore/window/ExportDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace pelorin {

namespace {

// Large enough for a poster at 8 x, small enough that an image of it can be made.
constexpr int kMaxSide = 8000;
// With both sides at their limit the picture is 8000 * 4 = 32000 pixels a side.
constexpr int kMaxScale = 4;

}  // namespace

ExportSizeDialog::ExportSizeDialog(QSize onScreen, bool png, QWidget* parent) : QDialog(parent), png_(png) {
    setObjectName(QStringLiteral("exportSize"));
    setWindowTitle(QStringLiteral("Export size"));
    auto* form = new QFormLayout(this);
    width_ = new QSpinBox(this);
    width_->setObjectName(QStringLiteral("width"));
    height_ = new QSpinBox(this);
    height_->setObjectName(QStringLiteral("height"));
    for (QSpinBox* box : {width_, height_}) {
        // The range must be set before the value, since a spin box starts with a maximum of 99 and
        // would cut a larger value down.
        box->setRange(100, kMaxSide);
        box->setSuffix(QStringLiteral(" px"));
    }
    width_->setValue(std::clamp(onScreen.width(), 100, kMaxSide));
    height_->setValue(std::clamp(onScreen.height(), 100, kMaxSide));
    form->addRow(QStringLiteral("Width:"), width_);
    form->addRow(QStringLiteral("Height:"), height_);
    scale_ = new QComboBox(this);
    scale_->setObjectName(QStringLiteral("resolution"));
    // Scales are added in order from 1, so scale s sits at index s - 1, which setChoice() relies
    // on; the item data carries s itself for choice().
    for (int s = 1; s <= kMaxScale; ++s)
        scale_->addItem(QStringLiteral("%1 \u00d7 (%2 dpi)").arg(s).arg(96 * s), s);
    scale_->setEnabled(png);
    form->addRow(QStringLiteral("Resolution:"), scale_);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("result"));
    form->addRow(result_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(width_, &QSpinBox::valueChanged, this, [this] { updateResult(); });
    connect(height_, &QSpinBox::valueChanged, this, [this] { updateResult(); });
    connect(scale_, &QComboBox::currentIndexChanged, this, [this] { updateResult(); });
    // The values above were set before the signals were connected, so the label is still empty
    // here.
    updateResult();
}

ExportSize ExportSizeDialog::choice() const {
    // Without PNG the scale is 1, whatever the disabled box shows.
    return {QSize(width_->value(), height_->value()), png_ ? scale_->currentData().toInt() : 1};
}

void ExportSizeDialog::setChoice(const ExportSize& choice) {
    width_->setValue(choice.size.width());
    height_->setValue(choice.size.height());
    // A scale outside the list goes to its nearest end: 9 becomes 4, index 3.
    scale_->setCurrentIndex(std::clamp(choice.scale, 1, kMaxScale) - 1);
}

void ExportSizeDialog::updateResult() {
    const ExportSize c = choice();
    // Points are 1/72 inch and pixels 1/96, hence 0.75: 800 pixels make 600.0 points.
    if (png_)
        result_->setText(QStringLiteral("A picture of %1 \u00d7 %2 pixels")
                             .arg(c.size.width() * c.scale)
                             .arg(c.size.height() * c.scale));
    else
        result_->setText(QStringLiteral("A page of %1 \u00d7 %2 points")
                             .arg(c.size.width() * 0.75, 0, 'f', 1)
                             .arg(c.size.height() * 0.75, 0, 'f', 1));
}

}  // namespace pelorin
