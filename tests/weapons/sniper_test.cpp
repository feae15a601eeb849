// The sniper rifle: its start, the one-bullet magazine and its reserve, the silent reload.
// Its shot resolution is covered with the rifle's in shot_resolution_test.
#include <gtest/gtest.h>

#include "platform/automation/Runner.h"
#include "platform/ui/Widgets.h"
#include "weapons/Range.h"

using namespace weapons_test;
using Lines = std::vector<std::string>;

namespace {

// Checks the sniper's own rules around a shot: what its start resets, when it may fire and what a
// reload moves from the reserve to the magazine. The first tests set the fields directly on a
// range and read the sounds, health and counts afterwards. The last plays a real level and follows
// the same numbers on the displays. Firing needs a loaded bullet and a reserve that is not
// negative, and only a reload refills the magazine.
TEST(SniperStart, RegistersAndResetsItsRecordButKeepsTheScenesDamage) {
  json scene = shooting_range();
  for (json& o : scene)
    if (o["name"] == "View")
      for (json& w : o["children"])
        if (w["name"] == "Sniper") {
          w["active"] = false;  // so that its start can be watched
          w["components"][0]["gunDamage"] = 7;
        }
  Range r;
  ASSERT_TRUE(r.launch(scene));
  ASSERT_FALSE(r.sniper->started());
  // Both counts are made nonzero while the weapon is inactive, so the zeros after activation can
  // only come from its start.
  r.sniper->headShotCount = 3;
  SniperShooting::finalCount = 5;
  r.s.at("View/Sniper")->set_active(true);
  r.s.frame();
  EXPECT_EQ(SniperShooting::instance.get(), r.sniper);
  EXPECT_EQ(r.sniper->headShotCount, 0);
  EXPECT_EQ(SniperShooting::finalCount, 0);
  EXPECT_EQ(r.sniper->gunDamage, 7);
}

TEST(SniperFire, TheMagazineAndReserveDecideWhetherAShotFollows) {
  struct Case {
    float current, total;
    bool fires;
  };
  // A shot needs more than 0 in the magazine and at least 0 in reserve: 1 / 0 still fires, 1 / -1
  // does not.
  for (Case c : {Case{1, 5, true}, {1, 0, true}, {3, 0, true}, {0, 5, false}, {-1, 5, false}, {1, -1, false}}) {
    SCOPED_TRACE(std::to_string(c.current) + " / " + std::to_string(c.total));
    Range r;
    ASSERT_TRUE(r.launch());
    r.sniper->currentBullets = c.current;
    r.sniper->totalBullets = c.total;
    r.sniper->gunDamage = 7;
    SniperShooting::finalCount = 5;
    const int32_t health = health_of("1");
    EXPECT_EQ(r.shoot(Gun::Sniper, "Target", "Body"), c.fires ? Lines{"sound: sniper_fire"} : Lines{});
    EXPECT_EQ(health_of("1"), c.fires ? health - 7 : health);
    EXPECT_EQ(r.sniper->currentBullets, c.fires ? c.current - 1 : c.current);
    EXPECT_EQ(r.sniper->totalBullets, c.total);
    EXPECT_EQ(SniperShooting::finalCount, c.fires ? 0 : 5);  // a blocked fire does not republish
  }
}

TEST(SniperReload, LoadsOneBulletFromTheReserveSilently) {
  struct Case {
    float current, total, after_current, after_total;
    bool then_fires;
  };
  // From 1 / 5 a reload still spends a reserve bullet, giving 1 / 4, while 1 / 0 and 0 / 0 stay as
  // they are. From -1 / 0 it gives 1 / -1, and the negative reserve then blocks the shot.
  for (Case c : {Case{1, 5, 1, 4, true},
                 {0, 5, 1, 4, true},
                 {0, 1, 1, 0, true},
                 {0, 0, 0, 0, false},
                 {1, 0, 1, 0, true},
                 {-1, 0, 1, -1, false}}) {
    SCOPED_TRACE(std::to_string(c.current) + " / " + std::to_string(c.total));
    Range r;
    ASSERT_TRUE(r.launch());
    r.sniper->currentBullets = c.current;
    r.sniper->totalBullets = c.total;
    r.s.take();
    r.sniper->Reload();
    EXPECT_EQ(r.s.take(), Lines{});
    EXPECT_EQ(r.sniper->currentBullets, c.after_current);
    EXPECT_EQ(r.sniper->totalBullets, c.after_total);
    EXPECT_EQ(r.shoot(Gun::Sniper, "Target", "Body"), c.then_fires ? Lines{"sound: sniper_fire"} : Lines{});
  }
}

// The real content: the sniper chosen in the menu, its displays on the HUD.
TEST(SniperContent, FireAndReloadInTurnGiveSixShotsAndTheDisplaysFollow) {
  WeaponScene s;
  ASSERT_TRUE(s.launch_level(1, 5));
  auto* sniper = s.get<SniperShooting>("Player/MainCamera/Sniper");
  ASSERT_TRUE(sniper);
  EXPECT_EQ(sniper->gunDamage, 15);
  // Steeply down, onto the platform under the player, so every shot that fires hits.
  eng::automation::look(s.engine(), 0, -60);
  // Runs a frame first, because the displays follow the weapon's fields only then.
  auto shown = [&] {
    s.frame();
    return s.get<eng::Text>("Canvas/Gameplay/SniperAmmo/Magazine")->text + "/" +
           s.get<eng::Text>("Canvas/Gameplay/SniperAmmo/Reserve")->text;
  };
  std::vector<std::string> displays{shown()};
  int sounds = 0;
  for (int i = 0; i < 7; ++i) {
    // Empties the record so that a sound is counted for its own shot only.
    s.take();
    sniper->FiringMethod();
    for (const std::string& l : s.take()) sounds += l == "sound: sniper_fire";
    displays.push_back(shown());
    if (i == 6) break;
    sniper->Reload();
    displays.push_back(shown());
  }
  // One loaded bullet and five in reserve give six shots. The sixth fire leaves 0/0, and the
  // reload and the seventh fire after it change nothing.
  EXPECT_EQ(displays,
            (Lines{"1/5", "0/5", "1/4", "0/4", "1/3", "0/3", "1/2", "0/2", "1/1", "0/1", "1/0", "0/0", "0/0", "0/0"}));
  EXPECT_EQ(sounds, 6);  // the seventh fire does nothing
}

}  // namespace
