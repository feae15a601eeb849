// The rifle shop: the rifle buttons, buying, selecting, the deal panel and the saved choice.
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include "menu/MenuFixture.h"
#include "weapons/Rifle_Switch.h"

using namespace testing_support;

namespace {

// A saved choice that is not owned leaves the scene's buttons (buy shown, select hidden), so
// a press that switches them shows.
const std::string kSceneButtons = "set prefs Rifel 1\nload 0\nframes 1\n";

using menuShop = MenuTest;

TEST_F(menuShop, RifleButtonsShowTheirRifleAndOfferBuyOrSelect) {
  struct Case {
    int k;              // shop index
    const char* owned;  // the value under its ownership key, nullptr for none
    bool select;        // select shown (else buy)
  };
  for (Case c : {Case{0, nullptr, true},
                 {0, "0", true},  // the first rifle needs no key
                 {1, nullptr, false},
                 {1, "1", true},
                 {2, "2", false},
                 {2, "1", true},
                 {3, nullptr, false},
                 {3, "1", true}}) {
    const std::string name = "Rifle" + std::to_string(c.k + 1);
    SCOPED_TRACE(testing::Message() << name << " owned " << (c.owned ? c.owned : "none"));
    TempDir fresh;
    std::string own = c.owned ? "set prefs " + MainMenu::ownership_key(c.k) + " " + c.owned + "\n" : "";
    RunResult r = run_script(kSceneButtons + own + kFence + "button " + name +
                                 "\nprint MainMenu.rifle_code\nprint MainMenu.G_amount\nprint MainMenu.gunamount\n"
                                 "print MainMenu.Riffelindex\n",
                             fresh.path(), assets_path(), [&](eng::Engine& e) {
                               EXPECT_EQ(active_self(e, "Shop/Select"), c.select);
                               EXPECT_EQ(active_self(e, "Shop/Buy"), !c.select);
                               for (int i = 0; i < 4; ++i) {
                                 EXPECT_EQ(active_self(e, "Models/M" + std::to_string(i + 1)), i == c.k) << i;
                                 EXPECT_EQ(active_self(e, "Shop/Cards/Card" + std::to_string(i)), i == c.k) << i;
                               }
                               EXPECT_EQ(active_self(e, "Models/Stand"), c.k == 0);
                               EXPECT_EQ(active_self(e, "Shop/Owned"), c.select);
                             });
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string price = std::to_string(c.k * 1000);
    // The price text is the price, owned or not: the owned tag beside it says the rest.
    EXPECT_EQ(lines_after(r, kFenced),
              (std::vector<std::string>{"sound: click", "MainMenu.rifle_code = " + std::to_string(c.k + 1),
                                        "MainMenu.G_amount = " + price, "MainMenu.gunamount = " + price,
                                        "MainMenu.Riffelindex = " + std::to_string(c.k)}));
  }
}

TEST_F(menuShop, BuyChargesThePriceWhenTheBalanceCoversItElseOpensTheDealPanel) {
  struct Case {
    int k;
    int32_t coins;
    bool bought;
  };
  for (Case c : {Case{1, 999, false},
                 {1, 1000, true},
                 {2, 1999, false},
                 {2, 2000, true},
                 {3, 2999, false},
                 {3, 3000, true},
                 {3, 10000, true},
                 {0, 0, true}}) {
    const std::string name = "Rifle" + std::to_string(c.k + 1);
    SCOPED_TRACE(testing::Message() << name << " with " << c.coins);
    TempDir fresh;
    const std::string key = MainMenu::ownership_key(c.k);
    RunResult r =
        run_script("set prefs Coins " + std::to_string(c.coins) + "\nbutton Play\nbutton " + name + "\n" + kFence +
                       "button Buy\nprint prefs Coins\nprint prefs " + key + "\nprint prefs Rifel\n",
                   fresh.path(), assets_path(), [&](eng::Engine& e) {
                     EXPECT_EQ(active_self(e, "Deal"), !c.bought);
                     EXPECT_EQ(active_self(e, "Shop"), c.bought);  // a purchase stays in the shop
                     EXPECT_FALSE(active_self(e, "Weapons"));
                     EXPECT_EQ(active_self(e, "Shop/Select"), c.bought || c.k == 0);
                     EXPECT_EQ(active_self(e, "Shop/Buy"), !c.bought && c.k != 0);
                     if (c.k > 0) {
                       EXPECT_EQ(active_self(e, "Shop/Locks/Lock" + std::to_string(c.k)), !c.bought);
                     }
                     // The deal panel says how much is missing; a purchase tags the rifle owned.
                     const int64_t missing = int64_t{c.k} * 1000 - c.coins;
                     EXPECT_EQ(e.find_path("Deal/Hint").get()->get<eng::Text>()->text,
                               c.bought       ? "scene"
                               : missing == 1 ? "You need 1 more coin."
                                              : "You need " + std::to_string(missing) + " more coins.");
                     EXPECT_EQ(e.find_path("Shop/Price").get()->get<eng::Text>()->text, std::to_string(c.k * 1000));
                     EXPECT_EQ(active_self(e, "Shop/Owned"), c.bought);
                   });
    EXPECT_EQ(r.status, 0) << r.err;
    const int32_t left = c.bought ? c.coins - c.k * 1000 : c.coins;
    EXPECT_EQ(lines_after(r, kFenced),  // no click either way
              (std::vector<std::string>{"prefs Coins = " + std::to_string(left),
                                        "prefs " + key + " = " + (c.bought || c.k == 0 ? "1" : "0"),
                                        "prefs Rifel = " + std::to_string(c.bought ? c.k : 0)}));
  }
}

TEST_F(menuShop, DealbackReturnsToTheShopAndABoughtRifleThenOffersSelect) {
  RunResult r = run("set prefs Coins 999\nbutton Play\nbutton Rifle2\nbutton Buy\n" + kFence +
                        "button Dealback\nset prefs Coins 1000\nbutton Buy\nbutton Rifle3\nbutton Rifle2\n"
                        "print MainMenu.gunamount\nprint prefs Coins\n",
                    [](eng::Engine& e) {
                      EXPECT_FALSE(active_self(e, "Deal"));
                      EXPECT_TRUE(active_self(e, "Shop"));
                      EXPECT_TRUE(active_self(e, "Shop/Select"));
                      EXPECT_FALSE(active_self(e, "Shop/Buy"));
                    });
  EXPECT_EQ(lines_after(r, kFenced), (std::vector<std::string>{"sound: click", "sound: click", "sound: click",
                                                               "MainMenu.gunamount = 1000", "prefs Coins = 0"}));
}

// A rifle is paid for once: "Buy" again on an owned rifle (its button hidden, but a binding or
// a script still reaches it) takes no coins, even when the balance no longer covers the price,
// and leaves it owned, chosen and shown with its select button.
TEST_F(menuShop, BuyOnARifleAlreadyOwnedChargesNothing) {
  struct Case {
    const char* what;
    const char* setup;
    int32_t coins_left;
  };
  for (Case c : {Case{"bought in this visit, 2500 coins", "set prefs Coins 2500\nbutton Rifle2\nbutton Buy\n", 1500},
                 {"owned from before, fewer coins than its price",
                  "set prefs Rifel2 1\nset prefs Coins 700\nbutton Rifle3\n", 700}}) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    RunResult r = run_script(
        std::string("button Play\n") + c.setup + kFence + "button Buy\nprint prefs Coins\nprint MainMenu.gunamount\n",
        fresh.path(), assets_path(), [&](eng::Engine& e) {
          EXPECT_FALSE(active_self(e, "Deal"));
          EXPECT_TRUE(active_self(e, "Shop"));
          EXPECT_TRUE(active_self(e, "Shop/Select"));
          EXPECT_FALSE(active_self(e, "Shop/Buy"));
          EXPECT_TRUE(active_self(e, "Shop/Owned"));
        });
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> after = lines_after(r, kFenced);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], "prefs Coins = " + std::to_string(c.coins_left));
  }
}

