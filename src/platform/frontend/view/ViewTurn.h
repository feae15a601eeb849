#pragma once
// How the player's hands turn the view, in plain numbers: the captured mouse's counts, a finger's
// drag in window points and the sticks' deflection in, the view's new heading and pitch out.
// The window gathers the input; this decides what it does, so it is tested without one.
#include <vector>

namespace eng::desktop {

struct ViewAngles {
  float yaw = 0;    // degrees in (-180, 180], 0 along +z
  float pitch = 0;  // degrees, up positive, within +-kMaxPitch
};

// One frame's worth of what the hands did.
struct LookInput {
  float mouse_x = 0, mouse_y = 0;  // the captured mouse's counts (y down)
  float drag_x = 0, drag_y = 0;    // drags on free screen, in window points (y down)
  struct Stick {
    float x = 0, y = 0;  // -1..1, y down
  };
  std::vector<Stick> sticks;  // every stick of every pad: each looks
  float seconds = 0;          // the frame's length: a stick turns by rate, not by event
};

struct LookSettings {
  float sensitivity = 1;  // the look or the scoped sensitivity, whichever view is shown
  bool invert = false;
  // Aim assist on, and the crosshair on an enemy: drags and sticks slow, never the mouse.
  bool slowed = false;
};

constexpr float kDegreesPerPoint = 0.12f;      // a drag on a touch screen
constexpr float kMouseDegreesPerCount = 0.1f;  // the captured mouse's motion
constexpr float kStickDegreesPerSecond = 150;
constexpr float kStickDeadZone = 0.18f;
constexpr float kAimAssistSlowdown = 0.4f;
constexpr float kMaxPitch = 85;  // short of straight up or down, where the heading flips

// Whether a stick is off centre enough to steer (past the dead zone), and so whether aim assist
// has anything to slow.
bool steers(const LookInput& in);
// The turn the hands asked for, in degrees: yaw right positive, pitch up positive.
ViewAngles look_degrees(const LookInput& in, const LookSettings& s);
// `from` turned by `by`: the heading wrapped into (-180, 180], the pitch held within +-kMaxPitch.
ViewAngles turned(ViewAngles from, ViewAngles by);

}  // namespace eng::desktop
