#pragma once

#include "picture/Canvas.h"
#include "core/ProgramState.h"

#include <string>
#include <string_view>

namespace pelorin {

// The class legend on the legend strip (Image3): title line and one label
// and colour box per class, in columns of five.
void ShowLegend(Canvas& image3, const ProgramState& state, int noLegend);

// The continuous grey-scale legend: one bar for data set 1 and, with
// `twoGraphs`, a second bar 60 pixels lower for data set 2.
void ShowContLegend(Canvas& image3, const ProgramState& state, bool twoGraphs);

// The texts both strips are built from.

// A class bound: five decimals, blanks removed, cut after the third decimal.
std::string ClassBoundText(double v);
// A range end of the grey scale from its 12-character five-decimal text (or a
// replacement such as "0"): blanks removed, and cut after the second decimal
// when at least two characters stand before the point.
std::string GreyBoundText(std::string_view paddedText);
// The end labels of the grey bars, data set 1's low and high end, then data
// set 2's: range ends that the scan widened from 0 (or 1) are written "0" ("1").
struct GreyRangeTexts {
    std::string t1, t2, t5, t6;
};
GreyRangeTexts GreyRangeLabels(const ProgramState& state);
// The label of class i of a legend of noLegend classes: its trimmed LegTxt,
// or "low - high" with the bounds that stand for 0 written "0".
std::string ClassLabel(const ProgramState& state, int i, int noLegend);
// Title lines, already shortened to at most 80 characters.
std::string ClassLegendTitle(const ProgramState& state);
std::string GreyLegendTitle(const std::string& dataFile, const std::string& units);

}  // namespace pelorin
