#pragma once

#include "MainView.h"
#include "Platform.h"
#include "ProgramState.h"

namespace pelorin {

// "Show animation": the depth profile of each data set through time, on
// imgANIM (and imgANIM1 with two graphs), a shown frame every YearStep rows.
void Do_bttnShowAnimClick(ProgramState& state, MainView& view, Platform& platform);

}  // namespace pelorin
