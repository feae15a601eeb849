// The guns without a window: each model is built of the parts a player looks for and the five
// are told apart by their outlines; the weapon in hand reloads for exactly the reload's time
// and ends where it began; a shot kicks it back and up and it settles to rest.
#include "platform/frontend/view/Guns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/Describe.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/fx/Feedback.h"
#include "weapons/ReloadSteps.h"

namespace {

using eng::GunStyle;
using eng::Vec3;
using eng::desktop::GunFrame;
using eng::desktop::GunPart;
using eng::desktop::LitBatch;

const eng::ReloadTiming kTiming{static_cast<float>(reload_steps::kMagazineOut),
                                static_cast<float>(reload_steps::kMagazineIn),
                                static_cast<float>(reload_steps::kBoltHome), static_cast<float>(reload_steps::kLength)};

struct Model {
  const char* name;
  GunStyle style;
  int variant;
};
const Model kModels[] = {{"carbine", GunStyle::Rifle, 1},
                         {"wooden rifle", GunStyle::Rifle, 2},
                         {"bullpup", GunStyle::Rifle, 3},
                         {"battle rifle", GunStyle::Rifle, 4},
                         {"sniper rifle", GunStyle::Sniper, 1}};

// The cells (3 cm) of the side view the model's corners fall in.
std::set<std::pair<int, int>> outline(const LitBatch& b) {
  std::set<std::pair<int, int>> cells;
  for (const auto& v : b.v)
    cells.insert({static_cast<int>(std::floor(v.p[1] / 0.03f)), static_cast<int>(std::floor(v.p[2] / 0.03f))});
  return cells;
}

}  // namespace

TEST(Guns, EachModelHasThePartsAPlayerLooksForAndAnOutlineOfItsOwn) {
  std::vector<std::set<std::pair<int, int>>> outlines;
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    LitBatch b;
    const GunFrame f = eng::desktop::build_gun(b, eng::desktop::M4{}, m.style, m.variant);
    for (GunPart p : {GunPart::Receiver, GunPart::Barrel, GunPart::Handguard, GunPart::Stock, GunPart::Grip,
                      GunPart::Trigger, GunPart::Magazine, GunPart::Bolt})
      EXPECT_TRUE(f.has(p)) << "part " << static_cast<int>(p);
    EXPECT_TRUE(f.has(m.style == GunStyle::Sniper ? GunPart::Scope : GunPart::Sights));
    // The hands hold it where it is: the grip behind the handguard, the muzzle out front.
    EXPECT_LT(f.grip.z, f.fore.z);
    EXPECT_LT(f.fore.z, f.muzzle.z);
    EXPECT_GT(f.sight.y, f.grip.y);
    outlines.push_back(outline(b));
  }
  // Any two differ in a good part of their side view.
  for (size_t i = 0; i < outlines.size(); ++i)
    for (size_t j = i + 1; j < outlines.size(); ++j) {
      size_t shared = 0;
      for (const auto& c : outlines[i]) shared += outlines[j].count(c);
      const size_t all = outlines[i].size() + outlines[j].size() - shared;
      EXPECT_LT(static_cast<double>(shared) / static_cast<double>(all), 0.6)
          << kModels[i].name << " and " << kModels[j].name << " look alike";
    }
}

// The magazine and the bolt move on their own; nothing else does.
TEST(Guns, OnlyTheMagazineAndTheBoltMoveWhenTheyAreWorked) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    LitBatch rest, worked;
    eng::desktop::build_gun(rest, eng::desktop::M4{}, m.style, m.variant);
    eng::desktop::build_gun(worked, eng::desktop::M4{}, m.style, m.variant, {{0, -0.5f, 0}, 0.05f});
    ASSERT_EQ(rest.v.size(), worked.v.size());
    size_t dropped = 0, drawn = 0, still = 0;
    for (size_t k = 0; k < rest.v.size(); ++k) {
      const float dy = worked.v[k].p[1] - rest.v[k].p[1], dz = worked.v[k].p[2] - rest.v[k].p[2];
      if (std::abs(dy + 0.5f) < 1e-4f) ++dropped;
      else if (std::abs(dz + 0.05f) < 1e-4f) ++drawn;
      else if (std::abs(dy) < 1e-6f && std::abs(dz) < 1e-6f) ++still;
    }
    EXPECT_GT(dropped, 0u);
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(dropped + drawn + still, rest.v.size());
    EXPECT_GT(still, dropped + drawn);
  }
}