// Leaving level selection puts the display models away; the cards go with them, so the shop
// never names a rifle it does not show, and entering the shop brings both back.
TEST_F(menuShop, TheDetailCardFollowsTheShowcase) {
  RunResult r =
      run("set prefs Coins 10\nbutton Play\nbutton Rifle2\nbutton Buy\nbutton Dealback\nbutton Sniper\n"
          "button Back2\n" +
              kFence + "frames 1\n",
          [](eng::Engine& e) {
            EXPECT_TRUE(active_self(e, "Shop"));
            for (int k = 0; k < 4; ++k) {
              EXPECT_FALSE(active_self(e, "Models/M" + std::to_string(k + 1))) << k;
              EXPECT_FALSE(active_self(e, "Shop/Cards/Card" + std::to_string(k))) << k;
            }
          });
  EXPECT_EQ(r.status, 0) << r.err;
  RunResult back =
      run("button Play\nbutton Rifle3\nbutton Back1\nbutton Play\n" + kFence + "frames 1\n", [](eng::Engine& e) {
        for (int k = 0; k < 4; ++k) {
          EXPECT_EQ(active_self(e, "Models/M" + std::to_string(k + 1)), k == 2) << k;
          EXPECT_EQ(active_self(e, "Shop/Cards/Card" + std::to_string(k)), k == 2) << k;
        }
      });
  EXPECT_EQ(back.status, 0) << back.err;
}

