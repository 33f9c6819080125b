#pragma once

#include "MainView.h"
#include "Platform.h"
#include "ProgramState.h"

namespace pelorin {

// "Show Kiv graphs": legend strip, the single view imgBIG, the comparison
// views Image1 and (with a second data file) Image2, with their axes, then
// the climate-period strip; enables saving at the end.
void Do_bttnShowGraphsClick(ProgramState& state, MainView& view, Platform& platform);

}  // namespace pelorin
