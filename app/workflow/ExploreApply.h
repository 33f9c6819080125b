#pragma once

#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "core/ProgramState.h"

namespace pelorin {

// "Apply to main window": the Explore window's time window (years BP, old >
// young) and the bottom of its depth window (mm; the main window's depth
// window always starts at the top) set as Special Effects would set them,
// through the same checks, then the graphs drawn again when they can be.
// The years are widened to whole years that cover the shown window.
// Returns false, changing nothing, when the checks refuse the window.
bool Do_ApplyExploreWindow(ProgramState& state, MainView& view, Platform& platform, double oldYear,
                           double youngYear, double bottomMm);

}  // namespace pelorin
