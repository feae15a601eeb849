#pragma once
// What a player feels of a frame, beside what the game itself shows: a hit marker on the
// crosshair (a body hit and a head hit look apart), the kill's confirmation, a red flash on the
// edge of the screen the bullet came from, the red vignette of low health and the pulsing cue
// of an empty magazine; the sounds of a body hit, a kill, a hurt and the enemies' gunshots (from
// where the enemy stands, quieter with distance); the rumble of a shot fired, a hit and damage
// taken. Read from the engine's feedback channel after each frame and from the game's numbers
// its export table names; the front end draws, plays and rumbles it, and nothing of it reaches
// the trace. Kept apart from the window, so that it runs (and is tested) without one.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/UiLayout.h"
#include "platform/fx/Feedback.h"

namespace eng::desktop {

// The front end's own clips (tools/soundgen makes them beside the game's).
inline constexpr const char* kBodyHitClip = "hit_body";
inline constexpr const char* kKillClip = "kill";
inline constexpr const char* kHurtClip = "hurt";
inline constexpr const char* kEnemyShotClip = "enemy_fire";

struct HudEffects {
  enum Edge { kLeft, kRight, kTop, kBottom };
  float hit = 0;  // the hit marker: 1 as the hit lands, fading to 0
  bool head = false;
  float kill = 0;  // the kill confirmation, the same way
  bool head_kill = false;
  float edge[4] = {0, 0, 0, 0};  // the damage flash on each edge, 0..1
  float low_health = 0;          // the vignette, 0 from a quarter of full health up
  std::string
      cue;  // "RELOAD" while the weapon in hand is empty and a reload helps, else "NO AMMO"; "" while it can fire
  float cue_alpha = 0;                     // the cue's pulse, 0..1
  const Object* reload_control = nullptr;  // pulses with the cue
};

struct HudSound {
  std::string clip;
  float volume = 1;
  float pan = 0;  // -1 all left .. 1 all right
};

struct Rumble {
  float low = 0, high = 0;  // the two motors, 0..1
  int ms = 0;
};

class HudFeedback {
 public:
  static constexpr float kMarkerSeconds = 0.3f, kKillSeconds = 1.1f, kFlashSeconds = 0.6f;
  static constexpr float kLowHealth = 0.25f;  // of full health: below it the vignette shows
  // A gunshot this near (metres) is heard at full volume; twice as far, half as loud.
  static constexpr float kFullVolumeWithin = 6;
  static constexpr float kQuietest = 0.08f;

  // The rumble of each event, in one place.
  static constexpr Rumble kFireRumble{0.25f, 0.4f, 60}, kHitRumble{0.1f, 0.6f, 50}, kHeadRumble{0.2f, 0.9f, 70},
      kHurtRumble{0.8f, 0.5f, 180};

  HudFeedback(HudLook look, std::string civilian_tag);

  // After a frame: takes the events of the frame the engine ran last (each frame's once), reads
  // the player's health and the magazine of the weapon in hand (`ui` says which is in hand),
  // and moves every fade on by `dt` seconds.
  void update(const Engine& e, const UiFrame& ui, float dt);
  const HudEffects& effects() const { return fx_; }
  // What the frames since the last call asked to be played and rumbled, oldest first.
  std::vector<HudSound> take_sounds();
  std::vector<Rumble> take_rumbles();

 private:
  void take(const Engine& e, const FeedbackEvent& ev);
  bool civilian(const ObjectRef& target) const;
  void follow_health(const Engine& e);
  void follow_ammunition(const Engine& e, const UiFrame& ui);

  HudLook look_;
  std::string civilian_tag_;
  HudEffects fx_;
  float hit_age_ = 1e9f, kill_age_ = 1e9f;
  double clock_ = 0;  // seconds of frames: the pulses' phase
  uint64_t taken_frame_ = UINT64_MAX;
  std::vector<HudSound> sounds_;
  std::vector<Rumble> rumbles_;
};

// A number the game shows, read by its TYPE.FIELD name; false when the scene has none.
bool read_number(const Engine& e, const std::string& field, double& out);

}  // namespace eng::desktop
