/*
 * Works out the pointer read-out by running the drawing backwards: PlotGeometry, built from the
 * canvas size and the state's year and column limits, turns the pixel into a year and a depth,
 * while the value is recovered from the pixel's colour. The value is therefore a class range in
 * legend mode and no finer than the grey steps in grey mode.
 */
#include "render/Readout.h"

#include "core/NumberText.h"
#include "picture/PlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelorin {

namespace {

// Drops the fraction, so 12.9 gives "12". The 9e18 limit keeps the cast within the range of long
// long; beyond that range the conversion is undefined.
std::string IntegerText(double v) {
    if (std::fabs(v) < 9e18) return std::to_string(static_cast<long long>(v));
    return FormatFixed(v, 0, 1);
}

}  // namespace

std::string ReadoutCaption(const ProgramState& state, const Canvas& canvas, double colSize, double min, double max,
                           int ix, int iy) {
    const PlotGeometry geometry = PlotGeometry::Of(canvas.width(), canvas.height(), state.MinNoRows, state.MaxNoRows,
                                                   state.MinNoCols, state.MaxNoCols);
    const double yrBP = geometry.yearOfX(ix);
    const double depthOfWindow = geometry.depthOfWindow(colSize);
    const double dpt = geometry.depthOfY(iy, colSize);

    const Color c = canvas.pixel(ix, iy);
    std::string value;
    if (!state.ContLeg) {
        // The highest class with this colour; class 1 when none has it.
        int leg = 1;
        for (int i = 1, n = std::min(state.NoLegend, MaxLegend); i <= n; ++i)
            if (state.Legend[i].Kleur == c) leg = i;
        value = FiveDecimals(state.Legend[leg].Low) + "-" + FiveDecimals(state.Legend[leg].High);
    } else {
        // Colour 0 gives share 1 and so max; 255 * GreyUnit gives share 0 and so min.
        const double share = (-static_cast<double>(c) / GreyUnit + 255) / 255;
        double waarde = (max - min) * share + min;
        // A range wider than the largest double is taken in halves.
        if (std::isinf(max - min))
            waarde = std::clamp(((max / 2 - min / 2) * share + min / 2) * 2, std::min(min, max), std::max(min, max));
        value = DataValueText(waarde);
    }

    // NaN compares false with each bound, so only the isfinite tests stop it.
    if (!std::isfinite(yrBP) || !std::isfinite(dpt) || yrBP > state.MaxNoRows || yrBP < state.MinNoRows ||
        dpt < 0 || dpt > depthOfWindow)
        return std::string();
    return "YearBP=" + IntegerText(yrBP) + "; Depth=" + IntegerText(dpt) + "; Value=" + value;
}

}  // namespace pelorin
