#pragma once

#include <cstdint>

namespace pelorin {

// Colours are 0x00BBGGRR: red in the low byte.
using Color = std::int32_t;

constexpr int MaxLegend = 14;   // most classes a legend can have
constexpr int XOffsetL = 30;    // plot frame starts at x = 30
constexpr int XOffsetR = 15;    // right margin; plot width = W - 45
constexpr int YOffsetT = 20;    // plot frame starts at y = 20
constexpr int YOffsetB = 20;    // bottom margin; plot height = H - 40
constexpr int XTic = 5;         // tick length on the time axis
constexpr int YTic = 5;         // tick length on the depth axis
constexpr double Missing = -999.0;          // compared by exact equality
constexpr Color clMissing = 0xFF0000;       // pure blue
constexpr int MaxCols = 200;    // DataGrid capacity in columns
constexpr int MaxRows = 100000; // DataGrid capacity in rows

// Column thickness of a plain-layout file, which carries none: its graphs,
// animation and depth window all use 50 mm per column.
constexpr double kPlainColSize = 50.0;

constexpr Color clBlack = 0x000000;
constexpr Color clWhite = 0xFFFFFF;
constexpr Color GreyUnit = 65793;  // 0x010101: grey of level k is k * GreyUnit

}  // namespace pelorin
