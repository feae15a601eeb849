// A figure's pose blends from one state into the next: across a change of its animator's state
// no joint jumps in a frame farther than the steady motion moves it, and a fifth of a second on
// it stands as a figure that was always in the new state; the dress of each detail stays
// within its budget of vertices, fewer the farther it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Exports.h"
#include "level/LevelThemes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/frontend/view/Figures.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/physics/Physics.h"
#include "support/LiveScene.h"

namespace {

using eng::Pose;
using eng::Vec3;
using eng::desktop::Figure;
using eng::desktop::FigurePose;

constexpr double kFrame = 1.0 / 60;

// The joints a player sees move, in the world.
std::vector<Vec3> joints(const FigurePose& p) {
  std::vector<Vec3> out;
  for (int s = 0; s < 2; ++s) {
    out.push_back(apply(p.body, p.knee[s]));
    out.push_back(apply(p.body, p.ankle[s]));
    out.push_back(apply(p.torso, p.elbow[s]));
    out.push_back(apply(p.torso, p.hand[s]));
  }
  out.push_back(apply(p.head, {0, 0, 0}));
  out.push_back(apply(p.torso, {0, p.chest, 0}));
  if (!p.civilian) out.push_back(apply(p.torso * p.rifle, {0, 0, 0.5f}));
  return out;
}

float farthest_move(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  float most = 0;
  for (size_t k = 0; k < a.size(); ++k) most = std::max(most, eng::length(a[k] - b[k]));
  return most;
}

struct Person {
  eng::Engine e;
  eng::ObjectRef root;
  Person() {
    root = e.create_object("Person");
    root->add<eng::Animator>();
    eng::ObjectRef head = e.create_object("Head");
    head->set_parent(root, false);
    head->set_local_position({0, 1.65f, 0});
    head->add<eng::SphereCollider>().radius = 0.15f;
  }
};

struct Change {
  const char* name;
  Pose from, to;
  float speed_from, speed_to;  // metres a second over the ground
  bool civilian;
  // How long after the change it is watched: a fall is a motion of its own after its first
  // tenth of a second.
  double watch = 0.45;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class FigureBlend : public ::testing::TestWithParam<Change> {};

TEST_P(FigureBlend, NoJointJumpsAcrossTheChangeAndTheNewPoseIsWhollyTakenSoon) {
  const Change c = GetParam();
  Person person;
  Figure fig;
  const Vec3 eye{0, 1.6f, -6};
  double now = 0, changed_at = 1;
  Vec3 at{0, 0, 0};
  fig.last_at = at;
  fig.last_time = now;
  std::vector<Vec3> last;
  float steady = 0, across = 0;
  for (int frame = 0; frame < 120; ++frame) {
    now += kFrame;
    const bool after = now >= changed_at;
    at = at + Vec3{0, 0, static_cast<float>((after ? c.speed_to : c.speed_from) * kFrame)};
    person.root->set_position(at);
    const Pose pose = after ? c.to : c.from;
    fig.walk(at, now, pose, c.civilian);
    const float in_state = static_cast<float>(after ? now - changed_at : now);
    const FigurePose p = eng::desktop::pose_figure(*person.root.get(), pose, in_state, c.civilian, fig, now, eye);
    const std::vector<Vec3> j = joints(p);
    if (!last.empty()) {
      // Less the ground walked, which moves every joint alike.
      const float walked = static_cast<float>((after ? c.speed_to : c.speed_from) * kFrame);
      const float moved = std::max(0.0f, farthest_move(last, j) - walked);
      if (now < changed_at || now > changed_at + 0.5) steady = std::max(steady, moved);
      else if (now < changed_at + c.watch) across = std::max(across, moved);
    }
    last = j;
  }
  // A snap of a limb moves it ten centimetres or more in one frame (the rifle from the hip to
  // the shoulder, forty); the blend a few, no more than the limbs move in either state.
  EXPECT_LE(across, std::max(0.07f, 1.2f * steady + 0.005f)) << c.name << ": steady " << steady;

  // A fifth of a second and a little after the change, the figure stands as one that was always
  // in the new state (its stride and its speed aside, which the ground walked sets).
  Figure settled = fig;
  settled.weights = eng::desktop::weights_of(c.to, c.civilian);
  const float in_state = static_cast<float>(now - changed_at);
  const auto blended = joints(eng::desktop::pose_figure(*person.root.get(), c.to, in_state, c.civilian, fig, now, eye));
  const auto whole =
      joints(eng::desktop::pose_figure(*person.root.get(), c.to, in_state, c.civilian, settled, now, eye));
  EXPECT_LT(farthest_move(blended, whole), 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Changes, FigureBlend,
                         ::testing::Values(Change{"WalkToShoot", Pose::Walk, Pose::Shoot, 1.2f, 0, false},
                                           Change{"RunToShoot", Pose::Run, Pose::Shoot, 3.5f, 0, false},
                                           Change{"ShootToRun", Pose::Shoot, Pose::Run, 0, 3.5f, false},
                                           Change{"StandToWalk", Pose::Stand, Pose::Walk, 0, 1.2f, false},
                                           Change{"ShootToDead", Pose::Shoot, Pose::Dead, 0, 0, false, 0.12},
                                           Change{"CivilianWalkToFlee", Pose::Walk, Pose::Run, 1.2f, 3.5f, true},
                                           Change{"CivilianFleeToDead", Pose::Run, Pose::Dead, 3.5f, 0, true, 0.12}),
                         [](const ::testing::TestParamInfo<Change>& i) { return std::string(i.param.name); });

// Far figures stay cheap: each step of detail down costs fewer vertices, and the farthest is a
// small share of the nearest.
TEST(FigureDetail, FartherFiguresCostFewerVertices) {
  Person person;
  Figure fig;
  for (bool civilian : {false, true}) {
    size_t last = ~size_t{0}, nearest = 0;
    for (float away : {5.0f, 20.0f, 40.0f}) {
      const auto p = eng::desktop::pose_figure(*person.root.get(), Pose::Walk, 0.5f, civilian, fig, 1,
                                               Vec3{0, 1.6f, 0} + Vec3{away, 0, 0});
      eng::desktop::LitBatch b;
      eng::desktop::dress_figure(p, eng::desktop::clothes_of(*person.root.get(), civilian, "desert"), b);
      EXPECT_LT(b.v.size(), last) << (civilian ? "civilian" : "enemy") << " at " << away << " m";
      if (away == 5.0f) nearest = b.v.size();
      last = b.v.size();
    }
    EXPECT_LT(last * 2, nearest) << (civilian ? "civilian" : "enemy");
    EXPECT_LT(nearest, 1800u) << (civilian ? "civilian" : "enemy");
  }
}

// Enemies wear their place's uniform: the levels' themes dress them apart from one another.
TEST(FigureDress, EachPlaceHasAUniformOfItsOwn) {
  Person person;
  std::vector<eng::desktop::Rgb> jackets;
  for (const char* theme : {"desert", "village", "city", "dusk", "port", "industrial"}) {
    const auto c = eng::desktop::clothes_of(*person.root.get(), false, theme);
    for (const auto& j : jackets)
      EXPECT_GT(std::fabs(j.r - c.jacket.r) + std::fabs(j.g - c.jacket.g) + std::fabs(j.b - c.jacket.b), 0.1f) << theme;
    jackets.push_back(c.jacket);
  }
}

// And the scene builder dresses them so: in a level of each place, every enemy's jacket is its
// place's and none of them wears another place's.
TEST(FigureDress, TheSceneBuilderDressesEnemiesInTheirLevelsUniform) {
  const eng::GameLook& look = game::exports().look;
  auto byte = [](float v) { return static_cast<uint8_t>(v * 255 + 0.5f); };
  auto wears = [&](const eng::desktop::LitBatch& b, eng::desktop::Rgb c) {
    return std::any_of(b.v.begin(), b.v.end(), [&](const eng::desktop::LitVertex& v) {
      return v.c[0] == byte(c.r) && v.c[1] == byte(c.g) && v.c[2] == byte(c.b);
    });
  };
  for (int level : {1, 2, 3, 4, 5, 6}) {
    const std::string_view place = themes::of_level(level).name;
    const std::string_view other = themes::of_level(level % 6 + 1).name;
    SCOPED_TRACE("level " + std::to_string(level) + " in the " + std::string(place));
    testing_support::LiveScene scene;
    ASSERT_TRUE(scene.launch_level(level));
    scene.frame();
    eng::desktop::SceneBuilder builder(look.scene);
    eng::desktop::SceneDescription d;
    builder.build(scene.engine(), nullptr, 1280, 720, d);
    int enemies = 0;
    for (const FigurePose& p : d.figures) {
      if (p.civilian) continue;
      ++enemies;
      const eng::Object& who = *p.who.get();
      EXPECT_TRUE(wears(d.dyn, eng::desktop::clothes_of(who, false, place).jacket)) << who.name();
      EXPECT_FALSE(wears(d.dyn, eng::desktop::clothes_of(who, false, other).jacket)) << who.name() << " in " << other;
    }
    EXPECT_GE(enemies, 3);
  }
}

}  // namespace
