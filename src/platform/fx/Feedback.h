#pragma once
// The frame's feedback: what happened in a frame that a player should see or feel, though the
// game keeps no state of it: a shot fired, a body or a head hit, a kill, a bullet stopped by a
// wall or the ground, the player hurt. Game code reports each as it happens, in one line (the
// functions in eng::feedback); a front end reads the events after the frame and draws from
// them (impact puffs, sparks, tracers, the muzzle's light, hit markers, damage flashes).
// Events change nothing in the game and are never part of the trace.
//
// One channel per engine: whoever composes the program makes it on its engine, which then
// hands it out (Engine::feedback()). A report to an engine without one is dropped. A channel
// holds the events of one frame: the first report of a later frame drops the older ones, so
// nothing piles up where nobody reads (headless runs), and a steady game does not allocate.
// A report made between two frames (a key press, a scripted `fire`) counts to the next frame.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace eng {

class Engine;

struct FeedbackEvent {
  enum class Kind : uint8_t {
    Shot,     // a gun fired: `at` the muzzle (the eye, for the player), `dir` along the shot
    BodyHit,  // a shot struck a body: `at` the point struck, `dir` the surface normal there,
              // `target` the object struck (a hit collider's), `amount` the damage dealt
    HeadHit,  // the same on a head
    Kill,     // a character died of its wounds: `at` where it stands, `target` its object
    Impact,   // a shot or a bullet met something that is no body (a wall, a crate, the ground):
              // `at` the point, `dir` the surface normal there, `target` what it met
    Hurt,     // the player lost health: `at` the player, `dir` towards where it came from
              // (zero when unknown), `amount` the health lost
    Reload,   // the player's weapon is reloaded (its sound plays, whether or not rounds were left)
  };
  Kind kind = Kind::Shot;
  bool by_player = false;  // Shot, BodyHit, HeadHit, Impact: the player's own shot
  Vec3 at, dir;
  ObjectRef target;
  float amount = 0;
};

class Feedback {
 public:
  // Made on an engine, it is that engine's channel until it is destroyed.
  explicit Feedback(Engine& e);
  ~Feedback();
  Feedback(const Feedback&) = delete;
  Feedback& operator=(const Feedback&) = delete;

  void push(const FeedbackEvent& ev);
  // The events reported in the frame the engine ran last, in the order they came; empty when
  // there were none. Reading does not take them: a front end that draws a frame twice (for a
  // screenshot) takes a frame's events once by remembering frame().
  const std::vector<FeedbackEvent>& last_frame() const;
  // The number (Engine::frame_count() while it ran) of the frame last_frame() belongs to.
  uint64_t frame() const;

 private:
  Engine& engine_;
  uint64_t frame_ = 0;  // the frame `events_` were reported in
  std::vector<FeedbackEvent> events_;
};

// Reports for game code, from the component whose doing it was; the channel is its engine's.
namespace feedback {
void shot(const Component& by, Vec3 from, Vec3 dir, bool player);
void hit(const Component& by, Vec3 at, Vec3 normal, ObjectRef target, bool head, float damage);
void kill(const Component& by, Vec3 at, ObjectRef target);
void impact(const Component& by, Vec3 at, Vec3 normal, ObjectRef target, bool player);
void hurt(const Component& by, Vec3 at, Vec3 towards_source, float amount);
void reload(const Component& by);
}  // namespace feedback

}  // namespace eng
