#pragma once

#include "core/ProgramState.h"

namespace pelorin {

// The colour of one data value, the one rule shared by the graph view, the
// animation and the Explore view's grey and class maps: missing values are clMissing; otherwise the class colour (class
// membership over Legend[1..NoLegend]) or the grey level of the value within
// the data set's range. Cheap to copy; build it once per pass.
class CellColorRule {
public:
    // Class mode when state.ContLeg is false (uses state.Legend/NoLegend as
    // they are now), grey mode with the range of data set 1 or 2 otherwise.
    static CellColorRule For(const ProgramState& state, int dataSet);
    static CellColorRule Classes(const ColorRec* legend1Based, int noLegend);
    static CellColorRule Grey(double min, double max);

    Color operator()(double v) const;

private:
    bool grey_ = false;
    const ColorRec* legend_ = nullptr;  // 1-based
    int noLegend_ = 0;
    double min_ = 0.0, max_ = 0.0;
};

// Class membership alone: the colour class mode gives a non-missing value.
Color ClassColor(double v, const ColorRec* legend1Based, int noLegend);
// Grey level colour of v within min..max (white at min, black at max); an
// empty range (max == min) paints every value white.
Color GreyColor(double v, double min, double max);

// The grey at position t of a range (0 its low end, white; 1 its high end,
// black): level round((1 - t) 255), ties to even; black for not-a-number.
inline Color GreyAt(double t) {
    const double g = (1.0 - t) * 255.0;
    if (!(g >= 0.0)) return clBlack;
    if (g >= 255.0) return clWhite;
    // Round-to-nearest with ties to even for 0 <= x < 2^51, inline: adding
    // and subtracting 2^52 + 2^51 leaves the integer that the default
    // rounding mode picks (the compiler keeps both steps unless told to
    // ignore IEEE rules). Called for every cell, so it avoids the library
    // call of nearbyint.
    constexpr double kShift = 6755399441055744.0;  // 2^52 + 2^51
    return static_cast<Color>((g + kShift) - kShift) * GreyUnit;
}

}  // namespace pelorin
