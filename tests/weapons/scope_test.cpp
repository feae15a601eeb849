// The sniper scope: the zoom 0.2 s of game time after a press, the zoom-out, a press during
// the wait, a zoom-out from elsewhere, a zoom started while paused.
#include <gtest/gtest.h>

#include <cmath>

#include "level/GameManager.h"
#include "platform/ui/Widgets.h"
#include "weapons/Sniper_Scope.h"
#include "weapons/WeaponScene.h"

using namespace weapons_test;

namespace {

// What the scope changes, as seen on the screen.
struct View {
  // Each flag tells whether the object is active in the hierarchy. The press itself moves the
  // switch control; the other three change with the zoom.
  bool overlay, weapon_camera, model, weapon_switch;
  float fov;
  bool operator==(const View&) const = default;
};
// Lets a failed comparison print the fields by name.
std::ostream& operator<<(std::ostream& o, const View& v) {
  return o << "{overlay " << v.overlay << ", weapon camera " << v.weapon_camera << ", model " << v.model << ", switch "
           << v.weapon_switch << ", fov " << v.fov << "}";
}
// The defaults are the settled states. Between a press and its zoom the view is normal(fov,
// false), and a zoom that arrives after a second press gives zoomed(fov, true).
View normal(float fov, bool weapon_switch = true) { return {false, true, true, weapon_switch, fov}; }
View zoomed(float fov, bool weapon_switch = false) { return {true, false, false, weapon_switch, fov}; }

// The view camera starts at 70 degrees, so a restored value cannot pass for a default.
json scope_scene(json scope_fields = json::object()) {
  // The component sits on Sniper and is given the child Model to hide, so hiding the model leaves
  // the component's own object active.
  json scope = {{"type", "Sniper_Scope"}, {"ScopeOverlay", "Hud/ScopeOverlay"}, {"WeaponCamera", "View/WeaponCamera"},
                {"mainCamera", "View"},   {"weaponSwitch", "Hud/Switch"},       {"sniper", "View/Sniper/Model"}};
  // The given fields are laid over the defaults, so a test passes only what it changes.
  scope.update(scope_fields);
  return json::array({object("View", {{{"type", "Camera"}, {"main", true}, {"field_of_view", 70}}},
                             {object("WeaponCamera", {{{"type", "Camera"}, {"depth", 1}}}),
                              object("Sniper", {scope}, {object("Model")})}),
                      object("Hud", {}, {with(object("ScopeOverlay"), "active", false), object("Switch")})});
}

struct Scope {
  WeaponScene s;
  Sniper_Scope* scope = nullptr;
  explicit Scope(float dt = 1.0f / 60.0f) : s(dt) {}
  [[nodiscard]] bool launch(json scene = scope_scene()) {
    if (!s.launch(scene)) return false;
    scope = s.get<Sniper_Scope>("View/Sniper");
    return scope != nullptr;
  }
  View view() {
    return {s.active("Hud/ScopeOverlay"), s.active("View/WeaponCamera"), s.active("View/Sniper/Model"),
            s.active("Hud/Switch"), s.get<eng::Camera>("View")->field_of_view};
  }
  bool scoped() { return field<bool>(*scope, "isScoped"); }
  // Rounded, not cut off: 0.05f is slightly more than 0.05, so the quotient falls just short of 4
  // and a plain cast would give 3. A frame time of 1/60 gives 12 frames.
  int wait_frames() { return static_cast<int>(std::lround(0.2 / s.dt())); }
};

TEST(ScopeZoom, ZoomsInExactlyTwoTenthsOfASecondOfGameTimeAfterThePress) {
  for (float dt : {1.0f / 60.0f, 0.05f, 0.1f, 1.0f / 30.0f}) {
    SCOPED_TRACE("frame time " + std::to_string(dt));
    Scope z(dt);
    ASSERT_TRUE(z.launch());
    z.scope->scopeButton();
    EXPECT_EQ(z.view(), normal(70, false));  // the switch control goes at once
    EXPECT_TRUE(z.scoped());
    // One frame short of the wait, to pin the zoom to a single frame.
    z.s.frames(z.wait_frames() - 1);
    EXPECT_EQ(z.view(), normal(70, false));
    z.s.frame();
    EXPECT_EQ(z.view(), zoomed(15));
    EXPECT_EQ(field<float>(*z.scope, "normalFOV"), 70);
  }
}

TEST(ScopeZoom, TheNextPressRestoresTheSavedFieldOfViewAtOnce) {
  Scope z;
  ASSERT_TRUE(z.launch());
  // The second round shows that a zoom-out leaves the scope ready to zoom and to save 70 again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    z.scope->scopeButton();
    z.s.frames(z.wait_frames());
    ASSERT_EQ(z.view(), zoomed(15));
    z.scope->scopeButton();
    EXPECT_EQ(z.view(), normal(70));
    EXPECT_FALSE(z.scoped());
    // Longer than the 12 frames of the wait, so a zoom still pending would show.
    z.s.frames(30);
    EXPECT_EQ(z.view(), normal(70));
  }
}

