#include "anim/Animation.h"

#include "core/Text.h"
#include "core/NumberText.h"
#include "core/PelorinError.h"
#include "core/RowWalk.h"
#include "picture/PlotGeometry.h"
#include "render/Axes.h"

#include <algorithm>

namespace pelorin {

double AnimFile::thickness() const { return header.headed ? header.colSize : kPlainColSize; }

AnimFile OpenAnimFile(const std::string& path) {
    AnimFile file;
    file.path = path;
    file.reader = std::make_unique<TextReader>(path);
    // The layout test is made here, not inside ReadDataHeader: a plain file is
    // never animated, so its column count (which may not exist) is not needed.
    if (IsHeadedFirstLine(file.reader->readRestOfLine())) {
        file.reader->rewind();
        file.header = ReadDataHeader(*file.reader);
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
                           path);
    }
    return file;
}

void LoadGrid(AnimFile& file, DataGrid& grid, const std::vector<int>& keep, int cols, const RowIndex* index) {
    const int noCols = file.header.noCols;
    const int rows = file.header.noRows;
    grid.reset(std::clamp(cols, 0, noCols), keep);
    const int kept = grid.cols();
    TextReader& reader = *file.reader;
    const auto readRow = [&](int r) {
        int c = 0;
        if (double* values = grid.row(r))
            for (; c < kept; ++c) values[c] = reader.readReal();
        for (; c < noCols; ++c) reader.readReal();
        reader.skipLine();
    };
    // The index lists where the scan's rows of noCols values start.
    if (index && (!index->headed || index->noCols != noCols)) index = nullptr;
    try {
        int next = 1;  // the first row still to be read in order
        if (index) {
            const int complete = static_cast<int>(std::min<std::int64_t>(index->completeRows, rows));
            RowWalk walk(*index, reader);
            for (const int r : keep) {
                if (r > complete) break;
                walk.to(r, [&](std::int64_t skipped) { readRow(static_cast<int>(skipped)); });
                readRow(r);
            }
            // Past the rows the scan read completely, reading goes on in
            // order, as without an index.
            next = complete + 1;
            if (next <= rows) walk.toFirstIncomplete();
        }
        for (int r = next; r <= rows; ++r) readRow(r);
    } catch (const PelorinError& e) {
        // A faulty matrix ends its reading quietly; the rest stays Missing.
        // A file that cannot be read is no faulty matrix.
        if (e.kind() != PelorinError::Kind::BadData) throw;
    }
}

int ProgressAt(std::int64_t row, std::int64_t totalRows, std::int64_t minNoRows, std::int64_t maxNoRows) {
    if (row <= totalRows - maxNoRows) return 0;
    if (row >= totalRows - minNoRows) return 100;
    return RoundToInt(static_cast<double>((row - (totalRows - maxNoRows)) * 100) /
                      static_cast<double>(maxNoRows - minNoRows));
}

std::int64_t AnimationPlan::firstShownRow() const { return std::max<std::int64_t>(totalRows + 1 - maxNoRows, 1); }
std::int64_t AnimationPlan::lastShownRow() const { return totalRows + 1 - minNoRows; }

std::int64_t AnimationPlan::paintedRow(std::int64_t row) const {
    const std::int64_t r = std::min(row, lastShownRow());
    return r < firstShownRow() ? 0 : r;
}

std::vector<int> AnimationPlan::rowsToKeep(std::int64_t rows, std::int64_t noRows) const {
    std::vector<int> keep;
    const auto add = [&](std::int64_t row) {
        const std::int64_t r = std::min(paintedRow(row), noRows);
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
    plan.yearStep = std::max(state.YearStep, 1);
    plan.delayStep = std::max(state.DelayStep, 0);

    const PlotGeometry geometry = PlotGeometry::Of(picture.width(), picture.height(), plan.minNoRows, plan.maxNoRows,
                                                   plan.minNoCols, plan.maxNoCols);
    // The profile spans the whole plot width. An empty depth window has no
    // column height; drawing then shows only the axis origin and a flat frame.
    plan.vDist = geometry.columns() > 0 ? geometry.vDist() : 0.0;
    plan.x1 = XOffsetL;
    plan.x2 = XOffsetL + static_cast<int>(geometry.plotWidth());
    plan.frameRight = plan.x2;
    plan.frameBottom = PlotGeometry::YPixelOfColumns(static_cast<double>(geometry.columns()), plan.vDist);
    return plan;
}

void PlanCells(AnimationPlan& plan, int cols) {
    plan.cells.clear();
    // Cell edges are the same in every row: a running sum of VDist from the
    // top of the frame over the shown columns, each end rounded.
    double y2 = YOffsetT;
    for (int col = 1; col <= cols; ++col) {
        if (col < plan.minNoCols || col > plan.maxNoCols) continue;
        const double y1 = col == plan.minNoCols + 1 ? double{YOffsetT} : y2;
        y2 = y1 + plan.vDist;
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
        const double s = cell.col <= source.noCols && r >= 1 ? source.grid->at(cell.col, r) : Missing;
        const Color c = source.colour(s);
        canvas.setPenColor(c);
        canvas.setBrushColor(c);
        canvas.rectangle(plan.x1, cell.y1, plan.x2, cell.y2);
    }
}

}  // namespace pelorin
