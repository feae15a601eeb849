// The twenty levels' surroundings as the game loads them: every level stands in a place that
// reaches the horizon in every direction, with something rising over the horizon wherever the
// player turns; the place keeps out of the play (nothing of it between the player's eye and
// anyone in the field, nor between an enemy's muzzle and the player); every building of the
// play area has its openings; and the level names a theme the look lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Exports.h"
#include "actors/Patrol_AI.h"
#include "level/EnemySlots.h"
#include "level/LevelFixture.h"
#include "level/LevelThemes.h"
#include "platform/core/Camera.h"
#include "platform/fx/Paint.h"
#include "platform/fx/Scenery.h"
#include "platform/physics/Physics.h"
#include "support/LiveScene.h"

using namespace testing_support;

namespace {

constexpr float kDeg = 3.14159265f / 180;

// A Scenery's box in the world.
struct Piece {
  eng::Vec3 centre, half;
  eng::Quat rotation;
  float top() const {  // the highest of its corners
    float t = -1e9f;
    for (int c = 0; c < 8; ++c)
      t = std::max(t, (centre + rotation * eng::Vec3{c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y,
                                                     c & 4 ? half.z : -half.z})
                          .y);
    return t;
  }
};

std::vector<Piece> pieces_of(const eng::Scenery& s) {
  std::vector<Piece> out;
  const eng::Object& o = s.object();
  const std::vector<float>& numbers = s.numbers();
  for (size_t k = 0; k < s.count(); ++k) {
    const float* v = &numbers[k * eng::Scenery::kStride];
    out.push_back({o.position() + o.rotation() * eng::Vec3{v[0], v[1], v[2]}, eng::Vec3{v[3], v[4], v[5]} * 0.5f,
                   o.rotation() * eng::Quat::euler({v[7], v[6], 0})});
  }
  return out;
}

// Where a segment first enters a box, as a fraction of it; > 1 when it misses.
float enters(const Piece& p, eng::Vec3 a, eng::Vec3 b) {
  const eng::Quat inv = p.rotation.inverse();
  const eng::Vec3 o = inv * (a - p.centre), d = inv * (b - a);
  const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z}, hh[3] = {p.half.x, p.half.y, p.half.z};
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dd[i]) < 1e-7f) {
      if (oo[i] < -hh[i] || oo[i] > hh[i]) return 2;
      continue;
    }
    float lo = (-hh[i] - oo[i]) / dd[i], hi = (hh[i] - oo[i]) / dd[i];
    if (lo > hi) std::swap(lo, hi);
    t0 = std::max(t0, lo);
    t1 = std::min(t1, hi);
    if (t0 > t1) return 2;
  }
  return t0;
}

class Surroundings : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_.launch_level(level()));
    scene_.frame();
    group_ = scene_.at("Levels/Level" + std::to_string(level()));
    ASSERT_NE(group_, nullptr);
    eng::Object* s = scene_.at("Levels/Level" + std::to_string(level()) + "/Surroundings");
    ASSERT_NE(s, nullptr);
    scenery_ = s->get<eng::Scenery>();
    ASSERT_NE(scenery_, nullptr);
    pieces_ = pieces_of(*scenery_);
    eng::Camera* cam = eng::Camera::main_camera(scene_.engine());
    ASSERT_NE(cam, nullptr);
    eye_ = cam->object().position();
  }
  int level() const { return GetParam(); }

  LiveScene scene_;
  eng::Object* group_ = nullptr;
  const eng::Scenery* scenery_ = nullptr;
  std::vector<Piece> pieces_;
  eng::Vec3 eye_;
};

// Turning round on the spot, every 15 degrees of bearing: the land goes on under the view to
// the haze (no edge of the world within 400 m), and something beyond the play area rises at
// least 1.5 degrees over the horizon.
TEST_P(Surroundings, EveryDirectionFromTheSpawnShowsLandAndStructureOverTheHorizon) {
  for (int k = 0; k < 24; ++k) {
    const float a = static_cast<float>(k) * 15 * kDeg;
    const eng::Vec3 dir{std::sin(a), 0, std::cos(a)};
    // The land: a point of ground 400 m out lies on the top of a box.
    const eng::Vec3 far = eye_ + dir * 400;
    bool land = false;
    for (const Piece& p : pieces_)
      if (enters(p, {far.x, 5, far.z}, {far.x, -5, far.z}) <= 1 && p.top() > -2) land = true;
    EXPECT_TRUE(land) << "level " << level() << ": no land 400 m out at bearing " << k * 15;
    // The skyline: a ray climbing 1.5 degrees over the horizon meets a piece.
    const float rise = std::tan(1.5f * kDeg);
    bool skyline = false;
    for (const Piece& p : pieces_) {
      const eng::Vec3 to = eye_ + eng::Vec3{dir.x, rise, dir.z} * 900;
      if (enters(p, eye_, to) <= 1) {
        skyline = true;
        break;
      }
    }
    EXPECT_TRUE(skyline) << "level " << level() << ": nothing over the horizon at bearing " << k * 15;
  }
}

