#pragma once
#include <vector>

#include "platform/core/Ref.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/OverlayWidget.h"
#include "platform/frontend/view/UiLayout.h"

namespace eng::desktop {

// The loading panels' progress bars: each panel the game shows while it waits a known time.
class LoadingBars {
 public:
  explicit LoadingBars(std::vector<LoadingWait> waits) : waits_(std::move(waits)) {}
  void update(const UiFrame& ui, float dt);
  void widgets(std::vector<OverlayWidget>& out, const UiFrame& ui) const;

 private:
  std::vector<LoadingWait> waits_;
  ObjectRef shown_;  // the loading panel shown, and for how long
  float age_ = 0;
  float seconds_ = 0;
};

}  // namespace eng::desktop
