#pragma once

#include "sources/DataSource.h"

#include <string>
#include <string_view>

namespace pelorin {

// Whether a header names the year column: year_bp, age, year, years BP (in
// years), ka, ka_bp (in thousands of years); case and blanks aside.
bool IsYearHeader(std::string_view header);

// Reads a CSV or TSV data set: a header row whose first field names the
// year column and whose other fields give each column's depth, either its
// top in mm (the next column's top is its bottom; the last column is as
// thick as the one before) or a span TOP-BOTTOM, with an optional unit
// ("depth_m", "(cm)", "[m]"; mm without one). The delimiter is `delimiter`,
// or sniffed from the header (tab, then semicolon, then comma). Fields may
// be quoted ("a ""b"""); empty, NA, NaN and -999 are missing. Rows may come
// in any time order. A ragged row, a field that is not a number, a depth out
// of order or a year given twice is refused with the file, line, column and
// text.
DataSource ReadCsvSource(const std::string& path, char delimiter = 0);

// A data set in the layout ReadCsvSource reads: "year_bp" and the columns'
// spans TOP-BOTTOM in mm, then a row per year, oldest first, missing values
// as empty fields; every number in its shortest text that reads back as the
// same double, with a point in every locale.
std::string CsvText(const ExploreDataSet& set);

}  // namespace pelorin
