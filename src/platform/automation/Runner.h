#pragma once
// The headless runner: feeds a script to the game between frames and prints the trace.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/automation/Script.h"
#include "platform/core/Engine.h"

namespace eng::automation {

// The commands of a script that need the game's own parts (its colliders and weapons); the game
// hands them over in its export table. Each returns true, or false with `err` saying what is
// wrong; `e` is the engine the script runs in.
struct GameCommands {
  std::function<bool(Engine& e, const std::string& tag, std::string& err)> aim;
  std::function<bool(Engine& e, std::string& err)> fire;
  std::string level;  // the operation `level N` calls with N, as TYPE.OPERATION
};

class Runner {
 public:
  // Attaches the trace to `out` for the runner's lifetime.
  Runner(Engine& e, std::ostream& out);
  ~Runner();
  Engine& engine() const { return e_; }

  // Commands that need parts outside the engine: the game's `aim` and `fire`, and a front
  // end's `screenshot` (true, or false with `err`).
  GameCommands game;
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

// The value of TYPE.FIELD (a static of the type, else a field of its first component in scene
// order) as `print` shows it; false with what is wrong in `err`. Front ends read the game's
// numbers by the names its export table gives, the way a script does.
bool field_value(const Engine& e, const std::string& name, std::string& value, std::string& err);

}  // namespace eng::automation
