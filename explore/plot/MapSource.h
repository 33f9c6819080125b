#pragma once

#include "explore/plot/MapPlot.h"
#include "explore/plot/Readout.h"
#include "explore/plot/ViewZoom.h"

#include <QRgb>
#include <QSize>
#include <QString>

#include <utility>

namespace pelorin {

// How a map's cells are coloured. The names are those of the command line.
enum class ColourMapKind { Classes, Viridis, Cividis, Grey, Diverging };

struct ColourChoice {
    ColourMapKind kind = ColourMapKind::Viridis;
    double centre = 0.0;  // diverging only
    bool log = false;
    double low = 0.0, high = 1.0;  // the range the colours span
    QRgb missing = qRgb(160, 160, 160);
};

// What a map plot needs of a data set (or of the difference of two): its
// extent, its cells as an image for any window and the cell under a point.
// The model behind it keeps the values; a plot keeps only the image of the
// window it shows.
class MapSource {
public:
    virtual ~MapSource() = default;
    virtual QString title() const = 0;
    virtual QString units() const = 0;
    virtual ZoomLimits limits() const = 0;
    // The smallest and largest value present (positive only with `log`);
    // low > high when there is none.
    virtual std::pair<double, double> valueRange(bool log) const = 0;
    virtual void setColours(const ColourChoice& choice) = 0;
    virtual ColourBar colourBar() const = 0;
    // The cells of `view`; at most `pixels` wide and high, where an empty
    // size asks for one pixel per cell.
    virtual CellImage fill(const ViewWindow& view, QSize pixels) const = 0;
    virtual CellAt cellAt(double year, double depth) const = 0;
};

}  // namespace pelorin
