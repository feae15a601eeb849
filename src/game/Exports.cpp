#include "Exports.h"

#include "level/EnemySlots.h"
#include "level/LevelPlaces.h"
#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/core/Statics.h"
#include "platform/physics/Physics.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/ReloadSteps.h"
#include "weapons/SniperShooting.h"
#include "weapons/Sniper_Scope.h"

namespace game {
namespace {

// The light, sky and haze of each place the levels are set in (level/LevelThemes.h names them):
// the time of day is part of the place.
std::map<std::string, eng::Atmosphere> atmospheres() {
  std::map<std::string, eng::Atmosphere> t;
  // Noon over the desert: a high white sun, a pale dusty horizon.
  t["desert"] = {.sun_height = 58,
                 .sun_turn = 140,
                 .sun = "#fff2d6",
                 .sky = "#8a96a8",
                 .ground = "#6a5438",
                 .horizon = "#e6d3b3",
                 .zenith = "#3f7ccc",
                 .below = "#c9a66b",
                 .haze = 0.0028f};
  // Morning in the hills: a low warm sun, cool green shade.
  t["village"] = {.sun_height = 26,
                  .sun_turn = 115,
                  .sun = "#ffe0b0",
                  .sky = "#6f86a8",
                  .ground = "#3e4a2c",
                  .horizon = "#cfdfe6",
                  .zenith = "#4a86d0",
                  .below = "#6f8f45",
                  .haze = 0.0032f};
  // A clear afternoon in the city.
  t["city"] = {.sun_height = 42,
               .sun_turn = 125,
               .sun = "#fff0d8",
               .sky = "#6c7f9e",
               .ground = "#3e3e40",
               .horizon = "#c2d2e2",
               .zenith = "#2e6cc4",
               .below = "#4e5054",
               .haze = 0.0027f};
  // The old town at dusk: an orange sun on the roofs, a violet sky.
  t["dusk"] = {.sun_height = 11,
               .sun_turn = 100,
               .sun = "#ffb070",
               .sky = "#7a6a94",
               .ground = "#4a3632",
               .horizon = "#f2a877",
               .zenith = "#34427e",
               .below = "#55504c",
               .haze = 0.0036f};
  // A bright harbour: sea haze, a blue sky.
  t["port"] = {.sun_height = 36,
               .sun_turn = 135,
               .sun = "#fff4e0",
               .sky = "#7a8eaa",
               .ground = "#4a4a46",
               .horizon = "#d0dee8",
               .zenith = "#3a78c8",
               .below = "#2f6380",
               .haze = 0.0030f};
  // An overcast yard: a soft grey light, smoke in the air.
  t["industrial"] = {.sun_height = 32,
                     .sun_turn = 150,
                     .sun = "#e8e0d0",
                     .sky = "#8a909a",
                     .ground = "#4a463c",
                     .horizon = "#b9b8b0",
                     .zenith = "#6a7f98",
                     .below = "#7e7866",
                     .haze = 0.0041f};
  return t;
}

// The scene's names the front ends key on: the HUD controls the keys press, the tags, states,
// sprites and surfaces they draw, the panels they decorate.
eng::GameLook look() {
  using eng::GunStyle, eng::Icon, eng::Pose;
  eng::GameLook l;
  l.controls.fire = {"Fire", "Fire2"};
  l.controls.reload = {"Reload", "Reload2"};
  l.controls.switch_weapon = {"Switch"};
  l.controls.scope = {"Scope"};
  l.controls.back = {"Back", "Back1", "Back2", "Dealback", "No", "Resume"};
  l.scene.civilian_tag = "Civilian";
  l.scene.bullet_tag = "Bullet";
  // The hands reload in time with the reload's sound; the sniper's, silent, takes as long.
  const eng::ReloadTiming reload{
      static_cast<float>(reload_steps::kMagazineOut), static_cast<float>(reload_steps::kMagazineIn),
      static_cast<float>(reload_steps::kBoltHome), static_cast<float>(reload_steps::kLength)};
  l.scene.guns = {{"Rifle", true, GunStyle::Rifle, reload},
                  {"SniperModel", false, GunStyle::Sniper, reload},
                  {"Model", true, GunStyle::Rifle, {}}};
  l.scene.firing_state = "Firing";
  l.scene.scoping = "Sniper_Scope.isScoped";
  l.scene.scope_raise = static_cast<float>(Sniper_Scope::kZoomDelay);
  // The enemies' and the civilians' animator states; "Idle" stands.
  l.scene.poses = {{"Walk", Pose::Walk}, {"Run", Pose::Run}, {"Shoot", Pose::Shoot}, {"Dead", Pose::Dead}};
  l.scene.icons = {{"lock", Icon::Lock},   {"sound_on", Icon::SoundOn}, {"sound_off", Icon::SoundOff},
                   {"scope", Icon::Scope}, {"coin", Icon::Coin},        {"health", Icon::Health},
                   {"ammo", Icon::Ammo},   {"kills", Icon::Kills},      {"headshots", Icon::HeadShots}};
  using eng::Material;
  l.scene.surfaces = {
      {"concrete", {.material = Material::Concrete}},
      {"roof", {.material = Material::Concrete}},
      {"brick", {.material = Material::Brick}},
      {"plaster", {.material = Material::Plaster}},
      {"wood", {.material = Material::Wood}},
      {"metal", {.material = Material::Metal}},
      {"container", {.material = Material::Container}},
      {"sandbag", {.material = Material::Sandbag}},
      // The grounds of the three kinds of level: a compound's dirt, a paved street, a depot's yard.
      {"dirt", {.material = Material::Sand, .checkered = true, .floor = true}},
      {"street", {.material = Material::Paving, .checkered = true, .floor = true}},
      {"yard", {.material = Material::Concrete, .checkered = true, .floor = true}},
      // The land round the levels: a village's fields, the harbour's water.
      {"grass", {.material = Material::Grass, .checkered = true, .floor = true}},
      // The roads round them.
      {"asphalt", {.material = Material::Asphalt, .floor = true}},
      {"water", {.material = Material::Plain, .floor = true}},
      {"sand", {.material = Material::Sand}},
      {"plain", {}},
  };
  l.scene.themes = atmospheres();
  l.overlays.menu_scenes = {0, 1};
  l.overlays.settings_hosts = {"MainPanel", "Pause"};
  // The waits the menu and the level controller schedule behind their loading panels.
  l.overlays.loading = {{"LoadingPanel", 5}, {"Loading", 3}};
  l.overlays.remove_ads = {"MainMenu", "RemoveAds"};
  l.overlays.level_ends = {"LevelComplete", "LevelFailed", "CivilianShot"};
  // The level's end asks for rewarded video 0, and nothing pays for it: no entry here, so it is
  // offered on the won level's panel and shown only when the player takes the offer.
  l.overlays.asked_rewards = {};
  // The only buttons the game shuts are the levels not yet opened.
  l.overlays.locked_hint = "{} is locked: win the level before it to open it.";
  l.overlays.won_end = "LevelComplete";
  l.overlays.hush_panels = {"QuitPanel"};
  // Once down, the player is struck on and the level plays its failed sound at every hit.
  l.overlays.alerts = {"EnemyWave"};
  l.overlays.alert_clips = {"warning"};
  l.overlays.end_clips = {"level_failed"};

  eng::HudLook& h = l.hud;
  h.level_scene = "Gameplay";
  h.level = "MainMenu.currentlevel";
  h.first_level = 1;
  h.last_level = slots::kLevels;
  h.health = "FPS_Health.playerHealth";
  h.full_health = "FPS_Health.startHealth";
  h.weapons = {{"Fire", "Reload", "Raycast_Shooting.currentBullets", "Raycast_Shooting.totalBullets"},
               {"Fire2", "Reload2", "SniperShooting.currentBullets", "SniperShooting.totalBullets"}};
  for (const auto& slot : slots::kSlots) {
    h.enemy_tags.emplace_back(slot.head_tag);
    h.enemy_tags.emplace_back(slot.body_tag);
  }
  h.complete_panel = "Canvas/LevelComplete";
  h.shown_reward = "Canvas/LevelComplete/Reward";
  // The shown reward adds 10 a head shot to the level's base, which alone is paid.
  h.paid_reward = "MainMenu.currentCash";
  h.bonus_line = "Head shots +10 each";
  h.next_scene = 1;
  h.first_hint = {"Don't shoot the civilians in yellow vests: one shot down loses the level.",
                  "Top left: your kills and head shots. Top centre: the enemies left.",
                  "Bottom: your health. Beside FIRE: the rounds loaded and the rounds to load."};
  h.game_won = {"You won the game!", "All " + std::to_string(slots::kLevels) + " levels are cleared.",
                "Play any of them again from the level list."};
  for (int level = h.first_level; level <= h.last_level; ++level) {
    switch (places::of_level(level)) {
      case places::Place::Compound:
        h.places.push_back(eng::Place::Compound);
        break;
      case places::Place::Street:
        h.places.push_back(eng::Place::Street);
        break;
      case places::Place::Depot:
        h.places.push_back(eng::Place::Depot);
        break;
    }
  }
  h.menu_scenes = l.overlays.menu_scenes;
  return l;
}

bool aim(eng::Engine& e, const std::string& tag, std::string& err) {
  eng::Camera* cam = eng::Camera::main_camera(e);
  if (!cam) {
    err = "no main camera in the current scene";
    return false;
  }
  eng::Object& view = cam->object();
  eng::Collider* target = eng::nearest_collider_with_tag(e, tag, view.position());
  if (!target) {
    err = "no active collider tagged '" + tag + "'";
    return false;
  }
  view.look_at(target->world_center());
  return true;
}

// The weapon in hand is the firing component whose object is shown.
bool fire(eng::Engine& e, std::string& err) {
  auto* rifle = e.find_first<Raycast_Shooting>();
  if (rifle && rifle->is_active_and_enabled()) {
    rifle->PointerDown();
    rifle->FiringMethod();
    rifle->PointerUp();
    return true;
  }
  auto* sniper = e.find_first<SniperShooting>();
  if (sniper && sniper->is_active_and_enabled()) {
    sniper->FiringMethod();
    return true;
  }
  err = "no weapon in hand in the current scene";
  return false;
}

}  // namespace

const eng::GameExports& exports() {
  static const eng::GameExports table{look(), {aim, fire, "MainMenu.levelSelect"}, eng::reset_statics};
  return table;
}

}  // namespace game
