/*
 * Turns the options of a run into finished plots held in a QCustomPlot that is never shown. The
 * constructor of ExploreFigure does all the drawing: lines and crossings go through one LinePlot,
 * while maps get a source, a window, colours and an image each, index by index. When a cell reader
 * is given, the maps are first laid out with empty shapes, and fillSampled then reads and colours
 * just the cells the picture picks. Writing comes last and relies on the size and scale used for
 * that layout.
 */
#include "cli/ExplorePlots.h"

#include "cli/DataQueries.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/Text.h"
#include "explore/AnalysisSettings.h"
#include "explore/ColorRanges.h"
#include "explore/plot/AnalysisPlots.h"
#include "explore/plot/MapSource.h"
#include "figure/Figure.h"
#include "picture/NewImage.h"

#include <qcustomplot.h>

#include <algorithm>

namespace pelorin {

namespace {

// What a title adds for the options that change the values shown.
QString Named(const RenderOptions& o) {
    if (!o.anomaly) return {};
    return QString::fromStdString(AnomalyTitle(YearPeriod{o.anomaly->first, o.anomaly->second}));
}
QString Smoothed(const RenderOptions& o) { return QString::fromStdString(RunningMeanTitle(o.runningMean)); }

}  // namespace

std::string ExplorePlotPath(const RenderOptions& o, const std::string& prefix, ExplorePlotKind kind) {
    const char* extension = ExplorePlotFormat(o) == PlotFormat::Pdf   ? ".pdf"
                            : ExplorePlotFormat(o) == PlotFormat::Svg ? ".svg"
                                                                      : ".png";
    const char* what = kind == ExplorePlotKind::Map          ? "map"
                       : kind == ExplorePlotKind::Difference ? "difference"
                       : kind == ExplorePlotKind::Profile    ? "profile"
                       : kind == ExplorePlotKind::Crossing   ? "crossing"
                       : kind == ExplorePlotKind::View       ? "view"
                                                             : "series";
    return PathInFolder(o.outDir, prefix + what + extension);
}

ColorSettings ColorSettingsOf(const RenderOptions& o) {
    ColorSettings s;
    // A colour map the user names wins; without one, anomalies, which run to both sides of 0, get
    // the diverging map, and the centre below falls back to 0.
    s.kind = o.colormap.value_or(o.anomaly ? ColorMapKind::Diverging : ColorMapKind::Viridis);
    s.log = o.logScale;
    s.shared = o.sharedRange;
    s.robust = o.robustRange;
    if (o.valueRange) s.range = ValueRange{o.valueRange->first, o.valueRange->second};
    s.center = o.center.value_or(0.0);
    return s;
}

PlotFormat ExplorePlotFormat(const RenderOptions& o) {
    if (o.figureFormat == FigureFormat::Pdf) return PlotFormat::Pdf;
    if (o.figureFormat == FigureFormat::Svg) return PlotFormat::Svg;
    return PlotFormat::Png;
}

bool SampledPlotsOnly(const RenderOptions& o) {
    // A run without plots answers false here, as the loop below would otherwise let an empty list
    // through.
    if (o.plots.empty() || ExplorePlotFormat(o) != PlotFormat::Png) return false;
    for (ExplorePlotKind kind : o.plots)
        if (kind != ExplorePlotKind::Map) return false;
    // Isolines, a robust range and anomalies need the values of the whole
    // window or data; a table or an export asks cells of its own.
    return o.isolines.empty() && !o.robustRange && !o.anomaly && o.exportFile.empty() && !HasDataQueries(o);
}

ExploreFigure::ExploreFigure(const RenderOptions& o, std::shared_ptr<const ExploreData> data, ExplorePlotKind kind,
                             const std::vector<ClimateRecord>& climate, const PlotCells* sampled)
    : data_(std::move(data)), plot_(std::make_unique<QCustomPlot>()) {
    // A new QCustomPlot comes with an axis rect of its own; the layout is emptied so that the
    // figure holds only what is added below.
    plot_->plotLayout()->clear();
    if (kind == ExplorePlotKind::Profile || kind == ExplorePlotKind::Series) {
        drawLines(o, kind, climate);
        // Must follow the drawing, which sets the default size of its kind and would overwrite the
        // user's.
        takeSize(o);
        return;
    }
    if (kind == ExplorePlotKind::Crossing) {
        drawCrossings(o);
        takeSize(o);
        return;
    }
    const bool view = kind == ExplorePlotKind::View;
    // The data sets come first in sources_ and the difference last. A view of two sets has sets =
    // 2 and three sources, with the difference at index 2; a difference figure has sets = 0 and
    // its one source at index 0.
    const int sets = kind == ExplorePlotKind::Map || view ? (data_->twoSets() ? 2 : 1) : 0;
    for (int i = 0; i < sets; ++i) sources_.push_back(SetMapSource(data_, i + 1));
    const bool withDifference = kind == ExplorePlotKind::Difference || (view && data_->twoSets());
    if (withDifference) sources_.push_back(DifferenceMapSource(data_));

    // Time is shared by the maps: the span of all sets, narrowed by the
    // time window; depth is each map's own, narrowed by the depth window.
    const ViewWindow time = SharedTime(sources_);
    // The isolines of the difference map run through the field "2 - 1".
    std::optional<ExploreDataSet> difference;
    // Computed once here, since every isoline value is traced through the same field.
    if (withDifference && !o.isolines.empty()) difference = DifferenceSet(*data_);
    std::vector<ViewWindow> views;
    for (const auto& source : sources_) {
        // The shared time replaces the source's own before the options narrow it, so that the
        // user's window cuts the common span and not the span of one set.
        ViewWindow view = source->limits().whole;
        view.older = time.older;
        view.younger = time.younger;
        views.push_back(NarrowedByOptions(o, view));
    }

    // The colours as the window sets them, from the options.
    const ColorSettings settings = ColorSettingsOf(o);
    if (sets > 0) {
        // Lies in the order of the first views, so first(cells.size()) pairs each set with its
        // window and leaves out that of the difference.
        std::vector<const ExploreDataSet*> cells{&data_->set1};
        if (data_->set2) cells.push_back(&*data_->set2);
        // A robust range is one of the values in the windows, which the
        // cells of the windows hold.
        const std::vector<ValueRange> ranges =
            sampled && !settings.robust ? MapRangesOf(settings, std::span(sampled->ranges).first(cells.size()))
                    : MapRanges(settings, cells, std::span<const ViewWindow>(views).first(cells.size()));
        for (int i = 0; i < sets; ++i) sources_[i]->setColors(SetColorMap(settings, ranges[i]));
    }
    // The difference: diverging about 0 over a range symmetric about it.
    if (withDifference) sources_.back()->setColors(DifferenceColorMap(DifferenceRange(settings, *data_)));

    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const ViewWindow& view = views[i];
        // What the plotting library cannot show is refused, not drawn on its
        // default axes.
        const std::string what = sources_.size() > 1 ? "data set " + std::to_string(i + 1) : std::string("the map");
        // Each pair runs from the smaller number to the larger: the younger year before the older,
        // the top before the bottom. The first problem found ends the construction, before this
        // map is added to the plot.
        for (const auto& problem :
             {UndrawableRange(sources_[i]->colors().range(), "The colour range of " + what),
              UndrawableRange({view.younger, view.older}, "The time window of " + what),
              UndrawableRange({view.top, view.bottom}, "The depth window of " + what)})
            if (problem) throw PelorinError(*problem, {}, 0, PelorinError::Kind::Refused);
        auto map = std::make_unique<MapPlot>(*plot_, static_cast<int>(i));
        map->setTitle(sources_[i]->title() + Named(o));
        map->setColorBar(sources_[i]->colorBar());
        // Sampled: the shape of the whole image now, its pixels once the
        // drawing has told which of them it takes.
        map->setImage(sampled && sampled->load ? WholeCellShape(i == 1 ? *data_->set2 : data_->set1, view)
                              : sources_[i]->fill(view, QSize()));
        map->setView(view);
        if (!o.isolines.empty()) {
            // An index at or past sets means the difference. That happens only when withDifference
            // holds, and the isolines are not empty here, so the optional has a value.
            const ExploreDataSet& set = static_cast<int>(i) >= sets ? *difference : i == 1 ? *data_->set2 : data_->set1;
            std::vector<IsolinePath> paths;
            for (double v : o.isolines)
                for (IsolinePath& p : Isolines(set, v, view)) paths.push_back(std::move(p));
            auto layer = std::make_unique<IsolineLayer>(*plot_, *map->axisRect());
            layer->setPaths(paths);
            // Either every map gets a layer or none does, so a layer has the same index here as
            // its map has in maps_.
            isolines_.push_back(std::move(layer));
        }
        maps_.push_back(std::move(map));
    }
    // One map is 560 high, and each further one adds 300: 860 for two, 1160 for three. The user's
    // size must be in place before fillSampled, because the pixels picked depend on the layout.
    size_ = QSize(1000, sources_.size() > 2 ? 1160 : sources_.size() > 1 ? 860 : 560);
    takeSize(o);
    if (sampled && sampled->load) fillSampled(o, *sampled);
}