TEST_F(menuShop, SelectConfirmsTheRifleOnShowAndMovesToLevelSelection) {
  RunResult r = run("set prefs Rifel3 1\nbutton Play\nbutton Rifle4\n" + kFence +
                        "button Select\nprint MainMenu.currentriffle\nprint prefs Rifel\nprint MainMenu.rifle_code\n",
                    [](eng::Engine& e) {
                      EXPECT_FALSE(active_self(e, "Shop"));
                      EXPECT_FALSE(active_self(e, "Weapons"));
                      EXPECT_TRUE(active_self(e, "Levels"));
                    });
  EXPECT_EQ(lines_after(r, kFenced),
            (std::vector<std::string>{"MainMenu.currentriffle = 3", "prefs Rifel = 3", "MainMenu.rifle_code = 4"}));
}

// A new run shows the saved choice (the first rifle on a fresh install); "Select" without a
// rifle button pressed in this run hands that rifle over, so the level does not start with
// rifle code 0 (the sniper set). Once a rifle button was pressed, its code stands.
TEST_F(menuShop, SelectHandsOverTheRifleOnShowWhenNoRifleButtonWasPressed) {
  const struct Case {
    const char* saved;  // set up by an earlier run
    const char* presses;
    int shown, code;
  } cases[] = {
      {"", "", 0, 1},  // a fresh install: the first rifle
      {"set prefs Rifel2 1\nset prefs Rifel 2\n", "", 2, 3},
      {"set prefs Rifel2 1\nset prefs Rifel 2\n", "button Rifle1\n", 0, 1},
      {"set prefs Rifel2 1\nset prefs Rifel 2\nset prefs Rifel3 1\n", "button Rifle4\nbutton Back1\nbutton Play\n", 3,
       4},
      // The sniper is no rifle button: back in the shop, "Select" takes the rifle on show.
      {"set prefs Rifel2 1\nset prefs Rifel 2\n", "button Sniper\nbutton Back2\n", 2, 3},
      {"set prefs Rifel 9\n", "", 9, 0},  // a saved choice outside the shop shows no rifle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.saved) + "then Play, " + c.presses + "Select");
    TempDir fresh;
    if (*c.saved) run_script(c.saved, fresh.path(), assets_path());
    RunResult r = run_script(std::string("button Play\n") + c.presses +
                                 "button Select\nprint MainMenu.currentriffle\nprint prefs Rifel\n"
                                 "level 1\nwait 5\nframes 1\nprint MainMenu.rifle_code\n",
                             fresh.path(), assets_path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.has("MainMenu.currentriffle = " + std::to_string(c.shown))) << r.out;
    EXPECT_TRUE(r.has("prefs Rifel = " + std::to_string(c.shown)));
    EXPECT_TRUE(r.has("scene: 2 Gameplay"));
    EXPECT_TRUE(r.has("MainMenu.rifle_code = " + std::to_string(c.code)));
  }
}

