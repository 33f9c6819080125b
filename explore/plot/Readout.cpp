/*
 * Puts cells and data set extents into words for the reader. Both read-outs join a place from
 * WhereText to a value from ValueText, and the one for two sets adds the difference when HasValue
 * accepts both cells. Nothing is looked up in the data here except the extents PlacementText
 * describes.
 */
#include "explore/plot/Readout.h"

#include "core/Constants.h"
#include "core/NumberText.h"

namespace pelorin {

namespace {

std::string WhereText(const CellAt& cell) {
    return ShortestText(cell.year) + " BP, " + ShortestText(cell.top) + "\u2013" + ShortestText(cell.bottom) + " mm";
}

// Without units no space is added, so the text never ends in a blank.
std::string WithUnits(std::string text, const CellAt& cell) {
    if (!cell.units.empty()) text += " " + cell.units;
    return text;
}

// The order of the tests matters: the number means something only once the cell is inside, held
// and not missing. Otherwise -999 would be printed as a value. A 0 in mm off the log scale reads
// "0 mm (≤ 0, off the log scale)".
std::string ValueText(const CellAt& cell) {
    if (!cell.inside) return "outside";
    if (cell.outsideData) return "outside data set " + std::to_string(cell.set);
    if (cell.value == Missing) return "missing";
    std::string text = WithUnits(ShortestText(cell.value), cell);
    if (cell.offLogScale) text += " (\u2264 0, off the log scale)";
    return text;
}

bool HasValue(const CellAt& cell) { return cell.inside && !cell.outsideData && cell.value != Missing; }

}  // namespace

std::string ReadoutText(const CellAt& one) {
    if (!one.inside) return {};
    return WhereText(one) + ": " + ValueText(one);
}

std::string ReadoutText(const CellAt& one, const CellAt& two) {
    if (!one.inside && !two.inside) return {};
    // The place named is set 1's cell whenever the point lies in its grid, and set 2's only
    // otherwise.
    const CellAt& where = one.inside ? one : two;
    std::string text = WhereText(where) + ": 1: " + ValueText(one) + "; 2: " + ValueText(two);
    // Where the second set's cell is another depth interval, it says which.
    if (one.inside && !one.outsideData && two.inside && !two.outsideData &&
        (one.top != two.top || one.bottom != two.bottom || one.year != two.year))
        text += " (" + WhereText(two) + ")";
    text += "; 2 \u2212 1: ";
    if (HasValue(one) && HasValue(two))
        text += WithUnits(ShortestText(RoundedDifference(one.value, two.value)), one);
    else
        text += "missing";
    return text;
}

namespace {

// "4–3 years BP and 100–300 mm": the years of the first and last row
// held, the top of the first and the bottom of the last column held.
std::string HeldText(const ExploreDataSet& set) {
    // The ends are one past the last row and column held, hence the - 1 below; the test for an
    // empty range keeps that from naming a row or column before the first.
    const auto [firstRow, endRow] = set.heldRows();
    const auto [firstCol, endCol] = set.heldCols();
    if (endRow <= firstRow || endCol <= firstCol) return "no cell";
    return ShortestText(set.yearOf(firstRow)) + "\u2013" + ShortestText(set.yearOf(endRow - 1)) + " years BP and " +
           ShortestText(set.depthOf(firstCol).top) + "\u2013" + ShortestText(set.depthOf(endCol - 1).bottom) + " mm";
}

}  // namespace

std::string PlacementText(const ExploreData& data) {
    if (!data.set2) return {};
    return "Data set 2 (" + data.set2->fileName() + ") covers " + HeldText(*data.set2) + " of the view; data set 1 (" +
           data.set1.fileName() + ") covers " + HeldText(data.set1) + ".";
}

}  // namespace pelorin
