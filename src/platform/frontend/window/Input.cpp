// The window's input: one handler per kind of SDL event, and the tables of what each key, pad
// button and trigger does. Pointers go to the overlays first, then to the scene's controls;
// the view turns by the window-free rules of view/ViewTurn.h.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "platform/core/Camera.h"
#include "platform/frontend/view/ViewTurn.h"
#include "platform/frontend/window/DesktopImpl.h"
#include "platform/physics/Physics.h"

namespace eng::desktop {
namespace {

// Aim assist: drags and sticks turn the view slower while the crosshair is on an enemy within
// this reach, so a thumb stops on the target instead of sliding past it.
constexpr float kAimAssistReach = 300;

// How far each list key slides a list, in widths of the list.
const std::map<Action, float> kListSteps = {
    {Action::ListBack, -0.25f}, {Action::ListOn, 0.25f}, {Action::PageBack, -1}, {Action::PageOn, 1}};
constexpr float kWheelStep = 0.25f;  // per notch of the wheel

struct Key {
  SDL_Keycode key;
  Action action;
};
constexpr Key kKeys[] = {
    {SDLK_F11, Action::Fullscreen}, {SDLK_F3, Action::DebugView},    {SDLK_ESCAPE, Action::BackOrPause},
    {SDLK_r, Action::Reload},       {SDLK_q, Action::SwitchWeapon},  {SDLK_LEFT, Action::ListBack},
    {SDLK_RIGHT, Action::ListOn},   {SDLK_PAGEUP, Action::PageBack}, {SDLK_PAGEDOWN, Action::PageOn},
    {SDLK_HOME, Action::ListStart}, {SDLK_END, Action::ListEnd}};
struct PadButton {
  Uint8 button;
  Action action;
};
constexpr PadButton kPadButtons[] = {{SDL_CONTROLLER_BUTTON_START, Action::BackOrPause},
                                     {SDL_CONTROLLER_BUTTON_B, Action::Back},
                                     {SDL_CONTROLLER_BUTTON_X, Action::Reload},
                                     {SDL_CONTROLLER_BUTTON_Y, Action::SwitchWeapon},
                                     {SDL_CONTROLLER_BUTTON_A, Action::FocusPress},
                                     {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Action::FocusLeft},
                                     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Action::FocusRight},
                                     {SDL_CONTROLLER_BUTTON_DPAD_UP, Action::FocusUp},
                                     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Action::FocusDown}};
// Where each d-pad direction moves the focus, in window terms.
const std::map<Action, std::pair<int, int>> kFocusSteps = {{Action::FocusLeft, {-1, 0}},
                                                           {Action::FocusRight, {1, 0}},
                                                           {Action::FocusUp, {0, -1}},
                                                           {Action::FocusDown, {0, 1}}};
// A trigger is pulled past half way and let go below a third, so a shaky finger does not
// fire twice. Each has its flag in Impl::triggers_pulled, by its place here.
struct Trigger {
  Uint8 axis;
  Action pull;
  std::optional<Action> release;
};
constexpr Trigger kTriggers[] = {{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, Action::FireDown, Action::FireUp},
                                 {SDL_CONTROLLER_AXIS_TRIGGERLEFT, Action::Scope, std::nullopt}};

}  // namespace

void Desktop::Impl::open_pad(int index) {
  if (!SDL_IsGameController(index)) return;
  if (SDL_GameController* pad = SDL_GameControllerOpen(index))
    pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
}

void Desktop::Impl::close_pad(SDL_JoystickID id) {
  if (auto it = pads.find(id); it != pads.end()) {
    SDL_GameControllerClose(it->second);
    pads.erase(it);
  }
}

// Whether the crosshair is on an enemy now (its colliders' tags, from the game's table).
bool Desktop::Impl::crosshair_on_enemy() const {
  const Camera* cam = Camera::main_camera(e);
  RayHit hit;
  if (!cam || !raycast(e, cam->viewport_center(), cam->forward(), kAimAssistReach, hit)) return false;
  const auto& tags = names.hud.enemy_tags;
  return std::find(tags.begin(), tags.end(), hit.tag) != tags.end();
}

