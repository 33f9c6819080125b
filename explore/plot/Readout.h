#pragma once

#include "explore/ExploreModel.h"

#include <optional>
#include <string>
#include <vector>

namespace pelorin {

// One data set's cell under the pointer, as its model finds it.
struct CellAt {
    bool inside = false;     // false: the point lies outside this data set's grid
    // Inside the grid but outside the rows and columns the file holds (a
    // shorter or narrower data set placed beside the other): no value here,
    // which is not the same as a missing value in the file.
    bool outsideData = false;
    int set = 1;             // which data set: 1 or 2 (0: the difference)
    double year = 0.0;       // years BP of the cell's row
    double top = 0.0, bottom = 0.0;  // depth interval of its column, mm
    double value = 0.0;      // as the file gives it; -999 is missing
    // The map shows its values on a log scale, where this value (<= 0) has
    // no place: it is painted in the colour of its own.
    bool offLogScale = false;
    std::string units;
};

// The status line of a pointer over a map: year BP, depth interval
// top-bottom, the value exactly (ShortestText), "missing" or "outside data
// set N", and the units; with two data sets both values and their difference
// (2 - 1 to the decimals of the two values, with the units; "missing" where
// either is). Empty when the point lies outside every data set.
std::string ReadoutText(const CellAt& one);
std::string ReadoutText(const CellAt& one, const CellAt& two);

// Where the rows and columns each data set holds lie in the view, in
// words: "Data set 2 (b.asg) covers 4–3 years BP and 100–300 mm of the
// view; data set 1 (a.asg) covers 4–1 years BP and 0–300 mm." Cells beyond
// them read as outside that data set. Empty with one data set.
std::string PlacementText(const ExploreData& data);

}  // namespace pelorin
