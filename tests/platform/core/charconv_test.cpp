// The float conversions the web build uses in place of the library's (emscripten's libc++ has
// none), held against libstdc++'s here: the same text and the same values, byte for byte.
#include "platform/core/Charconv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string ours(float f) {
  char buf[64];
  const auto r = eng::shortest_to_chars(buf, buf + sizeof buf, f);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

std::string library(float f) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

TEST(ShortestToChars, WritesWhatTheLibraryWritesAcrossTheFloats) {
  std::vector<float> values;
  // A sweep over every bit pattern, with a stride that lands in every binade of both signs.
  for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 16411) values.push_back(from_bits(std::uint32_t(bits)));
  // Powers of two (the gap below is half the gap above) and their neighbours, normal and subnormal.
  for (std::uint32_t e = 0; e < 255; ++e)
    for (std::uint32_t m : {0u, 1u, 2u, 3u, 0x7ffffdu, 0x7ffffeu, 0x7fffffu})
      values.push_back(from_bits((e << 23) | m));
  // Whole numbers past 2^24, written with their exact digits in fixed notation.
  for (float f = 16777216.0f; f < 1e12f; f *= 1.37f) values.push_back(f);
  for (float f : {0.0f, -0.0f, 1.0f, 10000.0f, 100000.0f, 123456789.0f, 2147483648.0f, 0.0001f, 1e-5f, 0.95f, 1e7f,
                  FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()})
    values.push_back(f);
  int differ = 0;
  for (float f : values) {
    if (std::isnan(f)) continue;  // the library's NaN text carries the sign; ours too, and nobody prints one
    const std::string a = ours(f), b = library(f);
    if (a != b && ++differ <= 20)
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint32_t>(f) << ": " << a << " vs " << b;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(values.size(), 260000u);
}

TEST(ShortestToChars, RefusesABufferTooSmall) {
  char buf[4];
  const auto r = eng::shortest_to_chars(buf, buf + sizeof buf, 123.25f);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  EXPECT_EQ(r.ptr, buf + sizeof buf);
  const auto fits = eng::shortest_to_chars(buf, buf + sizeof buf, 0.5f);
  EXPECT_EQ(fits.ec, std::errc());
  EXPECT_EQ(std::string(buf, fits.ptr), "0.5");
}

void expect_same_read(const std::string& word) {
  SCOPED_TRACE("'" + word + "'");
  const char* first = word.data();
  const char* last = first + word.size();
  double a = -7, b = -7;
  const auto ra = eng::general_from_chars(first, last, a);
  const auto rb = std::from_chars(first, last, b);
  EXPECT_EQ(ra.ec, rb.ec);
  EXPECT_EQ(ra.ptr - first, rb.ptr - first);
  if (std::isnan(b)) EXPECT_TRUE(std::isnan(a));
  else EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b));
}

TEST(GeneralFromChars, ReadsWhatTheLibraryReads) {
  for (const char* w : {"0",
                        "-0",
                        "1",
                        "-2",
                        "1.5",
                        ".5",
                        "5.",
                        ".",
                        "-",
                        "-.5e-1x",
                        "00012",
                        "1e",
                        "1e+",
                        "1e-",
                        "1.e5",
                        "1e0400",
                        "1e400",
                        "-1e400",
                        "1e-400",
                        "2e-324",
                        "4.9e-324",
                        "1e-310",
                        "2.4703282292062328e-324",
                        "1.7976931348623157e308",
                        "1.7976931348623159e308",
                        "1.797693134862315807e308",
                        "0e999",
                        "0.0e-999",
                        "inf",
                        "-INF",
                        "Infinity",
                        "infinit",
                        "nan",
                        "NaN(abc_1)",
                        "nan(",
                        "nan()x",
                        "nan(a b)",
                        "0x1p3",
                        "  1",
                        "+1",
                        "1,5",
                        "",
                        "e5",
                        "--1",
                        "0.1",
                        "0.95",
                        "123456.79",
                        "340282350000000000000000000000000000000",
                        "1e23",
                        "8.5e-1"})
    expect_same_read(w);
  // Random decimals of every length and exponent the game could write or a script could hold.
  std::uint64_t seed = 0x9e3779b97f4a7c15ull;
  auto next = [&] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull, seed >> 33; };
  for (int i = 0; i < 20000; ++i) {
    std::string w = next() % 4 == 0 ? "-" : "";
    const int ints = int(next() % 12), fracs = int(next() % 20);
    for (int k = 0; k < ints; ++k) w += char('0' + next() % 10);
    if (fracs > 0 || ints == 0) w += '.';
    for (int k = 0; k < fracs; ++k) w += char('0' + next() % 10);
    if (next() % 2) w += "e" + std::to_string(int(next() % 700) - 350);
    expect_same_read(w);
  }
}

}  // namespace
