#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pelorin {

class TemporaryFileMark;

// The one way the program writes a file. The new content goes to a
// temporary file beside the target (same folder, so the rename cannot cross
// a file system; the target's extension kept at the end, so a writer that
// picks its format by the name still does), which commit() renames over the
// target. Until then, and on any failure, the old target stays whole. A
// symbolic link at the target is replaced by the new file, never written
// through. A replaced file keeps its permission bits; a new one gets the
// usual ones (0666 less the umask). The destructor removes a temporary file
// that was not committed.
//
// Every failure throws PelorinError (kind Io) naming the target, with the
// caller's `failure` text and the system's reason: "failure (reason)".
class OutputFile {
public:
    explicit OutputFile(const std::string& target, std::string failure = "The file could not be written");
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    // For writers that take a name rather than a descriptor.
    const std::string& tempPath() const { return temp_; }
    const std::string& target() const { return target_; }

    // Writes all of `bytes`, retrying where the system writes less or is
    // interrupted.
    void write(std::string_view bytes);
    // Renames the finished file over the target, its content on the disk
    // first. With `flushToDisk` the rename reaches the disk too before this
    // returns (the folder is flushed; a failure to flush it is reported);
    // the command, which writes many files in a row, need not wait for it.
    void commit(bool flushToDisk);
    // Removes the temporary file now; the target is left as it was.
    void abandon();

    // The text of later failures, where they say something else than a
    // failure to create the file ("Cannot write file" after "Cannot create
    // file").
    void setFailure(std::string failure) { failure_ = std::move(failure); }

    // Throws this file's error with the system's reason for `error` (an
    // errno value), or with `reason` as given; the temporary file is removed.
    [[noreturn]] void fail(int error);
    [[noreturn]] void fail(const std::string& reason);

    // The name of the temporary file for `target`: ".<name>.XXXXXX<.ext>"
    // in the target's folder, cut so the name fits the file system's limit.
    static std::string TempPattern(const std::string& target, int* suffixLength);

private:
    std::string target_;
    std::string failure_;
    std::string temp_;
    int fd_ = -1;
    int mode_ = 0;
    bool done_ = false;
    std::unique_ptr<TemporaryFileMark> mark_;
};

}  // namespace pelorin
