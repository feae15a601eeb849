#pragma once
// A frame's scene as plain data, filled by the scene builder from the engine's scene and the
// game's look, and only uploaded and drawn by the renderer: the views it is seen through, the
// level's fixed boxes, the figures' poses, the geometry of this frame (figures, props, guns),
// the effects' quads and the lights. Nothing here is a GL object, and nothing points back into
// the engine's scene but the figures' names for themselves.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/Meshes.h"
#include "platform/frontend/view/UiLayout.h"

namespace eng::desktop {

// How the world is shaded, each step costing more per pixel: Low in flat colours (what the first
// renderer cost), Medium with the materials' textures and the sun's shadows, High with trilinear
// textures, softer shadow edges and a finer shadow map.
enum class Quality { Low = 0, Medium = 1, High = 2 };

// One of the level's fixed boxes, as the static batch is built from them.
struct StaticBox {
  Vec3 centre;
  Quat rotation;
  Vec3 half;  // half the size along its own axes
  Rgb color;
  Material material = Material::Plain;
  bool floor = false;
  // Dressing and surroundings (a Scenery's): lit by the sun as baked at its corners, never read
  // from the shadow map, into which it casts nothing; it shades only other scenery, so that the
  // map stays fitted to the play area.
  bool scenery = false;
};

// How many metres of a material one repeat of its texture covers.
float material_tile(Material m);

// A camera's place and lens.
struct ViewPoint {
  Vec3 at;
  Quat rotation;
  float field_of_view = 60;
  float near_plane = 0.3f;
  Vec3 forward() const { return rotation * Vec3{0, 0, 1}; }
  Vec3 right() const { return rotation * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation * Vec3{0, 1, 0}; }
};

// A figure as posed this frame: the joints its dress is built on, in its body's frame, and what
// its timing makes of it. Lengths scale with `k`, the figure's size against a grown man's.
struct FigurePose {
  ObjectRef who;
  bool civilian = false, dead = false, aiming = false, moving = false, running = false;  // its state
  // How far it is blended into moving, running, aiming and lying dead (0..1).
  float move_w = 0, run_w = 0, aim_w = 0, dead_w = 0;
  int detail = 2;                             // 2 near, 1, 0 far: fewer parts where small ones would be a pixel or two
  float k = 1;                                // every length scales with it
  float stride = 0;                           // the gait's phase, in cycles (0..1)
  float gait = 0;                             // how much of a full stride the legs swing (0 standing, 1 at speed)
  float recoil = 0, flinch = 0, breathe = 0;  // 0..1 (breathe -1..1)
  float in_state = 0;                         // seconds in its animator's state
  float chest = 0, width = 0, depth = 0;      // the torso's size
  M4 body;                                    // the legs' frame: the figure's pose, fall and lift
  M4 torso, head;
  M4 rifle;  // in the torso's frame: the grip at the origin, the muzzle along +z
  Vec3 hip[2], knee[2], ankle[2];
  Vec3 neck_base, shoulder[2], elbow[2], hand[2];  // in the torso's frame
  Vec3 feet;                                       // on the ground, in the world
  Vec3 behind;                                     // the world's way the figure falls when dead
};

// The light, sky and haze of the level's place (its theme in the game's look).
struct SkyLight {
  Rgb sun{1.0f, 0.92f, 0.78f}, sky{0.43f, 0.5f, 0.62f}, ground{0.3f, 0.27f, 0.22f};         // direct, from above, below
  Rgb horizon{0.74f, 0.8f, 0.86f}, zenith{0.24f, 0.44f, 0.78f}, below{0.42f, 0.4f, 0.34f};  // the sky's
  float haze = 0.0065f;  // fog density a metre, in the horizon's colour
};

// The muzzle's light this frame: where, how far it reaches (0: none), its colour.
struct MuzzleLight {
  Vec3 at;
  float reach = 0;
  Rgb color;
};

// A walker's foot come down, at `at`.
struct Footstep {
  Vec3 at;
  bool running = false;
};

struct SceneDescription {
  // The main view, and whether there is one to draw (none: the UI alone).
  bool world = false;
  ViewPoint eye;
  Rect area;  // the window's pixels the world is drawn into
  // The weapon in hand's own camera, drawn after the main one.
  bool held_view = false;
  ViewPoint hand;
  double now = 0;  // game time

  // The level's fixed boxes and a signature of the set: a batch built for one signature
  // stands until it changes. The sun stands behind the player's right shoulder as a level
  // starts, so what he faces is lit and casts its shadows away from him.
  std::vector<StaticBox> boxes;
  uint64_t static_signature = 0;
  Vec3 sun = normalize(Vec3{0.45f, 0.8f, 0.3f});
  SkyLight light;
  MuzzleLight flash;

  std::vector<FigurePose> figures;
  std::vector<Footstep> footsteps;  // the walkers' feet come down this frame, for the mixer
  LitBatch dyn;                     // characters, props, guns on show: in the world
  LitBatch held;                    // the weapon in hand and its spent cases: by the weapon's camera
  // The weapon's own vertices, the first of `held`: lit as the sun falls where the player stands.
  uint32_t held_weapon = 0;
  FxBatch fx_smoke, fx_light, fx_held;  // blended; light and held add
  size_t particles = 0;                 // the effects' particles alive

  void clear();
};

}  // namespace eng::desktop
