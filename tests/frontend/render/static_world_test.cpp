// The level's fixed batch: ambient occlusion baked from the boxes around a point, the sun baked at
// the cells' corners, the cells a shadow's edge crosses cut finer for the renderer that reads no
// shadow map, and every face covered once whatever the cutting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "platform/frontend/render/StaticWorld.h"
#include "platform/frontend/view/Matrix.h"

namespace {

using eng::Quat;
using eng::Vec3;
using eng::desktop::build_static_world;
using eng::desktop::StaticBox;
using eng::desktop::StaticWorldMesh;

// A 40 x 40 floor with a 2 m crate in its middle; the eye stands back from the crate, on the
// side the sun shines from, so the crate's shadow falls away from it.
struct Yard {
  std::vector<StaticBox> boxes;
  Vec3 sun = eng::normalize(Vec3{0.45f, 0.8f, 0.3f});
  Vec3 eye{6, 3, 4};
  Yard() {
    StaticBox floor;
    floor.centre = {0, -0.5f, 0};
    floor.half = {20, 0.5f, 20};
    floor.floor = true;
    StaticBox crate;
    crate.centre = {0, 1, 0};
    crate.half = {1, 1, 1};
    boxes = {floor, crate};
  }
};

Vec3 at(const eng::desktop::LitVertex& v) { return {v.p[0], v.p[1], v.p[2]}; }

float area(const StaticWorldMesh& m, StaticWorldMesh::Range r) {
  float a = 0;
  for (uint32_t k = r.first; k < r.first + r.count; k += 3) {
    const Vec3 p = at(m.lit.v[m.lit.i[k]]), q = at(m.lit.v[m.lit.i[k + 1]]), s = at(m.lit.v[m.lit.i[k + 2]]);
    a += eng::length(eng::cross(q - p, s - p)) / 2;
  }
  return a;
}

// The longest side of the triangles of a range.
float longest_side(const StaticWorldMesh& m, StaticWorldMesh::Range r) {
  float longest = 0;
  for (uint32_t k = r.first; k < r.first + r.count; k += 3)
    for (int e = 0; e < 3; ++e)
      longest = std::max(longest, eng::length(at(m.lit.v[m.lit.i[k + e]]) - at(m.lit.v[m.lit.i[k + (e + 1) % 3]])));
  return longest;
}

// A crowded yard: crates of every size, stacked, some turned, thin scenery slabs among them and
// land beyond, so that the grid the queries go through is crossed every way.
std::vector<StaticBox> crowded_yard() {
  std::mt19937 rng(20);
  auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<StaticBox> boxes;
  StaticBox floor;
  floor.centre = {0, -0.5f, 0};
  floor.half = {30, 0.5f, 30};
  floor.floor = true;
  boxes.push_back(floor);
  StaticBox land = floor;
  land.centre = {0, -0.6f, 0};
  land.half = {200, 0.5f, 200};
  land.scenery = true;
  boxes.push_back(land);
  for (int k = 0; k < 90; ++k) {
    StaticBox b;
    b.half = {in(0.3f, 2.5f), in(0.3f, 3.0f), in(0.3f, 2.5f)};
    const float base = k % 5 == 4 ? boxes.back().centre.y + boxes.back().half.y : 0;  // one in five stacked
    b.centre = k % 5 == 4 ? Vec3{boxes.back().centre.x + in(-0.5f, 0.5f), base + b.half.y,
                                 boxes.back().centre.z + in(-0.5f, 0.5f)}
                          : Vec3{in(-26, 26), b.half.y, in(-26, 26)};
    if (k % 3 == 0) b.rotation = Quat::axis_angle({0, 1, 0}, in(0, 3.1f));
    if (k % 11 == 0) b.rotation = Quat::axis_angle(eng::normalize(Vec3{1, 0, 1}), in(0.1f, 0.6f));
    if (k % 7 == 0) {
      b.scenery = true;
      b.half.z = 0.05f;  // a slab: a sign, a window
    }
    boxes.push_back(b);
  }
  return boxes;
}

// The occlusion and the sun asked of every box, as a reference: the slow way, every ray against
// every box, with nothing skipped.
float ray_box_slow(const StaticBox& b, Vec3 from, Vec3 dir, float reach) {
  const Quat inv = b.rotation.inverse();
  const Vec3 o = inv * (from - b.centre), d = inv * dir;
  float t0 = 0, t1 = reach;
  const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z}, hh[3] = {b.half.x, b.half.y, b.half.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dd[i]) < 1e-7f) {
      if (oo[i] < -hh[i] || oo[i] > hh[i]) return reach;
      continue;
    }
    float a = (-hh[i] - oo[i]) / dd[i], c = (hh[i] - oo[i]) / dd[i];
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return reach;
  }
  return t0;
}

