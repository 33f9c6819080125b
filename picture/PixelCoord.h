#pragma once

#include "core/NumberText.h"

namespace pelorin {

// A drawing coordinate rounded half to even. Positions far off every picture
// (a climate year of 1E300, a depth tick for a tiny column thickness) are
// pulled in to just beyond the largest picture instead of overflowing an int;
// the lines drawn there are horizontal or vertical, so they clip to the same
// pixels (none) either way.
inline int PixelCoord(double v) {
    constexpr double kFar = 20000.0;
    const double r = RoundHalfEven(v);
    if (!(r > -kFar)) return -static_cast<int>(kFar);  // NaN lands here too
    if (r > kFar) return static_cast<int>(kFar);
    return static_cast<int>(r);
}

}  // namespace pelorin
