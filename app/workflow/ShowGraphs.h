#pragma once

#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "core/ProgramState.h"

#include <optional>
#include <string>

namespace pelorin {

// "Show Kiv graphs": legend strip, the single view imgBIG, the comparison
// views Image1 and (with a second data file) Image2, with their axes, then
// the climate-period strip; enables saving at the end.
// With `legendPath`, the class legend is read from there instead of the file
// beside the first data file: the headless renderer takes a legend file from
// anywhere and writes nothing beside the data.
void Do_bttnShowGraphsClick(ProgramState& state, MainView& view, Platform& platform,
                            const std::optional<std::string>& legendPath = std::nullopt);

// The legend strip both drawing actions start with: the class legend read
// back from its file (beside data file 1, or `legendPath`) into the state,
// or the continuous grey scale.
void DrawLegend(ProgramState& state, MainView& view, const std::optional<std::string>& legendPath);

}  // namespace pelorin
