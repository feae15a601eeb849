#pragma once
// The figures: jointed low-poly people (head, torso, upper and lower arms and legs, hands and
// feet) built on a character's hit shapes. Three steps, each its own: a figure's memory walks
// on with the ground it covers; its pose follows its animator's state, its walk and what befell
// it (an aim that kicks as it fires, a flinch when hit, a fall when dead), each state blended
// into the next over a fifth of a second; its dress turns the pose into rounded low-poly parts.
// Armed figures wear their place's uniform, a helmet and a vest and hold a rifle in both
// hands; unarmed ones their own clothes under the high-visibility vest, bareheaded or in a hat,
// and flee with their hands on their heads: their outlines differ, not only their colours.
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/SceneDescription.h"

namespace eng::desktop {

// A smooth step from 0 to 1 as `t` goes from 0 to 1: how a fall gives and settles.
inline float ease(float t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3 - 2 * t);
}

// How much of each way of standing a figure is in (0..1): weights that follow its animator's
// state over kBlendSeconds, so that no change of state snaps a limb to a new place.
struct PoseWeights {
  float move = 0, run = 0, aim = 0;  // a fall keeps its own time (its seconds in the state)
  bool set = false;                  // false until first taken: a figure first seen takes its state at once
};
inline constexpr float kBlendSeconds = 0.2f;
PoseWeights weights_of(Pose pose, bool civilian);

// What a figure remembers between frames: how far its feet have walked, how fast it goes, when it
// last fired and was hit, and how far it has blended into its state.
struct Figure {
  Vec3 last_at;
  double last_time = -1;
  float speed = 0;   // units a second over the ground, smoothed
  float stride = 0;  // the gait's phase, in cycles (0..1)
  double shot_at = -10, hit_at = -10, seen_at = 0;
  Vec3 hit_from;  // the way the last hit came from, in the figure's own axes
  PoseWeights weights;

  // Walks on to `at` by game time `now` in `pose`, once each time the clock moves on (so a frame
  // drawn again, for a screenshot, poses it the same), its weights moving towards the pose's. A
  // jump of many units is a teleport, not a walk. True when a foot came down in this step (at
  // each half of the stride).
  bool walk(Vec3 at, double now, Pose pose, bool civilian = false);
};

// The figure of `root` (its animator in state `pose` for `in_state` seconds) at game time `now`,
// seen from `eye`.
FigurePose pose_figure(const Object& root, Pose pose, float in_state, bool civilian, const Figure& fig, double now,
                       Vec3 eye);

// The one mark every civilian wears whatever else they have on, and no enemy: a high-visibility
// vest of this yellow, which reads at any distance against the enemies' reds and browns.
inline constexpr Rgb kCivilianVest{0.86f, 0.96f, 0.12f};

// What a figure wears. An enemy: the uniform of the level's place (`theme`, a name of the level
// themes), its squad's colour (the paint on the character) on its scarf and armband; a
// civilian: the paint on the character for shirt and trousers, and a cut, hair and hat of its
// own.
struct Clothes {
  Rgb jacket, trousers, skin, boots, gear, helmet, accent, hair;
  int style = 0;  // a civilian's cut: 0 a long coat, 1 a jacket and cap, 2 shirt sleeves; an enemy's kit: 0 a
                  // pack, 1 a radio
};
Clothes clothes_of(const Object& root, bool civilian, std::string_view theme = {});

// The pose's parts, in its clothes.
void dress_figure(const FigurePose& p, const Clothes& c, LitBatch& out);

// Where the sun's shadow map leaves the figures out, a soft patch of shade on the ground beneath,
// stretched away from the sun, stands it on the ground.
void shade_figure(const FigurePose& p, Vec3 sun, FxBatch& out);

}  // namespace eng::desktop
