#pragma once
// Short notes the front end puts on screen for a while: why a tapped button cannot be pressed
// now (under it, or under its whole list), and what went wrong with something the player asked
// for that the game cannot tell him itself (the store page that did not open).
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/frontend/view/OverlayWidget.h"
#include "platform/frontend/view/UiLayout.h"

namespace eng::desktop {

class Notes {
 public:
  static constexpr float kNoteSeconds = 2.5f;
  static constexpr float kSayingSeconds = 4;

  // `locked_hint`: what a refused tap says; "{}" stands for the button's caption; "" says nothing.
  explicit Notes(std::string locked_hint) : locked_hint_(std::move(locked_hint)) {}

  void refused(const Object& button);
  // A note of its own, low on the screen, whatever is shown.
  void say(std::string text);
  void update(const UiFrame& ui, float dt);
  void widgets(std::vector<OverlayWidget>& out, const UiFrame& ui) const;
  const std::string& saying() const { return saying_; }

 private:
  std::string locked_hint_;
  ObjectRef refused_;  // the button the note is about
  std::string note_;
  float note_age_ = -1;  // seconds shown; -1 while none is
  std::string saying_;
  float saying_age_ = -1;
};

}  // namespace eng::desktop
