// What the window makes of a frame's feedback, in the game's own levels: the hit markers (body
// and head apart, none for a civilian), the kill's confirmation, the sounds and rumbles of each,
// the damage flash on the edges towards the source, an enemy's shot heard from its side and
// fainter with distance, the low-health rim and the reload cue of an empty magazine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Exports.h"
#include "level/FPS_Health.h"
#include "level/Health_Civilian.h"
#include "platform/automation/Runner.h"
#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/frontend/view/HudFeedback.h"
#include "support/LiveScene.h"
#include "weapons/Raycast_Shooting.h"

namespace {

using eng::FeedbackEvent;
using eng::desktop::HudEffects;
using eng::desktop::HudFeedback;

class Level {
 public:
  explicit Level(int level = 1) : feel(game::exports().look.hud, game::exports().look.scene.civilian_tag) {
    EXPECT_TRUE(scene.launch_level(level, 1));
    scene.frames(2);
    update();
  }
  eng::Engine& e() { return scene.engine(); }
  void update(float dt = 1.0f / 60) { feel.update(e(), eng::desktop::layout_ui(e(), 1920, 1080), dt); }
  // One frame, its feedback taken.
  void frame() {
    scene.frame();
    update();
  }
  // The rifle fired at the nearest collider with `tag`, and the frame after it.
  void shoot(const std::string& tag) {
    std::string err;
    ASSERT_TRUE(game::exports().commands.aim(e(), tag, err)) << err;
    ASSERT_TRUE(game::exports().commands.fire(e(), err)) << err;
    frame();
  }
  // An event reported between frames, as a key press reports one: it belongs to the next frame.
  void report(const FeedbackEvent& ev) {
    e().feedback()->push(ev);
    frame();
  }
  std::vector<std::string> clips() {
    std::vector<std::string> out;
    for (const auto& s : feel.take_sounds()) out.push_back(s.clip);
    return out;
  }
  const HudEffects& fx() const { return feel.effects(); }

