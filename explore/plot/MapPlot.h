#pragma once

#include "explore/plot/ViewZoom.h"
#include "picture/FigureFile.h"

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QCPItemStraightLine;
class QCPAxisRect;
class QCPColorScale;
class QCPLayoutGrid;
class QCPTextElement;

namespace pelorin {

class CellImageItem;

// The cells of a view as an image: one pixel per cell (or per group of cells
// where more cells than pixels are shown), oldest year on the left, the top
// depth first, and the window in data coordinates the image covers.
//
// An image drawn on pixels picks, for each device pixel, the image pixel
// under its centre: `PixelSample` holds those picks, the device pixels
// drawn (`pixels`) and the image column of each of their columns (`xs`)
// and the image row of each of their rows (`ys`). An image may be filled
// at those picks alone: then `whole` is the size of the image it stands
// for, `image` holds xs.size() x ys.size() pixels and `sample` the picks it
// was filled for; such an image draws only where it is drawn as sampled.
struct PixelSample {
    QRect pixels;
    std::vector<int> xs, ys;
    bool operator==(const PixelSample&) const = default;
};
struct CellImage {
    QImage image;
    ViewWindow covers;
    QSize whole;  // empty: `image` is the whole image
    std::optional<PixelSample> sample;
};

// The colour bar beside a map: the colours from `low` to `high` in kLevels
// levels of equal height (of equal ratio with `log`), optional class bounds
// as ticks, the units as its label, and the colours that are no value's as
// entries of their own: missing, outside the data and, on a log scale, "<= 0".
struct ColorBar {
    static constexpr int kLevels = 1024;
    double low = 0.0, high = 1.0;
    bool log = false;
    std::vector<QRgb> ramp;           // one colour per level, low first
    std::vector<double> classBounds;  // ticks at these values when not empty
    QRgb missing = qRgb(160, 160, 160);
    std::optional<QRgb> outside;
    std::optional<QRgb> nonPositive;
    QString units;

    // The value in the middle of level i (0 .. kLevels - 1).
    double valueOfLevel(int i) const;
};

// Axis units chosen from the span shown: ka BP from 20,000 years on, m from
// 5,000 mm on, so the labels stay short and their ticks stay round numbers.
struct AxisUnits {
    double timeDivisor = 1.0;  // 1: years BP, 1000: ka BP
    double depthDivisor = 1.0; // 1: mm, 1000: m
};
AxisUnits ChooseAxisUnits(const ViewWindow& view);
QString TimeAxisLabel(const AxisUnits& units);
QString DepthAxisLabel(const AxisUnits& units);

// A number for a tick label: the shortest text that reads back to the value
// rounded to 12 significant digits, with a point whatever the locale.
QString TickText(double value);
// Ticks of an axis labelled in units of `divisor` (1000: ka or m), placed
// at round numbers of that unit, their labels as TickText gives them.
void SetScaledTicks(QCPAxis& axis, double divisor);

// One map in a QCustomPlot: its own axis rect (time along the bottom,
// oldest left; depth down the left side), a title above, a colour bar and
// its missing entry beside it. The plot draws whatever CellImage it is
// given; the caller fills images for the windows it shows.
class MapPlot {
public:
    // Adds the map to `plot` in layout row `row` (title in row 2*row, axes
    // and bar in 2*row+1). The first map takes the plot's default axis rect.
    MapPlot(QCustomPlot& plot, int row);

    void setTitle(const QString& title);
    void setColorBar(const ColorBar& bar);
    void setImage(CellImage image);
    void setView(const ViewWindow& view);
    // Two lines across the map through a year and a depth; none without.
    void setCrosshair(std::optional<std::pair<double, double>> yearDepth);
    bool hasCrosshair() const;
    ViewWindow view() const;

    QCPAxisRect* axisRect() const { return rect_; }
    QCPColorScale* colorScale() const { return scale_; }
    QCPColorScale* colourScale() const { return scale_; }  // former spelling
    // The swatches beside the bar: missing, outside the data, "<= 0" (the
    // last two shown only where the bar has them).
    QCPColorScale* missingSwatch() const { return missing_; }
    QCPColorScale* outsideSwatch() const { return outside_; }
    QCPColorScale* nonPositiveSwatch() const { return nonPositive_; }
    const CellImage& image() const;
    // Of an image standing for a whole one (CellImage::whole): the picks of
    // its last drawing on pixels, and whether a drawing found picks other
    // than those it was filled for (and drew nothing).
    std::optional<PixelSample> drawnSample() const;
    bool missedSample() const;

    // The year and depth a pixel of the plot widget (a pointer position)
    // stands for: the centre of the image pixel painted there, by the rule
    // the image was filled with (PixelCenter), so the cell read out is the
    // cell painted. Without an image, the axes' coordinates of the point.
    std::pair<double, double> pointAt(QPointF pixel) const;
    // Data coordinates under a pixel of the plot widget.
    double yearAt(double x) const;
    double depthAt(double y) const;
    double xOfYear(double year) const;
    double yOfDepth(double depth) const;

private:
    QCustomPlot& plot_;
    QCPAxisRect* rect_ = nullptr;
    QCPLayoutGrid* side_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QCPColorScale* scale_ = nullptr;
    QCPColorScale* missing_ = nullptr;
    QCPColorScale* outside_ = nullptr;
    QCPColorScale* nonPositive_ = nullptr;
    CellImageItem* cells_ = nullptr;
    QCPItemStraightLine* atYear_ = nullptr;
    QCPItemStraightLine* atDepth_ = nullptr;
};

enum class PlotFormat { Pdf, Svg, Png };

// Writes the plot as it stands at `size` logical pixels (PNG at `scale`
// device pixels per logical one) through a temporary file renamed on
// success; in PDF and SVG every cell image is embedded as it is, one pixel
// per pixel of the image. Throws PelorinError naming the file.
// `drawn`, when given, tells after the drawing whether it drew the plot as
// asked; the file is not written when it did not.
void ExportPlot(QCustomPlot& plot, const std::string& path, PlotFormat format, QSize size, int scale = 1,
                const FileMetadata& metadata = {}, const std::function<bool()>& drawn = {});
// Draws the plot on `device` as ExportPlot draws it in `format` at `size`
// logical pixels, `scale` device pixels to one; false when the painter
// cannot begin.
bool PaintPlot(QCustomPlot& plot, QPaintDevice& device, PlotFormat format, QSize size, int scale);

}  // namespace pelorin
