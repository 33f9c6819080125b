#include "explore/plot/LinePlots.h"

#include "core/Constants.h"
#include "core/NumberText.h"
#include "core/Threads.h"
#include "explore/plot/MapPlot.h"
#include "explore/plot/Readout.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelorin {

namespace {

// The range of the values plotted with a little room at each end; 0 to 1
// without a value.
QCPRange PaddedRange(double low, double high) {
    if (low > high) return {0, 1};
    const double pad = low == high ? (low == 0 ? 1 : std::fabs(low) * 0.05) : (high - low) * 0.05;
    return {low - pad, high + pad};
}

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

double Plotted(double value) { return value == Missing || !std::isfinite(value) ? kGap : value; }

// Two families that stay apart for readers with a red-green weakness: blues
// for data set 1, oranges and browns for data set 2.
constexpr QRgb kSet1[] = {0xff1f4e9a, 0xff4a90d9, 0xff1b9e9e, 0xff6a51a3,
                          0xff2c7fb8, 0xff08306b, 0xff41ab5d, 0xff807dba};
constexpr QRgb kSet2[] = {0xffd95f02, 0xffe6a100, 0xffa6361b, 0xffc51b7d,
                          0xff8c510a, 0xfff46d43, 0xff7f2704, 0xffdd3497};
// Lines of up to this many points show each point as a dot.
constexpr std::size_t kDottedPoints = 150;
// A legend of more entries would cover the plot; the lines beyond are
// counted on its last entry.
constexpr std::size_t kMaxLegendEntries = 24;

constexpr QRgb kPoint1 = 0xff000080;
constexpr QRgb kPoint2 = 0xffc00000;

// Ticks of the value axis with a point in every locale.
class ValueTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override { return TickText(tick); }
};

}  // namespace

QRgb LineColor(int set, int slot) {
    if (slot < 0) return set == 2 ? kPoint2 : kPoint1;
    const int i = slot % kMaxPins;
    return set == 2 ? kSet2[i] : kSet1[i];
}

QString YearText(double year) { return QString::fromStdString(ShortestText(year)) + QStringLiteral(" BP"); }
QString DepthText(double depth) { return QString::fromStdString(ShortestText(depth)) + QStringLiteral(" mm"); }

QString ProfileTitle(double year, const std::vector<ClimateRecord>& climate) {
    QString title = QStringLiteral("Profile at ") + YearText(year);
    if (const auto period = ClimatePeriodAt(climate, year))
        title += QStringLiteral(" \u2013 ") + QString::fromStdString(*period);
    return title;
}

QString SeriesTitle(double depth) { return QStringLiteral("Series at ") + DepthText(depth); }

PlotLine ProfileLineOf(const ExploreDataSet& set, double year, const ViewWindow& window) {
    PlotLine line;
    for (const ProfileLine& p : ProfileOf(set, year, window)) {
        line.at.push_back((p.depth.top + p.depth.bottom) / 2);
        line.value.push_back(Plotted(p.value1));
    }
    return line;
}

PlotLine SeriesLineOf(const ExploreDataSet& set, double depth, const ViewWindow& window) {
    PlotLine line;
    for (const SeriesLine& s : SeriesOf(set, depth, window)) {
        line.at.push_back(s.year);
        line.value.push_back(Plotted(s.value1));
    }
    return line;
}

QString SetLabel(int set, int sets, const QString& place) {
    return sets > 1 ? QString::number(set) + QStringLiteral(": ") + place : place;
}

