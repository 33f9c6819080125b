/*
 * Draws isolines as QCustomPlot curves and text items on the axes of one rectangle. Each call of
 * setPaths first removes what the previous one added, then draws halos, dark lines and labels in
 * that order. The plot owns the items and the layer keeps plain pointers to them, so they must be
 * removed through clear; removed elsewhere, the pointers would dangle.
 */
#include "explore/plot/IsolineLayer.h"

#include "explore/plot/MapPlot.h"

#include <qcustomplot.h>

#include <map>

namespace pelorin {

IsolineLayer::IsolineLayer(QCustomPlot& plot, QCPAxisRect& rect) : plot_(plot), rect_(rect) {}

// Leaves the items on the plot, which may already be gone by now; call clear first to take the
// lines off a plot that lives on.
IsolineLayer::~IsolineLayer() = default;

void IsolineLayer::clear() {
    // removePlottable also deletes the curve, so the pointers are worthless until the lists are
    // emptied below.
    for (QCPCurve* c : curves_) plot_.removePlottable(c);
    for (QCPItemText* t : labels_) plot_.removeItem(t);
    curves_.clear();
    labels_.clear();
}

void IsolineLayer::setPaths(const std::vector<IsolinePath>& paths) {
    clear();
    QCPAxis* time = rect_.axis(QCPAxis::atBottom);
    QCPAxis* depth = rect_.axis(QCPAxis::atLeft);
    // Opaque: Qt blends a translucent stroke over many rows on pool
    // threads, and waits for ever where none can be started.
    const QColor ink(20, 20, 20), halo(250, 250, 250);
    // Each line twice: a wide light halo first, the dark line over it.
    for (const bool haloPass : {true, false}) {
        // The pass is the outer loop so that all halos lie beneath all dark lines; path by path, a
        // later halo would cut through a line drawn before it.
        for (const IsolinePath& path : paths) {
            if (path.points.size() < 2) continue;
            QVector<double> years, depths;
            years.reserve(static_cast<qsizetype>(path.points.size()));
            depths.reserve(static_cast<qsizetype>(path.points.size()));
            for (const YearDepth& p : path.points) {
                years.push_back(p.year);
                depths.push_back(p.depth);
            }
            // The constructor registers the curve with the axes' plot, which then owns it. A
            // QCPCurve keeps the points in the order given, where a graph would sort them by year
            // and break lines that turn back.
            auto* curve = new QCPCurve(time, depth);
            curve->setData(years, depths);
            curve->setPen(haloPass ? QPen(halo, 3.5) : QPen(ink, 1.5));
            curve->setBrush(Qt::NoBrush);
            curve->removeFromLegend();
            curve->setSelectable(QCP::stNone);
            curves_.push_back(curve);
        }
    }
    // The lines to label: the long ones, and each value's longest.
    std::map<double, const IsolinePath*> longest;
    std::map<double, bool> labelled;
    std::vector<const IsolinePath*> chosen;
    for (const IsolinePath& path : paths) {
        if (path.points.size() < 2) continue;
        // A reference to the map's slot, null for a value met the first time. Of lines equally
        // long the first one stays.
        const IsolinePath*& l = longest[path.value];
        if (!l || path.points.size() > l->points.size()) l = &path;
        if (path.points.size() >= kLabelledPoints) {
            chosen.push_back(&path);
            labelled[path.value] = true;
        }
    }
    // With kLabelledPoints at 12, a value with lines of 30, 15 and 8 points gets two labels from
    // the loop above and none here; one with lines of 7 and 4 gets its label here, on the 7.
    for (const auto& [value, path] : longest)
        if (!labelled[value]) chosen.push_back(path);
    for (const IsolinePath* path : chosen) {
        // The middle by count of points, not by length: index 3 of 7. Chosen paths have at least
        // two points, so the index is valid.
        const YearDepth& at = path->points[path->points.size() / 2];
        auto* label = new QCPItemText(&plot_);
        label->setClipAxisRect(&rect_);
        label->setClipToAxisRect(true);
        label->position->setAxes(time, depth);
        label->position->setCoords(at.year, at.depth);
        label->setText(TickText(path->value));
        label->setColor(ink);
        label->setBrush(QBrush(halo));
        label->setPadding(QMargins(2, 0, 2, 0));
        QFont font = plot_.font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
        label->setSelectable(false);
        labels_.push_back(label);
    }
}

}  // namespace pelorin
