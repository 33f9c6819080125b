#include "app/workflow/Batch.h"

#include "app/workflow/ShowAnimation.h"
#include "core/DataFile.h"
#include "app/workflow/ShowGraphs.h"
#include "legend/LegendFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "app/workflow/Workflow.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace pelorin {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBatchFileName = "PelorinBatch.txt";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The file selection of "Select Kiv file(s)", with the names from the batch
// file in place of the open dialog.
void SelectBatchFiles(ProgramState& state, MainView& view, const std::function<void(ProgramState&)>& afterScan) {
    ClearImages(view);
    if (view.itemIndex < 0) return;

    state.NGraphs = 1;
    state.ClimFileName = ClimFileNameFor(state.DataFileName1);
    bool complete = !state.DataFileName1.empty();
    if (view.itemIndex == 1) {
        state.NGraphs = 2;
        complete = complete && !state.DataFileName2.empty();
    }
    FinishFileSelection(state, view, complete, /*trapMatrixErrors=*/false, afterScan);
}

// Puts the batch file's legend where the graph view and the animation read it.
void PlaceLegend(const ProgramState& state, bool twoGraphs, const std::string& batchPath, long line) {
    const std::string target = LegendPath(state.DataFileName1);
    if (target == state.LegFileName) return;

    std::error_code ec;
    if (!fs::exists(state.LegFileName, ec)) throw PelorinError(kFileNotFound, state.LegFileName);
    // Copying a file onto itself would empty it; it is already in place.
    if (SameFile(target, state.LegFileName)) return;
    // A data file whose name already ends in "leg" would be its own legend
    // target; copying over it would destroy the data. The second data file
    // of an earlier comparison is not shown, so only a shown one counts.
    if (const std::string* data = DataFileReplacedBy(target, state, twoGraphs))
        throw PelorinError("The legend file would replace the data file " + *data, batchPath, line);
    fs::copy_file(state.LegFileName, target, fs::copy_options::overwrite_existing, ec);
    if (ec) throw PelorinError("Cannot copy the legend file to " + target + " (" + ec.message() + ")", state.LegFileName);
}

}  // namespace

void RunBatchFile(const std::string& path, ProgramState& state, MainView& view, Platform& platform,
                  const std::function<void(ProgramState&)>& afterScan) {
    RunBatchFile(path, state, view, platform, afterScan, BatchLegend::BesideData);
}

void RunBatchFile(const std::string& path, ProgramState& state, MainView& view, Platform& platform,
                  const std::function<void(ProgramState&)>& afterScan, BatchLegend legend) {
    std::string show;
    bool classes = false;
    {
        TextReader batch(path);

        const std::int32_t graphs = batch.readInteger();
        // The radio group has two items: one graph or a comparison of two.
        if (graphs < 0 || graphs > 2)
            throw PelorinError("Invalid number of graphs " + std::to_string(graphs) + " (must be 0, 1 or 2)", path,
                               batch.line());
        batch.skipLine();
        view.itemIndex = graphs - 1;
        Do_rdgrpNoGraphsClick(state, view);

        state.DataFileName1 = batch.readLine();
        if (graphs > 1) state.DataFileName2 = batch.readLine();

        SelectBatchFiles(state, view, afterScan);

        const std::string legendChoice = batch.readLine();
        if (Contains(legendChoice, "efine")) {
            const long line = batch.line();
            state.LegFileName = batch.readLine();
            state.ContLeg = false;
            view.enabled.bttnShowGraphs = true;
            view.enabled.bttnShowAnim = true;
            classes = true;
            if (legend == BatchLegend::BesideData) PlaceLegend(state, view.itemIndex == 1, path, line);
        } else {
            Do_bttnContLegClick(state, view);
        }

        show = batch.readLine();
    }
    // The batch file is closed before drawing: the animation lets other
    // events, another activation among them, run while it plays.
    std::optional<std::string> legendPath;
    if (classes && legend == BatchLegend::InPlace) legendPath = state.LegFileName;
    if (Contains(show, "nim"))
        Do_bttnShowAnimClick(state, view, platform, legendPath);
    else
        Do_bttnShowGraphsClick(state, view, platform, legendPath);
}

void FormActivate(ProgramState& state, MainView& view, Platform& platform, BatchGuard& guard) {
    std::error_code ec;
    const fs::file_status status = fs::status(kBatchFileName, ec);
    // Only a file holds batch lines: a folder of that name is no batch file.
    state.BatchMode = fs::is_regular_file(status);
    if (!state.BatchMode) {
        guard = {};
        return;
    }

    const std::uintmax_t size = fs::file_size(kBatchFileName, ec);
    const std::uintmax_t sizeOrZero = ec ? 0 : size;
    const auto written = fs::last_write_time(kBatchFileName, ec);
    const std::int64_t mtime = ec ? 0 : static_cast<std::int64_t>(written.time_since_epoch().count());
    if (guard.failed && guard.size == sizeOrZero && guard.mtime == mtime) return;

    guard = {};
    try {
        RunBatchFile(kBatchFileName, state, view, platform);
    } catch (...) {
        guard = BatchGuard{true, sizeOrZero, mtime};
        throw;
    }
}

}  // namespace pelorin
