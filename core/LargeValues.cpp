/*
 * Rounds address ranges inward to page boundaries for madvise, and allocates zeroed vectors so
 * that the advice precedes the first write.
 */
#include "core/LargeValues.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace pelorin {

void AskHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end down: 4 MiB from address 3 MiB leaves 4 to 6 MiB, one huge page.
    const auto first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (start + bytes) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

bool PrefaultPages(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto first = (start + page - 1) & ~(page - 1);
    const auto end = (start + bytes) & ~(page - 1);
    // No whole page inside means nothing to fault in, which counts as success.
    if (end <= first) return true;
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}

std::vector<double> ZeroedValues(std::size_t count) {
    std::vector<double> values;
    values.reserve(count);  // the allocator's own pages, not touched yet
    AskHugePages(values.data(), count * sizeof(double));
    // Must follow the advice, since writing the zeros faults the pages in; within the reserved
    // capacity it does not reallocate.
    values.resize(count);
    return values;
}

}  // namespace pelorin