// Nothing of the place comes between the eye and the head or body of anyone on their walks,
// nor between an enemy's gun and the player: the surroundings have no collider, so a figure
// hidden behind one would be a figure the player cannot see yet can be shot by.
TEST_P(Surroundings, TheSurroundingsKeepOutOfEverySightAndFireLine) {
  std::vector<eng::ObjectRef> nodes;
  group_->active_nodes(nodes);
  int lines = 0;
  for (eng::ObjectRef r : nodes) {
    const eng::Object* o = r.get();
    // An enemy where it stands and shoots (on its way it may pass behind a house, and a wave's
    // enemy waits behind one), a civilian all round its walk.
    std::vector<eng::ObjectRef> path;
    if (auto* w = o->get<Patrol_AI>(); w && w->path) {
      if (w->path->waypoints.size() > static_cast<size_t>(Patrol_AI::kFiringNode))
        path = {w->path->waypoints[Patrol_AI::kFiringNode]};
    } else if (auto* c = o->get<Civilian_AI>(); c && c->path) {
      path = c->path->waypoints;
    } else {
      continue;
    }
    for (eng::ObjectRef n : path)
      for (float h : {0.9f, 1.65f}) {
        const eng::Vec3 target = n->position() + eng::Vec3{0, h, 0};
        ++lines;
        for (size_t k = 0; k < pieces_.size(); ++k) {
          const Piece& p = pieces_[k];
          if (p.top() < 0.1f) continue;  // flat on the ground: marks, patches, the land itself
          EXPECT_GT(enters(p, eye_, target), 1)
              << "level " << level() << ": scenery box " << k << " stands between the eye and " << o->name();
        }
      }
  }
  EXPECT_GT(lines, 0);
}

// The level's props: the solid pieces under "Props" (fixed boxes with colliders the mesh
// ignores) and, with them, every drawn piece standing on the ground.
std::vector<Piece> solid_props(const eng::Object& group) {
  std::vector<Piece> out;
  const eng::Object* props = nullptr;
  for (eng::ObjectRef c : group.children())
    if (c.get() && c->name() == "Props") props = c.get();
  if (!props) return out;
  for (eng::ObjectRef c : props->children())
    if (auto* b = c->get<eng::BoxCollider>())
      out.push_back({c->position() + c->rotation() * b->center, b->size * 0.5f, c->rotation()});
  return out;
}

// Every walk of the level as straight legs, each sampled every half metre: an enemy's from his
// start to his post, a civilian's all round.
std::vector<eng::Vec3> walked_points(const eng::Object& group) {
  std::vector<eng::ObjectRef> nodes;
  group.active_nodes(nodes);
  std::vector<eng::Vec3> out;
  for (eng::ObjectRef r : nodes) {
    std::vector<eng::ObjectRef> path;
    bool round = false;
    if (auto* w = r->get<Patrol_AI>(); w && w->path) path = w->path->waypoints;
    else if (auto* c = r->get<Civilian_AI>(); c && c->path) path = c->path->waypoints, round = true;
    const size_t legs = path.empty() ? 0 : round ? path.size() : path.size() - 1;
    for (size_t k = 0; k < legs; ++k) {
      const eng::Vec3 a = path[k]->position(), b = path[(k + 1) % path.size()]->position();
      const int steps = std::max(1, static_cast<int>(length(b - a) / 0.5f));
      for (int i = 0; i <= steps; ++i) out.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
    }
  }
  return out;
}

// Props stand on the level's own ground, with a collider for each piece a shot could meet.
TEST_P(Surroundings, PropsStandOnTheLevelsGroundAndAreSolid) {
  const std::vector<Piece> props = solid_props(*group_);
  EXPECT_GE(props.size(), 25u) << "level " << level() << ": a bare level";
  const eng::Object* ground = scene_.at("Levels/Level" + std::to_string(level()) + "/Ground");
  ASSERT_NE(ground, nullptr);
  const auto* g = ground->get<eng::BoxCollider>();
  ASSERT_NE(g, nullptr);
  const eng::Quat to_ground = ground->rotation().inverse();
  for (const Piece& p : props) {
    EXPECT_LT(std::fabs(p.centre.y - p.half.y), 3.5f) << "level " << level() << ": a prop in the air";
    for (int c = 0; c < 8; ++c) {
      const eng::Vec3 corner =
          p.centre + p.rotation * eng::Vec3{c & 1 ? p.half.x : -p.half.x, 0, c & 4 ? p.half.z : -p.half.z};
      const eng::Vec3 q = to_ground * (corner - ground->position());
      EXPECT_TRUE(std::fabs(q.x) < g->size.x / 2 && std::fabs(q.z) < g->size.z / 2)
          << "level " << level() << ": a prop at (" << p.centre.x << ", " << p.centre.z << ") off the ground";
    }
  }
}

