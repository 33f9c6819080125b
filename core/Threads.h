#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

namespace pelorin {

// A helper thread running `work`, where the system gives one. Where it does
// not (a limit on threads or processes, too little memory for a stack)
// nothing runs and the result is empty: the caller then does the work
// itself, more slowly but to the same result.
std::optional<std::thread> TryStartThread(std::function<void()> work);

// Whether a helper thread can be started now (one is started and joined).
// Work that a library hands to its own pool of threads waits for ever where
// none can start; a caller that knows it does the work another way.
bool ThreadsCanStart();

// For tests: while set, every TryStartThread fails as it does at the
// system's thread limit.
void SetThreadStartFails(bool fail);

// From this much work on (pixels of an image, cells of the data) it is split
// between two threads: a zoom or pan step of a screen-sized view then takes
// half the time on a machine of two cores.
inline constexpr std::size_t kWorkForTwoThreads = 64 * 1024;

// Whether work of this size is worth a second thread.
inline bool WorthTwoThreads(std::size_t size) {
    return size >= kWorkForTwoThreads && std::thread::hardware_concurrency() > 1;
}

// Calls work(0, n) alone, or, with `split`, work(n / 2, n) on a helper
// thread beside work(0, n / 2) on this one (only the first half starts at
// 0). Without a helper thread this one does work(0, n). An error of either
// half (memory that ran out) is thrown here once both have ended: a thread
// left running, or an exception leaving one, would end the program.
template <typename Work>
void InTwoHalves(std::size_t n, bool split, Work work) {
    std::optional<std::thread> second;
    std::exception_ptr secondFailed;
    if (n >= 2 && split)
        second = TryStartThread([&] {
            try {
                work(n / 2, n);
            } catch (...) {
                secondFailed = std::current_exception();
            }
        });
    try {
        work(std::size_t{0}, second ? n / 2 : n);
    } catch (...) {
        if (second) second->join();
        throw;
    }
    if (second) second->join();
    if (secondFailed) std::rethrow_exception(secondFailed);
}

}  // namespace pelorin
