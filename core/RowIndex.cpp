#include "core/RowIndex.h"

#include <mutex>
#include <sys/stat.h>

namespace pelorin {

void RowIndex::noteRowStart(std::int64_t row, std::uint64_t offset, long line) {
    if ((row - 1) % stride != 0) return;
    if (starts.size() == kMaxStarts) {
        // Keep every other start: rows 1, 1 + 2 * stride, ...
        std::size_t kept = 0;
        for (std::size_t i = 0; i < starts.size(); i += 2) starts[kept++] = starts[i];
        starts.resize(kept);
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
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>((row - 1) / stride), starts.size() - 1);
    listedRow = 1 + static_cast<std::int64_t>(k) * stride;
    return starts[k];
}

namespace {

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const Identity&) const = default;
};

bool IdentityOf(const std::string& path, Identity& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
}

struct Entry {
    std::string path;
    Identity id;
    std::shared_ptr<const RowIndex> index;
};

// Two data files are compared at most, plus one left over from the last
// selection.
constexpr std::size_t kKept = 3;
std::mutex gMutex;
std::vector<Entry> gEntries;

}  // namespace

void StoreRowIndex(const std::string& path, std::shared_ptr<const RowIndex> index) {
    Identity id;
    const bool known = IdentityOf(path, id);
    std::lock_guard lock(gMutex);
    std::erase_if(gEntries, [&](const Entry& e) { return e.path == path; });
    if (!known || !index || index->starts.empty()) return;
    if (gEntries.size() == kKept) gEntries.erase(gEntries.begin());
    gEntries.push_back({path, id, std::move(index)});
}

std::shared_ptr<const RowIndex> FindRowIndex(const std::string& path) {
    Identity id;
    if (!IdentityOf(path, id)) return nullptr;
    std::lock_guard lock(gMutex);
    for (const Entry& e : gEntries)
        if (e.path == path && e.id == id) return e.index;
    return nullptr;
}

}  // namespace pelorin
