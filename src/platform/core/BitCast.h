#pragma once
// eng::bit_cast: std::bit_cast where the library has it, else the compiler builtin it is made of.
#include <bit>
#include <type_traits>

namespace eng {
#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif
}  // namespace eng
