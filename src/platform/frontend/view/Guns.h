#pragma once
// The guns as the front end draws them: each model built of its named parts with the places its
// hands take it by, and how the weapon in hand moves (the kick of each shot, the reload in its
// steps, sway, bob and breath, the scope raised to the eye). The motions are functions of game
// time alone, so a frame built twice is the same and any frame rate shows the same.
#include <cstdint>
#include <vector>

#include "platform/exports/Look.h"
#include "platform/frontend/view/Meshes.h"

namespace eng::desktop {

enum class GunPart : uint8_t {
  Receiver,
  Barrel,
  Muzzle,
  Handguard,
  Stock,
  Grip,
  Trigger,
  Magazine,
  Sights,  // iron sights, a red dot or a prism sight
  Scope,   // a rifle scope: tube, rings, turrets
  Bolt,    // the handle the hand works
  Bipod,
};

// What a model is made of and where it is taken hold of, in its own frame: the top of the grip
// at the origin, the muzzle along +z, up +y.
struct GunFrame {
  uint32_t parts = 0;  // a bit per GunPart
  Vec3 grip;           // the right hand's palm
  Vec3 fore;           // the left hand's, under the handguard (or on a fore grip)
  Vec3 well;           // the magazine's top, where it seats
  Vec3 bolt;           // the handle the left hand pulls
  Vec3 muzzle;
  Vec3 sight;  // the rear of the sight line: where the eye goes when the gun is raised to it
  bool has(GunPart p) const { return parts >> static_cast<int>(p) & 1; }
};

// How a model's moving parts stand: the magazine moved off its seat (in the gun's frame), the bolt
// drawn back (metres).
struct GunWork {
  Vec3 magazine;
  float bolt = 0;
};

// 0 below `e0`, 1 above `e1`, eased between.
inline float ease(float e0, float e1, float x) {
  const float t = x <= e0 ? 0 : x >= e1 ? 1 : (x - e0) / (e1 - e0);
  return t * t * (3 - 2 * t);
}

// The model of `style` (its `variant`, 1 to 4 for the shop's rifles) under `m`, into `b`.
GunFrame build_gun(LitBatch& b, const M4& m, GunStyle style, int variant, const GunWork& work = {});

// The kick of the shots fired at the game times `shots` (the latest last), seen at `now`: how far
// the gun is pushed back (metres) and its muzzle turned up (degrees). Each shot kicks at once and
// settles; nothing is left of a shot a second old.
struct Kick {
  float back = 0, up = 0;
};
Kick recoil(const std::vector<double>& shots, double now, GunStyle style);

// The reload `t` seconds after its press, in the steps of `timing`, for a gun of frame `g`: the
// left hand's palm (in the gun's frame), how the gun is turned and lifted for it, and its parts.
// Before the press and from `timing.length` on, the gun is at rest with its hands where they hold it.
struct ReloadPose {
  Vec3 left;        // the left hand
  float roll = 0;   // degrees, the magazine's side turned towards the player
  float pitch = 0;  // degrees, the muzzle up
  Vec3 lift;        // metres, in the view's axes
  GunWork work;
};
ReloadPose reload_pose(float t, const ReloadTiming& timing, const GunFrame& g);

}  // namespace eng::desktop
