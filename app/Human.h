#pragma once
// A simulated player with a person's limits, for the bot's --human runs: he sees only what the
// camera shows, reacts after a reaction time, turns at a limited rate and overshoots, aims with
// an error that grows with the distance (in pixels of the view, so the scope shrinks it), fires
// at a person's rate, takes time to reload and never aims at a civilian. Every draw comes from
// one seeded stream: the same seed plays the same game.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Math.h"

namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace game {

// How good the player is: 1 a first-time player, 3 the player the levels are tuned for, 5 a
// practised one.
struct HumanSkill {
  double reaction = 0.3;          // mean seconds from seeing a target to moving
  double reaction_spread = 0.05;  // standard deviation of it
  double turn_rate = 300;         // degrees per second at most
  double overshoot = 0.1;         // a turn ends this fraction of itself past the target
  double aim_pixels = 8;          // standard deviation of the aim error at 10 m, in 720-line pixels
  double shot_interval = 0.22;    // seconds between shots at least
  double reload_seconds = 2;      // the hands' time for a reload
};
constexpr int kMinSkill = 1, kMaxSkill = 5, kDefaultSkill = 3;
HumanSkill skill_of(int skill);

// A small deterministic generator (the standard distributions differ between libraries).
class HumanRng {
 public:
  explicit HumanRng(uint64_t seed = 0) : s_(seed) {}
  double uniform();  // [0, 1)
  double normal(double mean, double sd);

 private:
  uint64_t s_;
};

class Human {
 public:
  // `cmd` runs one scripted-run command (look, fire, call) as the bot does.
  Human(eng::Engine& e, std::function<bool(const std::string&)> cmd, int skill, uint64_t seed);

  // A new attempt at `level`: the draws of each attempt depend only on the seed, the level and
  // the attempt, and the figures start again.
  void begin_level(int level, int attempt);
  // One frame's looking, turning and firing; call before each frame is run.
  void step();
  // The weapon was just reloaded or switched: the hands are busy for a while.
  void reloading();

  int shots() const { return shots_; }
  int hits() const { return hits_; }  // shots that met an enemy
  int civilians_hit() const { return civilians_hit_; }
  // The longest stretch of game time in which he saw no enemy to shoot.
  double longest_wait() const { return longest_wait_; }

 private:
  struct Sight {
    int slot = -1;
    eng::Vec3 point;  // where he aims: the middle of what he sees of the enemy
    float distance = 0;
  };
  enum class Phase { Idle, Reacting, Turning, Settling, Firing };

  bool see(int slot, eng::Vec3 eye, Sight& s) const;
  bool on_screen(eng::Vec3 point) const;
  bool sniper_in_hand() const;
  void press_scope(bool in);  // zooms in or out, if not so already
  void pick_target(double now);
  void turn_towards(double yaw, double pitch, double rate);
  void draw_aim_error(float distance);
  void fire(double now);

  eng::Engine& e_;
  std::function<bool(const std::string&)> cmd_;
  HumanSkill k_;
  uint64_t seed_;
  HumanRng rng_;
  Phase phase_ = Phase::Idle;
  int target_ = -1;
  eng::Vec3 last_point_;  // where the target was last seen
  float last_distance_ = 0;
  double lost_since_ = -1;  // when the target went out of sight, or -1
  double next_at_ = 0;      // the end of the reaction or of the settling
  double next_shot_at_ = 0, hands_free_at_ = 0;
  double goal_yaw_ = 0, goal_pitch_ = 0;
  double error_yaw_ = 0, error_pitch_ = 0;  // the aim error of the next shot, degrees
  double home_yaw_ = 0, home_pitch_ = 0;
  double yaw_ = 0, pitch_ = 0;  // where he looks
  bool scoped_ = false;         // he knows whether he pressed the scope
  int shots_ = 0, hits_ = 0, civilians_hit_ = 0;
  double waiting_since_ = -1, longest_wait_ = 0;
};

}  // namespace game
