#include "platform/frontend/window/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

#include "platform/audio/Audio.h"
#include "platform/automation/Runner.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Services.h"
#include "platform/frontend/view/AutoQuality.h"
#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/frontend/view/Guide.h"
#include "platform/frontend/view/HudFeedback.h"
#include "platform/frontend/view/Recorder.h"
#include "platform/frontend/window/MixerAudio.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Ads.h"

#ifndef SHOOTER_FONT_DIR
#define SHOOTER_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace eng::desktop {
namespace {

// Measured frame times are clamped: a stall (a window drag, a breakpoint) must not become one
// huge step, and a zero step would stop the game clock.
constexpr float kMinFrame = 1e-4f, kMaxFrame = 0.1f;
constexpr float kDegreesPerPixel = 0.12f;      // a drag on a touch screen
constexpr float kMouseDegreesPerCount = 0.1f;  // the captured mouse's motion
constexpr float kStickDegreesPerSecond = 150;
constexpr float kStickDeadZone = 0.18f;
// Aim assist: drags and sticks turn the view this much slower while the crosshair is on an
// enemy within this reach, so a thumb stops on the target instead of sliding past it.
constexpr float kAimAssistSlowdown = 0.4f;
constexpr float kAimAssistReach = 300;
// A scripted run shown at real speed that falls this far behind (a slow machine, a stall) goes
// on from where it is, rather than racing to catch up.
constexpr double kMostBehindSeconds = 0.25;

}  // namespace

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
  bool hint_paused = false;  // the hint paused the level, and lets it go on when it closes
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::function<void(float strength, int ms)> vibrate;
  bool right_trigger = false, left_trigger = false;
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
  // Scripted runs: at the script's own pace, with a person's input let in, or as fast as the
  // machine draws (--fast) with none.
  bool real_speed = true;
  std::optional<std::chrono::steady_clock::time_point> due;  // when the next scripted frame is shown

  Impl(Engine& eng, const GameExports& game)
      : e(eng),
        names(game.look),
        level_choice(game.commands.level),
        renderer(names.scene),
        overlays(names.overlays),
        feel(names.hud, names.scene.civilian_tag),
        guide(names.hud) {}

  ~Impl() {
    set_debug_draw(nullptr);
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (sdl_started) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  }

  void drawable(int& w, int& h) const {
    if (host_sized && pixel_w > 0 && pixel_h > 0) {
      w = pixel_w;
      h = pixel_h;
    } else {
      SDL_GL_GetDrawableSize(window, &w, &h);
    }
  }
  // Window points (what SDL reports for the mouse) to drawable pixels: they differ on high-DPI screens.
  void to_pixels(float& x, float& y) const {
    int ww, wh, dw, dh;
    SDL_GetWindowSize(window, &ww, &wh);
    drawable(dw, dh);
    if (ww > 0 && wh > 0) {
      x *= static_cast<float>(dw) / static_cast<float>(ww);
      y *= static_cast<float>(dh) / static_cast<float>(wh);
    }
  }
  UiFrame layout() const {
    int w, h;
    drawable(w, h);
    return layout_ui(e, static_cast<float>(w), static_cast<float>(h), static_cast<float>(prefs.ui_scale) / 100.0f,
                     overlays.bottom_strip(e, ads()));
  }
  LocalAds* ads() const { return dynamic_cast<LocalAds*>(&e.services().ads()); }
  // A card or a panel of the desktop's own holds the input.
  bool modal() { return overlays.blocks_input(ads()) || guide.blocks_input(); }
  // A level is shown with nothing over it: the view turns and the weapon fires.
  bool level_in_play() { return controls->can_look() && !modal(); }
  bool scope_shown(const UiFrame& ui) const {
    for (const UiItem& it : ui.items)
      if (it.image && names.scene.icon(it.image->sprite) == Icon::Scope) return true;
    return false;
  }

  void make_controls(Recorder* rec) {
    controls = std::make_unique<Controls>(
        e, names.controls, [this] { return layout(); }, rec);
  }

  void apply_prefs() {
    if (mixer) mixer->set_effects_volume(static_cast<float>(prefs.effects_volume) / 100.0f);
    renderer.set_quality(static_cast<Quality>(quality_override >= 0 ? quality_override : prefs.step()));
  }

  // Graphics Auto follows the rate the frames are drawn at while a level is played; a level is
  // known by its scene's first object, new with each load.
  void govern() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = drawn_at ? std::chrono::duration<double>(now - *drawn_at).count() : 0;
    drawn_at = now;
    if (quality_override >= 0 || prefs.quality != DesktopPrefs::kAuto) return;
    if (auto_quality.step() != prefs.auto_step) auto_quality = AutoQuality(prefs.auto_step);
    uint64_t level = 0;
    if (e.scene_name() == names.hud.level_scene && !e.roots().empty())
      level = static_cast<uint64_t>(e.roots().front().index) << 32 | e.roots().front().gen;
    if (!auto_quality.frame(seconds, level)) return;
    prefs.auto_step = auto_quality.step();
    prefs.write(e.services().prefs());
    apply_prefs();
  }

  void set_debug(bool on) {
    debug_on = on;
    debug.clear();
    set_debug_draw(on ? &debug : nullptr);
  }

  void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (controls) controls->invalidate();
  }

  void draw(float frame_seconds, bool offscreen = false) {
    govern();
    int w, h;
    drawable(w, h);
    UiFrame ui = layout();
    // An ad card or the settings cover everything while shown, the guide's widgets too; else
    // the guide's lie over the banner.
    std::vector<OverlayWidget> over = overlays.widgets(e, ads(), ui, prefs), guided = guide.widgets(e, ui);
    over.insert(overlays.blocks_input(ads()) ? over.begin() : over.end(), guided.begin(), guided.end());
    DrawState s;
    s.width = w;
    s.height = h;
    s.offscreen = offscreen;
    s.ui = &ui;
    s.overlays = &over;
    if (controls) {
      if (hover_x >= 0 && !modal())
        if (int b = button_at(ui, hover_x, hover_y); b >= 0) s.hovered = ui.items[b].object;
      s.held = controls->held_button();
      // The crosshair while a weapon is in hand and nothing covers the view; the scope draws
      // its own. What the last frames did shows over either.
      const bool in_play = level_in_play();
      s.crosshair = in_play && !scope_shown(ui);
      if (in_play) {
        s.hud = &feel.effects();
        s.pulsing = feel.effects().reload_control;
        s.pulse = feel.effects().cue_alpha;
      }
    }
    if (debug_on) {
      s.debug = &debug;
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.1f ms  %.0f fps  %zu objects", frame_seconds * 1000.0f,
                    frame_seconds > 0 ? 1.0f / frame_seconds : 0.0f, e.object_count());
      s.debug_text = buf;
    }
    renderer.draw(e, s);
    renderer.present(w, h);
    SDL_GL_SwapWindow(window);
  }

  void open_pad(int index) {
    if (!SDL_IsGameController(index)) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(index))
      pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
  }
  void close_pad(SDL_JoystickID id) {
    if (auto it = pads.find(id); it != pads.end()) {
      SDL_GameControllerClose(it->second);
      pads.erase(it);
    }
  }

  // Whether the crosshair is on an enemy now (its colliders' tags, from the game's table).
  bool crosshair_on_enemy() const {
    const Camera* cam = Camera::main_camera(e);
    RayHit hit;
    if (!cam || !raycast(e, cam->viewport_center(), cam->forward(), kAimAssistReach, hit)) return false;
    const auto& tags = names.hud.enemy_tags;
    return std::find(tags.begin(), tags.end(), hit.tag) != tags.end();
  }

  // The view turned by the mouse, drags and sticks, as the scripted `look` turns it, so a
  // replay turns it the same way. Aim assist slows drags and sticks, never the mouse.
  void turn_view(float dt) {
    float drag_x = 0, drag_y = 0;
    controls->take_drag(drag_x, drag_y);
    // Drags turn by window points, not by pixels drawn: the same drag turns as far on any pixel
    // density, and in the web page whatever its render scale.
    float px_per_x = 1, px_per_y = 1;
    to_pixels(px_per_x, px_per_y);
    drag_x /= px_per_x;
    drag_y /= px_per_y;
    const float mouse_x = std::exchange(mouse_dx, 0.0f), mouse_y = std::exchange(mouse_dy, 0.0f);
    float stick_x = 0, stick_y = 0;  // degrees
    for (auto& [id, pad] : pads) {
      for (auto [ax, ay] : {std::pair{SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY},
                            std::pair{SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}}) {
        float x = SDL_GameControllerGetAxis(pad, ax) / 32767.0f, y = SDL_GameControllerGetAxis(pad, ay) / 32767.0f;
        if (std::fabs(x) < kStickDeadZone) x = 0;
        if (std::fabs(y) < kStickDeadZone) y = 0;
        stick_x += x * kStickDegreesPerSecond * dt;
        stick_y += y * kStickDegreesPerSecond * dt;
      }
    }
    if (modal()) return;
    const float sens = scope_shown(controls->ui()) ? prefs.scoped_sensitivity : prefs.look_sensitivity;
    const bool steered = drag_x != 0 || drag_y != 0 || stick_x != 0 || stick_y != 0;
    const float assist = steered && prefs.aim_assist && crosshair_on_enemy() ? kAimAssistSlowdown : 1.0f;
    const float yaw_deg = (mouse_x * kMouseDegreesPerCount + (drag_x * kDegreesPerPixel + stick_x) * assist) * sens;
    float pitch_deg = -(mouse_y * kMouseDegreesPerCount + (drag_y * kDegreesPerPixel + stick_y) * assist) * sens;
    if (prefs.invert_look) pitch_deg = -pitch_deg;
    controls->turn(yaw_deg, pitch_deg);
  }

  void prefs_changed() {
    prefs.write(e.services().prefs());
    apply_prefs();
    controls->invalidate();
  }
  // The mouse follows the game: captured while a level is in play, free anywhere else.
  void follow_mouse_mode() {
    const bool looks = level_in_play();
    if (looks == mouse_looks) return;
    mouse_looks = looks;
    mouse_dx = mouse_dy = 0;
    hover_x = hover_y = -1;
    // Where the window system has no relative mode, motion still turns the view; only the
    // pointer is not held in the window.
    SDL_SetRelativeMouseMode(looks ? SDL_TRUE : SDL_FALSE);
  }

  // What a frame asked of the speakers and the motors: the front end's own sounds and rumbles.
  void play_feedback() {
    for (const HudSound& snd : feel.take_sounds())
      if (mixer) mixer->play_panned(snd.clip, snd.volume, snd.pan);
    for (const Rumble& r : feel.take_rumbles()) {
      for (auto& [id, pad] : pads)
        SDL_GameControllerRumble(pad, static_cast<Uint16>(r.low * 65535), static_cast<Uint16>(r.high * 65535),
                                 static_cast<Uint32>(r.ms));
      if (vibrate) vibrate(std::max(r.low, r.high), r.ms);
    }
  }

  // After every frame: the cards' clocks, the feedback of the frame, the guide and its hint,
  // and (where a person's input is taken) the mouse's mode.
  void after_frame(float dt, bool live_input) {
    controls->invalidate();
    overlays.update(ads(), controls->ui(), dt);
    feel.update(e, controls->ui(), dt);
    guide.update(e, dt, level_in_play());
    if (guide.hint_due(e, level_in_play(), prefs.first_hint_seen)) {
      // The game's own Pause, so that a recording holds it and nobody is shot while reading.
      hint_paused = controls->pause_if_playing();
      controls->release_all();
      mouse_fires = false;
      guide.show_hint();
    }
    play_feedback();
    if (live_input) follow_mouse_mode();
  }

  void guide_closed(Guide::Closed c) {
    if (c != Guide::Closed::Hint) return;
    prefs.first_hint_seen = true;
    prefs.write(e.services().prefs());
    controls->invalidate();
    if (std::exchange(hint_paused, false)) controls->pause_toggle();
  }
  bool back() {
    if (overlays.back(ads())) return true;
    const Guide::Closed c = guide.back();
    guide_closed(c);
    return c != Guide::Closed::None;
  }

  bool press_overlay(float px, float py) {
    bool changed = false;
    bool taken = overlays.press(px, py, e, ads(), controls->ui(), prefs, changed);
    if (changed) prefs_changed();
    if (taken) return true;
    Guide::Closed closed = Guide::Closed::None;
    taken = guide.press(px, py, e, controls->ui(), closed);
    guide_closed(closed);
    return taken;
  }
  // A slider of the settings held: it takes the pointer's moves and its letting go.
  bool move_overlay(float px, float py) { return overlays.drag(px, py, controls->ui()); }
  bool release_overlay(float px, float py) {
    if (!overlays.sliding()) return false;
    if (overlays.release(px, py, controls->ui(), prefs)) prefs_changed();
    return true;
  }

  // --- Input: what each key, button and trigger does ------------------------------------------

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
  };

  // `modal`: a card or the settings panel holds the input; then only the window's own keys
  // (full screen, debug view), going back and letting go of the trigger still work.
  void act(Action a, bool modal) {
    switch (a) {
      case Action::Fullscreen:
        toggle_fullscreen();
        break;
      case Action::DebugView:
        set_debug(!debug_on);
        break;
      case Action::Back:
        back();
        break;
      case Action::BackOrPause:
        if (!back() && !modal) controls->pause_toggle();
        break;
      case Action::Reload:
        if (!modal) controls->reload();
        break;
      case Action::SwitchWeapon:
        if (!modal) controls->switch_weapon();
        break;
      case Action::Scope:
        if (!modal) controls->scope();
        break;
      case Action::FireDown:
        if (!modal) controls->fire_down();
        break;
      case Action::FireUp:
        controls->fire_up();
        break;
      case Action::ListBack:
      case Action::ListOn:
      case Action::PageBack:
      case Action::PageOn:
        if (!modal) controls->scroll(kListSteps.at(a));
        break;
      case Action::ListStart:
      case Action::ListEnd:
        if (!modal) controls->scroll_to(a == Action::ListEnd ? 1 : 0);
        break;
    }
  }

  // How far each list key slides a list, in widths of the list.
  static inline const std::map<Action, float> kListSteps = {
      {Action::ListBack, -0.25f}, {Action::ListOn, 0.25f}, {Action::PageBack, -1}, {Action::PageOn, 1}};
  static constexpr float kWheelStep = 0.25f;  // per notch of the wheel

  struct Key {
    SDL_Keycode key;
    Action action;
  };
  static constexpr Key kKeys[] = {
      {SDLK_F11, Action::Fullscreen}, {SDLK_F3, Action::DebugView},    {SDLK_ESCAPE, Action::BackOrPause},
      {SDLK_r, Action::Reload},       {SDLK_q, Action::SwitchWeapon},  {SDLK_LEFT, Action::ListBack},
      {SDLK_RIGHT, Action::ListOn},   {SDLK_PAGEUP, Action::PageBack}, {SDLK_PAGEDOWN, Action::PageOn},
      {SDLK_HOME, Action::ListStart}, {SDLK_END, Action::ListEnd}};
  struct PadButton {
    Uint8 button;
    Action action;
  };
  static constexpr PadButton kPadButtons[] = {{SDL_CONTROLLER_BUTTON_START, Action::BackOrPause},
                                              {SDL_CONTROLLER_BUTTON_B, Action::Back},
                                              {SDL_CONTROLLER_BUTTON_X, Action::Reload},
                                              {SDL_CONTROLLER_BUTTON_Y, Action::SwitchWeapon}};
  // A trigger is pulled past half way and let go below a third, so a shaky finger does not
  // fire twice.
  struct Trigger {
    Uint8 axis;
    bool Impl::*pulled;
    Action pull;
    std::optional<Action> release;
  };
  static constexpr Trigger kTriggers[] = {
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, &Impl::right_trigger, Action::FireDown, Action::FireUp},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, &Impl::left_trigger, Action::Scope, std::nullopt}};

  // --- Input: one handler per kind of window event ----------------------------------------------

  void attention_lost() {
    controls->release_all();
    mouse_fires = false;
    controls->pause_if_playing();
  }

  void on_window(const SDL_Event& ev, bool) {
    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) attention_lost();
    controls->invalidate();
  }
  void on_key_down(const SDL_Event& ev, bool modal) {
    if (ev.key.repeat) return;
    for (const Key& k : kKeys)
      if (k.key == ev.key.keysym.sym) act(k.action, modal);
  }
  void on_mouse_down(const SDL_Event& ev, bool modal) {
    if (ev.button.which == SDL_TOUCH_MOUSEID) return;
    guide.touch = false;
    if (mouse_looks) {
      if (ev.button.button == SDL_BUTTON_LEFT) {
        mouse_fires = true;
        act(Action::FireDown, modal);
      } else if (ev.button.button == SDL_BUTTON_RIGHT) {
        act(Action::Scope, modal);
      }
      return;
    }
    if (ev.button.button != SDL_BUTTON_LEFT) return;
    float x = static_cast<float>(ev.button.x), y = static_cast<float>(ev.button.y);
    to_pixels(x, y);
    if (!press_overlay(x, y)) controls->pointer_down(Controls::kMouse, x, y);
  }
  void on_mouse_up(const SDL_Event& ev, bool modal) {
    if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return;
    // A shot is let go however the game changed while the button was down.
    if (std::exchange(mouse_fires, false)) {
      act(Action::FireUp, modal);
      return;
    }
    float x = static_cast<float>(ev.button.x), y = static_cast<float>(ev.button.y);
    to_pixels(x, y);
    if (!release_overlay(x, y)) controls->pointer_up(Controls::kMouse, x, y);
    if (const Object* refused = controls->take_refused()) overlays.refused(*refused);
  }
  void on_mouse_motion(const SDL_Event& ev, bool) {
    if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
    if (mouse_looks) {
      mouse_dx += static_cast<float>(ev.motion.xrel);
      mouse_dy += static_cast<float>(ev.motion.yrel);
      return;
    }
    float x = static_cast<float>(ev.motion.x), y = static_cast<float>(ev.motion.y);
    to_pixels(x, y);
    hover_x = x;
    hover_y = y;
    if (!move_overlay(x, y)) controls->pointer_move(Controls::kMouse, x, y);
  }
  void on_finger(const SDL_Event& ev, bool) {
    guide.touch = true;
    int w, h;
    drawable(w, h);
    const float x = ev.tfinger.x * static_cast<float>(w), y = ev.tfinger.y * static_cast<float>(h);
    const int64_t id = static_cast<int64_t>(ev.tfinger.fingerId & 0x3fffffffffffffff);
    if (ev.type == SDL_FINGERDOWN) {
      if (!press_overlay(x, y)) controls->pointer_down(id, x, y);
    } else if (ev.type == SDL_FINGERUP) {
      if (!release_overlay(x, y)) controls->pointer_up(id, x, y);
      if (const Object* refused = controls->take_refused()) overlays.refused(*refused);
    } else if (!move_overlay(x, y)) {
      controls->pointer_move(id, x, y);
    }
  }
  // The wheel slides the list under the pointer (up or left: towards its start).
  void on_wheel(const SDL_Event& ev, bool modal) {
    if (modal) return;
    const float notches =
        static_cast<float>(ev.wheel.x - ev.wheel.y) * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
    if (notches != 0) controls->scroll(notches * kWheelStep, hover_x, hover_y);
  }
  void on_pad_added(const SDL_Event& ev, bool) { open_pad(ev.cdevice.which); }
  void on_pad_removed(const SDL_Event& ev, bool) { close_pad(ev.cdevice.which); }
  void on_pad_button(const SDL_Event& ev, bool modal) {
    for (const PadButton& b : kPadButtons)
      if (b.button == ev.cbutton.button) act(b.action, modal);
  }
  void on_pad_axis(const SDL_Event& ev, bool modal) {
    const float v = ev.caxis.value / 32767.0f;
    for (const Trigger& t : kTriggers) {
      if (t.axis != ev.caxis.axis) continue;
      bool& pulled = this->*t.pulled;
      if (!pulled && v > 0.5f) {
        pulled = true;
        act(t.pull, modal);
      } else if (pulled && v < 0.3f) {
        pulled = false;
        if (t.release) act(*t.release, modal);
      }
    }
  }

  using Handler = void (Impl::*)(const SDL_Event&, bool modal);
  struct EventHandler {
    Uint32 type;
    Handler handle;
  };
  static constexpr EventHandler kHandlers[] = {
      {SDL_WINDOWEVENT, &Impl::on_window},
      {SDL_KEYDOWN, &Impl::on_key_down},
      {SDL_MOUSEBUTTONDOWN, &Impl::on_mouse_down},
      {SDL_MOUSEBUTTONUP, &Impl::on_mouse_up},
      {SDL_MOUSEMOTION, &Impl::on_mouse_motion},
      {SDL_MOUSEWHEEL, &Impl::on_wheel},
      {SDL_FINGERDOWN, &Impl::on_finger},
      {SDL_FINGERUP, &Impl::on_finger},
      {SDL_FINGERMOTION, &Impl::on_finger},
      {SDL_CONTROLLERDEVICEADDED, &Impl::on_pad_added},
      {SDL_CONTROLLERDEVICEREMOVED, &Impl::on_pad_removed},
      {SDL_CONTROLLERBUTTONDOWN, &Impl::on_pad_button},
      {SDL_CONTROLLERAXISMOTION, &Impl::on_pad_axis},
  };

  // One batch of window events. Returns false when the window asks to close.
  bool events() {
    float pixels_per_point = 1, unused = 1;
    to_pixels(pixels_per_point, unused);
    controls->set_pixels_per_point(pixels_per_point);
    SDL_Event ev;
    bool open = true;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT) open = false;
      const bool is_modal = modal();
      for (const EventHandler& h : kHandlers)
        if (h.type == ev.type) (this->*h.handle)(ev, is_modal);
      // An event may have started or ended the level's play (Esc, a click on Resume): the
      // events after it find the mouse in its new mode.
      follow_mouse_mode();
    }
    return open;
  }
};

