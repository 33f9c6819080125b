#pragma once

#include "app/workflow/MainView.h"

#include <QWidget>

#include <functional>

namespace pelorin {

// A picture control: shows the raster of one Picture of the view model at its
// own size and reports every pointer move over it, with the position in its
// own coordinates.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    PictureBox(const Picture& picture, QWidget* parent);

    std::function<void(QPoint)> onMouseMove;

    // Schedules a paint if the picture changed since the last call: a frame
    // of the animation then paints its own pictures only.
    void updateIfChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const Picture& picture_;
    qint64 syncedKey_ = -1;  // the raster's cache key at the last update
};

}  // namespace pelorin