float occlusion_slow(const std::vector<StaticBox>& boxes, Vec3 p, Vec3 n, int self) {
  const Vec3 t = eng::normalize(std::fabs(n.y) < 0.9f ? eng::cross(n, Vec3{0, 1, 0}) : eng::cross(n, Vec3{1, 0, 0}));
  const Vec3 s = eng::cross(t, n), from = p + n * 0.02f;
  float blocked = 0;
  for (int k = 0; k < 16; ++k) {
    const float r = std::sqrt((static_cast<float>(k) + 0.5f) / 16), a = 2.39996323f * static_cast<float>(k);
    const Vec3 dir = t * (r * std::cos(a)) + n * std::sqrt(1 - r * r) + s * (r * std::sin(a));
    float nearest = 3;
    for (size_t b = 0; b < boxes.size(); ++b)
      if (static_cast<int>(b) != self) nearest = std::min(nearest, ray_box_slow(boxes[b], from, dir, 3));
    blocked += 1 - nearest / 3;
  }
  return std::clamp(1 - 1.15f * blocked / 16, 0.3f, 1.0f);
}

bool lit_slow(const std::vector<StaticBox>& boxes, Vec3 sun, Vec3 p, Vec3 n, int self) {
  if (eng::dot(n, sun) <= 0) return false;
  const Vec3 from = p + n * 0.03f;
  for (size_t b = 0; b < boxes.size(); ++b)
    if (static_cast<int>(b) != self && !boxes[b].floor && (boxes[self].scenery || !boxes[b].scenery) &&
        ray_box_slow(boxes[b], from, sun, 1e6f) < 1e6f)
      return false;
  return true;
}

// The box whose face a vertex lies on (facing its normal), or -1 when none or more than one.
int face_of(const std::vector<StaticBox>& boxes, Vec3 p, Vec3 n) {
  int found = -1;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const StaticBox& b = boxes[k];
    const Vec3 o = b.rotation.inverse() * (p - b.centre), m = b.rotation.inverse() * n;
    const float h[3] = {b.half.x, b.half.y, b.half.z}, oo[3] = {o.x, o.y, o.z}, mm[3] = {m.x, m.y, m.z};
    bool on = std::fabs(mm[0]) > 0.99f || std::fabs(mm[1]) > 0.99f || std::fabs(mm[2]) > 0.99f;
    for (int a = 0; a < 3 && on; ++a)
      on = std::fabs(mm[a]) > 0.99f ? std::fabs(oo[a] - (mm[a] > 0 ? h[a] : -h[a])) < 1e-3f
                                    : std::fabs(oo[a]) <= h[a] + 1e-3f;
    if (!on) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(k);
  }
  return found;
}

// Every corner of the batch carries the occlusion and the sun the slow way gives at it: the
// quick queries skip only boxes that cannot be on a ray's way.
TEST(StaticWorld, TheBakedOcclusionAndSunAreThoseOfEveryRayAgainstEveryBox) {
  const std::vector<StaticBox> boxes = crowded_yard();
  const Vec3 sun = eng::normalize(Vec3{0.45f, 0.8f, 0.3f});
  const StaticWorldMesh m = build_static_world(boxes, {0, 1.7f, 0}, sun, false);
  int rayed = 0, sunned = 0, ambiguous = 0;
  for (const eng::desktop::LitVertex& v : m.lit.v) {
    const Vec3 p = at(v), n{v.n[0], v.n[1], v.n[2]};
    const int self = face_of(boxes, p, n);
    if (self < 0) {
      ++ambiguous;
      continue;
    }
    EXPECT_EQ(v.sun, lit_slow(boxes, sun, p, n, self) ? 1.0f : 0.0f)
        << "box " << self << " at " << p.x << " " << p.y << " " << p.z;
    ++sunned;
    if (boxes[self].scenery) continue;  // scenery's shade is no ray's
    const float slow = occlusion_slow(boxes, p, n, self);
    EXPECT_NEAR(v.c[3], std::lround(slow * 255), 1) << "box " << self << " at " << p.x << " " << p.y << " " << p.z;
    EXPECT_NEAR(eng::desktop::occlusion_at(boxes, p, n, self), slow, 1e-5f);
    rayed += slow < 0.99f;
  }
  // The yard is crowded enough that the queries are tried both ways, and few corners are shared.
  EXPECT_GT(rayed, 500);
  EXPECT_GT(sunned, 2000);
  EXPECT_LT(ambiguous, sunned / 50);
}

