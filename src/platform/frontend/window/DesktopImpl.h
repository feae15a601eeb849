#pragma once
// The window's inside, shared by its parts: the window and its GL context (Desktop.cpp), the
// input (Input.cpp), the frame pacing (Pacing.cpp), the test hooks (TestHooks.cpp) and the
// frame-rate benchmark (FrameRate.cpp). Only the window's own files include it.
#include <SDL.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Services.h"
#include "platform/frontend/render/Renderer.h"
#include "platform/frontend/view/AutoQuality.h"
#include "platform/frontend/view/Controls.h"
#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/frontend/view/Guide.h"
#include "platform/frontend/view/HudFeedback.h"
#include "platform/frontend/view/OverlayFocus.h"
#include "platform/frontend/view/Overlays.h"
#include "platform/frontend/view/Recorder.h"
#include "platform/frontend/window/Desktop.h"
#include "platform/frontend/window/MixerAudio.h"
#include "platform/services/Ads.h"

namespace eng::desktop {

// Measured frame times are clamped: a stall (a window drag, a breakpoint) must not become one
// huge step, and a zero step would stop the game clock.
constexpr float kMinFrame = 1e-4f, kMaxFrame = 0.1f;

// What a key, a pad's button or trigger does (the tables are in Input.cpp).
enum class Action {
  Fullscreen,
  DebugView,
  Back,
  BackOrPause,
  Reload,
  SwitchWeapon,
  Scope,
  FireDown,
  FireUp,
  ListBack,  // a list (the levels) slides by a step, a page, or to an end
  ListOn,
  PageBack,
  PageOn,
  ListStart,
  ListEnd,
  FocusLeft,  // a gamepad in the menus: the d-pad moves the focus, A presses it
  FocusRight,
  FocusUp,
  FocusDown,
  FocusPress,
};
struct Desktop::Impl {
  Engine& e;
  GameLook names;
  std::string level_choice;  // the game's operation behind the scripted `level N`
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  Renderer renderer;
  Overlays overlays;
  AdPause ad_pause;
  DesktopPrefs prefs;
  DebugLines debug;
  bool debug_on = false;
  std::unique_ptr<Recorder> recorder;
  std::string record_file;
  std::unique_ptr<Controls> controls;
  HudFeedback feel;
  Guide guide;
  OverlayFocus pad_focus;    // a gamepad's focus on the front end's own controls
  bool hint_paused = false;  // the hint paused the level, and lets it go on when it closes
  std::function<bool()> page_failed;
  float world_scale = 1;  // the share of the pixels the 3D is drawn at
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::function<void(float strength, int ms)> vibrate;
  bool triggers_pulled[2] = {};  // the right and the left trigger, by the input's table
  float hover_x = -1, hover_y = -1;
  // In a level in play the mouse is the player's head and trigger: the pointer is captured, its
  // motion turns the view with no button held, the left button fires, the right one scopes.
  // Anywhere else (menus, panels, cards) the pointer is free and presses what it is over.
  bool mouse_looks = false;
  bool mouse_fires = false;  // the left button holds the fire control
  float mouse_dx = 0, mouse_dy = 0;
  float last_frame_ms = 0;
  bool vsync = true;
  bool host_sized = false;
  int pixel_w = 0, pixel_h = 0;                      // the host's drawable size, with host_sized
  std::chrono::steady_clock::time_point last_frame;  // the start of the last frame played
  int quality_override = -1;
  AutoQuality auto_quality{1};
  std::optional<std::chrono::steady_clock::time_point> drawn_at;  // the last frame drawn
  bool sdl_started = false;
  MixerAudio* mixer = nullptr;  // owned by the engine's audio once handed over
  Air air;                      // what loops under the scene now
  ObjectRef air_scene;          // the scene it was read for, by its first object
  // Scripted runs: at the script's own pace, with a person's input let in, or as fast as the
  // machine draws (--fast) with none.
  bool real_speed = true;
  std::optional<std::chrono::steady_clock::time_point> due;  // when the next scripted frame is shown

