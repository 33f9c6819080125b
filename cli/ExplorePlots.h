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

#include <array>
#include <functional>
#include <memory>
#include <optional>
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

// How a figure of maps reads only the cells its picture shows: each file's
// range of values as the scan found it (nothing where it is not known), and
// a reader of some cells of both files, on the coordinates the figure was
// given (ExploreCoordinates). Without the reader the figure's data already
// holds every cell of its windows (FiguresFromCells) and only the colours
// come from the ranges.
struct PlotCells {
    std::array<std::optional<ValueRange>, 2> ranges;
    std::function<ExploreData(const CellRegion&, const CellRegion&)> load;
};

// Whether every figure the run asks is a map of the data sets in PNG that
// shows nothing but the cells it draws, coloured over the range the user
// set or the files' whole ranges: such figures are drawn from PlotCells.
bool SampledPlotsOnly(const RenderOptions& o);

// One figure of the Explore view without a window: the maps of both data
// sets (or the difference "2 − 1"), coloured as the options ask, each
// showing the query window with one image pixel per cell; or the depth
// profiles at the --profile years (their titles naming the climate period
// of the first year when `climate` holds one), or the time series at the
// --series depths, every data set a line of its own through the query
// window, drawn as the Explore window's panes draw them. Needs a
// QApplication (the plot is a widget).
//
// With `cells` (SampledPlotsOnly must hold, `data` holds the coordinates
// alone and `cells` the files' ranges) the figure finds which image pixels
// its PNG at the options' scale picks and reads only the cells under them:
// the same bytes as from the whole data, written only in that format and
// scale. With `cells` without a reader (FiguresFromCells, `data` holding the
// cells of the windows) the maps take their colours from the files' ranges,
// or a robust range from the windows' values: the same bytes in any format.
class ExploreFigure {
public:
    ExploreFigure(const RenderOptions& o, std::shared_ptr<const ExploreData> data, ExplorePlotKind kind,
                  const std::vector<ClimateRecord>& climate = {}, const PlotCells* cells = nullptr);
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
    // Reads the cells the maps' drawing picks and fills their images there.
    void fillSampled(const RenderOptions& o, const PlotCells& cells);

    std::shared_ptr<const ExploreData> data_;
    std::unique_ptr<QCustomPlot> plot_;
    std::vector<std::unique_ptr<MapSource>> sources_;
    std::vector<std::unique_ptr<MapPlot>> maps_;
    std::vector<std::unique_ptr<IsolineLayer>> isolines_;
    std::unique_ptr<LinePlot> lines_;
    QSize size_;
};

}  // namespace pelorin
