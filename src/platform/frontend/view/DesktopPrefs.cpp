/*
 * Moves the window's settings between three forms: the typed struct, whole numbers in the
 * preference store, and text rows for a panel. Reading clamps whatever the store holds; writing
 * converts back and skips values already stored. Rows are known by position alone, so the list
 * from setting_rows, the cases of step_setting and kScaleRow must keep the same order. Stepping or
 * sliding changes just the struct passed in, and nothing reaches the store until write is called.
 */
#include "platform/frontend/view/DesktopPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng::desktop {
namespace {

constexpr const char* kLook = "desktop.look_sensitivity";
constexpr const char* kScoped = "desktop.scoped_sensitivity";
constexpr const char* kInvert = "desktop.invert_look";
constexpr const char* kVolume = "desktop.effects_volume";
constexpr const char* kScale = "desktop.ui_scale";
constexpr const char* kCap = "desktop.frame_cap";
constexpr const char* kAssist = "desktop.aim_assist";
constexpr const char* kHintSeen = "desktop.first_hint_seen";
constexpr const char* kQuality = "desktop.quality";
constexpr const char* kMusic = "desktop.music_volume";
constexpr const char* kAutoStep = "desktop.auto_step";
constexpr const char* kQualityNames[] = {"Low", "Medium", "High", "Auto"};

// Must stay in rising order with 0 (no cap) first, because step_setting scans it upwards for the
// current cap.
constexpr int kCaps[] = {0, 30, 60, 120, 144};
constexpr int kScaleRow = 4;
// Just the range and step are read from here; setting_rows supplies the live value in place of the
// last number.
constexpr SettingRow::Slider kScaleRange{70, 150, 10, 100};

// A stored 900 for look sensitivity comes back as 500, which read turns into 5.0. A missing key
// returns the fallback unclamped, so the fallback itself must lie in range.
int read_or(const Prefs& p, const char* key, int fallback, int lo, int hi) {
  return p.has(key) ? std::clamp(p.get_int(key), lo, hi) : fallback;
}
void put(Prefs& p, const char* key, int v) {
  if (!p.has(key) || p.get_int(key) != v) p.set_int(key, v);
}
// Rounds instead of truncating, so a product that lands just under a whole number does not lose a
// hundredth.
int hundredths(float v) { return static_cast<int>(std::lround(v * 100)); }
std::string fixed1(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

DesktopPrefs DesktopPrefs::read(const Prefs& p) {
  DesktopPrefs s;
  // The literal fallbacks repeat the struct's defaults in stored units (100 here is 1 there, 40 is
  // 0.4f), so change both together.
  s.look_sensitivity = read_or(p, kLook, 100, 10, 500) / 100.0f;
  s.scoped_sensitivity = read_or(p, kScoped, 40, 10, 500) / 100.0f;
  s.invert_look = read_or(p, kInvert, 0, 0, 1) == 1;
  s.effects_volume = read_or(p, kVolume, 100, 0, 100);
  s.ui_scale = read_or(p, kScale, 100, kScaleRange.min, kScaleRange.max);
  s.frame_cap = read_or(p, kCap, 0, 0, 1000);
  s.aim_assist = read_or(p, kAssist, 1, 0, 1) == 1;
  s.first_hint_seen = read_or(p, kHintSeen, 0, 0, 1) == 1;
  s.quality = read_or(p, kQuality, kDefaultQuality, 0, kAuto);
  s.auto_step = read_or(p, kAutoStep, 1, 0, 2);
  s.music_volume = read_or(p, kMusic, DesktopPrefs{}.music_volume, 0, 100);
  return s;
}

void DesktopPrefs::write(Prefs& p) const {
  put(p, kLook, hundredths(look_sensitivity));
  put(p, kScoped, hundredths(scoped_sensitivity));
  put(p, kInvert, invert_look ? 1 : 0);
  put(p, kVolume, effects_volume);
  put(p, kScale, ui_scale);
  put(p, kCap, frame_cap);
  put(p, kAssist, aim_assist ? 1 : 0);
  put(p, kHintSeen, first_hint_seen ? 1 : 0);
  put(p, kQuality, quality);
  put(p, kAutoStep, auto_step);
  put(p, kMusic, music_volume);
}

std::vector<SettingRow> setting_rows(const DesktopPrefs& s) {
  return {{"Look sensitivity", fixed1(s.look_sensitivity), {}},
          {"Scoped sensitivity", fixed1(s.scoped_sensitivity), {}},
          {"Invert look", s.invert_look ? "On" : "Off", {}},
          {"Effects volume", std::to_string(s.effects_volume) + "%", {}},
          {"UI scale", slider_text(kScaleRow, s.ui_scale),
           SettingRow::Slider{kScaleRange.min, kScaleRange.max, kScaleRange.step, s.ui_scale}},
          {"Frame-rate cap", s.frame_cap ? std::to_string(s.frame_cap) : "Off", {}},
          {"Aim assist (touch, pad)", s.aim_assist ? "On" : "Off", {}},
          {"Graphics",
           s.quality == DesktopPrefs::kAuto ? std::string("Auto (") + kQualityNames[std::clamp(s.auto_step, 0, 2)] + ")"
                                            : kQualityNames[std::clamp(s.quality, 0, 2)],
           {}},
          {"Music volume", std::to_string(s.music_volume) + "%", {}}};
}

bool step_setting(DesktopPrefs& s, int row, int direction) {
  // A direction of 0 counts as up. The on/off rows ignore it and flip either way.
  const int d = direction < 0 ? -1 : 1;
  // Snaps to tenths, the precision the panel shows: 0.37 stepped up is 0.47, which rounds to 0.5.
  auto step = [d](float v, float lo, float hi) { return std::clamp(std::round((v + 0.1f * d) * 10) / 10, lo, hi); };
  switch (row) {
    case 0:
      s.look_sensitivity = step(s.look_sensitivity, 0.1f, 5);
      return true;
    case 1:
      s.scoped_sensitivity = step(s.scoped_sensitivity, 0.1f, 5);
      return true;
    case 2:
      s.invert_look = !s.invert_look;
      return true;
    case 3:
      s.effects_volume = std::clamp(s.effects_volume + 10 * d, 0, 100);
      return true;
    case kScaleRow:
      s.ui_scale = std::clamp(s.ui_scale + kScaleRange.step * d, kScaleRange.min, kScaleRange.max);
      return true;
    case 5: {
      const int n = static_cast<int>(std::size(kCaps));
      // Finds the first listed cap not below the current one, so a stored cap outside the list can
      // still be stepped: 100 stops at 120, and down from there gives 60.
      int i = 0;
      while (i < n - 1 && kCaps[i] < s.frame_cap) ++i;
      s.frame_cap = kCaps[std::clamp(i + d, 0, n - 1)];
      return true;
    }
    case 6:
      s.aim_assist = !s.aim_assist;
      return true;
    case 7:
      s.quality = std::clamp(s.quality + d, 0, DesktopPrefs::kAuto);
      return true;
    case 8:
      s.music_volume = std::clamp(s.music_volume + 10 * d, 0, 100);
      return true;
    default:
      return false;
  }
}

bool set_setting(DesktopPrefs& s, int row, int value) {
  if (row != kScaleRow) return false;
  // Dividing as double keeps the fraction for rounding: 94 is 2.4 steps above 70 and gives 90,
  // while 95 is 2.5 and gives 100. The clamp then catches values beyond either end.
  const int steps = static_cast<int>(std::lround(static_cast<double>(value - kScaleRange.min) / kScaleRange.step));
  s.ui_scale = std::clamp(kScaleRange.min + steps * kScaleRange.step, kScaleRange.min, kScaleRange.max);
  return true;
}

std::string slider_text(int row, int value) { return row == kScaleRow ? std::to_string(value) + "%" : ""; }

}  // namespace eng::desktop
