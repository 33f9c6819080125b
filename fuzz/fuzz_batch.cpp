// Any bytes as a batch file, run as pelorin-render runs one (the legend read
// where the batch file names it, so the run writes nothing) in a folder that
// holds small data, legend and climate files. Names with a folder are left
// to other inputs: the run stays inside the scratch folder.

#include "fuzz/FuzzSupport.h"

#include "app/workflow/Batch.h"
#include "core/PelorinError.h"

#include <memory>

using namespace pelorin;

namespace {

void WriteFolder() {
    const fuzz::ScratchFolder& folder = fuzz::Scratch();
    fuzz::WriteBytes(folder.file("a.kiv"), "3 Nitrate (model) UNITS (mg/l)\n4\n10\n1 2 3\n4 5 6\n7 -999 9\n10 11 12\n");
    fuzz::WriteBytes(folder.file("b.kvr"), "0.5 1.5\n2 3\n-999 4\n");
    fuzz::WriteBytes(folder.file("a.leg"), " 2\n 1 0 6 255  low\n 2 6 12 65280  high");
    fuzz::WriteBytes(folder.file("bad.leg"), "99\n");
    fuzz::WriteBytes(folder.file("Climate.txt"), "year P PE JanT JulT PlantC ManureC name\n3 0 0 0 0 0 0 warm\n1 0 0 0 0 0 0 cold\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    WriteFolder();
    std::filesystem::current_path(fuzz::Scratch().path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    if (size > 4096 || bytes.find('/') != std::string_view::npos) return 0;
    fuzz::WriteBytes(fuzz::Scratch().file("batch.txt"), bytes);

    static const auto state = std::make_unique<ProgramState>();
    static const auto view = std::make_unique<MainView>();
    *state = ProgramState();
    state->YearStep = 2;
    *view = MainView();
    SilentPlatform platform;
    try {
        RunBatchFile("batch.txt", *state, *view, platform, {}, BatchLegend::InPlace);
    } catch (const PelorinError&) {
    }
    return 0;
}
