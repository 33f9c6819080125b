#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pelorin {

// The one error type of the program. `message()` is the system's own text
// ("File not found", "Invalid input", ...); `what()` adds the file and, where
// known, the line, so the user can find the fault.
class PelorinError : public std::runtime_error {
public:
    // What went wrong: a file that holds what its rules do not allow
    // (BadData), a file the system could not read or write (Io), a setting
    // or request the program's checks refuse ("Modifications unacceptable"),
    // or memory that ran out (OutOfMemory).
    enum class Kind { BadData, Io, Refused, OutOfMemory };

    explicit PelorinError(std::string message, std::string file = {}, long line = 0, Kind kind = Kind::BadData);

    const std::string& message() const { return message_; }
    const std::string& file() const { return file_; }
    long line() const { return line_; }  // 0 when unknown
    Kind kind() const { return kind_; }

private:
    static std::string compose(const std::string& message, const std::string& file, long line);
    std::string message_;
    std::string file_;
    long line_;
    Kind kind_;
};

// A message as a dialog shows it: each line of more than
// kMaxMessageLineChars characters keeps its start and end around "...", so a
// path of megabytes read from a file never has to be laid out whole.
inline constexpr int kMaxMessageLineChars = 240;
std::string ShortenMessage(std::string_view text);

inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidInput = "Invalid input";
// What the command and the window report when memory runs out.
inline constexpr const char* kOutOfMemory = "Out of memory";

}  // namespace pelorin
