#pragma once
// The pieces the desktop's own panels and cards are made of, in canvas units, and their colours:
// one look for the ad cards, the settings and the HUD's guide.
#include <algorithm>
#include <string>

#include "platform/frontend/view/OverlayWidget.h"

namespace eng::desktop::overlay {

inline const Rgba kCard{0.09f, 0.12f, 0.17f, 1}, kShade{0, 0, 0, 0.88f}, kGo{0.18f, 0.52f, 0.35f, 1},
    kGrey{0.29f, 0.33f, 0.41f, 1}, kGold{1, 0.84f, 0.29f, 1}, kWhite{1, 1, 1, 1}, kSoft{0.8f, 0.84f, 0.88f, 1};

inline Rect centred(float cx, float cy, float w, float h) { return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}; }

inline OverlayWidget label(Rect r, std::string text, float size, Rgba color = kWhite, bool bold = false) {
  OverlayWidget w;
  w.rect = r;
  w.text = std::move(text);
  w.text_size = size;
  w.text_color = color;
  w.bold = bold;
  return w;
}
inline OverlayWidget panel(Rect r, Rgba fill) {
  OverlayWidget w;
  w.rect = r;
  w.fill = fill;
  return w;
}
inline OverlayWidget button(Rect r, std::string text, OverlayWidget::Action a, Rgba fill, bool enabled = true,
                            int row = 0) {
  OverlayWidget w = label(r, std::move(text), std::min(52.0f, r.h() * 0.5f), kWhite, true);
  w.fill = fill;
  w.action = a;
  w.enabled = enabled;
  w.row = row;
  return w;
}

// A dialog or card drawn for the reference screen and shrunk to fit a smaller canvas (a large UI
// scale), so that all of it stays on screen; its middle in the canvas's middle.
// A UI scale under 100% makes the canvas larger than the reference screen; a dialog keeps the
// share of the screen it has at 100% (its texts readable, its buttons a finger's size).
struct Dialog {
  float cx, cy, fit;
  Dialog(const UiFrame& ui, float w, float h)
      : cx(ui.width / 2),
        cy(ui.height / 2),
        fit(std::min({std::max(1.0f, std::min(ui.width / kRefWidth, ui.height / kRefHeight)), (ui.height - 20) / h,
                      (ui.width - 20) / w})) {}
  Rect at(float dx, float dy, float w, float h) const {
    return centred(cx + dx * fit, cy + dy * fit, w * fit, h * fit);
  }
  float size(float text_size) const { return text_size * fit; }
};

}  // namespace eng::desktop::overlay
