#pragma once

#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "core/ProgramState.h"

#include <optional>
#include <string>

namespace pelorin {

// "Show animation": the depth profile of each data set through time, on
// imgANIM (and imgANIM1 with two graphs), a shown frame every YearStep rows.
// With `legendPath`, the class legend is read from there instead of the file
// beside the first data file (a batch run of the headless renderer writes
// nothing beside the data).
void Do_bttnShowAnimClick(ProgramState& state, MainView& view, Platform& platform,
                          const std::optional<std::string>& legendPath = std::nullopt);

}  // namespace pelorin
