#pragma once
// Printing and strict reading of the values that scripts and traces exchange.
// One formatter everywhere keeps trace output stable across platforms and runs.
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Game values are floats, so the value is first narrowed to float; the result is the
// shortest decimal that reads back as that same float, in plain notation (no exponent,
// no trailing ".0"). "-0" prints "0"; NaN prints "nan"; infinities (including doubles
// beyond the float range) print "inf" / "-inf".
std::string format_float(double v);

// "true" / "false".
std::string format_bool(bool v);

// Strict readers: the whole word must be the value, with no surrounding spaces, no
// leading '+', and no trailing characters. Anything else gives nullopt.
// parse_number only returns finite values: "nan", "inf" and out-of-range words such as
// "1e999" are rejected, so callers never receive a value the game cannot use.
std::optional<double> parse_number(std::string_view word);
// Whether a double narrows to a float as the same number: finite and no larger than the
// largest float (narrowing one beyond is undefined, in practice infinity).
bool fits_float(double v);
// parse_number, and only a value that fits_float.
std::optional<float> parse_float(std::string_view word);
// Base 10 only; values outside long long give nullopt.
std::optional<long long> parse_int(std::string_view word);
// Exactly "true" or "false" (case matters, matching what format_bool writes).
std::optional<bool> parse_bool(std::string_view word);

}  // namespace eng