Desktop::Desktop(Engine& e, const GameExports& game) : impl_(std::make_unique<Impl>(e, game)) {}
Desktop::~Desktop() = default;

bool Desktop::open(const WindowOptions& w, std::string& err) {
  Impl& d = *impl_;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches are pointers of their own
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    err = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  d.sdl_started = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, w.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, w.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  d.host_sized = w.host_sized;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (!w.host_sized) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (w.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  d.window = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(320, w.width),
                              std::max(200, w.height), flags);
  if (!d.window) {
    err = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(d.window, 320, 200);
  d.gl = SDL_GL_CreateContext(d.window);
  if (!d.gl) {
    err = std::string(w.gles ? "cannot get OpenGL ES 3.0: " : "cannot get OpenGL 3.3: ") + SDL_GetError();
    return false;
  }
  d.vsync = w.vsync;
  // A browser paces the frames it asks for itself.
  if (!w.gles) {
    if (w.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!w.vsync) SDL_GL_SetSwapInterval(0);
  }
  d.quality_override = std::clamp(w.quality, -1, 2);
  if (!d.renderer.init(w.font_dir.empty() ? SHOOTER_FONT_DIR : w.font_dir, w.textures, err)) return false;
  d.prefs = DesktopPrefs::read(d.e.services().prefs());
  d.apply_prefs();
  for (int i = 0; i < SDL_NumJoysticks(); ++i) d.open_pad(i);
  d.make_controls(nullptr);
  return true;
}

void Desktop::use_sound(const std::filesystem::path& dir) {
  Impl& d = *impl_;
  std::string err;
  std::unique_ptr<MixerAudio> m = make_mixer_audio(dir, err);
  if (!m) {
    warn("sound is off: " + err);
    return;
  }
  d.mixer = m.get();
  d.e.services().audio().set_backend(std::move(m));
  d.apply_prefs();
}

int Desktop::play(const std::string& record_file) {
  Impl& d = *impl_;
  begin_play(record_file);
  while (play_step()) {
    if (d.prefs.frame_cap > 0) {
      const auto due = d.last_frame + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(1.0 / d.prefs.frame_cap));
      std::this_thread::sleep_until(due);
    }
  }
  return end_play();
}

