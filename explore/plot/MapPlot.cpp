#include "explore/plot/MapPlot.h"

#include "core/NumberText.h"
#include "explore/ExploreQueries.h"
#include "core/PelorinError.h"
#include "picture/DocumentPainter.h"
#include "picture/NewImage.h"

#include <qcustomplot.h>


#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace pelorin {

// Draws its image over the rectangle between its two corners, pixel for
// pixel scaled without smoothing, so each cell is a sharp block on screen and
// the image goes into a PDF or SVG as it is.
class CellImageItem : public QCPAbstractItem {
public:
    explicit CellImageItem(QCustomPlot* plot)
        : QCPAbstractItem(plot), topLeft(createPosition(QStringLiteral("topLeft"))),
          bottomRight(createPosition(QStringLiteral("bottomRight"))) {
        setSelectable(false);
        // An antialiased painter is shifted by half a pixel, which moves the
        // image a whole pixel off the axes (and off the read-out's cells).
        setAntialiased(false);
    }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

    void setImage(CellImage image) {
        image_ = std::move(image);
        drawnSample_.reset();
        missed_ = false;
        topLeft->setCoords(image_.covers.older, image_.covers.top);
        bottomRight->setCoords(image_.covers.younger, image_.covers.bottom);
    }
    const CellImage& image() const { return image_; }

    QCPItemPosition* const topLeft;
    QCPItemPosition* const bottomRight;

    std::optional<PixelSample> drawnSample() const { return drawnSample_; }
    bool missedSample() const { return missed_; }

protected:
    void draw(QCPPainter* painter) override {
        const bool sampled = !image_.whole.isEmpty();
        if (image_.image.isNull() && !sampled) return;
        const QRectF target = QRectF(topLeft->pixelPosition(), bottomRight->pixelPosition()).normalized();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Cell colours are data: never a lossy image in a PDF.
        painter->setRenderHint(QPainter::LosslessImageRendering, true);
        if (painter->modes().testFlag(QCPPainter::pmVectorized) || !drawAtShownSize(*painter, target)) {
            // A sampled image holds no whole image to scale.
            if (sampled)
                missed_ = true;
            else
                painter->drawImage(target, image_.image);
        }
        painter->restore();
    }

private:
    // On pixels (the screen, a PNG at any scale or device pixel ratio) the
    // image is drawn at the size it is shown, one image pixel per device
    // pixel, each taking the cell under its centre as the read-out finds it
    // (PixelCenter): the painter has nothing to scale, on no thread. False
    // where the painter turns or shears (then it draws the image itself).
    bool drawAtShownSize(QCPPainter& painter, const QRectF& target) const {
        const QTransform device = painter.deviceTransform();
        const QTransform world = painter.worldTransform();
        if (device.type() > QTransform::TxScale || world.type() > QTransform::TxScale) return false;
        // The device pixels a logical pixel spans apart from the world
        // transform (a device pixel ratio).
        const double ratio = world.m11() != 0 ? device.m11() / world.m11() : 0;
        if (!(ratio > 0) || std::fabs(device.m22() - ratio * world.m22()) > 1e-9 * ratio) return false;
        const QRectF shown = device.mapRect(target);
        // The device pixels whose centres lie in the target, within the clip.
        QRect pixels(QPoint(int(std::ceil(shown.left() - 0.5)), int(std::ceil(shown.top() - 0.5))),
                     QPoint(int(std::ceil(shown.right() - 0.5)) - 1, int(std::ceil(shown.bottom() - 0.5)) - 1));
        if (painter.hasClipping()) pixels &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
        if (pixels.isEmpty()) return true;
        const QImage& cells = image_.image;
        const bool sampled = !image_.whole.isEmpty();
        const int w = sampled ? image_.whole.width() : cells.width();
        const int h = sampled ? image_.whole.height() : cells.height();
        const auto index = [](double centre, double from, double extent, int n) {
            return std::clamp(int(std::floor((centre - from) * n / extent)), 0, n - 1);
        };
        // The image pixel under each device pixel's centre, column by column and row by row.
        const auto picks = [&] {
            PixelSample s{pixels, std::vector<int>(static_cast<std::size_t>(pixels.width())),
                          std::vector<int>(static_cast<std::size_t>(pixels.height()))};
            for (int x = 0; x < pixels.width(); ++x)
                s.xs[static_cast<std::size_t>(x)] = index(pixels.left() + x + 0.5, shown.left(), shown.width(), w);
            for (int y = 0; y < pixels.height(); ++y)
                s.ys[static_cast<std::size_t>(y)] = index(pixels.top() + y + 0.5, shown.top(), shown.height(), h);
            return s;
        };
        QImage drawn;
        if (sampled) {
            drawnSample_ = picks();
            // Without pixels the drawing only finds the picks.
            if (cells.isNull()) return true;
            if (!image_.sample || !(*image_.sample == *drawnSample_)) {
                missed_ = true;
                return true;
            }
            drawn = cells;  // filled at the picks of this drawing
        } else if (pixels.size() == cells.size() && std::fabs(shown.left() - pixels.left()) < 1e-6 &&
                   std::fabs(shown.top() - pixels.top()) < 1e-6 && std::fabs(shown.width() - w) < 1e-6 &&
                   std::fabs(shown.height() - h) < 1e-6 && cells.format() == QImage::Format_ARGB32_Premultiplied) {
            drawn = cells;  // filled at the size it is shown
        } else {
            drawn = NewImage(pixels.width(), pixels.height(), QImage::Format_ARGB32_Premultiplied);
            const QImage source = cells.format() == QImage::Format_ARGB32_Premultiplied ||
                                          cells.format() == QImage::Format_ARGB32 || cells.format() == QImage::Format_RGB32
                                      ? cells
                                      : cells.convertToFormat(QImage::Format_ARGB32);
            const PixelSample s = picks();
            for (int y = 0; y < pixels.height(); ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(s.ys[static_cast<std::size_t>(y)]));
                auto* to = reinterpret_cast<QRgb*>(drawn.scanLine(y));
                for (int x = 0; x < pixels.width(); ++x) to[x] = from[s.xs[static_cast<std::size_t>(x)]];
            }
        }
        painter.setWorldTransform(QTransform());
        painter.drawImage(QRectF(pixels.left() / ratio, pixels.top() / ratio, pixels.width() / ratio,
                                 pixels.height() / ratio),
                          drawn);
        return true;
    }

    CellImage image_;
    mutable std::optional<PixelSample> drawnSample_;  // found while drawing
    mutable bool missed_ = false;
};

