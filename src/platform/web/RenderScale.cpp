/*
 * Turns frame intervals into a canvas ratio. Intervals gather until a window is full; its median
 * is then judged and the window starts over, so the ratio can change only on a window's last
 * frame.
 */
#include "platform/web/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace eng::web {

RenderScale::RenderScale(float device_ratio) {
  const float device = std::isfinite(device_ratio) && device_ratio > 0 ? device_ratio : 1;
  floor_ = std::min(1.0f, device);
  ceiling_ = device;
  ratio_ = std::min(device, std::max(floor_, kStartRatio));
  window_.reserve(kWindow);
}

bool RenderScale::frame(double interval) {
  if (!(interval > 0) || interval > kStall) return false;
  window_.push_back(interval);
  if (static_cast<int>(window_.size()) < kWindow) return false;
  std::nth_element(window_.begin(), window_.begin() + kWindow / 2, window_.end());
  const double median = window_[kWindow / 2];
  window_.clear();
  const float before = ratio_;
  if (median > 1 / kSlowFps) {
    fast_windows_ = 0;
    // On a screen of ratio 3, four fast windows go from 2 to 2.25; a slow one returns to 2, and
    // another right after it goes to 1.6.
    ceiling_ = std::max(floor_, good_ > 0 && good_ < ratio_ ? good_ : ratio_ * kStepDown);
    ratio_ = std::min(ratio_, ceiling_);
    good_ = 0;
  } else if (median <= 1 / kFastFps) {
    good_ = ratio_;
    if (++fast_windows_ >= kFastWindows) {
      fast_windows_ = 0;
      ratio_ = std::min(ceiling_, ratio_ * kStepUp);
    }
  } else {
    fast_windows_ = 0;
  }
  return ratio_ != before;
}

}  // namespace eng::web
