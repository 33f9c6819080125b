/*
 * Reads numbers and lines from a regular file through one buffer that slides over its bytes. Only
 * fill reads from the file; ensure calls it until enough unread bytes are there for the token and
 * line readers. base_ is the file offset of the buffer's first byte, so seek and rewind just
 * change the reader's own numbers. Data ends at the first Ctrl-Z or at the end of the file, and
 * read failures and malformed numbers are thrown as PelorinError.
 */
#include "core/TextReader.h"

#include "core/NumberText.h"
#include "core/PelorinError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
// After a jump the reader asks for this much first: a pass jumping from row
// to row reads a row or two there, not a whole buffer.
constexpr std::size_t kJumpFill = 4 * 1024;
constexpr std::size_t kMaxToken = 255;
constexpr char kCtrlZ = 26;


// A FIFO waits for a writer, a device may never end (/dev/zero) and a
// socket cannot be read as a file: only regular files are inputs.
const char* NotRegularKind(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (!S_ISREG(mode)) return "it is not a regular file";
    return nullptr;
}

[[noreturn]] void RefuseRead(const std::string& path, const std::string& reason) {
    throw PelorinError("Cannot read file (" + reason + ")", path, 0, PelorinError::Kind::Io);
}

// Space and all control characters, NUL included, separate tokens. The cast keeps bytes from 128
// up as token text where char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

TextReader::TextReader(std::string path)
    : path_(std::move(path)), buf_(new char[kBufferSize]), fillSize_(kBufferSize) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || path_.empty()) throw PelorinError(kFileNotFound, path_, 0, PelorinError::Kind::Io);
        throw PelorinError(std::string("Cannot read file (") + std::strerror(errno) + ")", path_, 0,
                           PelorinError::Kind::Io);
    }
    if (const char* kind = NotRegularKind(st.st_mode)) RefuseRead(path_, kind);
    // Non-blocking, so that a FIFO put in the file's place after the check
    // cannot block the open; the second check then refuses it.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) RefuseRead(path_, std::strerror(errno));
    if (::fstat(fd, &st) != 0 || NotRegularKind(st.st_mode)) {
        const char* kind = NotRegularKind(st.st_mode);
        ::close(fd);
        RefuseRead(path_, kind ? kind : "it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        // fdopen takes over the descriptor only when it succeeds, so it is closed here; errno is
        // saved first because close may change it.
        const int saved = errno;
        ::close(fd);
        RefuseRead(path_, std::strerror(saved));
    }
}

TextReader::TextReader(std::string path, std::FILE* file, Adopt)
    : path_(std::move(path)), file_(file), buf_(new char[kBufferSize]), fillSize_(kBufferSize) {}

bool TextReader::identity(FileIdentity& id) const { return IdentityOfDescriptor(::fileno(file_), id); }

int TextReader::descriptor() const { return ::fileno(file_); }

// The duplicate descriptor shares its file position with this one, which does no harm because fill
// reads with pread at an explicit offset. Each reader has its own buffer, and the new one reads
// the same open file even if the path now names another.
std::unique_ptr<TextReader> TextReader::sameFile() const {
    const int fd = ::fcntl(::fileno(file_), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) RefuseRead(path_, std::strerror(errno));
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int saved = errno;
        ::close(fd);
        RefuseRead(path_, std::strerror(saved));
    }
    return std::unique_ptr<TextReader>(new TextReader(path_, f, Adopt{}));
}

// On failure `id` is left as it was. The change time is included because it moves even when a
// program sets the modification time back.
bool IdentityOfDescriptor(int fd, FileIdentity& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_size,
          st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    return true;
}

TextReader::~TextReader() {
    if (file_) std::fclose(file_);
}

// No system call is needed, as the next fill reads at base_. heldNul_ is kept: it tells of the
// bytes read so far, not of the position.
void TextReader::rewind() {
    pos_ = end_ = 0;
    base_ = 0;
    sourceDone_ = false;
    lastByteIsLineEnd_ = false;
    line_ = 1;
    fillSize_ = kBufferSize;
}

void TextReader::seek(std::uint64_t offset, long line) {
    // A place already buffered is reached without reading again.
    if (offset >= base_ && offset - base_ <= end_) {
        // An offset equal to the buffer's end counts as buffered: with base_ 1000 and end_ 500,
        // offset 1500 leaves nothing unread and the next ensure fills from there. sourceDone_ must
        // stay, since it describes the end of this same buffer.
        pos_ = static_cast<std::size_t>(offset - base_);
        line_ = line;
        return;
    }
    pos_ = end_ = 0;
    base_ = offset;
    sourceDone_ = false;
    // The line number is taken on trust from the caller; nothing here counts lines up to the
    // offset.
    line_ = line;
    fillSize_ = kJumpFill;
}

// Moves the unread bytes to the front of the buffer before reading more, so pointers and views
// into the buffer do not outlive a call. Returns false at the end of the data.
bool TextReader::fill() {
    if (sourceDone_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
        base_ += pos_;
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == kBufferSize) return false;  // never happens: callers ask for at most a token
    // Read by position: a jump to another row is then no system call at all.
    const std::size_t want = std::min(kBufferSize - end_, fillSize_);
    // Reads after a jump ask for 4, 8, 16 KiB and so on up to the whole buffer, so a pass that
    // stays to read many rows soon gets large reads.
    fillSize_ = std::min(fillSize_ * 2, kBufferSize);
    ssize_t read = 0;
    do {
        read = ::pread(::fileno(file_), buf_.get() + end_, want, static_cast<off_t>(base_ + end_));
    } while (read < 0 && errno == EINTR);
    if (read < 0)
        throw PelorinError(std::string("Cannot read file (") + std::strerror(errno) + ")", path_, line_,
                           PelorinError::Kind::Io);
    const std::size_t got = static_cast<std::size_t>(read);
    if (got == 0) {
        sourceDone_ = true;
        return false;
    }
    const std::size_t oldEnd = end_;
    // The data ends at the first Ctrl-Z, whatever follows it.
    if (const void* z = std::memchr(buf_.get() + end_, kCtrlZ, got)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.get());
        sourceDone_ = true;
    } else {
        end_ += got;
    }
    // When a Ctrl-Z is the first byte read, no data was added and the answer for the byte before
    // it stands.
    if (end_ > oldEnd) lastByteIsLineEnd_ = buf_[end_ - 1] == '\n' || buf_[end_ - 1] == '\r';
    if (!heldNul_ && std::memchr(buf_.get() + oldEnd, 0, end_ - oldEnd)) heldNul_ = true;
    return true;
}

