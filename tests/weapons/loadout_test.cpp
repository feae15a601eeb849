// The weapon loadout: the model and damage for the rifle code chosen in the menu, the weapon
// set shown at start and the switch between the sets; and the start order it relies on.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/fx/ParticleEffect.h"
#include "support/Harness.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/Rifle_Switch.h"
#include "weapons/SniperShooting.h"
#include "weapons/WeaponScene.h"

using namespace weapons_test;

namespace {

const std::vector<std::string> kRifleSet = {"Player/RifleSet", "Hud/Fire", "Hud/RifleAmmo", "Hud/Reload"};
const std::vector<std::string> kSniperSet = {"Player/SniperSet", "Hud/Scope", "Hud/Fire2", "Hud/SniperAmmo",
                                             "Hud/Reload2"};

// The loadout object comes first in the scene, ahead of the firing components it writes to:
// only the execution order can make those start first.
json loadout_scene() {
  json rs = {{"type", "Rifle_Switch"}, {"weapon5", "Player/SniperSet/SniperModel"}};
  json models = json::array();
  for (int m = 1; m <= 4; ++m) {
    rs["weapon" + std::to_string(m)] = "Player/RifleSet/Model" + std::to_string(m);
    models.push_back(with(object("Model" + std::to_string(m)), "active", m % 2 == 0));  // mixed: 0101
  }
  json sw = {{"type", "Switch_Weapon"},       {"weapon1", "Player/RifleSet"},   {"weapon2", "Player/SniperSet"},
             {"scopeButton", "Hud/Scope"},    {"shootButton1", "Hud/Fire"},     {"shootButton2", "Hud/Fire2"},
             {"interface1", "Hud/RifleAmmo"}, {"interface2", "Hud/SniperAmmo"}, {"reload1", "Hud/Reload"},
             {"reload2", "Hud/Reload2"}};
  json hud = json::array();
  for (const char* n : {"Scope", "Fire", "Fire2", "RifleAmmo", "SniperAmmo", "Reload", "Reload2"})
    hud.push_back(object(n));
  return json::array({object("Loadout", {rs, sw}),
                      object("Player", {{{"type", "Camera"}, {"main", true}}},
                             {object("RifleSet", {{{"type", "Raycast_Shooting"}, {"gunDamage", 99}}}, models),
                              object("SniperSet", {{{"type", "SniperShooting"}, {"gunDamage", 7}}},
                                     {with(object("SniperModel"), "active", false)})}),
                      object("Hud", {}, hud)});
}

struct Loadout {
  WeaponScene s;
  [[nodiscard]] bool launch(int rifle_code) {
    return s.launch_with(loadout_scene(), [rifle_code] { MainMenu::rifle_code = rifle_code; });
  }
  std::string models() {
    std::string m;
    for (int i = 1; i <= 4; ++i) m += s.at("Player/RifleSet/Model" + std::to_string(i))->active_self() ? '1' : '0';
    return m + (s.at("Player/SniperSet/SniperModel")->active_self() ? '1' : '0');
  }
  // "rifle" or "sniper" when exactly that set is shown, else what is shown.
  std::string set() {
    std::string shown;
    bool rifle = true, sniper = true;
    for (const std::string& p : kRifleSet) {
      rifle &= s.at(p)->active_self();
      sniper &= !s.at(p)->active_self();
    }
    for (const std::string& p : kSniperSet) {
      rifle &= !s.at(p)->active_self();
      sniper &= s.at(p)->active_self();
    }
    return rifle ? "rifle" : sniper ? "sniper" : "mixed";
  }
};

TEST(LoadoutStart, TheRifleCodePicksTheModelTheDamageAndTheSet) {
  struct Case {
    int code;
    std::string models;  // weapon1 to weapon5 active; the scene has 01010
    int32_t rifle_damage, sniper_damage;
    std::string set;
  };
  for (const Case& c : {Case{0, "01010", 0, 7, "sniper"},
                        {1, "10000", 8, 7, "rifle"},
                        {2, "01000", 10, 7, "rifle"},
                        {3, "00100", 12, 7, "rifle"},
                        {4, "00010", 13, 7, "rifle"},
                        {5, "00001", 0, 15, "sniper"},
                        {6, "01010", 0, 7, "sniper"},
                        {-1, "01010", 0, 7, "sniper"}}) {
    SCOPED_TRACE("rifle code " + std::to_string(c.code));
    Loadout l;
    ASSERT_TRUE(l.launch(c.code));
    EXPECT_EQ(l.models(), c.models);
    // Written after the firing components' starts: the rifle's start resets its damage to 0
    // and both register the instance the loadout writes through.
    EXPECT_EQ(l.s.get<Raycast_Shooting>("Player/RifleSet")->gunDamage, c.rifle_damage);
    EXPECT_EQ(l.s.get<SniperShooting>("Player/SniperSet")->gunDamage, c.sniper_damage);
    EXPECT_EQ(l.set(), c.set);
    EXPECT_EQ(Rifle_Switch::instance.get(), l.s.get<Rifle_Switch>("Loadout"));
    EXPECT_EQ(l.s.get<Rifle_Switch>("Loadout")->num, c.code);
    EXPECT_EQ(Switch_Weapon::num, c.code);
  }
}

TEST(LoadoutSwitch, EachSwitchShowsTheSetTheFlagNamesAndFlipsIt) {
  struct Case {
    int code;
    std::vector<std::string> sets;  // at start, then after each switch
  };
  // A level that starts with the sniper set shows it once more at the first switch.
  for (const Case& c : {Case{1, {"rifle", "sniper", "rifle", "sniper"}},
                        {4, {"rifle", "sniper", "rifle"}},
                        {5, {"sniper", "sniper", "rifle", "sniper"}},
                        {0, {"sniper", "sniper", "rifle"}}}) {
    SCOPED_TRACE("rifle code " + std::to_string(c.code));
    Loadout l;
    ASSERT_TRUE(l.launch(c.code));
    auto* sw = l.s.get<Switch_Weapon>("Loadout");
    std::vector<std::string> seen{l.set()};
    for (size_t i = 1; i < c.sets.size(); ++i) {
      sw->SwitchWeapon();
      seen.push_back(l.set());
    }
    EXPECT_EQ(seen, c.sets);
  }
}

// --- The real content ------------------------------------------------------------------

TEST(LoadoutContent, TheGameplaySceneHandsOverTheChosenWeapon) {
  struct Case {
    int code;
    std::string models;  // Rifle1 to Rifle4, then the sniper model
    int32_t rifle_damage, sniper_damage;
    bool rifle_in_hand;
  };
  // The sniper carries a scene value of 15 whatever was chosen; the loadout writes 15 too.
  for (const Case& c : {Case{0, "10001", 0, 15, false},
                        {1, "10001", 8, 15, true},
                        {2, "01001", 10, 15, true},
                        {3, "00101", 12, 15, true},
                        {4, "00011", 13, 15, true},
                        {5, "00001", 0, 15, false}}) {
    SCOPED_TRACE("rifle code " + std::to_string(c.code));
    WeaponScene s;
    ASSERT_TRUE(s.launch_level(6, c.code));
    std::string models;
    for (int m = 1; m <= 4; ++m)
      models += s.at("Player/MainCamera/Rifle/Rifle" + std::to_string(m))->active_self() ? '1' : '0';
    models += s.at("Player/MainCamera/Sniper/SniperModel")->active_self() ? '1' : '0';
    EXPECT_EQ(models, c.models);
    EXPECT_EQ(s.get<Raycast_Shooting>("Player/MainCamera/Rifle")->gunDamage, c.rifle_damage);
    EXPECT_EQ(s.get<SniperShooting>("Player/MainCamera/Sniper")->gunDamage, c.sniper_damage);
    for (const char* p :
         {"Player/MainCamera/Rifle", "Canvas/Gameplay/Fire", "Canvas/Gameplay/RifleAmmo", "Canvas/Gameplay/Reload"})
      EXPECT_EQ(s.active(p), c.rifle_in_hand) << p;
    for (const char* p : {"Player/MainCamera/Sniper", "Canvas/Gameplay/Scope", "Canvas/Gameplay/Fire2",
                          "Canvas/Gameplay/SniperAmmo", "Canvas/Gameplay/Reload2"})
      EXPECT_EQ(s.active(p), !c.rifle_in_hand) << p;
  }
}

TEST(LoadoutContent, TheFireCommandAndTheSwitchControlFollowTheWeaponInHand) {
  testing_support::TempDir data;
  auto r = testing_support::run_script(
      "set MainMenu.currentlevel 1\nset MainMenu.rifle_code 2\nload Gameplay\nframes 1\n"
      "aim Body\nfire\ncall Switch_Weapon.SwitchWeapon\nframes 1\n"
      "aim Body1\nfire\nprint Raycast_Shooting.currentBullets\nprint SniperShooting.currentBullets\n"
      "print Health_AI.currentHealth\nprint Health_AI1.currentHealth\n",
      data.path(), {}, [](eng::Engine& e) {
        // The rifle's tap is press, fire and release: one flash, and the firing flag down again.
        auto* flash = e.find_path("Player/MainCamera/Rifle/Rifle2/Flash")->get<eng::ParticleEffect>();
        auto* anim = e.find_path("Player/MainCamera/Rifle")->get<eng::Animator>();
        ASSERT_TRUE(flash && anim);
        EXPECT_EQ(flash->plays(), 1u);
        EXPECT_FALSE(anim->get_bool("rifleFiring"));
      });
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = r.lines();
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  EXPECT_EQ(r.count("sound: rifle2_fire"), 1) << r.out;
  EXPECT_EQ(r.count("sound: sniper_fire"), 1);
  EXPECT_LT(at("sound: rifle2_fire"), at("sound: sniper_fire"));
  EXPECT_TRUE(r.has("Raycast_Shooting.currentBullets = 49"));
  EXPECT_TRUE(r.has("SniperShooting.currentBullets = 0"));
  EXPECT_TRUE(r.has("Health_AI.currentHealth = 0"));    // 10 - 10 from rifle code 2
  EXPECT_TRUE(r.has("Health_AI1.currentHealth = -5"));  // the sniper's own scene value, 15
}

}  // namespace
