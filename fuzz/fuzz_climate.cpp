// Any bytes as a climate-period file ("Climate.txt"), drawn as the climate
// strip onto a small picture over a few time windows.

#include "fuzz/FuzzSupport.h"

#include "render/ClimateStrip.h"

#include <memory>

using namespace pelorin;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Scratch().file("Climate.txt");
    fuzz::WriteBytes(path, fuzz::Bytes(data, size));

    static const auto state = std::make_unique<ProgramState>();
    state->ClimFileName = path;
    for (const int rows : {0, 1, 500, 100000}) {
        state->MaxNoRows = rows;
        Canvas strip(160, 30);
        // 115 pixels across the time window; none without rows.
        ShowAge(strip, *state,
                rows > 0 ? PlotGeometry::Of(160, 30, 0, rows, 0, 1) : PlotGeometry::Of(45, 30, 0, 1, 0, 1));
    }
    (void)PeriodName(fuzz::Bytes(data, size));
    return 0;
}
