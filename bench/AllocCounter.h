#pragma once
// Heap allocations of the program that links AllocCounter.cpp (frame_bench only): its global
// operator new is replaced by one that counts, and C-level allocations (Bullet's and Detour's
// own allocators call malloc) are counted beside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench::alloc {

struct Counts {
  uint64_t news = 0;  // calls of any global operator new
  uint64_t new_bytes = 0;
  uint64_t mallocs = 0;  // malloc, calloc, realloc and the aligned ones, called directly
  uint64_t malloc_bytes = 0;
};

// Whether this build counts at all (sanitizer builds keep their own allocator).
bool active();
Counts now();
inline Counts since(const Counts& a) {
  const Counts b = now();
  return {b.news - a.news, b.new_bytes - a.new_bytes, b.mallocs - a.mallocs, b.malloc_bytes - a.malloc_bytes};
}

// Records the call stack of the next `n` allocations of either kind.
void record_next(int n);
struct Site {
  bool is_new;
  size_t bytes;
  std::vector<void*> frames;
};
int recorded_count();  // allocates nothing, so it may be asked while recording
// Stops recording and hands over what was recorded.
std::vector<Site> recorded();

// "function at file:line" for each frame, innermost first (addr2line on this executable).
std::vector<std::string> symbolise(const std::vector<void*>& frames);

}  // namespace bench::alloc
