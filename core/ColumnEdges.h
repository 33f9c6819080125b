#pragma once

#include <cstdint>

namespace pelorin {

// Where the cells of a column of values lie down a picture: each edge is the
// one above plus the column height, added one column at a time and rounded
// as the machine rounds each sum. The graphs and the animation place their
// cells so; the same sums give the same pixels in both.
inline double NextColumnEdge(double edge, double height) { return edge + height; }

// The edge `n` columns below `edge`: exactly what n NextColumnEdge steps
// leave, without making them one by one, so a run of a million cells of one
// colour costs what a few do.
double ColumnEdgeAfter(double edge, double height, std::int64_t n);

}  // namespace pelorin
