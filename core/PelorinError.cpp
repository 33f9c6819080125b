/*
 * Builds the text of the program's errors and makes strings from files and names fit to show. The
 * constructor joins message, file, line and excerpt once into what(), while the accessors keep the
 * parts apart. The file name passes through PrintableName there, but the excerpt is added as
 * given, so a caller escapes it first with QuotedExcerpt. ShortenMessage works on whole texts, one
 * line at a time.
 */
#include "core/PelorinError.h"

#include "core/Text.h"

namespace pelorin {

// The base class is initialised before the members, so compose reads the strings before they are
// moved from.
PelorinError::PelorinError(std::string message, std::string file, long line, Kind kind, std::string excerpt)
    : std::runtime_error(compose(message, file, line, excerpt)),
      message_(std::move(message)),
      file_(std::move(file)),
      line_(line),
      kind_(kind),
      excerpt_(std::move(excerpt)) {}

std::string PelorinError::compose(const std::string& message, const std::string& file, long line,
                                  const std::string& excerpt) {
    std::string text = message;
    if (!file.empty()) {
        text += ": " + PrintableName(file);
        if (line > 0) text += ", line " + std::to_string(line);
    }
    if (!excerpt.empty()) text += ": " + excerpt;
    return text;
}

namespace {

// Length of the UTF-8 character at the start of `s`: 1 to 4, or 0 when the
// bytes there are not one (a stray byte, a cut or overlong sequence).
std::size_t Utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked, so `s` must not be empty.
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and F5 upward would pass U+10FFFF, so none of
    // them gives a length.
    std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0) : c >= 0xC2 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    // After E0 a second byte below A0 is overlong; after ED one from A0 up would make a surrogate.
    if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;
    if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))) return 0;
    return n;
}

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHexEscape(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string PrintableName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c))
            AppendHexEscape(shown, c);
        else
            shown += ch;
    }
    return shown;
}

std::string QuotedExcerpt(std::string_view bytes) {
    std::string shown = "\"";
    int chars = 0;
    std::size_t i = 0;
    // An escape counts as one character here, however many it takes to show.
    for (; i < bytes.size() && chars < kMaxExcerptChars; ++chars) {
        const std::size_t n = Utf8Length(bytes.substr(i));
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (n == 0 || IsControl(c)) {
            AppendHexEscape(shown, c);
            ++i;
        } else if (bytes.substr(i, n) == "\xEF\xBB\xBF") {
            shown += "\\uFEFF";
            i += n;
        } else {
            shown.append(bytes.substr(i, n));
            i += n;
        }
    }
    if (i < bytes.size()) shown += "...";
    return shown + "\"";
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
            // (240 - 3) / 2 is 118, so a cut line comes to 118 + 3 + 118 = 239 characters.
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
