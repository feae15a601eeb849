// The menu's button dispatcher: navigation between panels, the sound toggle, quitting, the
// store page, and names that match nothing.
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include <map>

#include "menu/MenuFixture.h"
#include "platform/audio/Audio.h"
#include "platform/services/Settings.h"

using namespace testing_support;

namespace {

// Each entry has to match a path in the fixture: `active_self` answers false for a path it cannot
// find, so a misspelt name would pass for a hidden panel.
const std::vector<std::string> kPanels = {"Main", "Quit", "Weapons", "Shop", "Deal", "Levels", "Loading"};

// Reads every panel's own active flag into one map, so a single comparison also catches a panel
// that should have stayed closed or been closed.
std::map<std::string, bool> panels(eng::Engine& e) {
  std::map<std::string, bool> m;
  for (auto& p : kPanels) m[p] = active_self(e, p);
  return m;
}

using menuButtons = MenuTest;

// Every case starts from an empty data folder, so no preference saved by one press reaches the
// next. The assets folder is written once and shared.
TEST_F(menuButtons, NavigationButtonsMoveBetweenPanels) {
  struct Case {
    const char* name;
    std::string before;              // presses that bring the menu to where the button is
    std::vector<std::string> shown;  // the panels active afterwards
    std::vector<std::string> trace;  // what the press itself traces
  };
  const std::vector<std::string> click = {"sound: click"};
  const std::vector<std::string> two_clicks = {"sound: click", "sound: click"};
  const std::vector<Case> cases = {
      // "Play" passes through the weapon choice to the shop in one press, with two clicks.
      {"Play", "", {"Shop"}, two_clicks},
      {"Rifle", "", {"Main", "Shop"}, click},
      // "Sniper" leaves the shop open under the level selection.
      {"Sniper", "button Play\n", {"Shop", "Levels"}, two_clicks},
      {"Quit", "", {"Quit"}, {"sound: click", "ad: interstitial"}},
      {"No", "button Quit\n", {"Main"}, {}},
      {"Back", "button Play\n", {"Main", "Shop"}, click},
      {"Back1", "button Play\n", {"Main"}, click},
      {"Back2", "button Play\nbutton Sniper\n", {"Shop"}, click},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    // The fence is printed after the `before` presses, so their clicks stay out of the comparison.
    // For "Sniper", the two clicks of "Play" come before the fence and only the two of "Sniper"
    // itself are compared.
    RunResult r =
        run_script(c.before + kFence + "button " + c.name + "\n", fresh.path(), assets_path(), [&](eng::Engine& e) {
          // All panels start as false so that `want` has the same keys as `panels(e)`; a map
          // holding just the shown ones would never compare equal.
          std::map<std::string, bool> want;
          for (auto& p : kPanels) want[p] = false;
          for (auto& p : c.shown) want[p] = true;
          EXPECT_EQ(panels(e), want);
        });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_after(r, kFenced), c.trace);
  }
}

// "Rifle3" sets index 2 and price 2000, and "Sniper" then changes the rifle code to 5 while
// leaving both as they were. The saved choice stays 0 because nothing was bought or selected.
TEST_F(menuButtons, SniperChoosesTheSniperRifleAndKeepsTheRifleOnShow) {
  RunResult r =
      run("button Play\nbutton Rifle3\nbutton Sniper\nprint MainMenu.rifle_code\nprint MainMenu.Riffelindex\n"
          "print MainMenu.G_amount\nprint prefs Rifel\n",
          [](eng::Engine& e) { EXPECT_TRUE(active_self(e, "Models/M3")); });
  // The rifle code line doubles as the fence: with any other code `lines_after` returns its single
  // "<no ...>" entry and the comparison fails.
  EXPECT_EQ(lines_after(r, "MainMenu.rifle_code = 5"),
            (std::vector<std::string>{"MainMenu.Riffelindex = 2", "MainMenu.G_amount = 2000", "prefs Rifel = 0"}));
}

