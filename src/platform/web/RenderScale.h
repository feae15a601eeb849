#pragma once
// How many canvas pixels the web page gives each CSS pixel: as many as the screen has (its
// device pixel ratio) while the frames keep pace, fewer while they do not. No browser here:
// it reads the frames' intervals and answers with a ratio.
//
// It starts at the screen's ratio, or at kStartRatio on a denser screen. Each window of
// kWindow frames is judged by its median interval, so one long frame (a level's load) changes
// nothing. kFastWindows windows in a row at kFastFps or better take the ratio a step up, to the
// screen's at most. A window slower than kSlowFps takes it back to the last ratio that kept
// pace, or a step down when that one itself no longer does (to 1 at the least), and from then
// on the ratio stays at or under where it went: a step up that fails is not tried again.
#include <vector>

namespace eng::web {

class RenderScale {
 public:
  static constexpr float kStartRatio = 2;
  static constexpr int kWindow = 30;
  static constexpr double kSlowFps = 50, kFastFps = 57;
  static constexpr int kFastWindows = 4;
  static constexpr float kStepDown = 0.8f, kStepUp = 1.125f;
  // Intervals longer than this are the page waiting (hidden, or a load), not drawing.
  static constexpr double kStall = 0.25;

  explicit RenderScale(float device_ratio);

  // One frame's interval in seconds, by the browser's clock. True when the ratio changed.
  bool frame(double interval);
  float ratio() const { return ratio_; }
  float ceiling() const { return ceiling_; }

 private:
  float floor_, ceiling_, ratio_;
  float good_ = 0;  // the last ratio whose window kept pace
  std::vector<double> window_;
  int fast_windows_ = 0;
};

}  // namespace eng::web
