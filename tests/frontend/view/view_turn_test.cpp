// How the hands turn the view, in plain numbers: the mouse, a finger's drag and the sticks,
// each at its own rate, slowed by aim assist where it applies, flipped by invert, and the pitch
// held short of straight up or down whichever of them pushes it; and the two sensitivities
// kept apart in the saved settings.
#include <gtest/gtest.h>

#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/frontend/view/ViewTurn.h"

namespace {

using eng::desktop::LookInput;
using eng::desktop::LookSettings;
using eng::desktop::ViewAngles;

LookInput mouse(float x, float y) {
  LookInput in;
  in.mouse_x = x;
  in.mouse_y = y;
  return in;
}
LookInput drag(float x, float y) {
  LookInput in;
  in.drag_x = x;
  in.drag_y = y;
  return in;
}
LookInput stick(float x, float y, float seconds) {
  LookInput in;
  in.sticks = {{x, y}};
  in.seconds = seconds;
  return in;
}

TEST(ViewTurn, EachHandTurnsAtItsOwnRate) {
  struct Case {
    const char* what;
    LookInput in;
    LookSettings s;
    float yaw, pitch;
  };
  const Case cases[] = {
      {"300 mouse counts right", mouse(300, 0), {}, 30, 0},
      {"a 120-point drag right", drag(120, 0), {}, 14.4f, 0},
      {"a drag up turns up", drag(0, -50), {}, 0, 6},
      {"a stick full right for a 60th", stick(1, 0, 1 / 60.0f), {}, 2.5f, 0},
      {"a stick within its dead zone", stick(0.15f, -0.1f, 1), {}, 0, 0},
      {"two sticks add",
       [] {
         LookInput in = stick(1, 0, 0.1f);
         in.sticks.push_back({1, 0});
         return in;
       }(),
       {},
       30,
       0},
      {"sensitivity 2 doubles", drag(100, 0), {2, false, false}, 24, 0},
      {"invert flips the pitch only", drag(10, 100), {1, true, false}, 1.2f, 12},
      {"aim assist slows a drag", drag(100, 0), {1, false, true}, 4.8f, 0},
      {"aim assist slows a stick", stick(1, 0, 0.1f), {1, false, true}, 6, 0},
      {"aim assist never slows the mouse", mouse(100, 0), {1, false, true}, 10, 0},
  };
  for (const Case& c : cases) {
    const ViewAngles by = eng::desktop::look_degrees(c.in, c.s);
    EXPECT_NEAR(by.yaw, c.yaw, 1e-4) << c.what;
    EXPECT_NEAR(by.pitch, c.pitch, 1e-4) << c.what;
  }
  EXPECT_FALSE(eng::desktop::steers(stick(0.1f, 0.1f, 1))) << "a resting stick asks nothing of aim assist";
  EXPECT_TRUE(eng::desktop::steers(stick(0.5f, 0, 1)));
  EXPECT_TRUE(eng::desktop::steers(drag(1, 0)));
  EXPECT_FALSE(eng::desktop::steers(mouse(100, 0)));
}

// However far a hand pushes, the view stops 85 degrees up or down and never flips over.
TEST(ViewTurn, ThePitchIsHeldShortOfStraightUpOrDownByEveryHand) {
  struct Case {
    const char* what;
    LookInput in;
    float pitch;
  };
  const Case cases[] = {
      {"the mouse, far up", mouse(0, -2000), 85},
      {"the mouse, far down", mouse(0, 2000), -85},
      {"a drag, far up", drag(0, -2000), 85},
      {"a drag, far down", drag(0, 2000), -85},
      {"a stick, held up", stick(0, -1, 2), 85},
      {"a stick, held down", stick(0, 1, 2), -85},
      {"a small push stays as it is", drag(0, -10), 81.2f},
  };
  for (const Case& c : cases) {
    const ViewAngles to = eng::desktop::turned({10, 80}, eng::desktop::look_degrees(c.in, {}));
    EXPECT_NEAR(to.pitch, c.pitch, 1e-4) << c.what;
    EXPECT_FLOAT_EQ(to.yaw, 10) << c.what;
  }
  // From the limit, a turn back comes straight off it.
  EXPECT_NEAR(eng::desktop::turned({0, 85}, {0, -5}).pitch, 80, 1e-4);
}

TEST(ViewTurn, TheHeadingWrapsAroundBehind) {
  const struct {
    float from, by, yaw;
  } cases[] = {{170, 20, -170}, {-170, -20, 170}, {180, 0, 180}, {0, 720, 0}, {-90, -90, 180}};
  for (const auto& c : cases) EXPECT_NEAR(eng::desktop::turned({c.from, 0}, {c.by, 0}).yaw, c.yaw, 1e-3) << c.from;
}

// The scoped sensitivity is a setting of its own: changing either leaves the other as saved.
TEST(ViewTurn, TheScopedSensitivityIsSavedApartFromTheLookSensitivity) {
  eng::Prefs p;
  eng::desktop::DesktopPrefs d;
  d.look_sensitivity = 2.5f;
  d.scoped_sensitivity = 0.7f;
  d.write(p);
  eng::desktop::DesktopPrefs back = eng::desktop::DesktopPrefs::read(p);
  EXPECT_FLOAT_EQ(back.look_sensitivity, 2.5f);
  EXPECT_FLOAT_EQ(back.scoped_sensitivity, 0.7f);
  back.scoped_sensitivity = 1.2f;
  back.write(p);
  back = eng::desktop::DesktopPrefs::read(p);
  EXPECT_FLOAT_EQ(back.look_sensitivity, 2.5f) << "the scoped one was written over the look one";
  EXPECT_FLOAT_EQ(back.scoped_sensitivity, 1.2f);
}

}  // namespace
