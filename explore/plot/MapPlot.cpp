#include "explore/plot/MapPlot.h"

#include "core/PelorinError.h"
#include "picture/DocumentPainter.h"

#include <qcustomplot.h>


#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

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
    }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

    void setImage(CellImage image) {
        image_ = std::move(image);
        topLeft->setCoords(image_.covers.older, image_.covers.top);
        bottomRight->setCoords(image_.covers.younger, image_.covers.bottom);
    }
    const CellImage& image() const { return image_; }

    QCPItemPosition* const topLeft;
    QCPItemPosition* const bottomRight;

protected:
    void draw(QCPPainter* painter) override {
        if (image_.image.isNull()) return;
        const QRectF target = QRectF(topLeft->pixelPosition(), bottomRight->pixelPosition()).normalized();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Cell colours are data: never a lossy image in a PDF.
        painter->setRenderHint(QPainter::LosslessImageRendering, true);
        painter->drawImage(target, image_.image);
        painter->restore();
    }

private:
    CellImage image_;
};

namespace {

QString ShortNumber(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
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

    auto* side = new QCPLayoutGrid;
    layout->addElement(2 * row + 1, 1, side);
    scale_ = new QCPColorScale(&plot);
    side->addElement(0, 0, scale_);
    missing_ = new QCPColorScale(&plot);
    side->addElement(1, 0, missing_);
    missing_->setMaximumSize(QWIDGETSIZE_MAX, 48);
    missing_->setMinimumSize(0, 48);
    missing_->setMargins(QMargins(0, 0, 0, 0));
    missing_->axis()->setTicks(false);
    missing_->axis()->setTickLabels(false);
    missing_->axis()->setLabel(QStringLiteral("missing"));
    missing_->setDataRange(QCPRange(0, 1));
    side->setRowStretchFactor(0, 10);
    side->setRowStretchFactor(1, 1);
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

void MapPlot::setColourBar(const ColourBar& bar) {
    QCPColorGradient gradient;
    gradient.clearColorStops();
    const std::size_t n = bar.ramp.size();
    for (std::size_t i = 0; i < n; ++i)
        gradient.setColorStopAt(n == 1 ? 0.0 : double(i) / double(n - 1), QColor::fromRgb(bar.ramp[i]));
    gradient.setLevelCount(std::clamp<int>(static_cast<int>(n), 2, 350));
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

    QCPColorGradient missing;
    missing.clearColorStops();
    missing.setColorStopAt(0, QColor::fromRgb(bar.missing));
    missing.setColorStopAt(1, QColor::fromRgb(bar.missing));
    missing_->setGradient(missing);
}

void MapPlot::setImage(CellImage image) { cells_->setImage(std::move(image)); }

const CellImage& MapPlot::image() const { return cells_->image(); }

void MapPlot::setView(const ViewWindow& view) {
    const AxisUnits units = ChooseAxisUnits(view);
    QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    QCPAxis* y = rect_->axis(QCPAxis::atLeft);
    x->setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(units.timeDivisor)));
    y->setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(units.depthDivisor)));
    x->setLabel(TimeAxisLabel(units));
    y->setLabel(DepthAxisLabel(units));
    x->setRange(view.younger, view.older);
    y->setRange(view.top, view.bottom);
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

void ExportPlot(QCustomPlot& plot, const std::string& path, PlotFormat format, QSize size, int scale,
                const FileMetadata& metadata) {
    FileMetadata described = metadata;
    if (described.title.empty()) described.title = "Pelorin plot";
    const int w = size.width(), h = size.height();
    const PaintDocument paint = [&plot, w, h, format](QPaintDevice& device, int s) {
        DocumentPainter<QCPPainter> painter(&device);
        if (!painter->isActive()) return false;
        if (format != PlotFormat::Png) {
            painter->setMode(QCPPainter::pmVectorized);
            painter->setMode(QCPPainter::pmNoCaching);
        }
        if (s != 1) painter->scale(s, s);
        plot.toPainter(painter.get(), w, h);
        painter->end();
        return true;
    };
    const DocumentFormat document = format == PlotFormat::Pdf   ? DocumentFormat::Pdf
                                    : format == PlotFormat::Svg ? DocumentFormat::Svg
                                                                : DocumentFormat::Png;
    WriteDocument(paint, size, path, document, scale, described, true, "The plot could not be saved");
}

}  // namespace pelorin
