#pragma once

#include "core/ProgramState.h"

namespace pelorin {

// The colour of one data value, the one rule shared by the graph view and the
// animation: missing values are clMissing; otherwise the class colour (class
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

}  // namespace pelorin
