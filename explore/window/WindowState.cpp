// The window's own account of what it shows where, for a test that drives
// the viewer under a real display with real input: it finds the maps and
// the profile by their places here instead of guessing them from colours,
// and waits for the read-out of the very pixel it pointed at.
//
// One line per map: "map I X Y W H OLDER YOUNGER TOP BOTTOM" (the axis
// rectangle in window pixels, the window of years BP and mm it shows), then
// "profile X Y W H TOP BOTTOM" (its depth axis) and "readout X Y TEXT" (the
// status read-out, for the pointer at window pixel X, Y). Written whole
// through a temporary file, so a reader never sees half of it.

#include "explore/window/ExploreWindow.h"

#include "core/NumberText.h"
#include "core/OutputFile.h"
#include "picture/QtText.h"

#include <qcustomplot.h>

#include <QLabel>

#include <exception>

namespace pelorin {

namespace {

std::string Place(const QWidget& window, const QWidget& widget, const QRect& rect) {
    const QPoint at = widget.mapTo(&window, rect.topLeft());
    return std::to_string(at.x()) + ' ' + std::to_string(at.y()) + ' ' + std::to_string(rect.width()) + ' ' +
           std::to_string(rect.height());
}

}  // namespace

void ExploreWindow::watchState() {
    statePath_ = qEnvironmentVariable("PELORIN_EXPLORE_STATE");
    if (statePath_.isEmpty()) return;
    for (QCustomPlot* plot : {plot_, profile_.plot})
        connect(plot, &QCustomPlot::afterReplot, this, [this] { writeState(); });
}

void ExploreWindow::writeState() const {
    if (statePath_.isEmpty() || !view_ || !profile_.lines) return;
    std::string text;
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        const ViewWindow v = maps_[i]->view();
        text += "map " + std::to_string(i) + ' ' + Place(*this, *plot_, maps_[i]->axisRect()->rect()) + ' ' +
                ShortestText(v.older) + ' ' + ShortestText(v.younger) + ' ' + ShortestText(v.top) + ' ' +
                ShortestText(v.bottom) + '\n';
    }
    const QCPRange depth = profile_.lines->axisRect()->axis(QCPAxis::atLeft)->range();
    text += "profile " + Place(*this, *profile_.plot, profile_.lines->axisRect()->rect()) + ' ' +
            ShortestText(depth.lower) + ' ' + ShortestText(depth.upper) + '\n';
    const QPointF at = plot_->mapTo(this, readoutPixel_);
    text += "readout " + ShortestText(at.x()) + ' ' + ShortestText(at.y()) + ' ' +
            ToUtf8(status_->text()) + '\n';
    try {
        OutputFile file(ToFileName(statePath_));
        file.write(text);
        file.commit(false);
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

}  // namespace pelorin
