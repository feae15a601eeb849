#include "platform/services/Url.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/core/Log.h"

extern char** environ;

namespace eng {

bool is_openable_url(std::string_view a) {
  if (a.size() > 2048) return false;
  std::string lower(a.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t host = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  if (host == 0 || host >= a.size()) return false;  // a scheme and a host
  return std::none_of(a.begin(), a.end(), [](unsigned char c) { return c <= ' ' || c >= 0x7f; });
}

namespace {

// The program's file in a folder of PATH, as the shell would find it; "" when there is none.
// Empty entries (the current folder) are passed over: a page opener is never taken from there.
std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    const std::string file = dir + "/" + program;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
  }
  return {};
}

int spawn_detached(const std::string& file, const std::string& address, pid_t& pid) {
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  if (int err = posix_spawn_file_actions_init(&files); err != 0) return err;
  if (int err = posix_spawnattr_init(&attr); err != 0) {
    posix_spawn_file_actions_destroy(&files);
    return err;
  }
  // Standard output carries a scripted run's trace: nothing else may write there. The saved
  // progress's lock and every other descriptor stay with the game.
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);  // the game's own are close-on-exec too
#endif
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A session of its own: closing the game's terminal or pressing Ctrl-C there leaves the browser be.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  const char* argv[] = {file.c_str(), address.c_str(), nullptr};
  const int err = posix_spawn(&pid, file.c_str(), &files, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  return err;
}

}  // namespace

PageOpener::PageOpener(std::vector<std::string> programs) : programs_(std::move(programs)) {}

bool PageOpener::open(const std::string& address) {
  if (!is_openable_url(address)) return false;
  std::string file;
  for (const std::string& p : programs_)
    if (!(file = find_on_path(p)).empty()) break;
  if (file.empty()) {
    if (!told_missing_) {
      std::string names;
      for (const std::string& p : programs_) names += (names.empty() ? "" : ", ") + p;
      warn("cannot open web pages: none of " + names + " is on PATH");
    }
    told_missing_ = true;
    *failed_ = true;
    return false;
  }
  pid_t pid = 0;
  if (const int err = spawn_detached(file, address, pid); err != 0) {
    warn("cannot open " + address + ": " + file + ": " + std::strerror(err));
    *failed_ = true;
    return false;
  }
  last_ = pid;
  try {
    std::thread([pid, failed = failed_] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return;
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) *failed = true;
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the finished opener stays a zombie until the game ends, a small price.
  }
  return true;
}

}  // namespace eng
