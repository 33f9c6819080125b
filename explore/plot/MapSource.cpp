/*
 * Turns loaded data sets into what a map draws: images of cells, zoom limits, a colour bar and the
 * cell under a point. Both source classes send their painting through FillOf, which settles window
 * and size and then hands a raw pixel buffer to the caller's function. Point lookups start in
 * CellOf, after which each class adds what depends on its colour map or on the second data set.
 * Images and bar read the colour map held at the time of the call, so setColors comes first.
 */
#include "explore/plot/MapSource.h"

#include "core/NumberText.h"
#include "explore/ColorRanges.h"
#include "picture/NewImage.h"
#include "picture/QtText.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pelorin {

ColorBar MapSource::colorBar() const {
    ColorBar bar;
    const ValueRange r = DrawableRange(map_.range(), map_.onLogScale());
    // The ends and the log flag must be set before the ramp is filled below, since valueOfLevel
    // works out each level's value from them.
    bar.low = r.min;
    bar.high = r.max;
    bar.log = map_.onLogScale();
    bar.missing = map_.missingColor();
    // An entry left unset here has no swatch beside the bar.
    if (hasOutside()) bar.outside = map_.outsideColor();
    if (bar.log) bar.nonPositive = map_.nonPositiveColor();
    bar.units = units();
    // The map's own colours, level by level, at each level's middle value:
    // a diverging map's centre, the class bounds and the log scale come out
    // as the map paints them.
    bar.ramp.reserve(ColorBar::kLevels);
    for (int i = 0; i < ColorBar::kLevels; ++i) bar.ramp.push_back(map_.colorOfNumber(bar.valueOfLevel(i)));
    return bar;
}

namespace {

}  // namespace

// Time runs across and depth down, so rows give the width and columns the height: 4 rows by 3
// columns make a 4 x 3 image. Rows are stored oldest first, hence the first row supplies the older
// edge and the last one the younger.
CellImage WholeCellShape(const ExploreDataSet& cells, const ViewWindow& view) {
    CellImage out;
    const IndexRange rows = RowsIn(cells, view.older, view.younger);
    const IndexRange cols = ColsIn(cells, view.top, view.bottom);
    // The default QSize counts as empty, which is how FillOf recognises that no cell lies in the
    // view.
    if (rows.count <= 0 || cols.count <= 0) return out;
    out.covers.older = cells.yearSpanOf(rows.first).older;
    out.covers.younger = cells.yearSpanOf(rows.first + rows.count - 1).younger;
    out.covers.top = cells.depthOf(cols.first).top;
    out.covers.bottom = cells.depthOf(cols.first + cols.count - 1).bottom;
    out.whole = QSize(static_cast<int>(rows.count), static_cast<int>(cols.count));
    return out;
}