std::vector<PlotLine> PlaceLines(LineKind kind, std::span<const ExploreDataSet* const> sets,
                                 std::span<const ViewWindow> windows, double where, int slot) {
    const bool profile = kind == LineKind::Profile;
    const QString place = profile ? YearText(where) : DepthText(where);
    const int count = static_cast<int>(sets.size());
    std::vector<PlotLine> lines;
    for (int s = 1; s <= count; ++s) {
        const ExploreDataSet& set = *sets[static_cast<std::size_t>(s - 1)];
        const ViewWindow& window = windows[static_cast<std::size_t>(s - 1)];
        PlotLine line = profile ? ProfileLineOf(set, where, window) : SeriesLineOf(set, where, window);
        line.name = SetLabel(s, count, place);
        line.colour = LineColor(s, slot);
        line.heavy = slot < 0;
        line.dashed = slot >= 0 && s == 2;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::pair<double, double> SpanOf(LineKind kind, std::span<const ViewWindow> windows) {
    const ViewWindow& first = windows.front();
    if (kind == LineKind::Profile) {
        std::pair<double, double> span{first.top, first.bottom};
        for (const ViewWindow& w : windows) span = {std::min(span.first, w.top), std::max(span.second, w.bottom)};
        return span;
    }
    std::pair<double, double> span{first.older, first.younger};
    for (const ViewWindow& w : windows) span = {std::max(span.first, w.older), std::min(span.second, w.younger)};
    return span;
}

PlotLine MeanLineOf(std::span<const WindowStat> stats) {
    PlotLine line;
    for (const WindowStat& s : stats) {
        line.at.push_back((s.depth.top + s.depth.bottom) / 2);
        line.value.push_back(s.count > 0 ? Plotted(s.mean) : kGap);
    }
    return line;
}

namespace {

// The legend's white, and the band's shade of its line's colour, seen
// through over the plot's white background (the legend's white over white
// stays white).
constexpr int kLegendAlpha = 200;
constexpr int kBandAlpha = 60;

// `colour` at `alpha` laid over white, as one opaque colour. The painter
// spreads a translucent fill of many scan lines over a pool of threads and
// waits for them; where no thread can start it would wait for ever, an
// opaque fill it does alone. Over white the legend's colour comes out the
// same; the band then hides the grid lines behind it.
QColor OverWhite(QColor colour, int alpha) {
    const auto mix = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

}  // namespace

PlotBand EnvelopeOf(std::span<const WindowStat> stats) {
    PlotBand band;
    for (const WindowStat& s : stats) {
        band.at.push_back((s.depth.top + s.depth.bottom) / 2);
        band.low.push_back(s.count > 0 ? Plotted(s.min) : kGap);
        band.high.push_back(s.count > 0 ? Plotted(s.max) : kGap);
    }
    return band;
}

LinePlot::LinePlot(QCustomPlot& plot, LineKind kind) : plot_(plot), kind_(kind) {
    plot.plotLayout()->clear();
    rect_ = new QCPAxisRect(&plot);
    title_ = new QCPTextElement(&plot, QString(), QFont(plot.font().family(), plot.font().pointSize() + 1, QFont::Bold));
    plot.plotLayout()->addElement(0, 0, title_);
    plot.plotLayout()->addElement(1, 0, rect_);

    // The legend below the axes, never over a line; its entries run in as
    // many columns as the width holds.
    auto* legend = new QCPLegend;
    plot.plotLayout()->addElement(2, 0, legend);
    plot.plotLayout()->setRowStretchFactor(2, 0.0001);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setMargins(QMargins(4, 2, 4, 2));
    legend->setLayer(QStringLiteral("legend"));
    QFont small = plot.font();
    small.setPointSize(std::max(6, small.pointSize() - 1));
    legend->setFont(small);
    legend->setBrush(QColor(255, 255, 255, kLegendAlpha));
    legend->setVisible(false);
    plot.legend = legend;
    // setLines fills the legend in one pass: a graph added to it on its own
    // would look through every entry before it, and removing one lays out
    // the rest again.
    plot.setAutoAddPlottableToLegend(false);

    QCPAxis* time = rect_->axis(QCPAxis::atBottom);
    QCPAxis* depth = rect_->axis(QCPAxis::atLeft);
    QCPAxis* value = kind == LineKind::Profile ? time : depth;
    if (kind == LineKind::Profile) {
        // Depth down the left side, as on the maps.
        depth->setRangeReversed(true);
    } else {
        // Oldest on the left, as on the maps.
        time->setRangeReversed(true);
        time->setLabel(QStringLiteral("years BP"));
    }
    value->setTicker(QSharedPointer<QCPAxisTicker>(new ValueTicker));
    for (QCPAxis* axis : {time, depth}) axis->setTickLabelFont(plot.font());
}

void LinePlot::setTitle(const QString& title) { title_->setText(title); }

QString LinePlot::title() const { return title_->text(); }

void LinePlot::setUnits(const QString& units) {
    QCPAxis* value = rect_->axis(kind_ == LineKind::Profile ? QCPAxis::atBottom : QCPAxis::atLeft);
    value->setLabel(units.isEmpty() ? QStringLiteral("value") : QStringLiteral("value (") + units + u')');
}

void LinePlot::setLines(std::vector<PlotLine> lines, std::vector<PlotBand> bands) {
    // The entries go in one step, before their graphs.
    if (plot_.legend) plot_.legend->clear();
    plot_.clearGraphs();
    graphs_.clear();
    lines_ = std::move(lines);
    bands_ = std::move(bands);
    // Translucent fills only where the painter can share them out.
    const bool translucent = ThreadsCanStart();
    if (plot_.legend)
        plot_.legend->setBrush(translucent ? QColor(255, 255, 255, kLegendAlpha) : QColor(Qt::white));
    QCPAxis* key = rect_->axis(kind_ == LineKind::Profile ? QCPAxis::atLeft : QCPAxis::atBottom);
    QCPAxis* value = rect_->axis(kind_ == LineKind::Profile ? QCPAxis::atBottom : QCPAxis::atLeft);
    double low = std::numeric_limits<double>::infinity(), high = -low;
    double lowDepth = std::numeric_limits<double>::infinity(), highDepth = -lowDepth;
    auto widen = [&](const std::vector<double>& values, bool depths = false) {
        double& lo = depths ? lowDepth : low;
        double& hi = depths ? highDepth : high;
        for (double v : values)
            if (!std::isnan(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    };
    QCPAxis* depth = rect_->axis(kind_ == LineKind::Profile ? QCPAxis::atTop : QCPAxis::atRight);
    auto toGraph = [&](const std::vector<double>& at, const std::vector<double>& values, QCPAxis* on) {
        QCPGraph* g = plot_.addGraph(key, on);
        g->setData(QVector<double>(at.begin(), at.end()), QVector<double>(values.begin(), values.end()));
        return g;
    };

    for (const PlotBand& band : bands_) {
        QColor fill = QColor::fromRgb(band.colour);
        fill.setAlpha(kBandAlpha);
        QColor edge = fill.darker(110);
        if (!translucent) {
            fill = OverWhite(fill, kBandAlpha);
            edge = OverWhite(edge, kBandAlpha);
        }
        QCPGraph* lower = toGraph(band.at, band.low, value);
        QCPGraph* upper = toGraph(band.at, band.high, value);
        for (QCPGraph* g : {lower, upper}) g->setPen(QPen(edge, 0.8));
        upper->setBrush(fill);
        upper->setChannelFillGraph(lower);
        upper->setName(band.name);
        lower->removeFromLegend();
        widen(band.low);
        widen(band.high);
    }
    // The point's lines last, so they lie over the pins.
    std::vector<std::size_t> order(lines_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return !lines_[i].heavy; });
    graphs_.assign(lines_.size(), nullptr);
    for (std::size_t i : order) {
        const PlotLine& line = lines_[i];
        QCPAxis* on = line.depthAxis ? depth : value;
        QCPGraph* g = toGraph(line.at, line.value, on);
        QPen pen(QColor::fromRgb(line.colour), line.heavy ? 2.0 : 1.2, line.dashed ? Qt::DashLine : Qt::SolidLine);
        g->setPen(pen);
        const QCPScatterStyle dot(QCPScatterStyle::ssDisc, line.heavy ? 4 : 3);
        if (line.at.size() <= kDottedPoints) {
            g->setScatterStyle(dot);
        } else {
            // Too many points to dot each: a value between two gaps still
            // shows, as a dot of its own.
            std::vector<double> at, value;
            for (std::size_t k = 0; k < line.value.size(); ++k) {
                const bool before = k > 0 && !std::isnan(line.value[k - 1]);
                const bool after = k + 1 < line.value.size() && !std::isnan(line.value[k + 1]);
                if (!std::isnan(line.value[k]) && !before && !after) {
                    at.push_back(line.at[k]);
                    value.push_back(line.value[k]);
                }
            }
            if (!at.empty()) {
                QCPGraph* alone = toGraph(at, value, on);
                alone->setLineStyle(QCPGraph::lsNone);
                alone->setScatterStyle(dot);
                alone->setPen(pen);
            }
        }
        g->setName(line.name);
        graphs_[i] = g;
        widen(line.value, line.depthAxis);
    }
    // The bands, then the lines in the order they were given.
    if (QCPLegend* legend = plot_.legend) {
        std::vector<QCPGraph*> named;
        for (int i = 0; i < plot_.graphCount(); ++i) {
            QCPGraph* g = plot_.graph(i);
            if (!g->name().isEmpty() && g->channelFillGraph()) named.push_back(g);
        }
        for (QCPGraph* g : graphs_)
            if (!g->name().isEmpty()) named.push_back(g);
        const std::size_t shown = named.size() > kMaxLegendEntries ? kMaxLegendEntries - 1 : named.size();
        for (std::size_t i = 0; i < shown; ++i)
            legend->addElement(static_cast<int>(i), 0, new QCPPlottableLegendItem(legend, named[i]));
        if (shown < named.size()) {
            // An entry of no line: its graph holds no point and draws nothing.
            QCPGraph* more = plot_.addGraph(key, value);
            more->setPen(Qt::NoPen);
            more->setName(QStringLiteral("and %1 more lines").arg(named.size() - shown));
            legend->addElement(static_cast<int>(shown), 0, new QCPPlottableLegendItem(legend, more));
        }
        // As many columns as the width holds, and the pane at least as tall
        // as the plot it had and every entry: no pin is left out.
        int widest = 1, tallest = 1;
        for (int i = 0; i < legend->elementCount(); ++i) {
            const QCPLayoutElement* item = legend->elementAt(i);
            if (!item) continue;
            const QSize hint = item->minimumOuterSizeHint();
            widest = std::max(widest, hint.width());
            tallest = std::max(tallest, hint.height());
        }
        const int columns = std::max(1, (plot_.width() - 16) / (widest + legend->columnSpacing()));
        legend->setWrap(columns);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
        const int rows = (legend->itemCount() + columns - 1) / columns;
        if (baseHeight_ < 0) baseHeight_ = plot_.minimumHeight();
        plot_.setMinimumHeight(baseHeight_ + rows * (tallest + legend->rowSpacing()));
        legend->setVisible(legend->itemCount() > 0);
        // A grid without a column is as wide at most as its margins, and the
        // plot's one column would take that as its own limit: an empty
        // legend keeps one empty cell, which limits nothing.
        if (legend->itemCount() == 0) legend->expandTo(1, 1);
    }

    value->setRange(PaddedRange(low, high));
    // The second axis only while a line is drawn against it.
    const bool depths = std::any_of(lines_.begin(), lines_.end(), [](const PlotLine& l) { return l.depthAxis; });
    depth->setVisible(depths);
    if (depths) {
        depth->setRangeReversed(true);
        depth->setLabel(QStringLiteral("depth (mm)"));
        depth->setTickLabelFont(plot_.font());
        depth->setRange(PaddedRange(lowDepth, highDepth));
    }
}

void LinePlot::setSpan(double from, double to) {
    QCPAxis* key = rect_->axis(kind_ == LineKind::Profile ? QCPAxis::atLeft : QCPAxis::atBottom);
    const ViewWindow view{std::max(from, to), std::min(from, to), std::min(from, to), std::max(from, to)};
    const AxisUnits units = ChooseAxisUnits(view);
    if (kind_ == LineKind::Profile) {
        SetScaledTicks(*key, units.depthDivisor);
        key->setLabel(DepthAxisLabel(units));
    } else {
        SetScaledTicks(*key, units.timeDivisor);
        key->setLabel(TimeAxisLabel(units));
    }
    key->setRange(std::min(from, to), std::max(from, to));
}

std::optional<double> LinePlot::coordAt(const QPointF& pixel) const {
    if (!rect_->rect().contains(pixel.toPoint())) return std::nullopt;
    if (kind_ == LineKind::Profile) return rect_->axis(QCPAxis::atLeft)->pixelToCoord(pixel.y());
    return rect_->axis(QCPAxis::atBottom)->pixelToCoord(pixel.x());
}

double LinePlot::pixelOf(double coord) const {
    return rect_->axis(kind_ == LineKind::Profile ? QCPAxis::atLeft : QCPAxis::atBottom)->coordToPixel(coord);
}

double LinePlot::pixelOfValue(double value) const {
    return rect_->axis(kind_ == LineKind::Profile ? QCPAxis::atBottom : QCPAxis::atLeft)->coordToPixel(value);
}

}  // namespace pelorin
