#include "core/TemporaryFiles.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace pelorin {

namespace {

// Enough for every output a run has open at once (pictures are written one
// after the other; the video's file lives beside a frame's); a path that
// finds no free slot is left to the normal cleanup.
constexpr int kSlots = 32;
constexpr std::size_t kPathBytes = 4096;

struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 holds a path to remove
    char path[kPathBytes];
};

Slot slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' state");

}  // namespace

TemporaryFileMark::TemporaryFileMark(const std::string& path) {
    if (path.size() >= kPathBytes) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(2, std::memory_order_release);
        slot_ = i;
        return;
    }
}

TemporaryFileMark::~TemporaryFileMark() { release(); }

void TemporaryFileMark::release() {
    if (slot_ >= 0) slots[slot_].state.store(0, std::memory_order_release);
    slot_ = -1;
}

void RemoveTemporaryFiles() {
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
}

}  // namespace pelorin
