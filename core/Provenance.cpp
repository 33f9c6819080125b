/*
 * Records how an output was made: the program, its arguments, the size and SHA-256 digest of each
 * input file, and a time. MakeProvenance reads the inputs and fills a record, ProvenanceJson turns
 * it into JSON text, and ParseProvenanceJson reads such text back through JsonReader, which holds
 * one position that moves forward as it reads. The byte escapes written by AppendString are undone
 * in JsonReader::string(), so the two must change together. The remaining functions turn a record
 * into a time text, a shell command line and a history entry.
 */
#include "core/Provenance.h"

#include "core/PelorinError.h"
#include "core/Sha256.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin {

namespace {

// --- writing -----------------------------------------------------------

// A JSON string of `bytes`: UTF-8 passed on, control characters and quotes
// escaped, a byte that does not start or continue a valid UTF-8 character
// as the lone surrogate U+DC80 + (byte - 0x80), as the program's file
// names do elsewhere.
void AppendString(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // The length of a valid UTF-8 sequence starting here, or 0.
            std::size_t length = 0;
            // The smallest code point that needs this length: E0 80 80 decodes to 0, below 0x800,
            // and is refused as overlong.
            std::uint32_t min = 0;
            if (c >= 0xC2 && c <= 0xDF) length = 2, min = 0x80;
            else if (c >= 0xE0 && c <= 0xEF) length = 3, min = 0x800;
            else if (c >= 0xF0 && c <= 0xF4) length = 4, min = 0x10000;
            std::uint32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
            for (std::size_t k = 1; k < length; ++k) {
                // A sequence cut off by the end of the text reads as 0 here, which is no
                // continuation byte.
                const auto next = i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0;
                if ((next & 0xC0) != 0x80) {
                    length = 0;
                    break;
                }
                code = code << 6 | (next & 0x3F);
            }
            if (length != 0 && (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) length = 0;
            if (length == 0) {
                out += "\\udc";
                out += kHex[(c >> 4) & 15];
                out += kHex[c & 15];
                ++i;
            } else {
                out.append(bytes.substr(i, length));
                i += length;
            }
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, std::int64_t v) {
    // The longest 64-bit value has 20 characters with its sign, so to_chars cannot run out of
    // room.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    out.append(text, end);
}

// --- reading -----------------------------------------------------------

// A reader of the JSON this file writes, and of any JSON of the same
// shape: objects, arrays, strings and whole numbers; other values are
// skipped where they stand in an object.
class JsonReader {
public:
    // Only a view is kept, so the text must outlive the reader. A read that fails may leave the
    // position inside a value: callers give up then and do not try another kind.
    explicit JsonReader(std::string_view text) : s_(text) {}

    bool atEnd() {
        blanks();
        return i_ == s_.size();
    }
    bool take(char c) {
        blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        blanks();
        return i_ < s_.size() && s_[i_] == c;
    }

    std::optional<std::string> string() {
        // Blanks before the opening quote are skipped; from there on every byte counts as content.
        if (!take('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = 0;
                if (!hex4(code)) return std::nullopt;
                // Tested before the surrogate pairs, since these codes stand for raw bytes: DCE9 -
                // DC00 = E9. The low half of a real pair never gets here, as the branch below
                // reads it together with its high half.
                if (code >= 0xDC80 && code <= 0xDCFF) {
                    out += static_cast<char>(code - 0xDC00);  // a byte that was not UTF-8
                    break;
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') return std::nullopt;
                    i_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return std::nullopt;
                    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return std::nullopt;
                }
                appendUtf8(out, code);
                break;
            }
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<std::int64_t> integer() {
        blanks();
        std::int64_t v = 0;
        // from_chars takes a minus sign but no plus, and fails on overflow. Of "1.5" it takes the
        // 1 and leaves ".5", on which the caller's search for a comma or closing bracket then
        // fails.
        const auto [end, error] = std::from_chars(s_.data() + i_, s_.data() + s_.size(), v);
        if (error != std::errc() || end == s_.data() + i_) return std::nullopt;
        i_ = static_cast<std::size_t>(end - s_.data());
        return v;
    }

    // Skips one value of any kind; false on a text that is not JSON.
    bool skip(int depth = 0) {
        // Bounds the recursion, so deeply nested text fails instead of using up the stack.
        if (depth > 64) return false;
        blanks();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') return string().has_value();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++i_;
            if (take(close)) return true;
            do {
                // Members of an object have a key and colon before the value; elements of an array
                // go straight to the value.
                if (c == '{' && (!string() || !take(':'))) return false;
                if (!skip(depth + 1)) return false;
            } while (take(','));
            return take(close);
        }
        // Numbers, true, false and null are passed over as a run of characters up to the next
        // delimiter. An empty run fails, so "[1,]" is refused.
        const std::size_t from = i_;
        while (i_ < s_.size() && std::strchr(",]} \t\r\n", s_[i_]) == nullptr) ++i_;
        return i_ > from;
    }

private:
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool hex4(std::uint32_t& code) {
        if (i_ + 4 > s_.size()) return false;
        // All four characters must be hex digits: from_chars stops at the first that is not, and
        // `end` then falls short.
        const auto [end, error] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, code, 16);
        if (error != std::errc() || end != s_.data() + i_ + 4) return false;
        i_ += 4;
        return true;
    }
    // U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates must be sorted out before
    // the call, as they are not checked here.
    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Reads the members of an object, handing each key to `member`, which
// reads the value; false when the text is not such an object.
template <class Member>
bool ReadObject(JsonReader& r, Member member) {
    // `member` must consume exactly the value, because the next thing looked for is a comma or the
    // closing brace. A comma must be followed by another key, so a trailing one fails.
    if (!r.take('{')) return false;
    if (r.take('}')) return true;
    do {
        const std::optional<std::string> key = r.string();
        if (!key || !r.take(':') || !member(*key)) return false;
    } while (r.take(','));
    return r.take('}');
}

// The counterpart of ReadObject for arrays: `element` reads one element and returns false to stop
// the whole read.
template <class Element>
bool ReadArray(JsonReader& r, Element element) {
    if (!r.take('[')) return false;
    if (r.take(']')) return true;
    do {
        if (!element()) return false;
    } while (r.take(','));
    return r.take(']');
}

// Upper-case digits are refused, so equal digests are equal as strings.
bool IsDigest(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

// SOURCE_DATE_EPOCH, the usual variable for reproducible builds, lets repeated runs record the
// same time. It counts only when its whole text is a whole number of seconds from 0 up; with "12x"
// or "-5" the clock is used.
std::int64_t ProvenanceTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        std::int64_t v = 0;
        const char* end = epoch + std::strlen(epoch);
        const auto [at, error] = std::from_chars(epoch, end, v);
        if (error == std::errc() && at == end && v >= 0) return v;
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

ProvenanceInput DescribeInput(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw PelorinError(std::string("The input file cannot be read (") + std::strerror(errno) + ")", path, 0,
                           PelorinError::Kind::Io);
    // Asks about the open descriptor rather than the path, so the file checked is the one read
    // below, even if the name is given to another file meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw PelorinError("The input is not a regular file", path, 0, PelorinError::Kind::Io);
    }
    ProvenanceInput input;
    input.name = path;
    Sha256 hash;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close may change errno.
            const int error = errno;
            ::close(fd);
            throw PelorinError(std::string("The input file cannot be read (") + std::strerror(error) + ")", path, 0,
                               PelorinError::Kind::Io);
        }
        if (n == 0) break;
        hash.add(std::string_view(buffer, static_cast<std::size_t>(n)));
        // Counted from the bytes read, not taken from st_size, so size and digest describe the
        // same bytes even if the file grows during the read.
        input.size += n;
    }
    ::close(fd);
    input.sha256 = hash.finishHex();
    return input;
}

// Reads every input in full, so the digests show the files as they are at this call; an input that
// cannot be read throws and no record results.
ProvenanceRecord MakeProvenance(std::string program, std::string version, std::vector<std::string> arguments,
                                const std::vector<std::string>& inputFiles, std::optional<std::int64_t> time) {
    ProvenanceRecord record;
    record.program = std::move(program);
    record.version = std::move(version);
    record.arguments = std::move(arguments);
    for (const std::string& file : inputFiles) {
        bool seen = false;
        // Names are compared as text: a.txt and ./a.txt are recorded as two inputs.
        for (const ProvenanceInput& input : record.inputs) seen = seen || input.name == file;
        if (!seen) record.inputs.push_back(DescribeInput(file));
    }
    record.time = time ? *time : ProvenanceTime();
    return record;
}

// Members are written in a fixed order, so equal records give equal text.
std::string ProvenanceJson(const ProvenanceRecord& r) {
    std::string out = "{\n  \"program\": ";
    AppendString(out, r.program);
    out += ",\n  \"version\": ";
    AppendString(out, r.version);
    out += ",\n  \"arguments\": [";
    for (std::size_t i = 0; i < r.arguments.size(); ++i) {
        if (i) out += ", ";
        AppendString(out, r.arguments[i]);
    }
    out += "],\n  \"inputs\": [";
    for (std::size_t i = 0; i < r.inputs.size(); ++i) {
        out += i ? ",\n    {\"name\": " : "\n    {\"name\": ";
        AppendString(out, r.inputs[i].name);
        out += ", \"size\": ";
        AppendNumber(out, r.inputs[i].size);
        out += ", \"sha256\": ";
        AppendString(out, r.inputs[i].sha256);
        out += '}';
    }
    // An empty list closes on the same line as "[]"; otherwise the bracket goes on a line of its
    // own.
    out += r.inputs.empty() ? "],\n  \"time\": " : "\n  ],\n  \"time\": ";
    AppendNumber(out, r.time);
    // For human readers only: it is derived from "time", and ParseProvenanceJson skips it as an
    // unknown key.
    out += ",\n  \"made\": ";
    AppendString(out, ProvenanceTimeText(r.time));
    out += "\n}\n";
    return out;
}

// "program" and "time" must be present; "version", "arguments" and "inputs" may be absent, and
// unknown keys are skipped. A known key with a value of the wrong kind fails the whole parse.
std::optional<ProvenanceRecord> ParseProvenanceJson(std::string_view json) {
    JsonReader r(json);
    ProvenanceRecord record;
    bool program = false, time = false;
    const bool ok = ReadObject(r, [&](const std::string& key) {
        if (key == "program" || key == "version") {
            auto value = r.string();
            if (!value) return false;
            (key == "program" ? record.program : record.version) = std::move(*value);
            program = program || key == "program";
            return true;
        }
        if (key == "arguments") {
            return ReadArray(r, [&] {
                auto value = r.string();
                if (value) record.arguments.push_back(std::move(*value));
                return value.has_value();
            });
        }
        if (key == "inputs") {
            return ReadArray(r, [&] {
                ProvenanceInput input;
                bool named = false;
                const bool read = ReadObject(r, [&](const std::string& field) {
                    if (field == "name") {
                        auto value = r.string();
                        named = value.has_value();
                        if (named) input.name = std::move(*value);
                        return named;
                    }
                    if (field == "size") {
                        const auto value = r.integer();
                        if (value) input.size = *value;
                        return value.has_value() && *value >= 0;
                    }
                    if (field == "sha256") {
                        auto value = r.string();
                        if (value) input.sha256 = std::move(*value);
                        return value.has_value() && IsDigest(input.sha256);
                    }
                    return r.skip();
                });
                // An input needs a name that is not empty and a digest; its size may be absent,
                // but not negative.
                if (!read || !named || input.name.empty() || !IsDigest(input.sha256)) return false;
                record.inputs.push_back(std::move(input));
                return true;
            });
        }
        if (key == "time") {
            const auto value = r.integer();
            if (value) record.time = *value;
            time = value.has_value();
            return time;
        }
        return r.skip();
    });
    // atEnd() refuses text after the closing brace.
    if (!ok || !r.atEnd() || !program || !time) return std::nullopt;
    return record;
}

std::string ProvenanceTimeText(std::int64_t time) {
    // Days since 1970-01-01 to a civil date, proleptic Gregorian.
    std::int64_t days = time / 86400, seconds = time % 86400;
    // Division rounds toward zero, so times before 1970 need a correction: -1 gives day 0 and
    // second -1, which becomes day -1 and second 86399.
    if (seconds < 0) seconds += 86400, days -= 1;
    // Counts from 1 March of year 0 instead. With years starting in March the leap day comes last
    // and does not shift the other months.
    days += 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. The subtraction makes
    // the division round down for negative days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes out the leap days before dividing by 365. For time 951782400, days is 11016 + 719468 =
    // 730484, era 4, doe 146096, and yoe (146096 - 100 + 4 - 1) / 365 = 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on hold 153 days, and mp 0 is March. In the same example doy is 365,
    // mp 11, day 365 - 337 + 1 = 29 and month 2.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March year before, so they add one: 399 + 1600 + 1 =
    // 2000.
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    // Holds for 0 to 99 only, which months, days, hours, minutes and seconds keep to.
    auto two = [](std::int64_t v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); };
    std::string text;
    AppendNumber(text, year);
    while (text.size() < 4) text.insert(text.begin(), '0');
    return text + "-" + two(month) + "-" + two(day) + "T" + two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" +
           two(seconds % 60) + "Z";
}

// Quotes arguments for a POSIX shell, so that the line can be pasted and gives the same arguments
// again.
std::string ProvenanceCommandLine(const ProvenanceRecord& record) {
    std::string line = record.program.empty() ? "pelorin-render" : record.program;
    for (const std::string& argument : record.arguments) {
        line += ' ';
        // An empty argument must be quoted as '' or it would vanish from the line.
        bool plain = !argument.empty();
        for (char c : argument)
            plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_./:,=+@%", c) != nullptr);
        if (plain) {
            line += argument;
            continue;
        }
        line += '\'';
        for (char c : argument) {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new one opened: it's becomes 'it'\''s'.
            if (c == '\'') line += "'\\''";
            else line += c;
        }
        line += '\'';
    }
    return line;
}

std::string ProvenanceHistoryLine(const ProvenanceRecord& record) {
    return ProvenanceTimeText(record.time) + ": " + ProvenanceCommandLine(record);
}

}  // namespace pelorin
