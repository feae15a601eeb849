#include "platform/data/Files.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace eng {

int sync_dir(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // Some filesystems cannot sync a directory (EINVAL); the rename is still atomic there.
  return rc != 0 && err != EINVAL ? err : 0;
}

int write_durably(const std::filesystem::path& tmp, const std::string& data, const char*& step) {
  step = "create temporary file";
  // O_NOFOLLOW: a stray symlink at the temp name must not redirect the write elsewhere.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  int err = 0;
  step = "write temporary file";
  if (std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fflush(f) != 0) {
    err = errno != 0 ? errno : EIO;
  } else {
    step = "sync temporary file";
    if (::fsync(::fileno(f)) != 0) err = errno;
  }
  if (std::fclose(f) != 0 && err == 0) {
    step = "close temporary file";
    err = errno;
  }
  if (err != 0) ::unlink(tmp.c_str());  // our own partial file; the one it was to replace is untouched
  return err;
}

}  // namespace eng