void Desktop::begin_play(const std::string& record_file) {
  Impl& d = *impl_;
  if (!record_file.empty()) {
    d.recorder = std::make_unique<Recorder>(d.level_choice);
    d.make_controls(d.recorder.get());
    d.overlays.recorder = d.recorder.get();
  }
  d.record_file = record_file;
  d.draw(1.0f / 60.0f);
  d.last_frame = std::chrono::steady_clock::now();  // after the first draw, which may take a while to warm up
}

bool Desktop::play_step() {
  Impl& d = *impl_;
  using clock = std::chrono::steady_clock;
  // A tenth of a frame's slack: a browser's frame callbacks come a little early or late.
  if (d.prefs.frame_cap > 0 && clock::now() - d.last_frame < std::chrono::duration<double>(0.9 / d.prefs.frame_cap))
    return true;
  d.controls->invalidate();
  if (!d.events()) return false;
  const auto now = clock::now();
  const float dt = std::clamp(std::chrono::duration<float>(now - d.last_frame).count(), kMinFrame, kMaxFrame);
  d.last_frame = now;
  d.turn_view(dt);
  d.e.set_frame_time(dt);
  if (d.recorder) d.recorder->set_dt(dt);
  d.debug.clear();
  d.e.frame();
  if (d.recorder) d.recorder->frame();
  if (d.e.quit_requested() || !d.e.fatal_error().empty()) return false;
  d.after_frame(dt, true);
  // A person's session only: a script's run keeps the headless trace, cards or not.
  d.ad_pause.update(d.overlays.card_shown(), *d.controls);
  d.draw(dt);
  return true;
}

