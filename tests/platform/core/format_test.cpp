/*
 * Checks the text forms of floats, booleans and numbers in both directions: values go out through
 * the formatters, and words come back through parsers that return an empty optional for what they
 * refuse. Most cases sit in tables of input and expected result, walked by one loop that names the
 * failing input. Separate loops feed formatted text back to the parsers, so a change to one side
 * that the other cannot read shows up here.
 */
#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using eng::format_bool;
using eng::format_float;
using eng::parse_bool;
using eng::parse_int;
using eng::parse_number;

// The input field is a double, so 0.1f arrives already rounded to float while 0.1 and 1e300 reach
// the formatter at full width and exercise its narrowing. The results are compared as text, which
// catches a lost or stray sign that a numeric comparison of 0 and -0 would miss.
TEST(FormatFloat, KnownValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {50, "50"},
      {-30, "-30"},
      {0.95f, "0.95"},
      {0.1f, "0.1"},
      {0.1, "0.1"},  // a double is narrowed first, so no 0.1000000000000000055...
      {1.5, "1.5"},
      {-0.25, "-0.25"},
      {16777216, "16777216"},
      // Values where to_chars' shortest form has an exponent must come out plain,
      // with the shortest digits rather than the exact binary expansion.
      {1e-7f, "0.0000001"},
      {-2.5e-6f, "-0.0000025"},
      {1e7f, "10000000"},
      {3e10f, "30000000000"},
      {1e30f, "1000000000000000000000000000000"},
      {FLT_MAX, "340282350000000000000000000000000000000"},
      {FLT_TRUE_MIN, "0.000000000000000000000000000000000000000000001"},
      {0.0, "0"},
      {-0.0, "0"},
      {-1e-50, "0"},  // narrows to -0
      {inf, "inf"},
      {-inf, "-inf"},
      {1e300, "inf"},  // beyond float range
      {-1e300, "-inf"},
      {std::nan(""), "nan"},
      {-std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_float(c.in), c.out) << "input " << c.in;
}

// Across the whole float range the text must read back as the same float and look
// like a plain decimal: no exponent, no trailing ".0", no dangling '.'.
TEST(FormatFloat, RoundTripsAndStaysPlainAcrossTheFloatRange) {
  int checked = 0;
  // Steps through bit patterns, not values, so subnormals, huge numbers and both signs get
  // samples. The odd stride also varies the low mantissa bits. The counter needs 64 bits: a 32-bit
  // one would wrap and never reach the bound.
  for (std::uint64_t bits = 1; bits < (1ull << 32); bits += 65521) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(f)) continue;
    const std::string s = format_float(f);
    SCOPED_TRACE(s);
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), f);
    EXPECT_EQ(s.find_first_of("eE"), std::string::npos);
    EXPECT_FALSE(s.ends_with(".0"));
    EXPECT_FALSE(s.ends_with("."));
    // A final zero is redundant only after a point: "0.50" would fail, while "10000000" needs its
    // zeros.
    if (s.find('.') != std::string::npos) {
      EXPECT_FALSE(s.ends_with("0"));
    }
    ++checked;
  }
  // About 65,550 patterns are visited and roughly one in 256 is infinite or NaN, so some 65,300
  // should count. The floor keeps the test from passing with nearly everything skipped.
  EXPECT_GT(checked, 60000);
}

TEST(ParseNumber, AcceptsWholeWordsOnly) {
  const struct {
    const char* in;
    std::optional<double> out;
  } cases[] = {
      {"0", 0.0},
      {"-2", -2.0},
      {"1.5", 1.5},
      {"0.000001", 0.000001},
      {"1e3", 1000.0},
      {"-0.25", -0.25},
      {"50", 50.0},
      {"", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1x", std::nullopt},
      {"1e", std::nullopt},
      {"0x10", std::nullopt},
      {"--1", std::nullopt},
      {"1,5", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"infinity", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
      {"true", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_number(c.in), c.out) << "input '" << c.in << "'";
}

// What a float field takes from a script, as the scene loader does: nothing beyond the range.
TEST(ParseFloat, TakesOnlyNumbersWithinTheFloatRange) {
  // Range is enforced at the large end only: "3.5e38" is refused, but "1e-50", too small for a
  // float, is accepted as 0.
  const struct {
    const char* in;
    std::optional<float> out;
  } cases[] = {
      {"0.5", 0.5f},         {"-30", -30.0f},          {"3.4028234e38", FLT_MAX}, {"-3.4028234e38", -FLT_MAX},
      {"1e-50", 0.0f},       {"3.5e38", std::nullopt}, {"-1e39", std::nullopt},   {"1e300", std::nullopt},
      {"inf", std::nullopt}, {"x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::parse_float(c.in), c.out) << "input '" << c.in << "'";
}

TEST(ParseNumber, ReadsBackWhatFormatFloatWrites) {
  for (float f : {0.95f, 0.1f, -30.0f, 1e-7f, 1e30f, 123456.79f, -FLT_MAX}) {
    const auto back = parse_number(format_float(f));
    // Stops the test on an empty result, since the next line dereferences it.
    ASSERT_TRUE(back) << format_float(f);
    // The parser yields a double, and the double nearest "0.95" differs from 0.95f, so equality
    // holds only after narrowing.
    EXPECT_EQ(static_cast<float>(*back), f);
  }
}

TEST(ParseInt, AcceptsWholeWordsOnly) {
  // Both ends of the 64-bit range are paired with the value one past them, which must be refused
  // rather than wrapped or clamped.
  const struct {
    const char* in;
    std::optional<long long> out;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-5", -5},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<long long>::max()},
      {"-9223372036854775808", std::numeric_limits<long long>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x1", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int(c.in), c.out) << "input '" << c.in << "'";
}

TEST(ParseBool, OnlyTheWordsFormatBoolWrites) {
  for (bool b : {true, false}) EXPECT_EQ(parse_bool(format_bool(b)), b);
  EXPECT_EQ(format_bool(true), "true");
  EXPECT_EQ(format_bool(false), "false");
  for (const char* bad : {"", "True", "FALSE", "1", "0", "yes", "true ", " false", "truex"})
    EXPECT_EQ(parse_bool(bad), std::nullopt) << "input '" << bad << "'";
}

}  // namespace