  testing_support::LiveScene scene;
  HudFeedback feel;
};

using Clips = std::vector<std::string>;

TEST(HudFeedback, BodyAndHeadHitsMarkApartAndTheKillIsConfirmed) {
  Level l;
  l.shoot("Body");  // slot 1 has 10 health, the free rifle deals 8
  EXPECT_EQ(l.fx().hit, 1);
  EXPECT_FALSE(l.fx().head);
  EXPECT_EQ(l.fx().kill, 0);
  EXPECT_EQ(l.clips(), Clips{eng::desktop::kBodyHitClip});
  const auto rumbles = l.feel.take_rumbles();
  ASSERT_EQ(rumbles.size(), 2u) << "the shot, then the hit";
  EXPECT_EQ(rumbles[1].ms, HudFeedback::kHitRumble.ms);

  l.shoot("Head");  // 20 on what is left of 10: the same enemy dies
  EXPECT_EQ(l.fx().hit, 1);
  EXPECT_TRUE(l.fx().head);
  EXPECT_EQ(l.fx().kill, 1);
  EXPECT_TRUE(l.fx().head_kill);
  EXPECT_EQ(l.clips(), Clips{eng::desktop::kKillClip}) << "the head hit's own sound is the game's";

  // Both fade with the frames, the marker first.
  for (int i = 0; i < 30; ++i) l.update();
  EXPECT_EQ(l.fx().hit, 0);
  EXPECT_GT(l.fx().kill, 0);
  for (int i = 0; i < 60; ++i) l.update();
  EXPECT_EQ(l.fx().kill, 0);
  EXPECT_EQ(l.clips(), Clips{}) << "a frame's events are taken once";
}

TEST(HudFeedback, ACivilianStruckIsNoHitToMark) {
  Level l(3);  // the first level with civilians
  l.shoot("Civilian");
  ASSERT_LT(l.e().find_first<Health_Civilian>()->currentHealth, 10) << "the shot missed";
  EXPECT_EQ(l.fx().hit, 0);
  EXPECT_EQ(l.fx().kill, 0);
  EXPECT_EQ(l.clips(), Clips{});
}

TEST(HudFeedback, TheDamageFlashesOnTheEdgesTowardsTheSource) {
  struct Case {
    const char* what;
    eng::Vec3 towards;  // with the view along +z
    float left, right, top, bottom;
  };
  const Case cases[] = {
      {"from the right", {1, 0, 0}, 0, 1, 0, 0},
      {"from the left", {-1, 0, 0}, 1, 0, 0, 0},
      {"from ahead", {0, 0, 1}, 0, 0, 1, 0},
      {"from behind", {0, 0, -1}, 0, 0, 0, 1},
      {"ahead and to the left", {-1, 0, 1}, 0.707f, 0, 0.707f, 0},
      {"from nowhere known", {0, 0, 0}, 0.6f, 0.6f, 0.6f, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level l;
    eng::automation::look(l.e(), 0, 0);
    l.report({FeedbackEvent::Kind::Hurt, false, {}, c.towards, {}, 5});
    const float* edge = l.fx().edge;
    EXPECT_NEAR(edge[HudEffects::kLeft], c.left, 0.02f);
    EXPECT_NEAR(edge[HudEffects::kRight], c.right, 0.02f);
    EXPECT_NEAR(edge[HudEffects::kTop], c.top, 0.02f);
    EXPECT_NEAR(edge[HudEffects::kBottom], c.bottom, 0.02f);
    EXPECT_EQ(l.clips(), Clips{eng::desktop::kHurtClip});
    for (int i = 0; i < 40; ++i) l.update();
    EXPECT_EQ(*std::max_element(edge, edge + 4), 0) << "a short flash";
  }
}

TEST(HudFeedback, AnEnemyShotIsHeardFromItsSideAndFainterFarOff) {
  struct Case {
    eng::Vec3 offset;  // from the eye, with the view along +z
    float volume, pan_sign;
  };
  const Case cases[] = {{{0, 0, 3}, 1, 0},
                        {{0, 0, 24}, 0.25f, 0},
                        {{12, 0, 0}, 0.5f, 1},
                        {{-12, 0, 0}, 0.5f, -1},
                        {{0, 0, 500}, HudFeedback::kQuietest, 0}};
  for (const Case& c : cases) {
    Level l;
    eng::automation::look(l.e(), 0, 0);
    const eng::Vec3 eye = eng::Camera::main_camera(l.e())->object().position();
    l.report({FeedbackEvent::Kind::Shot, false, eye + c.offset, {0, 0, -1}, {}, 0});
    const auto sounds = l.feel.take_sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].clip, eng::desktop::kEnemyShotClip);
    EXPECT_NEAR(sounds[0].volume, c.volume, 1e-3) << c.offset.x << " " << c.offset.z;
    if (c.pan_sign == 0) {
      EXPECT_NEAR(sounds[0].pan, 0, 1e-3);
    } else {
      EXPECT_GT(sounds[0].pan * c.pan_sign, 0.5f);
    }
    EXPECT_TRUE(l.feel.take_rumbles().empty()) << "only the player's own shots rumble";
  }
}

TEST(HudFeedback, LowHealthTurnsTheRimRedBelowAQuarter) {
  Level l;
  auto* health = l.e().find_first<FPS_Health>();
  ASSERT_NE(health, nullptr);
  auto rim_at = [&](float h) {
    health->playerHealth = h;
    l.update();
    return l.fx().low_health;
  };
  EXPECT_EQ(rim_at(100), 0);
  EXPECT_EQ(rim_at(25), 0);
  const float at_20 = rim_at(20), at_5 = rim_at(5);
  EXPECT_GT(at_20, 0.3f);
  EXPECT_GT(at_5, at_20) << "stronger the nearer the end";
}

TEST(HudFeedback, AnEmptyMagazineCuesTheReloadThatHelps) {
  struct Case {
    float loaded, left;
    const char* cue;
    bool pulses_reload;
  };
  const Case cases[] = {{50, 300, "", false},
                        {0, 300, "RELOAD", true},
                        {0, 0, "NO AMMO", false},
                        {12, -50, "NO AMMO", false}};  // a reserve below 0 blocks the rifle
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cue);
    Level l;
    auto* rifle = l.e().find_first<Raycast_Shooting>();
    rifle->currentBullets = c.loaded;
    rifle->totalBullets = c.left;
    l.update();
    EXPECT_EQ(l.fx().cue, c.cue);
    const eng::Object* reload = l.fx().reload_control;
    EXPECT_EQ(reload != nullptr, c.pulses_reload);
    if (reload) {
      EXPECT_EQ(reload->name(), "Reload");
    }
  }
}

}  // namespace
