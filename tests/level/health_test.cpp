// The player's health under enemy bullets and the civilians' health under the player's shots:
// either running out fails the level.
#include <gtest/gtest.h>

#include "actors/EnemyFire.h"
#include "level/FPS_Health.h"
#include "level/Health_Civilian.h"
#include "platform/fx/Feedback.h"
#include "platform/nav/Navigation.h"
#include "support/LiveScene.h"

using namespace testing_support;
using eng::Vec3;

namespace {

// --- Player -------------------------------------------------------------------------------

json player_scene(float start_health) {
  json player = object("Player", {{{"type", "FPS_Health"},
                                   {"startHealth", start_health},
                                   {"healthBar", "HealthBar"},
                                   {"levelFailedPanel", "Canvas/LevelFailed"},
                                   {"gameplaypanel", "Canvas/Gameplay"}}});
  player["tag"] = "Player1";
  return objects({controller_objects(), player, object("HealthBar", {{{"type", "Image"}}})});
}

struct Player {
  LiveScene& s;
  FPS_Health& health() { return *s.get<FPS_Health>("Player"); }
  float fill() { return s.get<eng::Image>("HealthBar")->fill; }
  bool failed_panel() { return s.at("Canvas/LevelFailed")->active_self(); }
  // One collision in a frame of its own, as separate hits arrive.
  void touched_by(const std::string& tag) {
    eng::Collision c;
    c.other_tag = tag;
    health().on_collision_enter(c);
    s.frame();
  }
  int failures() {
    const int sounds = s.count("sound: level_failed"), ads = s.count("ad: interstitial");
    EXPECT_EQ(sounds, ads) << "each failing hit both sounds and asks for an interstitial";
    return sounds;
  }
};

TEST(PlayerHealth, EveryBulletCostsFiveAndEveryHitAtZeroOrBelowFailsTheLevelAgain) {
  struct Case {
    float start;
    int bullets;
    float health, fill;
    int failures;
  } cases[] = {{100, 1, 95, 0.95f, 0}, {100, 19, 5, 0.05f, 0}, {100, 20, 0, 0, 1},
               {100, 21, -5, 0, 2},    {50, 1, 45, 0.9f, 0},   {50, 10, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bullets) + " bullets from " + std::to_string(c.start));
    LiveScene s;
    ASSERT_TRUE(s.launch(player_scene(c.start)));
    Player p{s};
    EXPECT_EQ(p.health().playerHealth, c.start);
    for (int i = 0; i < c.bullets; ++i) p.touched_by("Bullet");
    EXPECT_EQ(p.health().playerHealth, c.health);
    EXPECT_FLOAT_EQ(p.fill(), c.fill);
    EXPECT_EQ(p.failures(), c.failures);
    EXPECT_EQ(p.failed_panel(), c.failures > 0);
  }
}

TEST(PlayerHealth, OtherCollisionsCostNothingButEachRepeatsTheFailureAtZeroOrBelow) {
  struct Case {
    float health;
    bool fails;
  } cases[] = {{40, false}, {0.5f, false}, {0, true}, {-5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.health));
    LiveScene s;
    ASSERT_TRUE(s.launch(player_scene(100)));
    Player p{s};
    p.health().playerHealth = c.health;
    p.touched_by("Enemy1");
    p.touched_by("");
    EXPECT_EQ(p.health().playerHealth, c.health);
    EXPECT_FLOAT_EQ(p.fill(), 1) << "the bar moves only for bullets";
    EXPECT_EQ(p.failures(), c.fails ? 2 : 0);
    EXPECT_EQ(p.failed_panel(), c.fails);
  }
}

