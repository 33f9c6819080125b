#pragma once

// Small data sets whose profiles, series and differences the query tests
// work out by hand.

namespace pelorin::fixtures {

// Headed, 3 columns of 100 mm, 4 rows (years 4..1).
inline constexpr const char* kWide =
    "3 Temperature (model) UNITS (degC)\n4\n100\n"
    "1 2 3\n"
    "4 -999 6\n"
    "7 8.5 9\n"
    "0.1 11 12\n";
// Headed, 2 columns of 100 mm, 2 rows (years 4 and 3 beside kWide).
inline constexpr const char* kNarrow =
    "2 Other (run) UNITS (degC)\n2\n100\n"
    "10 20\n"
    "-999 40\n";

}  // namespace pelorin::fixtures
