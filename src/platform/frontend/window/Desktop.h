#pragma once
// The game in a window: what the app calls to play, to run a script in view, to take
// screenshots and to measure frame rates. No SDL or OpenGL type appears here.
//
// Input (Input.cpp): in a level in play the mouse is captured; its motion turns the view, the
// left button fires (and fires on while held, for a rifle), the right button toggles the scope;
// R reloads, Q switches weapon, Esc pauses (and so frees the pointer) and resumes, F11 toggles
// fullscreen, F3 the debug view. In menus and on panels the pointer is free and clicks buttons.
// Touch presses buttons, and a drag on free screen only turns the view. A gamepad (plugged in at
// any time): sticks look, right trigger fires, left trigger scopes, X reloads, Y switches, Start
// pauses; in menus the d-pad moves a focus, A presses it, B goes back. Drags and sticks slow while
// the crosshair is on an enemy (aim assist, a setting); a shot fired, a hit and damage taken
// rumble the gamepad (and call the vibration hook).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/exports/GameExports.h"
#include "platform/frontend/render/Renderer.h"
#include "platform/frontend/view/Controls.h"
#include "platform/frontend/view/Overlays.h"

namespace eng::desktop {

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "Shooter";
  // DejaVuSans.ttf and DejaVuSans-Bold.ttf; empty: the system's (fonts-dejavu-core).
  std::string font_dir;
  // OpenGL ES 3.0 instead of OpenGL 3.3 core: the web build, where it is WebGL2.
  bool gles = false;
  // The host sets the drawable's size in pixels (set_pixel_size) instead of the screen's pixel
  // ratio: the web page picks its resolution by its render scale.
  bool host_sized = false;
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
  // The same, a pass at a time, for a host that owns the loop and calls once a frame (the
  // browser): begin_play after the launch frame, play_step at every call until it returns
  // false (the window closed, the game quit or a scene failed to build), then end_play for the
  // exit status. With a frame cap set, a call that comes early runs nothing.
  void begin_play(const std::string& record_file);
  bool play_step();
  int end_play();

  // The player's attention went elsewhere (the window lost focus, the page was hidden): held
  // pointers let go and a level being played pauses.
  void attention_lost();
  // With WindowOptions::host_sized: the drawable's size in pixels, as the host made it.
  void set_pixel_size(int width, int height);
  // The share of those pixels the 3D is drawn at (a render scale under the screen's own); the
  // HUD and every text are drawn at all of them.
  void set_world_scale(float share);
  // Where a shown control is, for tests that press it as a person would: an overlay's button
  // by its text, else (when no overlay holds the input) a scene button by its object's name.
  // Its centre in drawable pixels (origin top left); false when none is shown.
  bool locate(const std::string& name, float& px, float& py);
  // Whether one of the desktop's own widgets (a card, a note, a line of the guide) shows this
  // text now, for tests that look as a person would.
  bool showing(const std::string& text);
  // Asked after every frame whether a web page the game opened failed to open: a short note
  // then says so on screen.
  void watch_pages(std::function<bool()> failed);

  // Scripted runs: one frame at the engine's fixed frame time, drawn and shown; and the
  // current state drawn without running a frame. At real speed (the default) each frame is
  // shown a frame time after the last, and the window's input reaches the game between them;
  // otherwise frames follow as fast as the machine draws them, and only closing the window counts.
  void pace_scripts(bool real_speed);
  void scripted_frame();
  void show();

  // The object name of the button a gamepad's focus is on (the text of one of the desktop's own,
  // a slider's row label), or "" when none is.
  std::string focused() const;

  // Whether the pointer is held in the window now (a level in play), its motion turning the view.
  bool mouse_captured() const;

  // A host with a vibration motor of its own (a phone's browser) feels what the gamepads feel:
  // `strength` 0..1 for `ms` milliseconds.
  void set_vibration(std::function<void(float strength, int ms)> vibrate);
  // Writes the frame as shown to a PNG; false with `err` when it cannot.
  bool screenshot(const std::string& file, std::string& err);

  // Runs `frames` frames as fast as the machine draws them (vsync off); frames per second of
  // frame + draw + present.
  double measure_fps(int frames);
  // The graphics' step now (0 Low, 1 Medium, 2 High): the one asked for, or the one Auto holds.
  int quality_step() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::desktop