bool TextReader::ensure(std::size_t n) {
    while (end_ - pos_ < n) {
        const std::size_t before = end_ - pos_;
        // fill returns true even if a leading Ctrl-Z added nothing, so progress is checked by the
        // count of unread bytes as well. A false result can still leave some bytes unread, just
        // fewer than `n`.
        if (!fill() || end_ - pos_ == before) return end_ - pos_ >= n;
    }
    return true;
}

bool TextReader::atEof() { return !ensure(1); }

void TextReader::consumeLineEnd() {
    const char c = buf_[pos_++];
    // A "\r\n" pair is one line end. The pair may be split between two reads, so ensure fetches
    // the next byte before it is compared; pos_ is used afresh because the fill may have moved the
    // data.
    if (c == '\r' && ensure(1) && buf_[pos_] == '\n') ++pos_;
    ++line_;
}

// An empty view means the end of the data, and onlyBlanksLeft then tells whether blanks came
// before it. Callers that have already skipped a blank pass sawBlank as true. The view points into
// the buffer, so it must be used before the next read.
std::string_view TextReader::nextToken(bool& onlyBlanksLeft, bool sawBlank) {
    for (;;) {
        if (pos_ == end_ && !ensure(1)) {
            onlyBlanksLeft = sawBlank;
            return {};
        }
        const char c = buf_[pos_];
        if (!IsBlank(c)) break;
        sawBlank = true;
        if (c == '\n' || c == '\r') consumeLineEnd();
        else ++pos_;
    }
    ensure(kMaxToken + 1);  // the whole token sits in the buffer
    // Taken only after ensure, which may shift the unread bytes to the front.
    const std::size_t start = pos_;
    // A run of 300 non-blank bytes comes out as a token of 255 and then one of 45.
    const std::size_t limit = std::min(end_, start + kMaxToken);
    while (pos_ < limit && !IsBlank(buf_[pos_])) ++pos_;
    onlyBlanksLeft = false;
    return std::string_view(buf_.get() + start, pos_ - start);
}

void TextReader::fail(std::string_view token) const {
    throw PelorinError(kInvalidInput, path_, line(), PelorinError::Kind::BadData,
                       token.empty() ? std::string() : QuotedExcerpt(token));
}

double TextReader::readRealSlow() {
    bool onlyBlanks = false;
    const std::string_view token = nextToken(onlyBlanks, skippedBlank_);
    if (token.empty()) {
        // After the 7 in data ending "7\n", one more read meets only the line end and gives 0.
        // With no blank before the end, it fails instead.
        if (onlyBlanks) return 0.0;
        fail();
    }
    const auto value = ParseRealToken(token);
    if (!value) fail(token);
    return *value;
}

std::int32_t TextReader::readIntegerToken(bool allowPrefixes) {
    bool onlyBlanks = false;
    const std::string_view token = nextToken(onlyBlanks);
    // Unlike a real, an integer missing at the end of the data reads as 0 whether or not blanks
    // came before.
    if (token.empty()) return 0;
    const auto value = ParseIntegerToken(token, allowPrefixes);
    if (!value) fail(token);
    return *value;
}

std::int32_t TextReader::readInteger() { return readIntegerToken(false); }

std::int32_t TextReader::readIntegerWithPrefixes() { return readIntegerToken(true); }

// Leaves the line end unread for skipLine. The text is gathered piece by piece, as a line may be
// longer than the buffer; an empty result means an empty rest of line or the end of the data.
std::string TextReader::readRestOfLine() {
    std::string text;
    for (;;) {
        if (pos_ == end_ && !ensure(1)) return text;
        const std::size_t start = pos_;
        while (pos_ < end_ && buf_[pos_] != '\n' && buf_[pos_] != '\r') ++pos_;
        // A file without line ends (a stray binary, a sparse file of zeros)
        // would otherwise be held whole in memory as one line.
        if (text.size() + (pos_ - start) > kMaxLineLength)
            throw PelorinError("Invalid input (line longer than " + std::to_string(kMaxLineLength) + " bytes)",
                               path_, line_, PelorinError::Kind::BadData);
        text.append(buf_.get() + start, pos_ - start);
        if (pos_ < end_) return text;  // stopped at a line end
    }
}

// Holds nothing of the line, so no length limit applies. A last line without a line end does not
// raise the line number.
void TextReader::skipLine() {
    for (;;) {
        if (pos_ == end_ && !ensure(1)) return;
        while (pos_ < end_ && buf_[pos_] != '\n' && buf_[pos_] != '\r') ++pos_;
        if (pos_ < end_) {
            consumeLineEnd();
            return;
        }
    }
}

std::string TextReader::readLine() {
    std::string text = readRestOfLine();
    // readRestOfLine stopped at the line end, so this passes just that, or does nothing at the end
    // of the data.
    skipLine();
    return text;
}

}  // namespace pelorin
