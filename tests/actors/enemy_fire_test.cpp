// Enemy fire: the fire classes' start delays and shot intervals, the fire hooks that switch an
// enemy group's guns on, aiming at the player, and the bullets' straight flight.
#include "actors/EnemyFire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "level/FPS_Health.h"
#include "level/GameManager.h"
#include "platform/fx/Feedback.h"
#include "platform/physics/Physics.h"
#include "support/LiveScene.h"

using namespace testing_support;
using eng::Vec3;

namespace {

// cls must name a registered type, because the result of the lookup is dereferenced at once.
const eng::TypeInfo& type_named(const std::string& cls) { return *eng::Registry::get().find(cls); }

// The name is what count_named looks for, so a test can tell one gun's bullets from another's; the
// tag stays "Bullet" whatever the name, for find_with_tag.
json bullet_template(const std::string& name) {
  json root = object(name, {{{"type", "Bullet"}}});
  root["tag"] = "Bullet";
  return {{"template", root}};
}

// A gun object: the fire component (switched off unless `on`) and its spawn node.
json gun(const std::string& name, const std::string& cls, const std::string& path, bool on = false,
         const std::string& shot = "templates/bullet.json") {
  // shotspawn takes the gun's full path in the scene, so a gun inside an enemy has to be given
  // "Enemy1/Gun", not "Gun". The firerate is the same for every class, so the differing intervals
  // expected below come from the classes themselves.
  json g =
      object(name, {{{"type", cls}, {"enabled", on}, {"shot", shot}, {"shotspawn", path + "/Spawn"}, {"firerate", 1}}},
             {object("Spawn")});
  g["position"] = {0, 1.3, 0};
  return g;
}

// An enemy as the fire hooks expect it: the gun is the fourth child.
json enemy(const std::string& tag, const std::string& fire_class, int children_before_gun = 3) {
  json kids = json::array();
  const char* names[] = {"Head", "Body", "Model"};
  // children_before_gun may be 0 to 3, the length of names. With 3 the gun is child(3), the
  // fourth; with 2 it is the third child and there is no fourth.
  for (int i = 0; i < children_before_gun; ++i) kids.push_back(object(names[i]));
  kids.push_back(gun("Gun", fire_class, tag + "/Gun"));
  json o = object(tag, {}, kids);
  o["tag"] = tag;
  return o;
}

// An animator whose "Fire" state carries `hook`; "go" enters it, clearing "go" leaves it.
json trigger(const std::string& name) {
  return object(name, {{{"type", "Animator"}, {"controller", "animators/trigger.json"}}});
}
// "go" starts false, so the scene launches in Idle and the hook waits until a test sets the
// parameter.
json trigger_controller(const std::string& hook) {
  return {{"parameters", {{"go", false}}},
          {"default", "Idle"},
          {"states", {{{"name", "Idle"}}, {{"name", "Fire"}, {"hooks", {hook}}}}},
          {"transitions",
           {{{"from", "Idle"}, {"to", "Fire"}, {"when", {{"go", true}}}},
            {{"from", "Fire"}, {"to", "Idle"}, {"when", {{"go", false}}}}}}};
}

// Null when the enemy or its gun is gone, and also when the gun carries another fire class; the
// tests of missing guns rely on both.
eng::Component* gun_of(LiveScene& s, const std::string& tag, const std::string& cls) {
  eng::Object* g = s.at(tag + "/Gun");
  return g ? g->get(type_named(cls)) : nullptr;
}

// Counts the live objects at the top level of the scene. It equals the number of shots only while
// no bullet has been destroyed.
int count_named(LiveScene& s, const std::string& name) {
  int n = 0;
  for (eng::ObjectRef r : s.engine().roots())
    if (eng::Object* o = r.get(); o && o->name() == name) ++n;
  return n;
}

// The tolerance applies to each axis by itself, not to the distance.
void expect_near(Vec3 got, Vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// --- Shot timing ---------------------------------------------------------------------------

// All seven classes switched on together at 10 s; each must keep its own start delay
// (counted from its start, not the level's) and interval.
TEST(EnemyFire, FirstShotComesOneStartDelayAfterTheStartThenOnePerInterval) {
  // Delay and interval are in seconds, the delay counted from the moment the component starts.
  struct Fire {
    const char* cls;
    double delay, interval;
  } fires[] = {{"Shooting_AI", 3, 4},   {"Shooting_AI1", 30, 4}, {"Shooting_AI1a", 30, 4}, {"Shooting_AI1b", 70, 3},
               {"Shooting_AI2", 80, 3}, {"Shooting_AI3", 90, 3}, {"Shooting_AI4", 120, 3}};
  LiveScene s(0.05f);
  json guns = json::array();
  for (const Fire& f : fires) {
    const std::string name = std::string("Gun") + f.cls;
    // Each class gets a bullet template with its own name, such as "Shooting_AI2Shot", so that
    // shots of guns firing together can be told apart.
    s.write("templates/" + name + ".json", bullet_template(std::string(f.cls) + "Shot"));
    guns.push_back(gun(name, f.cls, name, false, "templates/" + name + ".json"));
  }
  ASSERT_TRUE(s.launch(guns));
  s.run_for(10);
  const double started = s.time();  // the next frame starts them, on the clock as it is now
  for (const Fire& f : fires) s.at(std::string("Gun") + f.cls)->get(type_named(f.cls))->enabled = true;

  // The end falls between shots: the last ones due come 127 s after the start (3 + 31 * 4 and 70 +
  // 19 * 3) and the next at 128 s (80 + 16 * 3), so rounding of the clock cannot change a count.
  const double end = started + 127.5;
  std::map<std::string, std::vector<double>> shots;
  while (s.time() < end) {
    s.frame();
    for (const Fire& f : fires) {
      auto& seen = shots[f.cls];
      // A rise in the count is noted with the time of the frame that brought it, which gives each
      // shot's time without a hook into the gun.
      const int now = count_named(s, std::string(f.cls) + "Shot");
      while (static_cast<int>(seen.size()) < now) seen.push_back(s.time());
    }
  }
  for (const Fire& f : fires) {
    SCOPED_TRACE(f.cls);
    std::vector<double> expected;
    for (double t = started + f.delay; t <= end; t += f.interval) expected.push_back(t);
    // The sizes must match before the times are compared by index. Shooting_AI4, for one, has
    // three shots, at 120, 123 and 126 s.
    ASSERT_EQ(shots[f.cls].size(), expected.size());
    // The tolerance is far below the 0.05 s step, so a shot that is one frame early or late fails.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(shots[f.cls][i], expected[i], 1e-3) << i;
  }
}

TEST(EnemyFire, TimeScaleZeroHoldsTheStartDelayTheIntervalAndTheBullets) {
  LiveScene s;
  s.write("templates/bullet.json", bullet_template("Bullet"));
  ASSERT_TRUE(s.launch(json::array({gun("Gun", "Shooting_AI", "Gun", true)})));
  // Rounded because 1 / dt in floating point may fall just under the whole number.
  const long per_second = std::lround(1 / s.dt());
  // Runs frames with the clock stopped and then sets the scale back to 1, so only these frames are
  // added to the expected counts.
  auto frozen = [&](int frames) {
    s.engine().set_time_scale(0);
    s.frames(frames);
    s.engine().set_time_scale(1);
  };
  s.run_for(1);
  frozen(100);
  ASSERT_GT(s.frames_until([&] { return count_named(s, "Bullet") == 1; }, 100000), 0);
  // The 100 frozen frames come on top of the 3 s delay. With a step of 0.02 s, for instance, that
  // would be 3 * 50 + 100 = 250 frames.
  EXPECT_EQ(s.frames_run(), 3 * per_second + 100);

  s.frame();
  eng::Object* bullet = s.engine().find_with_tag("Bullet").get();
  const Vec3 at = bullet->position();
  frozen(50);
  // Compared exactly: a held bullet must not move at all.
  EXPECT_EQ(bullet->position(), at);
  ASSERT_GT(s.frames_until([&] { return count_named(s, "Bullet") == 2; }, 100000), 0);
  // The second shot is due at 3 + 4 = 7 s of game time, and both freezes, 100 and 50 frames, are
  // added to it.
  EXPECT_EQ(s.frames_run(), 7 * per_second + 150);
}

// --- Fire hooks ------------------------------------------------------------------------------

struct Slot {
  const char* tag;
  const char* fire_class;
};
// Fire class and hook group are not the same thing: Enemy1e has the class of Enemy7 to Enemy9 but
// belongs to a hook of its own. A hook that picked its guns by class alone would fail the group
// test.
const Slot kSlots[] = {
    {"Enemy1", "Shooting_AI"},    {"Enemy2", "Shooting_AI"},    {"Enemy3", "Shooting_AI"},
    {"Enemy4", "Shooting_AI1"},   {"Enemy5", "Shooting_AI1"},   {"Enemy6", "Shooting_AI1"},
    {"Enemy7", "Shooting_AI2"},   {"Enemy8", "Shooting_AI2"},   {"Enemy9", "Shooting_AI2"},
    {"Enemy10", "Shooting_AI3"},  {"Enemy11", "Shooting_AI3"},  {"Enemy12", "Shooting_AI3"},
    {"Enemy13", "Shooting_AI4"},  {"Enemy14", "Shooting_AI4"},  {"Enemy15", "Shooting_AI4"},
    {"Enemy1a", "Shooting_AI1a"}, {"Enemy1b", "Shooting_AI1a"}, {"Enemy1c", "Shooting_AI1b"},
    {"Enemy1d", "Shooting_AI1b"}, {"Enemy1e", "Shooting_AI2"},
};

// The scene's controller finds the enemies; an animator entering the hooked state fires the hook.
bool launch_hook_scene(LiveScene& s, const std::string& hook, const json& enemies, int triggers = 1) {
  // Both files are written before the launch because the scene refers to them. Triggers are named
  // from 1, which is how enter() addresses them.
  s.write("animators/trigger.json", trigger_controller(hook));
  s.write("templates/bullet.json", bullet_template("Bullet"));
  json t = json::array();
  for (int i = 1; i <= triggers; ++i) t.push_back(trigger("Trigger" + std::to_string(i)));
  return s.launch(objects({controller_objects(), enemies, t}));
}
// Sets the parameter and runs one frame, in which the animator follows it; the callers look at the
// guns right afterwards. With go false it leaves the Fire state.
void enter(LiveScene& s, int trigger, bool go = true) {
  s.get<eng::Animator>("Trigger" + std::to_string(trigger))->set_bool("go", go);
  s.frame();
}

// Puts all twenty enemies into the scene for every hook, so that a hook reaching into another
// group is caught as well as one that misses its own.
TEST(FireHooks, EachSwitchesOnTheGunsOfItsOwnGroupOnly) {
  struct Case {
    const char* hook;
    std::vector<std::string> group;
  } cases[] = {
      {"Animatorbehaviour", {"Enemy1", "Enemy2", "Enemy3"}},
      {"Animatorbehaviour1", {"Enemy4", "Enemy5", "Enemy6"}},
      {"Animatorbehaviour2", {"Enemy7", "Enemy8", "Enemy9"}},
      {"Animatorbehaviour3", {"Enemy10", "Enemy11", "Enemy12"}},
      {"Animatorbehaviour4", {"Enemy13", "Enemy14", "Enemy15"}},
      {"Animatorbehaviour5", {"Enemy1a", "Enemy1b"}},
      {"Animatorbehaviour6", {"Enemy1c", "Enemy1d"}},
      {"Animatorbehaviour7", {"Enemy1e"}},
  };
  json all = json::array();
  for (const Slot& sl : kSlots) all.push_back(enemy(sl.tag, sl.fire_class));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    // A new scene for each case, since guns switched on by one hook would spoil the check of the
    // next.
    LiveScene s;
    ASSERT_TRUE(launch_hook_scene(s, c.hook, all));
    // Guns that were on from the start would make the check after the hook meaningless.
    for (const Slot& sl : kSlots) ASSERT_FALSE(gun_of(s, sl.tag, sl.fire_class)->enabled) << sl.tag;
    enter(s, 1);
    for (const Slot& sl : kSlots) {
      const bool in_group = std::find(c.group.begin(), c.group.end(), sl.tag) != c.group.end();
      EXPECT_EQ(gun_of(s, sl.tag, sl.fire_class)->enabled, in_group) << sl.tag;
    }
  }
}

// A hook goes through its group in order and gives up at the first enemy whose gun it cannot
// reach: those before it are switched on, those after it stay off even when they are armed.
TEST(FireHooks, StopAtTheFirstEnemyWithoutItsGun) {
  struct Case {
    const char* what;
    json enemies;
    const char* removed;   // destroyed after the controller found it
    std::vector<bool> on;  // Enemy1, Enemy2, Enemy3
  };
  // Only the second enemy varies, so Enemy1 shows what happens before the gap and Enemy3 what
  // happens after it.
  auto three = [](json second) {
    return json::array({enemy("Enemy1", "Shooting_AI"), second, enemy("Enemy3", "Shooting_AI")});
  };
  const Case cases[] = {
      {"all three armed", three(enemy("Enemy2", "Shooting_AI")), nullptr, {true, true, true}},
      {"no Enemy2 in the scene",
       json::array({enemy("Enemy1", "Shooting_AI"), enemy("Enemy3", "Shooting_AI")}),
       nullptr,
       {true, false, false}},
      {"Enemy2 removed", three(enemy("Enemy2", "Shooting_AI")), "Enemy2", {true, false, false}},
      {"Enemy2 has no fourth child", three(enemy("Enemy2", "Shooting_AI", 2)), nullptr, {true, false, false}},
      {"Enemy2's fourth child has another group's gun",
       three(enemy("Enemy2", "Shooting_AI1")),
       nullptr,
       {true, false, false}},
      {"Enemy1 removed", three(enemy("Enemy2", "Shooting_AI")), "Enemy1", {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveScene s;
    ASSERT_TRUE(launch_hook_scene(s, "Animatorbehaviour", c.enemies));
    // Destroyed after the launch, so the controller has already found this enemy and the hook
    // meets a reference to something gone. In the case without Enemy2 there was never anything to
    // find.
    if (c.removed) s.engine().destroy(s.engine().find_with_tag(c.removed));
    enter(s, 1);
    const char* tags[] = {"Enemy1", "Enemy2", "Enemy3"};
    for (int i = 0; i < 3; ++i) {
      eng::Component* g = gun_of(s, tags[i], "Shooting_AI");
      // A destroyed enemy or a gun of another class yields null, which counts as off.
      EXPECT_EQ(g && g->enabled, c.on[i]) << tags[i];
    }
  }
}

// Switching on a gun that is already on must not start a second firing loop, whether the same
// animator enters the state again or another one does.
TEST(FireHooks, EnteredAgainOrByAnotherAnimatorGivesEachGunOneFireLoop) {
  LiveScene s;
  json enemies = json::array();
  for (const char* t : {"Enemy1", "Enemy2", "Enemy3"}) enemies.push_back(enemy(t, "Shooting_AI"));
  ASSERT_TRUE(launch_hook_scene(s, "Animatorbehaviour", enemies, 2));
  enter(s, 1);
  const double on = s.time();  // the guns start in the next frame, on the clock as it is now
  s.run_for(1);
  // The animator has to leave the state first; otherwise the next call would enter nothing and the
  // hook would not fire again.
  enter(s, 1, false);
  enter(s, 1);
  enter(s, 2);
  // Stops 11.5 s after the guns were switched on: shots at 3, 7 and 11 s make three for each gun,
  // nine in all, and the next is due at 15 s. A second loop begun about 1 s in would have added
  // shots near 4 and 8 s.
  s.run_for(on + 3 + 2 * 4 + 0.5 - s.time());  // past the third shot of each gun
  EXPECT_EQ(count_named(s, "Bullet"), 9);
  // Asks the guns directly too, so an extra loop shows even if it has not fired.
  for (const char* t : {"Enemy1", "Enemy2", "Enemy3"})
    EXPECT_EQ(gun_of(s, t, "Shooting_AI")->running_sequences(), 1u) << t;
}

// --- Aiming and bullets ----------------------------------------------------------------------

TEST(EnemyFire, SpawnNodeFollowsThePlayerAndKeepsItsRotationWithoutOne) {
  // The spawn node starts with a turn of its own, so keeping that rotation can be told from facing
  // the player.
  const Vec3 spawn_euler{0, 30, 0};
  const Vec3 player_at{-8, 0, 12};
  enum class Player { Present, None, Inactive, RemovedAfterAiming };
  struct Case {
    const char* what;
    Player player;
  } cases[] = {{"player present", Player::Present},
               {"no player", Player::None},
               {"player inactive", Player::Inactive},
               {"player removed", Player::RemovedAfterAiming}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveScene s;
    s.write("templates/bullet.json", bullet_template("Bullet"));
    json g = gun("Gun", "Shooting_AI", "Gun", true);
    g["children"][0]["rotation"] = vec(spawn_euler);
    json scene = json::array({g});
    if (c.player != Player::None) {
      json p = object("Player");
      p["tag"] = "Player1";
      p["position"] = vec(player_at);
      // An inactive player is in the scene file but is expected to count as no player.
      p["active"] = c.player != Player::Inactive;
      scene.push_back(p);
    }
    ASSERT_TRUE(s.launch(scene));
    eng::Object* spawn = s.at("Gun/Spawn");
    const Vec3 towards = eng::normalize(player_at - spawn->position());
    // The node's forward axis is +z turned by its starting rotation, the way it must still face
    // when there is nobody to aim at.
    const Vec3 unturned = eng::Quat::euler(spawn_euler) * Vec3{0, 0, 1};
    if (c.player == Player::RemovedAfterAiming) {
      // Gives the gun a few frames to turn before the player goes, well ahead of the first shot.
      s.frames(5);
      s.engine().destroy(s.engine().find_with_tag("Player1"));
    }
    ASSERT_GT(s.frames_until([&] { return count_named(s, "Bullet") == 1; }, 1000), 0);
    // A player removed after aiming counts as aimed at: the node keeps the last direction it took
    // and does not turn back.
    const bool aimed = c.player == Player::Present || c.player == Player::RemovedAfterAiming;
    const Vec3 want = aimed ? towards : unturned;
    // A dot product of unit vectors above 0.9999 means less than about 0.8 degrees between them.
    EXPECT_GT(eng::dot(spawn->forward(), want), 0.9999f);
    // The bullet leaves the way the spawn node faced at the shot.
    EXPECT_GT(eng::dot(s.engine().find_with_tag("Bullet")->forward(), want), 0.9999f);
  }
}

TEST(EnemyFire, BulletFliesAlongItsOwnForwardAxisAt200UnitsASecond) {
  // Covers no turn, yaw alone, pitch with yaw, and all three axes, so movement along a world axis
  // would not pass.
  const Vec3 turns[] = {{0, 0, 0}, {0, 90, 0}, {-30, 45, 0}, {10, -120, 5}};
  LiveScene s(0.02f);
  json scene = json::array();
  for (int i = 0; i < 4; ++i) {
    json b = object("Bullet" + std::to_string(i), {{{"type", "Bullet"}}});
    b["position"] = {10.0 * i, 1, 0};
    b["rotation"] = vec(turns[i]);
    scene.push_back(b);
  }
  ASSERT_TRUE(s.launch(scene));  // moved once already, in the frame that built it
  auto bullet = [&](int i) { return s.at("Bullet" + std::to_string(i)); };
  Vec3 before[4];
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // At 200 units a second a step of 0.02 s moves a bullet 4 units, here counted from the
    // position written in the scene.
    expect_near(bullet(i)->position(), Vec3{10.0f * i, 1, 0} + bullet(i)->forward() * 4);
    before[i] = bullet(i)->position();
  }
  s.frame();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Measured from the last position, so this shows the speed of a single ordinary frame, apart
    // from the launch.
    expect_near(bullet(i)->position(), before[i] + bullet(i)->forward() * 4);
  }
  s.engine().set_time_scale(0);
  const Vec3 held = s.at("Bullet2")->position();
  s.frames(10);
  EXPECT_EQ(s.at("Bullet2")->position(), held);
}

// --- The real content ------------------------------------------------------------------------

// Level 1: the three enemies walk to their firing positions, their shooting state switches
// their guns on, and their bullets reach the player's capsule.
TEST(EnemyFireRealContent, LevelOneEnemiesShootThePlayer) {
  LiveScene s;
  ASSERT_TRUE(s.launch_level(1));
  FPS_Health* player = s.engine().find_with_tag("Player1")->get<FPS_Health>();
  ASSERT_NE(player, nullptr);
  s.run_for(20);
  for (const char* tag : {"Enemy1", "Enemy2", "Enemy3"}) {
    SCOPED_TRACE(tag);
    eng::Object* e = s.engine().find_with_tag(tag).get();
    EXPECT_TRUE(e->get<eng::Animator>()->get_bool("isShooting"));
    EXPECT_EQ(e->get<eng::Animator>()->current_state_name(), "Shoot");
    // The gun is the fourth child in the real level too, as the hooks expect.
    EXPECT_TRUE(e->child(3)->get<Shooting_AI>()->enabled);
  }
  EXPECT_LT(player->playerHealth, 100);
  // Health goes down in steps of 5, so 85 passes and 87 would not.
  EXPECT_EQ(std::fmod(player->playerHealth, 5.0f), 0.0f);
}

// What enemy fire reports for the front ends: every shot from the gun's muzzle towards the
// player, and every bullet that reaches him as a hurt from where it came.
TEST(EnemyFireRealContent, ShotsAndHurtsAreReportedFromTheGunsAndBackTowardsThem) {
  using Kind = eng::FeedbackEvent::Kind;
  LiveScene s;
  ASSERT_TRUE(s.launch_level(1));
  eng::Object* player = s.engine().find_with_tag("Player1").get();
  FPS_Health* health = player->get<FPS_Health>();
  // Both kinds are counted over the whole run, because a level that reported no events would pass
  // every check inside the loop.
  int shots = 0, hurts = 0;
  for (int i = 0; i < 20 * 60; ++i) {
    s.frame();
    for (const eng::FeedbackEvent& ev : s.engine().feedback()->last_frame()) {
      // Taken from the event's own position, which for a shot is the muzzle. A hurt lies at the
      // player's position, so this vector is not used there.
      const Vec3 to_player = eng::normalize(player->position() - ev.at);
      if (ev.kind == Kind::Shot) {
        ++shots;
        EXPECT_FALSE(ev.by_player);
        EXPECT_NEAR(eng::dot(ev.dir, to_player), 1, 1e-3) << "a shot at " << i;
        EXPECT_LT(eng::length(ev.at - player->position()), 45);
      } else if (ev.kind == Kind::Hurt) {
        ++hurts;
        EXPECT_EQ(ev.amount, 5);
        EXPECT_EQ(ev.at, player->position());
        // Back along the bullet's flight, towards one of the three guns.
        float best = -1;
        for (const char* tag : {"Enemy1", "Enemy2", "Enemy3"}) {
          const Vec3 gun = s.engine().find_with_tag(tag)->child(3)->child(0)->position();
          best = std::max(best, eng::dot(ev.dir, eng::normalize(gun - player->position())));
        }
        EXPECT_GT(best, 0.999f);
      }
    }
  }
  // More than three shots from three guns means that at least one has fired again after its first.
  EXPECT_GT(shots, 3);
  // Ties the events to the damage: a fall from 100 to 85 must have come with exactly three hurts,
  // none missing and none reported twice.
  EXPECT_EQ(hurts, static_cast<int>(std::lround((100 - health->playerHealth) / 5)));
  EXPECT_GT(hurts, 0);
}

// A bullet that meets level geometry reports an impact on the face it met, its normal back
// along the bullet's way.
TEST(EnemyFireRealContent, ABulletMeetingAWallReportsAnImpactOnItsFace) {
  LiveScene s;
  ASSERT_TRUE(s.launch_level(1));
  eng::Object* wall = s.at("Levels/Level1/Geometry/WallLeft");
  Shooting_AI* gun = s.engine().find_first<Shooting_AI>();
  ASSERT_TRUE(wall && gun && gun->shot);
  const Vec3 face_normal = wall->right();  // the yard's side of the wall
  // 4 units from the wall's front end, where nothing stands before it.
  const float length = wall->get<eng::BoxCollider>()->size.z;
  // Counted from the wall's middle: for a length of 20 this is 4 - 10 = -6 along forward, which is
  // 4 units from the end at -10. The small rise keeps the aim off the wall's mid-height.
  const Vec3 centre = wall->position() + wall->forward() * (4 - length / 2) + Vec3{0, 0.3f, 0};
  const Vec3 from = centre + face_normal * 4;
  // Uses the level's own bullet, placed 4 units out from the wall's middle plane and turned to fly
  // straight at it.
  s.engine().spawn(gun->shot, from, eng::Quat::look_rotation(centre - from));
  std::vector<eng::FeedbackEvent> impacts;
  // At 200 units a second the 4 units take 0.02 s; the remaining frames would show a second report
  // from the same bullet.
  for (int i = 0; i < 10; ++i) {
    s.frame();
    for (const eng::FeedbackEvent& ev : s.engine().feedback()->last_frame())
      if (ev.kind == eng::FeedbackEvent::Kind::Impact) impacts.push_back(ev);
  }
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_EQ(impacts[0].target, wall->ref());
  EXPECT_FALSE(impacts[0].by_player);
  EXPECT_NEAR(eng::dot(impacts[0].dir, face_normal), 1, 1e-3);
  // Projected on the normal, the distance from the middle plane tells the face from the centre,
  // which would give 0.
  EXPECT_NEAR(eng::dot(impacts[0].at - centre, face_normal), 0.3f, 0.1f)
      << "on the face, half the wall's thickness out";
}

}  // namespace
