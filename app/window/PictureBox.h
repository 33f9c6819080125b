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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const Picture& picture_;
};

}  // namespace pelorin