// The real content: an enemy gun's own bullet template, flying into the player of level 1,
// costs 5 once, however long it takes to pass through.
TEST(PlayerHealthRealContent, EnemyBulletFlyingIntoThePlayerCostsFiveOnceAndReportsWhereFrom) {
  LiveScene s;
  ASSERT_TRUE(s.launch_level(1));
  eng::Object* player = s.engine().find_with_tag("Player1").get();
  FPS_Health* health = player->get<FPS_Health>();
  Shooting_AI* gun = s.engine().find_first<Shooting_AI>();
  ASSERT_TRUE(health && gun && gun->shot);

  const Vec3 chest = player->position() + Vec3{0, 0.8f, 0};
  const Vec3 from = chest + Vec3{6, 0, 8};
  s.engine().spawn(gun->shot, from, eng::Quat::look_rotation(chest - from));
  std::vector<eng::FeedbackEvent> hurts;
  for (int i = 0; i < 10; ++i) {  // 10 units at 200 units a second: well past the player
    s.frame();
    for (const eng::FeedbackEvent& ev : s.engine().feedback()->last_frame())
      if (ev.kind == eng::FeedbackEvent::Kind::Hurt) hurts.push_back(ev);
  }
  EXPECT_EQ(health->playerHealth, 95);
  // Reported once, pointing back where the bullet came from.
  ASSERT_EQ(hurts.size(), 1u);
  EXPECT_EQ(hurts[0].amount, 5);
  EXPECT_NEAR(eng::dot(hurts[0].dir, eng::normalize(from - chest)), 1, 1e-4);
  s.frames(10);
  EXPECT_EQ(health->playerHealth, 95);
  EXPECT_FALSE(s.engine().find_path("Canvas/LevelFailed")->active_self());
}

// --- Civilians ----------------------------------------------------------------------------

TEST(CivilianHealth, WoundedRunsFasterAndShotDownFailsTheLevelSilently) {
  struct Case {
    std::vector<int> hits;
    int health;
    float speed;
    bool walking, running, failed;
  } cases[] = {
      {{4}, 6, 1.5f, true, false, false},  // calm: only walks
      {{5}, 5, 3, false, true, false},     // wounded from 5 down to 1
      {{8}, 2, 3, false, true, false},
      {{9}, 1, 3, false, true, false},
      {{10}, 0, 1.5f, true, true, true},    // shot down at 0
      {{20}, -10, 1.5f, true, true, true},  // a head hit fails at once
      {{8, 8}, -6, 3, true, true, true},    // wounded, then shot down
      // A script can deal any 32-bit damage: health saturates at the ends of the range.
      {{INT32_MIN}, INT32_MAX, 1.5f, true, false, false},
      {{INT32_MAX, INT32_MAX}, INT32_MIN, 1.5f, true, true, true},
      {{10, 5}, -5, 1.5f, true, true, true},  // hit again once down: it died once
  };
  for (const Case& c : cases) {
    std::string hits;
    for (int h : c.hits) hits += " " + std::to_string(h);
    SCOPED_TRACE("hits" + hits);
    LiveScene s;
    // Both parameters start false, so a set to true shows.
    s.write("animators/civilian.json", {{"parameters", {{"isWalking", false}, {"isRunning", false}}},
                                        {"default", "Walk"},
                                        {"states", {{{"name", "Walk"}}}}});
    json civilian = object("Civilian", {{{"type", "NavMeshAgent"}, {"speed", 1.5}},
                                        {{"type", "Animator"}, {"controller", "animators/civilian.json"}},
                                        {{"type", "Health_Civilian"}, {"levelFailedPanel", "Canvas/LevelFailed"}}});
    ASSERT_TRUE(s.launch(objects({controller_objects(), civilian})));
    auto* h = s.get<Health_Civilian>("Civilian");
    ASSERT_EQ(h->currentHealth, 10);
    int kills = 0;
    for (int d : c.hits) {
      h->Damage(d);
      s.frame();
      for (const eng::FeedbackEvent& ev : s.engine().feedback()->last_frame())
        kills += ev.kind == eng::FeedbackEvent::Kind::Kill && ev.target == s.at("Civilian")->ref();
    }
    EXPECT_EQ(kills, c.failed ? 1 : 0) << "the front ends hear of the death once";
    auto* anim = s.get<eng::Animator>("Civilian");
    EXPECT_EQ(h->currentHealth, c.health);
    EXPECT_EQ(s.get<eng::NavMeshAgent>("Civilian")->speed, c.speed);
    EXPECT_EQ(anim->get_bool("isWalking"), c.walking);
    EXPECT_EQ(anim->get_bool("isRunning"), c.running);
    EXPECT_EQ(s.at("Canvas/LevelFailed")->active_self(), c.failed);
    EXPECT_EQ(s.count("sound: level_failed"), 0);
    EXPECT_EQ(s.count("ad: interstitial"), 0);
  }
}

}  // namespace
