// The menu scene as shipped in assets/: every control reaches the main menu, every field the
// menu drives is filled, and the cash table pays for the shop.
#include "menu/MainMenu.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "support/Harness.h"

using namespace testing_support;

namespace {

const std::set<std::string> kMenuButtons = {"Play",   "Rifle",      "Sniper", "Rifle1", "Rifle2",   "Rifle3",
                                            "Rifle4", "soundOnOff", "Select", "Buy",    "Dealback", "Quit",
                                            "Yes",    "No",         "Back",   "Back1",  "Back2",    "RateUs"};

TEST(menuScene, EveryButtonCallsTheMenuWithItsNameOrItsLevel) {
  TempDir data;
  RunResult r = run_script("", data.path(), {}, [](eng::Engine& e) {
    auto* menu = e.find_first<MainMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->levels.size(), 20u);
    std::set<std::string> named;
    int level_buttons = 0;
    e.for_each_object([&](eng::Object& o) {
      auto* b = o.get<eng::Button>();
      if (!b) return true;
      SCOPED_TRACE(o.path());
      EXPECT_EQ(b->on_click.target.get(), menu);
      if (!b->on_click.op) {
        ADD_FAILURE() << "unbound";
      } else if (b->on_click.op->name == "levelSelect") {
        int n = std::get<int32_t>(b->on_click.arg);
        EXPECT_TRUE(n >= 1 && n <= 20);
        if (n >= 1 && n <= 20) {
          EXPECT_EQ(menu->levels[n - 1], o.ref());
        }
        EXPECT_NE(get_in_parents<eng::ScrollView>(o), nullptr);  // in the scrolled level list
        ++level_buttons;
      } else {
        EXPECT_EQ(b->on_click.op->name, "butonsarg");
        EXPECT_EQ(std::get<std::string>(b->on_click.arg), o.name());
        named.insert(o.name());
      }
      return true;
    });
    EXPECT_EQ(level_buttons, 20);
    EXPECT_EQ(named, kMenuButtons);
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(menuScene, EveryFieldTheMenuDrivesIsFilled) {
  TempDir data;
  run_script("", data.path(), {}, [](eng::Engine& e) {
    auto* menu = e.find_first<MainMenu>();
    ASSERT_NE(menu, nullptr);
    for (const eng::FieldInfo& f : menu->type().fields) {
      std::string shown = f.codec->print(f.address(menu));
      EXPECT_EQ(shown.find("none"), std::string::npos) << f.name << " = " << shown;
    }
    EXPECT_GE(menu->lockedimg.get()->child_count(), 4u);
    EXPECT_GE(menu->gunDetail.get()->child_count(), 4u);
    EXPECT_EQ(menu->Sound.size(), 2u);
    EXPECT_NE(menu->soundButton.get()->get<eng::Image>(), nullptr);
    EXPECT_NE(menu->levelChange.get(), nullptr);
  });
}

// The shop's rifles cost 1000, 2000 and 3000: a player winning the levels once each, in order,
// must be able to buy them all on the way, and later levels must pay more.
TEST(menuScene, CashGrowsWithTheLevelAndPaysForTheShop) {
  TempDir data;
  run_script("", data.path(), {}, [](eng::Engine& e) {
    const std::vector<int32_t>& cash = e.find_first<MainMenu>()->Cash;
    ASSERT_EQ(cash.size(), 20u);
    EXPECT_GT(cash[0], 0);
    for (size_t i = 1; i < cash.size(); ++i) EXPECT_GT(cash[i], cash[i - 1]) << "level " << i + 1;
    EXPECT_GE(std::accumulate(cash.begin(), cash.end(), 0), 1000 + 2000 + 3000);
  });
}

}  // namespace
