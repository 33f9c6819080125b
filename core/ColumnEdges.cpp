#include "core/ColumnEdges.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

// Within one binade every double is a multiple of its spacing u, and once y
// is an even multiple each addition adds the same multiple of u, so a
// stretch of steps is one product.
double ColumnEdgeAfter(double y, double d, std::int64_t n) {
    if (d == 0.0) return y;
    if (d < 0.0 && y < 0.0) return -ColumnEdgeAfter(-y, -d, n);
    while (n > 0) {
        if (!(y > 0.0 && d > 0.0) || n < 8) {
            y = NextColumnEdge(y, d);
            --n;
            continue;
        }
        int e = 0;
        std::frexp(y, &e);  // y in [2^(e-1), 2^e)
        const double u = std::ldexp(1.0, e - 53);
        const double dUnits = d / u;  // exact: a power of two apart
        const double whole = std::floor(dUnits);
        const std::int64_t yUnits = static_cast<std::int64_t>(y / u);
        const bool tie = dUnits - whole == 0.5;
        const std::int64_t top = std::int64_t{1} << 53;
        if (dUnits >= static_cast<double>(top) || (tie && yUnits % 2 != 0)) {
            y = NextColumnEdge(y, d);
            --n;
            continue;
        }
        // The rounded step in units of u: the nearer multiple, ties to the
        // even one, which from an even y is the even step.
        std::int64_t step = static_cast<std::int64_t>(whole);
        if (dUnits - whole > 0.5 || (tie && step % 2 != 0)) ++step;
        if (step == 0) return y;  // too small to move y at all
        // Steps k = 1..m keep y + d below the binade's end.
        const std::int64_t room = top - 2 - yUnits - static_cast<std::int64_t>(std::ceil(dUnits));
        if (room < 0) {
            y = NextColumnEdge(y, d);
            --n;
            continue;
        }
        const std::int64_t m = std::min<std::int64_t>(n, room / step + 1);
        y = static_cast<double>(yUnits + m * step) * u;
        n -= m;
    }
    return y;
}

}  // namespace pelorin
