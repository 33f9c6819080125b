#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace pelorin {

// From this much work on (pixels of an image, cells of the data) it is split
// between two threads: a zoom or pan step of a screen-sized view then takes
// half the time on a machine of two cores.
inline constexpr std::size_t kWorkForTwoThreads = 64 * 1024;

// Calls work(0, n) alone, or, for `size` of kWorkForTwoThreads and more on a
// machine of two cores or more, work(n / 2, n) on a second thread beside
// work(0, n / 2) on this one (only the first half starts at 0). An error of
// either half (memory that ran out) is thrown here once both have ended.
template <typename Work>
void InTwoHalves(std::size_t n, std::size_t size, Work work) {
    std::optional<std::thread> second;
    std::exception_ptr secondFailed;
    if (n >= 2 && size >= kWorkForTwoThreads && std::thread::hardware_concurrency() > 1) {
        try {
            second.emplace([&] {
                try {
                    work(n / 2, n);
                } catch (...) {
                    secondFailed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: this one does it all.
        }
    }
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
