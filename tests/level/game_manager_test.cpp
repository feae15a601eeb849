/*
 * Plays whole levels of the game from text scripts and checks what the run prints, logs and saves.
 * A test writes level assets into a temporary directory, sets the level and cash before the
 * Gameplay scene loads, steps frames or waits, destroys enemies or presses buttons, and then
 * searches the collected output. Where text is not enough, a callback inspects the live engine
 * instead. The LevelSpine tests share a fixture with twenty complete levels, while the
 * LevelSpineLayouts tests write small or deliberately incomplete ones of their own.
 */
#include "level/GameManager.h"

#include <gtest/gtest.h>

#include "level/LevelFixture.h"

using namespace testing_support;

namespace {

// Twenty levels, each with exactly its roster's enemies.
struct LevelSpine : ::testing::Test {
  // The test framework builds a new fixture for each test, so neither the assets nor the saved
  // prefs carry over from one test to another. Several runs inside one test do share them, unless
  // the test makes a directory of its own.
  TempDir assets, data;
  void SetUp() override {
    std::vector<LevelLayout> levels;
    // Position in the vector decides the level number: index 0 becomes level 1.
    for (int L = 1; L <= 20; ++L) levels.push_back({roster_tags(L)});
    write_level_assets(assets, levels);
  }
  RunResult run(const std::string& script) { return run_script(script, data.path(), assets.path()); }
  // Both values are set before the load so that the level's start finds them. The load takes
  // effect when the next frame begins, so the single frame is part of starting: without it, the
  // commands that follow would run before the scene is there.
  static std::string start_level(int L, int cash = 0) {
    return "set MainMenu.currentlevel " + std::to_string(L) + "\nset MainMenu.currentCash " + std::to_string(cash) +
           "\nload Gameplay\nframes 1\n";
  }
  // Steps no frames between the removals, so the slots all empty before the game looks again and
  // the delay to the win counts from the next frame the caller runs.
  static std::string kill_all(int L) {
    std::string s;
    for (auto& t : roster_tags(L)) s += "destroy " + t + "\n";
    return s;
  }
};

TEST_F(LevelSpine, StartSetsCounterFromRosterAndLogsSceneValue) {
  struct Case {
    int level, counter;
  };
  // The first entry has to name its type: the element type of the braced list is deduced from it,
  // and the bare pairs after it are then converted.
  for (Case c : {Case{1, 3},
                 {2, 3},
                 {3, 5},
                 {4, 5},
                 {5, 6},
                 {6, 8},
                 {7, 8},
                 {8, 9},
                 {10, 9},
                 {11, 10},
                 {12, 10},
                 {14, 10},
                 {15, 12},
                 {18, 12},
                 {19, 15},
                 {20, 15}}) {
    RunResult r = run(start_level(c.level) +
                      "print GameManager.enemycounter\nprint GameManager.enemyCounttext\n"
                      "print active Levels/Level" +
                      std::to_string(c.level) + "\n");
    SCOPED_TRACE("level " + std::to_string(c.level));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.has("log: 20")) << r.out;  // the scene's value, before the roster's
    EXPECT_TRUE(r.has("GameManager.enemycounter = " + std::to_string(c.counter)));
    EXPECT_TRUE(r.has("GameManager.enemyCounttext = " + std::to_string(c.counter)));
    EXPECT_TRUE(r.has("active Levels/Level" + std::to_string(c.level) + " = true"));
  }
}

