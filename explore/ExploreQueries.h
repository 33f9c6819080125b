#pragma once

#include "explore/ColorMap.h"
#include "explore/ExploreModel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// A window of the data, as a zoom shows it and as --time-window and
// --depth-window give it: years BP from `older` down to `younger`, depth from
// `top` to `bottom` mm, both ends included.
struct ViewWindow {
    double older = 0.0;
    double younger = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    bool operator==(const ViewWindow&) const = default;
};

// The whole data: set 1's time and depth extent (both data sets share the
// rows of the scan; data set 1's columns are the graphs' depth axis).
ViewWindow WholeWindow(const ExploreDataSet& set);
// The rows whose year lies in older..younger (first, count), and the columns
// whose span meets top..bottom (a column the window only touches at its
// bottom edge is left out).
struct IndexRange {
    std::int64_t first = 0;
    std::int64_t count = 0;
    bool operator==(const IndexRange&) const = default;
};
IndexRange RowsIn(const ExploreDataSet& set, double older, double younger);
IndexRange ColsIn(const ExploreDataSet& set, double top, double bottom);

// difference = value2 - value1; nothing when either is missing. A difference
// may itself be -999 (1000 against 1), so it is never told apart by value.
std::optional<double> Difference(double value1, double value2);

// The row and the column of data set 2 under data set 1's row `row1` (its
// year) and column `col1` (its middle depth); -1 where set 2 has none.
std::int64_t Set2Row(const ExploreData& data, std::int64_t row1);
std::int64_t Set2Col(const ExploreData& data, std::int64_t col1);

// The value of data set 2 at data set 1's cell (row, col): the cell of set 2
// that holds that row's year and the column's middle depth; Missing where
// set 2 has none.
double ValueOfSet2At(const ExploreData& data, std::int64_t row, std::int64_t col);

// --value YEAR,DEPTH: the cell of data set 1 that holds the point and the
// values there. Throws PelorinError naming the point when it lies outside the
// data's time or depth extent or outside `window` when one is given (kind
// Refused: the question was wrong, not the file).
struct PointValue {
    double year = 0.0;  // the row's year
    DepthSpan depth;    // the column's span
    double value1 = Missing;
    double value2 = Missing;  // Missing also with one data set
};
PointValue ValueAt(const ExploreData& data, double year, double depth,
                   const std::optional<ViewWindow>& window = std::nullopt);

// --profile YEAR: one line per column of the depth window, top first.
struct ProfileLine {
    DepthSpan depth;
    double value1 = Missing;
    double value2 = Missing;
};
std::vector<ProfileLine> ProfileAt(const ExploreData& data, double year, const ViewWindow& window);

// --series DEPTH: one line per row whose year lies in the time window, oldest first.
struct SeriesLine {
    double year = 0.0;
    double value1 = Missing;
    double value2 = Missing;
};
std::vector<SeriesLine> SeriesAt(const ExploreData& data, double depth, const ViewWindow& window);

// One set's profile at a year and series at a depth, for a view that plots
// each data set on its own coordinates. Empty outside the data.
std::vector<ProfileLine> ProfileOf(const ExploreDataSet& set, double year, const ViewWindow& window);
std::vector<SeriesLine> SeriesOf(const ExploreDataSet& set, double depth, const ViewWindow& window);

// Mean, minimum and maximum of each column of the depth window over the rows
// of the time window, missing cells left out; count 0 (and the three Missing)
// where the column has no value there.
struct WindowStat {
    DepthSpan depth;
    std::int64_t count = 0;
    double mean = Missing;
    double min = Missing;
    double max = Missing;
};
std::vector<WindowStat> WindowStatistics(const ExploreDataSet& set, const ViewWindow& window);

// The same statistics for a view that asks again at every zoom and pan step:
// the sums of each block of rows are kept from one pass over the data set, so
// a window costs its whole blocks and at most two part-blocks of rows.
// Counts, minima and maxima are those of WindowStatistics exactly; a mean may
// differ from it in its last digit, the sums being added in another order.
// The data set must outlive the index.
class WindowStatsIndex {
public:
    static constexpr std::int64_t kRowsPerBlock = 1024;

    explicit WindowStatsIndex(const ExploreDataSet& set);
    ~WindowStatsIndex();
    WindowStatsIndex(WindowStatsIndex&&) noexcept;
    WindowStatsIndex& operator=(WindowStatsIndex&&) noexcept;

    std::vector<WindowStat> statistics(const ViewWindow& window) const;

private:
    struct Block;
    const ExploreDataSet* set_;
    std::vector<Block> blocks_;
};

// The range of the difference map "2 - 1" over the whole data: smallest and
// largest difference (nothing when no cell has both values).
std::optional<ValueRange> DifferenceExtent(const ExploreData& data);

// The one pixel -> cell rule of a map's image and its read-out: the point
// pixel `pixel` (its index, or any position within it) of an image of `n`
// pixels from `from` to `to` stands for is the pixel's centre.
double PixelCenter(double pixel, int n, double from, double to);

// An image of `width` x `height` pixels (row-major, 0xAARRGGBB) of a view
// window: x runs from `older` (left) to `younger`, y from `top` down to
// `bottom`; each pixel takes the colour of the cell nearest its centre, so an
// image the size of the screen shows every cell at full zoom, and an image of
// exactly RowsIn x ColsIn pixels over the cells' own edges holds one pixel
// per cell. Pixels beyond the data get `outside`; cells of the grid the file
// does not hold (ExploreDataSet::holds) the map's outside colour.
void FillImage(const ExploreDataSet& set, const ColorMap& map, const ViewWindow& window, int width, int height,
               std::span<Argb> out, Argb outside = 0);
// Some pixels of the image FillImage fills: pixel (i, j) of `out`
// (xs.size() x ys.size(), row-major) takes the colour FillImage gives pixel
// (xs[i], ys[j]) of its width x height image, so an image drawn by picking
// those pixels of the whole one is made without the whole one.
void FillImagePixels(const ExploreDataSet& set, const ColorMap& map, const ViewWindow& window, int width, int height,
                     std::span<const int> xs, std::span<const int> ys, std::span<Argb> out, Argb outside = 0);
// The cells those pixels show: their rows, and the run of columns from the
// first to the last of theirs. Empty where they show none.
CellRegion CellsOfPixels(const ExploreDataSet& set, const ViewWindow& window, int width, int height,
                         std::span<const int> xs, std::span<const int> ys);
// The same of the difference "2 - 1" on data set 1's cells.
void FillDifferenceImage(const ExploreData& data, const ColorMap& map, const ViewWindow& window, int width,
                         int height, std::span<Argb> out, Argb outside = 0);

// CSV: the number's ShortestText, an empty field for Missing, "\n" line
// ends; a difference to the decimals of its inputs (RoundedDifference).
void AppendNumber(std::string& out, double v);
void AppendShortest(std::string& out, double v);  // also -999
// The value columns are named by `word`: "value" (value1, value2), or
// "anomaly" for anomalies.
std::string ValueCsv(std::span<const PointValue> lines, bool twoSets,
                     std::string_view word = "value");  // year_bp,depth_top_mm,depth_bottom_mm,value1[,value2,difference]
std::string ProfileCsv(std::span<const ProfileLine> lines, bool twoSets,
                       std::string_view word = "value");  // depth_top_mm,depth_bottom_mm,value1[,value2]
std::string SeriesCsv(std::span<const SeriesLine> lines, bool twoSets,
                      std::string_view word = "value");  // year_bp,value1[,value2]

}  // namespace pelorin
