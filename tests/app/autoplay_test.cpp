/*
 * Runs the autoplay bot over the game's 20 levels and checks its status, its printed report and
 * the coins and levels left in the prefs. Each test calls play(), which builds its own FreshGame
 * and reads the prefs back while that game still exists. The expected coins come from cash_sum(),
 * worked out apart from the game, so a change to level rewards or rifle prices must be matched
 * here.
 */
#include "Autoplay.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "menu/MainMenu.h"
#include "platform/prefs/Prefs.h"
#include "support/FreshGame.h"

namespace {

struct Played {
  std::string out;
  int status = 0;
  int coins = 0, levels = 0;
};

Played play(int rifle, game::AutoplayOptions a = {}) {
  testing_support::FreshGame run;
  game::Game& g = run.game();
  // Overwrites any rifle the caller set in its options.
  a.rifle = rifle;
  std::ostringstream out;
  Played p;
  p.status = game::autoplay(g, a, out);
  p.out = out.str();
  p.coins = g.services().prefs().get_int("Coins");
  p.levels = g.services().prefs().get_int("Levels");
  return p;
}

int cash_sum() {
  int sum = 0;
  // Level 1 adds 100 and level 20 adds 1050, 11500 in all.
  for (int l = 1; l <= 20; ++l) sum += 100 + 50 * (l - 1);
  return sum;
}

TEST(Autoplay, WinsEveryLevelWithTheFreeRifleAndEarnsTheCashTable) {
  Played p = play(1);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("autoplay: 20 won, 0 lost"), std::string::npos) << p.out;
  EXPECT_EQ(p.levels, 20);
  EXPECT_EQ(p.coins, cash_sum());
}

}  // namespace

namespace {

TEST(Autoplay, BuysTheBestRifleItCanAffordAndPaysForItFromTheWinnings) {
  // Code 0 leaves the choice of rifle to the bot; 11500 earned less 6000 spent leaves 5500.
  Played p = play(0);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("autoplay: 20 won, 0 lost"), std::string::npos) << p.out;
  EXPECT_EQ(p.levels, 20);
  // Every shop rifle is bought on the way (prices 1000, 2000 and 3000).
  EXPECT_EQ(p.coins, cash_sum() - 6000) << p.out;
}

TEST(Autoplay, WithTheSniperOnlySaysWhereTheAmmunitionRunsOut) {
  Played p = play(5);
  EXPECT_NE(p.status, 0);
  EXPECT_NE(p.out.find("out of ammunition"), std::string::npos) << p.out;
  EXPECT_GE(p.levels, 5);  // six bullets win levels of up to six enemies
}

TEST(Autoplay, ALostLevelIsRestartedWithTheSameWeaponUntilTheTriesRunOut) {
  game::AutoplayOptions a;
  a.max_tries = 2;
  a.level_seconds = 1;  // too short to win: each attempt is lost on time
  Played p = play(1, a);
  EXPECT_NE(p.status, 0);
  EXPECT_EQ(
      p.out,
      "level 1: lost in 1 s (time ran out)\n"
      "level 1: lost in 1 s (time ran out)\n" +
          [] {
            std::string rest;
            // Both tries go on level 1, so the 19 levels after it get a line each without being
            // played.
            for (int l = 2; l <= 20; ++l) rest += "level " + std::to_string(l) + ": not opened\n";
            return rest;
          }() +
          "autoplay: 0 won, 2 lost\n");
  EXPECT_EQ(p.levels, 0);
  EXPECT_EQ(p.coins, 0);
}

}  // namespace
