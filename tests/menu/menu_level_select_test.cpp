// Level selection: the chosen level and its base reward handed to the gameplay scene, the
// interstitial, the loading panel and the load 5 s later.
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include "menu/MenuFixture.h"

using namespace testing_support;

namespace {

using menuLevelSelect = MenuTest;

// The coins line is printed after 300 frames and must come before the scene line, which shows the
// load has not happened too early. Level and reward are printed again after it because the
// gameplay scene has to find the same values, here 3 and 31.
TEST_F(menuLevelSelect, ALevelButtonHandsOverLevelAndRewardAndLoadsGameplayFiveSecondsLater) {
  RunResult r =
      run(kFence +
          "level 3\nprint MainMenu.currentlevel\nprint MainMenu.currentCash\nprint active Loading\n"
          // The load is asked for in the 300th frame and takes effect at the next.
          "frames 300\nprint prefs Coins\nframes 1\nprint MainMenu.currentlevel\nprint MainMenu.currentCash\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      lines_after(r, kFenced),
      (std::vector<std::string>{"ad: interstitial", "MainMenu.currentlevel = 3",
                                "MainMenu.currentCash = " + std::to_string(fixture_cash(3)), "active Loading = true",
                                "prefs Coins = 0", "scene: 2 Gameplay", "MainMenu.currentlevel = 3",
                                "MainMenu.currentCash = " + std::to_string(fixture_cash(3))}));
}

TEST_F(menuLevelSelect, ALevelWithoutACashEntryIsRecordedAndGoesNowhere) {
  // Set before `assets_path()` first writes the scene. The 20 level buttons remain, so level 4 has
  // a button but no cash entry.
  layout.cash = {100, 150, 200};
  struct Case {
    const char* level;
    bool loads;
  };
  // Level 3 is the last with an entry and takes index 2, which holds 200. The others lie just
  // outside the table or at the ends of the int range, where `level - 1` would overflow for the
  // lowest value.
  for (Case c : {Case{"3", true},
                 {"4", false},
                 {"0", false},
                 {"-1", false},
                 {"21", false},
                 {"2147483647", false},
                 {"-2147483648", false}}) {
    SCOPED_TRACE(c.level);
    TempDir fresh;
    // 77 is set beforehand so that a refused level can be seen to leave the reward untouched. The
    // 6 s wait outlasts the 5 s delay, so a load that should not happen would show.
    RunResult r =
        run_script("set MainMenu.currentCash 77\n" + kFence + "level " + c.level +
                       "\nprint MainMenu.currentlevel\nprint MainMenu.currentCash\nwait 6\n",
                   fresh.path(), assets_path(), [&](eng::Engine& e) { EXPECT_EQ(e.scene_index(), c.loads ? 2 : 0); });
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> want{std::string("MainMenu.currentlevel = ") + c.level,
                                  std::string("MainMenu.currentCash = ") + (c.loads ? "200" : "77")};
    // The interstitial is traced by the press itself, ahead of the two prints, and the scene
    // change comes last, during the wait.
    if (c.loads) {
      want.insert(want.begin(), "ad: interstitial");
      want.push_back("scene: 2 Gameplay");
    }
    EXPECT_EQ(lines_after(r, kFenced), want);
  }
}

// The load asked for by level 2 is due at 5 s and that of level 5 at 7 s. The scene changes at the
// first, but with the values of the second choice: level 5 and reward 51. The final 10 s wait runs
// past 7 s to show that no second load follows.
TEST_F(menuLevelSelect, ASecondChoiceWithinTheWaitWinsAndTheSceneLoadsOnce) {
  RunResult r =
      run("level 2\nwait 2\nlevel 5\nwait 3\nframes 1\nprint MainMenu.currentlevel\n"
          "print MainMenu.currentCash\nwait 10\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.count("ad: interstitial"), 2);
  EXPECT_EQ(r.count("scene: 2 Gameplay"), 1);  // the second load ended with the menu scene
  EXPECT_TRUE(r.has("MainMenu.currentlevel = 5"));
  EXPECT_TRUE(r.has("MainMenu.currentCash = " + std::to_string(fixture_cash(5))));
}

}  // namespace
