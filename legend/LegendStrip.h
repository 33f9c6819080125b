#pragma once

#include "Canvas.h"
#include "ProgramState.h"

namespace pelorin {

// The class legend on the legend strip (Image3): title line and one label
// and colour box per class, in columns of five.
void ShowLegend(Canvas& image3, const ProgramState& state, int noLegend);

// The continuous grey-scale legend: one bar for data set 1 and, with
// `twoGraphs`, a second bar 60 pixels lower for data set 2.
void ShowContLegend(Canvas& image3, const ProgramState& state, bool twoGraphs);

}  // namespace pelorin