TEST_F(LevelSpine, PlayerStandsAtTheLevelsSpawnPointAndOnlyThatGroupIsActive) {
  // The callback gets the engine once the script has run, with the level still loaded.
  RunResult r = run_script(start_level(7), data.path(), assets.path(), [](eng::Engine& e) {
    eng::Object* player = e.find_path("Player").get();
    eng::Object* spawn = e.find_path("Spawns/Spawn7").get();
    // A failed assertion here leaves only the lambda, so the status check after the run still
    // happens.
    ASSERT_TRUE(player && spawn);
    EXPECT_EQ(player->position(), spawn->position());
    // Directions are compared by dot product, which is 1 for two unit vectors pointing the same
    // way, and the tolerance absorbs rounding. The position, by contrast, must match exactly.
    eng::Vec3 f = player->forward(), g = spawn->forward();
    EXPECT_NEAR(eng::dot(f, g), 1.0f, 1e-5f);
    for (int L = 1; L <= 20; ++L)
      EXPECT_EQ(e.find_path("Levels/Level" + std::to_string(L))->active_self(), L == 7) << L;
    auto* gm = e.find_first<GameManager>();
    EXPECT_EQ(gm->enemy(0).get()->name(), "Enemy1");
    EXPECT_FALSE(gm->enemy(15));  // 1a is not in level 7's group
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(LevelSpine, WinComesHalfASecondAfterTheLastSlotEmptiesAndPaysOnce) {
  // A frame is a sixtieth of a second, so the half second is 30 frames: the panel is still off
  // after 29 and on after one more. The last 120 frames run with time stopped and would show a
  // second payment as a balance of 1300.
  RunResult r = run("set prefs Coins 1000\n" + start_level(2, 150) + kill_all(2) +
                    "frames 29\nprint active GameManager.levelcommpletepanel\nprint timescale\n"
                    "frames 1\nprint active GameManager.levelcommpletepanel\nprint active Canvas/Gameplay\n"
                    "print timescale\nprint GameManager.currentrewartext\nprint prefs Coins\nprint prefs Levels\n"
                    "frames 120\nprint prefs Coins\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto lines = r.lines();
  // Gives the one-based position of the last line equal to the text. The search runs backwards and
  // base() points just past the match; when nothing matches it is the beginning, which gives 0.
  auto at = [&](const std::string& l) { return std::find(lines.rbegin(), lines.rend(), l).base() - lines.begin(); };
  EXPECT_LT(at("active GameManager.levelcommpletepanel = false"), at("active GameManager.levelcommpletepanel = true"));
  EXPECT_TRUE(r.has("timescale = 1"));
  EXPECT_TRUE(r.has("active Canvas/Gameplay = false"));
  EXPECT_TRUE(r.has("timescale = 0"));
  EXPECT_TRUE(r.has("GameManager.currentrewartext = 150"));
  EXPECT_EQ(r.count("prefs Coins = 1150"), 2);  // not paid again while the panel stays up
  EXPECT_TRUE(r.has("prefs Levels = 2"));
  EXPECT_EQ(r.count("sound: level_complete"), 1);
  // Only a lower bound, since a completion still waiting after the win may ask for the ad again.
  EXPECT_GE(r.count("ad: rewarded 0"), 1);
}

TEST_F(LevelSpine, ShownRewardCountsHeadShotsButPaymentDoesNot) {
  // One head shot from each counter makes two, at 10 each: 150 + 20 = 170 is shown, while the
  // balance only grows from 1000 to 1150.
  RunResult r = run("set prefs Coins 1000\n" + start_level(2, 150) +
                    "set Raycast_Shooting.finalCount 1\nset SniperShooting.finalCount 1\n" + kill_all(2) +
                    "wait 0.5\nprint GameManager.currentrewartext\nprint GameManager.headShotDisplay\n"
                    "print GameManager.headShotDisplay1\nprint prefs Coins\n");
  EXPECT_TRUE(r.has("GameManager.currentrewartext = 170")) << r.out;
  EXPECT_TRUE(r.has("GameManager.headShotDisplay = 2"));
  EXPECT_TRUE(r.has("GameManager.headShotDisplay1 = 2"));
  EXPECT_TRUE(r.has("prefs Coins = 1150"));
}

// The balance, the reward and the head shots are 32-bit and may hold anything a saved file or a
// script put there: a win saturates at the ends of the range instead of wrapping around.
TEST_F(LevelSpine, AWinSaturatesTheBalanceAndTheShownRewardAtTheEndsOfTheRange) {
  // The values are kept as text because they go straight into the script and the expected output.
  // In the first row 2147483600 + 100 would pass the top, so the balance stops at 2147483647. In
  // the third, the head shot lifts only the shown reward over the top, so the payment is still
  // exactly 2147483640.
  const struct Case {
    std::string coins, cash, rifle_heads, sniper_heads;
    std::string reward, paid;
  } cases[] = {
      {"2147483600", "100", "0", "0", "100", "2147483647"},
      {"2147483647", "2147483647", "0", "0", "2147483647", "2147483647"},
      {"0", "2147483640", "1", "0", "2147483647", "2147483640"},  // 10 per head shot goes over
      {"5", "0", "2147483647", "2147483647", "2147483647", "5"},  // the head shots add up too
      {"-2147483600", "-100", "0", "0", "-100", "-2147483648"},
      {"0", "-2147483648", "-2147483648", "0", "-2147483648", "-2147483648"},
      {"1000", "150", "1", "1", "170", "1150"},  // as ever, away from the ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("coins " + c.coins + " cash " + c.cash + " head shots " + c.rifle_heads + " + " + c.sniper_heads);
    // Each case saves into its own directory, so a balance left by one row cannot reach the next.
    TempDir fresh;
    // The cash is set again after the level has started with 0, so these rows also rely on the win
    // reading it when it comes and not at the start.
    RunResult r = run_script("set prefs Coins " + c.coins + "\n" + start_level(2) + "set MainMenu.currentCash " +
                                 c.cash + "\nset Raycast_Shooting.finalCount " + c.rifle_heads +
                                 "\nset SniperShooting.finalCount " + c.sniper_heads + "\n" + kill_all(2) +
                                 "wait 0.5\nprint GameManager.currentrewartext\nprint GameManager.Finalreward\n"
                                 "print prefs Coins\n",
                             fresh.path(), assets.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.has("GameManager.currentrewartext = " + c.reward)) << r.out;
    EXPECT_TRUE(r.has("GameManager.Finalreward = " + c.reward)) << r.out;
    EXPECT_TRUE(r.has("prefs Coins = " + c.paid)) << r.out;
  }
}

TEST_F(LevelSpine, LevelsRecordsTheHighestWin) {
  struct Case {
    int stored, played, after;
  };
  // The stored value only rises: winning level 3 with 7 stored leaves 7, and winning level 8 makes
  // it 8.
  for (Case c : {Case{0, 1, 1}, {7, 3, 7}, {7, 7, 7}, {7, 8, 8}}) {
    TempDir fresh;
    RunResult r = run_script("set prefs Levels " + std::to_string(c.stored) + "\n" + start_level(c.played, 10) +
                                 kill_all(c.played) + "wait 0.5\nprint prefs Levels\nprint prefs Coins\n",
                             fresh.path(), assets.path());
    SCOPED_TRACE(testing::Message() << c.stored << " then level " << c.played);
    EXPECT_TRUE(r.has("prefs Levels = " + std::to_string(c.after))) << r.out;
    // Starting from no coins, the payment is the full 10 even when the level won is below the
    // record.
    EXPECT_TRUE(r.has("prefs Coins = 10"));
  }
}

TEST_F(LevelSpine, PauseHoldsAPendingCompletionUntilResume) {
  // Ten frames pass before the pause and 19 after it, 29 of the 30 needed, so the panel is still
  // off; the next frame completes the delay. The 100 paused frames must add nothing.
  RunResult r = run(start_level(1) + kill_all(1) +
                    "frames 10\nbutton Pause\nprint timescale\nprint active Canvas/Pause\nframes 100\n"
                    "print active GameManager.levelcommpletepanel\nbutton Resume\nframes 19\n"
                    "print active GameManager.levelcommpletepanel\nframes 1\n"
                    "print active GameManager.levelcommpletepanel\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto lines = r.lines();
  std::vector<std::string> panel;
  // Keeps the last five characters of each panel line in printed order, which is why a true value
  // appears below with a leading space.
  for (auto& l : lines)
    if (l.rfind("active GameManager.levelcommpletepanel", 0) == 0) panel.push_back(l.substr(l.size() - 5));
  EXPECT_EQ(panel, (std::vector<std::string>{"false", "false", " true"}));
  EXPECT_TRUE(r.has("active Canvas/Pause = true"));
  EXPECT_EQ(r.count("sound: click"), 2);
}

TEST_F(LevelSpine, MainmenuAfterAWinRunsTimeAgainAndLoadsTheMenuThreeSecondsLater) {
  // The win has stopped time, so the button must set it running again or the three second delay
  // would never end. The 180 frames are those three seconds, and GameManager can still be printed
  // after them because the scene has not changed yet.
  RunResult r = run("set prefs Coins 5\n" + start_level(1, 100) + kill_all(1) +
                    "wait 0.5\nbutton Mainmenu\nprint timescale\nprint active Canvas/Loading\n"
                    "frames 180\nprint GameManager.panelindex\nprint prefs Coins\nframes 1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto lines = r.lines();
  auto at = [&](const std::string& l) { return std::find(lines.rbegin(), lines.rend(), l).base() - lines.begin(); };
  EXPECT_TRUE(r.has("timescale = 1"));
  EXPECT_TRUE(r.has("active Canvas/Loading = true"));
  EXPECT_TRUE(r.has("ad: interstitial"));
  // The load is asked for on the 180th frame (3 s) and takes effect at the start of the next.
  EXPECT_LT(at("GameManager.panelindex = 0"), at("scene: 0 MainMenu"));
  EXPECT_LT(at("prefs Coins = 105"), at("scene: 0 MainMenu"));
  // Checked separately because a missing line has position 0, which the order check alone would
  // accept.
  EXPECT_TRUE(r.has("prefs Coins = 105"));
  EXPECT_GE(r.count("ad: rewarded 0"), 2);  // waiting completions ask again once time runs
}

TEST_F(LevelSpine, RestartAndNextLoadAtOnce) {
  // The level and cash survive the reload, while the enemy counter is set afresh from level 4's
  // roster. The flag is printed four times: false after the restart, true right after Next, still
  // true once LevelSelection has loaded, and false after Gameplay starts again.
  RunResult r = run("set prefs Coins 5\n" + start_level(4, 100) + kill_all(4) +
                    "wait 0.5\nbutton Restart\nframes 1\nprint MainMenu.currentlevel\nprint MainMenu.currentCash\n"
                    "print GameManager.enemycounter\nprint prefs Coins\nprint GameManager.isLevelSelection\n"
                    "button Next\nprint GameManager.isLevelSelection\nframes 1\nprint GameManager.isLevelSelection\n"
                    "load Gameplay\nframes 1\nprint GameManager.isLevelSelection\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto lines = r.lines();
  auto at = [&](const std::string& l) { return std::find(lines.rbegin(), lines.rend(), l).base() - lines.begin(); };
  EXPECT_TRUE(r.has("log: Restart button"));
  EXPECT_LT(at("log: Restart button"), at("scene: 2 Gameplay"));
  EXPECT_TRUE(r.has("MainMenu.currentlevel = 4"));
  EXPECT_TRUE(r.has("MainMenu.currentCash = 100"));
  EXPECT_TRUE(r.has("GameManager.enemycounter = 5"));
  // 5 + 100: the win was paid before the restart, and the reload neither repeats nor loses it.
  EXPECT_TRUE(r.has("prefs Coins = 105"));
  EXPECT_TRUE(r.has("scene: 1 LevelSelection"));
  EXPECT_EQ(r.count("GameManager.isLevelSelection = true"), 2);  // until the next gameplay start
  EXPECT_EQ(r.count("GameManager.isLevelSelection = false"), 2);
  EXPECT_EQ(r.count("ad: interstitial"), 2);
}

TEST(LevelSpineLayouts, EverySlotMustBeEmptyNotJustTheRoster) {
  TempDir assets, data;
  // Level 1 holds nothing; level 2 holds its roster plus an enemy of a slot it does not count.
  write_level_assets(assets, {{{}}, {{"Enemy1", "Enemy2", "Enemy3", "Enemy13"}}});
  // With no enemies the slots are empty from the first frame, so the delay starts with the level
  // and the win comes on frame 30 without a kill.
  RunResult empty = run_script(
      "load Gameplay\nframes 29\nprint active GameManager.levelcommpletepanel\n"
      "frames 1\nprint active GameManager.levelcommpletepanel\n",
      data.path(), assets.path());
  EXPECT_TRUE(empty.has("active GameManager.levelcommpletepanel = false")) << empty.out;
  EXPECT_TRUE(empty.has("active GameManager.levelcommpletepanel = true"));

  // The first wait is twice the delay, long enough for a win to show if the three roster kills
  // were sufficient. The second leaves a tenth of a second to spare after the last slot empties.
  RunResult extra = run_script(
      "set MainMenu.currentlevel 2\nload Gameplay\nframes 1\n"
      "destroy Enemy1\ndestroy Enemy2\ndestroy Enemy3\nwait 1\n"
      "print active GameManager.levelcommpletepanel\nprint GameManager.bodyCount\n"
      "destroy Enemy13\nwait 0.6\nprint active GameManager.levelcommpletepanel\n"
      "print GameManager.bodyCount\nprint GameManager.totalBodyCount1\n",
      data.path(), assets.path());
  EXPECT_TRUE(extra.has("active GameManager.levelcommpletepanel = false")) << extra.out;
  EXPECT_TRUE(extra.has("active GameManager.levelcommpletepanel = true"));
  EXPECT_EQ(extra.count("GameManager.bodyCount = 3"), 2);  // Enemy13's removal is not counted
  EXPECT_TRUE(extra.has("GameManager.totalBodyCount1 = 3"));
}

TEST(LevelSpineLayouts, KillTallyCountsEachRosterSlotOnceIncludingMissingOnes) {
  TempDir assets, data;
  // Levels 1, 2 and 4 stay at their defaults, there only to put the two layouts at the right
  // index.
  std::vector<LevelLayout> levels(5);
  levels[2] = {roster_tags(3)};
  levels[4] = {{"Enemy1", "Enemy2", "Enemy3", "Enemy4", "Enemy5"}};  // no Enemy6
  write_level_assets(assets, levels);
  // Level 5 expects six enemies, so the absent Enemy6 is tallied on the first frame. Destroying
  // Enemy4 brings the tally to 2, and the further frames would push it higher if an empty slot
  // were counted again.
  RunResult five = run_script(
      "set MainMenu.currentlevel 5\nload Gameplay\nframes 1\nprint GameManager.bodyCount\n"
      "destroy Enemy4\nframes 5\nprint GameManager.totalBodyCount\n",
      data.path(), assets.path());
  EXPECT_TRUE(five.has("GameManager.bodyCount = 1")) << five.out;
  EXPECT_TRUE(five.has("GameManager.totalBodyCount = 2"));
  // All five roster enemies exist here, so the tally starts at 0, and one removal must still read
  // 1 after three frames.
  RunResult three = run_script(
      "set MainMenu.currentlevel 3\nload Gameplay\nframes 1\ndestroy Enemy1b\nframes 3\n"
      "print GameManager.bodyCount\n",
      data.path(), assets.path());
  EXPECT_TRUE(three.has("GameManager.bodyCount = 1")) << three.out;
}

TEST(LevelSpineLayouts, KillTallySaturatesAtTheTopOfTheRange) {
  TempDir assets, data;
  write_level_assets(assets, {{roster_tags(1)}});
  // The tally is put at the largest 32-bit value before a kill adds one more, which in signed
  // arithmetic would be undefined behaviour without a check.
  RunResult r = run_script(
      "load Gameplay\nframes 1\nset GameManager.bodyCount 2147483647\ndestroy Enemy1\nframes 1\n"
      "print GameManager.bodyCount\n",
      data.path(), assets.path());
  EXPECT_TRUE(r.has("GameManager.bodyCount = 2147483647")) << r.out << r.err;
}

TEST(LevelSpineLayouts, AtMostOneCompletionWaitsWhileTheWinIsFrozen) {
  TempDir assets, data;
  write_level_assets(assets, {{{}}});
  // The slots stay empty after the win, so its condition holds on each of the 600 frames while
  // stopped time keeps delayed calls from coming due. Queuing a completion per frame would pile up
  // hundreds.
  run_script("load Gameplay\nwait 0.5\nframes 600\n", data.path(), assets.path(), [](eng::Engine& e) {
    EXPECT_EQ(e.time_scale(), 0.0f);
    EXPECT_LE(e.pending_calls(), 1u);
  });
}

TEST(LevelSpineLayouts, MissingSpawnOrGroupEntryIsReportedNotACrash) {
  TempDir assets, data;
  write_level_assets(assets, {{{"Enemy1"}}});  // only level 1 has entries
  // The counter depends on the level number and not on the assets, so it is set even though level
  // 9 has no group. Levels 8 and 10 have the same count of 9.
  RunResult r = run_script("set MainMenu.currentlevel 9\nload Gameplay\nframes 2\nprint GameManager.enemycounter\n",
                           data.path(), assets.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("GameManager.enemycounter = 9"));
}

}  // namespace
