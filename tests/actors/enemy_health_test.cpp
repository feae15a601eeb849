// Enemy health: the once-only death and the removal 3 s later, the alert waves with the
// enemy-wave panel, and the health a new enemy of a slot starts with.
#include "actors/EnemyHealth.h"

#include <gtest/gtest.h>

#include <optional>

#include "actors/Patrol_AI.h"
#include "level/GameManager.h"
#include "support/LiveScene.h"

using namespace testing_support;

namespace {

struct Member {
  const char* cls;
  const char* tag;
  int start;    // health at program start
  double wave;  // game time at which the walker is switched on; 0: never
  bool raiser;  // shows the enemy-wave panel at its wave
};
// Every health class in slot order (slot index = position here).
const Member kMembers[] = {
    {"Health_AI", "Enemy1", 10, 0, false},     {"Health_AI1", "Enemy2", 10, 0, false},
    {"Health_AI2", "Enemy3", 10, 0, false},    {"Health_AI3", "Enemy4", 12, 22, true},
    {"Health_AI4", "Enemy5", 12, 22, false},   {"Health_AI5", "Enemy6", 12, 22, false},
    {"Health_AI6", "Enemy7", 16, 62, true},    {"Health_AI7", "Enemy8", 16, 62, false},
    {"Health_AI8", "Enemy9", 16, 62, false},   {"Health_AI9", "Enemy10", 18, 72, true},
    {"Health_AI10", "Enemy11", 18, 72, false}, {"Health_AI11", "Enemy12", 18, 72, false},
    {"Health_AI12", "Enemy13", 20, 77, true},  {"Health_AI13", "Enemy14", 20, 77, false},
    {"Health_AI14", "Enemy15", 20, 77, false}, {"Health_AI1a", "Enemy1a", 12, 22, true},
    {"Health_AI1b", "Enemy1b", 12, 22, false}, {"Health_AI1c", "Enemy1c", 16, 62, true},
    {"Health_AI1d", "Enemy1d", 16, 62, false}, {"Health_AI1e", "Enemy1e", 16, 62, false},
};
constexpr int kSlot1 = 0, kSlot4 = 3, kSlot5 = 4, kSlot13 = 12, kSlot1a = 15;

// The classes are reached by name, as scripts reach them, so one table covers all twenty.
const eng::TypeInfo& type_of(const Member& m) { return *eng::Registry::get().find(m.cls); }
int32_t& health(const Member& m) {
  return *static_cast<int32_t*>(type_of(m).static_field("currentHealth")->static_addr);
}

// An enemy as the game lays it out: health, walker and animator on the tagged object. The
// walker waits disabled, as wave slots' walkers do, so the test sees who switches it on.
json enemy(const Member& m) {
  json o = object(m.tag, {{{"type", "Animator"}, {"controller", "animators/enemy.json"}},
                          {{"type", "Patrol_AI"}, {"enabled", false}},
                          {{"type", m.cls}}});
  o["tag"] = m.tag;
  return o;
}

class EnemyHealthTest : public ::testing::Test {
 protected:
  bool launch(std::initializer_list<int> slots) {
    json enemies = json::array();
    for (int i : slots) enemies.push_back(enemy(kMembers[i]));
    s.write("animators/enemy.json", enemy_controller());
    return s.launch(objects({controller_objects(), enemies}));
  }
  eng::Object* enemy_object(int slot) { return s.at(kMembers[slot].tag); }
  eng::Component* health_component(int slot) {
    eng::Object* o = enemy_object(slot);
    return o ? o->get(type_of(kMembers[slot])) : nullptr;
  }
  bool dead_flag(int slot) {
    eng::Component* c = health_component(slot);
    return *static_cast<bool*>(type_of(kMembers[slot]).field("value")->address(c));
  }
  bool is_dead_param(int slot) { return enemy_object(slot)->get<eng::Animator>()->get_bool("isDead"); }
  bool walker_on(int slot) { return enemy_object(slot)->get<Patrol_AI>()->enabled; }
  bool panel_shown() { return s.at("Canvas/EnemyWave")->active_self(); }
  int counter() { return GameManager::ins->enemycounter; }

