#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelorin {

// Grammar of one real token: optional "+" or "-", digits with an optional "."
// and further digits (at least one digit in all), optional exponent
// ("E"/"e", optional sign, digits). Returns nothing when the token is not
// such a number or does not fit a double.
std::optional<double> ParseRealToken(std::string_view token);

// Optional sign and decimal digits within 32 bits. With `allowPrefixes`,
// "$" or "0x" (hexadecimal), "&" (octal) and "%" (binary) may follow the sign.
std::optional<std::int32_t> ParseIntegerToken(std::string_view token, bool allowPrefixes);

// Typed input: the whole text is one number, leading blanks allowed, nothing
// after it (trailing blanks included).
std::optional<double> ParseDecimalText(std::string_view text);
std::optional<std::int32_t> ParseIntegerText(std::string_view text);  // prefixes allowed

// Round to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double v);
// RoundHalfEven as an integer; throws PelorinError("Invalid input") for a
// value that is not finite or does not fit 32 bits, instead of undefined
// behaviour.
std::int32_t RoundToInt(double v);

// Fixed-point text of `v` with `decimals` decimals, right-aligned in `width`
// characters (longer numbers take more), point as separator in every locale.
// Not-a-number and infinities are written "nan", "inf" and "-inf".
std::string FormatFixed(double v, int decimals, int width);
// Every blank (space) removed.
std::string RemoveBlanks(std::string_view text);
// The program's usual number text: 5 decimals in 12 characters, blanks removed.
std::string FiveDecimals(double v);
// A data value as a caption or a range label shows it: FiveDecimals below
// kFixedValueLimit in magnitude; at and beyond it, where the fixed text
// shows the double's binary digits (1E27 as 1000000000000000013287555072)
// and grows to 309 digits, a power of ten with 5 decimals: 1.79769E+308.
inline constexpr double kFixedValueLimit = 1e27;
std::string DataValueText(double v);

}  // namespace pelorin