TEST(Guns, TheReloadTakesExactlyItsTimeInItsStepsAndEndsWhereItBegan) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.name);
    LitBatch b;
    const GunFrame g = eng::desktop::build_gun(b, eng::desktop::M4{}, m.style, m.variant);
    auto at_rest = [&](const eng::desktop::ReloadPose& p) {
      return length(p.left - g.fore) < 1e-6f && length(p.work.magazine) < 1e-6f && p.work.bolt == 0 && p.roll == 0 &&
             p.pitch == 0 && length(p.lift) < 1e-6f;
    };
    for (float t : {-1.0f, 0.0f, kTiming.length, kTiming.length + 0.01f, 5.0f})
      EXPECT_TRUE(at_rest(eng::desktop::reload_pose(t, kTiming, g))) << "at " << t << " s";
    // In motion all the way through, and never a jump: each millisecond moves the hand a little.
    eng::desktop::ReloadPose last = eng::desktop::reload_pose(0, kTiming, g);
    for (int ms = 1; ms < 1100; ++ms) {
      const float t = static_cast<float>(ms) / 1000;
      const eng::desktop::ReloadPose p = eng::desktop::reload_pose(t, kTiming, g);
      EXPECT_FALSE(at_rest(p)) << "still at " << t << " s";
      EXPECT_LT(length(p.left - last.left), 0.02f) << "the hand jumps at " << t << " s";
      EXPECT_LT(length(p.work.magazine - last.work.magazine), 0.02f) << "the magazine jumps at " << t << " s";
      last = p;
    }
    EXPECT_LT(length(last.left - g.fore), 0.002f);
    // The steps: the magazine out and away between the catch and the seating, in its well from
    // then on; the bolt back just before it goes home, home after.
    const float away = (kTiming.out + kTiming.in) / 2;
    EXPECT_GT(length(eng::desktop::reload_pose(away, kTiming, g).work.magazine), 0.2f);
    EXPECT_LT(length(eng::desktop::reload_pose(kTiming.in, kTiming, g).work.magazine), 1e-6f);
    EXPECT_GT(eng::desktop::reload_pose(kTiming.bolt - 0.01f, kTiming, g).work.bolt, 0.03f);
    EXPECT_EQ(eng::desktop::reload_pose(kTiming.bolt + 0.04f, kTiming, g).work.bolt, 0);
  }
}

TEST(Guns, AShotKicksBackAndUpThenSettlesToRest) {
  for (GunStyle style : {GunStyle::Rifle, GunStyle::Sniper}) {
    const std::vector<double> one{10};
    const eng::desktop::Kick peak = eng::desktop::recoil(one, 10.02, style);
    EXPECT_GT(peak.back, 0.005f);
    EXPECT_GT(peak.up, 0.5f);
    float before = peak.back;
    for (double t = 10.03; t < 11.5; t += 0.01) {
      const eng::desktop::Kick k = eng::desktop::recoil(one, t, style);
      EXPECT_LE(k.back, before + 1e-7f) << "at " << t;
      before = k.back;
    }
    EXPECT_EQ(eng::desktop::recoil(one, 11.0, style).back, 0);
    EXPECT_EQ(eng::desktop::recoil(one, 11.0, style).up, 0);
    EXPECT_EQ(eng::desktop::recoil(one, 9.99, style).back, 0);
    // A burst adds up, to a limit, and is gone a second after its last shot.
    std::vector<double> burst;
    for (int k = 0; k < 12; ++k) burst.push_back(10 + k / 12.0);
    const float held = eng::desktop::recoil(burst, 10 + 11 / 12.0 + 0.02, style).back;
    EXPECT_GT(held, peak.back);
    EXPECT_LE(held, 3 * peak.back);
    EXPECT_EQ(eng::desktop::recoil(burst, 10 + 11 / 12.0 + 1.0, style).back, 0);
  }
}

