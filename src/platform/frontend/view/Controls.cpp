/*
 * Turns pointer, key and gamepad input into steps on the scene's buttons, scroll positions and
 * camera angles. A cached UI layout answers the hit tests, and whatever may change the screen
 * marks it stale so that the next query lays it out again. A held pointer is a list entry whose
 * grab, chosen at the press, decides what its moves and release do. Button steps pass through one
 * runner, which also writes their script lines when a recorder is given, and the fire key shares
 * that path as a pointer with its own id.
 */
#include "platform/frontend/view/Controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/automation/Runner.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/frontend/view/ViewTurn.h"

namespace eng::desktop {

Controls::Controls(Engine& e, ControlNames names, std::function<UiFrame()> layout, Recorder* recorder)
    : e_(e), names_(std::move(names)), layout_(std::move(layout)), recorder_(recorder) {}

// Rescales held pointers by the ratio of new to old. Going from 1 to 2, a press at pixel 100
// becomes 200. The negated test also turns NaN into 1, which a plain k <= 0 would let through.
void Controls::set_pixels_per_point(float k) {
  if (!(k > 0)) k = 1;
  const float by = k / pixels_per_point_;
  pixels_per_point_ = k;
  if (by == 1) return;
  for (Pointer& p : pointers_) {
    p.down_x *= by;
    p.down_y *= by;
    p.last_x *= by;
    p.last_y *= by;
  }
}

// The reference is to the one cached frame, so item indices taken from it hold only until a stale
// layout is rebuilt. Look them up again after running a binding.
const UiFrame& Controls::ui() {
  if (stale_) {
    ui_ = layout_();
    stale_ = false;
  }
  return ui_;
}

// The result points into the pointer list: adding or dropping a pointer may leave it dangling.
Controls::Pointer* Controls::find(int64_t id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

void Controls::drop(int64_t id) {
  std::erase_if(pointers_, [id](const Pointer& p) { return p.id == id; });
}

bool Controls::is_fire_control(const Object& o) const {
  return std::find(names_.fire.begin(), names_.fire.end(), o.name()) != names_.fire.end();
}

// Runs one button step and returns true only when a script line was written for it. False
// therefore also covers a step that ran with no recorder.
bool Controls::run(Button& b, const Binding& binding, bool (Button::*step)()) {
  // Written before the call: the binding may change what the line would say.
  std::string line = recorder_ && binding.bound() ? recorder_->line_for(e_, binding) : "";
  if (!(b.*step)()) return false;
  stale_ = true;
  if (!recorder_) return false;
  if (line.empty()) {
    warn("recording: a press of '" + b.object().path() + "' has no script line; the replay will miss it");
    return false;
  }
  recorder_->line(std::move(line));
  return true;
}

void Controls::pointer_down(int64_t id, float px, float py) {
  // A second press under an id still held first ends the old one at the new position, so one id
  // never has two entries.
  if (find(id)) pointer_up(id, px, py);
  const UiFrame& f = ui();
  Pointer p;
  p.id = id;
  p.down_x = p.last_x = px;
  p.down_y = p.last_y = py;
  if (int b = button_at(f, px, py); b >= 0) {
    Button* button = f.items[b].button;
    p.grab = Grab::Button;
    p.button = ref_of(button);
    // Climbs the parents to the nearest scroll view, so that a later sideways drag can take over
    // this press.
    for (int a = f.items[b].parent; a >= 0; a = f.items[a].parent)
      if (f.items[a].scroll) {
        p.in_scroll = true;
        p.scroll = ref_of(f.items[a].scroll);
        p.overhang = scroll_overhang(f, a);
        break;
      }
    p.fire = is_fire_control(button->object());
    press(p, *button);
    // The press has already added the pointer to the list; falling through would add it twice.
    return;
  }
  if (int s = scroll_view_at(f, px, py); s >= 0) {
    p.grab = Grab::Scroll;
    p.scroll = ref_of(f.items[s].scroll);
    p.overhang = scroll_overhang(f, s);
  } else if (free_at(f, px, py) && can_look()) {
    p.grab = Grab::Look;
  }
  pointers_.push_back(p);
}

void Controls::pointer_move(int64_t id, float px, float py) {
  Pointer* p = find(id);
  if (!p) return;
  float dx = px - p->last_x, dy = py - p->last_y;
  p->last_x = px;
  p->last_y = py;
  // Only sideways travel counts, measured from where the press began. At 2 pixels per point the
  // slop of 12 points is 24 pixels.
  if (p->grab == Grab::Button && p->in_scroll && std::fabs(px - p->down_x) > kScrollSlop * pixels_per_point_) {
    // A drag that began on a level button scrolls the list instead of choosing the level.
    release(*p, false);
    p->grab = Grab::Scroll;
    // Measured from the press point, so the list also catches up the distance covered while the
    // slop was being tested.
    dx = px - p->down_x;
  }
  switch (p->grab) {
    case Grab::Look:
      if (can_look()) {
        drag_x_ += dx / pixels_per_point_;
        drag_y_ += dy / pixels_per_point_;
      }
      break;
    case Grab::Scroll:
      if (ScrollView* s = p->scroll.get(); s && p->overhang > 0) {
        float canvas_dx = dx / ui().scale;
        // Dragging left moves towards the end. With a layout scale of 2 and an overhang of 100, a
        // drag of -50 pixels is -25 canvas units and adds 0.25 to the position.
        s->horizontal_position = std::clamp(s->horizontal_position - canvas_dx / p->overhang, 0.0f, 1.0f);
        stale_ = true;
      }
      break;
    default:
      break;
  }
}

// The press goes down and, for a control that holds, runs its hold at once: a rifle's first shot
// leaves with the press.
void Controls::press(Pointer& p, Button& button) {
  if (recorder_) p.mark = recorder_->mark();
  // A copy goes into the list, so the mark must be set before this line for the release to find
  // it.
  pointers_.push_back(p);
  // The press binding may destroy the button, so it is reached again through a reference before
  // its hold runs.
  ComponentRef<Button> held = ref_of(&button);
  run(button, button.on_press, &Button::pointer_down);
  if (Button* b = held.get()) run(*b, b->on_hold, &Button::hold);
}

void Controls::hold(float game_seconds) {
  // By index: a hold may lay the UI out again, never add or drop a pointer.
  for (size_t i = 0; i < pointers_.size(); ++i) {
    Pointer& p = pointers_[i];
    Button* b = p.grab == Grab::Button ? p.button.get() : nullptr;
    if (!b || !b->on_hold.bound()) continue;
    const float every = b->repeat_interval();
    if (every <= 0) continue;
    // A long stall fires what fell due in it, but never more than a second's worth.
    p.held_for = std::min(p.held_for + std::max(game_seconds, 0.0f), every + 1.0f);
    while (p.held_for >= every) {
      p.held_for -= every;
      if (!(b = pointers_[i].button.get())) break;
      run(*b, b->on_hold, &Button::hold);
    }
  }
}

void Controls::release(Pointer& p, bool click) {
  ComponentRef<Button> held = p.button;
  // Cleared before any binding runs, so this pointer no longer counts as holding the button while
  // they do.
  p.button.reset();
  Button* b = held.get();
  if (!b) return;
  // Counted before the bindings run, as they may change. With all four bound, a plain press and
  // release writes four lines and folds; one repeat of the hold makes five and the lines stay as
  // they are.
  const size_t bound = size_t{b->on_press.bound()} + b->on_hold.bound() + b->on_click.bound() + b->on_release.bound();
  if (click && !b->interactable) refused_ = b->object().ref();
  if (click) run(*b, b->on_click, &Button::press);
  if ((b = held.get())) run(*b, b->on_release, &Button::pointer_up);
  // Every binding of the fire control ran between the same two frames, and nothing else was
  // written meanwhile: that is the script's `fire`.
  if (p.fire && click && recorder_ && recorder_->mark().lines - p.mark.lines == bound) recorder_->fold(p.mark, "fire");
}

void Controls::pointer_up(int64_t id, float px, float py) {
  Pointer* p = find(id);
  if (!p) return;
  if (p->grab == Grab::Button) {
    int over = button_at(ui(), px, py);
    // Compares the buttons themselves, not item indices, since the layout may have been rebuilt
    // since the press.
    bool same = over >= 0 && ui().items[over].button == p->button.get();
    release(*p, same);
  }
  drop(id);
}

// A negative x means no point is given and goes straight to the first shown list.
int Controls::shown_scroll_view(float px, float py) {
  const UiFrame& f = ui();
  if (px >= 0)
    if (int i = scroll_view_at(f, px, py); i >= 0) return i;
  for (int i = 0; i < static_cast<int>(f.items.size()); ++i)
    if (f.items[i].scroll && f.owned_by_cover(i)) return i;
  return -1;
}

bool Controls::scroll(float views, float px, float py) {
  const int i = shown_scroll_view(px, py);
  if (i < 0) return false;
  const float overhang = scroll_overhang(ui(), i);
  if (overhang <= 0) return false;
  ScrollView* s = ui().items[i].scroll;
  // Half a view of a list 800 wide with an overhang of 1600 moves the position by 0.25.
  s->horizontal_position = std::clamp(s->horizontal_position + views * ui().items[i].rect.w() / overhang, 0.0f, 1.0f);
  stale_ = true;
  return true;
}

bool Controls::scroll_to(float position) {
  const int i = shown_scroll_view(-1, -1);
  if (i < 0 || scroll_overhang(ui(), i) <= 0) return false;
  ui().items[i].scroll->horizontal_position = std::clamp(position, 0.0f, 1.0f);
  stale_ = true;
  return true;
}

const Object* Controls::take_refused() {
  const ObjectRef r = std::exchange(refused_, ObjectRef{});
  return r.get();
}

void Controls::release_all() {
  std::vector<Pointer> held;
  // The list is emptied first, so bindings run by these releases find no pointer held.
  held.swap(pointers_);
  for (Pointer& p : held)
    if (p.grab == Grab::Button) release(p, false);
  drag_x_ = drag_y_ = 0;
}

void Controls::take_drag(float& dx, float& dy) {
  dx = drag_x_;
  dy = drag_y_;
  drag_x_ = drag_y_ = 0;
}

bool Controls::turn(float yaw_degrees, float pitch_degrees) {
  if ((yaw_degrees == 0 && pitch_degrees == 0) || !can_look()) return false;
  Camera* cam = Camera::main_camera(e_);
  if (!cam) return false;
  const Vec3 angles = cam->object().rotation().euler_degrees();
  // The camera's x angle grows downwards while pitch here is positive upwards, hence the sign
  // change.
  const ViewAngles to = turned({angles.y, -angles.x}, {yaw_degrees, pitch_degrees});
  automation::look(e_, to.yaw, to.pitch);
  if (recorder_) recorder_->look(to.yaw, to.pitch);
  return true;
}

// Item order in the layout decides between several matches, not the order of the names.
int Controls::shown_control(const std::vector<std::string>& names) {
  const UiFrame& f = ui();
  for (int i = 0; i < static_cast<int>(f.items.size()); ++i) {
    const UiItem& it = f.items[i];
    if (it.button && it.button->interactable && f.owned_by_cover(i) &&
        std::find(names.begin(), names.end(), it.object->name()) != names.end())
      return i;
  }
  return -1;
}

bool Controls::fire_control_shown() { return shown_control(names_.fire) >= 0; }

bool Controls::can_look() { return !blocked() && fire_control_shown(); }

void Controls::fire_down() {
  // A key that repeats its down event while held does not press again.
  if (find(kFireKey) || blocked()) return;
  int i = shown_control(names_.fire);
  if (i < 0) return;
  Button* b = ui().items[i].button;
  Pointer p;
  p.id = kFireKey;
  p.grab = Grab::Button;
  p.button = ref_of(b);
  p.fire = true;
  press(p, *b);
}

void Controls::fire_up() {
  Pointer* p = find(kFireKey);
  if (!p) return;
  // Always a click: a key has no position to slide off the control with.
  release(*p, true);
  drop(kFireKey);
}

// Runs all four steps in the order a real press and release would, fetching the button afresh each
// time in case a step destroyed it. True means a control was found, not that a step succeeded.
bool Controls::tap(const std::vector<std::string>& names) {
  if (blocked()) return false;
  int i = shown_control(names);
  if (i < 0) return false;
  Button* b = ui().items[i].button;
  ComponentRef<Button> held = ref_of(b);
  run(*b, b->on_press, &Button::pointer_down);
  if ((b = held.get())) run(*b, b->on_hold, &Button::hold);
  if ((b = held.get())) run(*b, b->on_click, &Button::press);
  if ((b = held.get())) run(*b, b->on_release, &Button::pointer_up);
  return true;
}

bool Controls::shows_word(const std::string& word) {
  const UiFrame& f = ui();
  for (int i = 0; i < static_cast<int>(f.items.size()); ++i) {
    const UiItem& it = f.items[i];
    if (!it.button || !it.button->interactable || !f.owned_by_cover(i)) continue;
    // The button must call its target type's dispatcher with exactly this word; its name or label
    // plays no part.
    const Binding& b = it.button->on_click;
    const Component* target = b.target.get();
    const std::string* arg = std::get_if<std::string>(&b.arg);
    if (target && b.op && b.op->name == target->type().dispatcher && arg && *arg == word) return true;
  }
  return false;
}

bool Controls::dispatch(const std::string& word) {
  Component* found = nullptr;
  e_.for_each_object([&](Object& o) {
    for (auto& c : o.components())
      if (!c->type().dispatcher.empty()) {
        found = c.get();
        return false;
      }
    return true;
  });
  if (!found) return false;
  const OpInfo* op = found->type().op(found->type().dispatcher);
  if (!op) return false;
  // Calls the dispatcher directly rather than through a button, so the layout is marked stale and
  // the script line written here instead of in the usual runner.
  op->call(*found, Arg{word});
  stale_ = true;
  if (recorder_) recorder_->line("button " + word);
  return true;
}

bool Controls::pause_toggle() {
  // While covered, the toggle can only resume, so it never pauses behind an open panel.
  if (blocked()) return resume();
  return shows_word(names_.pause) && dispatch(names_.pause);
}

bool Controls::pause_if_playing() { return !blocked() && shows_word(names_.pause) && dispatch(names_.pause); }

bool Controls::resume() { return blocked() && shows_word(names_.resume) && dispatch(names_.resume); }

const Object* Controls::held_button() const {
  for (const Pointer& p : pointers_)
    if (p.grab == Grab::Button)
      if (Button* b = p.button.get()) return &b->object();
  return nullptr;
}

}  // namespace eng::desktop
