#pragma once
// The rewarded-video hook of the menu: scene controls load and show the video, and the ad
// service's callbacks land here. Only loading writes anything: the status text.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class RewardedVideo_Admob : public eng::Component {
 public:
  // What the ad service's callbacks carry; nothing here reads it.
  using Sender = const void*;
  struct EventArgs {};

  eng::ComponentRef<eng::Text> infoText;
  std::string rewardedVideoID;
  static bool rewardBasedEventHandlersSet;

  void Reward_Video_Load();
  void Reward_Video_Show();
  void Reward_Video_Show_Only_Admob();
  void ResetScene();

  void HandleOnAdLoaded(Sender sender, const EventArgs& args);
  void HandleOnAdOpening(Sender sender, const EventArgs& args);
  void handleOnAdStarted(Sender sender, const EventArgs& args);
  void HandleOnAdClosed(Sender sender, const EventArgs& args);
  void HandleOnAdRewarded(Sender sender, const EventArgs& args);
  void HandleOnAdLeavingApplication(Sender sender, const EventArgs& args);

  static void describe(eng::TypeBuilder<RewardedVideo_Admob>& t);

 private:
  void loadRewardVideoAd();
  void showRewardVideoAd();
};
