#pragma once
// How many canvas pixels the web page gives each CSS pixel: as many as the screen has (its
// device pixel ratio) while the frames keep pace, fewer while they do not. No browser here:
// it reads the frames' intervals and answers with a ratio.
//
// It starts at the screen's ratio, or at kStartRatio on a denser screen. Each window of
// kWindow frames is judged by its median interval, so one long frame (a level's load) changes
// nothing. kFastWindows windows in a row at kFastFps or better take the ratio a step up, to the
// screen's at most. A window slower than kSlowFps takes it back to the last ratio that kept
// pace, or tries a step down when that one itself no longer does (to 1 at the least), and from
// then on the ratio stays at or under where it went: a step up that fails is not tried again.
// A step down is kept only if it paid: when the window after it is not at least kPaid faster,
// the frames were not bound by pixels, and the ratio goes back and is never lowered again.
#include <vector>

namespace eng::web {

// The canvas's own ratio (its backing store's pixels per CSS pixel), for a screen of
// `device_ratio` whose 3D is drawn at `scale`: the screen's, so that the HUD and text are sharp,
// and never under the 3D's; but a screen denser than kDenseCanvas whose 3D could not keep pace
// at that ratio (the scale went under it) gets a canvas of kDenseCanvas, still sharp, since the
// page's costs for each of the canvas's pixels (clearing it, drawing the 3D up, the browser's
// compositing) are what then hold the frames back. Bad ratios count as 1.
constexpr float kDenseCanvas = 2;
float canvas_ratio(float device_ratio, float scale);

class RenderScale {
 public:
  static constexpr float kStartRatio = 2;
  static constexpr int kWindow = 30;
  static constexpr double kSlowFps = 50, kFastFps = 57;
  static constexpr int kFastWindows = 4;
  static constexpr float kStepDown = 0.8f, kStepUp = 1.125f;
  static constexpr double kPaid = 1.05;  // a step down that gains less than this is undone
  // Intervals longer than this are the page waiting (hidden, or a load), not drawing.
  static constexpr double kStall = 0.25;

  explicit RenderScale(float device_ratio);

  // One frame's interval in seconds, by the browser's clock. True when the ratio changed.
  bool frame(double interval);
  float ratio() const { return ratio_; }
  float ceiling() const { return ceiling_; }

 private:
  float floor_, ceiling_, ratio_;
  void judge(double median);

  float good_ = 0;  // the last ratio whose window kept pace
  std::vector<double> window_;
  int fast_windows_ = 0;
  // A step down on trial: the ratio it came from, and the median interval before it; 0 when none.
  float trial_from_ = 0;
  double trial_before_ = 0;
};

}  // namespace eng::web
