// The same level at any frame time from 1/30 to 1/240 s: an idle player under the real
// levels' enemy fire loses the same health over the same game time, the same bullets reach
// him, each at most a few frames earlier or later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "level/FPS_Health.h"
#include "support/LiveScene.h"

using namespace testing_support;

namespace {

constexpr float kBulletDamage = 5;
// Frame times the game is played at: phones at 30, 50 and 60 Hz, desktops up to 240 Hz, and
// two that divide no delay or shot interval evenly (a measured frame is never a round number).
const float kFrameTimes[] = {1.0f / 30, 1.0f / 50, 1.0f / 60, 1.0f / 100, 1.0f / 240, 0.0271f, 0.0073f};
// The enemies' walk and fire start are handed on from component to component once a frame (the
// walker sees its agent arrive, the animator enters its state, the gun starts), so at 30 Hz the
// first volley comes a few frames later than at 240 Hz. It only shifts the volleys in time.
constexpr double kLag = 0.2;

struct Played {
  float health = 0;          // after the game time asked for
  std::vector<double> hits;  // game time since the level started of each bullet taken, a second on
};

// Level `level` played by a player who never moves or shoots, for `seconds` of game time and
// a second more.
Played idle_player(int level, float dt, double seconds) {
  LiveScene scene(dt);
  Played run;
  if (!scene.launch_level(level)) return run;
  auto* health = scene.get<FPS_Health>("Player");
  if (!health) {
    ADD_FAILURE() << "no player health";
    return run;
  }
  float seen = health->playerHealth;
  const long at = std::lround(seconds / dt), end = std::lround((seconds + 1) / dt);
  while (scene.frames_run() < end) {
    scene.frame();
    for (; seen - health->playerHealth >= kBulletDamage / 2; seen -= kBulletDamage) run.hits.push_back(scene.time());
    if (scene.frames_run() == at) run.health = health->playerHealth;
  }
  return run;
}

struct Case {
  int level;
  double seconds;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << "level " << c.level << " for " << c.seconds << " s"; }
};

class FrameTime : public ::testing::TestWithParam<Case> {};

TEST_P(FrameTime, AnIdlePlayerTakesTheSameBulletsAtEveryFrameTime) {
  const auto [level, seconds] = GetParam();
  const Played reference = idle_player(level, 1.0f / 240, seconds);
  int in_time = 0;
  while (in_time < static_cast<int>(reference.hits.size()) && reference.hits[in_time] <= seconds) ++in_time;
  ASSERT_GT(in_time, 3) << "level " << level << ": the enemies must reach the player for the test to mean anything";
  float lowest = 1e9f, highest = -1e9f;
  std::string table;
  for (float dt : kFrameTimes) {
    SCOPED_TRACE("level " + std::to_string(level) + " at frame time " + std::to_string(dt));
    const Played run = idle_player(level, dt, seconds);
    table += " " + std::to_string(static_cast<int>(run.health));
    lowest = std::min(lowest, run.health);
    highest = std::max(highest, run.health);
    EXPECT_GE(run.hits.size(), static_cast<size_t>(in_time));
    for (size_t k = 0; k < static_cast<size_t>(in_time) && k < run.hits.size(); ++k)
      if (std::fabs(run.hits[k] - reference.hits[k]) > kLag) {
        ADD_FAILURE() << "bullet " << k + 1 << " of " << in_time << " came at " << run.hits[k] << " s, at 1/240 s at "
                      << reference.hits[k] << " s";
        break;
      }
  }
  EXPECT_LE(highest - lowest, kBulletDamage) << "health after " << seconds << " s by frame time:" << table;
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameTime, ::testing::Values(Case{1, 30}, Case{10, 60}, Case{15, 100}, Case{20, 130}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Level" + std::to_string(i.param.level) + "For" +
                                  std::to_string(static_cast<int>(i.param.seconds)) + "s";
                         });

}  // namespace
