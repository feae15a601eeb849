// The level's fixed batch: ambient occlusion baked from the boxes around a point, the sun baked at
// the cells' corners, the cells a shadow's edge crosses cut finer for the renderer that reads no
// shadow map, and every face covered once whatever the cutting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
