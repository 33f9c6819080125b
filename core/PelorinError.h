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
    // (BadData, which the readers forgive where a headed matrix ends early),
    // a file or process the system could not read, write or run (Io), or a
    // setting or request the program's checks refuse ("Modifications
    // unacceptable", an output that would replace an input, more cells than
    // a view holds). The command ends a refusal with status 2 and every
    // other error with 1. Memory that runs out stays std::bad_alloc up to
    // the boundary that reports it.
    enum class Kind { BadData, Io, Refused };

    // Every error says its kind: no default, so no error is forgiven or
    // given a status by mistake. `file` may be empty and `line` 0 (unknown).
    // `excerpt`, when given, is the offending text as the user should see it
    // (see QuotedExcerpt); it follows the file and line.
    PelorinError(std::string message, std::string file, long line, Kind kind, std::string excerpt = {});

    const std::string& message() const { return message_; }
    const std::string& file() const { return file_; }
    long line() const { return line_; }  // 0 when unknown
    Kind kind() const { return kind_; }
    const std::string& excerpt() const { return excerpt_; }

private:
    static std::string compose(const std::string& message, const std::string& file, long line,
                               const std::string& excerpt);
    std::string message_;
    std::string file_;
    long line_;
    Kind kind_;
    std::string excerpt_;
};

// A message as a dialog shows it: each line of more than
// kMaxMessageLineChars characters keeps its start and end around "...", so a
// path of megabytes read from a file never has to be laid out whole.
inline constexpr int kMaxMessageLineChars = 240;
std::string ShortenMessage(std::string_view text);

// The offending text of a bad number, in double quotes, cut to
// kMaxExcerptChars characters ("..." after a cut). What does not show as
// itself shows as an escape: control characters and bytes that are not
// UTF-8 as \xNN, a byte-order mark as \uFEFF. So "1,5" or a byte-order mark
// before the first number is there to see.
inline constexpr int kMaxExcerptChars = 40;
std::string QuotedExcerpt(std::string_view bytes);

// A file name as messages and the command's list of written files show it:
// control bytes (a newline, a tab, an escape) as \xNN, so a name can neither
// split a line nor move the cursor; every other byte as it is.
std::string PrintableName(std::string_view name);

inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidInput = "Invalid input";
// What the command and the window report when memory runs out.
inline constexpr const char* kOutOfMemory = "Out of memory";

}  // namespace pelorin
