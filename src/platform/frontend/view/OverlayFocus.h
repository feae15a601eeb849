#pragma once
// A gamepad's focus on the front end's own controls (the settings panel's rows, the cards'
// buttons, the guide's "Got it") while one of them holds the input. Only a control a press at
// its centre would reach can take it, so the focus never lands on one under a card. The widgets
// are built anew every frame: the focus keeps what it is on by its action, row and text.
#include <string>
#include <vector>

#include "platform/frontend/view/OverlayWidget.h"

namespace eng::desktop {

class OverlayFocus {
 public:
  // To the nearest reachable control in the direction (dx, dy), canvas terms with y up as the
  // widgets' rects are; with no focus yet, to the top left one. False when there is none.
  bool move(const std::vector<OverlayWidget>& ws, int dx, int dy);
  // The focused control among `ws`, or null (none, or it is no longer reachable).
  const OverlayWidget* focused(const std::vector<OverlayWidget>& ws) const;
  void clear() { on_ = false; }

 private:
  bool on_ = false;
  OverlayWidget::Action action_ = OverlayWidget::kNone;
  int row_ = 0;
  std::string text_;
};

}  // namespace eng::desktop
