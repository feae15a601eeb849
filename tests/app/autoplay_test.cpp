#include "Autoplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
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
            for (int l = 2; l <= 20; ++l) rest += "level " + std::to_string(l) + ": not opened\n";
            return rest;
          }() +
          "autoplay: 0 won, 2 lost\n");
  EXPECT_EQ(p.levels, 0);
  EXPECT_EQ(p.coins, 0);
}

}  // namespace

namespace {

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
