#pragma once
// What of the ad service's requests a player is shown: the policy alone, no layout. The game
// asks at its fixed points (the trace keeps every request); the presenter shows them as phone
// players accept:
// - an interstitial never in a player's first minutes, at most one per kCardGap, never right
//   after another card, never over a question (quit) or a card of the front end's own (the
//   game won, the first-time hint), and once per level's end however often the level asks;
// - a rewarded video nobody asked for is an offer ("Watch a video" on a won level's panel) that
//   shows a card only when the player takes it; one the game pays for (an asked reward id) is
//   shown at once, as the player just asked for it.
// Requests not shown are dropped, never kept for later.
#include <cstdint>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/services/Ads.h"

namespace eng::desktop {

// What the screen shows now, as far as the presenter cares.
struct AdMoment {
  ObjectRef end;            // the level's end panel shown (or just left), empty when none
  bool end_on_top = false;  // ... and it is the top-most panel: an offer on it can be seen
  bool won = false;         // that end is a won level's: an offer stands on it
  bool hush = false;        // a question or a card of the front end's own is up: no card over it
};

class AdPresenter {
 public:
  static constexpr float kInterstitialClosableAfter = 2;
  static constexpr float kRewardedLength = 5;
  // Seconds of the window's own clock, from the first update.
  static constexpr float kFirstInterstitialAfter = 180;
  static constexpr float kCardGap = 180;  // from one card shown to the next interstitial

  explicit AdPresenter(std::vector<int32_t> asked_rewards) : asked_rewards_(std::move(asked_rewards)) {}

  // Scripted runs have nobody to close a card: it closes itself once it could be closed.
  bool unattended = false;

  void update(LocalAds* ads, const AdMoment& now, float dt);

  bool interstitial_shown() const { return interstitial_age_ >= 0; }
  bool rewarded_shown() const { return rewarded_age_ >= 0; }
  bool card_shown() const { return interstitial_shown() || rewarded_shown(); }
  float interstitial_age() const { return interstitial_age_; }
  float rewarded_age() const { return rewarded_age_; }
  bool interstitial_closable() const { return interstitial_age_ >= kInterstitialClosableAfter; }
  bool rewarded_over() const { return rewarded_age_ >= kRewardedLength; }
  // The rewarded card on show pays a reward the game gives: it runs its course.
  bool rewarded_pays() const { return rewarded_pays_; }
  // The offer of a video stands on the end panel shown now.
  bool offer_shown(const AdMoment& now) const;
  int cards_shown() const { return cards_; }

  // The player takes the offer: its card comes up.
  void watch();
  void close_interstitial(LocalAds* ads);
  void close_rewarded();
  // Esc: closes a card that may be closed now. False when none was.
  bool back(LocalAds* ads);

 private:
  void show_interstitial(LocalAds* ads, const AdMoment& now);
  void show_rewarded(bool pays);
  bool too_soon() const;

  std::vector<int32_t> asked_rewards_;
  float clock_ = 0;
  float interstitial_age_ = -1;  // seconds shown; -1 while none is
  float rewarded_age_ = -1;
  bool rewarded_pays_ = false;
  float last_card_ = -1;        // when the last card came up, on `clock_`
  ObjectRef interstitial_end_;  // the level's end an interstitial was shown for
  ObjectRef offer_;             // the won level's end that offers a video
  ObjectRef watched_;           // ... and the one whose video was watched
  int cards_ = 0;
};

}  // namespace eng::desktop
