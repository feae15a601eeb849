/*
 * Sums mouse, drag and stick input into one turn in degrees with look_degrees, which turned then
 * adds to the current angles.
 */
#include "platform/frontend/view/ViewTurn.h"

#include <algorithm>
#include <cmath>

namespace eng::desktop {
namespace {

// Past the dead zone the value is kept whole, not rescaled from zero: a deflection of 0.2 turns at
// 0.2 * 150 = 30 degrees a second.
float outside_dead_zone(float v) { return std::fabs(v) < kStickDeadZone ? 0.0f : v; }

}  // namespace

bool steers(const LookInput& in) {
  if (in.drag_x != 0 || in.drag_y != 0) return true;
  return std::any_of(in.sticks.begin(), in.sticks.end(), [](const LookInput::Stick& s) {
    return outside_dead_zone(s.x) != 0 || outside_dead_zone(s.y) != 0;
  });
}

ViewAngles look_degrees(const LookInput& in, const LookSettings& s) {
  float stick_x = 0, stick_y = 0;
  for (const LookInput::Stick& st : in.sticks) {
    stick_x += outside_dead_zone(st.x) * kStickDegreesPerSecond * in.seconds;
    stick_y += outside_dead_zone(st.y) * kStickDegreesPerSecond * in.seconds;
  }
  const float assist = s.slowed ? kAimAssistSlowdown : 1.0f;
  const float yaw =
      (in.mouse_x * kMouseDegreesPerCount + (in.drag_x * kDegreesPerPoint + stick_x) * assist) * s.sensitivity;
  float pitch =
      -(in.mouse_y * kMouseDegreesPerCount + (in.drag_y * kDegreesPerPoint + stick_y) * assist) * s.sensitivity;
  if (s.invert) pitch = -pitch;
  return {yaw, pitch};
}

ViewAngles turned(ViewAngles from, ViewAngles by) {
  float yaw = std::fmod(from.yaw + by.yaw, 360.0f);
  // fmod leaves a value between -360 and 360, so one correction is enough: 170 turned by 30 is
  // 200, which becomes -160.
  if (yaw <= -180) yaw += 360;
  if (yaw > 180) yaw -= 360;
  return {yaw, std::clamp(from.pitch + by.pitch, -kMaxPitch, kMaxPitch)};
}

}  // namespace eng::desktop
