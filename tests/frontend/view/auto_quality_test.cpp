// Graphics Auto: down one step after two seconds in a row below 55 frames a second in a level,
// never up within it, starting where the device was left; hitches and menus count for nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "platform/frontend/view/AutoQuality.h"
#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/prefs/Prefs.h"

using eng::desktop::AutoQuality;

namespace {

// Frames at a steady rate for a while, in one level; how many times the step went down.
int play(AutoQuality& q, double fps, double seconds, uint64_t level = 7) {
  int downs = 0;
  for (double t = 0; t < seconds; t += 1 / fps) downs += q.frame(1 / fps, level) ? 1 : 0;
  return downs;
}

TEST(AutoQuality, StepsDownOnlyAfterTwoSecondsInARowTooSlow) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> spans;  // fps, seconds
    int start, end;
  };
  const Case cases[] = {
      {"fast enough", {{60, 10}}, 1, 1},
      {"slow for 2.25 s", {{50, 2.25}}, 1, 0},
      {"slow for 1.5 s, then fast, then slow for 1.5 s", {{50, 1.5}, {70, 0.5}, {50, 1.5}}, 2, 2},
      {"slow for 4.5 s: one step each 2 s", {{40, 4.5}}, 2, 0},
      {"slow at Low: nothing lower", {{20, 10}}, 0, 0},
      {"just at the mark", {{55.5, 5}}, 2, 2},
      {"slow then very fast: never back up", {{45, 2.5}, {200, 20}}, 2, 1},
  };
  for (const Case& c : cases) {
    AutoQuality q(c.start);
    for (const auto& [fps, seconds] : c.spans) play(q, fps, seconds);
    EXPECT_EQ(q.step(), c.end) << c.what;
  }
}

TEST(AutoQuality, OutsideALevelAndOverHitchesNothingCounts) {
  AutoQuality q(2);
  EXPECT_EQ(play(q, 20, 10, 0), 0);                            // a menu drawn slowly
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(q.frame(0.5, 7));  // a load, a rebuild: long frames
  EXPECT_EQ(q.step(), 2);
  // A new level starts its count afresh: 1.5 s slow in each of two levels is no 2 s in a row.
  play(q, 40, 1.5, 8);
  play(q, 40, 1.5, 9);
  EXPECT_EQ(q.step(), 2);
  // A new level starts at the step the last one ended at.
  play(q, 40, 2.5, 10);
  EXPECT_EQ(q.step(), 1);
  play(q, 200, 5, 11);
  EXPECT_EQ(q.step(), 1);
}

TEST(AutoQuality, IsTheDefaultAndKeepsTheStepTheDeviceHeld) {
  eng::Prefs p;
  eng::desktop::DesktopPrefs d = eng::desktop::DesktopPrefs::read(p);
  EXPECT_EQ(d.quality, eng::desktop::DesktopPrefs::kAuto);
  EXPECT_EQ(d.step(), 1);  // Medium the first time
  d.auto_step = 0;
  d.write(p);
  d = eng::desktop::DesktopPrefs::read(p);
  EXPECT_EQ(d.step(), 0);
  d.quality = 2;  // a step chosen by hand holds, whatever Auto found
  EXPECT_EQ(d.step(), 2);
  const auto rows = eng::desktop::setting_rows(eng::desktop::DesktopPrefs::read(p));
  const auto graphics =
      std::find_if(rows.begin(), rows.end(), [](const eng::desktop::SettingRow& r) { return r.label == "Graphics"; });
  ASSERT_NE(graphics, rows.end());
  EXPECT_EQ(graphics->value, "Auto (Low)");
}

// `--quality` beats every saved setting, a step chosen by hand and Auto's alike; without it the
// saved one is drawn.
TEST(AutoQuality, TheCommandLinesStepBeatsTheSavedOne) {
  struct Case {
    int saved, auto_step, override_step, drawn;
  } cases[] = {
      // given: it wins
      {2, 1, 0, 0},
      {0, 1, 2, 2},
      {1, 1, 0, 0},
      {3, 0, 2, 2},
      {3, 2, 1, 1},
      // not given: the saved step
      {2, 1, -1, 2},
      {0, 2, -1, 0},
      {3, 0, -1, 0},
      {3, 2, -1, 2},
  };
  for (const Case& c : cases) {
    eng::desktop::DesktopPrefs d;
    d.quality = c.saved;
    d.auto_step = c.auto_step;
    EXPECT_EQ(d.step(c.override_step), c.drawn)
        << "saved " << c.saved << " auto " << c.auto_step << " --quality " << c.override_step;
  }
}

}  // namespace
