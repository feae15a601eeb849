// The desktop's own panels over a real level, frame by frame as the window runs it: a card over a
// level in play pauses it with the game's own pause and lets it go when it closes; once the
// player is down, the level asks for an interstitial at every hit, and one card is all he sees of
// it, so that Restart stays within reach; the settings open from the pause panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Exports.h"
#include "level/FPS_Health.h"
#include "platform/core/Services.h"
#include "platform/frontend/view/Controls.h"
#include "platform/frontend/view/Overlays.h"
#include "platform/services/Ads.h"
#include "support/LiveScene.h"

namespace {

using eng::desktop::Controls;
using eng::desktop::OverlayWidget;

// Level 1 in a 1920x1080 window with nobody's hand on the cards until the test presses.
class Window {
 public:
  Window() : overlays(game::exports().look.overlays) {
    EXPECT_TRUE(scene.launch_level(1));
    ads = dynamic_cast<eng::LocalAds*>(&scene.engine().services().ads());
    EXPECT_NE(ads, nullptr);
    controls = std::make_unique<Controls>(scene.engine(), game::exports().look.controls, [this] { return ui(); });
  }

  eng::desktop::UiFrame ui() { return eng::desktop::layout_ui(scene.engine(), 1920, 1080); }

  // One frame as Desktop::play runs it: the game, then the presenter, then the hold on the game.
  void frame() {
    scene.frame();
    controls->invalidate();
    const bool before = overlays.card_shown();
    overlays.update(ads, controls->ui(), scene.dt());
    pause.update(overlays.card_shown(), *controls);
    cards += !before && overlays.card_shown();
  }
  void run_for(double seconds) {
    for (long n = std::lround(seconds / scene.dt()); n > 0; --n) frame();
  }

  // Presses the card's own close button where it is drawn; false when there is none to press.
  bool close_card() {
    const eng::desktop::DesktopPrefs prefs;
    const auto f = ui();
    for (const OverlayWidget& w : overlays.widgets(scene.engine(), ads, f, prefs)) {
      if (w.action != OverlayWidget::kCloseInterstitial && w.action != OverlayWidget::kCloseRewarded) continue;
      if (!w.enabled) return false;
      const auto r = f.to_window(w.rect);
      bool changed = false;
      eng::desktop::DesktopPrefs untouched;
      overlays.press(r.cx(), r.cy(), scene.engine(), ads, f, untouched, changed);
      return true;
    }
    return false;
  }

  // A click on the shown button `name` that the pointer reaches, where nothing of the
  // presenter's is in the way.
  bool press(const std::string& name) {
    if (overlays.blocks_input(ads)) return false;
    controls->invalidate();
    const auto& f = controls->ui();
    for (int i = static_cast<int>(f.items.size()) - 1; i >= 0; --i) {
      if (!f.items[i].button || f.items[i].object->name() != name) continue;
      const auto r = f.to_window(f.items[i].rect);
      if (eng::desktop::button_at(f, r.cx(), r.cy()) != i) continue;
      controls->pointer_down(Controls::kMouse, r.cx(), r.cy());
      controls->pointer_up(Controls::kMouse, r.cx(), r.cy());
      return true;
    }
    return false;
  }

  bool shown(const std::string& path) { return scene.at(path)->active_in_hierarchy(); }
  float health() { return scene.get<FPS_Health>("Player")->playerHealth; }