// No prop changes who can be seen or shot: every line from the eye to the head or body of
// anyone anywhere on his walk, and from an enemy's gun there to the player, that the level's
// boxes leave open, no prop and nothing drawn closes; and no solid prop stands on a walk.
TEST_P(Surroundings, PropsLeaveEveryOpenSightAndFireLineOpen) {
  const std::vector<Piece> props = solid_props(*group_);
  std::vector<Piece> things = props;
  for (const Piece& p : pieces_)
    if (p.top() >= 0.1f) things.push_back(p);
  std::vector<eng::OrientedBox> level_boxes;  // the level's own: the mesh is built on them, props left out
  eng::static_boxes(scene_.engine(), level_boxes);
  std::vector<Piece> shut;
  for (const eng::OrientedBox& b : level_boxes)
    shut.push_back({b.center, b.half_extents + eng::Vec3{0.15f, 0.15f, 0.15f}, b.rotation});
  auto open = [&](eng::Vec3 a, eng::Vec3 b) {
    return std::none_of(shut.begin(), shut.end(), [&](const Piece& p) { return enters(p, a, b) <= 1; });
  };
  const eng::Vec3 node = eye_ - eng::Vec3{0, 0.7f, 0};
  int lines = 0;
  const std::vector<eng::Vec3> walked = walked_points(*group_);
  ASSERT_FALSE(walked.empty());
  for (const eng::Vec3& at : walked) {
    for (const Piece& p : props) {
      const eng::Vec3 q = p.rotation.inverse() * (at - p.centre);
      EXPECT_FALSE(std::fabs(q.x) < p.half.x + 0.5f && std::fabs(q.z) < p.half.z + 0.5f)
          << "level " << level() << ": a prop at (" << p.centre.x << ", " << p.centre.z << ") on a walk";
    }
    const eng::Vec3 ends[3][2] = {
        {eye_, at + eng::Vec3{0, 0.85f, 0}}, {eye_, at + eng::Vec3{0, 1.65f, 0}}, {at + eng::Vec3{0, 1.3f, 0}, node}};
    for (const auto& [a, b] : ends) {
      if (!open(a, b)) continue;
      ++lines;
      for (const Piece& p : things)
        if (enters(p, a, b) <= 1) {
          ADD_FAILURE() << "level " << level() << ": a prop at (" << p.centre.x << ", " << p.centre.z
                        << ") shuts the line from (" << a.x << ", " << a.y << ", " << a.z << ") to (" << b.x << ", "
                        << b.y << ", " << b.z << ")";
          return;
        }
    }
  }
  EXPECT_GT(lines, 100);
}

// Every building of the play area (a static box at least storey-high and a room deep) has
// windows or a door: a thin piece of the scenery flat on one of its faces.
TEST_P(Surroundings, EveryBuildingHasOpenings) {
  std::vector<eng::OrientedBox> boxes;
  eng::static_boxes(scene_.engine(), boxes);
  int buildings = 0;
  for (const eng::OrientedBox& b : boxes) {
    const eng::Vec3 h = b.half_extents;
    if (h.y * 2 < 3.4f || h.x * 2 < 4 || h.z * 2 < 4 || b.center.y - h.y > 0.1f || h.x > 60) continue;
    ++buildings;
    int openings = 0;
    for (const Piece& p : pieces_) {
      // In the building's own axes: the piece's centre just outside one face, within its span.
      const eng::Vec3 q = b.rotation.inverse() * (p.centre - b.center);
      const bool on_x = std::fabs(std::fabs(q.x) - h.x) < 0.2f && std::fabs(q.z) < h.z && std::fabs(q.y) < h.y;
      const bool on_z = std::fabs(std::fabs(q.z) - h.z) < 0.2f && std::fabs(q.x) < h.x && std::fabs(q.y) < h.y;
      if ((on_x || on_z) && std::min({p.half.x, p.half.y, p.half.z}) < 0.1f) ++openings;
    }
    EXPECT_GE(openings, 2) << "level " << level() << ": a building at (" << b.center.x << ", " << b.center.z << "), "
                           << 2 * h.x << " x " << 2 * h.y << " x " << 2 * h.z << ", has no windows or door";
  }
  EXPECT_GT(buildings, 0) << "level " << level();
}

// The level names the theme of its place, which the level table gives it and the look lights.
TEST_P(Surroundings, TheLevelIsSetInItsThemesPlace) {
  EXPECT_EQ(scenery_->theme, themes::of_level(level()).name);
  EXPECT_NE(game::exports().look.scene.theme(scenery_->theme), nullptr) << scenery_->theme;
}

INSTANTIATE_TEST_SUITE_P(Levels, Surroundings, ::testing::Range(1, slots::kLevels + 1));

}  // namespace