namespace {

QString ShortNumber(double value) { return QString::fromStdString(ShortestText(value)); }

// An entry below the colour bar: a short bar of one colour over its name,
// written across so that names of several entries never run into each
// other, in the next row of the bar's column.
QCPColorScale* AddSwatch(QCustomPlot& plot, QCPLayoutGrid& side, const QString& label) {
    auto* swatch = new QCPColorScale(&plot);
    side.addElement(side.rowCount(), 0, swatch);
    swatch->setType(QCPAxis::atBottom);
    swatch->setBarWidth(10);
    // A name of several words takes a line each: the column is as narrow as
    // the colour bar.
    const QRect text = QFontMetrics(swatch->axis()->labelFont()).boundingRect(QRect(), Qt::TextDontClip, label);
    const int height = 14 + text.height();
    swatch->setMaximumSize(QWIDGETSIZE_MAX, height);
    swatch->setMinimumSize(text.width() + 4, height);
    swatch->setMargins(QMargins(0, 2, 0, 0));
    swatch->axis()->setLabelPadding(1);
    swatch->axis()->setTicks(false);
    swatch->axis()->setTickLabels(false);
    swatch->axis()->setLabel(label);
    swatch->setDataRange(QCPRange(0, 1));
    side.setRowStretchFactor(0, 10);
    for (int r = 1; r < side.rowCount(); ++r) side.setRowStretchFactor(r, 1);
    return swatch;
}

void SetSwatch(QCPColorScale& swatch, QRgb color) {
    QCPColorGradient one;
    one.clearColorStops();
    one.setColorStopAt(0, QColor::fromRgb(color));
    one.setColorStopAt(1, QColor::fromRgb(color));
    swatch.setGradient(one);
}

// Shows a swatch in the colour `color`, or takes it away without one.
void ShowSwatch(QCustomPlot& plot, QCPLayoutGrid& side, QCPColorScale*& swatch, const QString& label,
                std::optional<QRgb> color) {
    if (!color) {
        if (swatch) {
            side.remove(swatch);
            side.simplify();
            swatch = nullptr;
        }
        return;
    }
    if (!swatch) swatch = AddSwatch(plot, side, label);
    SetSwatch(*swatch, *color);
}

// A view window the axes can show: a window of one year or one depth gets a
// width around it, as the library keeps its old range for an empty one.
std::pair<double, double> AxisSpan(double a, double b) {
    if (a != b) return {std::min(a, b), std::max(a, b)};
    const double half = std::max(0.5, std::fabs(a) * 1e-6);
    return {a - half, a + half};
}

// Ticks in the unit the axis is labelled in: a tick step chosen on the
// scaled range is a round number there too.
class ScaledTicker : public QCPAxisTicker {
public:
    explicit ScaledTicker(double divisor) : divisor_(divisor) {}

protected:
    double getTickStep(const QCPRange& range) override {
        return QCPAxisTicker::getTickStep(QCPRange(range.lower / divisor_, range.upper / divisor_)) * divisor_;
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return TickText(tick / divisor_); }

private:
    double divisor_;
};

// Colour-bar ticks with a point in every locale.
class PlainTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return TickText(tick); }
};

