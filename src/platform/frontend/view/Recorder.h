#pragma once
// Writes a played session as a script that a headless run replays to the same result: the
// frame times as played, every view turn, and every control a person pressed, in the order
// they happened between frames (see shared/automation.md for the commands).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {

// The script line that does what a binding does: `button NAME` for the scene's dispatcher,
// `level N` for a call of `level_choice` (the game's TYPE.OPERATION that `level N` calls with
// N), else `call TYPE.OPERATION [ARG]`. "" when no script line can reach it (a component that
// is not the first of its type, an argument with spaces).
std::string script_line_for(const Engine& e, const Binding& b, std::string_view level_choice);

class Recorder {
 public:
  // `level_choice`: the operation that the scripted `level N` calls (the game's commands say).
  explicit Recorder(std::string level_choice = "") : level_choice_(std::move(level_choice)) {}
  std::string line_for(const Engine& e, const Binding& b) const { return script_line_for(e, b, level_choice_); }

  // The frame time of the frames that follow; written only when it changes.
  void set_dt(float seconds);
  // The view turned; turns with nothing between them keep only the last.
  void look(float yaw, float pitch);
  void line(std::string command);
  void frame();

  // A point to fold a tap back to, and the fold: when no frame has run since `mark`, the
  // lines written since become the one command (a fire control's press, tap and release
  // become `fire`).
  struct Mark {
    size_t lines = 0;
    uint64_t frames = 0;
  };
  Mark mark() const { return {lines_.size(), frames_}; }
  bool fold(const Mark& m, const std::string& command);

  uint64_t frames() const { return frames_; }
  std::string text() const;
  bool write(const std::string& file, std::string& err) const;

 private:
  std::string level_choice_;
  std::vector<std::string> lines_;
  uint64_t frames_ = 0;
  float dt_ = 1.0f / 60.0f;  // what a headless run starts with
  bool look_last_ = false;
  bool frames_last_ = false;
  int64_t run_ = 0;  // frames in the last "frames N" line
};

}  // namespace eng::desktop
