#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelorin {

// One data set's cell under the pointer, as its model finds it.
struct CellAt {
    bool inside = false;     // false: the point lies outside this data set
    double year = 0.0;       // years BP of the cell's row
    double top = 0.0, bottom = 0.0;  // depth interval of its column, mm
    double value = 0.0;      // as the file gives it; -999 is missing
    std::string units;
};

// The shortest text that reads back to the same double, with a point in
// every locale.
std::string ExactText(double value);

// The status line of a pointer over a map: year BP, depth interval
// top-bottom, the value exactly or "missing", and the units; with two data
// sets both values and their difference (2 - 1, "missing" where either is).
// Empty when the point lies outside every data set.
std::string ReadoutText(const CellAt& one);
std::string ReadoutText(const CellAt& one, const CellAt& two);

}  // namespace pelorin