class PlainLogTicker : public QCPAxisTickerLog {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return TickText(tick); }
};

}  // namespace

void SetScaledTicks(QCPAxis& axis, double divisor) {
    axis.setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(divisor)));
}

QString TickText(double value) {
    if (value == 0 || !std::isfinite(value)) return ShortNumber(value == 0 ? 0.0 : value);
    // Ticks are sums of steps: 0.30000000000000004 is shown as 0.3.
    const double magnitude = std::pow(10.0, 11 - std::floor(std::log10(std::fabs(value))));
    double rounded = std::round(value * magnitude) / magnitude;
    if (!std::isfinite(rounded)) rounded = value;
    return ShortNumber(rounded);
}

AxisUnits ChooseAxisUnits(const ViewWindow& view) {
    AxisUnits units;
    if (view.older - view.younger >= 20000) units.timeDivisor = 1000;
    if (view.bottom - view.top >= 5000) units.depthDivisor = 1000;
    return units;
}

QString TimeAxisLabel(const AxisUnits& units) {
    return units.timeDivisor == 1 ? QStringLiteral("years BP") : QStringLiteral("ka BP");
}

QString DepthAxisLabel(const AxisUnits& units) {
    return units.depthDivisor == 1 ? QStringLiteral("depth (mm)") : QStringLiteral("depth (m)");
}