  testing_support::LiveScene scene;
  eng::desktop::Overlays overlays;
  eng::desktop::AdPause pause;
  std::unique_ptr<Controls> controls;
  eng::LocalAds* ads = nullptr;
  int cards = 0;  // cards that came up
};

// The level selection's interstitial, left open as the level starts: the enemies walk in and
// shoot only once it is closed.
TEST(LevelWindow, ACardOverALevelInPlayPausesItUntilItCloses) {
  Window w;
  w.ads->show_interstitial();
  w.frame();
  ASSERT_TRUE(w.overlays.card_shown());
  EXPECT_EQ(w.scene.engine().time_scale(), 0);
  EXPECT_TRUE(w.shown("Canvas/Pause")) << "the game's own pause";
  EXPECT_TRUE(w.pause.holding());
  const double game_time = w.scene.engine().time();
  w.run_for(40);  // long enough for the level's enemies to have shot him down
  EXPECT_EQ(w.scene.engine().time(), game_time);
  EXPECT_EQ(w.health(), 100);
  ASSERT_TRUE(w.close_card());
  w.frame();
  EXPECT_FALSE(w.overlays.card_shown());
  EXPECT_EQ(w.scene.engine().time_scale(), 1);
  EXPECT_FALSE(w.shown("Canvas/Pause"));
  EXPECT_TRUE(w.shown("Canvas/Gameplay"));
  EXPECT_FALSE(w.pause.holding());
}

// A level the player paused himself stays paused when a card over it closes.
TEST(LevelWindow, ACardOverALevelNotInPlayLeavesItAsItWas) {
  Window w;
  w.run_for(1);
  ASSERT_TRUE(w.press("Pause"));
  w.ads->show_interstitial();
  w.frame();
  ASSERT_TRUE(w.overlays.card_shown());
  EXPECT_FALSE(w.pause.holding());
  w.run_for(eng::desktop::Overlays::kInterstitialClosableAfter + 0.1);
  ASSERT_TRUE(w.close_card());
  w.frame();
  EXPECT_EQ(w.scene.engine().time_scale(), 0);
  EXPECT_TRUE(w.shown("Canvas/Pause"));
}

TEST(LevelWindow, OnceThePlayerIsDownOneCardIsShownAndRestartStaysWithinReach) {
  Window w;
  ASSERT_GT(w.scene.frames_until([&] { return w.scene.at("Canvas/LevelFailed")->active_in_hierarchy(); }, 60 * 60), 0);
  w.scene.take();
  w.frame();
  ASSERT_TRUE(w.overlays.card_shown()) << "the first card of the run";
  w.run_for(eng::desktop::Overlays::kInterstitialClosableAfter + 0.1);
  ASSERT_TRUE(w.close_card());
  // The enemies shoot on and the level asks at every hit; the player reads the panel for
  // well over a minute.
  w.run_for(90);
  int requests = 0;
  for (const std::string& line : w.scene.take()) requests += line == "ad: interstitial";
  EXPECT_GT(requests, 20) << "every hit still asks the ad service";
  EXPECT_EQ(w.cards, 1);
  EXPECT_FALSE(w.overlays.card_shown());
  ASSERT_TRUE(w.press("Restart")) << "nothing of the presenter's over the failed panel";
  w.frame();
  EXPECT_EQ(w.cards, 1) << "Restart's own interstitial falls on the same level's end";
  EXPECT_FALSE(w.shown("Canvas/LevelFailed"));
  EXPECT_EQ(w.health(), 100) << "the level started again";
}

TEST(LevelWindow, TheSettingsOpenFromThePausePanelAndNotInPlay) {
  Window w;
  const eng::desktop::DesktopPrefs prefs;
  auto settings_button = [&]() -> const OverlayWidget* {
    static std::vector<OverlayWidget> shown;
    shown = w.overlays.widgets(w.scene.engine(), w.ads, w.ui(), prefs);
    for (const OverlayWidget& o : shown)
      if (o.action == OverlayWidget::kOpenSettings) return &o;
    return nullptr;
  };
  w.frame();
  EXPECT_EQ(settings_button(), nullptr) << "not over the level in play";
  ASSERT_TRUE(w.press("Pause"));
  w.frame();
  const OverlayWidget* open = settings_button();
  ASSERT_NE(open, nullptr);
  const auto f = w.ui();
  const auto r = f.to_window(open->rect);
  eng::desktop::DesktopPrefs changed_prefs;
  bool changed = false;
  ASSERT_TRUE(w.overlays.press(r.cx(), r.cy(), w.scene.engine(), w.ads, f, changed_prefs, changed));
  EXPECT_TRUE(w.overlays.settings_open);
  EXPECT_TRUE(w.overlays.blocks_input(w.ads));
  EXPECT_EQ(w.scene.engine().time_scale(), 0) << "the level stays paused under them";
}

}  // namespace