TEST(ScopeZoom, TheScenesZoomedFieldOfViewIsUsed) {
  Scope z;
  ASSERT_TRUE(z.launch(scope_scene({{"scopedFOV", 25}})));
  z.scope->scopeButton();
  z.s.frames(z.wait_frames());
  EXPECT_EQ(z.view(), zoomed(25));
}

TEST(ScopeZoom, APressDuringTheWaitZoomsOutAtOnceButTheZoomStillComes) {
  Scope z;
  ASSERT_TRUE(z.launch());
  z.scope->scopeButton();
  z.s.frames(5);
  z.scope->scopeButton();
  // No zoom has completed yet: the zoom-out restores the field of view the level began with.
  EXPECT_EQ(z.view(), normal(70));
  EXPECT_FALSE(z.scoped());
  // The remaining 7 of the 12 frames, counted from the first press: the second press neither
  // cancels nor restarts the wait.
  z.s.frames(z.wait_frames() - 5);
  EXPECT_EQ(z.view(), zoomed(15, true));  // zoomed, yet the flag says normal
  EXPECT_FALSE(z.scoped());

  // The next press starts a new zoom, which saves the zoomed field of view ...
  z.scope->scopeButton();
  // The flag was down, so this press counts as a zoom-in: the switch control goes, and the view
  // stays zoomed through the new wait.
  EXPECT_EQ(z.view(), zoomed(15, false));
  z.s.frames(z.wait_frames());
  EXPECT_EQ(field<float>(*z.scope, "normalFOV"), 15);
  // ... so the zoom-outs from then on keep it.
  z.scope->scopeButton();
  EXPECT_EQ(z.view(), normal(15));
}

TEST(ScopeZoom, AZoomOutFromElsewhereLeavesTheFlagSoThePressZoomsOutAgain) {
  Scope z;
  ASSERT_TRUE(z.launch());
  z.scope->scopeButton();
  z.s.frames(z.wait_frames());
  // Called directly, the zoom-out restores the view but brings back neither the switch control nor
  // the flag. The button does those two.
  z.scope->Scopeout();
  EXPECT_EQ(z.view(), normal(70, false));
  EXPECT_TRUE(z.scoped());
  z.scope->scopeButton();
  // With the flag still up, the press took the zoom-out path. Waiting past 12 frames shows that it
  // started no zoom.
  z.s.frames(z.wait_frames() + 5);
  EXPECT_EQ(z.view(), normal(70));
  EXPECT_FALSE(z.scoped());
}

// --- The real content ------------------------------------------------------------------

View content_view(WeaponScene& s) {
  return {s.active("Canvas/ScopeOverlay"), s.active("Player/MainCamera/WeaponCamera"),
          s.active("Player/MainCamera/Sniper/SniperModel"), s.active("Canvas/Gameplay/Switch"),
          s.get<eng::Camera>("Player/MainCamera")->field_of_view};
}

TEST(ScopeContent, TheScopeControlZoomsTheViewAndPressedAgainRestoresIt) {
  WeaponScene s;
  // Rifle code 5 puts the sniper in hand, and with it the Scope control that is pressed here.
  ASSERT_TRUE(s.launch_level(3, 5));
  auto* control = s.get<eng::Button>("Canvas/Gameplay/Scope");
  ASSERT_TRUE(control);
  EXPECT_EQ(content_view(s), normal(60));
  ASSERT_TRUE(control->press());
  s.frames(12);
  EXPECT_EQ(content_view(s), zoomed(15));
  ASSERT_TRUE(control->press());
  EXPECT_EQ(content_view(s), normal(60));
}

TEST(ScopeContent, AZoomStartedWhileThePauseHoldsTimeCompletesAfterResume) {
  WeaponScene s;
  ASSERT_TRUE(s.launch_level(1, 5));
  auto* gm = s.get<GameManager>("GameManager");
  auto* scope = s.get<Sniper_Scope>("Player/MainCamera/Sniper");
  ASSERT_TRUE(gm && scope);
  gm->butonarg("Pause");
  scope->scopeButton();
  // Ten times the usual wait. The press has already removed the switch control, but no game time
  // passes, so the zoom does not come.
  s.frames(120);
  EXPECT_EQ(content_view(s), normal(60, false));
  gm->butonarg("Resume");
  // The full 12 frames are still due after the resume: 11 are not enough and the next one zooms,
  // so the paused frames counted for nothing.
  s.frames(11);
  EXPECT_EQ(content_view(s), normal(60, false));
  s.frame();
  EXPECT_EQ(content_view(s), zoomed(15));
}

}  // namespace
