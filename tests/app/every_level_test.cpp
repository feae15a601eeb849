// Every level can be won by shooting with each weapon the menu hands out: the four shop
// rifles, and the sniper (its six bullets, then the rifle set, where only head hits count).
#include <gtest/gtest.h>

#include <string>

#include "Autoplay.h"
#include "support/FreshGame.h"

namespace {

class EveryLevel : public testing::TestWithParam<int> {};

TEST_P(EveryLevel, IsWonByShootingWithThisRifleCode) {
  const int code = GetParam();
  for (int level = 1; level <= 20; ++level) {
    testing_support::FreshGame run;
    ASSERT_TRUE(run.started());
    const game::LevelOutcome r = game::autoplay_level(run.game(), level, code);
    EXPECT_TRUE(r.won) << "level " << level << " with rifle code " << code << ": " << r.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(RifleCodes, EveryLevel, testing::Values(1, 2, 3, 4, 5),
                         [](const testing::TestParamInfo<int>& i) { return "code" + std::to_string(i.param); });

}  // namespace
