/*
 * Checks address filtering, ads, audio pausing and the saving of preferences through the engine's
 * services. Most checks compare the trace lines that Traced gathered with the exact list expected,
 * so an extra, absent or misplaced line fails. Where state must last, a second Prefs opens the
 * same folder and reads what the first one wrote. Tests that step an Engine attach the services to
 * it before the first frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Ads.h"
#include "platform/services/ProgramServices.h"
#include "platform/services/Url.h"
#include "support/Harness.h"

namespace {

// The sink outlives a test unless it is removed, and it points into this fixture; TearDown clears
// it while `lines` still exists.
struct Traced : ::testing::Test {
  std::vector<std::string> lines;
  void SetUp() override {
    eng::set_trace_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { eng::set_trace_sink(nullptr); }
};

TEST(Url, OnlyPlainWebAddressesAreOpenable) {
  struct Case {
    const char* address;
    bool ok;
  };
  for (Case c : {Case{"https://example.org/app?id=1", true},
                 {"http://example.org", true},
                 {"HTTPS://EXAMPLE.ORG", true},
                 {"https://", false},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"--help", false},
                 {"https://example.org/ --new-window", false},
                 {"https://example.org/\n", false},
                 {"https://example.org/$(reboot)", true},  // harmless: no shell ever sees it
                 {"ftp://example.org", false},
                 {"", false}}) {
    EXPECT_EQ(eng::is_openable_url(c.address), c.ok) << c.address;
  }
}

TEST_F(Traced, ServicesOpenOnlyWebAddressesAndTraceThem) {
  eng::ProgramServices services;
  std::vector<std::string> opened;
  // Takes the place of a real opener, so the test starts no browser and can see that the refused
  // address never got this far.
  services.set_url_opener([&](const std::string& a) { opened.push_back(a); });
  EXPECT_TRUE(services.open_url("https://example.org/store"));
  EXPECT_FALSE(services.open_url("file:///etc/passwd"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/store"});
  EXPECT_EQ(lines, std::vector<std::string>{"url: https://example.org/store"});
}

TEST_F(Traced, AdsTraceEveryCallAndRemoveAdsSticksAcrossRuns) {
  testing_support::TempDir dir;
  {
    eng::Prefs prefs;
    prefs.open(dir.path());
    eng::LocalAds ads(prefs);
    ads.show_banner();
    EXPECT_TRUE(ads.banner_visible);
    ads.remove_ads();
    EXPECT_FALSE(ads.banner_visible);
    ads.show_banner();
    ads.show_interstitial();
    ads.show_rewarded_video(3);
    EXPECT_FALSE(ads.banner_visible);
    EXPECT_FALSE(ads.interstitial_pending);
    EXPECT_TRUE(ads.rewarded_pending);  // rewarded videos are still shown
    // The next store reads from the folder, so the removal has to be on disk before this scope
    // ends.
    EXPECT_TRUE(prefs.flush());
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"ad: banner", "ad: remove", "ad: banner", "ad: interstitial", "ad: rewarded 3"}));
  eng::Prefs later;
  later.open(dir.path());
  eng::LocalAds ads(later);
  ads.show_interstitial();
  EXPECT_FALSE(ads.interstitial_pending);
}

TEST_F(Traced, AudioPauseIsTracedOnChangeAndOutlivesTheScene) {
  eng::ProgramServices services;
  eng::Engine e;
  services.attach(e);
  e.set_build_list({{"A", "a.json"}, {"B", "b.json"}});
  e.set_scene_builder([](eng::Engine& eng, const eng::SceneEntry&, std::string&) {
    eng.create_object("thing");
    return true;
  });
  e.request_load(0);
  e.frame();
  e.services().audio().set_paused(true);
  e.services().audio().set_paused(true);
  // Loading the second scene while paused must neither resume the audio nor trace the pause again.
  e.request_load(1);
  e.frame();
  EXPECT_TRUE(e.services().audio().paused());
  e.services().audio().play("click");
  e.services().audio().set_paused(false);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"scene: 0 A", "audio: paused", "scene: 1 B", "sound: click", "audio: resumed"}));
}

// The store is written by the frame's end step, once per frame that changed it, and only
// then: a frame that changes nothing leaves the file alone.
TEST_F(Traced, TheFrameEndWritesTheStoreOnlyAfterAFrameThatChangedIt) {
  testing_support::TempDir dir;
  eng::ProgramServices services;
  services.prefs().open(dir.path());
  eng::Engine e;
  services.attach(e);
  const auto file = services.prefs().file();
  e.frame();
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
  // One change takes the store through the full cycle: set_int makes it dirty, the next frame
  // writes it and clears the mark, and a separate Prefs on the same folder reads the 5 back.
  services.prefs().set_int("Coins", 5);
  EXPECT_TRUE(services.prefs().dirty());
  e.frame();
  EXPECT_FALSE(services.prefs().dirty());
  eng::Prefs read;
  read.open(dir.path());
  EXPECT_EQ(read.get_int("Coins"), 5);
  // With the file gone, a needless write would show as the file coming back. The value 5 is still
  // held in memory, but the store is not dirty, so the frame leaves the folder as it is.
  std::filesystem::remove(file);
  e.frame();
  EXPECT_FALSE(std::filesystem::exists(file)) << "an unchanged store is not written again";
}

}  // namespace
