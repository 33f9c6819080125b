#pragma once

#include "core/ProgramState.h"

#include <string>
#include <string_view>

namespace pelorin {

// Texts the special-effects window shows when it opens.
struct SpecsFields {
    std::string edtMin, edtMax;    // data set 1, 5 decimals in 12 characters, blanks kept
    std::string edtMin1, edtMax1;  // data set 2, or "-" with one graph
    std::string GroupBox1Caption, GroupBox4Caption;
    std::string edtMaxDepth;       // deepest depth in mm, 5 characters
    std::string edtStartYearBP, edtEndYearBP;  // 5 characters each
};

// The thickness the depth window is measured with: ColSize, or kPlainColSize
// when the data carried none.
double DepthColSize(const ProgramState& state);

// The animation's spin edits.
inline constexpr int kYearStepMin = 1, kYearStepMax = 200;
inline constexpr int kDelayStepMin = 1, kDelayStepMax = 50;

SpecsFields FillSpecs(const ProgramState& state, bool twoGraphs);

// Each Apply takes the texts as typed and returns false, changing nothing,
// when they are refused ("Modifications unacceptable").

// Value range of data set 1 or 2: two decimal numbers, min below max.
bool ApplyValueRange(ProgramState& state, int dataSet, std::string_view minText, std::string_view maxText);

// Deepest depth shown, in mm: a positive decimal number that rounds (halves to
// even) to 1..MaxCols columns; sets MaxNoCols.
bool ApplyDepth(ProgramState& state, std::string_view maxDepthText);

// Time window in years BP: two integers with end < start, start at most
// MaxRows and end at least 0; sets MaxNoRows and MinNoRows.
bool ApplyYears(ProgramState& state, std::string_view startText, std::string_view endText);

// Frames every `yearStep` rows with `delayMs` ms between them, kept within
// the ranges of the spin edits.
void ApplyAnimation(ProgramState& state, int yearStep, int delayMs);

}  // namespace pelorin
