#pragma once

#include "cli/RenderCommand.h"
#include "explore/ExploreModel.h"
#include "explore/plot/MapPlot.h"

#include <QPointF>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

class QCustomPlot;

namespace pelorin {

class MapSource;

// The file --plot writes for a figure: folder/prefix+"map" or +"difference"
// with the extension of the format.
std::string ExplorePlotPath(const RenderOptions& o, const std::string& prefix, ExplorePlotKind kind);
PlotFormat ExplorePlotFormat(const RenderOptions& o);

// One figure of the Explore view without a window: the maps of both data
// sets (or the difference "2 − 1"), coloured as the options ask, each
// showing the query window with one image pixel per cell. Needs a
// QApplication (the plot is a widget).
class ExploreFigure {
public:
    ExploreFigure(const RenderOptions& o, std::shared_ptr<const ExploreData> data, ExplorePlotKind kind);
    ~ExploreFigure();

    QSize size() const { return size_; }
    void write(const std::string& path, PlotFormat format);
    // Where a year and depth of map `map` lie in the written figure, in its
    // logical pixels.
    QPointF pixelOf(int map, double year, double depth) const;

private:
    std::shared_ptr<const ExploreData> data_;
    std::unique_ptr<QCustomPlot> plot_;
    std::vector<std::unique_ptr<MapSource>> sources_;
    std::vector<std::unique_ptr<MapPlot>> maps_;
    QSize size_;
};

}  // namespace pelorin