int Desktop::end_play() {
  Impl& d = *impl_;
  d.e.services().prefs().flush();
  if (d.recorder) {
    std::string err;
    if (!d.recorder->write(d.record_file, err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
  }
  if (!d.e.fatal_error().empty()) {
    std::fprintf(stderr, "%s\n", d.e.fatal_error().c_str());
    return 1;
  }
  return 0;
}

void Desktop::attention_lost() { impl_->attention_lost(); }

void Desktop::set_pixel_size(int width, int height) {
  Impl& d = *impl_;
  if (width == d.pixel_w && height == d.pixel_h) return;
  d.pixel_w = width;
  d.pixel_h = height;
  d.controls->invalidate();
}

bool Desktop::locate(const std::string& name, float& px, float& py) {
  Impl& d = *impl_;
  d.controls->invalidate();
  const UiFrame& ui = d.controls->ui();
  auto centre = [&](const Rect& canvas_rect) {
    const Rect r = ui.to_window(canvas_rect);
    px = r.cx();
    py = r.cy();
    return true;
  };
  // Overlays lie on top, then the guide's cards, in the order a press reaches them: while one
  // holds the input, the scene's buttons are out of reach.
  auto find = [&](const std::vector<OverlayWidget>& over) {
    for (auto it = over.rbegin(); it != over.rend(); ++it)
      if (it->action != OverlayWidget::kNone && it->enabled && it->text == name) return centre(it->rect);
    return false;
  };
  if (find(d.overlays.widgets(d.e, d.ads(), ui, d.prefs))) return true;
  if (d.overlays.blocks_input(d.ads())) return false;
  if (find(d.guide.widgets(d.e, ui))) return true;
  if (d.guide.blocks_input()) return false;
  for (int i = static_cast<int>(ui.items.size()) - 1; i >= 0; --i) {
    const UiItem& it = ui.items[static_cast<size_t>(i)];
    if (it.button && it.object->name() == name && ui.owned_by_cover(i)) return centre(it.rect);
  }
  return false;
}

bool Desktop::showing(const std::string& text) {
  Impl& d = *impl_;
  d.controls->invalidate();
  const UiFrame& ui = d.controls->ui();
  std::vector<OverlayWidget> shown = d.overlays.widgets(d.e, d.ads(), ui, d.prefs);
  for (OverlayWidget& w : d.guide.widgets(d.e, ui)) shown.push_back(std::move(w));
  return std::any_of(shown.begin(), shown.end(), [&](const OverlayWidget& w) { return w.text == text; });
}

void Desktop::pace_scripts(bool real_speed) { impl_->real_speed = real_speed; }

void Desktop::set_vibration(std::function<void(float strength, int ms)> vibrate) {
  impl_->vibrate = std::move(vibrate);
}

bool Desktop::mouse_captured() const { return impl_->mouse_looks && SDL_GetRelativeMouseMode() == SDL_TRUE; }

void Desktop::scripted_frame() {
  Impl& d = *impl_;
  d.overlays.unattended = d.guide.unattended = true;
  const float dt = d.e.frame_time();
  if (d.real_speed) {
    // A person watching may take a hand: the window's input reaches the game between frames.
    // Closing the window ends the run as the game's own quit would.
    if (!d.events()) d.e.quit();
    d.turn_view(dt);
  } else {
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) d.e.quit();
  }
  d.debug.clear();
  d.e.frame();
  d.after_frame(dt, d.real_speed);
  d.draw(dt);
  if (!d.real_speed) return;
  // Each frame is shown a frame time after the one before: the script's own pace.
  using clock = std::chrono::steady_clock;
  const auto now = clock::now();
  if (!d.due || *d.due + std::chrono::duration<double>(kMostBehindSeconds) < now) d.due = now;
  *d.due += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(dt));
  std::this_thread::sleep_until(*d.due);
}

void Desktop::show() {
  impl_->overlays.unattended = impl_->guide.unattended = true;
  impl_->draw(impl_->e.frame_time());
  impl_->due.reset();  // the script's clock starts at what is shown first
}

bool Desktop::screenshot(const std::string& file, std::string& err) {
  // The frame shown, drawn again where it can be read back: nothing has run in between.
  impl_->draw(impl_->e.frame_time(), true);
  return impl_->renderer.write_png(file, err);
}

int Desktop::quality_step() const {
  const Impl& d = *impl_;
  return d.quality_override >= 0 ? d.quality_override : d.prefs.step();
}

double Desktop::measure_fps(int frames) {
  Impl& d = *impl_;
  SDL_GL_SetSwapInterval(0);
  d.overlays.unattended = d.guide.unattended = true;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
    d.e.frame();
    d.after_frame(d.e.frame_time(), false);
    d.draw(d.e.frame_time());
  }
  d.renderer.finish();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (d.vsync) SDL_GL_SetSwapInterval(1);
  return seconds > 0 ? frames / seconds : 0;
}

}  // namespace eng::desktop
