#pragma once
// The scene's geometry as plain data: lit vertices in world space, gathered into batches that the
// renderer uploads and draws in one call each (a software renderer pays for every draw call, so
// the world is one static batch, the characters, guns and props one batch a frame), the shapes
// the figures and guns are built from, transformed on the CPU, and the effects' camera-facing
// quads.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/frontend/view/Matrix.h"

namespace eng::desktop {

struct Rgb {
  float r = 1, g = 1, b = 1;
};
inline Rgb scaled(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Rgb mixed(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The lit program's vertex: where, facing, texture place, paint (alpha: ambient occlusion, 1
// for open sky), material layer and the sun.
struct LitVertex {
  float p[3];
  float n[3];
  float uv[2];
  uint8_t c[4];
  float layer;
  float sun;  // 1 where the sun reaches (as baked for the level's fixed cells), else 0
};

// How a part's vertices darken towards its low end, so a figure or a crate stands on the ground
// rather than floating over it: ambient occlusion from `low` at y -0.5 to `high` at y 0.5.
struct Shade {
  float low = 1, high = 1;
};

class LitBatch {
 public:
  std::vector<LitVertex> v;
  std::vector<uint32_t> i;

  void clear() {
    v.clear();
    i.clear();
  }
  bool empty() const { return i.empty(); }
  uint32_t add(Vec3 p, Vec3 n, float u, float t, Rgb c, float ao, float layer, float sun = 1);
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { i.insert(i.end(), {a, b, c, a, c, d}); }

  // The unit cube (-0.5..0.5) under `m`. Its texture repeats every `tile` units of each face (0:
  // once a face).
  void box(const M4& m, Rgb c, float layer = 0, float tile = 0, Shade s = {});
  // A `sides`-sided prism along y (-0.5..0.5) of radius 0.5, its top end `taper` times as wide:
  // limbs, barrels, a scope's tube.
  void prism(const M4& m, Rgb c, int sides, float taper = 1, float layer = 0, Shade s = {});
  // A round solid of `sides` facets about y and `rings` bands pole to pole, of radius 0.5 under
  // `m` (scaled, an ellipsoid), with smooth normals: a head, a hand, a torso. `dome` keeps the
  // upper half only, open below: a helmet's shell, hair.
  void ellipsoid(const M4& m, Rgb c, int sides, int rings, float layer = 0, Shade s = {}, bool dome = false);
  // A limb: a round tube from `a` (radius `ra`) to `b` (radius `rb`), capped round at both ends
  // so that the parts meet at a joint without a gap, in the frame `m`.
  void capsule(const M4& m, Vec3 a, Vec3 b, float ra, float rb, Rgb c, int sides, float layer = 0, Shade s = {});
};

// Where a unit cube's corner lands under `m`, and a unit normal turned by it.
inline Vec3 apply(const M4& m, Vec3 p) {
  return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
          m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}
Vec3 apply_normal(const float nm[9], Vec3 n);

// What an effect vertex draws (the effect program's third texture coordinate).
enum FxShape { kFxSoft = 0, kFxStreak = 1, kFxSolid = 2, kFxSun = 3 };

struct FxVertex {
  float p[3];
  float uv[3];  // across, along, FxShape
  float c[4];
};
// Camera-facing quads, drawn blended in one call.
struct FxBatch {
  std::vector<FxVertex> v;
  void clear() { v.clear(); }
  // A round quad of `radius` at `p`, facing the camera (`right`, `up` its axes).
  void sprite(Vec3 p, float radius, Vec3 right, Vec3 up, Rgb c, float alpha, FxShape shape = kFxSoft);
  // A soft round patch lying in the plane of `along` and `across` (its half axes) round `centre`.
  void flat(Vec3 centre, Vec3 along, Vec3 across, Rgb c, float alpha);
  // A streak from its tail `a` to its head `b`, `width` across, turned to face `eye`.
  void streak(Vec3 a, Vec3 b, float width, Vec3 eye, Rgb c, float alpha);
};

}  // namespace eng::desktop
