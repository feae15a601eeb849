// What the HUD's guide explains over the game's own scenes: the level's number as it starts
// (for its time in play only), the reward's two lines on the complete panel, the first-time
// hint of the first level, and the screen that says the game is won, which only "Next" from the
// last level won leads to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exports.h"
#include "level/EnemySlots.h"
#include "level/GameManager.h"
#include "platform/frontend/view/Guide.h"
#include "support/LiveScene.h"

namespace {

using eng::desktop::Guide;
using eng::desktop::OverlayWidget;

class Played {
 public:
  explicit Played(int level, int cash = 0) : guide(game::exports().look.hud) {
    EXPECT_TRUE(scene.launch_level(level, 1, cash));
    step(true);
  }
  eng::Engine& e() { return scene.engine(); }
  eng::desktop::UiFrame ui() { return eng::desktop::layout_ui(e(), 1920, 1080); }
  void step(bool in_play, float dt = 1.0f / 60) {
    scene.frame();
    guide.update(e(), dt, in_play);
  }
  void run(double seconds, bool in_play = true) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) step(in_play);
  }
  bool shows(const std::string& text) {
    for (const OverlayWidget& w : guide.widgets(e(), ui()))
      if (w.text == text) return true;
    return false;
  }
  void win() {
    for (const auto& slot : slots::kSlots)
      while (eng::ObjectRef enemy = e().find_with_tag(slot.enemy_tag)) e().destroy(enemy);
    run(1);
    ASSERT_TRUE(e().find_path("Canvas/LevelComplete")->active_in_hierarchy());
  }
  // Presses the widget showing `text`, in the middle; what the guide closed.
  Guide::Closed press(const std::string& text) {
    const eng::desktop::UiFrame f = ui();
    for (const OverlayWidget& w : guide.widgets(e(), f))
      if (w.text == text) {
        const eng::desktop::Rect r = f.to_window(w.rect);
        Guide::Closed closed = Guide::Closed::None;
        EXPECT_TRUE(guide.press(r.cx(), r.cy(), e(), f, closed));
        return closed;
      }
    ADD_FAILURE() << "nothing shows " << text;
    return Guide::Closed::None;
  }

  testing_support::LiveScene scene;
  Guide guide;
};

TEST(Guide, TheLevelsNumberShowsForItsFirstSecondsInPlay) {
  Played p(3);
  EXPECT_TRUE(p.shows("Level 3"));
  p.run(3, false);  // a card over the start of the level
  EXPECT_TRUE(p.shows("Level 3")) << "the time under a card is not the level's";
  p.run(Guide::kBannerSeconds);
  EXPECT_FALSE(p.shows("Level 3"));
}

// Over the opening seconds the player looks for the first enemy round the crosshair: the number
// keeps to a strip above it and covers little of the view, on a desktop and on a phone's canvas.
TEST(Guide, TheLevelsNumberIsSmallAndAboveTheMiddle) {
  Played p(5);
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{844, 390}, std::pair{1920, 1080}}) {
    const eng::desktop::UiFrame f = eng::desktop::layout_ui(p.e(), w, h);
    bool found = false;
    for (const OverlayWidget& wd : p.guide.widgets(p.e(), f)) {
      if (wd.text != "Level 5") continue;
      found = true;
      const eng::desktop::Rect r = f.to_window(wd.rect);  // y down
      EXPECT_LT(r.y1, h * 0.3f) << w << "x" << h << ": it reaches down towards the view's middle";
      EXPECT_LT(r.w() * r.h(), 0.03f * w * h) << w << "x" << h << ": it covers too much of the view";
      EXPECT_GT(r.h(), 0.04f * h) << w << "x" << h << ": too small to read";
    }
    EXPECT_TRUE(found) << w << "x" << h;
  }
}

TEST(Guide, TheRewardShowsWhatIsPaidAndWhatHeadShotsAdd) {
  Played p(2, 150);
  EXPECT_FALSE(p.shows("Reward 150")) << "before the win";
  p.win();
  EXPECT_TRUE(p.shows("Reward 150"));
  EXPECT_TRUE(p.shows("Head shots +10 each"));
}

TEST(Guide, TheGameWonScreenFollowsNextFromTheLastLevelWonOnly) {
  struct Case {
    int level;
    const char* button;
    bool won_screen;
  };
  const Case cases[] = {
      {slots::kLevels, "Next", true}, {slots::kLevels - 1, "Next", false}, {slots::kLevels, "Restart", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + c.button);
    Played p(c.level);
    p.win();
    p.e().find_first<GameManager>()->butonarg(c.button);
    p.run(0.2);
    EXPECT_EQ(p.guide.game_won_shown(), c.won_screen);
    EXPECT_EQ(p.guide.blocks_input(), c.won_screen);
    if (!c.won_screen) continue;
    EXPECT_TRUE(p.shows("You won the game!"));
    EXPECT_EQ(p.press("OK"), Guide::Closed::GameWon);
    EXPECT_FALSE(p.guide.blocks_input());
  }
}

TEST(Guide, TheHintIsDueOnceInTheFirstLevelToAPlayer) {
  struct Case {
    const char* what;
    int level;
    bool seen, unattended, in_play;
    bool due;
  };
  const Case cases[] = {
      {"a new player in level 1", 1, false, false, true, true},
      {"seen before", 1, true, false, true, false},
      {"a scripted run", 1, false, true, true, false},
      {"under a card", 1, false, false, false, false},
      {"level 2", 2, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Played p(c.level);
    p.guide.unattended = c.unattended;
    EXPECT_EQ(p.guide.hint_due(p.e(), c.in_play, c.seen), c.due);
  }
  Played p(1);
  p.guide.show_hint();
  EXPECT_FALSE(p.guide.hint_due(p.e(), true, false)) << "shown already";
  EXPECT_TRUE(p.shows("Don't shoot the civilians in yellow vests: one shot down loses the level."));
  EXPECT_TRUE(p.guide.blocks_input());
  EXPECT_EQ(p.press("Got it"), Guide::Closed::Hint);
  EXPECT_FALSE(p.guide.blocks_input());
}

}  // namespace
