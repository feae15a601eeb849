// The main menu's start-up: saved progress into level buttons, scroll position, shop state,
// the opening panel, the banner and the sound picture; and the coin text every frame.
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include "menu/MenuFixture.h"
#include "platform/audio/Audio.h"

using namespace testing_support;

namespace {

// Entry i of the result is level i + 1, because the buttons are read in the order of the menu's
// own level list. Comparing the whole vector catches a wrong button as well as a wrong count. The
// menu is not checked for null, so a scene with a menu must be loaded when this runs.
std::vector<bool> open_levels(eng::Engine& e) {
  std::vector<bool> open;
  auto* menu = e.find_first<MainMenu>();
  for (auto& l : menu->levels) open.push_back(l.get()->get<eng::Button>()->interactable);
  return open;
}
// The expected pattern for open_levels: the first n of total entries are true. An n above total is
// cut off at total, and first_open(8, 20) opens levels 1 to 8.
std::vector<bool> first_open(size_t n, size_t total) {
  std::vector<bool> v(total, false);
  for (size_t i = 0; i < n && i < total; ++i) v[i] = true;
  return v;
}

using menuStart = MenuTest;

// No key is set beforehand, so the ownership entry printed as 1 was written by start-up itself.
TEST_F(menuStart, FreshInstallationOpensOnTheMainPanelWithLevelOneAndTheFirstRifle) {
  RunResult r =
      run("print prefs Rifel0\nprint MainMenu.instance\nprint MainMenu.totalcoins\nprint MainMenu.Riffelindex\n"
          "print Image.sprite\nprint MainMenu.rifle_code\n",
          [](eng::Engine& e) {
            EXPECT_EQ(open_levels(e), first_open(1, 20));
            EXPECT_EQ(e.find_first<eng::ScrollView>()->horizontal_position, 0.0f);
            EXPECT_TRUE(active_self(e, "Main"));
            EXPECT_FALSE(active_self(e, "Levels"));
            // The first rifle is owned and chosen: select instead of buy, its lock hidden, and
            // the shop opens on it.
            EXPECT_TRUE(active_self(e, "Shop/Select"));
            EXPECT_FALSE(active_self(e, "Shop/Buy"));
            EXPECT_FALSE(active_self(e, "Shop/Locks/Lock0"));
            // The fixture keeps the stand hidden, so seeing it here is start-up's work; the three
            // remaining locks simply stay as the scene has them.
            for (auto p : {"Shop/Locks/Lock1", "Shop/Locks/Lock2", "Shop/Locks/Lock3", "Shop/Cards/Card0", "Models/M1",
                           "Models/Stand"})
              EXPECT_TRUE(active_self(e, p)) << p;
            for (auto p : {"Shop/Cards/Card1", "Models/M2"}) EXPECT_FALSE(active_self(e, p)) << p;
            EXPECT_EQ(e.find_first<MainMenu>()->gunamount.get()->text, "0");
            EXPECT_TRUE(active_self(e, "Shop/Owned"));
          });
  EXPECT_EQ(r.status, 0) << r.err;
  // The full trace is compared, so an extra or reordered line fails. The banner comes before the
  // first print because start-up is over by then. The rifle code is still 0 although the first
  // rifle is on show, since no rifle button was pressed.
  EXPECT_EQ(r.lines(),
            (std::vector<std::string>{"scene: 0 MainMenu", "ad: banner", "prefs Rifel0 = 1",
                                      "MainMenu.instance = MainMenu", "MainMenu.totalcoins = 0",
                                      "MainMenu.Riffelindex = 0", "Image.sprite = on", "MainMenu.rifle_code = 0"}));
}

// Levels won so far are marked on their buttons as well.
TEST_F(menuStart, LevelsWonOpenTheirButtonsPlusTheNextAndScrollTheList) {
  // With a stored count s, s + 1 buttons open, held between 0 and 20, while the scroll position is
  // s / 20 without any limit: 7 opens 8 and scrolls to 0.35, 35 opens 20 and scrolls to 1.75, and
  // -1 opens none and scrolls to -0.05.
  struct Case {
    const char* stored;  // nullptr: no key
    size_t open;
    float scroll;
    int won;
  };
  for (Case c : {Case{nullptr, 1, 0, 0},
                 {"0", 1, 0, 0},
                 {"7", 8, 0.35f, 7},
                 {"19", 20, 0.95f, 19},
                 {"20", 20, 1, 20},
                 {"35", 20, 1.75f, 20},
                 {"-1", 0, -0.05f, 0}}) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    TempDir fresh;
    // The script runs after the menu has already started once, so a stored value takes effect only
    // when scene 0 is loaded again. That second start is why the banner is counted twice below,
    // and once when there is no key.
    std::string script = c.stored ? std::string("set prefs Levels ") + c.stored + "\nload 0\nframes 1\n" : "";
    RunResult r = run_script(script + "print Image.sprite\n", fresh.path(), assets_path(), [&](eng::Engine& e) {
      EXPECT_EQ(open_levels(e), first_open(c.open, 20));
      EXPECT_FLOAT_EQ(e.find_first<eng::ScrollView>()->horizontal_position, c.scroll);
      for (int L = 1; L <= 20; ++L)
        EXPECT_EQ(active_self(e, "Levels/List/L" + std::to_string(L) + "/Won"), L <= c.won) << "level " << L;
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // The steps after the buttons still run, however many were opened.
    EXPECT_EQ(r.count("ad: banner"), c.stored ? 2 : 1);
    EXPECT_TRUE(r.has("Image.sprite = on"));
  }
}

TEST_F(menuStart, MoreLevelsWonThanButtonsOpensThemAllAndNoMore) {
  // The layout must change before run, which writes the assets only once.
  layout.level_buttons = 5;
  RunResult r = run("set prefs Levels 20\nload 0\nframes 1\n",
                    [](eng::Engine& e) { EXPECT_EQ(open_levels(e), first_open(5, 5)); });
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(menuStart, ShopFollowsTheSavedChoiceOnlyWhenThatRifleIsOwned) {
  // An owned choice hides the locks up to and including its own, at most four: 2 hides three, 9
  // hides four, -1 hides none. Only the value 1 counts as owned; 2 leaves the scene's buttons and
  // locks alone.
  struct Case {
    int32_t saved;      // "Rifel"
    int32_t owned;      // the value under its ownership key
    bool select_shown;  // buy and select switched over
    int hidden_locks;   // locks 0 .. n-1 hidden
  };
  for (Case c :
       {Case{2, 1, true, 3}, {3, 1, true, 4}, {2, 0, false, 0}, {2, 2, false, 0}, {9, 1, true, 4}, {-1, 1, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "Rifel " << c.saved << ", owned " << c.owned);
    TempDir fresh;
    // The key is built even for 9 and -1, so those choices count as owned and switch the buttons,
    // yet have no model, card or price to show.
    std::string key = MainMenu::ownership_key(c.saved);
    RunResult r =
        run_script("set prefs Rifel " + std::to_string(c.saved) + "\nset prefs " + key + " " + std::to_string(c.owned) +
                       "\nload 0\nframes 1\nprint MainMenu.Riffelindex\n",
                   fresh.path(), assets_path(), [&](eng::Engine& e) {
                     EXPECT_EQ(active_self(e, "Shop/Select"), c.select_shown);
                     EXPECT_EQ(active_self(e, "Shop/Buy"), !c.select_shown);
                     for (int k = 0; k < 4; ++k)
                       EXPECT_EQ(active_self(e, "Shop/Locks/Lock" + std::to_string(k)), k >= c.hidden_locks) << k;
                     // The shop opens on an owned saved choice: its model, card and
                     // tag; anything else keeps the scene's.
                     const bool on_show = c.select_shown && c.saved >= 0 && c.saved < 4;
                     EXPECT_EQ(e.find_first<MainMenu>()->gunamount.get()->text,
                               on_show ? std::to_string(c.saved * 1000) : "scene");
                     EXPECT_EQ(active_self(e, "Shop/Owned"), on_show);
                     for (int k = 0; k < 4; ++k) {  // the scene shows all four
                       EXPECT_EQ(active_self(e, "Shop/Cards/Card" + std::to_string(k)), !on_show || k == c.saved) << k;
                       EXPECT_EQ(active_self(e, "Models/M" + std::to_string(k + 1)), !on_show || k == c.saved) << k;
                     }
                   });
    EXPECT_EQ(r.status, 0) << r.err;
    // The index takes the saved value in every case, owned or not.
    EXPECT_TRUE(r.has("MainMenu.Riffelindex = " + std::to_string(c.saved)));
  }
}

TEST_F(menuStart, LockLoopStopsAtTheLastLockPicture) {
  // Saved choice 3 would hide four locks, but the scene has two; the select button shows that
  // start-up got through.
  layout.locks = 2;
  RunResult r = run("set prefs Rifel 3\nset prefs Rifel3 1\nload 0\nframes 1\n", [](eng::Engine& e) {
    EXPECT_FALSE(active_self(e, "Shop/Locks/Lock0"));
    EXPECT_FALSE(active_self(e, "Shop/Locks/Lock1"));
    EXPECT_TRUE(active_self(e, "Shop/Select"));
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(menuStart, ALevelsNextPressOpensTheMenuOnLevelSelectionUntilTheNextLevelStarts) {
  // Scene 1 uses the same menu file, so the flag alone decides which panel opens.
  RunResult r = run("set GameManager.isLevelSelection true\nload 1\nframes 1\nprint GameManager.isLevelSelection\n",
                    [](eng::Engine& e) {
                      EXPECT_TRUE(active_self(e, "Levels"));
                      EXPECT_FALSE(active_self(e, "Main"));
                    });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("scene: 1 LevelSelection"));
  EXPECT_TRUE(r.has("GameManager.isLevelSelection = true"));  // the gameplay start clears it, not the menu
}

TEST_F(menuStart, CoinTextShowsTheStoredBalanceEveryFrame) {
  // The first print follows the write with no frame between, so it still shows 0; the text changes
  // only when a frame runs.
  RunResult r =
      run("set prefs Coins 1234\nprint MainMenu.totalcoins\nframes 1\nprint MainMenu.totalcoins\n"
          "set prefs Coins 7\nframes 1\nprint MainMenu.totalcoins\n");
  EXPECT_EQ(
      lines_after(r, "ad: banner"),
      (std::vector<std::string>{"MainMenu.totalcoins = 0", "MainMenu.totalcoins = 1234", "MainMenu.totalcoins = 7"}));
}

TEST_F(menuStart, MutedSoundStaysMutedAcrossScenesAndTheMenuShowsTheMutedPicture) {
  RunResult r =
      run("button soundOnOff\nload Gameplay\nframes 1\nload 0\nframes 1\nprint Image.sprite\n"
          "print MainMenu.sounOnOff\n",
          [](eng::Engine& e) { EXPECT_TRUE(e.services().audio().paused()); });
  EXPECT_EQ(r.status, 0) << r.err;
  // One pause and no resume over two scene loads means the mute carries over without being
  // switched again.
  EXPECT_EQ(r.count("audio: paused"), 1);
  EXPECT_EQ(r.count("audio: resumed"), 0);
  // The reloaded picture starts as "scene", so "off" was put there by the second start-up.
  EXPECT_TRUE(r.has("Image.sprite = off"));
  EXPECT_TRUE(r.has("MainMenu.sounOnOff = true"));
}

}  // namespace
