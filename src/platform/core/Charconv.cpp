#include "platform/core/Charconv.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace eng {

namespace {

// A decimal of `digits` significant digits (no leading zero): digits x 10^(exponent), the
// exponent of its last digit.
struct Decimal {
  unsigned long digits = 0;
  int exponent = 0;
};

// printf's correctly rounded %.*e, as a Decimal of `n` digits.
Decimal nearest(float v, int n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*e", n - 1, static_cast<double>(v));
  Decimal d;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits = d.digits * 10 + static_cast<unsigned long>(*p - '0');
  d.exponent = std::atoi(p + 1) - (n - 1);
  return d;
}

float read_back(const Decimal& d) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lue%d", d.digits, d.exponent);
  return std::strtof(buf, nullptr);
}

double as_double(const Decimal& d) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lue%d", d.digits, d.exponent);
  return std::strtod(buf, nullptr);
}

// The shortest decimal that reads back as v (finite, > 0), the closest among equally short
// ones. The nearest n-digit decimal is the closest; when it falls outside what reads back as v,
// the n-digit decimal on v's other side may still fall inside, where the gap to the next float
// below is half the gap above (v a power of two).
Decimal shortest(float v) {
  for (int n = 1;; ++n) {
    const Decimal d = nearest(v, n);
    if (read_back(d) == v) return d;
    Decimal other = d;
    unsigned long low = 1;  // the smallest n-digit number
    for (int i = 1; i < n; ++i) low *= 10;
    if (as_double(d) > static_cast<double>(v)) {
      if (--other.digits < low) {
        other.digits = low * 10 - 1;
        --other.exponent;
      }
    } else if (++other.digits == low * 10) {
      other.digits = low;
      ++other.exponent;
    }
    if (read_back(other) == v) return other;
  }
}

std::to_chars_result put(char* first, char* last, const std::string& text) {
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

bool starts_with_nocase(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p)
    if (p == last || (*p | 0x20) != *word) return false;
  return true;
}

}  // namespace

std::to_chars_result shortest_to_chars(char* first, char* last, float value) {
  std::string text = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return put(first, last, text + "nan");
  if (std::isinf(value)) return put(first, last, text + "inf");
  if (value == 0) return put(first, last, text + "0");
  const float magnitude = std::fabs(value);
  const Decimal d = shortest(magnitude);
  const std::string digits = std::to_string(d.digits);
  const int n = static_cast<int>(digits.size());
  const int sci_exponent = d.exponent + n - 1;

  const int sci_length = n + (n > 1 ? 1 : 0) + 2 + (std::abs(sci_exponent) >= 100 ? 3 : 2);
  int fixed_length;
  if (d.exponent >= 0) fixed_length = n + d.exponent;
  else if (-d.exponent < n) fixed_length = n + 1;
  else fixed_length = 2 - d.exponent;

  if (fixed_length <= sci_length) {
    if (d.exponent >= 0) {
      // A whole number: its exact digits, which may be more than the shortest form's.
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(magnitude));
      text += buf;
    } else if (-d.exponent < n) {
      text += digits.substr(0, static_cast<std::size_t>(n + d.exponent));
      text += '.';
      text += digits.substr(static_cast<std::size_t>(n + d.exponent));
    } else {
      text += "0.";
      text.append(static_cast<std::size_t>(-d.exponent - n), '0');
      text += digits;
    }
  } else {
    text += digits[0];
    if (n > 1) text += '.' + digits.substr(1);
    char buf[16];
    std::snprintf(buf, sizeof buf, "e%c%02d", sci_exponent < 0 ? '-' : '+', std::abs(sci_exponent));
    text += buf;
  }
  return put(first, last, text);
}

std::from_chars_result general_from_chars(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (starts_with_nocase(p, last, "inf")) {
    p += starts_with_nocase(p, last, "infinity") ? 8 : 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {p, std::errc()};
  }
  if (starts_with_nocase(p, last, "nan")) {
    p += 3;
    // An optional (n-char-sequence), taken only when closed.
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    value = negative ? -std::nan("") : std::nan("");
    return {p, std::errc()};
  }
  bool any_digit = false, nonzero = false;
  for (; p != last && *p >= '0' && *p <= '9'; ++p) any_digit = true, nonzero |= *p != '0';
  if (p != last && *p == '.')
    for (++p; p != last && *p >= '0' && *p <= '9'; ++p) any_digit = true, nonzero |= *p != '0';
  if (!any_digit) return {first, std::errc::invalid_argument};
  // The exponent counts only with a digit in it.
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && *q >= '0' && *q <= '9') {
      while (q != last && *q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  // strtod reads the same syntax, correctly rounded; the copy ends it where from_chars stops.
  const std::string text(first, p);
  const double v = std::strtod(text.c_str(), nullptr);
  if (std::isinf(v) || (v == 0 && nonzero)) return {p, std::errc::result_out_of_range};
  value = v;
  return {p, std::errc()};
}

}  // namespace eng
