/*
 * Keeps two timed messages and turns them into overlay labels: a note tied to a refused button and
 * a free-standing saying. Setting either one restarts its age, update moves the ages on, and a
 * negative age means expired.
 */
#include "platform/frontend/view/Notes.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/frontend/view/OverlayParts.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {

using namespace overlay;

namespace {

// The first text on an object or below it: a button's caption.
const Text* caption_of(const Object& o) {
  if (const Text* t = o.get<Text>()) return t;
  for (ObjectRef c : o.children())
    if (const Object* child = c.get())
      if (const Text* t = caption_of(*child)) return t;
  return nullptr;
}

OverlayWidget note(Rect r, const std::string& text) {
  OverlayWidget w = label(r, text, 40, kWhite, true);
  w.fill = {0.05f, 0.06f, 0.08f, 0.94f};
  w.takes_presses = false;
  return w;
}

}  // namespace

void Notes::refused(const Object& button) {
  if (locked_hint_.empty()) return;
  const Text* caption = caption_of(button);
  note_ = locked_hint_;
  // Only the first {} is filled, with nothing if the button has no caption.
  if (size_t at = note_.find("{}"); at != std::string::npos) note_.replace(at, 2, caption ? caption->text : "");
  refused_ = button.ref();
  note_age_ = 0;
}

void Notes::say(std::string text) {
  saying_ = std::move(text);
  saying_age_ = 0;
}

void Notes::update(const UiFrame& ui, float dt) {
  if (note_age_ >= 0) {
    const int at = ui.find(refused_.get());
    const bool shown = at >= 0 && ui.owned_by_cover(at);
    // Once the button leaves the cover the note ends for good, even if the button returns in time.
    note_age_ = shown && note_age_ + dt < kNoteSeconds ? note_age_ + dt : -1;
  }
  if (saying_age_ >= 0) saying_age_ = saying_age_ + dt < kSayingSeconds ? saying_age_ + dt : -1;
  // The text must go too, since widgets tests it and not the age.
  if (saying_age_ < 0) saying_.clear();
}

void Notes::widgets(std::vector<OverlayWidget>& out, const UiFrame& ui) const {
  const float h = 100, width = std::min(1100.0f, ui.width - 40), lowest = ui.bottom_strip + h / 2 + 10;
  // Under what was tapped (under its whole list when it sits in one), kept above the bottom strip.
  if (const int at = note_age_ >= 0 ? ui.find(refused_.get()) : -1; at >= 0 && ui.owned_by_cover(at)) {
    int below = at;
    // Climbs to the root without stopping, so the outermost scrolling ancestor wins.
    for (int a = ui.items[at].parent; a >= 0; a = ui.items[a].parent)
      if (ui.items[a].scroll) below = a;
    // With y0 at 600 the centre is 500, which leaves a gap of 50 above the note's top edge at 550.
    const float y = std::max(lowest, ui.items[below].rect.y0 - 50 - h / 2);
    out.push_back(note(centred(ui.width / 2, y, width, h), note_));
  }
  if (!saying_.empty()) out.push_back(note(centred(ui.width / 2, lowest, width, h), saying_));
}

}  // namespace eng::desktop
