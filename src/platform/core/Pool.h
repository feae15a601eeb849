#pragma once
// Blocks for the small things a running level makes and ends all the time (a spawned bullet:
// its object, its components, its physics body): a freed block is kept by size and handed out
// again, so a steady frame does not go to the heap. Kept blocks stay with the process.
// One thread, as the engine. Sanitizer builds go straight to the heap, so that a use after
// free or a leak is still caught.
#include <cstddef>
#include <new>

namespace eng::pool {

void* allocate(std::size_t size);
void release(void* p, std::size_t size) noexcept;

// Gives every kept block back to the heap. A scene's end frees thousands of blocks in the
// sizes of its own objects; the next scene's mix differs, and kept blocks would add up to the
// most each size was ever asked for, not to the most the game used at once.
void trim();

// Blocks kept for reuse, all sizes together, and whether blocks are kept at all (not in
// sanitizer builds); for tests and benchmarks.
std::size_t kept_blocks();
bool enabled();

// Class-level new and delete through the pool; a base with a virtual destructor passes the
// dynamic type's size to delete, so derived classes are pooled by their own size.
struct Pooled {
  static void* operator new(std::size_t n) { return allocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { release(p, n); }
  // Over-aligned types are rare here: they take the heap's aligned path.
  static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }
};

// For containers whose buffers come and go with pooled objects.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(pool::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { pool::release(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const {
    return true;
  }
};

}  // namespace eng::pool
