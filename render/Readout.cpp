#include "render/Readout.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelorin {

namespace {

std::string IntegerText(double v) {
    if (std::fabs(v) < 9e18) return std::to_string(static_cast<long long>(v));
    return FormatFixed(v, 0, 1);
}

}  // namespace

std::string ReadoutCaption(const ProgramState& state, const Canvas& canvas, double colSize, double min, double max,
                           int ix, int iy) {
    const int W = canvas.width(), H = canvas.height();
    const std::int64_t span = std::int64_t{state.MaxNoRows} - state.MinNoRows;
    const double yr = static_cast<double>(span * (ix - XOffsetL)) / (W - XOffsetL - XOffsetR);
    const double yrBP = RoundHalfEven(state.MaxNoRows - yr);
    const double depthOfWindow = static_cast<double>(std::int64_t{state.MaxNoCols} - state.MinNoCols) * colSize;
    const double dpt = RoundHalfEven((iy - YOffsetT) * depthOfWindow / (H - YOffsetT - YOffsetB));

    const Color c = canvas.pixel(ix, iy);
    std::string value;
    if (!state.ContLeg) {
        // The highest class with this colour; class 1 when none has it.
        int leg = 1;
        for (int i = 1, n = std::min(state.NoLegend, MaxLegend); i <= n; ++i)
            if (state.Legend[i].Kleur == c) leg = i;
        value = FiveDecimals(state.Legend[leg].Low) + "-" + FiveDecimals(state.Legend[leg].High);
    } else {
        const double waarde = (max - min) * ((-static_cast<double>(c) / GreyUnit + 255) / 255) + min;
        value = FiveDecimals(waarde);
    }

    if (!std::isfinite(yrBP) || !std::isfinite(dpt) || yrBP > state.MaxNoRows || yrBP < state.MinNoRows ||
        dpt < 0 || dpt > depthOfWindow)
        return std::string();
    return "YearBP=" + IntegerText(yrBP) + "; Depth=" + IntegerText(dpt) + "; Value=" + value;
}

}  // namespace pelorin
