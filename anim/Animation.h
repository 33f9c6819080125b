#pragma once

#include "core/CellReader.h"
#include "core/DataFile.h"
#include "core/ProgramState.h"
#include "core/TextReader.h"
#include "picture/Canvas.h"
#include "render/CellColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelorin {

// A data file as an animation run holds it: open from the layout test to the
// end of the run, its cells read through the one cell reader when it is headed.
struct AnimFile {
    std::string path;
    std::unique_ptr<CellReader> cells;  // null for the plain layout, which is never animated
    DataHeader header;  // headed, counts and thickness; zero counts when plain

    double thickness() const;  // mm per column; the plain layout's default without a header
};

// Opens `path` and reads its header. Refuses (PelorinError) a headed file
// larger than the grids. The scans' row indexes `indexes` (may be null) are
// used while the file is the one scanned.
AnimFile OpenAnimFile(const std::string& path, const RowIndexes* indexes = nullptr);

// Reads the matrix of a headed file into `grid`, keeping the values of the
// rows in `keep` (ascending) up to column `cols`. A faulty matrix ends the
// reading where the graphs end it, and cells it leaves unread show as
// missing. Only the kept rows, and those the scan's row index cannot jump
// over, are read.
void LoadGrid(AnimFile& file, DataGrid& grid, const std::vector<int>& keep, int cols);

// Position of the progress bar after `row`: 0 before the time window, 100
// from its end on, in between the share of the window passed.
int ProgressAt(std::int64_t row, std::int64_t totalRows, std::int64_t minNoRows, std::int64_t maxNoRows);

// What a run draws, worked out once from the settings at its start: other
// handlers run at every shown frame and may change the state, so the run
// keeps its own copies and never indexes past the data it loaded.
struct AnimationPlan {
    struct CellEdge { int col, y1, y2; };

    int minNoCols = 0, maxNoCols = 0;
    std::int64_t totalRows = 0, minNoRows = 0, maxNoRows = 0;
    int yearStep = 1;
    int delayStep = 0;

    double vDist = 0.0;        // pixels per column
    int x1 = 0, x2 = 0;        // the profile's horizontal extent
    int frameRight = 0, frameBottom = 0;
    std::vector<CellEdge> cells;  // the shown columns of the deeper data set

    // Rows of the time window; a shown frame displays the latest of them.
    std::int64_t firstShownRow() const;
    std::int64_t lastShownRow() const;
    // The row a shown frame after data row `row` paints, 0 for none.
    std::int64_t paintedRow(std::int64_t row) const;
    // The rows of a data set of `noRows` rows that frames of a run over
    // `rows` rows paint, ascending: the only ones the run needs to keep.
    std::vector<int> rowsToKeep(std::int64_t rows, std::int64_t noRows) const;
};

// The plan for profiles on `picture` (both animation pictures share its
// size) from the state's windows and step settings, without cells.
AnimationPlan PlanAnimation(const ProgramState& state, const Canvas& picture);
// The cells of the shown columns once the data sets are loaded; `cols` is the
// larger column count of the two.
void PlanCells(AnimationPlan& plan, int cols);

// Depth axis, file name and frame of one animation picture.
void DrawAnimationFrame(Canvas& canvas, const AnimationPlan& plan, double thickness, const std::string& fileName);

// One data set's profile of data row `row` (clamped to its own rows; columns
// below its depth are missing) painted over the plan's cells.
struct ProfileSource {
    const DataGrid* grid = nullptr;
    int noCols = 0, noRows = 0;
    CellColorRule colour;
};
void PaintProfile(Canvas& canvas, const AnimationPlan& plan, const ProfileSource& source, int row);

}  // namespace pelorin
