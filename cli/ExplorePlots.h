#pragma once

#include "cli/RenderCommand.h"
#include "explore/ColorRanges.h"
#include "explore/ExploreModel.h"
#include "core/ClimateFile.h"
#include "explore/plot/LinePlots.h"
#include "explore/plot/IsolineLayer.h"
#include "explore/plot/MapPlot.h"

#include <QPointF>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

class QCustomPlot;

namespace pelorin {

class MapSource;

// The file --plot writes for a figure: folder/prefix+"map", +"difference",
// +"profile" or +"series" with the extension of the format.
std::string ExplorePlotPath(const RenderOptions& o, const std::string& prefix, ExplorePlotKind kind);
PlotFormat ExplorePlotFormat(const RenderOptions& o);
// The colour settings the options ask for (the rules: MapRanges).
ColorSettings ColorSettingsOf(const RenderOptions& o);

// One figure of the Explore view without a window: the maps of both data
// sets (or the difference "2 − 1"), coloured as the options ask, each
// showing the query window with one image pixel per cell; or the depth
// profiles at the --profile years (their titles naming the climate period
// of the first year when `climate` holds one), or the time series at the
// --series depths, every data set a line of its own through the query
// window, drawn as the Explore window's panes draw them. Needs a
// QApplication (the plot is a widget).
class ExploreFigure {
public:
    ExploreFigure(const RenderOptions& o, std::shared_ptr<const ExploreData> data, ExplorePlotKind kind,
                  const std::vector<ClimateRecord>& climate = {});
    ~ExploreFigure();

    QSize size() const { return size_; }
    // `scale` multiplies a PNG's pixels (1 to 8); vector formats have none.
    void write(const std::string& path, PlotFormat format, int scale = 1, const FileMetadata& metadata = {});
    // Where a year and depth of map `map` lie in the written figure, in its
    // logical pixels.
    QPointF pixelOf(int map, double year, double depth) const;
    // The profiles or series drawn; null in a figure of maps.
    const LinePlot* lines() const { return lines_.get(); }
    // The isolines drawn on map `map` (--isoline); null without.
    const IsolineLayer* isolines(int map) const;

private:
    void drawLines(const RenderOptions& o, ExplorePlotKind kind, const std::vector<ClimateRecord>& climate);
    void drawCrossings(const RenderOptions& o);
    // --size over each kind's own size.
    void takeSize(const RenderOptions& o);

    std::shared_ptr<const ExploreData> data_;
    std::unique_ptr<QCustomPlot> plot_;
    std::vector<std::unique_ptr<MapSource>> sources_;
    std::vector<std::unique_ptr<MapPlot>> maps_;
    std::vector<std::unique_ptr<IsolineLayer>> isolines_;
    std::unique_ptr<LinePlot> lines_;
    QSize size_;
};

}  // namespace pelorin
