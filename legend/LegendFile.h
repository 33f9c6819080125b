#pragma once

#include "core/ProgramState.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// The legend file lies beside the first data file: its path with the last
// three characters replaced by "leg".
std::string LegendPath(const std::string& dataFile1);

// The data file (1, or 2 when `withSecond`) that writing the legend file
// `legendPath` would replace, or null: a data file whose name already ends
// in "leg" is its own legend path.
const std::string* DataFileReplacedBy(const std::string& legendPath, const ProgramState& state,
                                      bool withSecond = true);

// One class as the editor writes it: the bounds as their texts, unchanged.
struct LegendRow {
    std::string low;
    std::string high;
    Color colour = 0;
    std::string label;  // written after two blanks
};

// Creates or replaces `path` (through OutputFile: whole or not at all, a link
// there replaced rather than written through) with the header and
// rows[0..n-1] as classes 1..n. Refuses (PelorinError) a count outside
// 1..MaxLegend or fewer rows than n.
void WriteLegend(const std::string& path, int n, const std::vector<LegendRow>& rows);

// Reads the class count into state.NoLegend and the class lines into
// state.Legend[1..NoLegend] (class numbers are read and ignored). A count
// outside 1..MaxLegend, or a file that ends before its last class line, is
// refused with a PelorinError naming the file.
void ReadLegend(const std::string& path, ProgramState& state);

// One class line as the editor's import reads it: placed by its number.
struct ImportedClass {
    int number = 0;
    double low = 0.0;
    double high = 0.0;
    Color colour = 0;
    std::string label;  // as read, with its leading blanks
};

struct ImportedLegend {
    int count = 0;
    // In file order, up to the line numbered `count`; lines numbered outside
    // 1..MaxLegend are left out, since no class exists for them.
    std::vector<ImportedClass> lines;
};

// The import's reading: the header's count, then class lines until the line
// whose class number equals the count. Refuses a count outside 1..MaxLegend
// and a file that ends before that line.
ImportedLegend ReadLegendForImport(const std::string& path);

// The same reading, handing over the count and then each class line as soon
// as it is read, so that what comes before a faulty line is already passed on
// when the reading fails.
void ReadLegendForImport(const std::string& path, const std::function<void(int count)>& onCount,
                         const std::function<void(const ImportedClass&)>& onLine);

}  // namespace pelorin
