// The scene builder without a window: what a frame's description holds follows the scene and
// the frame's feedback (a stride follows the ground walked, a teleport is no stride, a hit makes
// that figure flinch, effects die on time), and a frame built twice is the same.
#include "platform/frontend/view/SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/Describe.h"
#include "platform/fx/Feedback.h"
#include "platform/fx/Scenery.h"
#include "platform/physics/Physics.h"

namespace {

using eng::Vec3;
using eng::desktop::FigurePose;
using eng::desktop::SceneBuilder;
using eng::desktop::SceneDescription;

constexpr double kFrame = 1.0 / 60;

// Reports a hit or an impact from its per-frame step when asked to.
class Shooter : public eng::Component {
 public:
  enum class Next { Nothing, Hit, Impact } next = Next::Nothing;
  eng::ObjectRef target;
  void on_update() override {
    if (next == Next::Hit) eng::feedback::hit(*this, {0, 1.6f, 0}, {0, 0, -1}, target, false, 10);
    if (next == Next::Impact) eng::feedback::impact(*this, {3, 1, 5}, {0, 0, -1}, {}, true);
    next = Next::Nothing;
  }
  static void describe(eng::TypeBuilder<Shooter>&) {}
};
ENG_COMPONENT(Shooter);

// A player's camera at the origin looking along +z, and figures before it: a root with an
// animator and a head below it, as the game's characters are made. An animator with no
// controller stays in the state named "", which the look poses as a walk.
struct Street {
  eng::Engine e;
  eng::Feedback channel{e};
  Shooter* shooter = nullptr;
  SceneBuilder builder{look()};
  SceneDescription d;

  Street() {
    eng::ObjectRef cam = e.create_object("Camera");
    cam->add<eng::Camera>().main = true;
    shooter = &cam->add<Shooter>();
  }
  static eng::SceneLook look() {
    eng::SceneLook l;
    l.civilian_tag = "Civilian";
    l.poses[""] = eng::Pose::Walk;
    return l;
  }
  eng::ObjectRef figure(const char* name, Vec3 at) {
    eng::ObjectRef root = e.create_object(name);
    root->set_position(at);
    root->add<eng::Animator>();
    eng::ObjectRef head = e.create_object("Head");
    head->set_parent(root, false);
    head->set_local_position({0, 1.6f, 0});
    head->add<eng::SphereCollider>().radius = 0.15f;
    return root;
  }
  const SceneDescription& frame() {
    e.frame();
    builder.build(e, nullptr, 1280, 720, d);
    return d;
  }
  const FigurePose& pose_of(eng::ObjectRef who) const {
    for (const FigurePose& p : d.figures)
      if (p.who == who) return p;
    ADD_FAILURE() << "no figure for object " << who.index;
    return d.figures.front();
  }
};

// How far along its stride cycle `to` is from `from`, forwards, in cycles (0..1).
float cycles_between(float from, float to) { return to - from - std::floor(to - from); }

TEST(SceneBuilder, AStrideFollowsTheGroundWalkedAndATeleportIsNone) {
  Street s;
  eng::ObjectRef walker = s.figure("Walker", {0, 0, 10});
  s.frame();
  // 0.6 units at 1 unit a second, along the ground: 0.6 / 1.45 of a walking stride.
  const float start = s.pose_of(walker).stride;
  for (int k = 1; k <= 36; ++k) {
    walker->set_position({0, 0, 10 + static_cast<float>(k) / 60});
    s.frame();
  }
  EXPECT_NEAR(cycles_between(start, s.pose_of(walker).stride), 0.6f / 1.45f, 1e-3f);
  EXPECT_GT(s.pose_of(walker).gait, 0.5f) << "walking at speed swings the legs";
  EXPECT_TRUE(s.pose_of(walker).moving);

  // Standing: the stride stays where it is; rising up (a step onto a box) is no ground either.
  const float stood = s.pose_of(walker).stride;
  for (int k = 0; k < 10; ++k) s.frame();
  walker->set_position({0, 0.5f, 10.6f});
  s.frame();
  EXPECT_NEAR(s.pose_of(walker).stride, stood, 1e-5f);

  // Five units in one frame is a teleport (a respawn, a set position), not a walk.
  walker->set_position({5, 0.5f, 10.6f});
  s.frame();
  EXPECT_NEAR(s.pose_of(walker).stride, stood, 1e-5f);
}

TEST(SceneBuilder, AFrameBuiltAgainAtTheSameTimeWalksNoFurther) {
  Street s;
  eng::ObjectRef walker = s.figure("Walker", {0, 0, 10});
  s.frame();
  walker->set_position({0, 0, 10.5f});
  s.frame();
  const float stride = s.pose_of(walker).stride;
  const size_t vertices = s.d.dyn.v.size();
  s.builder.build(s.e, nullptr, 1280, 720, s.d);  // a screenshot of the frame just shown
  EXPECT_EQ(s.pose_of(walker).stride, stride);
  EXPECT_EQ(s.d.dyn.v.size(), vertices);
}

TEST(SceneBuilder, AHitMakesThatFigureFlinchForAMoment) {
  Street s;
  eng::ObjectRef hit = s.figure("Hit", {0, 0, 10}), other = s.figure("Other", {2, 0, 10});
  s.frame();
  EXPECT_EQ(s.pose_of(hit).flinch, 0);
  s.shooter->target = hit->children().front();  // the head: a part of the figure
  s.shooter->next = Shooter::Next::Hit;
  float most = 0, other_most = 0;
  size_t sparks = 0;
  double hit_at = -1;
  for (int k = 0; k < 30; ++k) {
    s.frame();
    if (hit_at < 0 && !s.channel.last_frame().empty()) hit_at = s.d.now;
    most = std::max(most, s.pose_of(hit).flinch);
    other_most = std::max(other_most, s.pose_of(other).flinch);
    sparks = std::max(sparks, s.d.particles);
  }
  ASSERT_GE(hit_at, 0) << "the hit was reported";
  EXPECT_GT(most, 0.9f) << "it throws the figure back";
  EXPECT_EQ(other_most, 0) << "only the figure hit flinches";
  EXPECT_GT(sparks, 0u) << "the hit struck sparks";
  // Over 0.4 s after the hit it stands again.
  while (s.d.now < hit_at + 0.41) s.frame();
  EXPECT_EQ(s.pose_of(hit).flinch, 0);
}

TEST(SceneBuilder, AnImpactsDustLivesItsTimeThenGoes) {
  Street s;
  s.frame();
  EXPECT_EQ(s.d.particles, 0u);
  EXPECT_TRUE(s.d.fx_smoke.v.empty());
  s.shooter->next = Shooter::Next::Impact;
  s.frame();
  ASSERT_GT(s.d.particles, 0u);
  const double struck = s.d.now;
  s.frame();
  EXPECT_FALSE(s.d.fx_smoke.v.empty()) << "dust off the wall";
  // The longest-lived dust lasts 1.1 s off a wall; nothing is left well after it.
  while (s.d.now < struck + 0.5) s.frame();
  EXPECT_GT(s.d.particles, 0u) << "the puff still hangs half a second on";
  while (s.d.now < struck + 1.2) s.frame();
  EXPECT_EQ(s.d.particles, 0u);
  EXPECT_TRUE(s.d.fx_smoke.v.empty());
}

// Each Scenery's boxes are placed once and kept by its object: a level and a menu's view may
// both carry one, and each frame draws both; one gone is one no longer drawn, and a new one in
// its place is read anew.
TEST(SceneBuilder, EveryScenerysBoxesAreDrawnAndAGoneOneIsNot) {
  Street s;
  auto scenery = [&](const char* name, Vec3 at, const char* boxes) {
    eng::ObjectRef o = s.e.create_object(name);
    o->set_position(at);
    auto& sc = o->add<eng::Scenery>();
    sc.boxes = boxes;
    sc.finishes = {"#808080 plain"};
    return o;
  };
  auto centres_x = [&] {
    std::vector<float> x;
    for (const auto& b : s.d.boxes)
      if (b.scenery) x.push_back(b.centre.x);
    std::sort(x.begin(), x.end());
    return x;
  };
  eng::ObjectRef town = scenery("Town", {100, 0, 0}, "1 0 0 2 2 2 0 0 0;2 0 0 2 2 2 0 0 0;");
  scenery("Hills", {-100, 0, 0}, "5 0 0 2 2 2 0 0 0;");
  const std::vector<float> both{-95, 101, 102};
  for (int k = 0; k < 3; ++k) {
    s.frame();
    EXPECT_EQ(centres_x(), both) << "frame " << k;
  }
  s.e.destroy(town);
  s.frame();
  EXPECT_EQ(centres_x(), std::vector<float>{-95});
  scenery("Town", {100, 0, 0}, "7 0 0 2 2 2 0 0 0;");
  s.frame();
  EXPECT_EQ(centres_x(), (std::vector<float>{-95, 107}));
}

TEST(SceneBuilder, NoMainCameraIsNoWorld) {
  eng::Engine e;
  e.create_object("Crate")->add<eng::BoxCollider>();
  SceneBuilder b{eng::SceneLook{}};
  SceneDescription d;
  e.frame();
  b.build(e, nullptr, 640, 480, d);
  EXPECT_FALSE(d.world);
  EXPECT_TRUE(d.dyn.empty());
}

}  // namespace

