#pragma once

#include "ProgramState.h"

#include <string>
#include <vector>

namespace pelorin {

// The legend file lies beside the first data file: its path with the last
// three characters replaced by "leg".
std::string LegendPath(const std::string& dataFile1);

// One class as the editor writes it: the bounds as their texts, unchanged.
struct LegendRow {
    std::string low;
    std::string high;
    Color colour = 0;
    std::string label;  // written after two blanks
};

// Creates or overwrites `path` with the header and rows[0..n-1] as classes 1..n.
void WriteLegend(const std::string& path, int n, const std::vector<LegendRow>& rows);

// Reads the class count into state.NoLegend and the class lines into
// state.Legend[1..NoLegend] (class numbers are read and ignored).
void ReadLegend(const std::string& path, ProgramState& state);

}  // namespace pelorin
