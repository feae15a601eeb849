#pragma once
// What the front end draws over the scene's own UI, put together from its pieces: the house ads
// (a banner strip in the menu, the interstitial and rewarded cards, the offer of a video on a won
// level's panel) as the presenter (AdPresenter.h) decides, the loading panels' bars, the bars of
// the lists that slide, the notes, and the settings panel with the button that opens it and its
// confirmed "Remove ads", which calls the game's own operation for it. Kept apart from the
// window so that its layout and its clocks can be checked without one.
//
// A card over a level in play pauses it with the game's own pause (AdPause).
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/AdPresenter.h"
#include "platform/frontend/view/Controls.h"
#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/frontend/view/LoadingBars.h"
#include "platform/frontend/view/Notes.h"
#include "platform/frontend/view/OverlayWidget.h"
#include "platform/frontend/view/Recorder.h"
#include "platform/frontend/view/SettingsPanel.h"
#include "platform/frontend/view/UiLayout.h"
#include "platform/services/Ads.h"

namespace eng::desktop {

class Overlays {
 public:
  static constexpr float kInterstitialClosableAfter = AdPresenter::kInterstitialClosableAfter;
  static constexpr float kRewardedLength = AdPresenter::kRewardedLength;
  static constexpr float kNoteSeconds = Notes::kNoteSeconds;
  static constexpr float kBannerHeight = 80;  // canvas units

  explicit Overlays(OverlayNames names);

  // Scripted runs have nobody to close a card: it closes itself once it could be closed.
  bool unattended = false;
  SettingsPanel settings;
  // A recorded session gets the script line of each game operation an overlay runs.
  Recorder* recorder = nullptr;

  // Advances the cards' and the loading bars' clocks by a frame's time. `card_up`: a card of the
  // front end's own (the guide's) is shown: no ad goes over it.
  void update(LocalAds* ads, const UiFrame& ui, float dt, bool card_up = false);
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
  bool drag(float px, float py, const UiFrame& ui) { return settings.drag(px, py, ui); }
  bool release(float px, float py, const UiFrame& ui, DesktopPrefs& prefs) {
    return settings.release(px, py, ui, prefs);
  }
  bool sliding() const { return settings.sliding(); }
  // A tap landed on a button that cannot be pressed now: a short note below it says why, for a
  // while or until the button is no longer shown.
  void refused(const Object& button) { notes_.refused(button); }
  // A short note of the front end's own, low on the screen for a few seconds.
  void say(std::string text) { notes_.say(std::move(text)); }
  // The Esc key: closes a closable card, the question or the settings panel. False when nothing
  // was closed.
  bool back(LocalAds* ads) { return presenter_.back(ads) || settings.back(); }

  const AdPresenter& presenter() const { return presenter_; }
  // What a level's end hides of the scene's UI (layout_ui).
  const EndHides& end_hides() const { return end_hides_; }
  const Notes& notes() const { return notes_; }
  // The strip along the bottom that the banner takes, in canvas units (0 while none shows): the
  // scene's UI is laid out above it, so the banner never covers a control.
  float bottom_strip(const Engine& e, const LocalAds* ads) const { return banner_shown(e, ads) ? kBannerHeight : 0; }
  // An ad card covers the screen now.
  bool card_shown() const { return presenter_.card_shown(); }

 private:
  bool in_menu(const Engine& e) const;
  bool banner_shown(const Engine& e, const LocalAds* ads) const {
    return in_menu(e) && ads && ads->banner_visible && !ads->removed();
  }
  bool shows_settings_button(const UiFrame& ui) const;
  // What "Remove ads" calls in this scene; unbound when the scene has nothing to call.
  Binding remove_ads_binding(const Engine& e) const;
  ObjectRef end_shown(const UiFrame& ui) const;  // the level's end panel shown, if any
  // What the presenter needs to know of the screen now.
  AdMoment moment(const UiFrame& ui) const;
  void banner(std::vector<OverlayWidget>& out, const UiFrame& ui) const;
  void cards(std::vector<OverlayWidget>& out, const UiFrame& ui) const;
  void offer(std::vector<OverlayWidget>& out, const UiFrame& ui) const;
  bool run(const OverlayWidget& w, float px, float py, const Engine& e, LocalAds* ads, const UiFrame& ui,
           DesktopPrefs& prefs);

  OverlayNames names_;
  EndHides end_hides_;
  AdPresenter presenter_;
  Notes notes_;
  LoadingBars loading_;
  ObjectRef end_before_;  // the level's end panel shown at the last update
  bool card_up_ = false;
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
