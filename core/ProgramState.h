#pragma once

#include "core/Constants.h"
#include "core/RowIndex.h"

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace pelorin {

struct DataHeader;
struct KeptColumns;

// One value class of a legend.
struct ColorRec {
    double Low = 0.0;
    double High = 0.0;
    Color Kleur = 0;      // 0x00BBGGRR
    std::string LegTxt;   // optional label text, read with its leading blanks
};

// A data set as the animation paints it: columns 1..cols() of the rows it
// shows. The grid stands for MaxCols x MaxRows values, but only the rows a
// run paints are kept, so a run showing every tenth year reads a tenth of
// the values into memory, and a grid never used costs nothing. Copies share
// the values: a run keeps its copy while a later load makes new ones.
class DataGrid {
public:
    // Forgets what was kept and makes room for `cols` columns of each of
    // `rows` (1..MaxRows), every value Missing.
    void reset(int cols, const std::vector<int>& rows);
    // The values of kept row `row`, columns 1..cols() at [0..cols()-1];
    // nullptr for a row not kept.
    double* row(int row) { return const_cast<double*>(keptRow(row)); }
    // Missing outside the kept rows and columns.
    double at(int col, int row) const;
    int cols() const { return kept_ ? kept_->cols : 0; }

private:
    const double* keptRow(int row) const;

    struct Free { void operator()(double* p) const; };
    struct Kept {
        int cols = 0;
        std::vector<int> slot;  // row -> 1 + its place in cells; 0: not kept
        std::unique_ptr<double[], Free> cells;
    };
    std::shared_ptr<Kept> kept_;
};

// The start values of a file scan's running range: beyond every value a file
// can hold, so the first value replaces them however large it is.
inline constexpr double kRangeStartMin = std::numeric_limits<double>::infinity();
inline constexpr double kRangeStartMax = -std::numeric_limits<double>::infinity();

// The range the scan's reset gives, which a data set without a single value
// keeps (all missing, or the second data set of one graph):
// +-9.999999999999999E26, one unit in the last place short of the double
// nearest to 1E27, the values such a data set has always shown.
inline const double kEmptyRangeMin = std::bit_cast<double>(std::uint64_t{0x4589D971E4FE8401});
inline const double kEmptyRangeMax = std::bit_cast<double>(std::uint64_t{0xC589D971E4FE8401});

// How a scan of data files reads them. Tests and benchmarks move the bound
// to compare one thread with two, and look at each file between its scan and
// the pictures, where another program may change it.
struct ScanOptions {
    // A file of at least this many bytes whose rows each sit on one line is
    // scanned on two threads, with the same outcome as on one; below it a
    // second thread costs more than it saves.
    std::uint64_t twoThreadsFrom = std::uint64_t{4} << 20;
    // Called with each data file's path once its scan is done.
    std::function<void(const std::string& path)> afterScan;
    // Asked with each data file's path and header before its rows are read:
    // where to keep values of its rows while they are read (null: nowhere).
    // The values then need no second read of the file.
    std::function<KeptColumns*(const std::string& path, const DataHeader& header)> keep;
};

// All state shared by the windows and actions. Owned by the main window (or
// the headless renderer) and passed by reference. The one other variable of
// static storage that changes is the list of temporary files the command's
// signal handler removes (core/TemporaryFiles), which a handler can reach
// nowhere else; the rest are fonts and colour tables made once.
struct ProgramState {
    int NGraphs = 0;
    int MaxNoCols = 0;   // last column of the depth window
    int MinNoCols = 0;   // always 0: columns MinNoCols+1..MaxNoCols are shown
    int TotalRows = 0;   // larger row count of the loaded files
    int MaxNoRows = 0;   // oldest year BP of the time window
    int MinNoRows = 0;   // youngest year BP of the time window
    int NoLegend = 0;
    int TicInt = 0;
    int YearStep = 10;
    int DelayStep = 5;

    double MinValue = 0.0, MaxValue = 0.0;
    double MinValue2 = 0.0, MaxValue2 = 0.0;
    double DeltValue = 0.0, DeltValue2 = 0.0;
    double ColSize = 0.0;  // mm per column, from the last headed file scanned

    std::string DataFileName1, DataFileName2;
    std::string ClimFileName;
    std::string Eenheden1, Eenheden2;  // units texts
    std::string LegFileName;           // legend file named in a batch file

    std::array<ColorRec, MaxLegend + 1> Legend{};  // 1-based; [0] unused
    bool ContLeg = false;
    bool BatchMode = false;
    bool AlignTop = false;

    // What the last scan forgave: for each headed matrix it ended early at a
    // bad number, the error naming its file and line.
    std::vector<std::string> MatrixEndedEarly;

    DataGrid Grid1, Grid2;

    // Where the rows of the last scanned files start, so later passes over
    // them read only the rows they need.
    RowIndexes rowIndexes;
    ScanOptions scanOptions;

    // The data, legend and climate files read since the last file selection
    // that held NUL bytes, and how many of them the user was told of.
    std::vector<std::string> NulByteFiles;
    std::size_t NulByteFilesTold = 0;
};

// Notes that `path` held NUL bytes (once per file).
void NoteNulBytes(ProgramState& state, const std::string& path);

}  // namespace pelorin
