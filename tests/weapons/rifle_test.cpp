// The assault rifle: its start, the ammunition check, the reload, the model in hand's sound
// and flash, the firing flag and the two displays; and its two companions, the aim-ray
// drawing and the gun animation flag.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/ui/Widgets.h"
#include "weapons/Gun_Animation.h"
#include "weapons/Range.h"

using namespace weapons_test;
using Lines = std::vector<std::string>;

namespace {

// Builds the range's scene and hands the child of View called `name` to `edit`, by reference, so
// the change is in the data before launch. A name that matches no child changes nothing and
// reports nothing.
json range_where(const std::string& name, const std::function<void(json&)>& edit) {
  json scene = shooting_range();
  for (json& o : scene)
    if (o["name"] == "View")
      for (json& w : o["children"])
        if (w["name"] == name) edit(w);
  return scene;
}

TEST(RifleStart, RegistersAndResetsDamageCountersAndThePublishedCount) {
  Range r;
  // Inactive at launch, so that its start can be watched.
  ASSERT_TRUE(r.launch(range_where("Rifle", [](json& w) { w["active"] = false; })));
  // The stale values below must go in before the start runs. Written after it, they would stay,
  // since nothing would reset them again.
  ASSERT_FALSE(r.rifle->started());
  r.rifle->gunDamage = 99;
  field<int32_t>(*r.rifle, "headShotCount4") = 1;
  field<int32_t>(*r.rifle, "headShotCount1e") = 1;
  Raycast_Shooting::finalCount = 5;
  // The start becomes due once the object is active; the frame gives it the chance to run before
  // the checks.
  r.s.at("View/Rifle")->set_active(true);
  r.s.frame();
  EXPECT_EQ(Raycast_Shooting::instance.get(), r.rifle);
  EXPECT_EQ(r.rifle->gunDamage, 0);
  EXPECT_EQ(field<int32_t>(*r.rifle, "headShotCount4"), 0);
  EXPECT_EQ(field<int32_t>(*r.rifle, "headShotCount1e"), 0);
  EXPECT_EQ(Raycast_Shooting::finalCount, 0);
}

// A shot needs at least one bullet in the magazine and a reserve that is not negative. So 5 / 0
// fires, while 50 / -1 does not, full magazine or not.
TEST(RifleFire, TheMagazineAndReserveDecideWhetherAShotFollows) {
  struct Case {
    float current, total;
    bool fires;
  };
  for (Case c : {Case{50, 300, true},
                 {5, 0, true},
                 {1, 0, true},
                 {0, 300, false},
                 {-1, 300, false},
                 {50, -1, false},
                 {50, -30, false}}) {
    SCOPED_TRACE(std::to_string(c.current) + " / " + std::to_string(c.total));
    Range r;
    ASSERT_TRUE(r.launch());
    auto* anim = r.s.get<eng::Animator>("View/Rifle");
    r.rifle->currentBullets = c.current;
    r.rifle->totalBullets = c.total;
    // The rifle's start sets the damage to 0, so a damage that can be seen in the health has to be
    // written after launch.
    r.rifle->gunDamage = 7;
    // A marker: a shot at a body sets the count back to 0, and a call that fires nothing leaves
    // the 5.
    Raycast_Shooting::finalCount = 5;
    const int32_t health = health_of("1");
    EXPECT_EQ(r.shoot(Gun::Rifle, "Target", "Body"), c.fires ? Lines{"sound: rifle1_fire"} : Lines{});
    EXPECT_TRUE(anim->get_bool("rifleFiring"));  // set by every call, shot or not
    EXPECT_EQ(health_of("1"), c.fires ? health - 7 : health);
    EXPECT_EQ(r.rifle->currentBullets, c.fires ? c.current - 1 : c.current);
    EXPECT_EQ(r.rifle->totalBullets, c.total);
    EXPECT_EQ(Raycast_Shooting::finalCount, c.fires ? 0 : 5);
    r.rifle->PointerUp();
    EXPECT_FALSE(anim->get_bool("rifleFiring"));
  }
}

// A reload sets the magazine to 50 and takes 50 from the reserve, whatever was left in either: 10
// / 300 becomes 50 / 250, and the 10 are lost. A reserve of 20 ends at -30, which then blocks
// firing in spite of the full magazine. With a reserve of 0, magazines of 0 and 7 stay as they
// are, but -5 is still refilled and the reserve goes to -50. The sound plays in each of these
// cases.
TEST(RifleReload, AlwaysTakesAFullMagazineFromTheReserveAndPlaysItsSound) {
  struct Case {
    float current, total, after_current, after_total;
    bool then_fires;
    std::string magazine, reserve;  // the displays after the reload and one fire
  };
  for (const Case& c : {Case{10, 300, 50, 250, true, "49", "250"},
                        {50, 300, 50, 250, true, "49", "250"},
                        {0, 0, 0, 0, false, "0", "0"},
                        {10, 20, 50, -30, false, "50", "-30"},
                        {-5, 0, 50, -50, false, "50", "-50"},
                        {0, 50, 50, 0, true, "49", "0"},
                        {7, 0, 7, 0, true, "6", "0"}}) {
    SCOPED_TRACE(std::to_string(c.current) + " / " + std::to_string(c.total));
    Range r;
    ASSERT_TRUE(r.launch());
    r.rifle->currentBullets = c.current;
    r.rifle->totalBullets = c.total;
    r.s.take();
    r.rifle->Reload();
    EXPECT_EQ(r.s.take(), Lines{"sound: reload"});
    EXPECT_EQ(r.rifle->currentBullets, c.after_current);
    EXPECT_EQ(r.rifle->totalBullets, c.after_total);
    EXPECT_EQ(r.shoot(Gun::Rifle, "Target", "Body"), c.then_fires ? Lines{"sound: rifle1_fire"} : Lines{});
    // The texts follow the counts on a frame, so they show the shot as well as the reload: 49, not
    // 50.
    r.s.frame();
    EXPECT_EQ(r.s.get<eng::Text>("Hud/RifleMagazine")->text, c.magazine);
    EXPECT_EQ(r.s.get<eng::Text>("Hud/RifleReserve")->text, c.reserve);
  }
}

// The 350 shots are the 50 in the magazine and the 300 in reserve, which six reloads of 50 use up.
TEST(RifleAmmunition, TheDefaultsGive350ShotsWithReloadsOnlyWhenEmpty) {
  Range r;
  ASSERT_TRUE(r.launch());
  // Nearly straight up, away from the target, the civilian and the crate.
  r.s.at("View")->look_at({0, 100, 0.01f});  // into the empty sky
  int shots = 0, reloads = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    const float before = r.rifle->currentBullets;
    r.rifle->FiringMethod();
    // A lower count is the sign that the call fired. Otherwise the magazine is empty and the loop
    // reloads.
    if (r.rifle->currentBullets < before) {
      ++shots;
      continue;
    }
    const float reserve = r.rifle->totalBullets;
    r.rifle->Reload();
    // A reload that leaves the reserve alone means both are empty. The loop gets here on pass 357
    // (350 shots, 6 reloads and this one), well inside the guard of 1000.
    if (r.rifle->totalBullets == reserve) break;
    ++reloads;
  }
  EXPECT_EQ(shots, 350);
  EXPECT_EQ(reloads, 6);
  EXPECT_EQ(r.rifle->currentBullets, 0);
  EXPECT_EQ(r.rifle->totalBullets, 0);
}

