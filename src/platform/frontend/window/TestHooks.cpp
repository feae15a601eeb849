// What tests and the page's script ask of the window: where a shown control is, whether a text
// is shown, whether the pointer is held.
#include <algorithm>

#include "platform/core/Object.h"
#include "platform/frontend/window/DesktopImpl.h"

namespace eng::desktop {

bool Desktop::locate(const std::string& name, float& px, float& py) {
  Impl& d = *impl_;
  d.controls->invalidate();
  const UiFrame& ui = d.controls->ui();
  auto centre = [&](const Rect& canvas_rect) {
    const Rect r = ui.to_window(canvas_rect);
    px = r.cx();
    py = r.cy();
    return true;
  };
  // Overlays lie on top, then the guide's cards, in the order a press reaches them: while one
  // holds the input, the scene's buttons are out of reach.
  auto find = [&](const std::vector<OverlayWidget>& over) {
    for (auto it = over.rbegin(); it != over.rend(); ++it)
      if (it->action != OverlayWidget::kNone && it->enabled && it->text == name) return centre(it->rect);
    return false;
  };
  if (find(d.overlays.widgets(d.e, d.ads(), ui, d.prefs))) return true;
  if (d.overlays.blocks_input(d.ads())) return false;
  if (find(d.guide.widgets(d.e, ui))) return true;
  if (d.guide.blocks_input()) return false;
  for (int i = static_cast<int>(ui.items.size()) - 1; i >= 0; --i) {
    const UiItem& it = ui.items[static_cast<size_t>(i)];
    if (it.button && it.object->name() == name && ui.owned_by_cover(i)) return centre(it.rect);
  }
  return false;
}

bool Desktop::showing(const std::string& text) {
  Impl& d = *impl_;
  d.controls->invalidate();
  const UiFrame& ui = d.controls->ui();
  std::vector<OverlayWidget> shown = d.overlays.widgets(d.e, d.ads(), ui, d.prefs);
  for (OverlayWidget& w : d.guide.widgets(d.e, ui)) shown.push_back(std::move(w));
  return std::any_of(shown.begin(), shown.end(), [&](const OverlayWidget& w) { return w.text == text; });
}

std::string Desktop::focused() const {
  const std::vector<OverlayWidget> shown = impl_->front_widgets(impl_->controls->ui());
  if (const OverlayWidget* w = impl_->pad_focus.focused(shown)) {
    // A slider has no text of its own: it goes by its row's.
    if (w->action == OverlayWidget::kSettingSlider)
      return setting_rows(impl_->prefs)[static_cast<size_t>(w->row)].label;
    return w->text;
  }
  const Object* o = impl_->controls->focused();
  return o ? o->name() : "";
}

bool Desktop::mouse_captured() const { return impl_->mouse_looks && SDL_GetRelativeMouseMode() == SDL_TRUE; }

}  // namespace eng::desktop
