#include "platform/frontend/view/AdPresenter.h"

#include <algorithm>
#include <utility>

namespace eng::desktop {

bool AdPresenter::too_soon() const {
  return clock_ < kFirstInterstitialAfter || (last_card_ >= 0 && clock_ - last_card_ < kCardGap);
}

bool AdPresenter::offer_shown(const AdMoment& now) const {
  return offer_ && now.end == offer_ && now.end_on_top && now.won && !card_shown();
}

void AdPresenter::show_interstitial(LocalAds* ads, const AdMoment& now) {
  // A lost level asks again at every hit once the player is down, and on the way out.
  if (now.hush || too_soon() || (now.end && now.end == interstitial_end_)) {
    ads->interstitial_pending = false;
    return;
  }
  interstitial_age_ = 0;
  last_card_ = clock_;
  ++cards_;
  if (now.end) interstitial_end_ = now.end;
}

void AdPresenter::show_rewarded(bool pays) {
  rewarded_age_ = 0;
  rewarded_pays_ = pays;
  last_card_ = clock_;
  ++cards_;
}

void AdPresenter::update(LocalAds* ads, const AdMoment& now, float dt) {
  clock_ += dt;
  if (interstitial_age_ >= 0) interstitial_age_ += dt;
  if (rewarded_age_ >= 0) rewarded_age_ += dt;
  if (!ads) return;
  if (ads->rewarded_pending) {
    ads->rewarded_pending = false;
    const bool pays = std::find(asked_rewards_.begin(), asked_rewards_.end(), ads->rewarded_id) != asked_rewards_.end();
    // The won level's end asks once a moment: one offer stands for all of it.
    if (pays && !card_shown()) show_rewarded(true);
    else if (!pays && now.end && now.won && now.end != watched_) offer_ = now.end;
  }
  if (ads->interstitial_pending && interstitial_age_ < 0) {
    if (rewarded_shown()) ads->interstitial_pending = false;  // never two cards in a row
    else show_interstitial(ads, now);
  }
  if (interstitial_age_ >= 0 && !ads->interstitial_pending) interstitial_age_ = -1;  // removed meanwhile
  if (unattended && interstitial_closable()) close_interstitial(ads);
  if (unattended && rewarded_over()) close_rewarded();
}

void AdPresenter::watch() {
  if (card_shown() || !offer_) return;
  watched_ = std::exchange(offer_, {});  // one video per won level
  show_rewarded(false);
}

void AdPresenter::close_interstitial(LocalAds* ads) {
  if (ads) ads->interstitial_pending = false;
  interstitial_age_ = -1;
}

void AdPresenter::close_rewarded() { rewarded_age_ = -1; }

bool AdPresenter::back(LocalAds* ads) {
  if (interstitial_shown() && interstitial_closable()) {
    close_interstitial(ads);
    return true;
  }
  if (rewarded_shown() && (!rewarded_pays_ || rewarded_over())) {
    close_rewarded();
    return true;
  }
  return false;
}

}  // namespace eng::desktop
