/*
 * Prepares and paints the profiles of an animation, each one a data row of a grid drawn as a stack
 * of coloured cells. PlanAnimation comes first: it copies the windows and steps out of the state
 * and derives the geometry. rowsToKeep then tells which rows the frames will paint, so that
 * LoadGrid can keep just those of an opened file. PlanCells adds the cell edges once the column
 * counts are known, and PaintProfile reuses them for each row it is given.
 */
#include "anim/Animation.h"

#include "core/ColumnEdges.h"
#include "core/Text.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "picture/PlotGeometry.h"
#include "render/Axes.h"

#include <algorithm>

namespace pelorin {

double AnimFile::thickness() const { return header.headed ? header.colSize : kPlainColSize; }

AnimFile OpenAnimFile(const std::string& path, const RowIndexes* indexes) {
    AnimFile file;
    file.path = path;
    auto reader = std::make_unique<TextReader>(path);
    // The layout test is made here, not inside the cell reader: a plain file
    // is never animated, so its column count (which may not exist) is not needed.
    if (IsHeadedFirstLine(reader->readRestOfLine())) {
        file.cells = std::make_unique<CellReader>(std::move(reader), indexes);
        file.header = file.cells->header();
    } else {
        file.header = DataHeader{};
        file.header.noRows = 0;
    }
    // The grids hold MaxCols x MaxRows; a larger data set is refused before
    // anything is loaded rather than written past them.
    if (file.header.headed && (file.header.noCols > MaxCols || file.header.noRows > MaxRows)) {
        throw PelorinError("The data file declares " + std::to_string(file.header.noCols) +
                               " columns and " + std::to_string(file.header.noRows) +
                               " rows; the animation holds at most " + std::to_string(MaxCols) +
                               " columns and " + std::to_string(MaxRows) + " rows",
                           path, 0, PelorinError::Kind::Refused);
    }
    return file;
}

void LoadGrid(AnimFile& file, DataGrid& grid, const std::vector<int>& keep, int cols) {
    // The reset comes before the test for a cell reader, so a plain file leaves a grid of zero
    // columns and not an earlier file's values.
    grid.reset(std::clamp(cols, 0, file.header.noCols), keep);
    if (!file.cells) return;
    const std::size_t kept = static_cast<std::size_t>(grid.cols());
    file.cells->visitRows(keep, file.header.noCols, [&](std::int64_t r, std::span<const double> values) {
        // A row the grid does not keep gives null and is passed over. The smaller count limits the
        // copy: 120 values read for a grid of 50 columns fill 50.
        if (double* row = grid.row(static_cast<int>(r))) std::copy_n(values.begin(), std::min(kept, values.size()), row);
    });
}

int ProgressAt(std::int64_t row, std::int64_t totalRows, std::int64_t minNoRows, std::int64_t maxNoRows) {
    // With 1000 rows in total and a window from 200 to 700, rows up to 300 give 0 and rows from
    // 800 on give 100; row 400 gives 100 * 100 / 500 = 20. These two tests also catch a window of
    // no height, so the division below has no zero divisor.
    if (row <= totalRows - maxNoRows) return 0;
    if (row >= totalRows - minNoRows) return 100;
    return RoundToInt(static_cast<double>((row - (totalRows - maxNoRows)) * 100) /
                      static_cast<double>(maxNoRows - minNoRows));
}

std::int64_t AnimationPlan::firstShownRow() const { return std::max<std::int64_t>(RowOfYear(totalRows, maxNoRows), 1); }
std::int64_t AnimationPlan::lastShownRow() const { return RowOfYear(totalRows, minNoRows); }

std::int64_t AnimationPlan::paintedRow(std::int64_t row) const {
    const std::int64_t r = std::min(row, lastShownRow());
    return r < firstShownRow() ? 0 : r;
}

std::vector<int> AnimationPlan::rowsToKeep(std::int64_t rows, std::int64_t noRows) const {
    std::vector<int> keep;
    const auto add = [&](std::int64_t row) {
        const std::int64_t r = std::min(paintedRow(row), noRows);
        // Rows before the window and repeats are dropped here, which keeps the list strictly
        // ascending. With step 10, 95 rows, a window of rows 21 to 80 and noRows at least 80, the
        // frames give 0, 0, 30 to 80, then 80 twice more; the list becomes 30, 40, 50, 60, 70, 80.
        if (r >= 1 && (keep.empty() || keep.back() < r)) keep.push_back(static_cast<int>(r));
    };
    for (std::int64_t row = yearStep; row <= rows; row += yearStep) add(row);
    add(rows);
    return keep;
}

AnimationPlan PlanAnimation(const ProgramState& state, const Canvas& picture) {
    AnimationPlan plan;
    plan.minNoCols = state.MinNoCols;
    plan.maxNoCols = state.MaxNoCols;
    plan.totalRows = state.TotalRows;
    plan.minNoRows = state.MinNoRows;
    plan.maxNoRows = state.MaxNoRows;
    // A step below 1 would keep the loop in rowsToKeep from ending.
    plan.yearStep = std::max(state.YearStep, 1);
    plan.delayStep = std::max(state.DelayStep, 0);

    const PlotGeometry geometry = PlotGeometry::Of(picture.width(), picture.height(), plan.minNoRows, plan.maxNoRows,
                                                   plan.minNoCols, plan.maxNoCols);
    // The profile spans the whole plot width. An empty depth window has no
    // column height; drawing then shows only the axis origin and a flat frame.
    plan.vDist = geometry.columns() > 0 ? geometry.vDist() : 0.0;
    plan.x1 = geometry.left();
    plan.x2 = geometry.right();
    plan.frameRight = plan.x2;
    plan.frameBottom = PlotGeometry::YPixelOfColumns(static_cast<double>(geometry.columns()), plan.vDist);
    return plan;
}

void PlanCells(AnimationPlan& plan, int cols) {
    plan.cells.clear();
    // Cell edges are the same in every row: the column edges from the top
    // of the frame over the shown columns, each end rounded.
    double y2 = PlotGeometry::kTop;
    for (int col = 1; col <= cols; ++col) {
        if (col < plan.minNoCols || col > plan.maxNoCols) continue;
        // The running edge starts again at the top for the column after minNoCols. With minNoCols
        // 5, columns 5 and 6 both start there, and column 6, painted later, covers column 5; with
        // minNoCols 0 the first cell is column 1.
        const double y1 = col == plan.minNoCols + 1 ? double{PlotGeometry::kTop} : y2;
        y2 = NextColumnEdge(y1, plan.vDist);
        plan.cells.push_back({col, RoundToInt(y1), RoundToInt(y2)});
    }
}

void DrawAnimationFrame(Canvas& canvas, const AnimationPlan& plan, double thickness, const std::string& fileName) {
    ShowDepthAxis(canvas, "DEPTH", thickness, plan.maxNoCols, plan.vDist);
    if (!fileName.empty()) canvas.textOut(canvas.textWidth("DEPTH") + 10, 0, FileNameOnly(fileName));
    ShowFrame(canvas, plan.frameRight, plan.frameBottom);
}

void PaintProfile(Canvas& canvas, const AnimationPlan& plan, const ProfileSource& source, int row) {
    const int r = std::min(row, source.noRows);
    for (const AnimationPlan::CellEdge& cell : plan.cells) {
        // Row 0, the mark for no row, and columns past this data set's depth take the colour of a
        // missing value, so the shallower of two sets still fills every cell of the plan.
        const double s = cell.col <= source.noCols && r >= 1 ? source.grid->at(cell.col, r) : Missing;
        const Color c = source.colour(s);
        canvas.setPenColor(c);
        canvas.setBrushColor(c);
        canvas.rectangle(plan.x1, cell.y1, plan.x2, cell.y2);
    }
}

}  // namespace pelorin
