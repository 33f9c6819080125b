#pragma once

#include "core/DataFile.h"
#include "core/ProgramState.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pelorin {

// The depth a column covers, in mm from the top of the data set: top <= d < bottom.
struct DepthSpan {
    double top = 0.0;
    double bottom = 0.0;
    bool operator==(const DepthSpan&) const = default;
};

// The time a row's cell covers, in years BP: halfway to its neighbours, so a
// row of year 12000 between rows of 12001 and 11999 covers 12000.5 to 11999.5.
struct YearSpan {
    double older = 0.0;
    double younger = 0.0;
    bool operator==(const YearSpan&) const = default;
};

// One data set as values with their coordinates: a year BP for each stored
// row, oldest first (strictly falling), and a depth span for each column, top
// first (rising, not overlapping). The values are the file's doubles as read;
// a cell the data set does not hold is Missing (-999, compared exactly).
// Nothing here assumes one row per year: a reader of another format with
// other time steps fills the same type.
class ExploreDataSet {
public:
    ExploreDataSet() = default;
    // `values` holds years.size() rows of columns.size() values, row-major.
    // Throws PelorinError when the sizes disagree or the years or depths are
    // out of order.
    ExploreDataSet(std::string fileName, std::string units, std::vector<double> years,
                   std::vector<DepthSpan> columns, std::vector<double> values);

    // Some cells of a data set, for a question that reads a few rows or one
    // column of a large file: of each row in `rows` (from 0, ascending), the
    // columns firstCol .. firstCol + colCount - 1, row-major in `values`.
    struct KeptCells {
        std::vector<std::int64_t> rows;
        std::int64_t firstCol = 0;
        std::int64_t colCount = 0;
        std::vector<double> values;
    };
    // A data set of the whole coordinates that keeps only `kept`: at() reads
    // a kept cell and gives Missing for any other; row(), values() and the
    // range are those of the kept cells alone, so it serves the point, profile
    // and series questions, not the views of the whole data.
    ExploreDataSet(std::string fileName, std::string units, std::vector<double> years,
                   std::vector<DepthSpan> columns, KeptCells kept);

    std::int64_t rows() const { return static_cast<std::int64_t>(years_.size()); }
    std::int64_t cols() const { return static_cast<std::int64_t>(columns_.size()); }
    // Rows and columns from 0.
    double at(std::int64_t row, std::int64_t col) const {
        return !partial_ ? values_[static_cast<std::size_t>(row * cols() + col)] : keptAt(row, col);
    }
    // True for a data set that keeps only some cells (KeptCells).
    bool partial() const { return partial_; }
    std::span<const double> row(std::int64_t row) const;
    std::span<const double> values() const { return values_; }

    double yearOf(std::int64_t row) const { return years_[static_cast<std::size_t>(row)]; }
    YearSpan yearSpanOf(std::int64_t row) const;
    const DepthSpan& depthOf(std::int64_t col) const { return columns_[static_cast<std::size_t>(col)]; }
    const std::vector<double>& years() const { return years_; }
    const std::vector<DepthSpan>& columns() const { return columns_; }

    // The row whose span holds `year` (older >= year > younger; the youngest
    // row also holds its younger edge); nothing outside the data's time.
    std::optional<std::int64_t> rowOfYear(double year) const;
    // The column with top <= depth < bottom; the last column also holds its
    // bottom. Nothing outside the data's depth or in a gap between columns.
    std::optional<std::int64_t> colOfDepth(double depth) const;

    // The whole extent: the oldest row's older edge to the youngest row's
    // younger edge, the first column's top to the last column's bottom.
    YearSpan timeExtent() const;
    DepthSpan depthExtent() const;

    // Smallest and largest value that is not Missing; nothing when every
    // value is missing.
    std::optional<double> minValue() const { return min_; }
    std::optional<double> maxValue() const { return max_; }

    // The rows and columns the file itself holds, one run of each from
    // (firstRow, firstCol); a cell beyond them lies outside the data, which
    // is not a missing value in the file. Every cell unless set.
    void setHeld(std::int64_t firstRow, std::int64_t rowCount, std::int64_t firstCol, std::int64_t colCount) {
        heldAll_ = false;
        heldRows_[0] = firstRow;
        heldRows_[1] = firstRow + rowCount;
        heldCols_[0] = firstCol;
        heldCols_[1] = firstCol + colCount;
    }
    // The same held rows and columns as `other` (a set made from it).
    void setHeldAs(const ExploreDataSet& other) {
        heldAll_ = other.heldAll_;
        heldRows_[0] = other.heldRows_[0];
        heldRows_[1] = other.heldRows_[1];
        heldCols_[0] = other.heldCols_[0];
        heldCols_[1] = other.heldCols_[1];
    }
    bool holdsEvery() const { return heldAll_; }
    // The rows and the columns the file holds, each as [first, end).
    std::pair<std::int64_t, std::int64_t> heldRows() const {
        return heldAll_ ? std::pair<std::int64_t, std::int64_t>{0, rows()}
                        : std::pair<std::int64_t, std::int64_t>{heldRows_[0], std::min(heldRows_[1], rows())};
    }
    std::pair<std::int64_t, std::int64_t> heldCols() const {
        return heldAll_ ? std::pair<std::int64_t, std::int64_t>{0, cols()}
                        : std::pair<std::int64_t, std::int64_t>{heldCols_[0], std::min(heldCols_[1], cols())};
    }
    bool holds(std::int64_t row, std::int64_t col) const {
        return heldAll_ || (row >= heldRows_[0] && row < heldRows_[1] && col >= heldCols_[0] && col < heldCols_[1]);
    }