  LiveScene s;
};

TEST_F(EnemyHealthTest, EachClassStartsAtItsHealthAndDiesExactlyWhenItReachesZero) {
  json enemies = json::array();
  for (const Member& m : kMembers) enemies.push_back(enemy(m));
  s.write("animators/enemy.json", enemy_controller());
  ASSERT_TRUE(s.launch(objects({controller_objects(), enemies})));

  for (int i = 0; i < slots::kCount; ++i) {
    const Member& m = kMembers[i];
    SCOPED_TRACE(m.cls);
    ASSERT_EQ(health(m), m.start);
    const int before = counter();
    // Through the slot, as a shot reaches it: the damage must land on this slot's class only.
    ASSERT_TRUE(actors::damage_slot(i, m.start - 1));
    EXPECT_EQ(health(m), 1);
    EXPECT_FALSE(dead_flag(i));
    EXPECT_FALSE(is_dead_param(i));
    EXPECT_EQ(counter(), before);
    for (int j = i + 1; j < slots::kCount; ++j) ASSERT_EQ(health(kMembers[j]), kMembers[j].start) << kMembers[j].cls;

    ASSERT_TRUE(actors::damage_slot(i, 1));
    EXPECT_EQ(health(m), 0);
    EXPECT_TRUE(dead_flag(i));
    EXPECT_TRUE(is_dead_param(i));
    EXPECT_EQ(counter(), before - 1);
  }
  s.run_for(3);
  for (int i = 0; i < slots::kCount; ++i) EXPECT_EQ(enemy_object(i), nullptr) << kMembers[i].tag;
  EXPECT_FALSE(actors::damage_slot(kSlot1, 1)) << "a removed enemy takes no damage";
}

TEST_F(EnemyHealthTest, DeathHappensOnceAndTheEnemyGoesExactlyThreeSecondsLater) {
  ASSERT_TRUE(launch({kSlot1}));
  s.run_for(1);
  const int before = counter();
  const size_t pending = s.engine().pending_calls();

  // Two killing hits in one frame (a burst), then one more after a second.
  actors::damage_slot(kSlot1, 10);
  actors::damage_slot(kSlot1, 7);
  EXPECT_EQ(health(kMembers[kSlot1]), -7);
  EXPECT_EQ(counter(), before - 1);
  EXPECT_TRUE(dead_flag(kSlot1));
  EXPECT_TRUE(is_dead_param(kSlot1));
  EXPECT_EQ(s.engine().pending_calls(), pending + 1) << "one removal";

  s.run_for(1);
  EXPECT_EQ(s.get<eng::Animator>("Enemy1")->current_state_name(), "Dead");
  actors::damage_slot(kSlot1, 5);
  EXPECT_EQ(health(kMembers[kSlot1]), -12);
  EXPECT_EQ(counter(), before - 1);
  EXPECT_EQ(s.engine().pending_calls(), pending + 1);

  // 3 s after the first death, not after the late hit.
  const int frames_left = static_cast<int>(std::lround(2 / s.dt()));
  EXPECT_EQ(s.frames_until([&] { return enemy_object(kSlot1) == nullptr; }, 1000), frames_left);
  EXPECT_EQ(counter(), before - 1);
}

// Damage and the enemy counter are 32-bit and scripts can put anything there: they saturate at
// the ends of the range instead of wrapping, and the enemy still dies once.
TEST_F(EnemyHealthTest, HealthAndTheEnemyCounterSaturateAtTheEndsOfTheRange) {
  ASSERT_TRUE(launch({kSlot1}));
  actors::damage_slot(kSlot1, INT32_MIN);  // healed as far as it goes
  EXPECT_EQ(health(kMembers[kSlot1]), INT32_MAX);
  EXPECT_FALSE(dead_flag(kSlot1));
  GameManager::ins->enemycounter = INT32_MIN;
  actors::damage_slot(kSlot1, INT32_MAX);
  EXPECT_EQ(health(kMembers[kSlot1]), 0);
  EXPECT_TRUE(dead_flag(kSlot1));
  EXPECT_EQ(counter(), INT32_MIN);
  actors::damage_slot(kSlot1, INT32_MAX);
  actors::damage_slot(kSlot1, INT32_MAX);
  EXPECT_EQ(health(kMembers[kSlot1]), INT32_MIN);
  EXPECT_EQ(counter(), INT32_MIN);
}

// The whole roster in one scene: each enemy's walker must come on at its own wave's time, and
// the panel must show once per wave (two raisers in waves 1 and 2) for 2 s, the warning
// starting in that one frame only.
TEST_F(EnemyHealthTest, WavesSwitchWalkersOnAndShowThePanelForTwoSeconds) {
  json enemies = json::array();
  for (const Member& m : kMembers) enemies.push_back(enemy(m));
  s.write("animators/enemy.json", enemy_controller());
  ASSERT_TRUE(s.launch(objects({controller_objects(), enemies})));

  std::vector<std::optional<double>> switched_on(slots::kCount);
  std::vector<std::pair<double, double>> shown;  // [from, to) of each showing
  std::vector<std::pair<double, int>> warnings;  // frames with warning starts: time, starts
  int warning_lines = 0;
  while (s.time() < 85) {
    s.frame();
    for (int i = 0; i < slots::kCount; ++i)
      if (!switched_on[i] && walker_on(i)) switched_on[i] = s.time();
    const bool up = panel_shown();
    if (up && (shown.empty() || shown.back().second >= 0)) shown.push_back({s.time(), -1});
    if (!up && !shown.empty() && shown.back().second < 0) shown.back().second = s.time();
    if (int now = s.count("sound: warning"); now > warning_lines) {
      warnings.push_back({s.time(), now - warning_lines});
      warning_lines = now;
    }
  }

  constexpr double kFrame = 1e-3;  // the same frame, not merely the same second
  for (int i = 0; i < slots::kCount; ++i) {
    const Member& m = kMembers[i];
    SCOPED_TRACE(m.cls);
    if (m.wave == 0) {
      EXPECT_FALSE(switched_on[i]) << "no wave switches this walker on";
    } else {
      ASSERT_TRUE(switched_on[i]);
      EXPECT_NEAR(*switched_on[i], m.wave, kFrame);
    }
  }
  struct Wave {
    double at;
    int raisers;  // each starts the warning; in one frame they restart one source, heard once
  } waves[] = {{22, 2}, {62, 2}, {72, 1}, {77, 1}};
  ASSERT_EQ(shown.size(), 4u);
  ASSERT_EQ(warnings.size(), 4u);
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE("wave " + std::to_string(w + 1));
    EXPECT_NEAR(shown[w].first, waves[w].at, kFrame);
    EXPECT_NEAR(shown[w].second, waves[w].at + 2, kFrame);
    EXPECT_NEAR(warnings[w].first, waves[w].at, kFrame);
    EXPECT_EQ(warnings[w].second, waves[w].raisers);
  }
}

