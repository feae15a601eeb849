#pragma once
// Timed sequences: C++20 coroutines that wait on game time.
//
//   eng::Task Scopein() { co_await eng::wait_seconds(0.2f); ... }
//   start_sequence(Scopein());
//
// A sequence belongs to the component that started it and ends with its object or scene.
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/Coroutine.h"
#include "platform/core/Pool.h"

namespace eng {

class Component;

class Task {
 public:
  struct promise_type {
    Component* owner = nullptr;
    uint64_t id = 0;
    // A sequence may stop itself (or end its object) from inside a step; it is torn down
    // when that step returns, not while it still runs.
    bool running = false;
    bool stopped = false;
    Task get_return_object() { return Task{coroutine_handle<promise_type>::from_promise(*this)}; }
    suspend_always initial_suspend() noexcept { return {}; }
    suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    // Sequences start and end all through a level (an enemy's fire, a delayed reload).
    static void* operator new(std::size_t n) { return pool::allocate(n); }
    static void operator delete(void* p, std::size_t n) noexcept { pool::release(p, n); }
  };
  using Handle = coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

// Suspends the sequence for `seconds` of game time (held while the time scale is 0).
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};
inline WaitSeconds wait_seconds(double s) { return WaitSeconds{s}; }

}  // namespace eng
