#pragma once
// The advertising service. Every call returns at once; the game never waits for an outcome.
#include <cstdint>

namespace eng {

class Prefs;

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void show_banner() = 0;
  virtual void show_interstitial() = 0;
  virtual void show_rewarded_video(int32_t reward_id) = 0;
  virtual void remove_ads() = 0;
};

// The game's own house ads: each call is traced, and the state is kept for the desktop
// front end to draw. Remove-ads is remembered in the preference store under its own key.
class LocalAds : public AdService {
 public:
  static constexpr const char* kRemovedKey = "ads.removed";
  explicit LocalAds(Prefs& prefs) : prefs_(prefs) {}
  void show_banner() override;
  void show_interstitial() override;
  void show_rewarded_video(int32_t reward_id) override;
  void remove_ads() override;

  bool removed() const;
  // What the front end should show now.
  bool banner_visible = false;
  bool interstitial_pending = false;
  bool rewarded_pending = false;
  int32_t rewarded_id = 0;

 private:
  Prefs& prefs_;
};

}  // namespace eng
