// The menu's small companions: the rewarded-video hook, the self-destroying panel and the
// reward event.
#include <gtest/gtest.h>

#include "menu/Destruct.h"
#include "menu/MenuFixture.h"
#include "menu/RewardUniqueID.h"
#include "menu/RewardedVideo_Admob.h"

using namespace testing_support;

namespace {

// The extra objects must be in `layout` before the first `run`, because the assets are written
// only once, at that point.
struct menuCompanions : MenuTest {
  void SetUp() override {
    layout.extra_objects = nlohmann::json::array(
        {{{"name", "Rewarded"},
          {"components", {{{"type", "RewardedVideo_Admob"}, {"infoText", "Info"}, {"rewardedVideoID", "video-1"}}}}},
         {{"name", "Info"}, {"components", {{{"type", "Text"}, {"text", "idle"}}}}},
         {{"name", "Popup"}, {"components", {{{"type", "Destruct"}}}}, {"children", {{{"name", "Inner"}}}}}});
  }
};

// Neither show call touches the text, so it still reads "idle" until `Reward_Video_Load` writes
// "Loading...". After `ResetScene` and one frame the menu scene is loaded anew, and the text is
// back to the scene's "idle".
TEST_F(menuCompanions, RewardedVideoOnlyEverWritesLoadingAndResetSceneReloadsTheMenu) {
  RunResult r =
      run(kFence +
              "call RewardedVideo_Admob.Reward_Video_Show\ncall RewardedVideo_Admob.Reward_Video_Show_Only_Admob\n"
              "print RewardedVideo_Admob.infoText\ncall RewardedVideo_Admob.Reward_Video_Load\n"
              "print RewardedVideo_Admob.infoText\ncall RewardedVideo_Admob.ResetScene\nframes 1\n"
              "print RewardedVideo_Admob.infoText\n",
          [](eng::Engine& e) {
            // The lookup happens after the reload, so it finds the new scene's component. The five
            // handlers called first must leave its text at "idle"; the rewarded one alone writes
            // "Loading...".
            auto* video = e.find_first<RewardedVideo_Admob>();
            RewardedVideo_Admob::EventArgs args;
            video->HandleOnAdLoaded(nullptr, args);
            video->HandleOnAdOpening(nullptr, args);
            video->handleOnAdStarted(nullptr, args);
            video->HandleOnAdClosed(nullptr, args);
            video->HandleOnAdLeavingApplication(nullptr, args);
            EXPECT_EQ(video->infoText.get()->text, "idle");
            video->HandleOnAdRewarded(nullptr, args);
            EXPECT_EQ(video->infoText.get()->text, "Loading...");
            EXPECT_FALSE(RewardedVideo_Admob::rewardBasedEventHandlersSet);
          });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      lines_after(r, kFenced),
      (std::vector<std::string>{"RewardedVideo_Admob.infoText = idle", "RewardedVideo_Admob.infoText = Loading...",
                                "scene: 0 MainMenu", "ad: banner", "RewardedVideo_Admob.infoText = idle"}));
}

// The component sits on "Popup", so that object goes together with its child "Inner", while its
// sibling "Rewarded" stays. The checks run one frame after the call.
TEST_F(menuCompanions, DestroyCurrentPanelRemovesItsOwnObjectOnly) {
  RunResult r = run("call Destruct.DestroyCurrentPanel\nframes 1\n", [](eng::Engine& e) {
    EXPECT_FALSE(e.find_path("Popup"));
    EXPECT_FALSE(e.find_path("Popup/Inner"));
    EXPECT_TRUE(e.find_path("Rewarded"));
    EXPECT_EQ(e.find_first<Destruct>(), nullptr);
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

// Listeners are called in the order they were added, which the order of "a7" and "b7" fixes.
TEST(menuRewardEvent, EveryListenerHearsTheIdAndOnesAddedMeanwhileWaitForTheNext) {
  RewardUniqueID reward;
  std::vector<std::string> heard;
  reward.AddListener([&](int32_t id) { heard.push_back("a" + std::to_string(id)); });
  reward.AddListener([&](int32_t id) {
    heard.push_back("b" + std::to_string(id));
    // This adds to the listener list while `Invoke` is going through it. The new listener must not
    // be called in that same round, so no "c7" appears.
    reward.AddListener([&](int32_t later) { heard.push_back("c" + std::to_string(later)); });
  });
  reward.Invoke(7);
  EXPECT_EQ(heard, (std::vector<std::string>{"a7", "b7"}));
  // Drops the listener added during the first call along with the other two, so the second
  // `Invoke` adds nothing and the count stays at 2.
  reward.RemoveAllListeners();
  reward.Invoke(8);
  EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
