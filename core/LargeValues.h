#pragma once

#include <cstddef>
#include <vector>

namespace pelorin {

// `count` zeros whose storage asks the system for huge pages (2 MiB) where it
// gives them on request. Filling a data set of 160 MB in 4 KiB pages takes
// 40,000 page faults, which on a virtual machine can cost more than reading
// the values; in huge pages it takes under a hundred. The storage is an
// ordinary vector's: it moves and frees as any other.
std::vector<double> ZeroedValues(std::size_t count);

// Asks the system to back the whole huge pages inside `bytes` from `data` by
// huge pages; the pages at the two ends stay small. Only advice: a refusal
// costs the faults and changes nothing else.
void AskHugePages(const void* data, std::size_t bytes);

// Faults in, for writing, the whole pages inside `bytes` from `data` without
// changing what they hold, so that the calling thread pays for the faults
// (several threads can share the first touches of one large block). Returns
// false where the system does not offer it; nothing else changes then.
bool PrefaultPages(void* data, std::size_t bytes);

}  // namespace pelorin