namespace {

// Calls `paint` once, before returning, with the window, the width, the height and the pixels to
// write. With a size given, the window stays exactly `view`; with an empty one, both window and
// size come from the cells. The result has a null image when no cell lies in the view.
CellImage FillOf(const ExploreDataSet& cells, const ViewWindow& view, QSize pixels,
                 const std::function<void(const ViewWindow&, int, int, std::span<Argb>)>& paint) {
    CellImage out;
    ViewWindow covers = view;
    int w = pixels.width(), h = pixels.height();
    if (pixels.isEmpty()) {
        const CellImage shape = WholeCellShape(cells, view);
        if (shape.whole.isEmpty()) return out;
        covers = shape.covers;
        w = shape.whole.width();
        h = shape.whole.height();
    }
    // Every cell colour is opaque, so premultiplied pixels are the ARGB
    // values unchanged; in the format the painter blends from, the image is
    // drawn without a conversion, which Qt would spread over pool threads
    // and which waits for ever where no thread can be started.
    QImage image = NewImage(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so whatever `paint` leaves unwritten must already be
    // transparent.
    image.fill(Qt::transparent);
    // QImage rows may be padded; ARGB32 rows of width w are not.
    paint(covers, w, h, std::span<Argb>(reinterpret_cast<Argb*>(image.bits()), static_cast<std::size_t>(w) * h));
    // `whole` and `sample` stay unset, which marks the image as complete rather than filled at
    // picks.
    out.image = std::move(image);
    out.covers = covers;
    return out;
}

ZoomLimits LimitsOf(const ExploreDataSet& set) {
    ZoomLimits l;
    const YearSpan t = set.timeExtent();
    const DepthSpan d = set.depthExtent();
    l.whole = ViewWindow{t.older, t.younger, d.top, d.bottom};
    // Full zoom shows one cell across and down.
    double step = 1.0;
    // The mean distance between neighbouring rows: years 4, 3, 2, 1 give |4 - 1| / 3 = 1. A single
    // row has no neighbour and keeps the step of 1.
    if (set.rows() > 1) step = std::fabs(set.yearOf(0) - set.yearOf(set.rows() - 1)) / double(set.rows() - 1);
    // Likewise a mean, so columns of uneven depth share one limit: 0 to 300 mm in 3 columns gives
    // 100 mm.
    double colSize = set.cols() > 0 ? (d.bottom - d.top) / double(set.cols()) : 1.0;
    l.minYears = std::min(t.older - t.younger, step);
    l.minDepth = std::min(d.bottom - d.top, colSize);
    // Written as a negation so that NaN, as well as zero or a negative span, falls back to 1.
    if (!(l.minYears > 0)) l.minYears = 1;
    if (!(l.minDepth > 0)) l.minDepth = 1;
    return l;
}

// `which` is only recorded, for the read-out to name the set. A point off the grid returns with
// `inside` false and the other fields at their defaults. `offLogScale` is left to the caller,
// because it depends on a colour map.
CellAt CellOf(const ExploreDataSet& set, int which, double year, double depth) {
    CellAt c;
    c.set = which;
    const auto row = set.rowOfYear(year);
    const auto col = set.colOfDepth(depth);
    if (!row || !col) return c;
    c.inside = true;
    // Year, depths and units are filled in for such a cell too, so the read-out can still say
    // where it lies; test this flag before using the value.
    c.outsideData = !set.holds(*row, *col);
    c.year = set.yearOf(*row);
    c.top = set.depthOf(*col).top;
    c.bottom = set.depthOf(*col).bottom;
    c.value = set.at(*row, *col);
    c.units = set.units();
    return c;
}

// Shows one data set on its own grid. It shares ownership of the data, so the references cells()
// returns stay valid as long as the source does.
class SetSource : public MapSource {
public:
    SetSource(std::shared_ptr<const ExploreData> data, int set) : data_(std::move(data)), set_(set) {}

    QString title() const override { return DisplayFileName(cells().fileName()); }
    QString units() const override { return QString::fromStdString(cells().units()); }
    ZoomLimits limits() const override { return LimitsOf(cells()); }
    std::optional<ValueRange> valueRange(bool log) const override { return ValueRangeOf(cells(), log); }
    CellImage fill(const ViewWindow& view, QSize pixels) const override {
        return FillOf(cells(), view, pixels, [&](const ViewWindow& w, int width, int height, std::span<Argb> out) {
            FillImage(cells(), map_, w, width, height, out, 0);
        });
    }
    CellAt cellAt(double year, double depth) const override {
        CellAt c = CellOf(cells(), set_, year, depth);
        // Only a cell the file holds can be off the scale. The missing value is not excluded here;
        // ValueText tests for it before it looks at this flag.
        c.offLogScale = c.inside && !c.outsideData && map_.offLogScale(c.value);
        return c;
    }
    bool hasOutside() const override { return !cells().holdsEvery(); }
    std::shared_ptr<const ExploreData> data() const override { return data_; }

private:
    // Set number 2 requires `set2` to be present; any other number selects the first set.
    const ExploreDataSet& cells() const { return set_ == 2 ? *data_->set2 : data_->set1; }
    std::shared_ptr<const ExploreData> data_;
    int set_;
};

// Shows the second set minus the first on the first set's grid: limits, units and image shape come
// from set 1, and set 2 is looked up cell by cell.
class DifferenceSource : public MapSource {
public:
    explicit DifferenceSource(std::shared_ptr<const ExploreData> data) : data_(std::move(data)) {}

    QString title() const override { return QStringLiteral("2 \u2212 1"); }
    QString units() const override { return QString::fromStdString(data_->set1.units()); }
    ZoomLimits limits() const override { return LimitsOf(data_->set1); }
    // The log flag has no effect here: the extent is the same for either scale.
    std::optional<ValueRange> valueRange(bool) const override { return DifferenceExtent(*data_); }
    CellImage fill(const ViewWindow& view, QSize pixels) const override {
        return FillOf(data_->set1, view, pixels, [&](const ViewWindow& w, int width, int height, std::span<Argb> out) {
            FillDifferenceImage(*data_, map_, w, width, height, out, 0);
        });
    }
    CellAt cellAt(double year, double depth) const override {
        CellAt c = CellOf(data_->set1, 1, year, depth);
        if (!c.inside || c.outsideData || !data_->set2) return c;
        // CellOf has already found both indices for this point, otherwise `inside` would be false,
        // so they can be dereferenced.
        const auto row = data_->set1.rowOfYear(year);
        const auto col = data_->set1.colOfDepth(depth);
        // Outside data set 2 where set 1's cell has no partner it holds.
        const DepthSpan& d1 = data_->set1.depthOf(*col);
        const auto row2 = data_->set2->rowOfYear(data_->set1.yearOf(*row));
        // Looks up the middle of set 1's interval rather than the pointer's depth, so every point
        // in one cell gets the same partner: 100 to 300 mm is looked up at 200 mm.
        const auto col2 = data_->set2->colOfDepth(d1.top + (d1.bottom - d1.top) / 2);
        if (!row2 || !col2 || !data_->set2->holds(*row2, *col2)) {
            // `value` still holds set 1's number at this point, so readers must go by the flag.
            c.outsideData = true;
            c.set = 2;
            return c;
        }
        const double v1 = data_->set1.at(*row, *col), v2 = data_->set2->at(*row2, *col2);
        // The difference as its inputs' texts give it, without binary noise.
        c.value = Difference(v1, v2) ? RoundedDifference(v1, v2) : Missing;
        return c;
    }
    bool hasOutside() const override {
        return !data_->set1.holdsEvery() || (data_->set2 && !data_->set2->holdsEvery());
    }
    std::shared_ptr<const ExploreData> data() const override { return data_; }

private:
    std::shared_ptr<const ExploreData> data_;
};

}  // namespace

std::unique_ptr<MapSource> SetMapSource(std::shared_ptr<const ExploreData> data, int set) {
    return std::make_unique<SetSource>(std::move(data), set);
}

std::unique_ptr<MapSource> DifferenceMapSource(std::shared_ptr<const ExploreData> data) {
    return std::make_unique<DifferenceSource>(std::move(data));
}

// Needs at least one source, since front() of an empty vector is undefined. Spans of 4 to 1 and 3
// to 0 years BP combine to 4 to 0. Top and bottom remain those of the first source and are not
// merged.
ViewWindow SharedTime(const std::vector<std::unique_ptr<MapSource>>& sources) {
    ViewWindow time = sources.front()->limits().whole;
    for (const auto& s : sources) {
        const ViewWindow w = s->limits().whole;
        time.older = std::max(time.older, w.older);
        time.younger = std::min(time.younger, w.younger);
    }
    return time;
}

}  // namespace pelorin
