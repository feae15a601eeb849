// The window at the end of a real level, pressed through the desktop's hit-testing: whatever the
// player pressed on the way there, a control that goes on stays within reach.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Exports.h"
#include "level/EnemySlots.h"
#include "level/FPS_Health.h"
#include "platform/audio/Audio.h"
#include "platform/core/Services.h"
#include "platform/frontend/view/Controls.h"
#include "platform/frontend/view/EndSounds.h"
#include "platform/frontend/view/Overlays.h"
#include "support/LiveScene.h"

namespace {

using eng::desktop::Controls;
using eng::desktop::UiFrame;

// Level 1 played in a 1920x1080 window.
class LevelEnd {
 public:
  LevelEnd() {
    EXPECT_TRUE(scene.launch_level(1));
    controls = std::make_unique<Controls>(scene.engine(), eng::ControlNames{},
                                          [this] { return eng::desktop::layout_ui(scene.engine(), 1920, 1080); });
    scene.frames(2);
  }

  // The last enemy gone: the level's completion is due half a second of game time later.
  void clear_the_level() {
    for (const auto& slot : slots::kSlots)
      while (eng::ObjectRef enemy = scene.engine().find_with_tag(slot.enemy_tag)) scene.engine().destroy(enemy);
    scene.frame();
  }

  // A click in the middle of the shown button called `name` that the pointer reaches there.
  bool press(const std::string& name) {
    controls->invalidate();
    const UiFrame& ui = controls->ui();
    for (int i = static_cast<int>(ui.items.size()) - 1; i >= 0; --i) {
      if (!ui.items[i].button || ui.items[i].object->name() != name) continue;
      const eng::desktop::Rect r = ui.to_window(ui.items[i].rect);
      if (eng::desktop::button_at(ui, r.cx(), r.cy()) != i) continue;
      controls->pointer_down(Controls::kMouse, r.cx(), r.cy());
      controls->pointer_up(Controls::kMouse, r.cx(), r.cy());
      return true;
    }
    return false;
  }

  // Pause, then "Main Menu" while the completion is due: the completion freezes the game
  // under the loading screen of a menu load that waits on game time.
  void pause_then_main_menu_before_the_win() {
    clear_the_level();
    ASSERT_TRUE(press("Pause"));
    ASSERT_TRUE(press("Mainmenu"));
    ASSERT_TRUE(scene.at("Canvas/Loading")->active_in_hierarchy());
    scene.run_for(1);
    ASSERT_EQ(scene.engine().time_scale(), 0) << "the level was not won";
    ASSERT_TRUE(scene.at("Canvas/LevelComplete")->active_in_hierarchy());
  }

