#include "app/workflow/Workflow.h"

#include "core/Text.h"
#include "core/DataFile.h"

namespace pelorin {

namespace {

// A new choice of graphs, files or legend makes the pictures on screen stale,
// so they can no longer be saved.
void DisableSaving(MainView& view) {
    view.enabled.btbttnSavePics = false;
    view.enabled.edtImageID = false;
}

void SetLegendChoice(MainView& view, bool on) {
    view.enabled.bttnDefineLegend = on;
    view.enabled.bttnContLeg = on;
    view.enabled.bttnSpecs = on;
}

}  // namespace

void Do_rdgrpNoGraphsClick(ProgramState& /*state*/, MainView& view) {
    view.enabled.bttnSelectFiles = view.itemIndex == 0 || view.itemIndex == 1;
    view.enabled.bttnDefineLegend = false;
    view.enabled.bttnContLeg = false;
    view.enabled.bttnShowGraphs = false;
    DisableSaving(view);
}

void Do_bttnSelectFilesClick(ProgramState& state, MainView& view, Platform& platform) {
    ClearImages(view);
    if (view.itemIndex != 0 && view.itemIndex != 1) return;

    state.DataFileName1.clear();
    state.DataFileName2.clear();

    state.NGraphs = 1;
    if (auto path = platform.askDataFile("Select first Time/Depth datafile")) {
        state.DataFileName1 = *path;
        state.ClimFileName = ClimFileNameFor(state.DataFileName1);
    }
    bool complete = !state.DataFileName1.empty();

    const bool twoGraphs = view.itemIndex == 1;
    if (twoGraphs) {
        // Asked even when the first pick was cancelled.
        state.NGraphs = 2;
        if (auto path = platform.askDataFile("Select second Time/Depth datafile"))
            state.DataFileName2 = *path;
        complete = complete && !state.DataFileName2.empty();
    }

    FinishFileSelection(state, view, complete, /*trapMatrixErrors=*/true);
}

void FinishFileSelection(ProgramState& state, MainView& view, bool complete, bool trapMatrixErrors,
                         const std::function<void(ProgramState&)>& afterScan) {
    view.Label1 = FileLabelText(state.DataFileName1);
    view.Label2 = FileLabelText(state.DataFileName2);

    SetLegendChoice(view, complete);
    // A failing scan ends the action here: the show and save controls keep
    // their state and the labels already name the new files.
    if (complete) {
        ScanDataFiles(state, view.itemIndex == 1, trapMatrixErrors);
        if (afterScan) afterScan(state);
    }

    view.enabled.bttnShowGraphs = false;
    DisableSaving(view);
}

void Do_bttnDefineLegendClick(ProgramState& state, MainView& view, Platform& platform) {
    // The editor's "Ready" enables "Show Kiv graphs"; closing it any other
    // way leaves that button as it was.
    if (platform.showLegendEditor()) view.enabled.bttnShowGraphs = true;
    ClearImages(view);
    DisableSaving(view);
    state.ContLeg = false;
    view.enabled.bttnShowAnim = true;
}

void Do_bttnContLegClick(ProgramState& state, MainView& view) {
    ClearImages(view);
    DisableSaving(view);
    state.ContLeg = true;
    view.enabled.bttnShowGraphs = true;
    view.enabled.bttnShowAnim = true;
}

void Do_bttnSpecsClick(const MainView& view, Platform& platform) { platform.showSpecialEffects(view.itemIndex == 1); }

}  // namespace pelorin
