#pragma once
// The game in a window: what the app calls to play, to run a script in view, to take
// screenshots and to measure frame rates. No SDL or OpenGL type appears here.
//
// Input: a drag on free screen turns the view; the left mouse button is the fire control,
// R reloads, Q switches weapon, the right button toggles the scope, Esc pauses and resumes,
// F11 toggles fullscreen, F3 the debug view. Touch presses buttons and drags like the mouse.
// A gamepad (plugged in at any time): sticks look, right trigger fires, left trigger scopes,
// X reloads, Y switches, Start pauses.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/desktop/Controls.h"
#include "platform/desktop/Overlays.h"
#include "platform/desktop/Renderer.h"
#include "platform/exports/GameExports.h"

namespace eng::desktop {

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "Shooter";
  std::filesystem::path textures;  // the materials' textures; empty: surfaces plain
  int quality = -1;                // 0 Low, 1 Medium, 2 High for this run; -1: the saved setting
};

class Desktop {
 public:
  // `game`: the game's export table; the front end keys on its look, and a recording writes
  // its level choice as `level N`.
  Desktop(Engine& e, const GameExports& game);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Opens the window and its OpenGL context. False with `err` when there is no display or
  // no OpenGL 3.3.
  bool open(const WindowOptions& w, std::string& err);
  // Plays the game's sounds from `dir` through the sound card. Without a device (or the
  // folder) the game runs silent and this says why on stderr.
  void use_sound(const std::filesystem::path& dir);

  // Plays from the current state (after the launch frame) until the window closes or the game
  // quits; returns the exit status. With `record_file`, the session is written there as a
  // script when it ends.
  int play(const std::string& record_file);

  // Scripted runs: one frame at the engine's fixed frame time, drawn and shown; and the
  // current state drawn without running a frame.
  void scripted_frame();
  void show();
  // Writes the frame as shown to a PNG; false with `err` when it cannot.
  bool screenshot(const std::string& file, std::string& err);

  // Runs `frames` frames as fast as the machine draws them (vsync off); frames per second of
  // frame + draw + present.
  double measure_fps(int frames);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::desktop