// Slot 4 (the panel raiser of wave 1) and slot 5 (a plain member) only.
TEST_F(EnemyHealthTest, EnemyRemovedBeforeItsWaveNeverActsOnIt) {
  struct Case {
    const char* what;
    double at;     // game time of the kill or removal
    bool destroy;  // removed outright instead of killed (removal 3 s later)
    bool acts;     // slot 4 still switches its walker on and shows the panel at 22 s
  } cases[] = {
      {"killed 5 s before, removed 2 s before", 17, false, false},
      {"removed outright long before", 5, true, false},
      {"killed 1.5 s before, still there at the wave", 20.5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveScene fresh;
    fresh.write("animators/enemy.json", enemy_controller());
    ASSERT_TRUE(fresh.launch(objects({controller_objects(), enemy(kMembers[kSlot4]), enemy(kMembers[kSlot5])})));
    fresh.run_for(c.at);
    eng::Object* four = fresh.at("Enemy4");
    if (c.destroy) fresh.engine().destroy(four->ref());
    else actors::damage_slot(kSlot4, 12);

    bool four_on = false, panel = false;
    while (fresh.time() < 22 - 1.5 * fresh.dt()) {  // up to the frame before the wave
      fresh.frame();
      if (eng::Object* o = fresh.at("Enemy4")) four_on |= o->get<Patrol_AI>()->enabled;
      panel |= fresh.at("Canvas/EnemyWave")->active_self();
    }
    EXPECT_FALSE(fresh.get<Patrol_AI>("Enemy5")->enabled) << "nothing before the wave";
    EXPECT_FALSE(four_on || panel);
    fresh.frame();  // the wave's frame
    EXPECT_TRUE(fresh.get<Patrol_AI>("Enemy5")->enabled) << "the other member's wave still comes";
    if (eng::Object* o = fresh.at("Enemy4")) four_on = o->get<Patrol_AI>()->enabled;
    EXPECT_EQ(four_on, c.acts);
    EXPECT_EQ(fresh.at("Canvas/EnemyWave")->active_self(), c.acts);
    EXPECT_EQ(fresh.count("sound: warning"), c.acts ? 1 : 0);
  }
}

// Killed 1.5 s before its wave, the raiser still raises the panel, but is removed 1.5 s after
// it, before its own "off" is due: the panel must not stay up for the rest of the level.
TEST_F(EnemyHealthTest, PanelRaisedByAnEnemyRemovedBeforeItsOffDoesNotStayUp) {
  ASSERT_TRUE(launch({kSlot4}));
  s.run_for(20.5);
  actors::damage_slot(kSlot4, 12);
  s.run_for(1.6);  // the wave at 22 s
  EXPECT_TRUE(panel_shown());
  s.run_for(1.5);  // removed at 23.5 s, before the "off" due at 24 s
  EXPECT_EQ(enemy_object(kSlot4), nullptr);
  EXPECT_FALSE(panel_shown());
  s.run_for(6);
  EXPECT_FALSE(panel_shown());
}

TEST_F(EnemyHealthTest, PauseDuringTheWaitMovesTheWaveByThePause) {
  ASSERT_TRUE(launch({kSlot4}));
  s.run_for(5);
  GameManager::ins->butonarg("Pause");
  s.run_for(10);
  EXPECT_FALSE(panel_shown());
  GameManager::ins->butonarg("Resume");

  const long per_second = std::lround(1 / s.dt());
  const long resumed = s.frames_run();
  ASSERT_GT(s.frames_until([&] { return panel_shown(); }, 100000), 0);
  EXPECT_EQ(s.frames_run(), 32 * per_second) << "10 s of frames later than without the pause";
  EXPECT_GT(s.frames_run(), resumed);
  EXPECT_TRUE(walker_on(kSlot4));
  ASSERT_GT(s.frames_until([&] { return !panel_shown(); }, 100000), 0);
  EXPECT_EQ(s.frames_run(), 34 * per_second);
}

// The game keeps a slot's health in a static; a new enemy of the slot (a restarted level)
// must begin whole, not with what the last one had left.
TEST_F(EnemyHealthTest, NewEnemyOfASlotStartsWithFullHealth) {
  ASSERT_TRUE(launch({kSlot1, kSlot13}));
  actors::damage_slot(kSlot1, 4);
  actors::damage_slot(kSlot13, 25);
  ASSERT_EQ(health(kMembers[kSlot1]), 6);
  ASSERT_EQ(health(kMembers[kSlot13]), -5);

  GameManager::ins->butonarg("Restart");
  s.frame();  // the reload
  ASSERT_NE(enemy_object(kSlot1), nullptr);
  EXPECT_EQ(health(kMembers[kSlot1]), 10);
  EXPECT_EQ(health(kMembers[kSlot13]), 20);
  const int before = counter();
  actors::damage_slot(kSlot1, 9);
  actors::damage_slot(kSlot13, 0);
  EXPECT_FALSE(dead_flag(kSlot1));
  EXPECT_FALSE(dead_flag(kSlot13));
  EXPECT_EQ(counter(), before);
}

// The real level 5: slots 4 to 6 wait at their start until the wave at 22 s, which shows the
// enemy-wave banner for 2 s; slots 1 to 3 walk from the start.
TEST(EnemyHealthRealContent, LevelFiveWaveComesAt22Seconds) {
  LiveScene s;
  ASSERT_TRUE(s.launch_level(5));
  auto walker = [&](const char* tag) {
    return static_cast<bool>(s.engine().find_with_tag(tag)->get<Patrol_AI>()->enabled);
  };
  eng::Object* panel = GameManager::ins->enemywavepanel.get();
  ASSERT_NE(panel, nullptr);
  for (const char* t : {"Enemy1", "Enemy2", "Enemy3"}) EXPECT_TRUE(walker(t)) << t;
  for (const char* t : {"Enemy4", "Enemy5", "Enemy6"}) EXPECT_FALSE(walker(t)) << t;

  ASSERT_GT(s.frames_until([&] { return panel->active_self(); }, 100000), 0);
  EXPECT_NEAR(s.time(), 22, 1e-3);
  for (const char* t : {"Enemy4", "Enemy5", "Enemy6"}) EXPECT_TRUE(walker(t)) << t;
  EXPECT_EQ(s.count("sound: warning"), 1);
  std::vector<eng::Vec3> waiting_at;
  for (const char* t : {"Enemy4", "Enemy5", "Enemy6"}) waiting_at.push_back(s.engine().find_with_tag(t)->position());
  ASSERT_GT(s.frames_until([&] { return !panel->active_self(); }, 100000), 0);
  EXPECT_NEAR(s.time(), 24, 1e-3);
  int i = 0;
  for (const char* t : {"Enemy4", "Enemy5", "Enemy6"})  // on their way now
    EXPECT_GT(eng::distance(s.engine().find_with_tag(t)->position(), waiting_at[i++]), 1) << t;
}

}  // namespace