namespace {

// Reports the player's shot or reload from its per-frame step when asked to.
class Hands : public eng::Component {
 public:
  enum class Next { Nothing, Shot, Reload } next = Next::Nothing;
  void on_update() override {
    if (next == Next::Shot) eng::feedback::shot(*this, {}, {0, 0, 1}, true);
    if (next == Next::Reload) eng::feedback::reload(*this);
    next = Next::Nothing;
  }
  static void describe(eng::TypeBuilder<Hands>&) {}
};
ENG_COMPONENT(Hands);

// The flag a scope press raises, as the look names it.
class Aim : public eng::Component {
 public:
  bool scoped = false;
  static void describe(eng::TypeBuilder<Aim>& t) { t.field("scoped", &Aim::scoped); }
};
ENG_COMPONENT(Aim);

// A player's view with its weapon camera and a rifle in hand, as the level makes it.
struct Player {
  eng::Engine e;
  eng::Feedback channel{e};
  Hands* hands = nullptr;
  eng::desktop::SceneBuilder builder{look()};
  eng::desktop::SceneDescription d;

  Aim* aim = nullptr;

  explicit Player(const char* gun = "Rifle2") {
    eng::ObjectRef cam = e.create_object("MainCamera");
    cam->add<eng::Camera>().main = true;
    hands = &cam->add<Hands>();
    aim = &cam->add<Aim>();
    eng::ObjectRef weapon_cam = e.create_object("WeaponCamera");
    weapon_cam->set_parent(cam, false);
    weapon_cam->add<eng::Camera>().depth = 1;
    eng::ObjectRef rifle = e.create_object(gun);
    rifle->set_parent(cam, false);
    rifle->set_local_position({0.25f, -0.25f, 0.5f});
  }
  static eng::SceneLook look() {
    eng::SceneLook l;
    l.guns.push_back({"Rifle", true, GunStyle::Rifle, kTiming});
    l.guns.push_back({"SniperModel", false, GunStyle::Sniper, kTiming});
    l.scoping = "Aim.scoped";
    l.scope_raise = 0.2f;
    return l;
  }
  const eng::desktop::LitBatch& frame() {
    e.frame();
    builder.build(e, nullptr, 1280, 720, d);
    return d.held;
  }
};

// How far apart the same vertices of two frames of the weapon are, at most.
float apart(const eng::desktop::LitBatch& a, const eng::desktop::LitBatch& b) {
  if (a.v.size() != b.v.size()) return 1e9f;
  float most = 0;
  for (size_t k = 0; k < a.v.size(); ++k)
    most =
        std::max(most, length(Vec3{a.v[k].p[0] - b.v[k].p[0], a.v[k].p[1] - b.v[k].p[1], a.v[k].p[2] - b.v[k].p[2]}));
  return most;
}

}  // namespace

