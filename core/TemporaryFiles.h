#pragma once

#include <string>

namespace pelorin {

// The temporary files in progress, which an interrupted command removes
// before it ends. Every OutputFile registers its temporary file here while
// it exists. The list lives in static storage because a signal handler can
// reach nothing else.
class TemporaryFileMark {
public:
    explicit TemporaryFileMark(const std::string& path);
    ~TemporaryFileMark();
    TemporaryFileMark(const TemporaryFileMark&) = delete;
    TemporaryFileMark& operator=(const TemporaryFileMark&) = delete;
    // Forgets the path now (the file was renamed or removed).
    void release();

private:
    int slot_ = -1;
};

// Unlinks every registered temporary file. Async-signal-safe: the signal
// handler calls it.
void RemoveTemporaryFiles();

}  // namespace pelorin