// Works in two passes: the first collects what all maps need, so that the reader is called once
// for both files, and the second colours the images from the data it returns.
void ExploreFigure::fillSampled(const RenderOptions& o, const PlotCells& cells) {
    // A drawing on one pixel lays the plot out as the PNG's does and finds
    // the image pixels each map picks, without drawing them.
    QImage probe = NewImage(1, 1, QImage::Format_RGB32);
    // Size and scale must be those of the later export; another layout would pick other image
    // pixels than the ones filled here.
    if (!PaintPlot(*plot_, probe, PlotFormat::Png, size_, std::clamp(o.scale, 1, 8)))
        throw PelorinError("The figure could not be laid out", {}, 0, PelorinError::Kind::Io);
    std::array<CellRegion, 2> wanted;
    std::vector<std::optional<PixelSample>> samples;
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        samples.push_back(maps_[i]->drawnSample());
        const CellImage& shape = maps_[i]->image();
        // A map without a sample asks for no cells and keeps its region as default constructed.
        // Its empty entry is already in samples, so the indices still match those of maps_.
        if (!samples.back() || i >= wanted.size()) continue;
        wanted[i] = CellsOfPixels(i == 1 ? *data_->set2 : data_->set1, shape.covers, shape.whole.width(),
                                  shape.whole.height(), samples.back()->xs, samples.back()->ys);
    }
    // The regions above were worked out on the coordinates the figure was given; from here on
    // data_ holds the cells read for them, which the colouring below looks up.
    data_ = std::make_shared<const ExploreData>(cells.load(wanted[0], wanted[1]));
    for (std::size_t i = 0; i < maps_.size(); ++i) {
        if (!samples[i]) continue;
        // A copy, so that covers and whole still describe the full image while the pixels shrink
        // to the picked ones. With 900 columns and 400 rows picked out of a whole of 5000 by 2000,
        // the new image is 900 by 400.
        CellImage image = maps_[i]->image();
        const PixelSample& sample = *samples[i];
        const int w = static_cast<int>(sample.xs.size()), h = static_cast<int>(sample.ys.size());
        image.image = NewImage(w, h, QImage::Format_ARGB32_Premultiplied);
        // New image memory may hold anything, so a pixel the filling does not touch stays clear.
        image.image.fill(Qt::transparent);
        // Rows of 32-bit pixels have no padding in a QImage, so the image is one run of w * h
        // pixels. The cast comes before the product, which could exceed an int.
        FillImagePixels(i == 1 ? *data_->set2 : data_->set1, sources_[i]->colors(), image.covers, image.whole.width(),
                        image.whole.height(), sample.xs, sample.ys,
                        std::span<Argb>(reinterpret_cast<Argb*>(image.image.bits()), static_cast<std::size_t>(w) * h));
        // Kept with the image because its columns and rows are no longer evenly spaced cells: the
        // sample tells which pixel of the whole each one stands for.
        image.sample = sample;
        maps_[i]->setImage(std::move(image));
    }
}

