/*
 * Moves values between the program state and the texts of the special-effects window. FillSpecs
 * formats the current ranges and limits; the text-taking Apply functions parse and check their
 * input completely before the first write, so a refused entry changes nothing. Depth is shown in
 * mm but stored as a number of columns, and DepthColSize converts both ways.
 */
#include "effects/SpecialEffects.h"

#include "core/Text.h"
#include "core/DataFile.h"
#include "core/NumberText.h"

#include <algorithm>

namespace pelorin {

namespace {

std::string ValueText(double v) { return FormatFixed(v, 5, 12); }

std::string YearText(int year) { return FormatFixed(year, 0, 5); }

std::string RangeCaption(const std::string& dataFile) {
    return " Other min-max data values (" + FileNameOnly(dataFile) + ") ";
}

}  // namespace

double DepthColSize(const ProgramState& state) {
    return state.ColSize == 0.0 ? kPlainColSize : state.ColSize;
}

SpecsFields FillSpecs(const ProgramState& state, bool twoGraphs) {
    SpecsFields f;
    f.edtMin = ValueText(state.MinValue);
    f.edtMax = ValueText(state.MaxValue);
    if (twoGraphs) {
        f.edtMin1 = ValueText(state.MinValue2);
        f.edtMax1 = ValueText(state.MaxValue2);
        f.GroupBox4Caption = RangeCaption(state.DataFileName2);
    } else {
        f.edtMin1 = "-";
        f.edtMax1 = "-";
        f.GroupBox4Caption = " No second KVR ";
    }
    // 40 columns of 2.5 mm show as 100; ApplyDepth divides by the same thickness and gets the 40
    // back.
    f.edtMaxDepth = FormatFixed(state.MaxNoCols * DepthColSize(state), 0, 5);
    f.GroupBox1Caption = RangeCaption(state.DataFileName1);
    // Years BP grow with age, so the start of the window is the larger row limit.
    f.edtStartYearBP = YearText(state.MaxNoRows);
    f.edtEndYearBP = YearText(state.MinNoRows);
    return f;
}

bool ApplyValueRange(ProgramState& state, int dataSet, std::string_view minText, std::string_view maxText) {
    const auto lo = ParseDecimalText(minText);
    const auto hi = ParseDecimalText(maxText);
    // Equal limits are refused too, as they would leave a range of no width.
    if (!lo || !hi || *lo >= *hi) return false;
    if (dataSet == 2) {
        state.MinValue2 = *lo;
        state.MaxValue2 = *hi;
    } else {
        state.MinValue = *lo;
        state.MaxValue = *hi;
    }
    return true;
}

bool ApplyDepth(ProgramState& state, std::string_view maxDepthText) {
    const auto depth = ParseDecimalText(maxDepthText);
    if (!depth || *depth <= 0.0) return false;
    // The graphs, the animation grids and the read-out all index at most
    // MaxCols columns, and a window of no column has no height to draw.
    const double cols = RoundHalfEven(*depth / DepthColSize(state));
    // Tested as a double before the cast, because converting a value outside the range of int is
    // undefined. The negated form also refuses NaN.
    if (!(cols >= 1.0 && cols <= MaxCols)) return false;
    state.MaxNoCols = static_cast<int>(cols);
    return true;
}

bool ApplyYears(ProgramState& state, std::string_view startText, std::string_view endText) {
    const auto start = ParseIntegerText(startText);
    const auto end = ParseIntegerText(endText);
    if (!start || !end || !(*end < *start)) return false;
    // Years BP count rows of a data set: none lies below 0 or beyond MaxRows.
    if (*start > MaxRows || *end < 0) return false;
    state.MaxNoRows = *start;
    state.MinNoRows = *end;
    return true;
}

void ApplyAnimation(ProgramState& state, int yearStep, int delayMs) {
    // Out-of-range numbers are pulled to the nearest limit, not refused: a step of 500 becomes
    // 200.
    state.YearStep = std::clamp(yearStep, kYearStepMin, kYearStepMax);
    state.DelayStep = std::clamp(delayMs, kDelayStepMin, kDelayStepMax);
}

}  // namespace pelorin
