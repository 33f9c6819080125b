#include "core/PelorinError.h"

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

}  // namespace pelorin
