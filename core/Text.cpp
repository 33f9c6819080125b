#include "core/Text.h"

namespace pelorin {

namespace {
// A byte that continues a UTF-8 sequence rather than starting a character.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int CharCount(std::string_view utf8) {
    int count = 0;
    for (char c : utf8)
        if (!IsUtf8Continuation(c)) ++count;
    return count;
}

std::string DropLastChars(std::string_view utf8, int n) {
    std::size_t end = utf8.size();
    for (int dropped = 0; dropped < n && end > 0; ++dropped) {
        --end;
        while (end > 0 && IsUtf8Continuation(utf8[end])) --end;
    }
    return std::string(utf8.substr(0, end));
}

std::string Shorten80(std::string_view text) {
    // Paths are UTF-8: count characters, so a non-ASCII path is neither
    // shortened early nor cut inside a character.
    const int count = CharCount(text);
    if (count <= 80) return std::string(text);
    const std::size_t tailStart = DropLastChars(text, 74).size();
    return DropLastChars(text, count - 3) + "..." + std::string(text.substr(tailStart));
}

std::string FileNameOnly(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace pelorin
