#pragma once
// The level's fixed geometry (its static boxes) as one batch, made once when the set of boxes
// changes: every face cut into cells (small near the eye, larger further off) whose corners
// carry the ambient occlusion (baked here, from short rays against the other boxes) and whether
// the sun reaches them; textured in metres of the material; ordered from the eye outwards so
// that near walls hide what stands behind them before it is shaded, floors last. The cells a
// shadow's edge crosses are kept apart: only they need the shadow map per pixel. Beside it, the
// plain boxes that cast the sun's shadows.
#include <cstdint>
#include <vector>

#include "platform/exports/Look.h"
#include "platform/frontend/view/Meshes.h"
#include "platform/frontend/view/SceneDescription.h"

namespace eng::desktop {

struct StaticWorldMesh {
  LitBatch lit;
  // Index ranges of `lit`, in drawing order. Baked cells are lit or shaded whole and carry the
  // sun at their corners; edged ones are crossed by a shadow's edge and need the shadow map.
  struct Range {
    uint32_t first = 0, count = 0;
  };
  Range walls_baked, walls_edged, tops_baked, tops_edged, floors_baked, floors_edged;  // walls: upright faces
  // Scenery standing round the eye, all of it baked: what lies near the eye in `near_scenery`,
  // the rest in parts by the bearing it stands at from the eye (sector k from k * kSectorDegrees
  // clockwise from +z) and then by its distance (ring r within kRingMetres[r]), part k * kRings + r,
  // each with the box its vertices lie in, so that a view draws only the parts it looks into. The
  // parts follow each other in the batch, so the ones seen side by side draw together.
  static constexpr int kSectors = 48;
  static constexpr float kSectorDegrees = 360.0f / kSectors;
  static constexpr int kRings = 4;
  static constexpr float kRingMetres[kRings - 1] = {100, 200, 400};  // and beyond
  static constexpr int kParts = kSectors * kRings;
  static constexpr float kNearScenery = 40;  // metres
  struct Bounds {
    Vec3 min{1, 1, 1}, max{0, 0, 0};  // min > max: empty
  };
  Range near_scenery;
  Range scenery[kParts];
  Bounds scenery_bounds[kParts];
  Range land;                  // the scenery's floors: the land round the level
  std::vector<float> casters;  // positions, 3 floats a vertex
  std::vector<uint32_t> caster_i;
  Vec3 caster_min, caster_max;  // bounds of what casts (no floors); min > max when nothing
  bool eye_in_sun = true;       // whether the sun reaches the eye (the weapon in hand)
};

// `eye`: where the batch is seen from, for its order and the size of its cells. `sun`: towards
// the sun. `checker`: floors are cut no coarser than 4 units, so that the mottle of their paint
// (which every surface carries) shows distance and motion where no texture does. `finest`: cells a shadow's edge
// crosses are cut down to this size (metres), for a renderer that shades by the sun baked at the corners alone; 0
// leaves them whole.
StaticWorldMesh build_static_world(const std::vector<StaticBox>& boxes, Vec3 eye, Vec3 sun, bool checker,
                                   float finest = 0);

// What to draw of the scenery (its near part, the parts of the rest that the frustum of
// `viewproj` meets, and the land) as runs of the batch: a software renderer shades every vertex it
// is handed, seen or not, and parts that follow each other in the batch go in one draw.
std::vector<StaticWorldMesh::Range> scenery_draws(const StaticWorldMesh& m, const M4& viewproj);

// The ambient occlusion at a point of a surface facing `n`: 1 open to the sky, less where other
// boxes stand close around it. `self` is left out (the box the point lies on).
float occlusion_at(const std::vector<StaticBox>& boxes, Vec3 p, Vec3 n, int self);

// How a paint varies over a surface at a point: slow, soft patches of wear and weather, 0.86 to
// 1.1, the same at a shared corner whichever cell asks.
float mottle(Vec3 p);

}  // namespace eng::desktop
