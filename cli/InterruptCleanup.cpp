#include "cli/InterruptCleanup.h"

#include "core/TemporaryFiles.h"

#include <csignal>

namespace pelorin {

namespace {

void RemoveAndRaise(int signal) {
    RemoveTemporaryFiles();
    // SA_RESETHAND put the default action back: the signal, raised again,
    // ends the command once this handler returns.
    std::raise(signal);
}

}  // namespace

void InstallInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveAndRaise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal the caller ignores (nohup, a shell's background job) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace pelorin
