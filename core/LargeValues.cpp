#include "core/LargeValues.h"

#include <cstdint>
#include <sys/mman.h>

namespace pelorin {

std::vector<double> ZeroedValues(std::size_t count) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    std::vector<double> values;
    values.reserve(count);  // the allocator's own pages, not touched yet
    // The advice covers the whole huge pages inside the block; the pages at
    // its two ends stay small. A refusal only costs the faults.
    const auto first = (reinterpret_cast<std::uintptr_t>(values.data()) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(values.data() + count) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
    values.resize(count);
    return values;
}

}  // namespace pelorin
