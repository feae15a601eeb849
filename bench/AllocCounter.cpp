// Counting replacements for the global operator new/delete and for glibc's malloc family.
// Both forward to glibc's own allocator (__libc_malloc and friends), so memory from either
// side may be freed by the other, and nothing is counted twice.
#include "AllocCounter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BENCH_ALLOC_COUNTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define BENCH_ALLOC_COUNTS 0
#endif
#endif
#ifndef BENCH_ALLOC_COUNTS
// Reached only if neither branch above has set a value, so an ordinary build counts. With 0 the
// replacements at the end are left out, nothing calls note(), and the counters stay at zero.
#define BENCH_ALLOC_COUNTS 1
#endif

namespace bench::alloc {
namespace {

// Atomic because any thread may allocate, and constant-initialised, so allocations made by static
// constructors before main are counted correctly too.
std::atomic<uint64_t> g_news{0}, g_new_bytes{0}, g_mallocs{0}, g_malloc_bytes{0};

constexpr int kMaxSites = 512;
constexpr int kMaxFrames = 48;
struct RawSite {
  bool is_new;
  size_t bytes;
  int depth;
  std::array<void*, kMaxFrames> frames;
};
// Fixed storage, because note() runs inside the allocator and must not allocate to keep a stack.
std::array<RawSite, kMaxSites> g_sites;
// How many more stacks may be taken; zero or less means recording is off. g_recorded below hands
// out the slots of g_sites.
std::atomic<int> g_to_record{0};
std::atomic<int> g_recorded{0};
// backtrace() may allocate (it loads the unwinder once); those inner calls are not recorded.
thread_local bool t_inside = false;

// Called before the memory is requested, so a request that then fails has been counted as well.
// Relaxed order is enough for the totals, as no other data is published through them.
[[maybe_unused]] void note(bool is_new, size_t bytes) {
  if (is_new) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    g_new_bytes.fetch_add(bytes, std::memory_order_relaxed);
  } else {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    g_malloc_bytes.fetch_add(bytes, std::memory_order_relaxed);
  }
  // The usual way out, costing one load. The totals are already updated here, so allocations made
  // by backtrace() are counted even though they leave no stack.
  if (g_to_record.load(std::memory_order_relaxed) <= 0 || t_inside) return;
  // Several threads may pass the check above with one stack left. fetch_sub returns the old value:
  // the first gets 1 and records, the next gets 0 and leaves.
  if (g_to_record.fetch_sub(1) <= 0) return;
  const int i = g_recorded.fetch_add(1);
  if (i >= kMaxSites) return;
  t_inside = true;
  RawSite& s = g_sites[i];
  s.is_new = is_new;
  s.bytes = bytes;
  // Innermost frame first; a stack deeper than kMaxFrames loses its outermost callers.
  s.depth = ::backtrace(s.frames.data(), kMaxFrames);
  t_inside = false;
}

}  // namespace

bool active() { return BENCH_ALLOC_COUNTS != 0; }

Counts now() {
  return {g_news.load(std::memory_order_relaxed), g_new_bytes.load(std::memory_order_relaxed),
          g_mallocs.load(std::memory_order_relaxed), g_malloc_bytes.load(std::memory_order_relaxed)};
}

void record_next(int n) {
  void* warm[4];
  // The trial backtrace() gets the unwinder loaded before recording opens, with this thread's own
  // allocations kept out of the record.
  t_inside = true;
  ::backtrace(warm, 4);
  t_inside = false;
  g_recorded.store(0);
  // Stored last, since this opens recording and the slots must start from 0 by then. An n of 1000
  // becomes 512; zero or a negative n records nothing.
  g_to_record.store(n > kMaxSites ? kMaxSites : n);
}

int recorded_count() { return std::min(g_recorded.load(), kMaxSites); }

std::vector<Site> recorded() {
  // Closed before anything else, because the vectors built below allocate and would otherwise
  // record themselves. The slots are kept, so a second call returns the same sites until
  // record_next() starts over.
  g_to_record.store(0);
  std::vector<Site> out;
  const int n = std::min(g_recorded.load(), kMaxSites);
  for (int i = 0; i < n; ++i) {
    const RawSite& r = g_sites[i];
    // Only the first depth entries belong to this stack; those after it may be left from an
    // earlier recording.
    out.push_back({r.is_new, r.bytes, std::vector<void*>(r.frames.begin(), r.frames.begin() + r.depth)});
  }
  return out;
}

