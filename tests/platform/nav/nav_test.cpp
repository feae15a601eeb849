// Navigation: the mesh built from static level geometry, path queries on it, and agents
// walking their paths in the navigation phase of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Describe.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "support/Harness.h"

// Counts heap allocations while `g_counting` is set: agents must walk without allocating.
namespace {
bool g_counting = false;
long g_allocations = 0;
void* take(std::size_t n) {
  if (g_counting) ++g_allocations;
  return std::malloc(n ? n : 1);
}
// Out of line, so the compiler does not pair the frees below with the replaced news.
[[gnu::noinline]] void give_back(void* p) { std::free(p); }
}  // namespace
void* operator new(std::size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { give_back(p); }
void operator delete(void* p, std::size_t) noexcept { give_back(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give_back(p); }

namespace {

using eng::NavMeshAgent;
using eng::ObjectRef;
using eng::Quat;
using eng::Vec3;

constexpr float kDt = 1.0f / 60.0f;
const Vec3 kStart{-5, 0, 0};
const Vec3 kGoal{5, 0, 0};

float path_length(const std::vector<Vec3>& p) {
  float l = 0;
  for (size_t i = 1; i < p.size(); ++i) l += eng::distance(p[i - 1], p[i]);
  return l;
}
float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
float yaw_degrees(const eng::Object& o) {
  Vec3 f = o.forward();
  return eng::rad2deg(std::atan2(f.x, f.z));
}

class NavTest : public ::testing::Test {
 protected:
  // The engine's navigation world; a test may replace it with a fresh one.
  eng::NavigationWorld& nav() { return *e.system<eng::NavigationWorld>(); }
  eng::NavigationWorld& fresh_world(eng::NavBuildSettings s = {}) {
    auto& w = e.add_system<eng::NavigationWorld>(s);
    w.set_geometry_source(eng::static_boxes);
    return w;
  }

  // Helpers build in `in_`, so a test may run a second engine.
  template <class C = eng::BoxCollider>
  C& collider(const std::string& name, Vec3 pos, Quat rot = {}) {
    ObjectRef o = in_->create_object(name);
    o->set_position(pos);
    o->set_rotation(rot);
    auto& c = o->add<C>();
    c.is_static = true;
    return c;
  }
  ObjectRef box(const std::string& name, Vec3 pos, Vec3 size, Quat rot = {}) {
    auto& c = collider(name, pos, rot);
    c.size = size;
    return c.object_ref();
  }
  // A 40 x 40 floor whose top is y = 0.
  void floor() { box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
  // Across the straight way from kStart to kGoal; the way round passes its ends at z = +-10.
  void wall() { box("Wall", {0, 1.5f, 0}, {1, 3, 20}); }
  // A 6 x 6 platform whose top (y = 2) is a step too high to climb onto.
  void platform() { box("Platform", {8, 1, 0}, {6, 2, 6}); }
  // A ramp from the floor up to the platform's edge at x = 5, tilted `degrees`.
  void ramp(float degrees) {
    const float a = eng::deg2rad(degrees), thick = 0.2f;
    const float len = 2 / std::sin(a) + 1;  // the extra metre runs into the floor
    const Vec3 along{std::cos(a), std::sin(a), 0}, normal{-std::sin(a), std::cos(a), 0};
    const Vec3 top_middle = Vec3{5, 2, 0} - along * (len / 2);
    box("Ramp", top_middle - normal * (thick / 2), {len, thick, 4}, Quat::axis_angle({0, 0, 1}, a));
  }

  NavMeshAgent& agent(Vec3 at) {
    ObjectRef o = in_->create_object("Agent");
    o->set_position(at);
    return o->add<NavMeshAgent>();
  }
  // Frames until the agent has no path left; -1 if it still walks after `max_frames`.
  int walk(NavMeshAgent& a, int max_frames = 2000) {
    for (int i = 1; i <= max_frames; ++i) {
      e.frame();
      if (!a.has_path()) return i;
    }
    return -1;
  }

  eng::Engine e;
  eng::Engine* in_ = &e;

 private:
  const bool made_ = (fresh_world(), true);
};

// --- The mesh ---------------------------------------------------------------------------

// A scene built again (a restart) reuses the mesh of the same geometry: the same walk to the
// bit. Any change of the geometry in between, however small, gets a mesh of its own.
TEST_F(NavTest, SameGeometryAgainWalksTheSameWayAndAnyChangeIsMeshedAnew) {
  auto walk_round = [&](eng::NavigationWorld& world, float wall_x) {
    e.end_scene();
    floor();
    ObjectRef w = box("Wall", {wall_x, 1.5f, 0}, {1, 3, 20});
    EXPECT_TRUE(world.rebuild());
    w->set_active(false);  // a mesh once built stays as built
    NavMeshAgent& a = agent(kStart);
    EXPECT_TRUE(a.set_destination(kGoal));
    std::vector<Vec3> seen;
    for (int i = 0; i < 2000 && a.has_path(); ++i) {
      e.frame();
      seen.push_back(a.object().position());
    }
    return seen;
  };
  auto same = [](const std::vector<Vec3>& x, const std::vector<Vec3>& y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(),
                                              [](Vec3 p, Vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; });
  };
  const std::vector<Vec3> first = walk_round(nav(), 0);
  ASSERT_GT(first.size(), 100u);
  EXPECT_TRUE(same(walk_round(nav(), 0), first));
  const std::vector<Vec3> moved = walk_round(nav(), 0.5f);
  EXPECT_FALSE(same(moved, first));
  EXPECT_TRUE(same(walk_round(nav(), 0), first));
  eng::NavigationWorld& fresh = fresh_world();  // nothing kept: built from scratch
  EXPECT_TRUE(same(walk_round(fresh, 0.5f), moved));
  EXPECT_TRUE(same(walk_round(fresh, 0), first));
}

TEST_F(NavTest, MeshComesFromStaticSolidCollidersOnActiveObjects) {
  enum class Shape { Box, Sphere, Capsule };
  struct Case {
    const char* name;
    Shape shape;
    bool is_static, is_trigger, active, enabled, mesh;
    bool walked_round = true;
  };
  const Case cases[] = {
      {"static box", Shape::Box, true, false, true, true, true},
      {"static sphere, as its box", Shape::Sphere, true, false, true, true, true},
      {"static capsule, as its box", Shape::Capsule, true, false, true, true, true},
      {"moving box", Shape::Box, false, false, true, true, false},
      {"trigger", Shape::Box, true, true, true, true, false},
      {"inactive object", Shape::Box, true, false, false, true, false},
      {"disabled collider", Shape::Box, true, false, true, false, false},
      {"static prop the mesh ignores", Shape::Box, true, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.end_scene();
    // Every shape's top is y = 0 over at least 10 x 10.
    eng::Collider* col = nullptr;
    if (c.shape == Shape::Box) {
      col = &collider("Ground", {0, -0.5f, 0});
      static_cast<eng::BoxCollider*>(col)->size = {10, 1, 10};
    } else if (c.shape == Shape::Sphere) {
      col = &collider<eng::SphereCollider>("Ground", {0, -5, 0});
      static_cast<eng::SphereCollider*>(col)->radius = 5;
    } else {
      col = &collider<eng::CapsuleCollider>("Ground", {0, -1, 0});
      auto* k = static_cast<eng::CapsuleCollider*>(col);
      k->radius = 5;
      k->height = 2;  // shorter than its caps: the box is as tall as it is wide
      col->center = {0, -4, 0};
    }
    col->is_static = c.is_static;
    col->is_trigger = c.is_trigger;
    col->walked_round = c.walked_round;
    col->enabled = c.enabled;
    col->object().set_active(c.active);

    EXPECT_EQ(nav().rebuild(), c.mesh);
    EXPECT_EQ(nav().has_mesh(), c.mesh);
    Vec3 p;
    ASSERT_EQ(nav().nearest_point({1, 3, 2}, p), c.mesh);
    if (c.mesh) {
      EXPECT_NEAR(p.x, 1, 1e-3);
      EXPECT_NEAR(p.y, 0, 0.01);  // a floor at a round height is met exactly
      EXPECT_NEAR(p.z, 2, 1e-3);
      EXPECT_GT(nav().polygon_count(), 0);
    }
  }
}

TEST_F(NavTest, RotatedBoxesAreMeshedInTheirWorldPose) {
  // A 20 x 20 floor turned 45 degrees: a diamond reaching 14 units along the axes.
  box("Floor", {0, -0.5f, 0}, {20, 1, 20}, Quat::axis_angle({0, 1, 0}, eng::deg2rad(45)));
  ASSERT_TRUE(nav().rebuild());
  struct Case {
    Vec3 p;
    bool on_mesh;
  };
  const Case cases[] = {
      {{12, 0, 0}, true}, {{0, 0, -12}, true}, {{6, 0, 6}, true}, {{9, 0, 9}, false}, {{-9, 0, 9}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.z);
    Vec3 out;
    EXPECT_EQ(nav().nearest_point(c.p, out, 0.3f), c.on_mesh);
  }
}

TEST_F(NavTest, PathsGoAroundObstaclesAndOnlyUpGentleSlopes) {
  struct Case {
    const char* name;
    std::function<void()> build;
    Vec3 to;
    bool reachable;
    float min_length, max_length;
  };
  const Case cases[] = {
      {"open floor: straight", [] {}, kGoal, true, 9.9f, 10.1f},
      // Round one end of the wall: at least the two legs to the end and back.
      {"wall in the way", [this] { wall(); }, kGoal, true, 2 * std::hypot(5.f, 10.f), 26},
      {"platform too high to step on", [this] { platform(); }, {8, 2, 0}, false, 0, 0},
      {"20 degree ramp up to it", [this] { platform(), ramp(20); }, {8, 2, 0}, true, 13, 16},
      {"60 degree ramp: too steep", [this] { platform(), ramp(60); }, {8, 2, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.end_scene();
    floor();
    c.build();
    ASSERT_TRUE(nav().rebuild());
    std::vector<Vec3> path = nav().find_path(kStart, c.to);
    ASSERT_EQ(!path.empty(), c.reachable);
    if (!c.reachable) continue;
    EXPECT_LT(flat_distance(path.front(), kStart), 0.05f);
    EXPECT_LT(eng::distance(path.back(), c.to), 0.2f);
    EXPECT_GE(path_length(path), c.min_length);
    EXPECT_LE(path_length(path), c.max_length);
    // No leg passes through the wall: where a leg crosses x = 0 it is past the wall's end.
    for (size_t i = 1; i < path.size(); ++i) {
      Vec3 a = path[i - 1], b = path[i];
      if ((a.x < 0) == (b.x < 0) || !e.find_path("Wall")) continue;
      float z = a.z + (b.z - a.z) * (-a.x) / (b.x - a.x);
      EXPECT_GT(std::fabs(z), 10.3f);
    }
  }
}

// --- Walking ----------------------------------------------------------------------------

TEST_F(NavTest, AgentWalksRoundTheWallAtItsSpeedAndStopsWhereAsked) {
  struct Case {
    float stopping_distance;
  };
  for (Case c : {Case{0}, Case{2}}) {
    SCOPED_TRACE(c.stopping_distance);
    e.end_scene();
    floor();
    wall();
    ASSERT_TRUE(nav().rebuild());
    const float length = path_length(nav().find_path(kStart, kGoal));
    NavMeshAgent& a = agent(kStart);
    a.speed = 3.5f;
    a.stopping_distance = c.stopping_distance;
    ASSERT_TRUE(a.set_destination(kGoal));
    EXPECT_FALSE(a.path_pending());
    EXPECT_NEAR(a.remaining_distance(), length, 0.1f);

    float last = a.remaining_distance();
    bool was_close = false;
    int frames = 0;
    for (; frames < 2000 && a.remaining_distance() > c.stopping_distance + 1e-3f; ++frames) {
      e.frame();
      Vec3 p = a.object().position();
      ASSERT_FALSE(std::fabs(p.x) < 0.5f + 0.3f && std::fabs(p.z) < 10) << "inside the wall at frame " << frames;
      EXPECT_NEAR(p.y, 0, 0.01f);
      EXPECT_LE(a.remaining_distance(), last + 1e-4f);
      last = a.remaining_distance();
      was_close |= last > 0 && last < 0.5f;
    }
    const float walked = length - c.stopping_distance;
    EXPECT_NEAR(frames, walked / (3.5f * kDt), 2);
    for (int i = 0; i < 30; ++i) e.frame();  // and stays
    if (c.stopping_distance == 0) {
      EXPECT_TRUE(was_close);
      EXPECT_EQ(a.remaining_distance(), 0);
      EXPECT_FALSE(a.has_path());
      EXPECT_LT(flat_distance(a.object().position(), kGoal), 0.05f);
    } else {
      EXPECT_NEAR(a.remaining_distance(), c.stopping_distance, 0.01f);
      EXPECT_NEAR(flat_distance(a.object().position(), kGoal), c.stopping_distance, 0.05f);
    }
  }
}

TEST_F(NavTest, StepsAreSpeedTimesGameTime) {
  floor();
  ASSERT_TRUE(nav().rebuild());
  NavMeshAgent& a = agent({-15, 0, 0});
  ASSERT_TRUE(a.set_destination({15, 0, 0}));
  e.frame();  // stands on the mesh
  struct Case {
    float time_scale, speed, step;
  };
  const Case cases[] = {{1, 2, 2 * kDt}, {1, 5, 5 * kDt}, {0.5f, 4, 2 * kDt}, {0, 4, 0}, {1, 4, 4 * kDt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.time_scale << " speed " << c.speed);
    e.set_time_scale(c.time_scale);
    a.speed = c.speed;
    for (int i = 0; i < 10; ++i) {
      const Vec3 before = a.object().position();
      const float left = a.remaining_distance();
      e.frame();
      EXPECT_NEAR(a.object().position().x - before.x, c.step, 1e-4f);
      EXPECT_NEAR(left - a.remaining_distance(), c.step, 1e-4f);
    }
  }
}

TEST_F(NavTest, TurnsAboutYTowardsItsWayAtItsAngularSpeed) {
  floor();
  ASSERT_TRUE(nav().rebuild());
  struct Case {
    bool update_rotation;
    float angular_speed;
    int frames;
    float yaw;  // kStart to kGoal is along +x: yaw 90
  };
  const Case cases[] = {
      {true, 360, 1, 6}, {true, 360, 10, 60}, {true, 360, 20, 90}, {true, 36000, 1, 90}, {false, 360, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.update_rotation << " " << c.angular_speed << " " << c.frames);
    e.end_scene();
    floor();
    ASSERT_TRUE(nav().rebuild());
    NavMeshAgent& a = agent(kStart);
    a.update_rotation = c.update_rotation;
    a.angular_speed = c.angular_speed;
    ASSERT_TRUE(a.set_destination(kGoal));
    for (int i = 0; i < c.frames; ++i) e.frame();
    EXPECT_NEAR(yaw_degrees(a.object()), c.yaw, 0.01f);
    Vec3 up = a.object().up();
    EXPECT_NEAR(up.y, 1, 1e-5f);
  }
}

TEST_F(NavTest, DestinationsOffTheMeshGoToTheNearestReachablePoint) {
  struct Case {
    const char* name;
    Vec3 target;
    bool accepted;
    // Where the agent ends: within `tolerance` of `end` (flat), or where it started.
    Vec3 end;
    float tolerance;
  };
  const Case cases[] = {
      {"past the floor's edge", {30, 0, 0}, true, {19.6f, 0, 0}, 0.3f},
      {"high above the floor", {0, 8, 3}, true, {0, 0, 3}, 0.05f},
      {"under the floor", {3, -6, 0}, true, {3, 0, 0}, 0.05f},
      // The crate is 2 x 2 at (0, z=8); the agent stops at its side, clear by its radius.
      {"inside a crate", {0, 1, 7.5f}, true, {0, 0, 6.6f}, 0.25f},
      // Unreachable island: the platform's top; the agent stops at the side nearest to it.
      {"on the platform", {8, 2, 0}, true, {4.6f, 0, 0}, 0.25f},
      {"far from everything", {200, 0, 0}, false, kStart, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.end_scene();
    floor();
    platform();
    box("Crate", {0, 1, 8}, {2, 2, 2});
    ASSERT_TRUE(nav().rebuild());
    NavMeshAgent& a = agent(kStart);
    ASSERT_EQ(a.set_destination(c.target), c.accepted);
    EXPECT_FALSE(a.path_pending());
    if (c.accepted) {
      EXPECT_LT(flat_distance(a.destination(), c.end), c.tolerance);
    }
    ASSERT_NE(walk(a), -1);
    e.frame();
    Vec3 p = a.object().position();
    EXPECT_LE(flat_distance(p, c.end), c.tolerance + 1e-4f);
    EXPECT_NEAR(p.y, 0, 0.01f);
    EXPECT_EQ(a.remaining_distance(), 0);
  }
}

TEST_F(NavTest, DestinationSetBeforeTheMeshIsPlannedWhenItIsBuilt) {
  floor();
  wall();
  NavMeshAgent& a = agent(kStart);
  ASSERT_TRUE(a.set_destination(kGoal));
  EXPECT_TRUE(a.path_pending());
  for (int i = 0; i < 10; ++i) e.frame();
  EXPECT_EQ(a.object().position(), kStart);
  EXPECT_TRUE(a.path_pending());

  ASSERT_TRUE(nav().rebuild());
  EXPECT_FALSE(a.path_pending());
  EXPECT_GT(a.remaining_distance(), 20);
  ASSERT_NE(walk(a), -1);
  EXPECT_LT(flat_distance(a.object().position(), kGoal), 0.05f);
}

TEST_F(NavTest, SceneWithoutGeometryHasNoMeshAndAgentsStayPut) {
  e.create_object("Empty");
  EXPECT_FALSE(nav().rebuild());
  EXPECT_FALSE(nav().has_mesh());
  Vec3 p;
  EXPECT_FALSE(nav().nearest_point({0, 0, 0}, p, 50));
  EXPECT_TRUE(nav().find_path(kStart, kGoal).empty());
  NavMeshAgent& a = agent(kStart);
  EXPECT_FALSE(a.set_destination(kGoal));
  EXPECT_FALSE(a.path_pending());
  for (int i = 0; i < 10; ++i) e.frame();
  EXPECT_EQ(a.object().position(), kStart);
  EXPECT_EQ(a.remaining_distance(), 0);
}

TEST_F(NavTest, AgentsAreTakenOntoTheMeshOnlyWithinReach) {
  struct Case {
    const char* name;
    Vec3 at;
    bool placed;
  };
  const Case cases[] = {
      {"dropped above the floor", {-5, 4, 0}, true},
      {"just past the floor's edge", {-23, 0, 0}, true},
      {"far off the map", {0, 0, 80}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.end_scene();
    floor();
    ASSERT_TRUE(nav().rebuild());
    NavMeshAgent& idle = agent(c.at);  // no destination: it only stands
    NavMeshAgent& a = agent(c.at);
    EXPECT_EQ(a.set_destination(kGoal), c.placed);
    EXPECT_EQ(a.object().position(), c.at);  // the warp waits for the navigation phase
    e.frame();
    for (NavMeshAgent* x : {&idle, &a}) {
      Vec3 p = x->object().position(), on;
      if (c.placed) {
        EXPECT_NEAR(p.y, 0, 0.01f);
        EXPECT_TRUE(nav().nearest_point(p, on, 0.1f));
      } else {
        EXPECT_EQ(p, c.at);
      }
    }
    if (c.placed) {
      EXPECT_NE(walk(a), -1);
      EXPECT_LT(flat_distance(a.object().position(), kGoal), 0.05f);
    } else {
      EXPECT_FALSE(a.has_path());
    }
  }
}

TEST_F(NavTest, AgentWalksUpARampOnItsSurfaceAtItsSpeed) {
  floor();
  platform();
  ramp(20);
  ASSERT_TRUE(nav().rebuild());
  const float rise = std::tan(eng::deg2rad(20)), foot = 5 - 2 / rise;
  auto surface = [&](float x) { return std::clamp((x - foot) * rise, 0.0f, 2.0f); };
  NavMeshAgent& a = agent(kStart);
  ASSERT_TRUE(a.set_destination({8, 2, 0}));
  e.frame();
  for (int i = 0; i < 2000 && a.has_path(); ++i) {
    const Vec3 before = a.object().position();
    e.frame();
    const Vec3 p = a.object().position();
    // Voxels round a slope up: the mesh may lie a little above it, never below.
    ASSERT_GT(p.y, surface(p.x) - 0.05f) << "at x " << p.x;
    ASSERT_LT(p.y, surface(p.x) + 0.3f) << "at x " << p.x;
    if (a.has_path()) {
      ASSERT_NEAR(flat_distance(before, p), a.speed * kDt, 1e-4f) << "at x " << p.x;
    }
  }
  EXPECT_LT(eng::distance(a.object().position(), {8, 2, 0}), 0.05f);
}

TEST_F(NavTest, AgentMovedByGameCodeReplansFromWhereItWasPut) {
  floor();
  wall();
  ASSERT_TRUE(nav().rebuild());
  NavMeshAgent& a = agent(kStart);
  ASSERT_TRUE(a.set_destination(kGoal));
  for (int i = 0; i < 20; ++i) e.frame();
  a.object().set_position({-5, 0, -15});  // the way round is now past the wall's other end
  e.frame();
  EXPECT_LT(a.object().position().z, -14.9f);
  ASSERT_NE(walk(a), -1);
  EXPECT_LT(flat_distance(a.object().position(), kGoal), 0.05f);
}

TEST_F(NavTest, RebuildReplansWalkingAgentsOnTheNewMesh) {
  floor();
  ASSERT_TRUE(nav().rebuild());
  NavMeshAgent& a = agent({-8, 0, 0});
  ASSERT_TRUE(a.set_destination(kGoal));
  for (int i = 0; i < 10; ++i) e.frame();
  ASSERT_LT(a.object().position().x, -2);
  wall();
  ASSERT_TRUE(nav().rebuild());
  EXPECT_GT(a.remaining_distance(), 20);
  for (int i = 0; i < 2000 && a.has_path(); ++i) {
    e.frame();
    Vec3 p = a.object().position();
    ASSERT_FALSE(std::fabs(p.x) < 0.8f && std::fabs(p.z) < 10) << "walked through the new wall";
  }
  EXPECT_LT(flat_distance(a.object().position(), kGoal), 0.05f);
}

TEST_F(NavTest, ResetPathStopsTheAgent) {
  floor();
  ASSERT_TRUE(nav().rebuild());
  NavMeshAgent& a = agent(kStart);
  ASSERT_TRUE(a.set_destination(kGoal));
  for (int i = 0; i < 5; ++i) e.frame();
  a.reset_path();
  const Vec3 held = a.object().position();
  for (int i = 0; i < 10; ++i) e.frame();
  EXPECT_EQ(a.object().position(), held);
  EXPECT_EQ(a.remaining_distance(), 0);
  ASSERT_TRUE(a.set_destination(kGoal));  // the same point again is planned anew
  EXPECT_GT(a.remaining_distance(), 5);
}

TEST_F(NavTest, WalkingAndReplanningDoNotAllocateOnceWarm) {
  floor();
  wall();
  ASSERT_TRUE(nav().rebuild());
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 25; ++i) {
    agents.push_back(&agent({-15 + (i % 5) * 2.0f, 0, -8 + (i / 5) * 4.0f}));
    ASSERT_TRUE(agents.back()->set_destination({12, 0, (i % 7) - 3.0f}));
  }
  // Enemies re-set their target every frame: the same point, or one that keeps changing.
  auto frame = [&](int n) {
    for (size_t i = 0; i < agents.size(); ++i) {
      Vec3 goal = i % 2 ? Vec3{12, 0, (i % 7) - 3.0f} : Vec3{12, 0, (n % 2 ? 5.0f : -5.0f)};
      agents[i]->set_destination(goal);
    }
    e.frame();
  };
  for (int n = 0; n < 5; ++n) frame(n);
  g_allocations = 0;
  g_counting = true;
  for (int n = 5; n < 65; ++n) frame(n);
  g_counting = false;
  EXPECT_EQ(g_allocations, 0);
  for (auto* a : agents) EXPECT_TRUE(a->has_path());
}

// --- Baked meshes ------------------------------------------------------------------------

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// What a mesh answers: the corners of a few paths and the nearest points to a few spots, to
// the bit. Two meshes that answer alike here walk agents alike.
std::vector<Vec3> answers(const eng::NavigationWorld& w) {
  std::vector<Vec3> out;
  const Vec3 spots[] = {kStart, kGoal, {8, 2, 0}, {-15, 0, 12}, {14, 0, -16}, {0, 3, 9}};
  for (Vec3 a : spots)
    for (Vec3 b : spots) {
      auto p = w.find_path(a, b);
      out.insert(out.end(), p.begin(), p.end());
      out.push_back({-1e9f, 0, 0});  // keeps one path's end from reading as the next one's start
    }
  for (Vec3 a : spots) {
    Vec3 on{1e9f, 1e9f, 1e9f};
    w.nearest_point(a + Vec3{0.37f, 1.1f, -0.21f}, on);
    out.push_back(on);
  }
  return out;
}
bool same_points(const std::vector<Vec3>& x, const std::vector<Vec3>& y) {
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(),
                                            [](Vec3 p, Vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; });
}

class NavBakeTest : public NavTest {
 protected:
  // Floor, wall, a platform and a ramp up to it: paths round corners and up a slope.
  void level(float wall_x = 0) {
    e.end_scene();
    floor();
    box("Wall", {wall_x, 1.5f, 0}, {1, 3, 20});
    platform();
    ramp(20);
  }
  // The level's mesh built by Recast and baked into `dir`; its answers and its file.
  fs::path bake(const fs::path& dir, std::vector<Vec3>* built_answers = nullptr) {
    fs::path file;
    {
      eng::NavigationWorld& builder = fresh_world();  // nothing kept from earlier builds
      level();
      EXPECT_TRUE(builder.rebuild());
      EXPECT_EQ(builder.mesh_origin(), eng::NavMeshOrigin::Built);
      if (built_answers) *built_answers = answers(builder);
      std::string err;
      EXPECT_TRUE(builder.save_baked(dir, file, err)) << err;
      e.end_scene();
    }
    fresh_world();
    return file;
  }
  // The positions of an agent walking from kStart up onto the platform, frame by frame.
  std::vector<Vec3> walk_up() {
    NavMeshAgent& a = agent(kStart);
    EXPECT_TRUE(a.set_destination({8, 2, 0}));
    std::vector<Vec3> seen;
    for (int i = 0; i < 2000 && a.has_path(); ++i) {
      e.frame();
      seen.push_back(a.object().position());
    }
    return seen;
  }
  testing_support::TempDir dir;
};

TEST_F(NavBakeTest, BakedMeshAnswersAndWalksExactlyAsTheBuiltOne) {
  std::vector<Vec3> built;
  const fs::path file = bake(dir.path() / "nav", &built);
  ASSERT_TRUE(fs::exists(file));
  level();
  ASSERT_TRUE(nav().rebuild());
  ASSERT_EQ(nav().mesh_origin(), eng::NavMeshOrigin::Built);
  const int polygons = nav().polygon_count();
  const std::vector<Vec3> built_walk = walk_up();
  ASSERT_GT(built_walk.size(), 100u);

  eng::NavigationWorld& fresh = fresh_world();
  fresh.set_baked_dir(dir.path() / "nav");
  level();
  ASSERT_TRUE(fresh.rebuild());
  EXPECT_EQ(fresh.mesh_origin(), eng::NavMeshOrigin::Baked);
  EXPECT_EQ(fresh.polygon_count(), polygons);
  EXPECT_TRUE(same_points(answers(fresh), built));
  EXPECT_TRUE(same_points(walk_up(), built_walk));
  // Loaded again (a restart), the mesh in memory serves, and walks the same.
  level();
  ASSERT_TRUE(fresh.rebuild());
  EXPECT_EQ(fresh.mesh_origin(), eng::NavMeshOrigin::Reused);
  EXPECT_TRUE(same_points(walk_up(), built_walk));
  // A baked mesh is written back byte for byte.
  fs::path again;
  std::string err;
  ASSERT_TRUE(fresh.save_baked(dir.path() / "again", again, err)) << err;
  EXPECT_EQ(read_file(again), read_file(file));
  e.end_scene();
  EXPECT_EQ(fresh.mesh_origin(), eng::NavMeshOrigin::None);
}

// A file that is there under the geometry's key but cannot be used: the mesh is built, the
// same as with no file, and the file is named once with what is wrong with it.
TEST_F(NavBakeTest, UnusableBakedFileIsReportedOnceAndTheMeshBuilt) {
  std::vector<Vec3> built;
  const fs::path good = bake(dir.path() / "good", &built);
  const std::string bytes = read_file(good);
  ASSERT_GT(bytes.size(), 1000u);
  // The header: "NAVB", format (4 bytes), key (8), mesh size (8), FNV-1a of the mesh (8).
  auto set_u64 = [](std::string& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  auto fnv = [](const std::string& b, size_t from) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = from; i < b.size(); ++i) h = (h ^ static_cast<unsigned char>(b[i])) * 1099511628211ull;
    return h;
  };
  struct Case {
    const char* name;
    std::function<std::string(std::string)> spoil;
    const char* said;
  };
  const Case cases[] = {
      {"empty", [](std::string) { return std::string(); }, "cut short (0 bytes)"},
      {"cut in the header", [](std::string b) { return b.substr(0, 20); }, "cut short (20 bytes)"},
      {"cut in the mesh", [](std::string b) { return b.substr(0, b.size() - 1); }, "cut short"},
      {"bytes past the mesh", [](std::string b) { return b + '\0'; }, "past its mesh"},
      {"a byte of the mesh changed",
       [](std::string b) {
         b[b.size() / 2] ^= 0x10;
         return b;
       },
       "checksum"},
      {"not a baked mesh",
       [](std::string b) {
         b[0] = '{';
         return b;
       },
       "not a baked navigation mesh"},
      {"another format",
       [](std::string b) {
         b[4] ^= 0x7f;
         return b;
       },
       "has format"},
      {"another geometry's mesh",
       [](std::string b) {
         b[8] ^= 1;
         return b;
       },
       "other geometry"},
      {"an impossible size",
       [&](std::string b) {
         set_u64(b, 16, uint64_t(1) << 40);
         return b;
       },
       "impossible size"},
      // Whole and summed, but not one tile: Detour would read past the end of it.
      {"a mesh that is not one tile",
       [&](std::string b) {
         b.resize(b.size() - 4);
         set_u64(b, 16, b.size() - 32);
         set_u64(b, 24, fnv(b, 32));
         return b;
       },
       "no mesh this build of Detour reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = dir.path() / "spoilt";
    fs::remove_all(d);
    fs::create_directories(d);
    const fs::path file = d / good.filename();
    write_file(file, c.spoil(bytes));
    eng::NavigationWorld& world = fresh_world();
    world.set_baked_dir(d);
    testing::internal::CaptureStderr();
    level();
    ASSERT_TRUE(world.rebuild());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(world.mesh_origin(), eng::NavMeshOrigin::Built);
    EXPECT_TRUE(same_points(answers(world), built));
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Another level in between, so the mesh in memory is not this one: the file is not
    // reported (or read) again.
    testing::internal::CaptureStderr();
    level(0.5f);
    ASSERT_TRUE(world.rebuild());
    level();
    ASSERT_TRUE(world.rebuild());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(world.mesh_origin(), eng::NavMeshOrigin::Built);
    EXPECT_TRUE(same_points(answers(world), built));
    e.end_scene();
  }
}

// No file for the geometry's key: a geometry nobody baked, or one edited since its bake. The
// mesh is built, and nothing is said.
TEST_F(NavBakeTest, NoBakeForTheGeometryIsAQuietBuild) {
  const fs::path baked = dir.path() / "nav";
  bake(baked);
  // Still two cells of erosion, so the voxel grid is the same; the mesh records the radius.
  eng::NavBuildSettings slimmer;
  slimmer.agent_radius = 0.35f;
  struct Case {
    const char* name;
    fs::path folder;
    eng::NavBuildSettings settings;
    float wall_x;
  };
  const Case cases[] = {
      {"no folder", dir.path() / "missing", {}, 0},
      {"a file in the folder's place", baked / fs::directory_iterator(baked)->path().filename(), {}, 0},
      {"the wall moved by a hair", baked, {}, 1e-3f},
      {"other build settings", baked, slimmer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::NavigationWorld& reference = fresh_world(c.settings);
    level(c.wall_x);
    ASSERT_TRUE(reference.rebuild());
    const std::vector<Vec3> want = answers(reference);
    e.end_scene();
    eng::NavigationWorld& world = fresh_world(c.settings);
    world.set_baked_dir(c.folder);
    testing::internal::CaptureStderr();
    level(c.wall_x);
    ASSERT_TRUE(world.rebuild());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(world.mesh_origin(), eng::NavMeshOrigin::Built);
    EXPECT_TRUE(same_points(answers(world), want));
    e.end_scene();
  }
}

TEST_F(NavBakeTest, SavingNeedsAMeshAndAWritableFolder) {
  fs::path file;
  std::string err;
  EXPECT_FALSE(nav().save_baked(dir.path(), file, err));
  EXPECT_NE(err.find("no mesh"), std::string::npos) << err;
  level();
  ASSERT_TRUE(nav().rebuild());
  dir.write("blocker", "a file, not a folder");
  err.clear();
  EXPECT_FALSE(nav().save_baked(dir.path() / "blocker" / "nav", file, err));
  EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir.path() / "blocker" / "nav"));
}

// --- Lifetimes and the frame -------------------------------------------------------------

TEST_F(NavTest, MeshIsBuiltWhenASceneLoadsAndDroppedWhenItEnds) {
  e.set_build_list({{"Level", "level"}, {"Empty", "empty"}});
  e.set_scene_builder([this](eng::Engine&, const eng::SceneEntry& s, std::string&) {
    if (s.name == "Level") floor();
    return true;
  });
  ASSERT_TRUE(e.request_load("Level"));
  e.frame();
  EXPECT_TRUE(nav().has_mesh());
  ASSERT_TRUE(e.request_load("Empty"));
  e.frame();
  EXPECT_FALSE(nav().has_mesh());
}

TEST_F(NavTest, AgentsAndWorldsMayEndInEitherOrder) {
  floor();
  ASSERT_TRUE(nav().rebuild());
  NavMeshAgent& a = agent(kStart);
  ASSERT_TRUE(a.set_destination(kGoal));
  e.frame();
  e.destroy(a.object_ref());
  for (int i = 0; i < 3; ++i) e.frame();
  {
    // A world replaced under a walking agent leaves it standing; the next world takes it up
    // at its next destination.
    eng::Engine other;
    in_ = &other;
    auto& first = other.add_system<eng::NavigationWorld>();
    first.set_geometry_source(eng::static_boxes);
    floor();
    ASSERT_TRUE(first.rebuild());
    NavMeshAgent& walker = agent(kStart);
    ASSERT_TRUE(walker.set_destination(kGoal));
    other.frame();
    const Vec3 stood = walker.object().position();
    auto& next = other.add_system<eng::NavigationWorld>();
    next.set_geometry_source(eng::static_boxes);
    other.frame();
    EXPECT_EQ(walker.object().position(), stood);
    ASSERT_TRUE(next.rebuild());
    ASSERT_TRUE(walker.set_destination(kGoal));
    other.frame();
    EXPECT_NE(walker.object().position(), stood);
    // The other engine then ends with the agent still walking: its agents end before its world.
    ASSERT_TRUE(agent(kStart).set_destination(kGoal));
    other.frame();
    in_ = &e;
  }
  EXPECT_TRUE(nav().has_mesh());
  NavMeshAgent& b = agent(kStart);
  ASSERT_TRUE(b.set_destination(kGoal));
  EXPECT_GT(walk(b), 0);
}

TEST_F(NavTest, AgentFieldsAreDescribed) {
  const eng::TypeInfo* t = eng::Registry::get().find("NavMeshAgent");
  ASSERT_NE(t, nullptr);
  NavMeshAgent& a = agent({});
  struct Case {
    const char* field;
    const char* text;
    std::function<bool(const NavMeshAgent&)> check;
  };
  const Case cases[] = {
      {"speed", "2.5", [](const NavMeshAgent& x) { return x.speed == 2.5f; }},
      {"angular_speed", "120", [](const NavMeshAgent& x) { return x.angular_speed == 120; }},
      {"stopping_distance", "1.5", [](const NavMeshAgent& x) { return x.stopping_distance == 1.5f; }},
      {"radius", "0.3", [](const NavMeshAgent& x) { return x.radius == 0.3f; }},
      {"height", "2", [](const NavMeshAgent& x) { return x.height == 2; }},
      {"update_rotation", "false", [](const NavMeshAgent& x) { return !x.update_rotation; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const eng::FieldInfo* f = t->field(c.field);
    ASSERT_NE(f, nullptr);
    std::string err;
    ASSERT_TRUE(f->codec->from_text(f->address(&a), c.text, err)) << err;
    EXPECT_TRUE(c.check(a));
  }
}

}  // namespace
