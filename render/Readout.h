#pragma once

#include "core/ProgramState.h"
#include "picture/Canvas.h"

#include <string>

namespace pelorin {

// The pointer read-out at pixel (ix, iy) of a graph picture drawn with
// `colSize` mm per column and coloured within minValue..maxValue (grey mode):
// "YearBP=...; Depth=...; Value=...", or empty outside the data window.
std::string ReadoutCaption(const ProgramState& state, const Canvas& canvas, double colSize, double minValue,
                           double maxValue, int ix, int iy);

}  // namespace pelorin
