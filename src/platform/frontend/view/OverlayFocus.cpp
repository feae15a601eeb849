#include "platform/frontend/view/OverlayFocus.h"

#include <limits>

namespace eng::desktop {

namespace {

// Whether a press at the centre of `ws[i]` reaches it: the topmost widget there that takes
// presses is that one, and it does something.
bool reachable(const std::vector<OverlayWidget>& ws, size_t i) {
  const OverlayWidget& w = ws[i];
  if (w.action == OverlayWidget::kNone || !w.enabled || !w.takes_presses) return false;
  const float x = w.rect.cx(), y = w.rect.cy();
  for (size_t k = ws.size(); k-- > i + 1;) {
    const OverlayWidget& above = ws[k];
    if (!above.takes_presses || !above.rect.contains(x, y)) continue;
    // What the press code passes over: a bare label.
    if (above.action == OverlayWidget::kNone && above.fill.a <= 0 && !above.text.empty()) continue;
    return false;
  }
  return true;
}

}  // namespace

const OverlayWidget* OverlayFocus::focused(const std::vector<OverlayWidget>& ws) const {
  if (!on_) return nullptr;
  for (size_t i = 0; i < ws.size(); ++i)
    if (ws[i].action == action_ && ws[i].row == row_ && ws[i].text == text_ && reachable(ws, i)) return &ws[i];
  return nullptr;
}

bool OverlayFocus::move(const std::vector<OverlayWidget>& ws, int dx, int dy) {
  const OverlayWidget* from = focused(ws);
  const OverlayWidget* best = nullptr;
  float best_cost = std::numeric_limits<float>::max();
  for (size_t i = 0; i < ws.size(); ++i) {
    if (&ws[i] == from || !reachable(ws, i)) continue;
    const Rect& r = ws[i].rect;
    float cost;
    if (!from) {
      cost = r.x0 - r.y1;  // the top left one first
    } else {
      const float ox = r.cx() - from->rect.cx(), oy = r.cy() - from->rect.cy();
      const float along = ox * static_cast<float>(dx) + oy * static_cast<float>(dy);
      if (along <= 1) continue;
      const float across = dx != 0 ? oy : ox;
      // Straight on first: one that shares the row (or the column) before any aside.
      const Rect& f = from->rect;
      const bool in_line = dx != 0 ? r.y0 < f.y1 && f.y0 < r.y1 : r.x0 < f.x1 && f.x0 < r.x1;
      cost = along + 3 * (across < 0 ? -across : across) + (in_line ? 0 : 1e5f);
    }
    if (cost < best_cost) best_cost = cost, best = &ws[i];
  }
  if (!best) return false;
  on_ = true;
  action_ = best->action;
  row_ = best->row;
  text_ = best->text;
  return true;
}

}  // namespace eng::desktop
