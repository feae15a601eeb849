// What a shot that passed its weapon's ammunition check does: the tag dispatch, head-hit
// damage and sound, the per-level head-shot record, civilian damage, the push, publishing.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "actors/EnemyHealth.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/fx/Feedback.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/prefs/Prefs.h"
#include "weapons/Range.h"
#include "weapons/Rifle_Switch.h"

using namespace weapons_test;
using Lines = std::vector<std::string>;

namespace {

// Fires both weapons at tagged objects and checks what each shot leaves behind. Most tests launch
// a fresh range, set the level, damage or counts after the launch, then let the shoot helper tag
// an object, aim and fire. The result is read from the returned log and sound lines, the enemy and
// civilian healths and the weapon's published head-shot count. A head hit leaves 20 in the
// weapon's damage field, which later shots then use, so the order of shots matters. The last tests
// play real levels through the game manager, its displays and the coins.
constexpr Gun kGuns[] = {Gun::Rifle, Gun::Sniper};

TEST(ShotDispatch, EveryHitTagDamagesOnlyItsOwnSlotsEnemy) {
  for (Gun g : kGuns) {
    SCOPED_TRACE(name_of(g));
    Range r;
    ASSERT_TRUE(r.launch());
    MainMenu::currentlevel = 21;  // records nothing: this is about damage, log and sound
    std::string watched;
    int32_t health_at_sound = 0;
    // The observer sees each line as it is reported, so the health it reads is the one at the
    // moment of the sound. It captures the key by reference, which lets the loop below change the
    // slot it watches.
    r.s.observer = [&](std::string_view line) {
      if (line == "sound: headshot") health_at_sound = health_of(watched);
    };
    for (size_t i = 0; i < kSlotRows.size(); ++i) {
      const SlotRow& row = kSlotRows[i];
      SCOPED_TRACE("slot " + row.key);
      // The head hit of the previous slot left 20 here, so the damage is set again for each slot.
      r.weapon(g).gunDamage = 7;
      // Only entry i is lowered and the whole list is compared, so a tag that also reached another
      // slot's enemy would fail. After both shots the slot is down 7 + 20 = 27.
      std::vector<int32_t> expect = r.healths();
      expect[i] -= 7;
      EXPECT_EQ(r.shoot(g, "Target", row.body), Lines{Range::fire_sound(g)});
      EXPECT_EQ(r.healths(), expect);
      EXPECT_EQ(r.weapon(g).gunDamage, 7);

      watched = row.key;
      const int32_t before = health_of(row.key);
      expect[i] -= 20;
      // Rows from index 15 on play the head-shot sound without a log line.
      const bool numbered = i < 15;
      Lines trace{Range::fire_sound(g)};
      if (numbered) trace.push_back("log: Head shot " + row.key);
      trace.push_back("sound: headshot");
      EXPECT_EQ(r.shoot(g, "Target", row.head), trace);
      EXPECT_EQ(r.healths(), expect);
      EXPECT_EQ(r.weapon(g).gunDamage, 20);
      // The sniper plays the head-shot sound before the damage on the numbered slots only.
      EXPECT_EQ(health_at_sound, g == Gun::Sniper && numbered ? before : before - 20);
    }
  }
}

TEST(ShotDispatch, TagsOutsideTheTableMatchNothingButTheShotIsStillPublished) {
  for (Gun g : kGuns) {
    Range r;
    ASSERT_TRUE(r.launch());
    // Slot tags count from no number at all: Head is slot 1, Head1 slot 2 and Head3 slot 4, so
    // slot 15 would be Head14 and Head15 has none. The others differ from real tags in case, a
    // trailing space or the whole word.
    for (const char* tag : {"head", "HEAD", "body", "Head15", "Body15", "Head1A", "Head ", "Enemy1", "Civilian", ""}) {
      SCOPED_TRACE(std::string(name_of(g)) + " '" + tag + "'");
      r.weapon(g).gunDamage = 7;
      // A marker the weapon would not produce here: with nothing recorded its own count is 0, so
      // reading 0 afterwards proves that the shot published.
      r.final_count(g) = 5;
      const auto healths = r.healths();
      const float bullets = r.bullets(g);
      EXPECT_EQ(r.shoot(g, "Target", tag), Lines{Range::fire_sound(g)});
      EXPECT_EQ(r.healths(), healths);
      EXPECT_EQ(r.weapon(g).gunDamage, 7);
      EXPECT_EQ(r.final_count(g), 0);
      EXPECT_EQ(r.bullets(g), bullets - 1);
    }
  }
}

TEST(ShotDispatch, ASlotWhoseEnemyHasNoInstanceIsSkippedAndTheShotGoesOn) {
  for (Gun g : kGuns) {
    SCOPED_TRACE(name_of(g));
    Range r;
    ASSERT_TRUE(r.launch());
    MainMenu::currentlevel = 8;
    r.s.engine().destroy(r.s.at("Enemies/Enemy7")->ref());
    // The frame lets the destruction take effect; the assertion after it makes sure that the slot
    // really has no instance before a shot relies on it.
    r.s.frame();
    ASSERT_EQ(Health_AI6::instance.get(), nullptr);
    const auto healths = r.healths();
    const int32_t civilian = r.civilian_health();
    r.weapon(g).gunDamage = 7;
    // The slot's tag sits on the civilian, whose loss of health shows that the shot carried on
    // past the absent enemy.
    EXPECT_EQ(r.shoot(g, "Civilian", "Body6"), Lines{Range::fire_sound(g)});
    EXPECT_EQ(r.civilian_health(), civilian - 7);
    // The log and the sound do not depend on the enemy either, and the head hit still raises the
    // damage to 20 for the civilian, 27 in all after both shots.
    EXPECT_EQ(r.shoot(g, "Civilian", "Head6"), (Lines{Range::fire_sound(g), "log: Head shot 7", "sound: headshot"}));
    EXPECT_EQ(r.civilian_health(), civilian - 7 - 20);
    EXPECT_EQ(r.healths(), healths);
    EXPECT_EQ(r.final_count(g), 1);  // slot 7 counts in level 8: recorded all the same
    EXPECT_TRUE(field<bool>(r.weapon(g), "body7"));
  }
}

// Ranges 9 and 10 lie on either side of the 9.4 units to the target, so the same aim misses with
// the first and hits with the second.
TEST(ShotRay, TheRayEndsAtWeaponRangeAndAMissStillPublishes) {
  struct Case {
    Gun gun;
    float range;
    bool hits;
  };
  // The target's near surface is 9.4 units from the ray's origin on the view's near plane.
  for (Case c :
       {Case{Gun::Rifle, 9, false}, {Gun::Rifle, 10, true}, {Gun::Sniper, 9, false}, {Gun::Sniper, 10, true}}) {
    SCOPED_TRACE(std::string(name_of(c.gun)) + " range " + std::to_string(c.range));
    Range r;
    ASSERT_TRUE(r.launch());
    r.weapon(c.gun).weaponRange = c.range;
    r.weapon(c.gun).gunDamage = 7;
    r.final_count(c.gun) = 5;
    const int32_t health = health_of("1");
    const float bullets = r.bullets(c.gun);
    // The rifle's firing sound comes before the ray; the sniper's only with a hit.
    const Lines trace = c.hits || c.gun == Gun::Rifle ? Lines{Range::fire_sound(c.gun)} : Lines{};
    EXPECT_EQ(r.shoot(c.gun, "Target", "Body"), trace);
    EXPECT_EQ(health_of("1"), c.hits ? health - 7 : health);
    // The marker 5 gives way to the weapon's own count of 0 and a bullet is spent, whether or not
    // the ray met something.
    EXPECT_EQ(r.final_count(c.gun), 0);
    EXPECT_EQ(r.bullets(c.gun), bullets - 1);
  }
}

// Splits a list at its spaces, so that slot 1 is matched as a whole key and not as part of 1a or
// 10. An empty list gives an empty set, which stands for a level that records nothing.
std::set<std::string> keys(const std::string& list) {
  std::set<std::string> out;
  std::istringstream in(list);
  for (std::string k; in >> k;) out.insert(k);
  return out;
}

// Both weapons shoot every head in turn, and the published count is checked after each shot, so a
// slot recorded wrongly is named by the failure. A slot outside the level's roster must leave the
// count as it was.
TEST(HeadShotRecord, EachWeaponRecordsTheLevelsRosterSlotsOnceEach) {
  struct Case {
    int level;
    std::string recorded;
  };
  // The number in each name is the last level that its list serves. The lists do not simply grow:
  // 1a and 1b are gone again at level 5, 1c and 1d at level 8, and 1e at level 15.
  const std::string b2 = "1 2 3", b4 = "1 2 3 1a 1b", b5 = "1 2 3 4 5 6", b7 = "1 2 3 4 5 6 1c 1d",
                    b10 = "1 2 3 4 5 6 7 8 9", b14 = b10 + " 1e", b18 = b10 + " 10 11 12", b20 = b18 + " 13 14 15";
  // The levels sit at the edges of each band, where a wrong comparison would show. Levels below 1
  // share the first roster, and those above 20 record nothing.
  for (const Case& c : {Case{-1, b2},
                        {0, b2},
                        {1, b2},
                        {2, b2},
                        {3, b4},
                        {4, b4},
                        {5, b5},
                        {6, b7},
                        {7, b7},
                        {8, b10},
                        {10, b10},
                        {11, b14},
                        {14, b14},
                        {15, b18},
                        {18, b18},
                        {19, b20},
                        {20, b20},
                        {21, ""},
                        {40, ""}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Range r;
    ASSERT_TRUE(r.launch());
    MainMenu::currentlevel = c.level;
    const std::set<std::string> recorded = keys(c.recorded);
    int32_t count = 0;
    // Every head twice: the second pass records nothing more.
    for (int pass = 0; pass < 2; ++pass) {
      for (const SlotRow& row : kSlotRows) {
        // Raised once per slot, before either weapon fires, because each weapon keeps its own
        // record and both must reach the same number. In level 3 the count is 3 after slot 3,
        // stays 3 through slots 4 to 15 and ends at 5 with 1a and 1b.
        if (pass == 0 && recorded.count(row.key)) ++count;
        for (Gun g : kGuns) {
          r.shoot(g, "Target", row.head);
          EXPECT_EQ(r.final_count(g), count) << name_of(g) << " after the head of slot " << row.key;
        }
      }
    }
    for (const SlotRow& row : kSlotRows) {
      const bool rec = recorded.count(row.key) > 0;
      // The rifle has a count and a flag for each slot, found by name from the slot's key. The
      // sniper has the flags too but a single total, checked after the loop.
      EXPECT_EQ(field<int32_t>(*r.rifle, "headShotCount" + row.key), rec ? 1 : 0) << row.key;
      EXPECT_EQ(field<bool>(*r.rifle, "body" + row.key), rec) << row.key;
      EXPECT_EQ(field<bool>(*r.sniper, "body" + row.key), rec) << row.key;
    }
    EXPECT_EQ(r.sniper->headShotCount, count);
  }
}

// The log line and the record are decided separately. Level 3 has slots 1, 2, 3, 1a and 1b on its
// roster, so the silent slot counts and the logged one does not, while both enemies lose 20.
TEST(HeadShotRecord, Level3RecordsSlot1aWithoutALogAndSlot4WithALogButNoRecord) {
  Range r;
  ASSERT_TRUE(r.launch());
  MainMenu::currentlevel = 3;
  const int32_t h1a = health_of("1a"), h4 = health_of("4");
  EXPECT_EQ(r.shoot(Gun::Rifle, "Target", "Head1a"), (Lines{"sound: rifle1_fire", "sound: headshot"}));
  EXPECT_EQ(health_of("1a"), h1a - 20);
  EXPECT_EQ(field<int32_t>(*r.rifle, "headShotCount1a"), 1);
  EXPECT_EQ(Raycast_Shooting::finalCount, 1);

  EXPECT_EQ(r.shoot(Gun::Rifle, "Target", "Head3"),
            (Lines{"sound: rifle1_fire", "log: Head shot 4", "sound: headshot"}));
  EXPECT_EQ(health_of("4"), h4 - 20);
  EXPECT_EQ(field<int32_t>(*r.rifle, "headShotCount4"), 0);
  EXPECT_FALSE(field<bool>(*r.rifle, "body4"));
  EXPECT_EQ(Raycast_Shooting::finalCount, 1);
}

// The records are 32-bit fields a script can set to anything: the counts saturate at the top
// of the range instead of wrapping.
TEST(HeadShotRecord, CountsSaturateAtTheTopOfTheRange) {
  Range r;
  ASSERT_TRUE(r.launch());
  MainMenu::currentlevel = 1;
  // The hit below adds 1 for slot 1 to these two full counts. Wrapped to 32 bits, the sum 2 *
  // INT32_MAX + 1 would be -1, so the total has to be capped and not just each field.
  field<int32_t>(*r.rifle, "headShotCount2") = INT32_MAX;
  field<int32_t>(*r.rifle, "headShotCount3") = INT32_MAX;
  // The sniper's single total is already full, so its next recorded head shot must leave it where
  // it is.
  r.sniper->headShotCount = INT32_MAX;
  for (Gun g : kGuns) r.shoot(g, "Target", "Head");
  EXPECT_EQ(Raycast_Shooting::finalCount, INT32_MAX);
  EXPECT_EQ(r.sniper->headShotCount, INT32_MAX);
  EXPECT_EQ(SniperShooting::finalCount, INT32_MAX);
}

TEST(ShotDamage, AfterAHeadHitBodyAndCivilianHitsDeal20) {
  struct Case {
    Gun gun;
    int32_t damage;
  };
  // These are the damages that the real levels below give: 8 and 10 for the rifle, 15 for the
  // sniper.
  for (Case c : {Case{Gun::Rifle, 8}, {Gun::Rifle, 10}, {Gun::Sniper, 15}}) {
    SCOPED_TRACE(std::string(name_of(c.gun)) + " " + std::to_string(c.damage));
    Range r;
    ASSERT_TRUE(r.launch());
    r.weapon(c.gun).gunDamage = c.damage;
    const auto healths = r.healths();
    int32_t civilian = r.civilian_health();
    int32_t body = health_of("2");
    EXPECT_EQ(r.shoot(c.gun, "Civilian", "Civilian"), Lines{Range::fire_sound(c.gun)});
    // The expected value is lowered inside the check, so it carries the running health on to the
    // later shots. The macro evaluates its arguments once, so the subtraction happens once.
    EXPECT_EQ(r.civilian_health(), civilian -= c.damage);
    EXPECT_EQ(r.healths(), healths);  // a civilian hit touches no enemy
    r.shoot(c.gun, "Target", "Body1");
    EXPECT_EQ(health_of("2"), body -= c.damage);

    // This head belongs to slot 1, so slot 2's running health is untouched, but the weapon's
    // damage is 20 from here on.
    r.shoot(c.gun, "Target", "Head");
    r.shoot(c.gun, "Target", "Body1");
    EXPECT_EQ(health_of("2"), body -= 20);
    r.shoot(c.gun, "Civilian", "Civilian");
    EXPECT_EQ(r.civilian_health(), civilian -= 20);
  }
}

// The tag is resolved before the civilian is damaged. The head hit has therefore already replaced
// the 8 with 20 when the civilian's turn comes, and both lose 20 to one bullet.
TEST(ShotDamage, ACivilianCarryingAHeadTagTakesTheHeadHitsDamageInTheSameShot) {
  for (Gun g : kGuns) {
    SCOPED_TRACE(name_of(g));
    Range r;
    ASSERT_TRUE(r.launch());
    r.weapon(g).gunDamage = 8;
    const int32_t civilian = r.civilian_health(), enemy = health_of("2");
    r.shoot(g, "Civilian", "Head1");
    EXPECT_EQ(health_of("2"), enemy - 20);
    EXPECT_EQ(r.civilian_health(), civilian - 20);
  }
}

TEST(ShotPush, AHitRigidBodyIsPushedAgainstItsSurfaceNormalTimesHitForce) {
  struct Case {
    Gun gun;
    float hit_force, mass, speed;
  };
  // The push acts as an impulse, so the speed is the force divided by the mass: 40 / 2 = 20 in the
  // last case.
  for (Case c : {Case{Gun::Rifle, 100, 1, 100}, {Gun::Sniper, 100, 1, 100}, {Gun::Rifle, 40, 2, 20}}) {
    SCOPED_TRACE(std::string(name_of(c.gun)) + " force " + std::to_string(c.hit_force));
    json scene = shooting_range();
    // The mass has to be in the scene's data before the launch, which builds the crate from it.
    for (json& o : scene)
      if (o["name"] == "Crate") o["components"][1]["mass"] = c.mass;
    Range r;
    ASSERT_TRUE(r.launch(scene));
    r.weapon(c.gun).hitForce = c.hit_force;
    // The crate lies behind the view: the ray meets its face whose normal is (0, 0, 1).
    r.shoot(c.gun, "Crate", "Crate");
    r.s.frame();
    const eng::Vec3 v = r.s.get<eng::Rigidbody>("Crate")->velocity();
    EXPECT_NEAR(v.x, 0, 1e-3);
    EXPECT_NEAR(v.y, 0, 1e-3);
    // Negative because the push runs against the normal (0, 0, 1). The tolerance is one percent of
    // the expected speed.
    EXPECT_NEAR(v.z, -c.speed, c.speed * 0.01);
  }
}

// --- What a shot reports --------------------------------------------------------------

// A shot reports itself from the eye along the view, then what it met: a body or a head with
// the point, the surface normal and the object struck (before the kill it causes), or an
// impact on anything else; a miss reports the shot alone. Read after the next frame, as a
// front end reads it.
TEST(ShotFeedback, TheShotThenTheHitOrTheImpactOrNothing) {
  using Kind = eng::FeedbackEvent::Kind;
  struct Case {
    const char* path;  // what is aimed at
    const char* tag;
    // Decides whether a head hit kills: 30 - 20 leaves 10 and no kill is reported, while 12 - 20
    // gives -8 and one is. A body hit of 7 leaves 5 of the 12.
    int32_t slot4_health;  // before the shot
    // What must follow the shot's own event, in this order; empty for a miss.
    std::vector<Kind> after_shot;
    // The damage that the hit reports. A head hit reports 20 although the weapon was set to 7, so
    // the raised damage is already in force when the event is made.
    float amount;
  } cases[] = {
      {"Target", "Body3", 12, {Kind::BodyHit}, 7},
      {"Target", "Head3", 30, {Kind::HeadHit}, 20},
      {"Target", "Head3", 12, {Kind::HeadHit, Kind::Kill}, 20},
      {"Civilian", "Civilian", 12, {Kind::BodyHit}, 7},
      {"Target", "Untagged", 12, {Kind::Impact}, 0},
      {"", "", 12, {}, 0},  // straight up: nothing met
  };
  for (Gun g : kGuns)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name_of(g)) + " at '" + c.path + "' tagged '" + c.tag + "'");
      Range r;
      ASSERT_TRUE(r.launch());
      MainMenu::currentlevel = 21;
      r.weapon(g).gunDamage = 7;
      health_of("4") = c.slot4_health;
      if (*c.path) {
        r.s.at(c.path)->set_tag(c.tag);
        r.aim(c.path);
      } else {
        r.s.at("View")->look_at({0, 100, 1});
      }
      const eng::Camera* cam = eng::Camera::main_camera(r.s.engine());
      // Taken after aiming and before firing, since the event has to match the view from which the
      // shot left.
      const eng::Vec3 eye = cam->viewport_center(), along = cam->forward();
      r.fire(g);
      r.s.frame();
      const auto& events = r.s.engine().feedback()->last_frame();
      // Stops this test on a wrong number of events, because the checks below index into the list.
      ASSERT_EQ(events.size(), 1 + c.after_shot.size());
      EXPECT_EQ(events[0].kind, Kind::Shot);
      EXPECT_TRUE(events[0].by_player);
      EXPECT_EQ(events[0].at, eye);
      EXPECT_EQ(events[0].dir, along);
      for (size_t i = 0; i < c.after_shot.size(); ++i) EXPECT_EQ(events[1 + i].kind, c.after_shot[i]) << i;
      // A miss has no second event to look at.
      if (c.after_shot.empty()) continue;
      const eng::FeedbackEvent& met = events[1];
      EXPECT_EQ(met.target, r.s.at(c.path)->ref());
      EXPECT_EQ(met.amount, c.amount);
      // The near face, seen along the view: the point on it, its normal back at the eye.
      const eng::Vec3 to_point = met.at - eye;
      EXPECT_NEAR(eng::dot(eng::normalize(to_point), along), 1, 1e-4);
      EXPECT_NEAR(eng::dot(met.dir, along), -1, 1e-3);
      // The hit names the object struck, but the kill names the enemy whose slot the tag selects:
      // Head3 on the target kills Enemy4.
      if (c.after_shot.size() > 1) {
        EXPECT_EQ(events[2].target, r.s.at("Enemies/Enemy4")->ref());
      }
    }
}