MapPlot::MapPlot(QCustomPlot& plot, int row) : plot_(plot) {
    QCPLayoutGrid* layout = plot.plotLayout();
    if (row == 0 && plot.axisRectCount() > 0) {
        rect_ = plot.axisRect();
        layout->take(rect_);
        layout->simplify();
    } else {
        rect_ = new QCPAxisRect(&plot);
    }
    title_ = new QCPTextElement(&plot, QString(), QFont(plot.font().family(), plot.font().pointSize() + 1, QFont::Bold));
    layout->addElement(2 * row, 0, title_);
    layout->addElement(2 * row + 1, 0, rect_);

    side_ = new QCPLayoutGrid;
    layout->addElement(2 * row + 1, 1, side_);
    scale_ = new QCPColorScale(&plot);
    side_->addElement(0, 0, scale_);
    missing_ = AddSwatch(plot, *side_, QStringLiteral("missing"));
    scale_->axis()->setTicker(QSharedPointer<QCPAxisTicker>(new PlainTicker));

    rect_->axis(QCPAxis::atBottom)->setRangeReversed(true);
    rect_->axis(QCPAxis::atLeft)->setRangeReversed(true);
    for (QCPAxis* axis : {rect_->axis(QCPAxis::atBottom), rect_->axis(QCPAxis::atLeft)}) {
        axis->grid()->setVisible(false);
        axis->setTickLabelFont(plot.font());
    }
    // Maps share one margin so their time axes line up.
    auto* group = plot.property("pelorinMargins").value<QCPMarginGroup*>();
    if (!group) {
        group = new QCPMarginGroup(&plot);
        plot.setProperty("pelorinMargins", QVariant::fromValue(group));
    }
    rect_->setMarginGroup(QCP::msLeft | QCP::msRight, group);

    cells_ = new CellImageItem(&plot);
    cells_->setClipAxisRect(rect_);
    for (QCPItemPosition* p : {cells_->topLeft, cells_->bottomRight}) {
        p->setAxes(rect_->axis(QCPAxis::atBottom), rect_->axis(QCPAxis::atLeft));
        p->setAxisRect(rect_);
    }

    for (QCPItemStraightLine** line : {&atYear_, &atDepth_}) {
        *line = new QCPItemStraightLine(&plot);
        (*line)->setClipAxisRect(rect_);
        (*line)->setSelectable(false);
        // Magenta is in none of the colour maps.
        (*line)->setPen(QPen(QColor(255, 0, 255), 1.5));
        (*line)->setVisible(false);
        for (QCPItemPosition* p : {(*line)->point1, (*line)->point2}) {
            p->setAxes(rect_->axis(QCPAxis::atBottom), rect_->axis(QCPAxis::atLeft));
            p->setAxisRect(rect_);
        }
    }
}

void MapPlot::setCrosshair(std::optional<std::pair<double, double>> yearDepth) {
    atYear_->setVisible(yearDepth.has_value());
    atDepth_->setVisible(yearDepth.has_value());
    if (!yearDepth) return;
    const auto [year, depth] = *yearDepth;
    atYear_->point1->setCoords(year, 0);
    atYear_->point2->setCoords(year, 1);
    atDepth_->point1->setCoords(0, depth);
    atDepth_->point2->setCoords(1, depth);
}

bool MapPlot::hasCrosshair() const { return atYear_->visible(); }

void MapPlot::setTitle(const QString& title) { title_->setText(title); }

double ColorBar::valueOfLevel(int i) const {
    const double t = (i + 0.5) / kLevels;
    if (log && low > 0 && high > low) return low * std::pow(high / low, t);
    // Halves first, so a range wider than the largest double stays finite.
    return low + (high / 2 - low / 2) * 2 * t;
}

void MapPlot::setColorBar(const ColorBar& bar) {
    // One stop per level and as many levels as stops, each stop where the
    // library computes its level (i times 1 / (n - 1)), so the colour of
    // level i is stop i itself, not a blend of two.
    QCPColorGradient gradient;
    gradient.clearColorStops();
    const std::size_t n = bar.ramp.size();
    const double step = n > 1 ? 1.0 / double(n - 1) : 0.0;
    for (std::size_t i = 0; i < n; ++i) gradient.setColorStopAt(double(i) * step, QColor::fromRgb(bar.ramp[i]));
    gradient.setLevelCount(std::max<int>(static_cast<int>(n), 2));
    gradient.setColorInterpolation(QCPColorGradient::ciRGB);
    scale_->setGradient(gradient);
    scale_->setDataScaleType(bar.log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    scale_->setDataRange(QCPRange(bar.low, bar.high));
    if (!bar.classBounds.empty()) {
        auto ticker = QSharedPointer<QCPAxisTickerText>::create();
        for (double b : bar.classBounds) ticker->addTick(b, TickText(b));
        scale_->axis()->setTicker(ticker);
    } else if (bar.log) {
        scale_->axis()->setTicker(QSharedPointer<QCPAxisTicker>(new PlainLogTicker));
    } else {
        scale_->axis()->setTicker(QSharedPointer<QCPAxisTicker>(new PlainTicker));
    }
    scale_->axis()->setLabel(bar.units);

    SetSwatch(*missing_, bar.missing);
    ShowSwatch(plot_, *side_, outside_, QStringLiteral("outside\ndata"), bar.outside);
    ShowSwatch(plot_, *side_, nonPositive_, QStringLiteral("\u2264 0"), bar.nonPositive);
}

void MapPlot::setImage(CellImage image) { cells_->setImage(std::move(image)); }

const CellImage& MapPlot::image() const { return cells_->image(); }

std::optional<PixelSample> MapPlot::drawnSample() const { return cells_->drawnSample(); }

bool MapPlot::missedSample() const { return cells_->missedSample(); }

void MapPlot::setView(const ViewWindow& view) {
    const AxisUnits units = ChooseAxisUnits(view);
    QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    QCPAxis* y = rect_->axis(QCPAxis::atLeft);
    x->setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(units.timeDivisor)));
    y->setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(units.depthDivisor)));
    x->setLabel(TimeAxisLabel(units));
    y->setLabel(DepthAxisLabel(units));
    const auto [younger, older] = AxisSpan(view.younger, view.older);
    const auto [top, bottom] = AxisSpan(view.top, view.bottom);
    x->setRange(younger, older);
    y->setRange(top, bottom);
}

