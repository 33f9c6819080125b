#pragma once

#include "core/ProgramState.h"
#include "render/CellColor.h"
#include "render/GraphPass.h"

#include <QImage>
#include <QRect>

#include <string>

namespace pelorin {

// The plot rectangle of a graph picture of this size, as PlotGeometry
// places it.
QRect PlotRect(int width, int height);

// The data cells of the time and depth window that ShowGraph paints for
// `path`, one pixel per cell: the window's years across (the oldest at the
// left) and its columns down, each coloured by `colour`, with the missing
// places the graph view shows as missing. Every cell is kept, however many
// years share one screen column. Read errors end the matrix as the graph
// pass does; a window too large to hold throws PelorinError.
QImage ReadCellImage(const ProgramState& state, const std::string& path, const CellColorRule& colour,
                     GraphKind kind);

}  // namespace pelorin
