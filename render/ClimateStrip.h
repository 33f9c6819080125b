#pragma once

#include "core/ClimateFile.h"
#include "picture/Canvas.h"
#include "picture/PlotGeometry.h"
#include "core/ProgramState.h"


namespace pelorin {

// The climate-period strip on Image4: the age line along the top and a mark
// with the period's name wherever the period changes, on the graphs' time
// scale (the pixels per year of `graph`). A damaged climate file ends the
// strip silently, keeping what was drawn. `heldNul`, when given, learns
// whether the file held NUL bytes.
void ShowAge(Canvas& image4, const ProgramState& state, const PlotGeometry& graph, bool* heldNul = nullptr);

}  // namespace pelorin
