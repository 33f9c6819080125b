#pragma once

#include "core/RowIndex.h"
#include "core/TextReader.h"

#include <cstdint>

namespace pelorin {

// Brings a reader to the starts of rows taken in ascending order, through the
// scan's row index: from the listed start at or before a row, or from where
// the reader already stands when that is nearer, reading the rows between.
class RowWalk {
public:
    RowWalk(const RowIndex& index, TextReader& reader) : index_(index), reader_(reader) {}

    // Leaves the reader at the start of `row` (at most index.completeRows),
    // calling skipRow(r) for each row r it reads past; the caller reads `row`.
    template <typename SkipRow>
    void to(std::int64_t row, SkipRow&& skipRow) {
        if (at_ != row) {
            std::int64_t listed = 0;
            const RowIndex::Place start = index_.startAtOrBefore(row, listed);
            if (at_ == 0 || at_ > row || at_ < listed) {
                reader_.seek(start.offset, start.line);
                at_ = listed;
            }
            for (; at_ < row; ++at_) skipRow(at_);
        }
        at_ = row + 1;
    }

    // Past the rows the scan read completely: the row after them.
    void toFirstIncomplete() { reader_.seek(index_.next.offset, index_.next.line); }

private:
    const RowIndex& index_;
    TextReader& reader_;
    std::int64_t at_ = 0;  // row whose start the reader stands at; 0: unknown
};

}  // namespace pelorin