// --- The real content ------------------------------------------------------------------

TEST(ShotContent, Level6RifleHeadShotOnSlot4FromEndToEnd) {
  WeaponScene s;
  ASSERT_TRUE(s.launch_level(6, 2));
  auto* gm = s.get<GameManager>("GameManager");
  auto* rifle = s.get<Raycast_Shooting>("Player/MainCamera/Rifle");
  ASSERT_TRUE(gm && rifle);
  EXPECT_EQ(rifle->gunDamage, 10);
  // As many as the roster slots of level 6: 1 to 6, 1c and 1d.
  EXPECT_EQ(gm->enemycounter, 8);
  EXPECT_EQ(Health_AI3::currentHealth, 12);

  // Slot 4 waits out of sight for the first alert wave, at 22 s; by 23.5 s it has walked into view.
  s.frames(static_cast<int>(std::lround(23.5 / s.dt())));
  ASSERT_TRUE(aim_at_tag(s.engine(), "Head3"));
  // Drops the lines reported during the wait, so that the next take holds this shot's alone.
  s.take();
  rifle->PointerDown();
  rifle->FiringMethod();
  rifle->PointerUp();
  EXPECT_EQ(s.take(), (Lines{"sound: rifle2_fire", "log: Head shot 4", "sound: headshot"}));
  EXPECT_EQ(s.get<eng::ParticleEffect>("Player/MainCamera/Rifle/Rifle2/Flash")->plays(), 1u);
  // 12 - 20: the first head hit already deals 20, not the rifle's 10.
  EXPECT_EQ(Health_AI3::currentHealth, -8);
  EXPECT_EQ(gm->enemycounter, 7);  // at once
  EXPECT_TRUE(s.get<eng::Animator>("Levels/Level6/Enemy4")->get_bool("isDead"));
  EXPECT_EQ(rifle->gunDamage, 20);
  EXPECT_EQ(field<int32_t>(*rifle, "headShotCount4"), 1);
  EXPECT_EQ(Raycast_Shooting::finalCount, 1);
  EXPECT_EQ(rifle->currentBullets, 49);

  // The displays show the new numbers only once a frame has run.
  s.frame();
  EXPECT_EQ(gm->headShotDisplay.get()->text, "1");
  EXPECT_EQ(gm->headShotDisplay1.get()->text, "1");
  EXPECT_EQ(rifle->bulletCount.get()->text, "49");
  EXPECT_EQ(rifle->totalBulletCount.get()->text, "300");

  // The kill tally follows the removal, 3 s of game time after the death.
  const int before_removal = static_cast<int>(std::lround(2.95 / s.dt()));
  // One fewer because the frame for the displays has already passed. This stops at 2.95 s after
  // the death, and the next 0.1 s crosses the 3 s mark.
  s.frames(before_removal - 1);
  EXPECT_TRUE(gm->enemy4);
  EXPECT_EQ(gm->bodyCount, 0);
  s.frames(static_cast<int>(std::lround(0.1 / s.dt())));
  EXPECT_FALSE(gm->enemy4);
  EXPECT_EQ(gm->bodyCount, 1);
  EXPECT_EQ(gm->totalBodyCount.get()->text, "1");
  // The counter fell at the death, so the removal must not lower it a second time.
  EXPECT_EQ(gm->enemycounter, 7);
}

