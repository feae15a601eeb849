#pragma once
// The window's own settings, kept in the preference store under keys of their own (the
// game's keys are never touched). Stored as whole numbers: hundredths or percent.
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/Prefs.h"

namespace eng::desktop {

struct DesktopPrefs {
  float look_sensitivity = 1;       // multiplies the degrees turned per pixel dragged
  float scoped_sensitivity = 0.4f;  // the same while zoomed in
  bool invert_look = false;
  int effects_volume = 100;       // percent
  int ui_scale = 100;             // percent
  int frame_cap = 0;              // frames per second at most; 0 leaves it to vsync
  bool aim_assist = true;         // touch and gamepad: the view slows while the crosshair is on an enemy
  bool first_hint_seen = false;   // the first level's hint was shown once; not a row of the panel
  int quality = kDefaultQuality;  // graphics: 0 Low, 1 Medium, 2 High, 3 Auto
  int auto_step = 1;              // Auto's step: the one the device held last time (Medium at first)
  int music_volume = 80;          // percent: the menus' music sits under their clicks

  static constexpr int kAuto = 3;
  // Auto: each device finds the step it holds 55 frames a second at, from Medium down.
  static constexpr int kDefaultQuality = kAuto;

  // The step the graphics are drawn at now.
  int step() const { return quality == kAuto ? auto_step : quality; }
  // The step this run draws at: `--quality`'s (0-2) wherever given, over the saved one.
  int step(int quality_override) const { return quality_override >= 0 ? quality_override : step(); }

  static DesktopPrefs read(const Prefs& p);
  // Writes only the values that differ from what is stored, so an unchanged setting does not
  // make the store write its file.
  void write(Prefs& p) const;
};

// One row of the settings panel: what it shows and how a step changes it.
struct SettingRow {
  std::string label;
  std::string value;  // as shown
  // A row set with a slider rather than stepped: its range, step and value now.
  struct Slider {
    int min, max, step, value;
  };
  std::optional<Slider> slider;
};
std::vector<SettingRow> setting_rows(const DesktopPrefs& s);
// Steps row `row` down (-1) or up (+1), within its range. False for an unknown row.
bool step_setting(DesktopPrefs& s, int row, int direction);
// Sets a slider's row to `value`, held to its range and step. False for a row without a slider.
bool set_setting(DesktopPrefs& s, int row, int value);
// What a slider's row shows for a value.
std::string slider_text(int row, int value);

}  // namespace eng::desktop