// The real menu and level: a new player's first path puts the free rifle in hand, with its
// damage, and the switch goes to the sniper and back to it.
TEST(ShopContent, PlaySelectAndALevelOnAFreshInstallHandTheFirstRifleOver) {
  TempDir fresh;
  RunResult r = run_script(
      "button Play\nbutton Select\nlevel 1\nwait 5\nframes 1\nprint Rifle_Switch.num\nprint "
      "Raycast_Shooting.gunDamage\n"
      "print active Player/MainCamera/Rifle/Rifle1\nprint active Player/MainCamera/Sniper\n"
      "call Switch_Weapon.SwitchWeapon\ncall Switch_Weapon.SwitchWeapon\nframes 1\n"
      "print active Player/MainCamera/Rifle/Rifle1\nprint Raycast_Shooting.gunDamage\n",
      fresh.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("Rifle_Switch.num = 1")) << r.out;
  EXPECT_EQ(r.count("Raycast_Shooting.gunDamage = " + std::to_string(Rifle_Switch::kRifleDamage[0])), 2) << r.out;
  EXPECT_EQ(r.count("active Player/MainCamera/Rifle/Rifle1 = true"), 2);
  EXPECT_TRUE(r.has("active Player/MainCamera/Sniper = false"));
}

TEST_F(menuShop, LocksFollowTheSavedChoiceNotOwnership) {
  run("set prefs Coins 4000\nbutton Play\nbutton Rifle2\nbutton Buy\nbutton Rifle4\nbutton Buy\n"
      "button Rifle2\nbutton Select\n");
  RunResult r = run("button Play\nbutton Rifle4\n", [](eng::Engine& e) {
    EXPECT_FALSE(active_self(e, "Shop/Locks/Lock0"));
    EXPECT_FALSE(active_self(e, "Shop/Locks/Lock1"));
    EXPECT_TRUE(active_self(e, "Shop/Locks/Lock2"));
    EXPECT_TRUE(active_self(e, "Shop/Locks/Lock3"));  // bought, but above the saved choice
    EXPECT_TRUE(active_self(e, "Shop/Select"));
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

// The saved choice is trusted, so "Buy" can run on one no button could set; the price and the
// lock it hides must still stay in range.
TEST_F(menuShop, BuyOnASavedChoiceOutsideTheShop) {
  struct Case {
    int32_t saved, coins;
    const char* coins_after;
  };
  for (Case c : {Case{9, 9000, "0"}, {2147483647, 2147483647, "2147483647"}}) {
    SCOPED_TRACE(c.saved);
    TempDir fresh;
    const std::string key = MainMenu::ownership_key(c.saved);
    RunResult r = run_script("set prefs Rifel " + std::to_string(c.saved) + "\nset prefs Coins " +
                                 std::to_string(c.coins) + "\nload 0\nframes 1\nbutton Buy\nprint prefs Coins\n",
                             fresh.path(), assets_path(), [&](eng::Engine& e) {
                               for (int k = 0; k < 4; ++k)
                                 EXPECT_TRUE(active_self(e, "Shop/Locks/Lock" + std::to_string(k))) << k;
                             });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.has(std::string("prefs Coins = ") + c.coins_after)) << r.out;
  }
}

}  // namespace

namespace {

// "Back1" and "Back2" put the display models away; coming back into the shop shows the rifle on
// show again, beside its card.
TEST_F(menuShop, ComingBackIntoTheShopShowsTheRifleOnShowAgain) {
  for (const char* back : {"button Back1\nbutton Play\n", "button Select\nbutton Back2\nbutton Rifle\n"}) {
    SCOPED_TRACE(back);
    TempDir fresh;
    RunResult r = run_script(std::string("set prefs Rifel3 1\nbutton Play\nbutton Rifle4\n") + back, fresh.path(),
                             assets_path(), [](eng::Engine& e) {
                               EXPECT_TRUE(active_self(e, "Shop"));
                               for (int k = 0; k < 4; ++k)
                                 EXPECT_EQ(active_self(e, "Models/M" + std::to_string(k + 1)), k == 3) << k;
                               EXPECT_TRUE(active_self(e, "Shop/Cards/Card3"));
                             });
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

}  // namespace