// The stand is hidden in the fixture and "Rifle1" turns it on, so finding it active at the end
// shows that going back left it alone.
TEST_F(menuButtons, BackFromTheShopHidesTheModelsButNotTheTurntable) {
  for (const char* back : {"Back1", "Back2"}) {
    SCOPED_TRACE(back);
    TempDir fresh;
    RunResult r = run_script(std::string("button Play\nbutton Rifle1\nbutton Sniper\nbutton ") + back + "\n",
                             fresh.path(), assets_path(), [](eng::Engine& e) {
                               for (auto m : {"Models/M1", "Models/M2", "Models/M3", "Models/M4"})
                                 EXPECT_FALSE(active_self(e, m)) << m;
                               EXPECT_TRUE(active_self(e, "Models/Stand"));
                             });
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// The names differ from real ones by case, a trailing space or a number past the last rifle, or
// are names of a panel or of the method itself. Matching is exact, so none may act.
TEST_F(menuButtons, NamesThatMatchNoTestChangeNothing) {
  run("button Play\n", [](eng::Engine& e) {
    auto* menu = e.find_first<MainMenu>();
    // Taken once with the shop open and compared after each name, so a change made by an earlier
    // name cannot become the new baseline.
    auto before = panels(e);
    for (const char* name : {"play", "PLAY", "Play ", "", "Rifle5", "sniper", "Levels", "butonsarg"}) {
      SCOPED_TRACE(name);
      menu->butonsarg(name);
      EXPECT_EQ(panels(e), before);
      EXPECT_EQ(MainMenu::rifle_code, 0);
      EXPECT_FALSE(e.quit_requested());
      EXPECT_FALSE(e.services().audio().paused());
    }
  });
  // The same check through the script. An empty trace after the fence means that not even the
  // click sound played.
  RunResult r = run(kFence + "button play\nbutton Yes!\nbutton RATEUS\n");
  EXPECT_EQ(lines_after(r, kFenced), std::vector<std::string>{});
}

// `sounOnOff` is true while the sound is muted, not while it plays. Muting shows the second
// picture of the fixture's list, "off", and unmuting shows the first, "on".
TEST_F(menuButtons, SoundToggleMutesAndUnmutesWithItsPicture) {
  RunResult r = run(kFence +
                    "button soundOnOff\nprint Image.sprite\nprint MainMenu.sounOnOff\n"
                    "button soundOnOff\nprint Image.sprite\nprint MainMenu.sounOnOff\n");
  EXPECT_EQ(lines_after(r, kFenced),
            (std::vector<std::string>{"audio: paused", "Image.sprite = off", "MainMenu.sounOnOff = true",
                                      "audio: resumed", "Image.sprite = on", "MainMenu.sounOnOff = false"}));
}

// With one picture there is no second entry to change to, so "on" stays while muted. With none,
// even the start of the menu leaves the scene's own "scene" in place.
TEST_F(menuButtons, SoundToggleWithAShortPictureListStillMutes) {
  struct Case {
    std::vector<std::string> pictures;
    const char* at_start;
    const char* muted;
  };
  for (const Case& c : {Case{{"on"}, "on", "on"}, Case{{}, "scene", "scene"}}) {
    SCOPED_TRACE(c.pictures.size());
    // Each case needs its own assets folder, since the fixture writes its folder once and would
    // ignore a later change to `layout`.
    TempDir dir, fresh;
    MenuLayout m;
    m.sound = c.pictures;
    write_menu_assets(dir, m);
    RunResult r = run_script("print Image.sprite\nbutton soundOnOff\nprint Image.sprite\n", fresh.path(), dir.path(),
                             [](eng::Engine& e) { EXPECT_TRUE(e.services().audio().paused()); });
    EXPECT_EQ(r.status, 0) << r.err;
    // "ad: banner" is traced as the menu starts, before the script's first command, so it can
    // serve as the fence here.
    EXPECT_EQ(lines_after(r, "ad: banner"),
              (std::vector<std::string>{std::string("Image.sprite = ") + c.at_start, "audio: paused",
                                        std::string("Image.sprite = ") + c.muted}));
  }
}

// 1500 coins less the price of 1000 leave 500. `Rifel1` is the ownership key of the second rifle
// and `Rifel` the index of the chosen one, so both are 1.
TEST_F(menuButtons, YesQuitsAtOnceWithoutAClickAndTheProgressIsOnDisk) {
  RunResult r = run("set prefs Coins 1500\nbutton Play\nbutton Rifle2\nbutton Buy\n" + kFence +
                    "button Yes\nprint prefs Coins\nbutton Play\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_after(r, kFenced), std::vector<std::string>{"quit"});  // nothing after it ran
  // A separate `Prefs` opened on the same folder reads what was saved there, not the values the
  // finished run held in memory.
  eng::Prefs saved;
  saved.open(data.path());
  EXPECT_EQ(saved.get_int("Coins"), 500);
  EXPECT_EQ(saved.get_int("Rifel1"), 1);
  EXPECT_EQ(saved.get_int("Rifel"), 1);
}

TEST_F(menuButtons, RateUsOpensTheStorePageFromTheSettings) {
  struct Case {
    std::optional<std::string> file;
    std::string opened;
  };
  const std::string fallback = eng::Settings::kDefaultStoreUrl;
  for (const Case& c : {Case{std::nullopt, fallback},
                        Case{R"({"store_url": "https://example.com/shooter"})", "https://example.com/shooter"},
                        // A bad file falls back to the default address rather than opening it.
                        Case{R"({"store_url": "file:///etc/passwd"})", fallback}, Case{"{", fallback}}) {
    SCOPED_TRACE(c.file.value_or("no file"));
    TempDir dir, fresh;
    MenuLayout m;
    m.settings = c.file;
    write_menu_assets(dir, m);
    // A settings file that is rejected must not stop the program: the run still ends with status 0
    // and the button still opens an address.
    RunResult r = run_script(kFence + "button RateUs\n", fresh.path(), dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_after(r, kFenced), std::vector<std::string>{"url: " + c.opened});
  }
}

TEST_F(menuButtons, RemoveAdsGoesToTheAdService) {
  RunResult r = run(kFence + "call MainMenu.RemoveAds\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_after(r, kFenced), std::vector<std::string>{"ad: remove"});
}

}  // namespace
