#include "platform/frontend/view/AutoQuality.h"

namespace eng::desktop {

bool AutoQuality::frame(double seconds, uint64_t level) {
  if (level != level_) {  // a level starts (or none is played): its count starts afresh
    level_ = level;
    span_ = below_ = 0;
    frames_ = 0;
  }
  if (level == 0 || seconds <= 0 || seconds >= kLongFrame) return false;
  span_ += seconds;
  ++frames_;
  if (span_ < kBucket) return false;
  if (frames_ / span_ < kLowFps) below_ += span_;
  else below_ = 0;
  span_ = 0;
  frames_ = 0;
  if (below_ < kBelowFor || step_ == 0) return false;
  --step_;
  below_ = 0;
  return true;
}

}  // namespace eng::desktop
