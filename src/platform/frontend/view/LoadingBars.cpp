/*
 * Times how long a panel from the list of waits stays on screen and draws a bar that fills over
 * its wait, with update storing the state that widgets reads.
 */
#include "platform/frontend/view/LoadingBars.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/frontend/view/OverlayParts.h"

namespace eng::desktop {

using namespace overlay;

void LoadingBars::update(const UiFrame& ui, float dt) {
  ObjectRef shown;
  float wait = 0;
  for (const UiItem& it : ui.items)
    for (const LoadingWait& l : waits_)
      if (it.object->name() == l.panel) {
        shown = it.object->ref();
        wait = l.seconds;
      }
  // A change of panel restarts the age at 0, leaving out this frame's dt.
  if (shown != shown_) {
    shown_ = shown;
    age_ = 0;
  } else if (shown) {
    age_ += dt;
  }
  seconds_ = wait;
}

void LoadingBars::widgets(std::vector<OverlayWidget>& out, const UiFrame& ui) const {
  if (!shown_ || seconds_ <= 0) return;
  const int i = ui.find(shown_.get());
  if (i < 0) return;
  const Rect& r = ui.items[i].rect;
  out.push_back(panel(centred(r.cx(), r.cy() - 140, 900, 36), {0.2f, 0.24f, 0.3f, 1}));
  OverlayWidget bar = panel(centred(r.cx(), r.cy() - 140, 892, 28), kGo);
  // 1.5 s into a 3 s wait gives 0.5; an overrun stays full.
  bar.progress = std::clamp(age_ / seconds_, 0.0f, 1.0f);
  out.push_back(bar);
}

}  // namespace eng::desktop
