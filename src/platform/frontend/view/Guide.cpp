#include "platform/frontend/view/Guide.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/frontend/view/HudFeedback.h"
#include "platform/frontend/view/OverlayParts.h"

namespace eng::desktop {

using namespace overlay;

namespace {

// How to look, fire and scope, by the input the player uses.
const std::vector<std::string> kMouseControls = {
    "Move the mouse to look. The left button fires, the right button scopes the sniper rifle.",
    "R reloads, Q switches between the rifle and the sniper rifle, Esc pauses and frees the mouse."};
const std::vector<std::string> kTouchControls = {
    "Drag on the free screen to look. FIRE fires, SCOPE zooms the sniper rifle.",
    "RELOAD loads a full magazine, SWITCH changes the weapon."};

}  // namespace

// Just under the top plates, well above the crosshair, where nobody aims: the view's middle
// stays clear while the level starts.
Rect Guide::banner_rect(const UiFrame& ui) { return centred(ui.width / 2, ui.height - 215, 360, 74); }

int Guide::level(const Engine& e) const {
  double v = 0;
  return level_.read(e, v) ? static_cast<int>(v) : 0;
}

void Guide::update(const Engine& e, float dt, bool in_play) {
  const ObjectRef first = e.roots().empty() ? ObjectRef{} : e.roots().front();
  if (first != scene_) {
    scene_ = first;
    // "Next" from the last level, won: the game is over, and the level list is not the end of it.
    if (last_level_won_ && e.scene_index() == look_.next_scene && !look_.game_won.empty()) {
      game_won_ = true;
      card_age_ = 0;
    }
    last_level_won_ = false;
    banner_level_ = in_level_scene(e) ? level(e) : 0;
    banner_age_ = 0;
  }
  if (in_level_scene(e) && look_.last_level > 0 && level(e) == look_.last_level) {
    const Object* complete = e.find_path(look_.complete_panel).get();
    if (complete && complete->active_in_hierarchy()) last_level_won_ = true;
  }
  // The number shows for its time in play: a card over the level's start does not use it up.
  if (in_play) banner_age_ += dt;
  if (blocks_input()) {
    card_age_ += dt;
    if (unattended && game_won_ && card_age_ >= kCardSelfCloses) game_won_ = false;
  }
}

bool Guide::hint_due(const Engine& e, bool in_play, bool seen) const {
  return !unattended && !seen && !blocks_input() && in_play && in_level_scene(e) && level(e) == look_.first_level;
}

void Guide::show_hint() {
  hint_ = true;
  card_age_ = 0;
}

std::vector<OverlayWidget> Guide::widgets(const Engine& e, const UiFrame& ui) const {
  std::vector<OverlayWidget> out;
  const float W = ui.width, H = ui.height;

  if (banner_level_ > 0 && banner_age_ < kBannerSeconds && ui.cover < 0) {
    // Fades out over its last half second.
    const float a = std::clamp((kBannerSeconds - banner_age_) / 0.5f, 0.0f, 1.0f);
    const Rect r = banner_rect(ui);
    out.push_back(panel(r, {0.05f, 0.07f, 0.1f, 0.55f * a}));
    out.push_back(panel({r.x0, r.y0, r.x1, r.y0 + 4}, {1.0f, 0.84f, 0.29f, 0.9f * a}));  // a gold rule under it
    out.push_back(label(r, "Level " + std::to_string(banner_level_), 50, {1, 1, 1, a}, true));
  }

  // The complete panel's reward: the shown figure counts head shots, the payment does not.
  if (const Object* reward = e.find_path(look_.shown_reward).get()) {
    double paid = 0;
    const int i = ui.find(reward);
    if (i >= 0 && paid_reward_.read(e, paid)) {
      const Rect& r = ui.items[i].rect;
      out.push_back(label(centred(r.cx(), r.y0 - 45, 900, 70), "Reward " + std::to_string(static_cast<int64_t>(paid)),
                          52, kGold, true));
      out.push_back(label(centred(r.cx(), r.y0 - 110, 900, 60), look_.bonus_line, 40, kSoft));
    }
  }

  auto card = [&](float w, float h, const std::string& title, const std::vector<const std::vector<std::string>*>& texts,
                  const std::string& done) {
    const Dialog c(ui, w, h);
    out.push_back(panel({0, 0, W, H}, {0, 0, 0, 0.6f}));
    out.push_back(panel(c.at(0, 0, w, h), kCard));
    out.push_back(label(c.at(0, h / 2 - 90, w - 100, 110), title, c.size(76), kWhite, true));
    float y = h / 2 - 190;
    for (const auto* lines : texts)
      for (const std::string& line : *lines) {
        out.push_back(label(c.at(0, y, w - 120, 70), line, c.size(38), kSoft));
        y -= 72;
      }
    out.push_back(button(c.at(0, -h / 2 + 90, 420, 124), done, OverlayWidget::kGuideDone, kGo));
  };
  if (hint_) card(1700, 780, "How to play", {touch ? &kTouchControls : &kMouseControls, &look_.first_hint}, "Got it");
  if (game_won_) {
    const std::vector<std::string> lines(look_.game_won.begin() + 1, look_.game_won.end());
    card(1400, 660, look_.game_won.front(), {&lines}, "OK");
  }
  return out;
}

Guide::Closed Guide::close() {
  Closed c = hint_ ? Closed::Hint : game_won_ ? Closed::GameWon : Closed::None;
  if (hint_) hint_ = false;
  else game_won_ = false;
  return c;
}

bool Guide::press(float px, float py, const Engine& e, const UiFrame& ui, Closed& closed) {
  closed = Closed::None;
  if (!blocks_input()) return false;
  float x, y;
  ui.to_canvas(px, py, x, y);
  for (const OverlayWidget& w : widgets(e, ui))
    if (w.action == OverlayWidget::kGuideDone && w.rect.contains(x, y)) closed = close();
  return true;
}

Guide::Closed Guide::back() { return blocks_input() ? close() : Closed::None; }

}  // namespace eng::desktop
