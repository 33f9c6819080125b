#pragma once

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
    // Line of the next character to read. Once everything is read, the last
    // line of the file: a line end that closes the file starts no new line,
    // so an error there never names a line past the end.
    long line() const {
        return pos_ == end_ && sourceDone_ && lastByteIsLineEnd_ && line_ > 1 ? line_ - 1 : line_;
    }

    // Start over at the first byte.
    void rewind();

    // True when nothing remains before the end of the file.
    bool atEof();

    // A real: optional sign, digits with an optional "." and digits (at least
    // one digit in all), optional exponent. Only blanks left: reads 0.
    // Nothing left: fails with "Invalid input".
    double readReal();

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

    // Throws "Invalid input" naming this file and the current line.
    [[noreturn]] void fail() const;

private:
    bool fill();                  // read more bytes; false at end of data
    bool ensure(std::size_t n);   // at least n bytes buffered, unless the data ends first
    void consumeLineEnd();        // at a CR or LF: consume it (CR LF as one), count the line
    std::string_view nextToken(bool& onlyBlanksLeft);

    std::string path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool sourceDone_ = false;  // no more bytes will come (end of file or Ctrl-Z seen)
    bool lastByteIsLineEnd_ = false;  // of the data read so far
    long line_ = 1;
};

}  // namespace pelorin
