#pragma once
// Floating-point to_chars and from_chars: the standard library's where it has them, else ours
// (emscripten 3.1.6's libc++ has only the integer ones). Ours give the same text and the same
// values as libstdc++'s, so that traces print floats alike on every platform.
#include <charconv>
#include <system_error>

namespace eng {

// The plain to_chars(float) overload: the shortest decimal that reads back as `value`, the
// closest one to it among equally short ones, in fixed or scientific notation, whichever is
// shorter (fixed on a tie); a whole number in fixed notation is written exactly.
std::to_chars_result shortest_to_chars(char* first, char* last, float value);
// from_chars(double) in the general format: strtod's syntax without leading spaces, '+' or hex;
// out of range (a finite number beyond double, or one too small that would read as 0) leaves
// `value` as it was.
std::from_chars_result general_from_chars(const char* first, const char* last, double& value);

#if defined(__cpp_lib_to_chars)
inline std::to_chars_result float_to_chars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
inline std::from_chars_result double_from_chars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
#else
inline std::to_chars_result float_to_chars(char* first, char* last, float value) {
  return shortest_to_chars(first, last, value);
}
inline std::from_chars_result double_from_chars(const char* first, const char* last, double& value) {
  return general_from_chars(first, last, value);
}
#endif

}  // namespace eng