void ExploreFigure::takeSize(const RenderOptions& o) {
    if (o.plotSize) size_ = QSize(o.plotSize->first, o.plotSize->second);
}

void ExploreFigure::drawLines(const RenderOptions& o, ExplorePlotKind kind, const std::vector<ClimateRecord>& climate) {
    const bool profile = kind == ExplorePlotKind::Profile;
    const LineKind lineKind = profile ? LineKind::Profile : LineKind::Series;
    lines_ = std::make_unique<LinePlot>(*plot_, lineKind);
    lines_->setUnits(QString::fromStdString(data_->set1.units()));
    std::vector<const ExploreDataSet*> sets{&data_->set1};
    if (data_->set2) sets.push_back(&*data_->set2);
    std::vector<ViewWindow> windows;
    // Each set keeps its own window, at the same index as in sets; the span of the axis is taken
    // over all of them further down.
    for (const ExploreDataSet* set : sets) windows.push_back(NarrowedByOptions(o, WholeWindow(*set)));
    // The first profile or series in the colours of the window's point, the
    // others in those of its pins.
    const std::vector<double>& where = profile ? o.profileYears : o.seriesDepths;
    std::vector<PlotLine> lines;
    // A running mean smooths each series over the data's whole time, then
    // the window's years are kept.
    for (std::size_t i = 0; i < where.size(); ++i) {
        // The first place gets slot -1 and the next ones 0, 1 and so on, so the first is told
        // apart from the pins.
        const int slot = static_cast<int>(i) - 1;
        for (PlotLine& line : profile ? PlaceLines(lineKind, sets, windows, where[i], slot)
                                      : SeriesPlaceLines(sets, windows, where[i], slot, o.runningMean))
            lines.push_back(std::move(line));
    }
    lines_->setLines(std::move(lines));
    const auto [from, to] = SpanOf(lineKind, windows);
    lines_->setSpan(from, to);
    if (profile) {
        // Only a single year can be named in the title; several profiles share a general one. The
        // running mean is not mentioned, as it is applied to series alone.
        lines_->setTitle((where.size() == 1 ? ProfileTitle(where.front(), climate) : QStringLiteral("Depth profiles")) +
                         Named(o));
        size_ = QSize(600, 800);
    } else {
        lines_->setTitle((where.size() == 1 ? SeriesTitle(where.front()) : QStringLiteral("Time series")) + Named(o) +
                         Smoothed(o));
        size_ = QSize(1000, 500);
    }
}

