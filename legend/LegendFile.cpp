/*
 * Writes and reads the legend text file: a header line with the class count, then class lines
 * holding a number, two bounds, a colour and a label. WriteLegend joins the whole text in memory
 * before OutputFile is opened. The two ways of reading share ReadCount but place lines
 * differently: ReadLegend fills program state by line order, while the import goes by the number
 * on the line and passes each class to a callback.
 */
#include "legend/LegendFile.h"

#include "core/Text.h"
#include "core/DataFile.h"
#include "core/NumberText.h"
#include "core/OutputFile.h"
#include "core/PelorinError.h"
#include "core/TextReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pelorin {

namespace {

std::string CountRefusal(long count) {
    return "Invalid number of legend classes " + std::to_string(count) + " (1 to " +
           std::to_string(MaxLegend) + " allowed)";
}

// The line number is taken before the read, so a refusal points at the header. Skipping the rest
// of that line leaves the reader at the first class line.
std::int32_t ReadCount(TextReader& reader) {
    const long headerLine = reader.line();
    const std::int32_t n = reader.readIntegerWithPrefixes();
    if (n < 1 || n > MaxLegend) throw PelorinError(CountRefusal(n), reader.path(), headerLine, PelorinError::Kind::BadData);
    reader.skipLine();
    return n;
}

[[noreturn]] void RefuseShortFile(const TextReader& reader, int classNo) {
    throw PelorinError("Legend file ends before class line " + std::to_string(classNo), reader.path(),
                       reader.line(), PelorinError::Kind::BadData);
}

}  // namespace

// The point belongs to the part that stays: "run1.dat" gives "run1.leg".
std::string LegendPath(const std::string& dataFile1) { return DropLastChars(dataFile1, 3) + "leg"; }

void WriteLegend(const std::string& path, int n, const std::vector<LegendRow>& rows) {
    // Both checks come before the file is opened, so a refused call leaves an existing legend as
    // it was.
    if (n < 1 || n > MaxLegend) throw PelorinError(CountRefusal(n), path, 0, PelorinError::Kind::Refused);
    if (rows.size() < static_cast<std::size_t>(n))
        throw PelorinError("Legend has " + std::to_string(rows.size()) + " rows for " + std::to_string(n) +
                               " classes",
                           path, 0, PelorinError::Kind::Refused);

    std::string text = FormatFixed(n, 0, 2);
    for (int i = 1; i <= n; ++i) {
        const LegendRow& row = rows[static_cast<std::size_t>(i - 1)];
        // The last class line ends the file: no line end follows it.
        text += '\n';
        text += FormatFixed(i, 0, 2);
        text += ' ';
        text += row.low;
        text += ' ';
        text += row.high;
        text += ' ';
        // The colour is written as a decimal number: red, 0x0000FF, becomes 255.
        text += std::to_string(row.colour);
        text += "  ";
        text += row.label;
    }

    // A legend written while the program reads it is either the old one or
    // the whole new one, never half.
    OutputFile out(path, "Cannot create file");
    out.setFailure("Cannot write file");
    out.write(text);
    out.commit(true);
}

const std::string* DataFileReplacedBy(const std::string& legendPath, const ProgramState& state, bool withSecond) {
    for (const std::string* data : {&state.DataFileName1, &state.DataFileName2}) {
        // This compares addresses, not names, so two data files with the same name are still told
        // apart. The pointer returned points into `state`.
        if (data == &state.DataFileName2 && !withSecond) break;
        if (!data->empty() && SameFile(legendPath, *data)) return data;
    }
    return nullptr;
}

namespace {

// Values go straight into `state`, so a failure part-way leaves the new count and the classes read
// before it.
void ReadLegendClasses(TextReader& reader, ProgramState& state) {
    const int n = ReadCount(reader);
    state.NoLegend = n;
    for (int k = 1; k <= n; ++k) {
        if (reader.atEof()) RefuseShortFile(reader, k);
        ColorRec& rec = state.Legend[static_cast<std::size_t>(k)];
        reader.readIntegerWithPrefixes();  // the class number: line order decides
        rec.Low = reader.readReal();
        rec.High = reader.readReal();
        rec.Kleur = reader.readIntegerWithPrefixes();
        rec.LegTxt = reader.readRestOfLine();
        reader.skipLine();
    }
}

}  // namespace

void ReadLegend(const std::string& path, ProgramState& state) {
    TextReader reader(path);
    try {
        ReadLegendClasses(reader, state);
    } catch (...) {
        // The note about NUL bytes is made on failure too, and the same exception then goes on to
        // the caller.
        if (reader.heldNul()) NoteNulBytes(state, path);
        throw;
    }
    if (reader.heldNul()) NoteNulBytes(state, path);
}


// With a count of 3 and lines numbered 2, 20 and 3, classes 2 and 3 are passed on, 20 is dropped
// and reading ends at 3. A repeated number is passed on again.
void ReadLegendForImport(const std::string& path, const std::function<void(int count)>& onCount,
                         const std::function<void(const ImportedClass&)>& onLine) {
    TextReader reader(path);
    const int count = ReadCount(reader);
    onCount(count);
    for (;;) {
        if (reader.atEof()) RefuseShortFile(reader, count);
        ImportedClass line;
        line.number = reader.readIntegerWithPrefixes();
        line.low = reader.readReal();
        line.high = reader.readReal();
        line.colour = reader.readIntegerWithPrefixes();
        line.label = reader.readRestOfLine();
        reader.skipLine();
        // Only classes 1..MaxLegend exist; other numbers change nothing.
        if (line.number >= 1 && line.number <= MaxLegend) onLine(line);
        // The test comes after the hand-over, so the class numbered `count` is delivered as well;
        // lines after it stay unread.
        if (line.number == count) return;
    }
}

ImportedLegend ReadLegendForImport(const std::string& path) {
    ImportedLegend legend;
    ReadLegendForImport(
        path, [&legend](int count) { legend.count = count; },
        [&legend](const ImportedClass& line) { legend.lines.push_back(line); });
    return legend;
}

}  // namespace pelorin
