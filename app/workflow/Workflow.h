#pragma once

#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "core/ProgramState.h"

#include <functional>

namespace pelorin {

// The work of the main window's radio group and buttons, shared by the
// clicks and the batch run.
void Do_rdgrpNoGraphsClick(ProgramState& state, MainView& view);
void Do_bttnSelectFilesClick(ProgramState& state, MainView& view, Platform& platform);
void Do_bttnDefineLegendClick(ProgramState& state, MainView& view, Platform& platform);
void Do_bttnContLegClick(ProgramState& state, MainView& view);
// "Special effects": the window for the graphs shown, one or a comparison.
void Do_bttnSpecsClick(const MainView& view, Platform& platform);

// The end of a file selection, from the dialogs or from a batch file: the
// file labels, the legend and special-effects buttons, the scan when the
// selection is complete (then `afterScan`), and the show and save controls
// off. A failing scan ends it before that last step.
void FinishFileSelection(ProgramState& state, MainView& view, bool complete, bool trapMatrixErrors,
                         const std::function<void(ProgramState&)>& afterScan = {});

}  // namespace pelorin