// The view turned by the mouse, drags and sticks, as the scripted `look` turns it, so a
// replay turns it the same way. Aim assist slows drags and sticks, never the mouse.
void Desktop::Impl::turn_view(float dt) {
  LookInput in;
  controls->take_drag(in.drag_x, in.drag_y);
  in.mouse_x = std::exchange(mouse_dx, 0.0f);
  in.mouse_y = std::exchange(mouse_dy, 0.0f);
  in.seconds = dt;
  for (auto& [id, pad] : pads)
    for (auto [ax, ay] : {std::pair{SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY},
                          std::pair{SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}})
      in.sticks.push_back(
          {SDL_GameControllerGetAxis(pad, ax) / 32767.0f, SDL_GameControllerGetAxis(pad, ay) / 32767.0f});
  if (modal()) return;
  LookSettings s;
  s.sensitivity = scope_shown(controls->ui()) ? prefs.scoped_sensitivity : prefs.look_sensitivity;
  s.invert = prefs.invert_look;
  s.slowed = steers(in) && prefs.aim_assist && crosshair_on_enemy();
  const ViewAngles by = look_degrees(in, s);
  controls->turn(by.yaw, by.pitch);
}

// The mouse follows the game: captured while a level is in play, free anywhere else.
void Desktop::Impl::follow_mouse_mode() {
  const bool looks = level_in_play();
  if (looks == mouse_looks) return;
  mouse_looks = looks;
  mouse_dx = mouse_dy = 0;
  hover_x = hover_y = -1;
  // Where the window system has no relative mode, motion still turns the view; only the
  // pointer is not held in the window.
  SDL_SetRelativeMouseMode(looks ? SDL_TRUE : SDL_FALSE);
}

// `modal`: a card or the settings panel holds the input; then only the window's own keys
// (full screen, debug view), going back and letting go of the trigger still work.
void Desktop::Impl::act(Action a, bool modal) {
  switch (a) {
    case Action::Fullscreen:
      toggle_fullscreen();
      break;
    case Action::DebugView:
      set_debug(!debug_on);
      break;
    case Action::Back:
      if (!back() && !modal) controls->go_back();
      break;
    case Action::FocusLeft:
    case Action::FocusRight:
    case Action::FocusUp:
    case Action::FocusDown:
      // Menus and panels only: in play the d-pad is no pointer.
      if (level_in_play()) break;
      if (const auto [dx, dy] = kFocusSteps.at(a); !pad_focus_move(dx, dy, modal) && !controls->move_focus(dx, dy))
        pad_focus_move(dx, dy, true);  // past the scene's last button that way: the front end's own
      break;
    case Action::FocusPress:
      if (!level_in_play() && !pad_focus_press() && !modal) controls->press_focus();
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

void Desktop::Impl::attention_lost() {
  controls->release_all();
  mouse_fires = false;
  controls->pause_if_playing();
}

void Desktop::Impl::on_window(const SDL_Event& ev, bool) {
  if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) attention_lost();
  controls->invalidate();
}

void Desktop::Impl::on_key_down(const SDL_Event& ev, bool modal) {
  if (ev.key.repeat) return;
  for (const Key& k : kKeys)
    if (k.key == ev.key.keysym.sym) act(k.action, modal);
}

void Desktop::Impl::on_mouse_down(const SDL_Event& ev, bool modal) {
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

void Desktop::Impl::on_mouse_up(const SDL_Event& ev, bool modal) {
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

void Desktop::Impl::on_mouse_motion(const SDL_Event& ev, bool) {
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

void Desktop::Impl::on_finger(const SDL_Event& ev, bool) {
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
void Desktop::Impl::on_wheel(const SDL_Event& ev, bool modal) {
  if (modal) return;
  const float notches =
      static_cast<float>(ev.wheel.x - ev.wheel.y) * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
  if (notches != 0) controls->scroll(notches * kWheelStep, hover_x, hover_y);
}

void Desktop::Impl::on_pad_button(const SDL_Event& ev, bool modal) {
  for (const PadButton& b : kPadButtons)
    if (b.button == ev.cbutton.button) act(b.action, modal);
}

void Desktop::Impl::on_pad_axis(const SDL_Event& ev, bool modal) {
  const float v = ev.caxis.value / 32767.0f;
  for (size_t i = 0; i < std::size(kTriggers); ++i) {
    const Trigger& t = kTriggers[i];
    if (t.axis != ev.caxis.axis) continue;
    bool& pulled = triggers_pulled[i];
    if (!pulled && v > 0.5f) {
      pulled = true;
      act(t.pull, modal);
    } else if (pulled && v < 0.3f) {
      pulled = false;
      if (t.release) act(*t.release, modal);
    }
  }
}

// One batch of window events. Returns false when the window asks to close.
bool Desktop::Impl::events() {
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

}  // namespace eng::desktop