void ExploreFigure::drawCrossings(const RenderOptions& o) {
    lines_ = std::make_unique<LinePlot>(*plot_, LineKind::Series);
    const int sets = data_->twoSets() ? 2 : 1;
    std::vector<PlotLine> lines;
    // The lines of all values end up in one plot, with the slots counted from -1 as for profiles
    // and series.
    for (std::size_t i = 0; i < o.crossingValues.size(); ++i)
        for (PlotLine& line : CrossingPlotLines(CrossingsOfOptions(o, *data_, o.crossingValues[i]), sets,
                                                o.crossingValues[i], static_cast<int>(i) - 1))
            lines.push_back(std::move(line));
    lines_->setLines(std::move(lines));
    ShowDepthsDown(*lines_);
    const ViewWindow window = QueryWindow(o, *data_);
    // Taken from the query window and not from the lines, so the axis covers the years asked for
    // even where no crossing is found.
    lines_->setSpan(window.older, window.younger);
    const QString title = o.crossingValues.size() == 1
                              ? QStringLiteral("Crossing depths of ") + QString::fromStdString(ShortestText(o.crossingValues[0]))
                              : QStringLiteral("Crossing depths");
    lines_->setTitle(title + Named(o) + Smoothed(o));
    size_ = QSize(1000, 500);
}

// Gives null past the last layer, which covers figures drawn without isolines; the index must not
// be negative.
const IsolineLayer* ExploreFigure::isolines(int map) const {
    return map < static_cast<int>(isolines_.size()) ? isolines_[static_cast<std::size_t>(map)].get() : nullptr;
}

// Defined here because the header only declares QCustomPlot and MapSource, and the unique_ptrs
// need the full types to delete them. Members go in reverse order, so the lines, isolines and maps
// are gone before the plot they were drawn on.
ExploreFigure::~ExploreFigure() = default;

void ExploreFigure::write(const std::string& path, PlotFormat format, int scale, const FileMetadata& metadata) {
    // A map filled for one drawing draws in no other: the file is not written.
    ExportPlot(*plot_, path, format, size_, scale, metadata, [this] {
        // With no maps the test is true, so figures of lines pass it.
        return std::none_of(maps_.begin(), maps_.end(), [](const auto& map) { return map->missedSample(); });
    });
}

// The index is not checked: it must name a map of this figure, and a figure of lines has none.
QPointF ExploreFigure::pixelOf(int map, double year, double depth) const {
    return {maps_[map]->xOfYear(year), maps_[map]->yOfDepth(depth)};
}

}  // namespace pelorin
