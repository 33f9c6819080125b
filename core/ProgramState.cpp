/*
 * Keeps the values of only those rows a caller asks for and finds them by row number. reset()
 * builds a whole new store and puts it in place as its last step; at() and row() both go through
 * keptRow(), which turns a row number into a place in one block of doubles. NoteNulBytes stands
 * apart and keeps a list of paths without repeats.
 */
#include "core/ProgramState.h"

#include "core/LargeValues.h"

#include <algorithm>
#include <cstdlib>
#include <new>


namespace pelorin {

void DataGrid::reset(int cols, const std::vector<int>& rows) {
    // New values, never the old ones: a copy may still be showing them.
    auto fresh = std::make_shared<Kept>();
    fresh->cols = std::clamp(cols, 0, MaxCols);
    int last = 0;
    for (const int r : rows)
        if (r >= 1 && r <= MaxRows) last = std::max(last, r);
    // Rows 10, 20, 10 give a slot of 21 entries with slot[10] = 1 and slot[20] = 2: a repeated row
    // takes no second place.
    fresh->slot.assign(static_cast<std::size_t>(last) + 1, 0);
    int kept = 0;
    for (const int r : rows)
        if (r >= 1 && r <= MaxRows && fresh->slot[r] == 0) fresh->slot[r] = ++kept;
    const std::size_t count = static_cast<std::size_t>(kept) * static_cast<std::size_t>(fresh->cols);
    if (count == 0) {
        kept_ = fresh;
        return;
    }

    // A large grid asks for huge pages where the system gives them on request:
    // filling it then takes far fewer page faults.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t bytes = count * sizeof(double);
    void* p = nullptr;
    if (bytes >= kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (::posix_memalign(&p, kHugePage, rounded) != 0) p = nullptr;
        if (p) AskHugePages(p, rounded);
    } else {
        p = std::malloc(bytes);
    }
    // kept_ is still the old store here, so a failed allocation leaves the grid as it was.
    if (!p) throw std::bad_alloc();
    fresh->cells.reset(static_cast<double*>(p));
    std::fill_n(fresh->cells.get(), count, Missing);
    kept_ = fresh;
}

const double* DataGrid::keptRow(int row) const {
    if (!kept_ || row < 1 || row >= static_cast<int>(kept_->slot.size()) || kept_->slot[row] == 0) return nullptr;
    return kept_->cells.get() + static_cast<std::size_t>(kept_->slot[row] - 1) * static_cast<std::size_t>(kept_->cols);
}

double DataGrid::at(int col, int row) const {
    const double* values = keptRow(row);
    return values && col >= 1 && col <= kept_->cols ? values[col - 1] : Missing;
}

// The cells come from malloc or posix_memalign, so free, not delete[], must release them.
void DataGrid::Free::operator()(double* p) const { std::free(p); }

void NoteNulBytes(ProgramState& state, const std::string& path) {
    if (std::find(state.NulByteFiles.begin(), state.NulByteFiles.end(), path) == state.NulByteFiles.end())
        state.NulByteFiles.push_back(path);
}

}  // namespace pelorin
