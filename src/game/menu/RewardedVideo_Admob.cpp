/*
 * Drives the rewarded-video status text. The load control and the reward callback both end in
 * loadRewardVideoAd, which writes "Loading..." and does nothing else. The show methods and the
 * other callbacks have empty bodies, so calling them changes no state.
 */
#include "menu/RewardedVideo_Admob.h"

#include "platform/core/Engine.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"

bool RewardedVideo_Admob::rewardBasedEventHandlersSet = false;
static const eng::ResetToInitial reset_rewarded{RewardedVideo_Admob::rewardBasedEventHandlersSet};

void RewardedVideo_Admob::Reward_Video_Load() { loadRewardVideoAd(); }

// Shared by the load control and the reward callback, so both leave the same text. When `infoText`
// refers to nothing the call has no effect.
void RewardedVideo_Admob::loadRewardVideoAd() {
  if (auto* t = infoText.get()) t->text = "Loading...";
}

// Showing is the ad service's business; these stay as hooks for the scene's controls.
void RewardedVideo_Admob::Reward_Video_Show() {}
void RewardedVideo_Admob::showRewardVideoAd() {}
void RewardedVideo_Admob::Reward_Video_Show_Only_Admob() {}

void RewardedVideo_Admob::HandleOnAdLoaded(Sender, const EventArgs&) {}
void RewardedVideo_Admob::HandleOnAdOpening(Sender, const EventArgs&) {}
void RewardedVideo_Admob::handleOnAdStarted(Sender, const EventArgs&) {}
void RewardedVideo_Admob::HandleOnAdClosed(Sender, const EventArgs&) {}
// A reward earned: get the next video ready.
void RewardedVideo_Admob::HandleOnAdRewarded(Sender, const EventArgs&) { loadRewardVideoAd(); }
void RewardedVideo_Admob::HandleOnAdLeavingApplication(Sender, const EventArgs&) {}

// Asks for a scene by index, where the main menu asks for "Gameplay" by name, so what opens
// depends on the scene numbering.
void RewardedVideo_Admob::ResetScene() { engine().request_load(0); }

void RewardedVideo_Admob::describe(eng::TypeBuilder<RewardedVideo_Admob>& t) {
  t.field("infoText", &RewardedVideo_Admob::infoText);
  t.field("rewardedVideoID", &RewardedVideo_Admob::rewardedVideoID);
  t.static_field("rewardBasedEventHandlersSet", &RewardedVideo_Admob::rewardBasedEventHandlersSet);
  // Of the methods, these four are registered by name; the ad callbacks and the two private
  // methods are not.
  t.op("Reward_Video_Load", &RewardedVideo_Admob::Reward_Video_Load);
  t.op("Reward_Video_Show", &RewardedVideo_Admob::Reward_Video_Show);
  t.op("Reward_Video_Show_Only_Admob", &RewardedVideo_Admob::Reward_Video_Show_Only_Admob);
  t.op("ResetScene", &RewardedVideo_Admob::ResetScene);
}

ENG_COMPONENT(RewardedVideo_Admob);
