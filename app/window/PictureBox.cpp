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
    // Rectangle by rectangle: under a clip of one rectangle the painter
    // copies the raster's rows itself, where under a clip of many it hands
    // them to its pool of threads, which waits for ever where none can start.
    QPainter painter(this);
    const QImage& image = picture_.canvas.image();
    for (const QRect& r : event->region()) {
        painter.setClipRect(r);
        painter.drawImage(r.topLeft(), image, r);
    }
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove) onMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

}  // namespace pelorin
