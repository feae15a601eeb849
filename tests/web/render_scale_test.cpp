// The web page's render scale: how many canvas pixels a CSS pixel gets as the frames keep pace
// or fall behind, fed with the intervals a browser would measure.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "platform/web/RenderScale.h"

namespace {

using eng::web::RenderScale;

// `windows` whole windows of frames at `fps`; for a page bound by its pixels, `fps` at ratio 2
// and as many more or fewer as the pixels are fewer or more at the ratio of each frame.
void play(RenderScale& s, double fps, int windows, bool pixel_bound = false) {
  for (int i = 0; i < windows * RenderScale::kWindow; ++i) {
    const double r = s.ratio() / 2;
    s.frame(1 / (pixel_bound ? fps / (r * r) : fps));
  }
}

struct Case {
  const char* what;
  float device_ratio;
  std::vector<std::pair<double, int>> run;  // fps, windows
  float ratio, ceiling;
  bool pixel_bound = false;
};
// Names the case in the test's name rather than its bytes, which hold addresses.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class RenderScaleCases : public testing::TestWithParam<Case> {};

TEST_P(RenderScaleCases, EndsAt) {
  const Case& c = GetParam();
  RenderScale s(c.device_ratio);
  for (auto [fps, windows] : c.run) play(s, fps, windows, c.pixel_bound);
  EXPECT_NEAR(s.ratio(), c.ratio, 1e-4) << c.what;
  EXPECT_NEAR(s.ceiling(), c.ceiling, 1e-4) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    RenderScale, RenderScaleCases,
    testing::Values(
        Case{"a fast phone at pixel ratio 3 climbs from 2 to 3 in steps", 3, {{60, 20}}, 3, 3},
        Case{"four fast windows are one step up", 3, {{60, 4}}, 2.25f, 3},
        // Each step down pays until the last, to 1 from 1.024, which gains under 5%.
        Case{"a slow page bound by its pixels steps down while that pays", 3, {{12, 10}}, 1.024f, 1.024f, true},
        Case{"a step down that makes it fast stays, and none goes up again", 3, {{40, 10}}, 1.6f, 1.6f, true},
        // A busy processor: as slow at any ratio. The step down is undone, for good.
        Case{"a slow page not bound by its pixels keeps its ratio", 3, {{45, 10}, {60, 20}}, 2, 2},
        Case{"a step up that is too slow goes back to the last ratio that kept pace, for good",
             3,
             {{60, 4}, {40, 1}, {60, 40}},
             2,
             2},
        Case{"slow at the ratio that kept pace before: a step under it", 3, {{60, 2}, {40, 1}}, 1.6f, 1.6f},
        Case{"between slow and fast nothing moves", 3, {{53, 20}}, 2, 3},
        Case{"a screen of ratio 1 stays at 1", 1, {{40, 10}, {60, 40}}, 1, 1},
        Case{"a zoomed-out page below ratio 1 keeps its own", 0.75f, {{40, 10}}, 0.75f, 0.75f},
        Case{"no ratio given is ratio 1", std::numeric_limits<float>::quiet_NaN(), {{60, 10}}, 1, 1}));

TEST(RenderScale, OneLongFrameInAWindowIsNoSlowWindow) {
  RenderScale s(3);
  for (int w = 0; w < 8; ++w) {
    s.frame(0.2);  // a level's load
    for (int i = 1; i < RenderScale::kWindow; ++i) s.frame(1.0 / 60);
  }
  EXPECT_GT(s.ratio(), 2.5f);
}

TEST(RenderScale, APageThatWaitedCountsNothing) {
  RenderScale s(3);
  play(s, 60, 3);
  // Hidden for seconds, then a frame: none of it is a slow frame, and the windows go on.
  EXPECT_FALSE(s.frame(5.0));
  EXPECT_FALSE(s.frame(0));
  EXPECT_FALSE(s.frame(-1));
  play(s, 60, 1);
  EXPECT_FLOAT_EQ(s.ratio(), 2.25f);
}

TEST(RenderScale, SaysWhenTheRatioChanges) {
  RenderScale s(3);
  int changes = 0;
  for (int i = 0; i < 4 * RenderScale::kWindow; ++i) changes += s.frame(1.0 / 60);
  EXPECT_EQ(changes, 1);
}

}  // namespace

// The canvas keeps the screen's ratio while the 3D keeps pace; a dense screen whose 3D fell
// under 2 has a canvas of 2, never one under its 3D's; bad ratios count as 1.
TEST(RenderScale, TheCanvasRatioFollowsTheScreenUntilADenseOnesFramesFallBehind) {
  struct Case {
    float device, scale, canvas;
  } const cases[] = {{1, 1, 1},    {2, 2, 2}, {2, 1.6f, 2},    {3, 3, 3},          {3, 2, 3},
                     {3, 1.6f, 2}, {3, 1, 2}, {1.5f, 1, 1.5f}, {2.6f, 2.6f, 2.6f}, {2.6f, 1.28f, 2},
                     {NAN, 1, 1},  {0, 1, 1}, {-3, 1, 1},      {3, NAN, 2}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(eng::web::canvas_ratio(c.device, c.scale), c.canvas) << c.device << " at " << c.scale;
}