std::pair<double, double> MapPlot::pointAt(QPointF pixel) const {
    const CellImage& shown = image();
    if (shown.image.isNull()) return {yearAt(pixel.x()), depthAt(pixel.y())};
    const double left = xOfYear(shown.covers.older), right = xOfYear(shown.covers.younger);
    const double top = yOfDepth(shown.covers.top), bottom = yOfDepth(shown.covers.bottom);
    const int w = shown.image.width(), h = shown.image.height();
    // The image pixel whose area holds the centre of the screen pixel.
    const double ix = (pixel.x() + 0.5 - left) * w / (right - left);
    const double iy = (pixel.y() + 0.5 - top) * h / (bottom - top);
    return {PixelCenter(ix, w, shown.covers.older, shown.covers.younger),
            PixelCenter(iy, h, shown.covers.top, shown.covers.bottom)};
}

ViewWindow MapPlot::view() const {
    const QCPRange x = rect_->axis(QCPAxis::atBottom)->range();
    const QCPRange y = rect_->axis(QCPAxis::atLeft)->range();
    return {x.upper, x.lower, y.lower, y.upper};
}

double MapPlot::yearAt(double x) const { return rect_->axis(QCPAxis::atBottom)->pixelToCoord(x); }
double MapPlot::depthAt(double y) const { return rect_->axis(QCPAxis::atLeft)->pixelToCoord(y); }
double MapPlot::xOfYear(double year) const { return rect_->axis(QCPAxis::atBottom)->coordToPixel(year); }
double MapPlot::yOfDepth(double depth) const { return rect_->axis(QCPAxis::atLeft)->coordToPixel(depth); }

bool PaintPlot(QCustomPlot& plot, QPaintDevice& device, PlotFormat format, QSize size, int scale) {
    DocumentPainter<QCPPainter> painter(&device);
    if (!painter->isActive()) return false;
    if (format != PlotFormat::Png) {
        painter->setMode(QCPPainter::pmVectorized);
        painter->setMode(QCPPainter::pmNoCaching);
    }
    if (scale != 1) painter->scale(scale, scale);
    plot.toPainter(painter.get(), size.width(), size.height());
    painter->end();
    return true;
}

void ExportPlot(QCustomPlot& plot, const std::string& path, PlotFormat format, QSize size, int scale,
                const FileMetadata& metadata, const std::function<bool()>& drawn) {
    FileMetadata described = metadata;
    if (described.title.empty()) described.title = "Pelorin plot";
    const PaintDocument paint = [&plot, size, format, &drawn](QPaintDevice& device, int s) {
        return PaintPlot(plot, device, format, size, s) && (!drawn || drawn());
    };
    const DocumentFormat document = format == PlotFormat::Pdf   ? DocumentFormat::Pdf
                                    : format == PlotFormat::Svg ? DocumentFormat::Svg
                                                                : DocumentFormat::Png;
    WriteDocument(paint, size, path, document, scale, described, true, "The plot could not be saved");
}

}  // namespace pelorin
