#pragma once
// One thing the front end draws over the scene's own UI, in canvas units: a box, a text, a
// button with what a press on it does, or a bar filled to a fraction.
#include <string>

#include "platform/frontend/view/UiLayout.h"

namespace eng::desktop {

struct OverlayWidget {
  enum Action {
    kNone,
    kCloseInterstitial,
    kCloseRewarded,
    kWatchVideo,  // takes the offer of a video on a won level's panel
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

}  // namespace eng::desktop
