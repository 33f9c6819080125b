#include "core/OutputFile.h"

#include "core/PelorinError.h"
#include "core/TemporaryFiles.h"

#include <cerrno>
#include <charconv>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX of the usual file systems
constexpr const char* kUnique = "XXXXXX";

// The process's file creation mask as the program started (static
// initialisation runs before any thread): asking umask() later means setting
// it, which would race with files other threads create.
mode_t StartingCreationMask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
const mode_t kStartingMask = StartingCreationMask();

// The mask now, read where the system states it without changing it; the
// starting one where that cannot be read.
mode_t CreationMask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kStartingMask;
    char text[4096];
    std::size_t used = 0;
    for (ssize_t n; used < sizeof text && (n = ::read(fd, text + used, sizeof text - used)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const std::string_view status(text, used);
    constexpr std::string_view kField = "\nUmask:\t";
    const std::size_t at = status.find(kField);
    if (at == std::string_view::npos) return kStartingMask;
    unsigned mask = 0;
    const char* from = status.data() + at + kField.size();
    const auto [end, error] = std::from_chars(from, status.data() + status.size(), mask, 8);
    return error == std::errc() && end != from && mask <= 0777 ? static_cast<mode_t>(mask) : kStartingMask;
}

std::string FolderOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

}  // namespace

std::string OutputFile::TempPattern(const std::string& target, int* suffixLength) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string extension;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
        extension = name.substr(dot);
        name.resize(dot);
    }
    // '.' + name + '.' + XXXXXX + extension must fit one directory entry.
    const std::size_t fixed = 2 + std::strlen(kUnique) + extension.size();
    if (name.size() + fixed > kMaxNameBytes) name.resize(kMaxNameBytes - fixed);
    *suffixLength = static_cast<int>(extension.size());
    return folder + "." + name + "." + kUnique + extension;
}

OutputFile::OutputFile(const std::string& target, std::string failure)
    : target_(target), failure_(std::move(failure)) {
    if (target_.empty() || target_.back() == '/') {
        done_ = true;
        throw PelorinError(failure_ + " (" + std::strerror(EISDIR) + ")", target_, 0, PelorinError::Kind::Io);
    }
    int suffix = 0;
    temp_ = TempPattern(target_, &suffix);
    fd_ = ::mkostemps(temp_.data(), suffix, O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        done_ = true;
        throw PelorinError(failure_ + " (" + std::strerror(error) + ")", target_, 0, PelorinError::Kind::Io);
    }
    // An interrupted command removes it (cli's signal handler).
    mark_ = std::make_unique<TemporaryFileMark>(temp_);
    // mkstemp makes the file private: a replaced file keeps its own bits, a
    // new one gets the usual ones.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode_ = static_cast<int>(old.st_mode & 07777);
    } else {
        mode_ = static_cast<int>(0666 & ~CreationMask());
    }
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) fail(errno);
}

OutputFile::~OutputFile() {
    if (!done_) abandon();
}

void OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (n == 0) fail(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::commit(bool flushToDisk) {
    if (done_) return;
    // The content reaches the disk before the name does: after a power loss
    // the target is the old file or the new one, never an empty file.
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    // A failed close may be the first report of a failed write (a full disk
    // on a network file system).
    if (::close(fd) != 0) fail(errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
    done_ = true;
    mark_.reset();
    if (flushToDisk) {
        // The rename itself is on the disk once the folder is; a folder that
        // cannot be flushed (EINVAL: a file system without it) is no failure.
        const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) throw PelorinError(failure_ + " (" + std::strerror(errno) + ")", target_, 0, PelorinError::Kind::Io);
        const int synced = ::fsync(dir) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
        ::close(dir);
        if (synced != 0) throw PelorinError(failure_ + " (" + std::strerror(synced) + ")", target_, 0, PelorinError::Kind::Io);
    }
}

void OutputFile::abandon() {
    if (done_) return;
    done_ = true;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    mark_.reset();
}

void OutputFile::fail(int error) { fail(std::string(std::strerror(error))); }

void OutputFile::fail(const std::string& reason) {
    abandon();
    throw PelorinError(failure_ + " (" + reason + ")", target_, 0, PelorinError::Kind::Io);
}

}  // namespace pelorin