TEST(StaticWorld, OcclusionDarkensWhereBoxesCloseInAndNotInTheOpen) {
  const Yard y;
  const Vec3 up{0, 1, 0};
  struct Case {
    const char* where;
    Vec3 p, n;
    int self;
    float lo, hi;
  };
  for (const Case& c : {Case{"open floor", {12, 0, 12}, up, 0, 0.95f, 1.0f},
                        Case{"floor at the crate's foot", {1.05f, 0, 0}, up, 0, 0.3f, 0.85f},
                        Case{"the crate's top", {0, 2, 0}, up, 1, 0.95f, 1.0f},
                        Case{"the crate's side at its foot", {1, 0.05f, 0}, {1, 0, 0}, 1, 0.3f, 0.85f}}) {
    const float ao = eng::desktop::occlusion_at(y.boxes, c.p, c.n, c.self);
    EXPECT_GE(ao, c.lo) << c.where;
    EXPECT_LE(ao, c.hi) << c.where;
  }
}

TEST(StaticWorld, TheSunIsBakedAtTheCornersAndTheCratesShadowFallsAwayFromIt) {
  const Yard y;
  const StaticWorldMesh m = build_static_world(y.boxes, y.eye, y.sun, false);
  EXPECT_TRUE(m.eye_in_sun);
  // A metre beyond the crate, away from the sun: the ray towards the sun passes through the
  // crate's top. Across from it, towards the sun: lit.
  const Vec3 shade{-2, 0, 0}, light{8, 0, 8};
  int shaded_near = 0, lit_far = 0;
  for (const auto& v : m.lit.v) {
    if (std::fabs(v.n[1] - 1) > 1e-3f || std::fabs(v.p[1]) > 1e-3f) continue;  // the floor's top
    if (eng::length(at(v) - shade) < 0.05f && v.sun == 0) ++shaded_near;
    if (eng::length(at(v) - light) < 3) {
      EXPECT_EQ(v.sun, 1);
      ++lit_far;
    }
  }
  EXPECT_GT(shaded_near, 0);
  EXPECT_GT(lit_far, 0);
  // Faces turned from the sun are never in it.
  for (const auto& v : m.lit.v)
    if (v.n[0] * y.sun.x + v.n[1] * y.sun.y + v.n[2] * y.sun.z <= 0) {
      EXPECT_EQ(v.sun, 0);
    }
}

TEST(StaticWorld, CellsAShadowsEdgeCrossesAreCutFineAndEveryFaceIsCoveredOnce) {
  const Yard y;
  const StaticWorldMesh whole = build_static_world(y.boxes, y.eye, y.sun, true);
  const StaticWorldMesh cut = build_static_world(y.boxes, y.eye, y.sun, true, 0.3f);
  for (const StaticWorldMesh* m : {&whole, &cut}) {
    // The ranges follow each other and hold every index.
    const StaticWorldMesh::Range order[] = {m->walls_baked, m->walls_edged,  m->tops_baked,
                                            m->tops_edged,  m->floors_baked, m->floors_edged};
    uint32_t next = 0;
    for (const auto& r : order) {
      EXPECT_EQ(r.first, next);
      next += r.count;
    }
    EXPECT_EQ(next, m->lit.i.size());
    // The floor's whole top, the crate's four sides and its top (its bottom stands on the floor).
    EXPECT_NEAR(area(*m, m->floors_baked) + area(*m, m->floors_edged), 1600, 0.5f);
    EXPECT_NEAR(area(*m, m->walls_baked) + area(*m, m->walls_edged), 16, 0.01f);
    EXPECT_NEAR(area(*m, m->tops_baked) + area(*m, m->tops_edged), 4, 0.01f);
  }
  ASSERT_GT(whole.floors_edged.count, 0u);
  EXPECT_GT(longest_side(whole, whole.floors_edged), 1.0f);
  // Within 12 units of the eye the edged cells are no larger than the finest size (a cell's
  // diagonal is its longest side).
  EXPECT_LE(longest_side(cut, cut.floors_edged), 0.3f * std::sqrt(2.0f) + 1e-3f);
  EXPECT_GT(cut.floors_edged.count, whole.floors_edged.count);
}

