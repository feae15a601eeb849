#pragma once
// The coroutine library types, as eng::coroutine_handle and friends: the standard <coroutine>
// where the library has it, else the same types from <experimental/coroutine> (emscripten
// 3.1.6's libc++), which its clang takes for C++20 coroutines.
#if __has_include(<coroutine>)
#include <coroutine>
namespace eng {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace eng
#else
#include <experimental/coroutine>
namespace eng {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace eng
#endif
