#pragma once

#include "core/Constants.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelorin {

// One value class of a legend.
struct ColorRec {
    double Low = 0.0;
    double High = 0.0;
    Color Kleur = 0;      // 0x00BBGGRR
    std::string LegTxt;   // optional label text, read with its leading blanks
};

// A whole data set for the animation: [column 1..MaxCols][row 1..MaxRows].
// The cells come from calloc, so the operating system maps a page only when
// it is first touched: a small data set costs a few pages, not 160 MB.
class DataGrid {
public:
    DataGrid();
    double& at(int col, int row) { return cells_[index(col, row)]; }
    double at(int col, int row) const { return cells_[index(col, row)]; }
    // Sets columns 1..cols, rows 1..rows to `value`; leaves the rest untouched.
    void fill(int cols, int rows, double value);

private:
    static std::size_t index(int col, int row) {
        return static_cast<std::size_t>(col - 1) * MaxRows + static_cast<std::size_t>(row - 1);
    }
    struct Free { void operator()(double* p) const; };
    std::unique_ptr<double[], Free> cells_;
};

// The start values of the scan's range reset: +-9.999999999999999E26, one unit
// in the last place short of the double nearest to 1E27.
inline const double kRangeStartMin = std::bit_cast<double>(std::uint64_t{0x4589D971E4FE8401});
inline const double kRangeStartMax = std::bit_cast<double>(std::uint64_t{0xC589D971E4FE8401});

// All state shared by the windows and actions. Owned by the main window (or
// the headless renderer) and passed by reference; there is no other global.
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

    // Large: keep ProgramState itself off the stack (own it by unique_ptr or
    // as a member of a heap object). The grids allocate lazily anyway.
    DataGrid Grid1, Grid2;
};

}  // namespace pelorin
