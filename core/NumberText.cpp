#include "core/NumberText.h"

#include "core/PelorinError.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>

namespace pelorin {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that are exact doubles: with a mantissa below 2^53 the
// quotient or product is correctly rounded, which is the common case of data
// values like 4.1234.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

std::optional<double> ParseRealToken(std::string_view t) {
    const char* p = t.data();
    const char* const e = p + t.size();
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const numberStart = p;

    std::uint64_t mantissa = 0;
    int significant = 0;      // digits accumulated into the mantissa
    int droppedIntDigits = 0; // integer digits beyond what the mantissa holds
    int fractionDigits = 0;   // fraction digits accumulated
    int digits = 0;
    bool exact = true;        // the fast path applies

    for (; p < e && IsDigit(*p); ++p) {
        ++digits;
        if (significant < 19) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            if (mantissa != 0) ++significant;
        } else {
            ++droppedIntDigits;
            exact = false;
        }
    }
    if (p < e && *p == '.') {
        ++p;
        for (; p < e && IsDigit(*p); ++p) {
            ++digits;
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                if (mantissa != 0) ++significant;
                ++fractionDigits;
            } else {
                exact = false;
            }
        }
    }
    if (digits == 0) return std::nullopt;
    int exponent = 0;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < e && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p == e || !IsDigit(*p)) return std::nullopt;
        for (; p < e && IsDigit(*p); ++p) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        }
        if (expNegative) exponent = -exponent;
    }
    if (p != e) return std::nullopt;

    const int scale = exponent + droppedIntDigits - fractionDigits;
    if (exact && mantissa < (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        double v = static_cast<double>(mantissa);
        v = scale < 0 ? v / kExactPow10[-scale] : v * kExactPow10[scale];
        return negative ? -v : v;
    }

    // Rare: long mantissas or large exponents. from_chars rounds correctly;
    // it gets the validated text without the sign.
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(numberStart, e, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (scale > 0) return std::nullopt;  // too large for a double
        return negative ? -0.0 : 0.0;        // underflow: as good as zero
    }
    if (ec != std::errc() || ptr != e) return std::nullopt;
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::optional<std::int32_t> ParseIntegerToken(std::string_view t, bool allowPrefixes) {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (allowPrefixes && i < t.size()) {
        if (t[i] == '$') { base = 16; ++i; }
        else if (t[i] == '&') { base = 8; ++i; }
        else if (t[i] == '%') { base = 2; ++i; }
        else if (t[i] == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X')) { base = 16; i += 2; }
    }
    if (i == t.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        if (d >= base) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > (std::uint64_t{1} << 32)) return std::nullopt;
    }
    // Hexadecimal, octal and binary texts name a bit pattern: $FFFFFFFF is -1,
    // as a 32-bit colour written that way would be.
    if (base != 10 && !negative && value <= 0xFFFFFFFFu) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(signedValue);
}

namespace {
std::string_view SkipLeadingBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}
}  // namespace

std::optional<double> ParseDecimalText(std::string_view text) {
    return ParseRealToken(SkipLeadingBlanks(text));
}

std::optional<std::int32_t> ParseIntegerText(std::string_view text) {
    return ParseIntegerToken(SkipLeadingBlanks(text), true);
}

double RoundHalfEven(double v) {
    // nearbyint follows the current rounding mode, which is round-to-nearest
    // with ties to even unless someone changed it; the program never does.
    return std::nearbyint(v);
}

std::int32_t RoundToInt(double v) {
    const double r = RoundHalfEven(v);
    if (!std::isfinite(r) || r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max())
        throw PelorinError(kInvalidInput, {}, 0, PelorinError::Kind::BadData);
    return static_cast<std::int32_t>(r);
}

std::string FormatFixed(double v, int decimals, int width) {
    // to_chars ignores the locale: the C library's printf would write a comma
    // once the toolkit has applied a German or French locale at start-up.
    // It rounds the exact binary value as printf does, ties to even.
    decimals = std::max(decimals, 0);
    std::string text(static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10 + 3 + decimals), '\0');
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed, decimals);
    if (ec != std::errc()) throw PelorinError(kInvalidInput, {}, 0, PelorinError::Kind::BadData);
    text.resize(static_cast<std::size_t>(end - text.data()));
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string RemoveBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

std::string FiveDecimals(double v) { return RemoveBlanks(FormatFixed(v, 5, 12)); }

std::string DataValueText(double v) {
    if (!(std::fabs(v) >= kFixedValueLimit) || !std::isfinite(v)) return FiveDecimals(v);
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 5);
    if (ec != std::errc()) throw PelorinError(kInvalidInput, {}, 0, PelorinError::Kind::BadData);
    std::string out(text, end);
    for (char& c : out)
        if (c == 'e') c = 'E';
    return out;
}

namespace {

// The shortest round-trip digits in scientific form: "d.ddde+XX".
struct ShortestDigits {
    int digits = 0;    // significant digits written
    int exponent = 0;  // decimal exponent of the first digit
};

ShortestDigits DigitsOf(double v) {
    char text[40];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
    ShortestDigits d;
    if (ec != std::errc()) return d;
    const char* p = text;
    if (*p == '-') ++p;
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') ++d.digits;
    if (p != end) std::from_chars(p + 1 + (p[1] == '+'), end, d.exponent);
    return d;
}

constexpr int kFixedExponentLimit = 15;

}  // namespace

void AppendShortestText(std::string& out, double v) {
    // Fixed notation up to 15 digits before or after the point: longer runs
    // of zeros are harder to read than an exponent.
    const bool fixed = !std::isfinite(v) || v == 0 || std::abs(DigitsOf(v).exponent) <= kFixedExponentLimit;
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, v, fixed ? std::chars_format::fixed : std::chars_format::scientific);
    if (ec != std::errc()) throw PelorinError(kInvalidInput, {}, 0, PelorinError::Kind::BadData);
    out.append(text, end);
}

std::string ShortestText(double v) {
    std::string out;
    AppendShortestText(out, v);
    return out;
}

int DecimalsOf(double v) {
    if (!std::isfinite(v) || v == 0) return 0;
    const ShortestDigits d = DigitsOf(v);
    return std::max(0, d.digits - 1 - d.exponent);
}

double RoundedDifference(double value1, double value2) {
    const double d = value2 - value1;
    if (!std::isfinite(d)) return d;
    const int decimals = std::max(DecimalsOf(value1), DecimalsOf(value2));
    // Beyond 17 significant digits of the difference rounding changes nothing.
    if (d == 0 || decimals + DigitsOf(d).exponent > 17) return d == 0 ? 0.0 : d;
    // to_chars rounds the exact binary value to the decimals; reading that
    // text back gives the double nearest the rounded decimal.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return d;
    double rounded = d;
    std::from_chars(text, end, rounded);
    return rounded == 0 ? 0.0 : rounded;
}

}  // namespace pelorin
