// The special-effects number rules under any texts: the input's first line
// is the first field, the rest the second. A refused text leaves the state as
// it was; an accepted one leaves a window that can be drawn.

#include "fuzz/FuzzSupport.h"

#include "effects/SpecialEffects.h"

#include <cstdlib>
#include <memory>

using namespace pelorin;

namespace {

void Prepare(ProgramState& state) {
    state = ProgramState();
    state.NGraphs = 2;
    state.MaxNoCols = 12;
    state.TotalRows = 900;
    state.MaxNoRows = 900;
    state.ColSize = 25.0;
    state.MinValue = -3.0;
    state.MaxValue = 7.5;
    state.MinValue2 = 0.0;
    state.MaxValue2 = 1.0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const auto [first, second] = fuzz::SplitAtLine(fuzz::Bytes(data, size));
    static const auto state = std::make_unique<ProgramState>();

    for (const int set : {1, 2}) {
        Prepare(*state);
        if (ApplyValueRange(*state, set, first, second)) {
            const double min = set == 1 ? state->MinValue : state->MinValue2;
            const double max = set == 1 ? state->MaxValue : state->MaxValue2;
            if (!(min < max)) std::abort();
        }
    }
    Prepare(*state);
    if (ApplyDepth(*state, first) && (state->MaxNoCols < 1 || state->MaxNoCols > MaxCols)) std::abort();
    Prepare(*state);
    if (ApplyYears(*state, first, second) &&
        (state->MaxNoRows > MaxRows || state->MinNoRows < 0 || state->MinNoRows >= state->MaxNoRows))
        std::abort();
    Prepare(*state);
    (void)FillSpecs(*state, true);
    return 0;
}
