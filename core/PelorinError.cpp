#include "core/PelorinError.h"

#include "core/Text.h"

namespace pelorin {

PelorinError::PelorinError(std::string message, std::string file, long line, Kind kind)
    : std::runtime_error(compose(message, file, line)),
      message_(std::move(message)),
      file_(std::move(file)),
      line_(line),
      kind_(kind) {}

std::string PelorinError::compose(const std::string& message, const std::string& file, long line) {
    std::string text = message;
    if (!file.empty()) {
        text += ": " + file;
        if (line > 0) text += ", line " + std::to_string(line);
    }
    return text;
}

std::string ShortenMessage(std::string_view text) {
    std::string shown;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const int count = CharCount(line);
        if (count <= kMaxMessageLineChars) {
            shown += line;
        } else {
            const int keep = (kMaxMessageLineChars - 3) / 2;
            shown += DropLastChars(line, count - keep);
            shown += "...";
            shown += line.substr(DropLastChars(line, keep).size());
        }
        if (end == text.size()) break;
        shown += '\n';
        start = end + 1;
    }
    return shown;
}

}  // namespace pelorin
