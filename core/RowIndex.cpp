/*
 * Keeps a bounded list of where rows begin, finds the listed start at or before a wanted row, and
 * holds finished indexes by path. Rows are noted in ascending order while scanning; the list thins
 * itself when full, and a lookup is then one division by the stride. An index is handed out only
 * if the identity asked about equals the one it was made from.
 */
#include "core/RowIndex.h"

#include "core/TextReader.h"

#include <fcntl.h>
#include <unistd.h>

namespace pelorin {

void RowIndex::noteRowStart(std::int64_t row, std::uint64_t offset, long line) {
    if ((row - 1) % stride != 0) return;
    if (starts.size() == kMaxStarts) {
        // Keep every other start: rows 1, 1 + 2 * stride, ...
        std::size_t kept = 0;
        for (std::size_t i = 0; i < starts.size(); i += 2) starts[kept++] = starts[i];
        starts.resize(kept);
        // Row 131073 meets a full list of stride 1: rows 1, 3, 5... stay, and it lands at index
        // 65536 with stride 2.
        stride *= 2;
        if ((row - 1) % stride != 0) return;
    }
    starts.push_back({offset, line});
}

RowIndex::Place RowIndex::startAtOrBefore(std::int64_t row, std::int64_t& listedRow) const {
    if (tailFirstRow > 0 && row >= tailFirstRow) {
        const std::size_t k =
            std::min<std::size_t>(static_cast<std::size_t>((row - tailFirstRow) / tailStride), tailStarts.size() - 1);
        listedRow = tailFirstRow + static_cast<std::int64_t>(k) * tailStride;
        return tailStarts[k];
    }
    // With stride 4, row 10 gives k = 2, listed row 9; rows past the grid get the last start.
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>((row - 1) / stride), starts.size() - 1);
    listedRow = 1 + static_cast<std::int64_t>(k) * stride;
    return starts[k];
}

namespace {

// Two data files are compared at most, plus one left over from the last
// selection.
constexpr std::size_t kKept = 3;

}  // namespace

void RowIndexes::store(const std::string& path, std::shared_ptr<const RowIndex> index) {
    std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
    if (!index || index->starts.empty()) return;
    // The front entry is the one stored longest ago, as storing a path again moves it to the back.
    if (entries_.size() == kKept) entries_.erase(entries_.begin());
    entries_.push_back({path, std::move(index)});
}

std::shared_ptr<const RowIndex> RowIndexes::find(const std::string& path, const FileIdentity& id) const {
    for (const Entry& e : entries_)
        if (e.path == path && e.index->identity == id) return e.index;
    return nullptr;
}

std::shared_ptr<const RowIndex> RowIndexes::find(const std::string& path) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FileIdentity id;
    const bool known = IdentityOfDescriptor(fd, id);
    ::close(fd);
    return known ? find(path, id) : nullptr;
}

}  // namespace pelorin
