#include "explore/plot/Readout.h"

#include "core/Constants.h"

#include <charconv>

namespace pelorin {

namespace {

std::string WhereText(const CellAt& cell) {
    return ExactText(cell.year) + " BP, " + ExactText(cell.top) + "\u2013" + ExactText(cell.bottom) + " mm";
}

std::string ValueText(const CellAt& cell) {
    if (!cell.inside) return "outside";
    if (cell.value == Missing) return "missing";
    std::string text = ExactText(cell.value);
    if (!cell.units.empty()) text += " " + cell.units;
    return text;
}

bool HasValue(const CellAt& cell) { return cell.inside && cell.value != Missing; }

}  // namespace

std::string ExactText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string ReadoutText(const CellAt& one) {
    if (!one.inside) return {};
    return WhereText(one) + ": " + ValueText(one);
}

std::string ReadoutText(const CellAt& one, const CellAt& two) {
    if (!one.inside && !two.inside) return {};
    const CellAt& where = one.inside ? one : two;
    std::string text = WhereText(where) + ": 1: " + ValueText(one) + "; 2: " + ValueText(two);
    // Where the second set's cell is another depth interval, it says which.
    if (one.inside && two.inside && (one.top != two.top || one.bottom != two.bottom || one.year != two.year))
        text += " (" + WhereText(two) + ")";
    text += "; 2 \u2212 1: ";
    if (HasValue(one) && HasValue(two))
        text += ExactText(two.value - one.value);
    else
        text += "missing";
    return text;
}

}  // namespace pelorin
