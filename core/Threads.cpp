/*
 * Starts helper threads and turns a refusal by the system into an empty result. The atomic flag is
 * read before each attempt, so a forced failure takes callers down the same fallback path.
 */
#include "core/Threads.h"

#include <atomic>
#include <system_error>

namespace pelorin {

namespace {
std::atomic<bool> startFails{false};
}

std::optional<std::thread> TryStartThread(std::function<void()> work) {
    if (startFails.load(std::memory_order_relaxed)) return std::nullopt;
    try {
        return std::thread(std::move(work));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

bool ThreadsCanStart() {
    std::optional<std::thread> probe = TryStartThread([] {});
    if (!probe) return false;
    probe->join();
    return true;
}

void SetThreadStartFails(bool fail) { startFails.store(fail, std::memory_order_relaxed); }

}  // namespace pelorin
