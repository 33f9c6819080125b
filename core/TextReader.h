#pragma once

#include "core/FileIdentity.h"

#include <bit>
#include <cstdint>
#include <cstring>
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
    // The rest of readPlainDecimal: a token that does not fit one word, or
    // near the end of the data. `p` is past the sign.
    bool readLongPlainDecimal(const char* p, bool negative, double& v);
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
inline constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Digits are read eight bytes at a time: a byte's place in the word is its
// place in the text (the first byte lowest), on any byte order.
inline std::uint64_t Load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

inline constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// One bit (the byte's top bit) for each byte of `w` that is not a digit.
inline std::uint64_t NonDigits(std::uint64_t w) {
    const std::uint64_t a = w ^ (kEachByte * '0');  // digits become 0..9, all else 10 or more
    // (a & 0x7f) + 0x76 reaches 0x80 from a = 10 on and carries into no
    // other byte; a byte of 0x80 or more has its top bit already.
    return (((a & (kEachByte * 0x7f)) + kEachByte * 0x76) | a) & (kEachByte * 0x80);
}

// The value of the first `n` (1 to 8) digit bytes of `w`: they are moved to
// the top of the word, zero digits in front of them, and paired up in three
// steps (tens, hundreds, ten thousands), each one multiply.
inline std::uint64_t DigitsValue(std::uint64_t w, int n) {
    w = (w << (64 - 8 * n)) & (kEachByte * 0x0f);
    w = (w * (10 * 256 + 1)) >> 8;
    w = ((w & 0x00ff00ff00ff00ffu) * (100 * 65536 + 1)) >> 16;
    return ((w & 0x0000ffff0000ffffu) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

}  // namespace text_reader_detail

inline bool TextReader::readPlainDecimal(double& v) {
    using namespace text_reader_detail;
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
    if (e - p >= 8) {
        // The usual token, digits[.digits] and its blank within eight bytes,
        // is one word: the point taken out, its digits converted at once.
        const std::uint64_t w = Load8(p);
        const std::uint64_t nonDigits = NonDigits(w);
        if (nonDigits != 0) {
            const int point = std::countr_zero(nonDigits) >> 3;
            if (static_cast<char>(w >> (8 * point)) != '.') {
                if (point == 0 || static_cast<unsigned char>(w >> (8 * point)) > 32) return false;
                v = static_cast<double>(DigitsValue(w, point));
                if (negative) v = -v;
                pos_ = static_cast<std::size_t>(p + point - b);
                return true;
            }
            const std::uint64_t after = nonDigits & (nonDigits - 1);  // the point's bit cleared
            if (after != 0) {
                const int stop = std::countr_zero(after) >> 3;
                if (static_cast<unsigned char>(w >> (8 * stop)) > 32) return false;
                const int fraction = stop - point - 1;
                if (point + fraction == 0) return false;
                const std::uint64_t low = w & ((std::uint64_t{1} << (8 * point)) - 1);
                const std::uint64_t joined = low | ((w >> (8 * (point + 1))) << (8 * point));
                v = static_cast<double>(DigitsValue(joined, point + fraction)) / kExactPow10[fraction];
                if (negative) v = -v;
                pos_ = static_cast<std::size_t>(p + stop - b);
                return true;
            }
        }
    }
    return readLongPlainDecimal(p, negative, v);
}

}  // namespace pelorin