  testing_support::LiveScene scene;
  std::unique_ptr<Controls> controls;
};

const char* cover_name(Controls& c) {
  c.invalidate();
  const UiFrame& ui = c.ui();
  return ui.cover < 0 ? "none" : ui.items[ui.cover].object->name().c_str();
}

TEST(LevelEndInTheWindow, TheCompletePanelStaysWithinReachOverAFrozenLoadingScreen) {
  LevelEnd run;
  run.pause_then_main_menu_before_the_win();
  EXPECT_STREQ(cover_name(*run.controls), "LevelComplete");
  EXPECT_EQ(run.controls->ui().find(run.scene.at("Canvas/Loading")), -1)
      << "the frozen loading screen is neither drawn nor pressed";
}

TEST(LevelEndInTheWindow, EachButtonOfTheCompletePanelGoesOn) {
  struct Case {
    const char* button;
    int scene;
    double within;  // seconds of game time
  };
  for (const Case& c : {Case{"Mainmenu", 0, 3.1}, Case{"Next", 1, 0.1}, Case{"Restart", 2, 0.1}}) {
    SCOPED_TRACE(c.button);
    LevelEnd run;
    run.pause_then_main_menu_before_the_win();
    ASSERT_TRUE(run.press(c.button)) << "nothing to press";
    run.scene.run_for(c.within);
    EXPECT_EQ(run.scene.engine().scene_index(), c.scene);
  }
}

// Once time runs again, the menu load that waited behind the loading screen goes ahead, with the
// loading screen over the level again meanwhile.
TEST(LevelEndInTheWindow, TheWaitingMenuLoadGoesAheadOnceTimeRuns) {
  LevelEnd run;
  run.pause_then_main_menu_before_the_win();
  run.scene.engine().set_time_scale(1);
  EXPECT_STREQ(cover_name(*run.controls), "Loading");
  run.scene.run_for(2.6);  // what was left of its 3 s
  EXPECT_EQ(run.scene.engine().scene_index(), 0);
}

// What reaches the sound card, clip by clip.
struct Heard : eng::AudioBackend {
  std::vector<std::string>* clips;
  explicit Heard(std::vector<std::string>* c) : clips(c) {}
  void play(std::string_view clip, float) override { clips->emplace_back(clip); }
  void set_paused(bool) override {}
};

// Level 20, the player shot down early: the enemies shoot on and their waves keep coming. The
// level plays its failed sound at every bullet that strikes him and its warning at every wave
// (the trace keeps each); he hears the failed sound once and no warning, and no wave's banner is
// drawn over the failed panel.
TEST(LevelEndInTheWindow, OnceTheLevelIsLostItsAlertsAreNeitherShownNorHeard) {
  testing_support::LiveScene scene;
  ASSERT_TRUE(scene.launch_level(20));
  eng::Engine& e = scene.engine();
  const eng::OverlayNames names = game::exports().look.overlays;
  std::vector<std::string> heard;
  e.services().audio().set_backend(
      std::make_unique<eng::desktop::EndSounds>(e, names, std::make_unique<Heard>(&heard)));
  const eng::desktop::Overlays overlays(names);
  e.find_first<FPS_Health>()->playerHealth = 5;
  ASSERT_GT(scene.frames_until([&] { return scene.at("Canvas/LevelFailed")->active_in_hierarchy(); }, 60 * 60), 0);
  scene.take();
  heard.clear();
  bool wave_drawn = false, wave_shown = false;
  for (int n = 0; n < 60 * 90; ++n) {
    scene.frame();
    if (!scene.at("Canvas/EnemyWave")->active_in_hierarchy()) continue;
    wave_shown = true;
    const UiFrame ui = eng::desktop::layout_ui(e, 1920, 1080, 1, 0, &overlays.end_hides());
    for (const eng::desktop::UiItem& it : ui.items) wave_drawn = wave_drawn || it.object->name() == "EnemyWave";
  }
  int failed = 0, warnings = 0;
  for (const std::string& line : scene.take()) {
    failed += line == "sound: level_failed";
    warnings += line == "sound: warning";
  }
  ASSERT_GT(failed, 3) << "the level plays it at every hit";
  ASSERT_GT(warnings, 0) << "a wave came after the loss";
  ASSERT_TRUE(wave_shown);
  EXPECT_FALSE(wave_drawn);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "level_failed"), 0) << "heard once, as the level was lost";
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "warning"), 0);
}

// A restart is a new loss: its failed sound is heard again.
TEST(LevelEndInTheWindow, TheFailedSoundIsHeardOncePerLoss) {
  testing_support::LiveScene scene;
  ASSERT_TRUE(scene.launch_level(1));
  eng::Engine& e = scene.engine();
  std::vector<std::string> heard;
  e.services().audio().set_backend(
      std::make_unique<eng::desktop::EndSounds>(e, game::exports().look.overlays, std::make_unique<Heard>(&heard)));
  for (int loss = 1; loss <= 2; ++loss) {
    e.find_first<FPS_Health>()->playerHealth = 5;
    ASSERT_GT(scene.frames_until([&] { return scene.at("Canvas/LevelFailed")->active_in_hierarchy(); }, 60 * 60), 0);
    scene.run_for(20);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "level_failed"), loss);
    e.request_load("Gameplay");
    scene.frames(2);
  }
}

}  // namespace
