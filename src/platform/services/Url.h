#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace eng {

// Only plain http and https addresses are ever handed to the system: no other scheme, no
// spaces or control characters, nothing that a program could take as an option.
bool is_openable_url(std::string_view address);

// Opens web pages with the desktop's opener, never waiting for it: the opener may take seconds,
// or stay until the browser closes, while the game runs on. The first of `programs` found on
// PATH is started with the address as its one argument (no shell), in a session of its own with
// nothing of the game's open but its error output, and a thread of its own reaps it when it ends.
class PageOpener {
 public:
  explicit PageOpener(std::vector<std::string> programs = {"xdg-open", "sensible-browser", "x-www-browser"});
  // False for an address that is not openable, or when no opener could be started; a missing
  // opener is said once on stderr.
  bool open(const std::string& address);
  pid_t last_started() const { return last_; }

 private:
  std::vector<std::string> programs_;
  bool told_missing_ = false;
  pid_t last_ = 0;
};

}  // namespace eng
