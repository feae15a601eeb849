#pragma once
// Graphics Auto: the step of the graphics a device can hold. A level starts at the step the
// device held last time; after two seconds in a row below 55 frames a second the step goes down
// one, and never back up within the level (a step that went up and down again would flicker the
// picture and hitch on each rebuild of the level's batch). What it ends at is what the next
// level starts at.
#include <cstdint>

namespace eng::desktop {

class AutoQuality {
 public:
  static constexpr float kLowFps = 55;        // below this a frame rate is too slow
  static constexpr float kBelowFor = 2;       // seconds in a row below it before the step goes down
  static constexpr float kBucket = 0.25f;     // frames are counted in spans of this many seconds
  static constexpr float kLongFrame = 0.25f;  // a frame this long is a hitch (a load, a rebuild), not a rate

  explicit AutoQuality(int start) : step_(start < 0 ? 0 : start > 2 ? 2 : start) {}
  int step() const { return step_; }

  // One frame drawn, `seconds` of wall time long, while the level `level` is played (an id that
  // changes when another level, or the same one again, starts; 0 outside a level). True when
  // the step went down.
  bool frame(double seconds, uint64_t level);

 private:
  int step_;
  uint64_t level_ = 0;
  double span_ = 0, below_ = 0;
  int frames_ = 0;
};

}  // namespace eng::desktop