// Sound and flash choose differently: with 0110 the shot sounds as rifle2 only, but models 2 and 3
// both flash. With 0000 there is neither, and the bullet still does its damage.
TEST(RifleModels, TheFirstActiveModelSoundsAndEveryActiveModelFlashes) {
  struct Case {
    std::string active;  // models 1 to 4
    std::string sound;   // "" for a silent shot
  };
  for (const Case& c : {Case{"1000", "rifle1_fire"},
                        {"0110", "rifle2_fire"},
                        {"0001", "rifle4_fire"},
                        {"1111", "rifle1_fire"},
                        {"0000", ""}}) {
    SCOPED_TRACE(c.active);
    Range r;
    ASSERT_TRUE(r.launch());
    for (int m = 0; m < 4; ++m) r.s.at("View/Rifle/Model" + std::to_string(m + 1))->set_active(c.active[m] == '1');
    r.rifle->gunDamage = 7;
    r.s.at("Target")->set_tag("Body");
    r.aim("Target");
    const int32_t health = health_of("1");
    r.s.take();
    r.rifle->PointerDown();
    EXPECT_EQ(r.s.take(), Lines{});  // the press fires nothing
    EXPECT_EQ(r.rifle->currentBullets, 50);
    r.rifle->FiringMethod();
    r.rifle->PointerUp();
    EXPECT_EQ(r.s.take(), c.sound.empty() ? Lines{} : Lines{"sound: " + c.sound});
    EXPECT_EQ(health_of("1"), health - 7);  // silent or not, the shot resolves
    // The range is new for each case, so plays() counts just this press, shot and release.
    for (int m = 0; m < 4; ++m)
      EXPECT_EQ(r.s.get<eng::ParticleEffect>("View/Rifle/Model" + std::to_string(m + 1) + "/Flash")->plays(),
                c.active[m] == '1' ? 1u : 0u)
          << "model " << m + 1;
  }
}

