#pragma once

#include "app/workflow/MainView.h"
#include "app/workflow/Platform.h"
#include "core/ProgramState.h"

#include <cstdint>
#include <functional>
#include <string>

namespace pelorin {

// Remembers a failed batch run so it is not started again, at every
// activation, until the batch file changes.
struct BatchGuard {
    bool failed = false;
    std::uintmax_t size = 0;
    std::int64_t mtime = 0;
};

// Runs the batch file `path` (the steps of a viewing pass, without dialogs).
// `afterScan`, when set, runs right after the data files are scanned.
void RunBatchFile(const std::string& path, ProgramState& state, MainView& view, Platform& platform,
                  const std::function<void(ProgramState&)>& afterScan = {});

// Where a batch run takes its class legend from.
enum class BatchLegend {
    BesideData,  // copied over the legend file beside data file 1, where the viewer reads it
    InPlace,     // read where the batch file names it; nothing is written beside the data
};

// RunBatchFile with the choice of where the class legend is read.
void RunBatchFile(const std::string& path, ProgramState& state, MainView& view, Platform& platform,
                  const std::function<void(ProgramState&)>& afterScan, BatchLegend legend);

// The main window's activation: sets BatchMode and runs "PelorinBatch.txt" of
// the current folder when it exists, unless it failed before and has not
// changed since. Errors propagate (the caller shows them) after the guard has
// recorded them.
void FormActivate(ProgramState& state, MainView& view, Platform& platform, BatchGuard& guard);

}  // namespace pelorin