TEST(ShotContent, AWinAfterHeadShotsShowsTenPerHeadShotButPaysOnlyTheBase) {
  WeaponScene s;
  // The last argument is the level's base reward. Two head shots at ten each make the 120 shown,
  // while the coins go from 1000 to 1100.
  ASSERT_TRUE(s.launch_level(1, 1, 100));
  s.engine().services().prefs().set_int("Coins", 1000);
  auto* gm = s.get<GameManager>("GameManager");
  auto* rifle = s.get<Raycast_Shooting>("Player/MainCamera/Rifle");
  ASSERT_TRUE(gm && rifle);
  EXPECT_EQ(rifle->gunDamage, 8);
  // Two head shots; the third enemy falls to a body hit, which deals 20 after a head hit.
  for (const char* tag : {"Head", "Head1", "Body2"}) {
    ASSERT_TRUE(aim_at_tag(s.engine(), tag)) << tag;
    rifle->FiringMethod();
  }
  EXPECT_EQ(health_of("1"), -10);
  EXPECT_EQ(health_of("2"), -10);
  EXPECT_EQ(health_of("3"), -10);
  EXPECT_EQ(gm->enemycounter, 0);
  // Long enough for the removals 3 s after the deaths, which the body count of 3 needs.
  s.frames(static_cast<int>(std::lround(3.6 / s.dt())));
  EXPECT_TRUE(gm->levelcommpletepanel.get()->active_self());
  EXPECT_EQ(gm->headShots, 2);
  EXPECT_EQ(gm->Finalreward, 120);
  EXPECT_EQ(gm->currentrewartext.get()->text, "120");
  EXPECT_EQ(gm->headShotDisplay1.get()->text, "2");
  EXPECT_EQ(gm->totalBodyCount1.get()->text, "3");
  EXPECT_EQ(s.engine().services().prefs().get_int("Coins"), 1100);
}