TEST(WeaponDisplays, ShowTheMagazineAndReserveOnlyWhenBothTextsAreSet) {
  for (Gun g : {Gun::Rifle, Gun::Sniper}) {
    SCOPED_TRACE(name_of(g));
    const std::string prefix = g == Gun::Rifle ? "Hud/Rifle" : "Hud/Sniper";
    Range r;
    ASSERT_TRUE(r.launch());
    r.s.frame();
    // The sniper's 1000 is what Range::launch loads; its reserve of 5 is the component's own
    // value, as the scene sets none.
    EXPECT_EQ(r.s.get<eng::Text>(prefix + "Magazine")->text, g == Gun::Rifle ? "50" : "1000");
    EXPECT_EQ(r.s.get<eng::Text>(prefix + "Reserve")->text, g == Gun::Rifle ? "300" : "5");

    // Only the reserve's reference is cleared below. If the two texts were written independently,
    // the next frame would put the count back over this marker.
    r.s.get<eng::Text>(prefix + "Magazine")->text = "untouched";
    if (g == Gun::Rifle) r.rifle->totalBulletCount = {};
    else r.sniper->totalBulletCount = {};
    r.s.frame();
    EXPECT_EQ(r.s.get<eng::Text>(prefix + "Magazine")->text, "untouched");
  }
}

// Keeps the rays drawn while it is installed and ignores lines and spheres, so a test can check
// origin, direction and colour as values.
struct RayRecorder : eng::DebugDraw {
  struct Ray {
    eng::Vec3 from, dir;
    eng::DebugColor color;
  };
  std::vector<Ray> rays;
  void ray(eng::Vec3 from, eng::Vec3 dir, eng::DebugColor c) override { rays.push_back({from, dir, c}); }
  void line(eng::Vec3, eng::Vec3, eng::DebugColor) override {}
  void sphere(eng::Vec3, float, eng::DebugColor) override {}
};

TEST(RayViewer, DrawsTheAimRayInGreenWithItsOwnLength) {
  Range r;
  // The length of 30 differs from the rifle's 50, so a drawing that took the rifle's range would
  // fail below.
  ASSERT_TRUE(r.launch(range_where("Rifle", [](json& w) {
    w["components"].push_back({{"type", "Ray_Viewer"}, {"weaponRange", 30}});
  })));
  r.aim("Target");
  RayRecorder view;
  eng::set_debug_draw(&view);
  r.s.frame();
  // The engine holds a plain pointer to a local. It is taken back before the assertions, because a
  // failed ASSERT returns at once and would leave the pointer dangling.
  eng::set_debug_draw(nullptr);
  ASSERT_EQ(view.rays.size(), 1u);
  const eng::Camera* cam = r.s.get<eng::Camera>("View");
  const RayRecorder::Ray& ray = view.rays[0];
  EXPECT_NEAR(eng::distance(ray.from, cam->viewport_center()), 0, 1e-5);
  // The length travels in the direction vector: it is forward times 30, not a unit vector.
  EXPECT_NEAR(eng::distance(ray.dir, cam->forward() * 30), 0, 1e-4);
  EXPECT_EQ(ray.color.r, 0);
  EXPECT_EQ(ray.color.g, 1);
  EXPECT_EQ(ray.color.b, 0);
  EXPECT_EQ(r.rifle->weaponRange, 50);  // the drawing's length is its own
}

TEST(GunAnimation, LogsAndRaisesTheFlagWhichNothingLowers) {
  WeaponScene s;
  // Written before launch, since the scene names this controller. Neither of its transitions reads
  // gunAnimation, so the flag changes no state here.
  s.write("animators/rifle.json", rifle_controller());
  ASSERT_TRUE(s.launch(json::array(
      {object("Gun", {{{"type", "Animator"}, {"controller", "animators/rifle.json"}}, {{"type", "Gun_Animation"}}})})));
  s.take();
  s.get<Gun_Animation>("Gun")->PlayAnimation();
  EXPECT_EQ(s.take(), Lines{"log: shooting animation"});
  // Time for anything that might lower the flag to do so.
  s.frames(30);
  EXPECT_TRUE(s.get<eng::Animator>("Gun")->get_bool("gunAnimation"));
}

}  // namespace
