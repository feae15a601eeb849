#pragma once
// The settings panel: its rows (stepped with - and +, or set with a slider), the confirmed
// "Remove ads" and Done, drawn as overlay widgets. Laid out in two columns so that on the
// smallest phone every control stays a finger's size with room around it.
#include <vector>

#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/frontend/view/OverlayWidget.h"
#include "platform/frontend/view/UiLayout.h"

namespace eng::desktop {

class SettingsPanel {
 public:
  bool open = false;
  bool confirming_remove_ads = false;  // the question over the panel

  // Whether "Remove ads" has something to call, and whether ads are removed already.
  struct RemoveAds {
    bool offered = false, removed = false;
  };
  void widgets(std::vector<OverlayWidget>& out, const UiFrame& ui, const DesktopPrefs& prefs, RemoveAds remove) const;

  // A press on one of the panel's widgets (`w`, at window point px, py) that changes no setting.
  void press(const OverlayWidget& w, float px, float py, const UiFrame& ui, const DesktopPrefs& prefs);
  bool step(const OverlayWidget& w, DesktopPrefs& prefs) const;
  // The pointer that pressed a slider moves, and lets go: see Overlays.
  bool drag(float px, float py, const UiFrame& ui);
  bool release(float px, float py, const UiFrame& ui, DesktopPrefs& prefs);
  bool sliding() const { return slider_row_ >= 0; }
  void close();
  // Esc: the question first, then the panel. False when neither was open.
  bool back();

 private:
  int slider_row_ = -1;  // the setting row whose slider a pointer holds
  SettingRow::Slider slider_{0, 0, 1, 0};
  Rect slider_track_;
};

}  // namespace eng::desktop
