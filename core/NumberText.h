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

// The one text of a number in read-outs, CSV, axes and messages: the fewest
// digits that read back to the same double, with a point in every locale, in
// fixed notation (100000, -0.0002) unless its decimal exponent lies beyond
// +-15, then in scientific notation (1e+16, 1.5e-20). Not-a-number and
// infinities are "nan", "inf" and "-inf".
std::string ShortestText(double v);
void AppendShortestText(std::string& out, double v);
// The decimals ShortestText(v) writes in fixed notation (0 for an integer,
// 4 for -0.4693; the digits after the point of the scientific form when it
// is written so: 1.5e-20 has 21).
int DecimalsOf(double v);
// value2 - value1 to the decimals of its inputs: rounded to the larger of
// DecimalsOf(value1) and DecimalsOf(value2), so 0.5226 - 0.9919 is -0.4693,
// not the binary sum's -0.4693000000000005. A zero difference is +0.
double RoundedDifference(double value1, double value2);

}  // namespace pelorin
