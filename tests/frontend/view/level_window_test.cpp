// The desktop's own panels over a real level, frame by frame as the window runs it: a card over a
// level in play pauses it with the game's own pause and lets it go when it closes; once the
// player is down, the level asks for an interstitial at every hit, and one card is all he sees of
// it, so that Restart stays within reach; the settings open from the pause panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Exports.h"
#include "level/EnemySlots.h"
#include "level/FPS_Health.h"
#include "level/GameManager.h"
#include "menu/MainMenu.h"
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
    // A player past his first minutes, to whom an interstitial may be shown.
    overlays.update(ads, ui(), eng::desktop::AdPresenter::kFirstInterstitialAfter);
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
  EXPECT_TRUE(w.overlays.settings.open);
  EXPECT_TRUE(w.overlays.blocks_input(w.ads));
  EXPECT_EQ(w.scene.engine().time_scale(), 0) << "the level stays paused under them";
}

// A new player's session as a scripted run plays it, cards closing themselves: ten levels, won
// and lost in turn, the menu between them, then Quit. The game asks for an ad at each of its
// fixed points (the trace keeps them all); of those the player sees none in his first minutes,
// at most one interstitial per gap, never one in front of the quit question, and no rewarded
// video, as nobody took the offer of one.
TEST(LevelWindow, TenLevelsWonAndLostWithTheMenuBetweenShowFewCards) {
  testing_support::LiveScene scene(1.0f / 30);
  ASSERT_TRUE(scene.launch_menu());
  eng::Engine& e = scene.engine();
  auto* ads = dynamic_cast<eng::LocalAds*>(&e.services().ads());
  ASSERT_NE(ads, nullptr);
  eng::desktop::Overlays overlays(game::exports().look.overlays);
  overlays.unattended = true;
  eng::desktop::AdPause pause;
  Controls controls(e, game::exports().look.controls, [&] { return eng::desktop::layout_ui(e, 1920, 1080); });
  double clock = 0;
  std::vector<double> cards;  // when each card came up
  int offers = 0;
  auto frame = [&] {
    scene.frame();
    controls.invalidate();
    const bool before = overlays.card_shown();
    overlays.update(ads, controls.ui(), scene.dt());
    pause.update(overlays.card_shown(), controls);
    clock += scene.dt();
    if (!before && overlays.card_shown()) cards.push_back(clock);
  };
  auto run_until = [&](const std::function<bool()>& done, double seconds) {
    for (long n = std::lround(seconds / scene.dt()); n > 0; --n) {
      frame();
      if (done()) return true;
    }
    return false;
  };
  auto shown = [&](const char* path) {
    const eng::Object* o = e.find_path(path).get();
    return o && o->active_in_hierarchy();
  };
  auto offered = [&] {
    const eng::desktop::DesktopPrefs prefs;
    for (const OverlayWidget& w : overlays.widgets(e, ads, controls.ui(), prefs))
      if (w.action == OverlayWidget::kWatchVideo) return true;
    return false;
  };
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_NE(e.find_first<MainMenu>(), nullptr);
    e.find_first<MainMenu>()->levelSelect(level);
    ASSERT_TRUE(run_until([&] { return e.scene_name() == "Gameplay"; }, 30));
    const bool wins = level % 2 == 1;
    if (wins) e.find_first<FPS_Health>()->playerHealth = 1e6;  // he is not shot down meanwhile
    run_until([] { return false; }, 30);                       // the player looks around a while
    if (wins) {
      for (const auto& slot : slots::kSlots)
        if (eng::Object* enemy = e.find_with_tag(slot.enemy_tag).get()) e.destroy(enemy->ref());
      ASSERT_TRUE(run_until([&] { return shown("Canvas/LevelComplete"); }, 10));
      frame();
      offers += offered();
      e.find_first<GameManager>()->butonarg("Next");
    } else {
      e.find_first<FPS_Health>()->playerHealth = 5;
      ASSERT_TRUE(run_until([&] { return shown("Canvas/LevelFailed"); }, 120));
      run_until([] { return false; }, 5);  // shot at on the ground, the level asking at every hit
      e.find_first<GameManager>()->butonarg("Mainmenu");
    }
    ASSERT_TRUE(run_until([&] { return e.find_first<MainMenu>() != nullptr; }, 30));
    run_until([] { return false; }, 2);
  }
  e.find_first<MainMenu>()->butonsarg("Quit");
  run_until([] { return false; }, 3);
  EXPECT_TRUE(shown("Canvas/QuitPanel"));

  int interstitials = 0, rewarded = 0;
  for (const std::string& line : scene.trace()) {
    interstitials += line == "ad: interstitial";
    rewarded += line.rfind("ad: rewarded", 0) == 0;
  }
  EXPECT_GT(interstitials, 20) << "every fixed point still asks";
  EXPECT_GE(rewarded, 5);
  EXPECT_EQ(offers, 5) << "each won level offers a video";
  ASSERT_FALSE(cards.empty()) << "a session of " << clock << " s shows an ad at last";
  EXPECT_GE(cards.front(), eng::desktop::AdPresenter::kFirstInterstitialAfter);
  for (size_t k = 1; k < cards.size(); ++k) EXPECT_GE(cards[k] - cards[k - 1], eng::desktop::AdPresenter::kCardGap);
  EXPECT_LE(cards.size(), 1 + static_cast<size_t>((clock - eng::desktop::AdPresenter::kFirstInterstitialAfter) /
                                                  eng::desktop::AdPresenter::kCardGap));
  std::printf("[ cards    ] %zu shown in %.0f s of play, of %d interstitials and %d rewarded videos asked for\n",
              cards.size(), clock, interstitials, rewarded);
}

}  // namespace
