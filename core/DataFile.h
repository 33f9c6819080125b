#pragma once

#include "core/ProgramState.h"
#include "core/NumberText.h"
#include "core/Text.h"
#include "core/TextReader.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// A file whose first line contains "(" has the headed layout.
bool IsHeadedFirstLine(std::string_view firstLine);

// Column count of a plain-layout file from its first line: only the space
// separates, runs of spaces count once, one leading and one trailing space
// are dropped. Returns 0 when the line holds no character above code 32
// (empty, or blanks only), which callers report as an error.
int CountPlainColumns(std::string_view firstLine);

// Units cut from a header text: what follows "UNITS" less one character,
// without "(" and ")".
std::string CutUnits(std::string_view headerText);

struct DataHeader {
    bool headed = false;
    int noCols = 0;
    int noRows = -1;        // headed only; -1 for the plain layout
    double colSize = 0.0;   // headed only
    std::string headerText; // headed only: rest of line 1 after the column count
};

// Makes the layout decision and reads the header. Afterwards the reader stands
// at the first value of the matrix (headed) or at the start of the file
// (plain). Throws for a plain first line without a column count and for
// negative counts in a header.
DataHeader ReadDataHeader(TextReader& reader);

// Values a scan keeps of one file while it reads it: the file columns
// firstCol .. firstCol + colCount - 1 (from 1) of every row it reads, in
// order, row-major; Missing for a column the file does not have. A row in
// which a damaged value ends a headed matrix is kept with the values before
// the damage and Missing after; no row after it. Beyond maxRows rows nothing
// more is kept and `cut` is set (the caller refuses such a file).
struct KeptColumns {
    std::int64_t firstCol = 1;
    std::int64_t colCount = 0;
    std::int64_t maxRows = std::numeric_limits<std::int64_t>::max();
    // Filled by the scan.
    std::int64_t rows = 0;
    bool cut = false;
    std::vector<double> values;
};

// Reads data file 1 and, with `twoGraphs`, data file 2 into the state's
// sizes, windows, ranges and units. With `trapMatrixErrors` bad data in
// the matrix of a headed file ends that matrix silently (a file that cannot
// be read still fails).
// The state's `scanOptions` say from which size a file is read on two threads
// and whom to call after each file's scan, and where to keep values of the
// rows as they are read (ScanOptions::keep): on two threads each keeps its
// own half, and the second half counts only where its rows are taken.
void ScanDataFiles(ProgramState& state, bool twoGraphs, bool trapMatrixErrors);

// "Climate.txt" in the folder of the first data file; with no folder in the
// path, in the current folder.
std::string ClimFileNameFor(const std::string& dataFile1);

// The same text, or the same existing file under another spelling
// ("a.leg", "./a.leg", a link).
bool SameFile(const std::string& a, const std::string& b);


}  // namespace pelorin
