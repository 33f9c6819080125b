#pragma once

#include "picture/Canvas.h"
#include "picture/PlotGeometry.h"
#include "core/ProgramState.h"

#include <optional>
#include <string>
#include <string_view>

namespace pelorin {

// The period name from the text after a record's seven numbers: leading
// blanks removed, the first word dropped when more follows, then every blank
// removed ("3 Late Atlantic" gives "LateAtlantic", "Boreal" stays "Boreal").
// Nothing when the record has no text after its numbers.
std::optional<std::string> PeriodName(std::string_view rest);

// The climate-period strip on Image4: the age line along the top and a mark
// with the period's name wherever the period changes, on the graphs' time
// scale (the pixels per year of `graph`). Any failure to read state.ClimFileName ends
// the strip silently, keeping what was drawn.
void ShowAge(Canvas& image4, const ProgramState& state, const PlotGeometry& graph);

}  // namespace pelorin
