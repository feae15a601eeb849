/*
 * Turns frame intervals into a pixel ratio: frame gathers back-to-back windows and hands each
 * median to judge, which moves the ratio between a floor and a ceiling. A step down opens a trial
 * that the next full window settles first. canvas_ratio stands apart and keeps no state.
 */
#include "platform/web/RenderScale.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng::web {

float canvas_ratio(float device_ratio, float scale) {
  const float device = std::isfinite(device_ratio) && device_ratio > 0 ? device_ratio : 1;
  const float three_d = std::isfinite(scale) && scale > 0 ? scale : 1;
  // On a screen of ratio 3, scale 1.6 gives 2, while scale 2.5 gives 3.
  const float canvas = three_d < kDenseCanvas ? std::min(device, kDenseCanvas) : device;
  return std::max(canvas, three_d);
}

RenderScale::RenderScale(float device_ratio) {
  const float device = std::isfinite(device_ratio) && device_ratio > 0 ? device_ratio : 1;
  floor_ = std::min(1.0f, device);
  ceiling_ = device;
  ratio_ = std::min(device, std::max(floor_, kStartRatio));
  window_.reserve(kWindow);
}

bool RenderScale::frame(double interval) {
  // Negated so that NaN is rejected too; it would break the ordering nth_element needs.
  if (!(interval > 0) || interval > kStall) return false;
  window_.push_back(interval);
  if (static_cast<int>(window_.size()) < kWindow) return false;
  std::nth_element(window_.begin(), window_.begin() + kWindow / 2, window_.end());
  const double median = window_[kWindow / 2];
  window_.clear();
  const float before = ratio_;
  judge(median);
  return ratio_ != before;
}

void RenderScale::judge(double median) {
  if (trial_from_ > 0) {
    const float from = std::exchange(trial_from_, 0.0f);
    if (median * kPaid > trial_before_) {  // no faster for fewer pixels: not what held it back
      ratio_ = ceiling_ = floor_ = from;
      good_ = 0;
      fast_windows_ = 0;
      return;
    }
  }
  // A trial that paid falls through to here, so the same median can step down again at once.
  if (median > 1 / kSlowFps) {
    fast_windows_ = 0;
    if (good_ > 0 && good_ < ratio_) {  // a step up that did not keep pace
      // From 2 a step up tries 2.25; if that is slow, ratio and ceiling both return to 2.
      ceiling_ = ratio_ = good_;
    } else if (ratio_ > floor_) {
      trial_from_ = ratio_;
      trial_before_ = median;
      ceiling_ = ratio_ = std::max(floor_, ratio_ * kStepDown);
    }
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
}

}  // namespace eng::web
