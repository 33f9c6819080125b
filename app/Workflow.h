#pragma once

#include "MainView.h"
#include "Platform.h"
#include "ProgramState.h"

namespace pelorin {

// The work of the main window's radio group and buttons, shared by the
// clicks and the batch run.
void Do_rdgrpNoGraphsClick(ProgramState& state, MainView& view);
void Do_bttnSelectFilesClick(ProgramState& state, MainView& view, Platform& platform);
void Do_bttnDefineLegendClick(ProgramState& state, MainView& view, Platform& platform);
void Do_bttnContLegClick(ProgramState& state, MainView& view);

}  // namespace pelorin
