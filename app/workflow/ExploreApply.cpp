#include "app/workflow/ExploreApply.h"

#include "app/workflow/ShowGraphs.h"
#include "core/NumberText.h"
#include "effects/SpecialEffects.h"

#include <cmath>

namespace pelorin {

bool Do_ApplyExploreWindow(ProgramState& state, MainView& view, Platform& platform, double oldYear,
                           double youngYear, double bottomMm) {
    if (!std::isfinite(oldYear) || !std::isfinite(youngYear) || !std::isfinite(bottomMm)) return false;
    // The texts a user would type into Special Effects, so the same checks
    // decide; both are tried on a copy so a refused half changes nothing.
    const std::string start = RemoveBlanks(FormatFixed(std::ceil(oldYear), 0, 1));
    const std::string end = RemoveBlanks(FormatFixed(std::floor(youngYear), 0, 1));
    const std::string depth = RemoveBlanks(FormatFixed(bottomMm, 5, 1));
    ProgramState trial;
    trial.ColSize = state.ColSize;
    trial.MaxNoCols = state.MaxNoCols;
    if (!ApplyYears(trial, start, end) || !ApplyDepth(trial, depth)) return false;
    state.MaxNoRows = trial.MaxNoRows;
    state.MinNoRows = trial.MinNoRows;
    state.MaxNoCols = trial.MaxNoCols;
    if (view.enabled.bttnShowGraphs) Do_bttnShowGraphsClick(state, view, platform);
    return true;
}

}  // namespace pelorin