  Impl(Engine& eng, const GameExports& game);
  ~Impl();

  LocalAds* ads() const { return dynamic_cast<LocalAds*>(&e.services().ads()); }
  // A card or a panel of the desktop's own holds the input.
  bool modal() { return overlays.blocks_input(ads()) || guide.blocks_input(); }
  // A level is shown with nothing over it: the view turns and the weapon fires.
  bool level_in_play() { return controls->can_look() && !modal(); }
  // A slider of the settings held: it takes the pointer's moves and its letting go.
  bool move_overlay(float px, float py) { return overlays.drag(px, py, controls->ui()); }

  void drawable(int& w, int& h) const;
  // Window points (what SDL reports for the mouse) to drawable pixels: they differ on high-DPI screens.
  void to_pixels(float& x, float& y) const;
  UiFrame layout() const;
  bool scope_shown(const UiFrame& ui) const;
  void make_controls(Recorder* rec);
  void apply_prefs();
  void set_debug(bool on);
  void toggle_fullscreen();
  void draw(float frame_seconds, bool offscreen = false);
  // Graphics Auto follows the rate the frames are drawn at while a level is played.
  void govern();
  void prefs_changed();
  // What a frame asked of the speakers and the motors: the front end's own sounds and rumbles.
  void play_feedback();
  // After every frame: the cards' clocks, the feedback of the frame, the guide and its hint,
  // and (where a person's input is taken) the mouse's mode.
  void after_frame(float dt, bool live_input);
  void guide_closed(Guide::Closed c);
  bool back();
  bool press_overlay(float px, float py);
  bool release_overlay(float px, float py);
  // The front end's own widgets as drawn: its overlays with the guide's, in drawing order.
  std::vector<OverlayWidget> front_widgets(const UiFrame& ui);
  // The d-pad and A on the front end's own controls: among them only while they hold the input,
  // else where the scene's buttons end that way (the Settings button). False when they are not
  // the pad's to take.
  bool pad_focus_move(int dx, int dy, bool modal);
  bool pad_focus_press();

  // --- Input (Input.cpp) ---------------------------------------------------------------------

  void open_pad(int index);
  void close_pad(SDL_JoystickID id);
  // Whether the crosshair is on an enemy now (its colliders' tags, from the game's table).
  bool crosshair_on_enemy() const;
  // The view turned by the mouse, drags and sticks, as the scripted `look` turns it, so a
  // replay turns it the same way. Aim assist slows drags and sticks, never the mouse.
  void turn_view(float dt);
  // The mouse follows the game: captured while a level is in play, free anywhere else.
  void follow_mouse_mode();
  // `modal`: a card or the settings panel holds the input; then only the window's own keys
  // (full screen, debug view), going back and letting go of the trigger still work.
  void act(Action a, bool modal);
  void attention_lost();
  void on_window(const SDL_Event& ev, bool);
  void on_key_down(const SDL_Event& ev, bool modal);
  void on_mouse_down(const SDL_Event& ev, bool modal);
  void on_mouse_up(const SDL_Event& ev, bool modal);
  void on_mouse_motion(const SDL_Event& ev, bool);
  void on_finger(const SDL_Event& ev, bool);
  // The wheel slides the list under the pointer (up or left: towards its start).
  void on_wheel(const SDL_Event& ev, bool modal);
  void on_pad_button(const SDL_Event& ev, bool modal);
  void on_pad_axis(const SDL_Event& ev, bool modal);
  // One batch of window events. Returns false when the window asks to close.
  bool events();
  void on_pad_added(const SDL_Event& ev, bool) { open_pad(ev.cdevice.which); }
  void on_pad_removed(const SDL_Event& ev, bool) { close_pad(ev.cdevice.which); }

  // --- Pacing (Pacing.cpp) -------------------------------------------------------------------

  // One frame played at a measured frame time: input, the frame, what follows it, drawn.
  bool play_one();
};

}  // namespace eng::desktop
