#include "app/window/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace pelorin {

PictureBox::PictureBox(const Picture& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
    // The raster covers the whole control, so nothing behind it needs painting
    // first; this keeps the animation's frequent repaints from flickering.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFixedSize(picture.canvas.width(), picture.canvas.height());
}

void PictureBox::updateIfChanged() {
    // Every write to the raster detaches it, which changes its cache key.
    const qint64 key = picture_.canvas.cacheKey();
    if (key == syncedKey_) return;
    syncedKey_ = key;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r.topLeft(), picture_.canvas.image(), r);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove) onMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

}  // namespace pelorin