TEST(ShotContent, BothWeaponsRecordTheSameEnemyOnceEachAndRestartClearsTheCounts) {
  WeaponScene s;
  ASSERT_TRUE(s.launch_level(1, 1));
  auto* gm = s.get<GameManager>("GameManager");
  auto* rifle = s.get<Raycast_Shooting>("Player/MainCamera/Rifle");
  auto* sniper = s.get<SniperShooting>("Player/MainCamera/Sniper");
  ASSERT_TRUE(gm && rifle && sniper);
  ASSERT_TRUE(aim_at_tag(s.engine(), "Head1"));
  rifle->FiringMethod();
  s.get<Switch_Weapon>("Loadout")->SwitchWeapon();
  s.frame();
  ASSERT_TRUE(aim_at_tag(s.engine(), "Head1"));  // the enemy is dead but still there until its removal
  sniper->FiringMethod();
  s.frame();
  EXPECT_EQ(Raycast_Shooting::finalCount, 1);
  EXPECT_EQ(SniperShooting::finalCount, 1);
  // The manager adds the two weapons' published counts, so one enemy hit in the head by both
  // counts twice.
  EXPECT_EQ(gm->headShots, 2);
  EXPECT_EQ(gm->headShotDisplay.get()->text, "2");
  EXPECT_EQ(gm->headShotDisplay1.get()->text, "2");

  gm->butonarg("Restart");
  s.frames(2);
  // Looked up again, since the earlier pointer belongs to the scene before the restart.
  gm = s.get<GameManager>("GameManager");
  ASSERT_TRUE(gm);
  // These counts are static and outlive the scene's objects, so a restart has to clear them
  // explicitly.
  EXPECT_EQ(Raycast_Shooting::finalCount, 0);
  EXPECT_EQ(SniperShooting::finalCount, 0);
  EXPECT_EQ(gm->headShotDisplay.get()->text, "0");
}

}  // namespace
