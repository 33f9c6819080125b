#pragma once

#include "core/FileIdentity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelorin {

// Where the rows of a data file begin, as the scan found them, so that a
// later drawing pass can read only the rows that reach the pixels. It holds
// for the file as it was scanned, whose identity it keeps: a file changed
// since (size, times, inode) has no index.
struct RowIndex {
    // Of the descriptor the scan read, taken when it was opened.
    FileIdentity identity;
    struct Place {
        std::uint64_t offset = 0;
        long line = 1;
    };
    bool headed = false;
    std::int64_t noCols = 0;
    // Rows read completely by the scan; the row after them either failed or
    // lies past the end of the data.
    std::int64_t completeRows = 0;
    // Where row completeRows + 1 starts.
    Place next;
    // True when every complete row has its values on one line, so a reader
    // taking fewer values per row still meets the same rows.
    bool oneLinePerRow = true;
    // The start of row 1 + k * stride is starts[k]; the stride grows as a
    // power of two so a file of very many short rows keeps a bounded index.
    std::int64_t stride = 1;
    std::vector<Place> starts;
    // Rows from tailFirstRow on (0: none) were read on a second thread and
    // have a grid of their own: the start of row tailFirstRow + k * tailStride
    // is tailStarts[k].
    std::int64_t tailFirstRow = 0;
    std::int64_t tailStride = 1;
    std::vector<Place> tailStarts;

    static constexpr std::size_t kMaxStarts = std::size_t{1} << 17;

    // Called by the scan at the start of row `row` (from 1), in order.
    void noteRowStart(std::int64_t row, std::uint64_t offset, long line);
    // The latest listed row start at or before `row`, and its row number.
    Place startAtOrBefore(std::int64_t row, std::int64_t& listedRow) const;
};

// The indexes of the last scans, each with the identity of the file it was
// made from. Stored by the thread that owns the program state; passes on
// other threads only look up.
class RowIndexes {
public:
    // Replaces what is kept for `path`; a null or empty index forgets it.
    void store(const std::string& path, std::shared_ptr<const RowIndex> index);
    // The index of `path` when it was made from the file of identity `id`
    // (taken from the descriptor the caller reads).
    std::shared_ptr<const RowIndex> find(const std::string& path, const FileIdentity& id) const;
    // The index of `path` when the file the path names now is the one scanned.
    std::shared_ptr<const RowIndex> find(const std::string& path) const;

private:
    struct Entry {
        std::string path;
        std::shared_ptr<const RowIndex> index;
    };
    std::vector<Entry> entries_;
};

}  // namespace pelorin
