#pragma once
// What the HUD explains beyond the scene's own widgets, from what the game's export table names:
// the level's number as it starts, the two lines of a won level's reward (what it pays, and what
// the shown reward adds), the first-time hint of the first level (how to look, fire and scope,
// and the game's own lines) and the screen that says the game is won after the last level.
// Drawn as the desktop's overlay widgets; kept apart from the window, so that it runs (and is
// tested) without one.
//
// The hint is shown once, to a player: the window pauses the level under it with the game's
// own Pause, and remembers in the settings that it was seen. Scripted runs never get it.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/data/Fields.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/Overlays.h"
#include "platform/frontend/view/UiLayout.h"

namespace eng::desktop {

class Guide {
 public:
  static constexpr float kBannerSeconds = 2.0f;  // the level's number, from the moment it is in play
  static constexpr float kCardSelfCloses = 4;    // unattended, a card closes itself after this long

  // Where the level's number shows, in canvas units (y up): small, above the view's middle.
  static Rect banner_rect(const UiFrame& ui);

  explicit Guide(HudLook look) : look_(std::move(look)), level_(look_.level), paid_reward_(look_.paid_reward) {}

  // Scripted runs: nobody to read the hint, nobody to close a card.
  bool unattended = false;
  // The player's last input was a touch: the hint speaks of drags and taps, not of the mouse.
  bool touch = false;

  // After a frame: notices a new scene, a level won and the end of the game, and moves the
  // clocks on by `dt`. `in_play`: a level is shown with nothing over it.
  void update(const Engine& e, float dt, bool in_play);
  // The first level is in play and the player has not seen the hint (`seen`).
  bool hint_due(const Engine& e, bool in_play, bool seen) const;
  void show_hint();
  bool hint_shown() const { return hint_; }
  bool game_won_shown() const { return game_won_; }

  std::vector<OverlayWidget> widgets(const Engine& e, const UiFrame& ui) const;
  // A card is shown: it takes every press.
  bool blocks_input() const { return hint_ || game_won_; }

  enum class Closed { None, Hint, GameWon };
  // A press at a window point; true when the guide took it. `closed` says which card it closed.
  bool press(float px, float py, const Engine& e, const UiFrame& ui, Closed& closed);
  // Esc or the gamepad's back: closes the card shown.
  Closed back();

 private:
  bool in_level_scene(const Engine& e) const { return e.scene_name() == look_.level_scene; }
  int level(const Engine& e) const;
  Closed close();

  HudLook look_;
  NumberRead level_, paid_reward_;  // the look's TYPE.FIELD names, found once a scene
  ObjectRef scene_;                 // the first root of the scene seen last: it reads empty once another loads
  bool last_level_won_ = false;
  int banner_level_ = 0;
  float banner_age_ = 0;
  bool hint_ = false, game_won_ = false;
  float card_age_ = 0;
};

}  // namespace eng::desktop
