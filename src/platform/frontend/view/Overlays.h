#pragma once
// What the desktop draws over the scene's own UI: the house ads (a banner strip in the menu,
// a full-screen interstitial card, a rewarded-video card with its countdown), the loading
// panels' progress bars, and the settings panel with the button that opens it and its
// confirmed "Remove ads", which calls the game's own operation for it. Kept apart
// from the window so that its layout and its clocks can be checked without one.
//
// The presenter decides what of the ad service's requests is shown, as an ad network would:
// an interstitial at most once a minute and once per level's end, a rewarded video nobody asked
// for skippable at once. A card over a level in play pauses it with the game's own pause
// (AdPause); closing a card only clears the ad service's pending flag.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/Controls.h"
#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/frontend/view/Recorder.h"
#include "platform/frontend/view/UiLayout.h"
#include "platform/services/Ads.h"

namespace eng::desktop {

struct OverlayWidget {
  enum Action {
    kNone,
    kCloseInterstitial,
    kCloseRewarded,
    kOpenSettings,
    kCloseSettings,
    kSettingDown,
    kSettingUp,
    kSettingSlider,     // a slider's track: held, dragged, and set when let go
    kRemoveAds,         // asks first
    kConfirmRemoveAds,  // runs the binding
    kKeepAds,
    kGuideDone,  // closes the card of the HUD's guide (Guide.h)
  };
  Rect rect;  // canvas units
  Rgba fill{0, 0, 0, 0};
  std::string text;
  float text_size = 0;
  Rgba text_color;
  bool bold = false;
  Action action = kNone;
  int row = 0;                // the setting row of a step
  bool enabled = true;        // drawn dimmed and ignored by presses when not
  float progress = -1;        // 0..1: the fill is a bar drawn to this fraction from the left
  bool takes_presses = true;  // false: drawn only, presses reach what lies below
};

class Overlays {
 public:
  static constexpr float kInterstitialClosableAfter = 2;
  static constexpr float kRewardedLength = 5;
  // No interstitial within this many seconds (the window's own clock) of the last one shown.
  static constexpr float kInterstitialGap = 60;
  static constexpr float kBannerHeight = 80;  // canvas units

  explicit Overlays(OverlayNames names) : names_(std::move(names)) {}

  // Scripted runs have nobody to close a card: it closes itself once it could be closed.
  bool unattended = false;
  bool settings_open = false;
  bool confirming_remove_ads = false;  // the question over the settings panel
  // A recorded session gets the script line of each game operation an overlay runs.
  Recorder* recorder = nullptr;

  // Advances the cards' and the loading bars' clocks by a frame's time.
  void update(LocalAds* ads, const UiFrame& ui, float dt);
  std::vector<OverlayWidget> widgets(const Engine& e, const LocalAds* ads, const UiFrame& ui,
                                     const DesktopPrefs& prefs) const;
  // A card or the settings panel is open: the scene gets no input.
  bool blocks_input(const LocalAds* ads) const;
  // A press at a window point. True when an overlay took it (even with no action there);
  // `prefs_changed` is set when a setting was stepped.
  bool press(float px, float py, const Engine& e, LocalAds* ads, const UiFrame& ui, DesktopPrefs& prefs,
             bool& prefs_changed);
  // The pointer that pressed a slider moves, and lets go: the slider shows the value under it
  // meanwhile, and sets it only when let go, so that a setting that changes the layout (the UI
  // scale) does not move the slider away under the pointer. False when no slider is held;
  // `release` is true when it set a value.
  bool drag(float px, float py, const UiFrame& ui);
  bool release(float px, float py, const UiFrame& ui, DesktopPrefs& prefs);
  bool sliding() const { return slider_row_ >= 0; }
  // A tap landed on a button that cannot be pressed now: a short note below it says why, for a
  // while or until the button is no longer shown.
  void refused(const Object& button);
  static constexpr float kNoteSeconds = 2.5f;
  // The Esc key: closes the question, the settings panel or a closable card. False when nothing
  // was closed.
  bool back(LocalAds* ads);

  float interstitial_age() const { return interstitial_age_; }
  float rewarded_age() const { return rewarded_age_; }
  // The strip along the bottom that the banner takes, in canvas units (0 while none shows): the
  // scene's UI is laid out above it, so the banner never covers a control.
  float bottom_strip(const Engine& e, const LocalAds* ads) const { return banner_shown(e, ads) ? kBannerHeight : 0; }
  // An ad card covers the screen now.
  bool card_shown() const { return interstitial_age_ >= 0 || rewarded_age_ >= 0; }

 private:
  bool in_menu(const Engine& e) const;
  bool banner_shown(const Engine& e, const LocalAds* ads) const {
    return in_menu(e) && ads && ads->banner_visible && !ads->removed();
  }
  bool shows_settings_button(const UiFrame& ui) const;
  // What "Remove ads" calls in this scene; unbound when the scene has nothing to call.
  Binding remove_ads_binding(const Engine& e) const;
  // The level's end panel shown now, if any.
  ObjectRef level_end(const UiFrame& ui) const;
  bool asked(int32_t reward_id) const;
  // The rewarded card on show is one the player asked for: he waits for his reward.
  bool rewarded_waits() const { return rewarded_asked_ && rewarded_age_ < kRewardedLength; }

  OverlayNames names_;
  ObjectRef refused_;  // the button the note is about
  std::string note_;
  float note_age_ = -1;  // seconds shown; -1 while none is
  int slider_row_ = -1;  // the setting row whose slider a pointer holds
  SettingRow::Slider slider_{0, 0, 1, 0};
  Rect slider_track_;
  float clock_ = 0;              // seconds of the window's time, from the first update
  float interstitial_age_ = -1;  // seconds shown; -1 while none is shown
  float rewarded_age_ = -1;
  bool rewarded_asked_ = false;
  float last_interstitial_ = -1;  // when the last interstitial was shown, on `clock_`
  ObjectRef interstitial_end_;    // the level's end an interstitial was shown for
  ObjectRef rewarded_end_;        // ... and an unasked rewarded video
  ObjectRef end_before_;          // the level's end panel shown at the last update
  ObjectRef loading_;             // the loading panel shown, and for how long
  float loading_age_ = 0;
  float loading_seconds_ = 0;
};

// A card over a level in play pauses the level with the game's own pause, and lets it go on
// when no card is left; a level that is not in play (paused, ended, loading) is left alone.
class AdPause {
 public:
  void update(bool card_shown, Controls& controls);
  bool holding() const { return holding_; }

 private:
  bool holding_ = false;
};

}  // namespace eng::desktop