    // Hands the values over, so a transformation of the whole set reuses
    // their memory; the set is left without rows.
    std::vector<double> takeValues() &&;

    const std::string& fileName() const { return fileName_; }  // without its folder
    const std::string& units() const { return units_; }

private:
    void checkCoordinates();
    void findRange();
    double keptAt(std::int64_t row, std::int64_t col) const;

    std::string fileName_;
    std::string units_;
    std::vector<double> years_;
    std::vector<DepthSpan> columns_;
    std::vector<double> values_;
    std::optional<double> min_, max_;
    bool evenYears_ = false;  // one year apart: the row of a year is arithmetic
    bool heldAll_ = true;
    std::int64_t heldRows_[2] = {0, 0}, heldCols_[2] = {0, 0};  // [first, end)
    bool partial_ = false;
    std::vector<std::int64_t> keptRows_;  // of a partial set: its rows, ascending
    std::int64_t keptFirstCol_ = 0, keptCols_ = 0;
};

// What the Explore view and the data queries show: data set 1 and, with two
// data files, data set 2.
//
// The whole data set, as the view opens it and as the queries take it, is the
// graphs' window at its full extent, not the window Special Effects may have
// narrowed: every row the scan counted (file row r is year TotalRows + 1 - r,
// so both data sets start at the same oldest year and a shorter one ends
// early) and every column of the wider file, column c covering
// (c - 1) x ColSize to c x ColSize mm with the data set's own ColSize (50 mm
// for the plain layout). The depth is not cut at any fixed depth.
//
// A file narrower than the other is placed as the single graph places data
// set 1, for both data sets: a headed file sits at the bottom below a band of
// missing cells, or against the top when AlignTop is set; a plain file sits
// at the top. Without AlignTop this is also where the comparison view paints
// data set 2, so the queries give the values the graphs paint; with AlignTop
// the depths agree with the single view. Cells a file does not hold (that
// band, the young end of the shorter file, the rest of a damaged headed
// matrix) are Missing.
struct ExploreData {
    ExploreDataSet set1;
    std::optional<ExploreDataSet> set2;

    bool twoSets() const { return set2.has_value(); }
};

// Reads data file 1 (and data file 2 when the state names one), placed as
// above: one pass over each file that reads its values while it scans them.
// The state must be that of a finished scan of the same files.
ExploreData LoadExploreData(const ProgramState& state);

// The coordinates of data set 1 (and 2) as LoadExploreData gives them, with
// the same refusals, but no values: partial sets that keep no cell.
ExploreData ExploreCoordinates(const ProgramState& state);

// Rows (from 0, ascending) and one run of columns of a data set.
struct CellRegion {
    std::vector<std::int64_t> rows;
    std::int64_t firstCol = 0;
    std::int64_t colCount = 0;
    // Of `rows`, those asked across the run of columns (a point's or a
    // profile's row); the others are asked only in the columns a scan kept
    // (a series' column), and the rest of their run reads Missing.
    std::vector<std::int64_t> wideRows;
};
// Data set 1 (and 2) as LoadExploreData places them, keeping only the cells
// of `wanted1` (and `wanted2`). Cells the scan kept of the file (`kept1`,
// `kept2`: ScanOptions::keep, may be null) are taken from there; the others
// are read through the cell reader, which jumps to each row by the scan's row
// index, so a point reads one row.
ExploreData LoadExploreCells(const ProgramState& state, const CellRegion& wanted1, const CellRegion& wanted2,
                             const KeptColumns* kept1 = nullptr, const KeptColumns* kept2 = nullptr);

// Keeps every value of the files a scan reads, so the data sets need no
// second read: installed in the state's scan options while it lives, it
// takes the values ScanDataFiles reads (on both cores for a large file).
class ExploreKeep {
public:
    explicit ExploreKeep(ProgramState& state);
    // With the placement of `placed`, a finished scan of the same files
    // (`shownCols` the wider file's columns): a file it refuses is refused
    // before a value of it is kept, and no row is kept that is not placed.
    ExploreKeep(ProgramState& state, const ProgramState& placed, std::int64_t shownCols);
    ~ExploreKeep();
    ExploreKeep(const ExploreKeep&) = delete;
    ExploreKeep& operator=(const ExploreKeep&) = delete;

    // After the scan: data set 1 (and 2) placed as LoadExploreData places
    // them, with its refusals.
    ExploreData take(const ProgramState& state);

    struct File;

private:
    ProgramState& state_;
    const ProgramState* placed_ = nullptr;
    std::int64_t shownCols_ = 0;
    std::function<KeptColumns*(const std::string&, const DataHeader&)> before_;
    std::vector<std::unique_ptr<File>> files_;
};

// One file as a data set of `shownCols` columns (at least its own) and
// `totalRows` rows, placed as above, read through the cell reader.
ExploreDataSet LoadExploreDataSet(const ProgramState& state, const std::string& path,
                                  const std::string& units, std::int64_t shownCols);

// The file name of a path: what follows its last '/' (or '\').
std::string FileNameOf(const std::string& path);

}  // namespace pelorin
