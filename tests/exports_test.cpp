// The game's export table against the committed assets: every name its look keys on is one the
// scenes, templates and animators really use, and every surface they name has a style. A name
// changed on one side only would leave the front ends drawing a figure standing, a picture
// plain or a floor flat, with nothing failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "Exports.h"
#include "Game.h"
#include "platform/automation/Runner.h"
#include "platform/data/Fields.h"
#include "support/LiveScene.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What the committed assets name, by kind.
struct AssetNames {
  std::set<std::string> objects, tags, sprites, surfaces, states, themes;
};

void collect(const json& j, AssetNames& n) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (key == "name") n.objects.insert(s);
        if (key == "tag") n.tags.insert(s);
        if (key == "sprite") n.sprites.insert(s);
        if (key == "surface") n.surfaces.insert(s);
        if (key == "theme") n.themes.insert(s);
      }
      // A Scenery's finishes: "#rrggbb surface".
      if (key == "finishes" && value.is_array())
        for (const json& f : value) {
          const std::string& s = f.get_ref<const std::string&>();
          if (s.find(' ') != std::string::npos) n.surfaces.insert(s.substr(s.find(' ') + 1));
        }
      // The main menu's sound pictures, which it swaps into its sound button.
      if (key == "Sound" && value.is_array())
        for (const json& s : value) n.sprites.insert(s.get<std::string>());
      if (key == "states" && value.is_array())
        for (const json& s : value) n.states.insert(s.at("name").get<std::string>());
      collect(value, n);
    }
  } else if (j.is_array()) {
    for (const json& v : j) collect(v, n);
  }
}

AssetNames asset_names() {
  AssetNames n;
  for (const auto& f : fs::recursive_directory_iterator(game::default_assets_dir()))
    if (f.path().extension() == ".json") collect(json::parse(std::ifstream(f.path())), n);
  return n;
}

TEST(GameExports, TheLookKeysOnNamesTheAssetsUse) {
  const AssetNames n = asset_names();
  const eng::GameLook& look = game::exports().look;
  for (const auto& [state, pose] : look.scene.poses) EXPECT_TRUE(n.states.count(state)) << "animator state " << state;
  EXPECT_TRUE(n.states.count(look.scene.firing_state)) << look.scene.firing_state;
  for (const auto& [sprite, icon] : look.scene.icons) EXPECT_TRUE(n.sprites.count(sprite)) << "sprite " << sprite;
  for (const auto& [surface, style] : look.scene.surfaces) EXPECT_TRUE(n.surfaces.count(surface)) << surface;
  for (const auto& [theme, atmosphere] : look.scene.themes) EXPECT_TRUE(n.themes.count(theme)) << "theme " << theme;
  for (const std::string& tag : {look.scene.civilian_tag, look.scene.bullet_tag})
    EXPECT_TRUE(n.tags.count(tag)) << "tag " << tag;
  for (const eng::GunModel& g : look.scene.guns) {
    const bool found = std::any_of(n.objects.begin(), n.objects.end(), [&](const std::string& o) {
      return g.numbered ? o.size() > g.name.size() && o.compare(0, g.name.size(), g.name) == 0 : o == g.name;
    });
    EXPECT_TRUE(found) << "gun " << g.name;
  }
  const eng::ControlNames& c = look.controls;
  for (const auto* names : {&c.fire, &c.reload, &c.switch_weapon, &c.scope})
    for (const std::string& name : *names) EXPECT_TRUE(n.objects.count(name)) << "control " << name;
  for (const std::string& word : {c.pause, c.resume}) EXPECT_TRUE(n.objects.count(word)) << "button " << word;
  for (const auto* panels : {&look.overlays.settings_hosts, &look.overlays.level_ends})
    for (const std::string& panel : *panels) EXPECT_TRUE(n.objects.count(panel)) << panel;
  for (const eng::LoadingWait& w : look.overlays.loading) EXPECT_TRUE(n.objects.count(w.panel)) << w.panel;
}

TEST(GameExports, EverySurfaceTheAssetsNameHasAStyle) {
  const AssetNames n = asset_names();
  ASSERT_FALSE(n.surfaces.empty());
  for (const std::string& s : n.surfaces) EXPECT_TRUE(game::exports().look.scene.surfaces.count(s)) << s;
  // And every place a level is set in has its light and sky.
  ASSERT_FALSE(n.themes.empty());
  for (const std::string& t : n.themes) EXPECT_TRUE(game::exports().look.scene.theme(t)) << "theme " << t;
}

// What the HUD reads of the game by name is there to read in a level: every field, every path,
// every control and every enemy collider tag.
TEST(GameExports, TheHudsNamesAreTheLevelsOwn) {
  const eng::HudLook& hud = game::exports().look.hud;
  const AssetNames n = asset_names();
  testing_support::LiveScene scene;
  ASSERT_TRUE(scene.launch_level(1, 1));
  eng::Engine& e = scene.engine();
  EXPECT_EQ(e.scene_name(), hud.level_scene);
  std::vector<std::string> fields = {hud.level, hud.health, hud.full_health, hud.paid_reward};
  for (const eng::HudWeapon& w : hud.weapons) {
    fields.push_back(w.magazine);
    fields.push_back(w.reserve);
    for (const std::string& control : {w.fire_control, w.reload_control})
      EXPECT_TRUE(n.objects.count(control)) << "control " << control;
  }
  for (const std::string& f : fields) {
    std::string value, err;
    EXPECT_TRUE(eng::field_value(e, f, value, err)) << f << ": " << err;
    double number = 0;
    EXPECT_TRUE(eng::NumberRead(f).read(e, number)) << f << " is no number the HUD can read";
  }
  for (const std::string& path : {hud.complete_panel, hud.shown_reward}) EXPECT_TRUE(e.find_path(path)) << path;
  for (const std::string& tag : hud.enemy_tags) EXPECT_TRUE(n.tags.count(tag)) << "tag " << tag;
  EXPECT_FALSE(hud.first_hint.empty());
  EXPECT_FALSE(hud.game_won.empty());
}

}  // namespace
