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

// A temporary folder of numbered files, `prefix` + a number from 1 (six
// digits or more) + `suffix`, which an interrupted command removes with the
// folder. A signal handler cannot list a folder, so it builds the names of
// files 1..count() and unlinks them, then removes the folder. Fewer slots
// than for files: a run has one such folder at a time.
class TemporaryFolderMark {
public:
    TemporaryFolderMark(const std::string& folder, const std::string& prefix, const std::string& suffix);
    ~TemporaryFolderMark();
    TemporaryFolderMark(const TemporaryFolderMark&) = delete;
    TemporaryFolderMark& operator=(const TemporaryFolderMark&) = delete;
    // Files 1..n may now exist in the folder.
    void setCount(int n);
    // Forgets the folder now (it was emptied and removed).
    void release();

private:
    int slot_ = -1;
};

// The name of numbered file `n`: `prefix`, the number with at least six
// digits, `suffix`; what TemporaryFolderMark removes.
std::string NumberedName(const std::string& prefix, int n, const std::string& suffix);

// Unlinks every registered temporary file, then empties and removes every
// registered temporary folder. Async-signal-safe: the signal handler calls it.
void RemoveTemporaryFiles();

}  // namespace pelorin
