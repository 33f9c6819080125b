#pragma once

#include "picture/Canvas.h"
#include "picture/PlotGeometry.h"
#include "render/CellColor.h"
#include "core/CellReader.h"
#include "core/ProgramState.h"

#include <string>

namespace pelorin {

// The views (GraphKind, from core/CellReader.h): the single view is imgBIG,
// the comparison views Image1 and Image2.

// What a pass leaves for the axes and the pointer read-out.
struct GraphPass {
    PlotGeometry geometry;           // the plot and its scales (pixels per year and per column)
    double ColSize = kPlainColSize;  // mm per column: line 3 of a headed file, else 50
};

// Streams the data file at `path` once and paints every value of the time
// and depth window as one cell. A read error in the matrix of a headed file
// ends the matrix silently; every other error throws PelorinError, as does a
// time or depth window of zero width.
GraphPass ShowGraph(Canvas& canvas, const ProgramState& state, const std::string& path,
                    const CellColorRule& colour, GraphKind kind);

struct GraphPassPair {
    GraphPass single;
    GraphPass comparison;
};

// ShowGraph onto a single-view and a comparison-view picture of the same
// file, painting both from one read where the two views take the same values
// from each line (always, unless a headed file is wider than the depth
// window). Should the read fail with an error, the comparison picture is left
// as it was: as if its own pass had not started.
GraphPassPair ShowGraphSingleAndComparison(Canvas& single, Canvas& comparison, const ProgramState& state,
                                           const std::string& path, const CellColorRule& colour);

}  // namespace pelorin
