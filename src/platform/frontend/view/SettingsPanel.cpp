/*
 * Lays the settings out as overlay widgets and turns pointer input on them into changed
 * preferences. The widget list is built anew from the preferences at each call, and a widget
 * carries its row index, which leads a press back to its setting. The - and + buttons change a
 * preference at once through step(). A slider goes through press(), drag() and release(): its
 * value stays in the panel while held, and the preferences get it only on release.
 */
#include "platform/frontend/view/SettingsPanel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/frontend/view/OverlayParts.h"

namespace eng::desktop {

using namespace overlay;

namespace {

// Reference units. A control is kControl square: 44 CSS pixels on a phone 375 pixels tall,
// with a gap of a fingertip's edge to the next; the rows stand in two columns of five.
constexpr float kControl = 130, kPitch = 150, kColumn = 460, kWidth = 1880, kHeight = 1060;
constexpr int kRowsPerColumn = 5;
const Rgba kTrack{0.2f, 0.24f, 0.3f, 1};

float column_x(int k) { return k < kRowsPerColumn ? -kColumn : kColumn; }
// Rows run downwards from 320, as y grows upwards: row 7 is the third of the right column, at 320
// - 150 * 2 = 20. The fifth row ends at -280, so the bottom buttons at -430 are one pitch below
// it.
float row_y(int k) { return 320 - kPitch * static_cast<float>(k % kRowsPerColumn); }

}  // namespace

void SettingsPanel::widgets(std::vector<OverlayWidget>& out, const UiFrame& ui, const DesktopPrefs& prefs,
                            RemoveAds remove) const {
  if (!open) return;
  const Dialog d(ui, kWidth + 20, kHeight);
  out.push_back(panel({0, 0, ui.width, ui.height}, {0, 0, 0, 0.8f}));
  out.push_back(panel(d.at(0, 0, kWidth, kHeight), kCard));
  out.push_back(label(d.at(0, 460, 1000, 110), "Settings", d.size(80), kWhite, true));
  const std::vector<SettingRow> rows = setting_rows(prefs);
  for (size_t k = 0; k < rows.size(); ++k) {
    const int row = static_cast<int>(k);
    const float x = column_x(row), y = row_y(row);
    out.push_back(label(d.at(x - 245, y, 400, kControl), rows[k].label, d.size(44), kSoft));
    if (const auto& slider = rows[k].slider) {
      const bool held = slider_row_ == row;
      // While held, the slider shows the panel's own value, since the preferences still have the
      // old one until release.
      const int value = held ? slider_.value : slider->value;
      OverlayWidget track = panel(d.at(x + 165, y, 300, 36), kTrack);
      // Track and bar let presses through, so that the grip over them gets the press wherever the
      // finger lands.
      track.takes_presses = false;
      out.push_back(track);
      OverlayWidget bar = panel(d.at(x + 165, y, 300, 36), held ? kWhite : kGold);
      bar.takes_presses = false;
      bar.progress = std::clamp(static_cast<float>(value - slider->min) / static_cast<float>(slider->max - slider->min),
                                0.0f, 1.0f);
      out.push_back(bar);
      // What a finger holds: the track's width and a control's height.
      OverlayWidget grip;
      // Same centre and width as the track: drag() measures along this rect, so the finger and the
      // bar's end agree.
      grip.rect = d.at(x + 165, y, 300, kControl);
      grip.action = OverlayWidget::kSettingSlider;
      grip.row = row;
      grip.progress = bar.progress;
      out.push_back(grip);
      out.push_back(label(d.at(x + 380, y, 130, kControl), held ? slider_text(row, value) : rows[k].value, d.size(44),
                          kGold, true));
      continue;
    }
    out.push_back(button(d.at(x + 90, y, kControl, kControl), "-", OverlayWidget::kSettingDown, kGrey, true, row));
    out.push_back(label(d.at(x + 235, y, 150, kControl), rows[k].value, d.size(44), kGold, true));
    out.push_back(button(d.at(x + 380, y, kControl, kControl), "+", OverlayWidget::kSettingUp, kGrey, true, row));
  }
  const float bottom = -430;
  if (remove.offered)
    out.push_back(button(d.at(-330, bottom, 560, kControl), remove.removed ? "Ads removed" : "Remove ads",
                         OverlayWidget::kRemoveAds, kGrey, !remove.removed));
  // Done moves to the middle when there is no "Remove ads" button beside it.
  out.push_back(
      button(d.at(remove.offered ? 330 : 0, bottom, 420, kControl), "Done", OverlayWidget::kCloseSettings, kGo));
  if (!confirming_remove_ads) return;
  out.push_back(panel({0, 0, ui.width, ui.height}, kShade));
  out.push_back(panel(d.at(0, 0, 1300, 620), kCard));
  out.push_back(label(d.at(0, 190, 1200, 120), "Remove ads?", d.size(80), kWhite, true));
  out.push_back(
      label(d.at(0, 70, 1200, 80), "No more banners or full-screen ads, now and in every", d.size(44), kSoft));
  out.push_back(label(d.at(0, -20, 1200, 80), "later game. Rewarded videos stay.", d.size(44), kSoft));
  out.push_back(button(d.at(-250, -180, 440, kControl), "Remove ads", OverlayWidget::kConfirmRemoveAds, kGo));
  out.push_back(button(d.at(250, -180, 440, kControl), "Keep ads", OverlayWidget::kKeepAds, kGrey));
}

// The - and + actions do nothing here; step() handles them, as it may write the preferences.
void SettingsPanel::press(const OverlayWidget& w, float px, float py, const UiFrame& ui, const DesktopPrefs& prefs) {
  switch (w.action) {
    case OverlayWidget::kCloseSettings:
      close();
      break;
    case OverlayWidget::kRemoveAds:
      confirming_remove_ads = true;
      break;
    case OverlayWidget::kKeepAds:
      confirming_remove_ads = false;
      break;
    case OverlayWidget::kSettingSlider:
      // A copy: the rows are gone at the end of the line.
      if (const auto slider = setting_rows(prefs)[static_cast<size_t>(w.row)].slider) {
        // Row, range and track must be set before drag(), which reads all three; calling it at
        // once makes a mere tap move the slider.
        slider_row_ = w.row;
        slider_ = *slider;
        slider_track_ = w.rect;
        drag(px, py, ui);
      }
      break;
    default:
      break;
  }
}

// False for an action other than - or +; otherwise the result of step_setting().
bool SettingsPanel::step(const OverlayWidget& w, DesktopPrefs& prefs) const {
  if (w.action != OverlayWidget::kSettingDown && w.action != OverlayWidget::kSettingUp) return false;
  return step_setting(prefs, w.row, w.action == OverlayWidget::kSettingUp ? 1 : -1);
}

bool SettingsPanel::drag(float px, float py, const UiFrame& ui) {
  if (slider_row_ < 0) return false;
  float x, y;
  ui.to_canvas(px, py, x, y);
  // A point beyond either end counts as that end, and the minimum width of 1 avoids a division by
  // zero.
  const float at = std::clamp((x - slider_track_.x0) / std::max(1.0f, slider_track_.w()), 0.0f, 1.0f);
  // Rounds to the nearest whole step: with a range of 0 to 100 in steps of 5, 0.52 along gives
  // 10.4, so 10 steps and the value 50.
  const int steps = static_cast<int>(std::lround(at * static_cast<float>(slider_.max - slider_.min) / slider_.step));
  // Clamped again because rounding can pass the end when the range is no multiple of the step: 0
  // to 10 by 4 gives 3 steps at the far end, 12, held to 10.
  slider_.value = std::clamp(slider_.min + steps * slider_.step, slider_.min, slider_.max);
  return true;
}

bool SettingsPanel::release(float px, float py, const UiFrame& ui, DesktopPrefs& prefs) {
  // The point of letting go counts as a last move; with no slider held there is nothing to store.
  if (!drag(px, py, ui)) return false;
  const int row = std::exchange(slider_row_, -1);
  return set_setting(prefs, row, slider_.value);
}

// A slider still held is dropped without storing its value, so the preference stays as it was.
void SettingsPanel::close() {
  open = false;
  confirming_remove_ads = false;
  slider_row_ = -1;
}

// One call closes one layer, so going back from the question leaves the panel open.
bool SettingsPanel::back() {
  if (confirming_remove_ads) {
    confirming_remove_ads = false;
    return true;
  }
  if (!open) return false;
  close();
  return true;
}

}  // namespace eng::desktop