// Two players side by side, one of whom reloads (then fires): his weapon moves for the reload's
// time (the shot's kick for its second) and is then exactly where the other's is.
TEST(Guns, TheWeaponInHandMovesForTheReloadAndTheKickAndComesBackToRest) {
  for (Hands::Next what : {Hands::Next::Reload, Hands::Next::Shot}) {
    SCOPED_TRACE(what == Hands::Next::Reload ? "reload" : "shot");
    Player still, acting;
    still.e.set_frame_time(1.0f / 60);
    acting.e.set_frame_time(1.0f / 60);
    for (int k = 0; k < 30; ++k) ASSERT_EQ(apart(still.frame(), acting.frame()), 0);
    acting.hands->next = what;
    const double from = still.e.time();
    double moved_until = from;
    while (still.e.time() < from + 1.5) {
      if (apart(still.frame(), acting.frame()) > 1e-6f) moved_until = acting.e.time();
    }
    const double lasted = moved_until - from;
    if (what == Hands::Next::Reload) {
      EXPECT_NEAR(lasted, kTiming.length, 1.5 / 60);
    } else {
      EXPECT_GT(lasted, 0.2);
      EXPECT_LT(lasted, 1.05);
    }
    EXPECT_EQ(apart(still.frame(), acting.frame()), 0);
  }
}

// The gun lags a turn of the view and swings back once the view is still: seen from the eye, a
// player who turns holds it off where a still one does, and a second after the turn just where.
TEST(Guns, TheWeaponInHandLagsATurnAndSettlesWhenTheViewIsStill) {
  Player still, turning;
  still.e.set_frame_time(1.0f / 60);
  turning.e.set_frame_time(1.0f / 60);
  eng::Object* cam = turning.hands->object().ref().get();
  auto from_eye = [](const eng::desktop::LitBatch& b, const eng::Object& eye) {
    eng::desktop::LitBatch local = b;
    for (auto& v : local.v) {
      const Vec3 p = eye.rotation().inverse() * (Vec3{v.p[0], v.p[1], v.p[2]} - eye.position());
      v.p[0] = p.x, v.p[1] = p.y, v.p[2] = p.z;
    }
    return local;
  };
  for (int k = 0; k < 10; ++k) {
    still.frame();
    turning.frame();
  }
  float yaw = 0, most = 0;
  for (int k = 0; k < 30; ++k) {  // half a second at 90 degrees a second
    yaw += 1.5f;
    cam->set_rotation(eng::Quat::euler({0, yaw, 0}));
    still.frame();
    most = std::max(most, apart(from_eye(still.d.held, still.hands->object()), from_eye(turning.frame(), *cam)));
  }
  EXPECT_GT(most, 0.005f);
  for (int k = 0; k < 60; ++k) {
    still.frame();
    turning.frame();
  }
  EXPECT_LT(apart(from_eye(still.d.held, still.hands->object()), from_eye(turning.d.held, *cam)), 1e-4f);
}

// Scoping raises the sniper rifle's scope to the eye in the scope's time, on the line of sight,
// and the next press takes it down again.
TEST(Guns, ScopingRaisesTheScopeToTheEyeInItsTime) {
  Player p("SniperModel");
  p.e.set_frame_time(1.0f / 60);
  const eng::Object& eye = p.hands->object();
  // Across the view from the eye: where the middle of the gun's vertices is.
  auto middle = [&]() {
    const eng::desktop::LitBatch& b = p.frame();
    Vec3 sum;
    for (const auto& v : b.v) sum = sum + eye.rotation().inverse() * (Vec3{v.p[0], v.p[1], v.p[2]} - eye.position());
    return sum * (1.0f / static_cast<float>(b.v.size()));
  };
  for (int k = 0; k < 5; ++k) middle();
  const Vec3 rest = middle();
  EXPECT_GT(rest.x, 0.1f);
  p.aim->scoped = true;
  const Vec3 halfway = middle();
  for (int k = 0; k < 6; ++k) middle();
  const Vec3 partway = middle();
  for (int k = 0; k < 12; ++k) middle();
  const Vec3 up = middle();
  EXPECT_GT(halfway.x, partway.x);
  EXPECT_GT(partway.x, up.x + 0.01f);
  EXPECT_LT(std::abs(up.x), 0.04f) << "the scope is not before the eye";
  EXPECT_EQ(up.x, middle().x) << "the raise goes on past its time";
  p.aim->scoped = false;
  for (int k = 0; k < 12; ++k) middle();
  EXPECT_NEAR(middle().x, rest.x, 0.01f);
}
