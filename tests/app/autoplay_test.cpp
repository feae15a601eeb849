#include "Autoplay.h"
#include "Human.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <regex>
#include <sstream>

#include "menu/MainMenu.h"
#include "platform/core/Component.h"
#include "platform/data/Describe.h"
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

namespace {

game::AutoplayOptions human(uint64_t seed, int skill = game::kDefaultSkill) {
  game::AutoplayOptions a;
  a.human = true;
  a.seed = seed;
  a.skill = skill;
  return a;
}

// Every line a person's run prints is the bot's line with the person's figures after it.
TEST(AutoplayHuman, PrintsTheBotsLinesWithHealthShotsHitsAndCiviliansHit) {
  const Played p = play(0, human(1));
  const std::regex won(R"(level \d+: won in [0-9.]+ s, \d+ head shots, coins \d+, health \d+, shots \d+, hits \d+, )"
                       R"(civilians hit \d+)"),
      lost(R"(level \d+: lost in [0-9.]+ s \([^)]+\), health \d+, shots \d+, hits \d+, civilians hit \d+)"),
      not_opened(R"(level \d+: not opened)"), last(R"(autoplay: \d+ won, \d+ lost)");
  std::istringstream lines(p.out);
  int played = 0;
  for (std::string line; std::getline(lines, line);) {
    const bool level_line = std::regex_match(line, won) || std::regex_match(line, lost);
    played += level_line;
    EXPECT_TRUE(level_line || std::regex_match(line, not_opened) || std::regex_match(line, last)) << line;
  }
  EXPECT_GE(played, 1) << p.out;
  EXPECT_NE(p.out.find("autoplay: "), std::string::npos) << p.out;
}

// A person is slower and less sure than the perfect aim: more shots than hits, and a level
// takes him longer.
TEST(AutoplayHuman, MissesSomeShotsAndTakesLongerThanThePerfectAim) {
  testing_support::FreshGame perfect, person;
  const game::LevelOutcome exact = game::autoplay_level(perfect.game(), 1, 1);
  const game::LevelOutcome human_run = game::autoplay_level_human(person.game(), 1, human(1));
  ASSERT_TRUE(exact.won);
  ASSERT_TRUE(human_run.won) << human_run.reason;
  EXPECT_GT(human_run.seconds, exact.seconds);
  EXPECT_GT(human_run.shots, human_run.hits);
  EXPECT_GE(human_run.hits, 3);  // three enemies, each hit at least once
  EXPECT_LT(exact.seconds, 5);
}

// The same seed plays the same game; another seed draws other reactions and aim errors.
TEST(AutoplayHuman, IsDeterministicPerSeed) {
  auto level = [](uint64_t seed, int skill) {
    testing_support::FreshGame run;
    const game::LevelOutcome o = game::autoplay_level_human(run.game(), 5, human(seed, skill));
    return std::to_string(o.won) + " " + std::to_string(o.seconds) + " " + std::to_string(o.shots) + " " +
           std::to_string(o.hits) + " " + std::to_string(o.health);
  };
  EXPECT_EQ(level(7, 3), level(7, 3));
  EXPECT_NE(level(7, 3), level(8, 3));
  EXPECT_NE(level(7, 1), level(7, 5));
}

// The rifle a player holds at a level, having won the ones before with the bot's choice: the
// free one until the winnings buy a better one, each bought once.
TEST(AutoplayHuman, HoldsTheRifleTheWinningsOfTheLevelsBeforeBuy) {
  std::vector<int32_t> cash;
  for (int l = 1; l <= 20; ++l) cash.push_back(100 + 50 * (l - 1));
  struct Case {
    int level, code;
  };
  // 1000 after level 5 buys the second rifle, 2250 after level 10 the third, 3750 after level
  // 15 the fourth: the coins the bot's run shows.
  for (const Case c :
       {Case{1, 1}, Case{5, 1}, Case{6, 2}, Case{10, 2}, Case{11, 3}, Case{15, 3}, Case{16, 4}, Case{20, 4}})
    EXPECT_EQ(game::rifle_for_level(cash, c.level), c.code) << "level " << c.level;
  EXPECT_EQ(game::rifle_for_level({}, 9), 1);
}

namespace fs = std::filesystem;
using nlohmann::json;

// The game's win forgotten at once: "Levels" set back to 0 every frame of the level.
class ForgetsTheWin : public eng::Component {
 public:
  void on_update() override { engine().services().prefs().set_int("Levels", 0); }
  static void describe(eng::TypeBuilder<ForgetsTheWin>&) {}
};
ENG_COMPONENT(ForgetsTheWin);

TEST(Autoplay, AWinThatOpensNoLevelStopsTheBotWithALineSayingSo) {
  // The game's own assets, with the gameplay scene carrying the forgetful object.
  testing_support::TempDir assets;
  const fs::path real = game::default_assets_dir();
  for (const auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), assets.path() / e.path().filename());
  fs::create_directories(assets.path() / "scenes");
  for (const auto& e : fs::directory_iterator(real / "scenes")) {
    json scene = json::parse(std::ifstream(e.path()));
    if (e.path().filename() == "gameplay.json")
      scene["objects"].push_back({{"name", "Forgetful"}, {"components", {{{"type", "ForgetsTheWin"}}}}});
    std::ofstream(assets.path() / "scenes" / e.path().filename()) << scene.dump();
  }
  testing_support::TempDir data;
  game::Options o;
  o.assets_dir = assets.path();
  o.data_dir = data.path();
  game::Game g(o);
  std::string err;
  ASSERT_TRUE(g.start(err)) << err;
  game::AutoplayOptions a;
  a.rifle = 1;
  std::ostringstream out;
  const int status = game::autoplay(g, a, out);
  EXPECT_EQ(status, 1) << out.str();
  EXPECT_NE(out.str().find("level 1: won in"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("level 2: not opened by the win (\"Levels\" is 0); the bot stops\n"
                           "autoplay: 1 won, 0 lost\n"),
            std::string::npos)
      << out.str();
}

}  // namespace