// The result runs parallel to frames. Each entry first gets a fallback text, which is replaced
// only where addr2line gives a usable answer.
std::vector<std::string> symbolise(const std::vector<void*>& frames) {
  std::vector<std::string> out(frames.size());
  // Frames of one file go to one addr2line call; a return address is looked up one byte back
  // so that it lands inside the call rather than on the next line.
  std::map<std::string, std::vector<size_t>> by_file;
  std::vector<uintptr_t> offsets(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    Dl_info info{};
    if (::dladdr(frames[i], &info) == 0 || !info.dli_fname) {
      out[i] = "??";
      continue;
    }
    // Relative to where the file is loaded: return address 0x7010 in a file based at 0x5000 gives
    // 0x200f, the one byte back included.
    offsets[i] = reinterpret_cast<uintptr_t>(frames[i]) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
    std::string file = info.dli_fname;
    if (file.empty() || file.find('/') == std::string::npos) file = "/proc/self/exe";
    out[i] = file + "+0x" + [&] {
      char b[32];
      std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(offsets[i]));
      return std::string(b);
    }();
    // Indices rather than addresses, so that each answer finds its way back to its frame's place
    // in out.
    by_file[file].push_back(i);
  }
  for (auto& [file, idx] : by_file) {
    std::string cmd = "addr2line -C -f -i -p -e '" + file + "'";
    for (size_t i : idx) {
      char b[32];
      std::snprintf(b, sizeof b, " 0x%lx", static_cast<unsigned long>(offsets[i]));
      cmd += b;
    }
    // One frame's inlined callers come as extra " (inlined by) ..." lines; they join that frame.
    std::FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) continue;
    // Answers come in the order the offsets were passed, so k steps on at each line that is not an
    // inlined caller. Lines "f", " (inlined by) g", "h" give k = 0, 0, 1.
    size_t k = 0;
    std::string line;
    char buf[4096];
    bool first = true;
    while (std::fgets(buf, sizeof buf, p)) {
      line = buf;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      const bool inlined = line.rfind(" (inlined by) ", 0) == 0;
      if (!inlined && !first) ++k;
      first = false;
      // Keeps surplus output from indexing past the frames that were asked about.
      if (k >= idx.size()) break;
      std::string& slot = out[idx[k]];
      if (inlined) slot += "\n        " + line.substr(1);
      else if (line.rfind("??", 0) != 0) slot = line;
    }
    ::pclose(p);
  }
  return out;
}

}  // namespace bench::alloc

#if BENCH_ALLOC_COUNTS

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  bench::alloc::note(false, n);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  bench::alloc::note(false, n * size);
  return __libc_calloc(n, size);
}
// Counted as one call with the whole new size, not the growth: going from 100 to 150 bytes adds
// 150.
void* realloc(void* p, size_t n) {
  bench::alloc::note(false, n);
  return __libc_realloc(p, n);
}
// Frees are not counted, so the totals tell what was requested, never what is still held.
void free(void* p) { __libc_free(p); }
void* memalign(size_t align, size_t n) {
  bench::alloc::note(false, n);
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  bench::alloc::note(false, n);
  return __libc_memalign(align, n);
}
void* valloc(size_t n) {
  bench::alloc::note(false, n);
  return __libc_valloc(n);
}
void* pvalloc(size_t n) {
  bench::alloc::note(false, n);
  return __libc_pvalloc(n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  // A power of two shares no bit with itself minus one: 16 & 15 is 0, while 24 & 23 is 16 and is
  // refused. Refused calls are not counted.
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  bench::alloc::note(false, n);
  void* p = __libc_memalign(align, n);
  // The error is the return value, and *out is written only on success.
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {
void* counted_new(size_t n) {
  bench::alloc::note(true, n);
  // operator new must return a non-null pointer even for size 0, so one byte is requested while
  // the count keeps the size asked for.
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* counted_new(size_t n, std::align_val_t a) {
  bench::alloc::note(true, n);
  if (void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t n) { return counted_new(n); }
void* operator new[](size_t n) { return counted_new(n); }
void* operator new(size_t n, std::align_val_t a) { return counted_new(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return counted_new(n, a); }
// The nothrow forms do not go through counted_new: its bad_alloc would end the program at
// noexcept, whereas here failure has to come back as null.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  bench::alloc::note(true, n);
  return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  bench::alloc::note(true, n);
  return __libc_malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  bench::alloc::note(true, n);
  return __libc_memalign(static_cast<size_t>(a), n ? n : 1);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  bench::alloc::note(true, n);
  return __libc_memalign(static_cast<size_t>(a), n ? n : 1);
}
// Every form of delete ends in the same call, since __libc_free needs neither size nor alignment
// and also takes blocks from __libc_memalign.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }

#endif
