#include "platform/core/Format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/core/Charconv.h"

namespace eng {

namespace {

// Rewrites to_chars' exponent form "d[.ddd]e±XX" in plain notation using the same
// digits. chars_format::fixed is not used for this because it may print the exact
// binary value (1e30f -> "1000000015047466219876688855040") instead of the shortest.
std::string expand_exponent(std::string_view sci) {
  std::string out;
  std::size_t i = 0;
  if (i < sci.size() && sci[i] == '-') {
    out += '-';
    ++i;
  }
  std::string digits;
  for (; i < sci.size() && sci[i] != 'e'; ++i)
    if (sci[i] != '.') digits += sci[i];
  int exp = 0;
  if (i < sci.size()) {
    std::size_t s = i + 1;
    if (s < sci.size() && sci[s] == '+') ++s;  // from_chars rejects a leading '+'
    std::from_chars(sci.data() + s, sci.data() + sci.size(), exp);
  }
  // The value is digits[0].digits[1..] * 10^exp.
  const int n = static_cast<int>(digits.size());
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else if (exp >= n - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exp - (n - 1)), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exp) + 1);
    out += '.';
    out.append(digits, static_cast<std::size_t>(exp) + 1);
  }
  return out;
}

}  // namespace

std::string format_float(double v) {
  if (std::isnan(v)) return "nan";
  // Narrowing a double beyond the float range is undefined, so map it to infinity first.
  if (!fits_float(v)) return v < 0 ? "-inf" : "inf";
  const float f = static_cast<float>(v);
  if (f == 0) return "0";  // also catches -0 and tiny negatives that narrow to -0
  char buf[64];            // shortest float form is at most ~15 characters
  const auto res = float_to_chars(buf, buf + sizeof buf, f);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  if (text.find('e') == std::string_view::npos) return std::string(text);
  return expand_exponent(text);
}

std::string format_bool(bool v) { return v ? "true" : "false"; }

std::optional<double> parse_number(std::string_view word) {
  double v = 0;
  const char* end = word.data() + word.size();
  const auto res = double_from_chars(word.data(), end, v);
  if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool fits_float(double v) { return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max(); }

std::optional<float> parse_float(std::string_view word) {
  const std::optional<double> v = parse_number(word);
  if (!v || !fits_float(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<long long> parse_int(std::string_view word) {
  long long v = 0;
  const char* end = word.data() + word.size();
  const auto res = std::from_chars(word.data(), end, v);
  if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
  return v;
}

std::optional<bool> parse_bool(std::string_view word) {
  if (word == "true") return true;
  if (word == "false") return false;
  return std::nullopt;
}

}  // namespace eng
