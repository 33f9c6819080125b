#pragma once

#include "explore/Analyses.h"

#include <vector>

class QCPAxisRect;
class QCPCurve;
class QCPItemText;
class QCustomPlot;

namespace pelorin {

// Isolines drawn over a map: each line a dark curve on a light halo, so it
// stands out on every colour map (dark, light or diverging), with its value
// written beside its middle. Curves stay lines in PDF and SVG. The items
// belong to the plot; the layer removes the ones it added when set again.
class IsolineLayer {
public:
    // Draws on the axes of `rect` (time along the bottom, depth on the left).
    IsolineLayer(QCustomPlot& plot, QCPAxisRect& rect);
    ~IsolineLayer();
    IsolineLayer(const IsolineLayer&) = delete;
    IsolineLayer& operator=(const IsolineLayer&) = delete;

    // Replaces the lines drawn; labels the lines of at least kLabelledPoints
    // points and, for a value none of whose lines is that long, its longest.
    void setPaths(const std::vector<IsolinePath>& paths);
    void clear();
    int curveCount() const { return static_cast<int>(curves_.size()); }
    int labelCount() const { return static_cast<int>(labels_.size()); }

    static constexpr std::size_t kLabelledPoints = 12;

private:
    QCustomPlot& plot_;
    QCPAxisRect& rect_;
    std::vector<QCPCurve*> curves_;
    std::vector<QCPItemText*> labels_;
};

}  // namespace pelorin
