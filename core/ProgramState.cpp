#include "core/ProgramState.h"

#include <cstdlib>
#include <new>

namespace pelorin {

DataGrid::DataGrid() {
    void* p = std::calloc(static_cast<std::size_t>(MaxCols) * MaxRows, sizeof(double));
    if (!p) throw std::bad_alloc();
    cells_.reset(static_cast<double*>(p));
}

void DataGrid::Free::operator()(double* p) const { std::free(p); }

void DataGrid::fill(int cols, int rows, double value) {
    if (cols > MaxCols) cols = MaxCols;
    if (rows > MaxRows) rows = MaxRows;
    for (int c = 1; c <= cols; ++c) {
        double* column = &cells_[index(c, 1)];
        for (int r = 0; r < rows; ++r) column[r] = value;
    }
}

}  // namespace pelorin
