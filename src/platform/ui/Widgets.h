#pragma once
// UI widgets on scene objects, with the fields the game writes. Drawing and hit-testing
// belong to the desktop front end; headless runs use the same objects.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Type.h"

namespace eng {

// Placement on a reference screen of 1920x1080 (landscape phone): anchor and size in pixels.
class RectLayout : public Component {
 public:
  float x = 0, y = 0, width = 100, height = 100;  // centre offset from the anchor, size
  float anchor_x = 0.5f, anchor_y = 0.5f;         // 0..1 of the parent's rect
  std::string color = "";                         // fill colour "#rrggbb[aa]", "" for none
  static void describe(TypeBuilder<RectLayout>& t);
};

class Text : public Component {
 public:
  std::string text;
  float size = 40;
  std::string color = "#ffffff";
  bool bold = false;  // set in the bold face
  static void describe(TypeBuilder<Text>& t);
};

class Image : public Component {
 public:
  std::string sprite;  // picture name
  float fill = 1;      // 0..1, drawn from the left
  std::string color = "#ffffff";
  static void describe(TypeBuilder<Image>& t);
};

// What a control calls: an operation of a component, with an optional argument.
struct Binding {
  ComponentRef<Component> target;
  const OpInfo* op = nullptr;
  Arg arg;
  bool bound() const { return op != nullptr; }
  // Calls it if the target still exists. Returns whether it ran.
  bool call() const;
};

// How often a control held down repeats for the object this sits on, while that object is the
// shown one of the control's `repeat_by` (a rifle model's own rate of fire).
class RepeatRate : public Component {
 public:
  float per_second = 0;
  static void describe(TypeBuilder<RepeatRate>& t);
};

class Button : public Component {
 public:
  bool interactable = true;
  Binding on_click;    // a tap (press and release on the button)
  Binding on_press;    // optional: the moment it goes down (a fire control's trigger)
  Binding on_release;  // optional: the moment it comes up
  // Optional: right after `on_press`, and again while held at the rate of the first shown object
  // of `repeat_by` that carries a RepeatRate (none: once per press).
  Binding on_hold;
  std::vector<ObjectRef> repeat_by;
  // Pressed by a person (or a script): runs the binding when interactable and shown.
  bool press();
  bool pointer_down();
  bool pointer_up();
  bool hold();
  // Seconds between two runs of `on_hold` while held; 0 when it does not repeat.
  float repeat_interval() const;
  static void describe(TypeBuilder<Button>& t);
};

class ScrollView : public Component {
 public:
  float horizontal_position = 0;  // 0 = left end, 1 = right end
  static void describe(TypeBuilder<ScrollView>& t);
};

}  // namespace eng
