/*
 * Turns ad requests into flags, looking up the stored remove-ads value on each banner or
 * interstitial request rather than caching it.
 */
#include "platform/services/Ads.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace eng {

bool LocalAds::removed() const { return prefs_.get_int(kRemovedKey) == 1; }

void LocalAds::show_banner() {
  trace("ad: banner");
  banner_visible = !removed();
}

void LocalAds::show_interstitial() {
  trace("ad: interstitial");
  if (!removed()) interstitial_pending = true;
}

void LocalAds::show_rewarded_video(int32_t reward_id) {
  trace("ad: rewarded " + std::to_string(reward_id));
  rewarded_pending = true;  // still shown after remove-ads
  rewarded_id = reward_id;
}

void LocalAds::remove_ads() {
  trace("ad: remove");
  // This changes the store in memory only; the value reaches disk at a later flush().
  prefs_.set_int(kRemovedKey, 1);
  banner_visible = false;
  interstitial_pending = false;
}

}  // namespace eng
