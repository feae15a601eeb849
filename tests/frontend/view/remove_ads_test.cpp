// Removing ads in the game's real menu: through the window's settings (asked first) and through a
// script, with the banner gone at once and in every later run on the same data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Exports.h"
#include "Game.h"
#include "platform/core/Log.h"
#include "platform/frontend/view/Overlays.h"
#include "platform/services/Ads.h"
#include "support/Harness.h"

namespace {

namespace fs = std::filesystem;
using eng::desktop::Overlays;
using eng::desktop::OverlayWidget;

// The menu as the window shows it, with the desktop build's names for it.
class MenuWindow {
 public:
  // Starts the game on the given folder and runs one frame, so the tests look at a menu that has
  // already been through a frame. A failed start is reported with its error text but does not stop
  // the constructor.
  explicit MenuWindow(const fs::path& data) : game_(options(data)), overlays_(game::exports().look.overlays) {
    std::string err;
    EXPECT_TRUE(game_.start(err)) << err;
    game_.engine().frame();
  }
  eng::Engine& engine() { return game_.engine(); }
  // Null when the game's ad service is not a LocalAds.
  eng::LocalAds* ads() { return dynamic_cast<eng::LocalAds*>(&game_.services().ads()); }
  // Laid out anew on each call, so the list reflects the state the last press or frame left.
  std::vector<OverlayWidget> widgets() {
    return overlays_.widgets(engine(), ads(), eng::desktop::layout_ui(engine(), 1920, 1080), settings_);
  }
  // Presses the centre of the first widget with this action, going through the same hit path as a
  // pointer. False also when no such widget is on show, so an ASSERT_TRUE on it proves the button
  // was there.
  bool press(OverlayWidget::Action a) {
    const auto ui = eng::desktop::layout_ui(engine(), 1920, 1080);
    for (const OverlayWidget& w : overlays_.widgets(engine(), ads(), ui, settings_))
      if (w.action == a) {
        // Widget rects are in canvas units with y up, while a press takes window pixels with y
        // down.
        const auto r = ui.to_window(w.rect);
        bool changed = false;
        return overlays_.press(r.cx(), r.cy(), engine(), ads(), ui, settings_, changed);
      }
    return false;
  }
  bool shows_banner() {
    const auto all = widgets();
    return std::any_of(all.begin(), all.end(), [](const OverlayWidget& w) { return w.text == "AD"; });
  }

 private:
  static game::Options options(const fs::path& data) {
    game::Options o;
    o.data_dir = data;
    return o;
  }
  game::Game game_;
  Overlays overlays_;
  eng::desktop::DesktopPrefs settings_;
};

TEST(RemoveAds, FromTheSettingsOfTheMenuNowAndInLaterRuns) {
  testing_support::TempDir data;
  std::vector<std::string> trace;
  eng::set_trace_sink([&](std::string_view l) { trace.emplace_back(l); });
  {
    // The block ends this game before the next one opens the same folder.
    MenuWindow menu(data.path());
    ASSERT_TRUE(menu.shows_banner());
    ASSERT_TRUE(menu.press(OverlayWidget::kOpenSettings));
    ASSERT_TRUE(menu.press(OverlayWidget::kRemoveAds));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "ad: remove"), 0) << "asked first";
    ASSERT_TRUE(menu.press(OverlayWidget::kConfirmRemoveAds));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "ad: remove"), 1);
    EXPECT_FALSE(menu.shows_banner());
    menu.engine().frame();  // saved at the end of the frame
  }
  {
    // A new game shares nothing with the first but the data folder, so the removal must have been
    // read from there.
    MenuWindow later(data.path());
    EXPECT_TRUE(later.ads()->removed());
    EXPECT_FALSE(later.shows_banner());
    later.ads()->show_interstitial();
    EXPECT_FALSE(later.ads()->interstitial_pending);
  }
  eng::set_trace_sink(nullptr);
}

TEST(RemoveAds, ScriptsCallItAsTheSettingsDo) {
  testing_support::TempDir data;
  // The one frame after the call gives the run a frame end, where the removal is saved.
  const auto r = testing_support::run_script("call MainMenu.RemoveAds\nframes 1\n", data.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("ad: remove")) << r.out;
  MenuWindow later(data.path());
  EXPECT_FALSE(later.shows_banner());
}

}  // namespace
