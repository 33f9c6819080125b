#pragma once

#include "picture/Canvas.h"
#include "picture/PlotGeometry.h"
#include "core/ProgramState.h"

#include <string>
#include <vector>

namespace pelorin {

// One mark of the time axis, in drawing order.
struct TimeMark {
    int x = 0;          // position of the year on the picture
    bool ticks = false; // a tick below and above the plot
    std::string label;  // drawn centred on x below the plot; empty for none
    int labelShift = 0; // added to the centred label's left edge
};

struct TimeAxis {
    int ticInt = 1;  // label interval of the thousand-year scale
    std::vector<TimeMark> marks;
};

// Ticks and labels of the time axis for the window minNoRows..maxNoRows:
// a year scale (ten steps) for spans of 11 to 3000 years, otherwise a scale
// in thousands of years. Paints nothing.
TimeAxis PlanTimeAxis(const PlotGeometry& geometry);

// Title above a graph: the data file's path and its units, shortened to 80
// characters.
std::string GraphTitle(const std::string& path, const std::string& units);

// The plot frame from (30, 20) to (right, bottom), in black.
void ShowFrame(Canvas& canvas, int right, int bottom);

// The depth axis: a tick on both sides of the plot every 500 mm down to
// 5000 mm, as far as the depth window of maxNoCols columns of colSize mm
// reaches, each labelled at the left edge, and `title` at the top left.
// Black on white.
void ShowDepthAxis(Canvas& canvas, const std::string& title, double colSize, int maxNoCols, double VDist);

// Frame, depth axis, time axis and title of a graph picture whose cells have
// been painted on `geometry` with ColSize mm per column. Sets state.TicInt.
void ShowAxes(Canvas& canvas, ProgramState& state, const PlotGeometry& geometry, double ColSize,
              const std::string& path, const std::string& units);

}  // namespace pelorin
