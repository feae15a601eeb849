#pragma once
// What a person's pointers, keys and gamepad do to the scene, without the window: presses
// and releases of UI buttons, drags that turn the view or slide a scroll view, and the named
// HUD controls that keys stand for. A covering panel takes all input while shown: only its
// own buttons work, and the view does not turn.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/Recorder.h"
#include "platform/frontend/view/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {

class Controls {
 public:
  static constexpr int64_t kMouse = -1;
  static constexpr int64_t kFireKey = -2;  // the fire key or trigger, a pointer of its own
  // Moving a button press this far (window points) inside a scroll view turns it into a scroll.
  static constexpr float kScrollSlop = 12;

  // `layout` gives the UI as shown now; it is asked again after any press that ran.
  Controls(Engine& e, ControlNames names, std::function<UiFrame()> layout, Recorder* recorder = nullptr);

  // The scene may have changed: lay out again before the next hit test.
  void invalidate() { stale_ = true; }
  // Pixels (what pointers are given in) per window point: above 1 on a dense screen, and in a
  // web page by its render scale. A finger's slop is the same distance on any of them.
  // Pointers held through a change (the page's render scale stepped) are carried over to the new
  // pixels, so that their next move is measured from where they are, not from a stale scale.
  void set_pixels_per_point(float k);
  const UiFrame& ui();

  // A press on a button presses it; one on free screen turns the view as it drags, and never
  // fires: only the fire control (or the fire key) does.
  void pointer_down(int64_t id, float px, float py);
  void pointer_move(int64_t id, float px, float py);
  void pointer_up(int64_t id, float px, float py);
  // Every held pointer lets go without a click (focus lost, a card opened over the game).
  void release_all();
  // The view turn that drags asked for since the last call, in window points: the same drag
  // turns as far on any pixel density, and in the web page whatever its render scale.
  void take_drag(float& dx, float& dy);
  // Turns the main camera by these degrees (pitch up positive, held within +-kMaxPitch) the way the
  // scripted `look` turns it, so that a replay turns it exactly the same. False when the view
  // cannot be turned now.
  bool turn(float yaw_degrees, float pitch_degrees);

  void fire_down();
  void fire_up();
  // Held controls that repeat (a rifle's fire) run again as their rate falls due over
  // `game_seconds` of game time: a paused game (time scale 0) fires nothing more, and the rate
  // is the same at any frame rate. Called once a frame, before the frame runs.
  void hold(float game_seconds);
  // A tap of the first shown control with one of these names; false when none is shown or
  // a covering panel holds the input.
  bool tap(const std::vector<std::string>& names);
  bool reload() { return tap(names_.reload); }
  bool switch_weapon() { return tap(names_.switch_weapon); }
  bool scope() { return tap(names_.scope); }
  // Slides a shown list by `views` of its own width (negative: back towards its start): the one
  // under the window point, else the first shown. False when none is shown that can slide.
  bool scroll(float views, float px = -1, float py = -1);
  // Slides it to one end: 0 its start, 1 its end.
  bool scroll_to(float position);
  // A tap on a button that cannot be pressed now (a locked level), once: the button's object,
  // else null.
  const Object* take_refused();

  // Esc or Start: pauses while the pause control is shown and nothing covers the game; resumes
  // when the covering panel offers resume. False when neither applies.
  bool pause_toggle();
  // The window lost focus, or an ad covers the level: pauses a level being played.
  bool pause_if_playing();
  // Resumes a paused level: false unless the covering panel offers resume.
  bool resume();

  bool blocked() { return ui().cover >= 0; }
  // Whether the view can be turned now: a level is shown and nothing covers it.
  bool can_look();
  // For drawing: the button a pointer holds down.
  const Object* held_button() const;
  bool fire_control_shown();

 private:
  enum class Grab { None, Button, Look, Scroll };
  struct Pointer {
    int64_t id = 0;
    Grab grab = Grab::None;
    ComponentRef<Button> button;
    ComponentRef<ScrollView> scroll;
    float overhang = 0;
    float down_x = 0, down_y = 0, last_x = 0, last_y = 0;
    bool in_scroll = false;
    bool fire = false;   // a fire control: a press and release between two frames folds into `fire`
    float held_for = 0;  // game seconds since the hold last ran
    Recorder::Mark mark;
  };

  Pointer* find(int64_t id);
  int shown_scroll_view(float px, float py);
  void drop(int64_t id);
  bool run(Button& b, const Binding& binding, bool (Button::*step)());
  void release(Pointer& p, bool click);
  void press(Pointer& p, Button& b);
  int shown_control(const std::vector<std::string>& names);
  bool shows_word(const std::string& word);
  bool dispatch(const std::string& word);
  bool is_fire_control(const Object& o) const;

  Engine& e_;
  ControlNames names_;
  std::function<UiFrame()> layout_;
  Recorder* recorder_;
  UiFrame ui_;
  bool stale_ = true;
  std::vector<Pointer> pointers_;
  float drag_x_ = 0, drag_y_ = 0;
  ObjectRef refused_;
  float pixels_per_point_ = 1;
};

}  // namespace eng::desktop
