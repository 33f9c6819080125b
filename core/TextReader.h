#pragma once

#include "core/FileIdentity.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace pelorin {

// The reading rules shared by every text file of the program (data, legend,
// climate-period and batch files). Streams the file through a fixed buffer:
// no iostreams, no allocation per number.
//
// * Blanks are all characters with a code of 32 or less, line ends included.
// * A number is the run of non-blank characters after the blanks, at most
//   255 characters; a longer run is split and the rest read next time.
// * The file ends at its last byte or at the first byte 26 (Ctrl-Z).
// * Line ends are LF, CR, or CR LF.
//
// Every failure throws PelorinError with the file name and the line number
// (1-based) of the failing read.
class TextReader {
public:
    // Longest line readRestOfLine hands out: far beyond any header, label or
    // path, and small enough that no file can make a line cost much memory.
    static constexpr std::size_t kMaxLineLength = 1 << 20;

    // Throws PelorinError("File not found") when nothing exists at `path`, and
    // a PelorinError naming the reason when it exists but cannot be read
    // (a folder, a pipe, a device or socket, no permission). Nothing that is
    // not a regular file is ever opened for reading, so none can block.
    explicit TextReader(std::string path);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    const std::string& path() const { return path_; }
    // The identity of the file this reader has open, whatever the path
    // names by now; false when it cannot be taken.
    bool identity(FileIdentity& id) const;
    // A second reader of the very file this one has open (its own buffer and
    // place, the same descriptor duplicated): never the path opened again,
    // which may name another file by now.
    std::unique_ptr<TextReader> sameFile() const;
    // The open file's descriptor, for reads by position (pread) alone.
    int descriptor() const;
    // Line of the next character to read. Once everything is read, the last
    // line of the file: a line end that closes the file starts no new line,
    // so an error there never names a line past the end.
    long line() const {
        return pos_ == end_ && sourceDone_ && lastByteIsLineEnd_ && line_ > 1 ? line_ - 1 : line_;
    }

    // Start over at the first byte.
    void rewind();

    // Where the next character lies: its byte offset in the file. Together
    // with line() it lets a later reader resume here through seek().
    std::uint64_t offset() const { return base_ + pos_; }
    // Resume at a place an earlier reader of the same file reported.
    void seek(std::uint64_t offset, long line);

    // True when nothing remains before the end of the file.
    bool atEof();

    // True once a NUL byte was among the bytes read: the mark of UTF-16
    // text, whose NULs read as blanks between the digits.
    bool heldNul() const { return heldNul_; }

    // A real: optional sign, digits with an optional "." and digits (at least
    // one digit in all), optional exponent. Only blanks left: reads 0.
    // Nothing left: fails with "Invalid input".
    // The common token, [sign]digits[.digits] of at most 19 digits, is
    // converted straight from the buffer (with the same correctly rounded
    // result); everything else takes the full rules.
    double readReal() {
        double v;
        if (readPlainDecimal(v)) return v;
        return readRealSlow();
    }

    // An integer: optional sign and decimal digits, within 32 bits.
    // Only blanks or nothing left: reads 0.
    std::int32_t readInteger();

    // As readInteger, but also accepts the prefixes "$" and "0x" (hexadecimal),
    // "&" (octal) and "%" (binary) after the sign: the legend file's integers.
    std::int32_t readIntegerWithPrefixes();

    // Every character up to, not including, the next CR or LF; no trimming.
    // The line end itself stays unread. A line longer than kMaxLineLength
    // bytes fails with "Invalid input" naming its line.
    std::string readRestOfLine();

    // Discard everything up to and including the next line end.
    void skipLine();

    // readRestOfLine() followed by skipLine(): one whole text line.
    std::string readLine();

    // Throws "Invalid input" naming this file and the current line, and the
    // offending text when there is one.
    [[noreturn]] void fail(std::string_view token = {}) const;

private:
    struct Adopt {};
    TextReader(std::string path, std::FILE* file, Adopt);
    std::int32_t readIntegerToken(bool allowPrefixes);
    bool readPlainDecimal(double& v);
    double readRealSlow();
    bool fill();                  // read more bytes; false at end of data
    bool ensure(std::size_t n);   // at least n bytes buffered, unless the data ends first
    void consumeLineEnd();        // at a CR or LF: consume it (CR LF as one), count the line
    std::string_view nextToken(bool& onlyBlanksLeft, bool sawBlank = false);

    std::string path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buf_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t base_ = 0;   // file offset of buf_[0]
    bool skippedBlank_ = false; // readPlainDecimal passed blanks before falling back
    bool sourceDone_ = false;  // no more bytes will come (end of file or Ctrl-Z seen)
    bool lastByteIsLineEnd_ = false;  // of the data read so far
    bool heldNul_ = false;
    long line_ = 1;
    std::size_t fillSize_ = 0;  // bytes the next fill asks for: small after a jump, growing
};

namespace text_reader_detail {
// Powers of ten that are exact doubles: a mantissa below 2^53 divided by one
// of them is correctly rounded.
inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
}  // namespace text_reader_detail

inline bool TextReader::readPlainDecimal(double& v) {
    // Blanks first: line ends counted as the full rules count them.
    skippedBlank_ = false;
    const char* const b = buf_.get();
    for (;;) {
        if (pos_ == end_) return false;
        const char c = b[pos_];
        if (static_cast<unsigned char>(c) > 32) break;
        skippedBlank_ = true;
        if (c == '\n') {
            ++pos_;
            ++line_;
        } else if (c == '\r') {
            consumeLineEnd();
        } else {
            ++pos_;
        }
    }
    // The token and the blank after it must be buffered, or the end of the
    // data must be in sight; a token of this form is at most 21 characters.
    if (end_ - pos_ < 24 && !sourceDone_) return false;
    const char* p = b + pos_;
    const char* const e = b + end_;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    while (p < e && static_cast<unsigned>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++p;
        ++digits;
    }
    int fraction = 0;
    if (p < e && *p == '.') {
        ++p;
        while (p < e && static_cast<unsigned>(*p - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++p;
            ++fraction;
        }
        digits += fraction;
    }
    if (digits == 0 || digits > 19 || mantissa >= (std::uint64_t{1} << 53)) return false;
    if (p < e && static_cast<unsigned char>(*p) > 32) return false;
    const double m = static_cast<double>(mantissa);
    v = fraction == 0 ? m : m / text_reader_detail::kExactPow10[fraction];
    if (negative) v = -v;
    pos_ = static_cast<std::size_t>(p - b);
    return true;
}

}  // namespace pelorin
