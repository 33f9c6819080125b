#pragma once

#include <string>

namespace pelorin {

// Makes SIGINT and SIGTERM remove the temporary files registered below before
// the command ends by the signal as it would have without the handler. The
// handler only unlinks (an async-signal-safe call) and raises the signal
// again. Called once, by the command's main.
void InstallInterruptCleanup();

// A temporary file to remove if the command is interrupted while this object
// lives. Registering a path copies it; at most a few paths are held at once
// (a path that does not fit is left to the normal cleanup).
class InterruptCleanupPath {
public:
    explicit InterruptCleanupPath(const std::string& path);
    ~InterruptCleanupPath();
    InterruptCleanupPath(const InterruptCleanupPath&) = delete;
    InterruptCleanupPath& operator=(const InterruptCleanupPath&) = delete;

private:
    int slot_ = -1;
};

}  // namespace pelorin
