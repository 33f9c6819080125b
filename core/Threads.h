#pragma once

#include <functional>
#include <optional>
#include <thread>

namespace pelorin {

// A helper thread running `work`, where the system gives one. Where it does
// not (a limit on threads or processes, too little memory for a stack)
// nothing runs and the result is empty: the caller then does the work
// itself, more slowly but to the same result.
std::optional<std::thread> TryStartThread(std::function<void()> work);

// For tests: while set, every TryStartThread fails as it does at the
// system's thread limit.
void SetThreadStartFails(bool fail);

// Calls work(0, n) alone, or, with `split`, work(n / 2, n) on a helper
// thread beside work(0, n / 2) on this one (only the first half starts at
// 0). Without a helper thread this one does work(0, n).
template <typename Work>
void InTwoHalves(std::size_t n, bool split, Work work) {
    std::optional<std::thread> second;
    if (n >= 2 && split) second = TryStartThread([&] { work(n / 2, n); });
    work(std::size_t{0}, second ? n / 2 : n);
    if (second) second->join();
}

}  // namespace pelorin
