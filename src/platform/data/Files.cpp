#include "platform/data/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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

// Only tells names apart: O_EXCL keeps a taken name from being used, so a guessable one costs
// at most another attempt.
std::string random_suffix() {
  uint64_t bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  (static_cast<uint64_t>(::getpid()) << 40);
  try {
    std::random_device device;
    bits ^= (static_cast<uint64_t>(device()) << 32) | device();
  } catch (const std::exception&) {  // no source of randomness: the clock and the process tell apart
  }
  std::string s;
  for (std::size_t i = 0; i < kSuffixLength; ++i, bits /= sizeof kSuffixChars - 1)
    s += kSuffixChars[bits % (sizeof kSuffixChars - 1)];
  return s;
}

bool is_temp_name(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + kSuffixLength && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return c != '\0' && std::strchr(kSuffixChars, c) != nullptr; });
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

// The program's held folder locks. A second lock on a folder this program holds already shares
// the first: closing any descriptor of the lock file must not drop a lock still in use, and
// only another program is to be kept out. Entries inherited through a fork belong to the parent.
struct HeldLock {
  dev_t dev = 0;
  ino_t ino = 0;
  pid_t pid = 0;
  int fd = -1;
  int users = 0;
  fs::path file;
};
std::mutex& held_locks_mutex() {
  static std::mutex* m = new std::mutex;  // outlives every static store
  return *m;
}
std::vector<HeldLock>& held_locks() {
  static auto* v = new std::vector<HeldLock>;
  return *v;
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

void remove_leftover_temporaries(const fs::path& file) {
  fs::path target;
  if (resolve_links(file, target) != 0) return;
  const std::string prefix = temp_prefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(folder_of(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    struct stat st {};
    if (is_temp_name(name, prefix) && ::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      ::unlink(it->path().c_str());
  }
}

FolderLock::Result FolderLock::acquire(const fs::path& dir, const char* name, std::string& why) {
  release();
  const fs::path file = dir / name;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    why = file.string() + ": " + std::strerror(errno);
    return Result::failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = file.string() + ": not a regular file";
    ::close(fd);
    return Result::failed;
  }
  std::lock_guard<std::mutex> guard(held_locks_mutex());
  std::vector<HeldLock>& locks = held_locks();
  const pid_t self = ::getpid();
  for (std::size_t i = 0; i < locks.size(); ++i) {
    HeldLock& h = locks[i];
    if (h.users > 0 && h.pid == self && h.dev == st.st_dev && h.ino == st.st_ino) {
      ++h.users;
      ::close(fd);  // another description of the file: closing it leaves the lock as it is
      shared_ = static_cast<int>(i);
      return Result::held;
    }
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::busy;
    why = file.string() + ": " + std::strerror(err);
    return Result::failed;
  }
  HeldLock h{st.st_dev, st.st_ino, self, fd, 1, file};
  auto free_slot = std::find_if(locks.begin(), locks.end(), [](const HeldLock& l) { return l.users == 0; });
  if (free_slot == locks.end()) free_slot = locks.insert(locks.end(), h);
  else *free_slot = h;
  shared_ = static_cast<int>(free_slot - locks.begin());
  return Result::held;
}

bool FolderLock::in_place() const {
  if (shared_ < 0) return false;
  std::lock_guard<std::mutex> guard(held_locks_mutex());
  const HeldLock& h = held_locks()[static_cast<std::size_t>(shared_)];
  struct stat st {};
  return ::lstat(h.file.c_str(), &st) == 0 && st.st_dev == h.dev && st.st_ino == h.ino;
}

void FolderLock::release() {
  if (shared_ < 0) return;
  std::lock_guard<std::mutex> guard(held_locks_mutex());
  HeldLock& h = held_locks()[static_cast<std::size_t>(shared_)];
  shared_ = -1;
  // A copy of the parent's table after a fork: the lock is the parent's to give back.
  if (h.pid != ::getpid()) return;
  if (--h.users == 0) {
    ::close(h.fd);
    h = HeldLock{};
  }
}

}  // namespace eng
