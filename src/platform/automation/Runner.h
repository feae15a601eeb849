#pragma once
// The headless runner: feeds a script to the game between frames and prints the trace.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/automation/Script.h"
#include "platform/core/Engine.h"
#include "platform/exports/GameCommands.h"

namespace eng::automation {

class Runner {
 public:
  // Attaches the trace to `out` for the runner's lifetime.
  Runner(Engine& e, std::ostream& out);
  ~Runner();
  Engine& engine() const { return e_; }

  // Commands that need parts outside the engine: the game's `aim` and `fire`, and a front
  // end's `screenshot` (true, or false with `err`).
  eng::GameCommands game;
  std::function<bool(const std::string& file, std::string& err)> screenshot;
  // Runs one frame; the desktop build draws in it too.
  std::function<void()> run_frame;

  enum Status { kDone = 0, kFailed = 1, kBadLine = 2 };
  // Runs the commands in order. On a line that cannot be run, `err` gets
  // "script:LINE: what is wrong" and the status is kBadLine; a scene that fails to build
  // gives kFailed with its message.
  Status run(const std::vector<Command>& commands, std::ostream& err);
  // Parses and runs a whole script text.
  Status run_text(std::string_view text, std::ostream& err);

 private:
  // Each false with what is wrong in `err`.
  bool execute(const Command& c, std::string& err);
  bool print(const Command& c, std::string& err);
  bool set(const Command& c, std::string& err);
  bool print_active(const Command& c, std::string& err);
  bool call(const Command& c, std::string& err);
  void frames(long long n);
  bool stopped() const;

  Engine& e_;
  std::ostream& out_;
};

// The main camera turned to a heading and pitch in degrees (yaw 0 looks along +z, pitch up positive).
void look(Engine& e, float yaw, float pitch);

}  // namespace eng::automation
