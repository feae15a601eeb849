#include "platform/services/Url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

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

bool launch_browser(const std::string& address) {
  if (!is_openable_url(address)) return false;
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  // xdg-open hands the address to the browser and exits; reap it so no zombie is left.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace eng
