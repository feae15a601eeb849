#include "platform/core/Pool.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENG_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ENG_POOL_BYPASS 1
#endif
#endif

namespace eng::pool {

namespace {

// Sizes in steps of 16 up to 1 KiB; bigger blocks are rare enough for the heap.
constexpr std::size_t kStep = 16;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kStep;

struct FreeBlock {
  FreeBlock* next;
};

// Plain pointers, never destroyed: objects freed during the program's exit still find them.
FreeBlock* g_free[kClasses] = {};
std::size_t g_kept = 0;

[[maybe_unused]] std::size_t class_of(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

}  // namespace

void* allocate(std::size_t size) {
#ifndef ENG_POOL_BYPASS
  if (size <= kLargest) {
    const std::size_t c = class_of(size);
    if (FreeBlock* b = g_free[c]) {
      g_free[c] = b->next;
      --g_kept;
      return b;
    }
    return ::operator new((c + 1) * kStep);
  }
#endif
  return ::operator new(size);
}

void release(void* p, std::size_t size) noexcept {
  (void)size;  // not needed on the heap's side
  if (!p) return;
#ifndef ENG_POOL_BYPASS
  if (size <= kLargest) {
    const std::size_t c = class_of(size);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = g_free[c];
    g_free[c] = b;
    ++g_kept;
    return;
  }
#endif
  ::operator delete(p);
}

void trim() {
  for (std::size_t c = 0; c < kClasses; ++c)
    while (FreeBlock* b = g_free[c]) {
      g_free[c] = b->next;
      ::operator delete(b);
    }
  g_kept = 0;
}

std::size_t kept_blocks() { return g_kept; }

bool enabled() {
#ifdef ENG_POOL_BYPASS
  return false;
#else
  return true;
#endif
}

}  // namespace eng::pool
