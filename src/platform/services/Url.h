#pragma once
#include <atomic>
#include <memory>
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
  // Whether an openable page failed to open since the last call: no opener could be started, or
  // one ended with a failure (xdg-open does when it finds no browser). Safe from any thread.
  bool take_failure() { return failed_->exchange(false); }

 private:
  std::vector<std::string> programs_;
  bool told_missing_ = false;
  pid_t last_ = 0;
  // Shared with the threads that reap the openers, which may outlive this.
  std::shared_ptr<std::atomic<bool>> failed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace eng
