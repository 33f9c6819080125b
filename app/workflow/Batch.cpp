#include "app/workflow/Batch.h"

#include "app/workflow/ShowAnimation.h"
#include "core/DataFile.h"
#include "app/workflow/ShowGraphs.h"
#include "legend/LegendFile.h"
#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"
#include "app/workflow/Workflow.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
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

// The refusal of a file the batch file names but that does not exist.
std::string NamedFile(const std::string& name, const char* what) {
    return std::string(kFileNotFound) + ": " + name + " (the " + what + " named in the batch file)";
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Copies through OutputFile, so the target is either the old file or the
// whole new one.
void CopyAtomically(const std::string& from, const std::string& to) {
    try {
        OutputFile out(to, "Cannot copy the legend file to " + to);
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) out.fail(errno);
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                ::close(in);
                out.fail(error);
            }
            if (n == 0) break;
            try {
                out.write(std::string_view(buffer, static_cast<std::size_t>(n)));
            } catch (...) {
                ::close(in);
                throw;
            }
        }
        ::close(in);
        out.commit(true);
    } catch (const PelorinError& e) {
        // The legend that was being copied is the file the message names.
        throw PelorinError(e.message(), from, 0, e.kind());
    }
}

// Puts the batch file's legend where the graph view and the animation read it.
// Everything that can refuse the copy is checked before it: the legend must
// read as one, and the target must be a legend file's place.
void PlaceLegend(const ProgramState& state, bool twoGraphs, const std::string& batchPath, long line) {
    const std::string target = LegendPath(state.DataFileName1);
    if (target == state.LegFileName) return;
    // Copying a file onto itself would empty it; it is already in place.
    if (SameFile(target, state.LegFileName)) return;
    // A data file whose name already ends in "leg" would be its own legend
    // target; copying over it would destroy the data. The second data file
    // of an earlier comparison is not shown, so only a shown one counts.
    if (const std::string* data = DataFileReplacedBy(target, state, twoGraphs))
        throw PelorinError("The legend file would replace the data file " + *data, batchPath, line,
                           PelorinError::Kind::Refused);

    const auto scratch = std::make_unique<ProgramState>();
    ReadLegend(state.LegFileName, *scratch);
    if (SameFile(target, batchPath))
        throw PelorinError("The legend file would replace the batch file " + target, batchPath, line,
                           PelorinError::Kind::Refused);
    if (!EndsWith(target, ".leg"))
        throw PelorinError("The legend file would be copied to " + target + ", which is no .leg file", batchPath,
                           line, PelorinError::Kind::Refused);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        // Only a legend is ever replaced: whatever else lies there stays.
        try {
            ReadLegend(target, *scratch);
        } catch (const PelorinError& e) {
            // A file that cannot be read may be a legend all the same: say why.
            if (e.kind() == PelorinError::Kind::Io)
                throw PelorinError("The legend file would replace " + target +
                                       ", which cannot be read to see that it is a legend file (" + e.message() +
                                       ")",
                                   batchPath, line, PelorinError::Kind::Io);
            throw PelorinError("The legend file would replace " + target + ", which is not a legend file",
                               batchPath, line, PelorinError::Kind::Refused);
        }
    }
    CopyAtomically(state.LegFileName, target);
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
        if (batch.atEof()) throw PelorinError("The batch file is empty", path, 1, PelorinError::Kind::BadData);

        const std::int32_t graphs = batch.readInteger();
        // The radio group has two items: one graph or a comparison of two.
        if (graphs < 0 || graphs > 2)
            throw PelorinError("Invalid number of graphs " + std::to_string(graphs) + " (must be 0, 1 or 2)", path,
                               batch.line(), PelorinError::Kind::BadData);
        batch.skipLine();
        view.itemIndex = graphs - 1;
        Do_rdgrpNoGraphsClick(state, view);

        // The whole file is read before any step: a fault in a later line
        // then changes nothing on disk.
        const long dataLine1 = batch.line();
        state.DataFileName1 = batch.readLine();
        const long dataLine2 = batch.line();
        if (graphs > 1) state.DataFileName2 = batch.readLine();
        const std::string legendChoice = batch.readLine();
        const bool define = Contains(legendChoice, "efine");
        const long legendLine = batch.line();
        const std::string legendName = define ? batch.readLine() : std::string();
        show = batch.readLine();

        for (int g = 1; g <= graphs; ++g) {
            const std::string& name = g == 1 ? state.DataFileName1 : state.DataFileName2;
            const long line = g == 1 ? dataLine1 : dataLine2;
            std::error_code ec;
            if (name.empty()) throw PelorinError("The batch file names no data file on this line", path, line, PelorinError::Kind::BadData);
            if (!fs::exists(name, ec)) throw PelorinError(NamedFile(name, "data file"), path, line, PelorinError::Kind::Io);
        }
        SelectBatchFiles(state, view, afterScan);

        if (define) {
            state.LegFileName = legendName;
            state.ContLeg = false;
            view.enabled.bttnShowGraphs = true;
            view.enabled.bttnShowAnim = true;
            classes = true;
            std::error_code ec;
            if (legendName.empty())
                throw PelorinError("The batch file names no legend file on this line", path, legendLine, PelorinError::Kind::BadData);
            if (!fs::exists(legendName, ec)) throw PelorinError(NamedFile(legendName, "legend file"), path, legendLine, PelorinError::Kind::Io);
            if (legend == BatchLegend::BesideData) PlaceLegend(state, view.itemIndex == 1, path, legendLine);
        } else {
            Do_bttnContLegClick(state, view);
        }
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
