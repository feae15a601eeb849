#pragma once
// Renames `from` to `to` only if `to` does not exist, in one step: renameat2's RENAME_NOREPLACE
// where the C library has it (glibc). Elsewhere (emscripten's musl) it fails with ENOSYS, as on
// a kernel without it, and callers take their check-then-rename path. 0, or -1 with errno.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>

namespace eng {

inline int rename_noreplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace eng
