#pragma once

#include "explore/ColorMap.h"
#include "explore/ExploreModel.h"
#include "explore/ExploreQueries.h"
#include "explore/plot/MapPlot.h"
#include "explore/plot/Readout.h"
#include "explore/plot/ViewZoom.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pelorin {

// What a map plot shows of a data set, or of the difference of two: its
// extent, its cells as an image for any window and the cell under a point.
// The model keeps the values; a plot keeps only the image of the window it
// shows.
class MapSource {
public:
    virtual ~MapSource() = default;
    virtual QString title() const = 0;
    virtual QString units() const = 0;
    virtual ZoomLimits limits() const = 0;
    // The range of the values, from the data (positive values only with
    // `log`); nothing when there is none.
    virtual std::optional<ValueRange> valueRange(bool log) const = 0;

    void setColors(const ColorMap& map) { map_ = map; }
    const ColorMap& colors() const { return map_; }
    // The colour bar of the map's own ColorMap: each level shows the colour
    // the map gives the value at that level's middle (the centre of a
    // diverging map honoured, log-even on a log scale), with the entries of
    // missing, outside the data and, on a log scale, "<= 0".
    ColorBar colorBar() const;

    // The cells of `view` in an image of at most `pixels`; an empty size
    // asks for one pixel per cell of the window, over the cells' own edges.
    virtual CellImage fill(const ViewWindow& view, QSize pixels) const = 0;
    // The cell under a point, as its read-out tells it (outside the data,
    // off the map's log scale).
    virtual CellAt cellAt(double year, double depth) const = 0;
    // Some cells of the map lie outside the rows and columns a file holds.
    virtual bool hasOutside() const = 0;
    // The data the map shows.
    virtual std::shared_ptr<const ExploreData> data() const = 0;

protected:
    ColorMap map_;
};

// Where the image of one pixel per cell of `view` lies (the cells' own
// edges) and its size (CellImage::whole), without its pixels; an empty
// shape where no cell lies in the view.
CellImage WholeCellShape(const ExploreDataSet& cells, const ViewWindow& view);

// The maps of one data set and of "2 − 1" (on data set 1's cells). Both
// refer to data the caller keeps alive.
std::unique_ptr<MapSource> SetMapSource(std::shared_ptr<const ExploreData> data, int set);
std::unique_ptr<MapSource> DifferenceMapSource(std::shared_ptr<const ExploreData> data);

// The time the maps share when their time axes are linked: the span of all
// of them together.
ViewWindow SharedTime(const std::vector<std::unique_ptr<MapSource>>& sources);

}  // namespace pelorin