// The shop's longest rifle on its stand as the menu places it: 3.1 m before a 40-degree camera
// whose showcase is 540x320. Over a minute of frames it always shows its length (never turned
// towards the end-on view) and stays whole inside the showcase.
TEST(SceneBuilder, TheShopRifleSwingsSideOnAndStaysInsideTheShowcase) {
  eng::Engine e;
  eng::ObjectRef cam = e.create_object("MenuCamera");
  cam->add<eng::Camera>().main = true;
  eng::ObjectRef model = e.create_object("Model4");
  model->set_position({0, 0, 3.1f});
  model->set_rotation(eng::Quat::euler({0, 90, 0}));  // side on
  eng::SceneLook look;
  look.guns.push_back({"Model", true, eng::GunStyle::Rifle, {}});
  SceneBuilder builder{look};
  SceneDescription d;
  const float half_height = std::tan(20.0f * 3.14159265f / 180), half_width = half_height * 540 / 320;
  float widest = 0, narrowest = 1e9f;
  e.set_frame_time(0.25f);
  for (int k = 0; k < 240; ++k) {
    e.frame();
    builder.build(e, nullptr, 540, 320, d);
    ASSERT_FALSE(d.dyn.v.empty());
    float lo = 1e9f, hi = -1e9f;
    for (const auto& v : d.dyn.v) {
      ASSERT_GT(v.p[2], 0.5f);
      const float x = v.p[0] / v.p[2], y = v.p[1] / v.p[2];
      EXPECT_LT(std::abs(x), half_width * 0.95f) << "at " << e.time() << " s";
      EXPECT_LT(std::abs(y), half_height * 0.95f) << "at " << e.time() << " s";
      lo = std::min(lo, v.p[0]);
      hi = std::max(hi, v.p[0]);
    }
    widest = std::max(widest, hi - lo);
    narrowest = std::min(narrowest, hi - lo);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(narrowest, 0.85f * widest) << "the rifle turns towards its end";
  EXPECT_LT(narrowest, 0.98f * widest) << "the rifle stands still";
}
