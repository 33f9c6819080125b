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

constexpr int kFolderSlots = 4;
constexpr std::size_t kNameBytes = 256;

struct FolderSlot {
    std::atomic<int> state{0};  // as Slot's
    std::atomic<int> count{0};
    char folder[kPathBytes];
    char prefix[kNameBytes];
    char suffix[kNameBytes];
};

FolderSlot folderSlots[kFolderSlots];

// Writes `n` with at least six digits at `out`; the characters written.
// Async-signal-safe: no allocation, no locale.
std::size_t WriteNumber(char* out, int n) {
    char reversed[16];
    std::size_t k = 0;
    unsigned int v = n < 0 ? 0u : static_cast<unsigned int>(n);
    do {
        reversed[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    std::size_t at = 0;
    for (std::size_t pad = k; pad < 6; ++pad) out[at++] = '0';
    while (k > 0) out[at++] = reversed[--k];
    return at;
}

void Append(char* buffer, std::size_t& at, const char* text) {
    for (; *text; ++text) buffer[at++] = *text;
}

void EmptyAndRemove(const FolderSlot& slot) {
    const int count = slot.count.load(std::memory_order_acquire);
    char path[kPathBytes + 2 * kNameBytes + 32];
    for (int n = 1; n <= count; ++n) {
        std::size_t at = 0;
        Append(path, at, slot.folder);
        path[at++] = '/';
        Append(path, at, slot.prefix);
        at += WriteNumber(path + at, n);
        Append(path, at, slot.suffix);
        path[at] = '\0';
        ::unlink(path);
    }
    ::rmdir(slot.folder);
}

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

TemporaryFolderMark::TemporaryFolderMark(const std::string& folder, const std::string& prefix,
                                         const std::string& suffix) {
    if (folder.size() >= kPathBytes || prefix.size() >= kNameBytes || suffix.size() >= kNameBytes) return;
    for (int i = 0; i < kFolderSlots; ++i) {
        int expected = 0;
        if (!folderSlots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
        FolderSlot& slot = folderSlots[i];
        std::memcpy(slot.folder, folder.c_str(), folder.size() + 1);
        std::memcpy(slot.prefix, prefix.c_str(), prefix.size() + 1);
        std::memcpy(slot.suffix, suffix.c_str(), suffix.size() + 1);
        slot.count.store(0, std::memory_order_release);
        slot.state.store(2, std::memory_order_release);
        slot_ = i;
        return;
    }
}

TemporaryFolderMark::~TemporaryFolderMark() { release(); }

void TemporaryFolderMark::setCount(int n) {
    if (slot_ >= 0) folderSlots[slot_].count.store(n, std::memory_order_release);
}

void TemporaryFolderMark::release() {
    if (slot_ >= 0) folderSlots[slot_].state.store(0, std::memory_order_release);
    slot_ = -1;
}

std::string NumberedName(const std::string& prefix, int n, const std::string& suffix) {
    char digits[16];
    const std::size_t k = WriteNumber(digits, n);
    return prefix + std::string(digits, k) + suffix;
}

void RemoveTemporaryFiles() {
    // The files first: a folder is removed only once empty.
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
    for (FolderSlot& slot : folderSlots)
        if (slot.state.load(std::memory_order_acquire) == 2) EmptyAndRemove(slot);
}

}  // namespace pelorin
