#include "platform/data/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit for a path
constexpr int kTempAttempts = 100;
constexpr std::size_t kSuffixLength = 6;
constexpr char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

fs::path folder_of(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::string temp_prefix(const fs::path& target) { return target.filename().string() + ".tmp-"; }

std::string random_suffix() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<uint64_t>(::getpid()) << 40);
  std::string s;
  for (std::size_t i = 0; i < kSuffixLength; ++i, bits /= sizeof kSuffixChars - 1)
    s += kSuffixChars[bits % (sizeof kSuffixChars - 1)];
  return s;
}

int write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // Some filesystems cannot sync a directory (EINVAL); the rename is still atomic there.
  return rc != 0 && err != EINVAL ? err : 0;
}

int make_folders(const fs::path& dir) {
  std::vector<fs::path> missing;  // deepest first
  for (fs::path p = dir.empty() ? fs::path(".") : dir;;) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      break;
    }
    if (errno != ENOENT) return errno;
    missing.push_back(p);
    fs::path up = p.parent_path();
    if (up.empty() || up == p) break;
    p = std::move(up);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return errno;
    if (const int err = sync_dir(folder_of(*it)); err != 0) return err;
  }
  return 0;
}

int resolve_links(const fs::path& file, fs::path& target) {
  fs::path p = file;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      target = p;  // the chain ends at a name not made yet
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = p;
      return 0;
    }
    std::error_code ec;
    fs::path to = fs::read_symlink(p, ec);
    if (ec) return ec.value();
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return ELOOP;
}

int replace_file(const fs::path& file, const std::string& data, const char*& step) {
  step = "follow the link";
  fs::path target;
  if (const int err = resolve_links(file, target); err != 0) return err;
  const fs::path folder = folder_of(target);

  step = "create temporary file";
  fs::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
    tmp = folder / (temp_prefix(target) + random_suffix());
    // O_EXCL: only a file made here and now; whatever already sits at the name (a FIFO, a
    // link, another program's file) is passed over for another name.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  step = "write temporary file";
  int err = write_all(fd, data);
  if (err == 0) {
    step = "sync temporary file";
    if (::fsync(fd) != 0) err = errno;
  }
  if (::close(fd) != 0 && err == 0) {
    step = "close temporary file";
    err = errno;
  }
  if (err == 0) {
    step = "rename over the old file";
    if (::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  }
  if (err != 0) {
    ::unlink(tmp.c_str());  // our own partial file; the one it was to replace is untouched
    return err;
  }
  step = "sync folder";
  return sync_dir(folder);
}

}  // namespace eng