// Every vertex of cells left whole is there once (a floor's cells share their corners), and
// each part of the surroundings draws from one run of vertices of its own: a software renderer
// shades every vertex between the least and the greatest index a draw names.
TEST(StaticWorld, EachVertexIsThereOnceAndEachPartDrawsFromItsOwnRun) {
  Yard y;
  for (int k = 0; k < 12; ++k) {
    StaticBox house;
    const float a = static_cast<float>(k) * 0.52f;
    house.centre = {std::sin(a) * (60 + 10 * static_cast<float>(k)), 6,
                    std::cos(a) * (60 + 10 * static_cast<float>(k))};
    house.half = {5, 6, 4};
    house.scenery = true;
    y.boxes.push_back(house);
  }
  StaticBox land;
  land.centre = {0, -0.5f, 100};
  land.half = {200, 0.5f, 60};
  land.floor = land.scenery = true;
  y.boxes.push_back(land);
  const StaticWorldMesh m = build_static_world(y.boxes, y.eye, y.sun, true);
  for (size_t a = 0; a < m.lit.v.size(); ++a)
    for (size_t b = a + 1; b < m.lit.v.size(); ++b)
      ASSERT_NE(std::memcmp(&m.lit.v[a], &m.lit.v[b], sizeof m.lit.v[a]), 0) << "vertices " << a << " and " << b;
  std::vector<StaticWorldMesh::Range> parts{m.near_scenery, m.land};
  parts.insert(parts.end(), std::begin(m.scenery), std::end(m.scenery));
  size_t drawn = 0;
  for (const auto& r : parts) {
    if (!r.count) continue;
    std::set<uint32_t> used(m.lit.i.begin() + r.first, m.lit.i.begin() + r.first + r.count);
    EXPECT_EQ(*used.rbegin() - *used.begin() + 1, used.size()) << "a run with gaps";
    drawn += r.count;
  }
  EXPECT_GT(drawn, 12u * 5 * 6) << "every house's five faces";
}

// The scenery drawn is what the view looks into, judged by where each piece reaches: a long
// road beside the view whose middle stands far off to the side still shows where it crosses the
// view, a house behind the eye is not handed to the renderer, and the land always is.
TEST(StaticWorld, TheSceneryDrawnIsWhatTheViewReaches) {
  Yard y;
  y.eye = {0, 2, 0};
  auto scenery = [&](Vec3 centre, Vec3 half, bool floor = false) {
    StaticBox b;
    b.centre = centre;
    b.half = half;
    b.scenery = true;
    b.floor = floor;
    y.boxes.push_back(b);
  };
  scenery({-150, 0.1f, 60}, {150, 0.1f, 4});  // the road: from far to the left to straight ahead
  scenery({0, 6, 100}, {5, 6, 4});            // a house ahead
  scenery({0, 6, -100}, {5, 6, 4});           // a house behind
  scenery({0, -0.5f, 300}, {400, 0.5f, 200}, true);
  const StaticWorldMesh m = build_static_world(y.boxes, y.eye, y.sun, false);
  const eng::desktop::M4 looking_ahead =
      eng::desktop::perspective(60, 16.0f / 9, 0.1f, 700) * eng::desktop::view_of(y.eye, Quat{});
  // Which of the scenery's vertices the draws name, by where they stand.
  bool road = false, ahead = false, behind = false, land = false;
  for (const StaticWorldMesh::Range& r : eng::desktop::scenery_draws(m, looking_ahead))
    for (uint32_t k = r.first; k < r.first + r.count; ++k) {
      const Vec3 p = at(m.lit.v[m.lit.i[k]]);
      road |= std::fabs(p.z - 60) <= 4 && p.y > 0.1f;
      ahead |= p.z > 95 && p.z < 105 && p.y > 1;
      behind |= p.z < -95;
      land |= p.y > -0.01f && p.y < 0.01f && p.z > 100;
    }
  EXPECT_TRUE(road);
  EXPECT_TRUE(ahead);
  EXPECT_FALSE(behind);
  EXPECT_TRUE(land);
}

}  // namespace
