// The gameplay scene: the level controller, the player, the spawn points, the 20 level
// groups, the sounds and the in-level panels.
#include <algorithm>
#include <utility>

#include "common.h"

namespace scenegen {
namespace {
json binding(std::string_view target, std::string_view type, std::string_view op) {
  return {{"target", target}, {"type", type}, {"op", op}};
}

// A control bound to a weapon operation (fire, reload, scope, switch): `bindings` holds the
// Button's fields beyond its type (on_click, or on_press, on_hold and on_release for a trigger).
json control(std::string_view name, Rect r, std::string_view caption, json bindings) {
  json o = object(name);
  add_component(o, rect_layout(r));
  json b = {{"type", "Button"}};
  b.update(bindings);
  add_component(o, std::move(b));
  add_child(o, scenegen::caption(r, caption, 44));
  return o;
}

// Rounds a second of the four rifle models, the shop's first to its last.
constexpr double kRifleRates[] = {6, 8, 10, 12};

// The weapons in the player's hands, under the view camera: the assault rifle with its four
// models and muzzle flashes, and the sniper rifle with its scope.
json weapons_under_camera() {
  const std::string cam = "Player/MainCamera";
  json list = json::array();
  json weapon_cam = object("WeaponCamera");
  add_component(weapon_cam, {{"type", "Camera"}, {"field_of_view", 60}, {"depth", 1}});
  list.push_back(std::move(weapon_cam));

  json rifle = object("Rifle");
  rifle["position"] = vec3(0.25, -0.25, 0.5);
  json rc = {{"type", "Raycast_Shooting"},
             {"bulletCount", "Canvas/Gameplay/RifleAmmo/Magazine"},
             {"totalBulletCount", "Canvas/Gameplay/RifleAmmo/Reserve"},
             {"reload", "reload"}};
  for (int m = 1; m <= 4; ++m) {
    const std::string k = m == 1 ? "" : std::to_string(m - 1);
    const std::string model = cam + "/Rifle/Rifle" + std::to_string(m);
    rc["muzzleFlash" + k] = model + "/Flash";
    rc["gunSound" + k] = "rifle" + std::to_string(m) + "_fire";
    rc["rifle" + std::to_string(m)] = model;
  }
  add_component(rifle, std::move(rc));
  add_component(rifle, {{"type", "AudioSource"}});
  add_component(rifle, {{"type", "Animator"}, {"controller", "animators/rifle.json"}});
  add_component(rifle, {{"type", "Ray_Viewer"}});
  for (int m = 1; m <= 4; ++m) {
    json model = object("Rifle" + std::to_string(m));
    if (m > 1) model["active"] = false;  // the loadout shows the chosen one
    // Its rate of fire while the fire control is held: the dearer the rifle, the faster.
    add_component(model, {{"type", "RepeatRate"}, {"per_second", kRifleRates[m - 1]}});
    json flash = object("Flash");
    flash["position"] = vec3(0, 0.05, 0.6);
    add_component(flash, {{"type", "ParticleEffect"}});
    add_child(model, std::move(flash));
    add_child(rifle, std::move(model));
  }
  list.push_back(std::move(rifle));

  json sniper = object("Sniper");
  sniper["position"] = vec3(0.25, -0.28, 0.45);
  // The sniper's own damage, so that a switch to it from a shop rifle hits as hard as the
  // loadout makes it when it is chosen in the menu.
  add_component(sniper, {{"type", "SniperShooting"},
                         {"gunDamage", 15},
                         {"bulletCount", "Canvas/Gameplay/SniperAmmo/Magazine"},
                         {"totalBulletCount", "Canvas/Gameplay/SniperAmmo/Reserve"},
                         {"sniperfire", "Sounds/SniperFire"}});
  add_component(sniper, {{"type", "Sniper_Scope"},
                         {"ScopeOverlay", "Canvas/ScopeOverlay"},
                         {"WeaponCamera", cam + "/WeaponCamera"},
                         {"mainCamera", cam},
                         {"weaponSwitch", "Canvas/Gameplay/Switch"},
                         {"sniper", cam + "/Sniper/SniperModel"},
                         {"sniperfire", "Sounds/SniperFire"}});
  add_child(sniper, object("SniperModel"));
  list.push_back(std::move(sniper));
  return list;
}

json loadout() {
  const std::string cam = "Player/MainCamera";
  json o = object("Loadout");
  json rs = {{"type", "Rifle_Switch"}, {"weapon5", cam + "/Sniper/SniperModel"}};
  for (int m = 1; m <= 4; ++m) rs["weapon" + std::to_string(m)] = cam + "/Rifle/Rifle" + std::to_string(m);
  add_component(o, std::move(rs));
  add_component(o, {{"type", "Switch_Weapon"},
                    {"weapon1", cam + "/Rifle"},
                    {"weapon2", cam + "/Sniper"},
                    {"scopeButton", "Canvas/Gameplay/Scope"},
                    {"shootButton1", "Canvas/Gameplay/Fire"},
                    {"shootButton2", "Canvas/Gameplay/Fire2"},
                    {"interface1", "Canvas/Gameplay/RifleAmmo"},
                    {"interface2", "Canvas/Gameplay/SniperAmmo"},
                    {"reload1", "Canvas/Gameplay/Reload"},
                    {"reload2", "Canvas/Gameplay/Reload2"}});
  return o;
}

// The weapon controls and ammunition displays of the HUD, right hand side.
void add_weapon_hud(json& hud) {
  const std::string rifle = "Player/MainCamera/Rifle", sniper = "Player/MainCamera/Sniper";
  // The rifle fires as the control goes down and on while it is held, at the rate of the model
  // in hand; the sniper fires once per press.
  json models = json::array();
  for (int m = 1; m <= 4; ++m) models.push_back(rifle + "/Rifle" + std::to_string(m));
  add_child(hud, control("Fire", pinned(1, 0, -200, 220, 240, 240, "#c53030cc"), "FIRE",
                         {{"on_press", binding(rifle, "Raycast_Shooting", "PointerDown")},
                          {"on_hold", binding(rifle, "Raycast_Shooting", "FiringMethod")},
                          {"on_release", binding(rifle, "Raycast_Shooting", "PointerUp")},
                          {"repeat_by", models}}));
  add_child(hud, control("Fire2", pinned(1, 0, -200, 220, 240, 240, "#c53030cc"), "FIRE",
                         {{"on_hold", binding(sniper, "SniperShooting", "FiringMethod")}}));
  add_child(hud, control("Reload", pinned(1, 0, -420, 120, 160, 120, kHud), "RELOAD",
                         {{"on_click", binding(rifle, "Raycast_Shooting", "Reload")}}));
  add_child(hud, control("Reload2", pinned(1, 0, -420, 120, 160, 120, kHud), "RELOAD",
                         {{"on_click", binding(sniper, "SniperShooting", "Reload")}}));
  add_child(hud, control("Scope", pinned(1, 0, -420, 300, 160, 120, kHud), "SCOPE",
                         {{"on_click", binding(sniper, "Sniper_Scope", "scopeButton")}}));
  add_child(hud, control("Switch", pinned(1, 0, -200, 420, 240, 124, kHud), "SWITCH",
                         {{"on_click", binding("Loadout", "Switch_Weapon", "SwitchWeapon")}}));
  for (const char* name : {"RifleAmmo", "SniperAmmo"}) {
    json group = object(name);
    // Left of the reload control, clear of the health bar at the largest UI scale.
    add_component(group, rect_layout(pinned(1, 0, -680, 60, 260, 84, kPlate)));
    add_child(group, picture("Icon", centred(-96, 0, 56, 60), "ammo"));
    add_child(group, text("Magazine", centred(-14, 0, 96, 80), "0", 56));
    add_child(group, text("Reserve", centred(82, 0, 90, 80), "0", 40, "#cbd5e0ff"));
    add_child(hud, std::move(group));
  }
}

}  // namespace

json gameplay_scene() {
  json levels = json::array(), spawns = json::array();
  for (int L = 1; L <= slots::kLevels; ++L) {
    levels.push_back("Levels/Level" + std::to_string(L));
    spawns.push_back("SpawnPoints/Spawn" + std::to_string(L));
  }
  json gm = object("GameManager");
  add_component(gm, {{"type", "GameManager"},
                     {"Player", "Player"},
                     {"levelcommpletepanel", "Canvas/LevelComplete"},
                     {"loadingpanel", "Canvas/Loading"},
                     {"pausepanel", "Canvas/Pause"},
                     {"gameplaypanel", "Canvas/Gameplay"},
                     {"enemywavepanel", "Canvas/EnemyWave"},
                     {"joystick", nullptr},
                     {"Level_number", levels},
                     {"Player_postion", spawns},
                     {"currentrewartext", "Canvas/LevelComplete/Reward"},
                     {"totalBodyCount", "Canvas/Gameplay/Kills"},
                     {"totalBodyCount1", "Canvas/LevelComplete/Kills"},
                     {"headShotDisplay", "Canvas/Gameplay/HeadShots"},
                     {"headShotDisplay1", "Canvas/LevelComplete/HeadShots"},
                     {"levelcompletesound", "Sounds/LevelComplete"},
                     {"levefailedsound", "Sounds/LevelFailed"},
                     {"headshotsound", "Sounds/HeadShot"},
                     {"buttonsound", "Sounds/Button"},
                     {"warningSound", "Sounds/Warning"},
                     {"enemyCounttext", "Canvas/Gameplay/EnemyCount"},
                     {"enemycounter", 20}});

  json player = object("Player");
  player["tag"] = "Player1";
  player["position"] = vec3(0, 0, 0);
  // The body enemy bullets hit, from the platform to head height around the node they aim at.
  add_component(player, {{"type", "CapsuleCollider"}, {"center", vec3(0, 0, 0)}, {"radius", 0.4}, {"height", 1.8}});
  add_component(player, {{"type", "FPS_Health"},
                         {"healthBar", "Canvas/Gameplay/HealthBar/Fill"},
                         {"levelFailedPanel", "Canvas/LevelFailed"},
                         {"gameplaypanel", "Canvas/Gameplay"}});
  json cam = object("MainCamera");
  cam["position"] = vec3(0, kEyeAboveNode, 0);
  add_component(cam, {{"type", "Camera"}, {"main", true}, {"field_of_view", 60}});
  for (json& w : weapons_under_camera()) add_child(cam, std::move(w));
  add_child(player, std::move(cam));

  json spawn_root = object("SpawnPoints");
  for (int L = 1; L <= slots::kLevels; ++L) {
    const auto [x, y, z, yaw] = spawn_pose(L);
    json p = object("Spawn" + std::to_string(L));
    p["position"] = vec3(x, y, z);
    p["rotation"] = vec3(0, yaw, 0);
    add_child(spawn_root, std::move(p));
  }

  json sounds = object("Sounds");
  add_child(sounds, sound("LevelComplete", "level_complete"));
  add_child(sounds, sound("LevelFailed", "level_failed"));
  add_child(sounds, sound("HeadShot", "headshot"));
  add_child(sounds, sound("Button", "click"));
  add_child(sounds, sound("Warning", "warning"));
  add_child(sounds, sound("SniperFire", "sniper_fire"));

  json level_root = object("Levels");
  for (int L = 1; L <= slots::kLevels; ++L) add_child(level_root, built_level_group(L));

  json canvas = object("Canvas");
  add_component(canvas, rect_layout(full_screen()));

  // The in-level HUD: counters top left and top centre, each on a plate with what it counts,
  // pause top right; no fill so the world shows through.
  json hud = panel("Gameplay", true, full_screen());
  // Narrow enough for the wave's banner to pass between the plates at the largest UI scale.
  // Kills and head shots each on a compact plate, an icon beside the figure.
  add_child(hud, panel("KillsPlate", true, pinned(0, 1, 130, -62, 220, 84, kPlate)));
  add_child(hud, panel("HeadShotsPlate", true, pinned(0, 1, 130, -154, 220, 84, kPlate)));
  add_child(hud, picture("KillsIcon", pinned(0, 1, 62, -62, 64, 64), "kills"));
  add_child(hud, picture("HeadShotsIcon", pinned(0, 1, 62, -154, 64, 64), "headshots"));
  add_child(hud, panel("EnemyPlate", true, pinned(0.5, 1, 0, -80, 360, 150, kPlate)));
  add_child(hud, text("EnemyCount", pinned(0.5, 1, 0, -58, 340, 80), "0", 64, "#ff5a4aff"));
  add_child(hud, text("EnemyCountLabel", pinned(0.5, 1, 0, -125, 340, 50), "Enemies left", 30, kLabel));
  add_child(hud, text("Kills", pinned(0, 1, 170, -62, 120, 80), "0", 56));
  add_child(hud, text("HeadShots", pinned(0, 1, 170, -154, 120, 80), "0", 56, "#ffd54aff"));
  add_child(hud, button("Pause", pinned(1, 1, -100, -100, 140, 140, kHud), "II", 64));
  json bar = object("HealthBar");
  // Bottom left: the weapon controls take the bottom right at any UI scale.
  add_component(bar, rect_layout(pinned(0, 0, 290, 60, 360, 40, "#1a202ccc")));
  json fill = object("Fill");
  add_component(fill, rect_layout(centred(0, 0, 352, 32)));
  add_component(fill, {{"type", "Image"}, {"sprite", "bar"}, {"fill", 1}, {"color", "#e53e3eff"}});
  add_child(bar, std::move(fill));
  add_child(hud, std::move(bar));
  add_child(hud, picture("HealthIcon", pinned(0, 0, 64, 60, 64, 64), "health"));
  add_weapon_hud(hud);

  json pause = panel("Pause", false, full_screen("#000000b3"));
  add_child(pause, text("Title", centred(0, 250, 600, 120), "Paused", 88));
  add_child(pause, button("Resume", centred(0, 100, 520, 120, kGo), "Resume"));
  add_child(pause, button("Mainmenu", centred(0, -220, 520, 120, kMenu), "Main Menu"));
  add_child(pause, button("Restart", centred(0, -60, 520, 120, kAgain), "Restart"));

  // The shown reward, with room under it for the lines the front end adds: what the win pays
  // and what the head shots added.
  json complete = panel("LevelComplete", false, full_screen("#0b3d1fe6"));
  add_child(complete, text("Title", centred(0, 280, 1000, 100), "Level Complete!", 80));
  add_child(complete, text("Reward", centred(0, 185, 600, 90), "0", 72, "#ffd54aff"));
  add_child(complete, text("KillsLabel", centred(-250, -35, 400, 50), "Kills", 40, kLabel));
  add_child(complete, text("Kills", centred(-250, -95, 400, 70), "0", 60));
  add_child(complete, text("HeadShotsLabel", centred(250, -35, 400, 50), "Head shots", 40, kLabel));
  add_child(complete, text("HeadShots", centred(250, -95, 400, 70), "0", 60, "#ffd54aff"));
  add_child(complete, button("Next", centred(420, -240, 360, 120, kGo), "Next Level"));
  add_child(complete, button("Restart", centred(0, -240, 360, 120, kAgain), "Restart"));
  add_child(complete, button("Mainmenu", centred(-420, -240, 360, 120, kMenu), "Main Menu"));

  // One level-failed panel for each way of losing, each saying which: the player's health
  // shows the first, a civilian's the second.
  auto failed_panel = [](std::string_view name, std::string_view reason) {
    json p = panel(name, false, full_screen("#3d0b0be6"));
    add_child(p, text("Title", centred(0, 250, 1000, 120), "Level Failed", 88));
    add_child(p, text("Reason", centred(0, 140, 1000, 80), reason, 52, "#feb2b2ff"));
    add_child(p, button("Restart", centred(0, 20, 520, 120, kAgain), "Restart"));
    add_child(p, button("Mainmenu", centred(0, -140, 520, 120, kMenu), "Main Menu"));
    return p;
  };
  json failed = failed_panel("LevelFailed", "You were shot down");
  json civilian_shot = failed_panel("CivilianShot", "You shot a civilian");

  json loading = panel("Loading", false, full_screen("#000000ff"));
  add_child(loading, text("Title", centred(0, 0, 1000, 140), "Loading...", 80));

  // A banner across the top rather than a full screen: the player keeps fighting under it.
  // Under the enemies' plate, between the counters on the left and the controls on the right
  // at any UI scale.
  json wave = panel("EnemyWave", false, pinned(0.5, 1, 0, -230, 600, 100, "#8b0000cc"));
  add_child(wave, text("Title", centred(0, 0, 580, 100), "Enemy wave incoming!", 56));

  json scope = panel("ScopeOverlay", false, full_screen());
  add_component(scope, {{"type", "Image"}, {"sprite", "scope"}});

  // The scope's mask lies under the HUD: zoomed in, the player still sees the counters, fire,
  // reload, the rounds and pause.
  for (json* p : {&scope, &hud, &pause, &complete, &failed, &civilian_shot, &loading, &wave})
    add_child(canvas, std::move(*p));

  return json{{"objects", json::array({gm, player, loadout(), spawn_root, sounds, level_root, canvas})}};
}

namespace {

json enemy_controller(std::string_view hook) {
  return {{"parameters", {{"isRunning", false}, {"isShooting", false}, {"isDead", false}}},
          {"default", "Idle"},
          {"states", json::array({{{"name", "Idle"}},
                                  {{"name", "Run"}},
                                  {{"name", "Shoot"}, {"hooks", json::array({hook})}},
                                  {{"name", "Dead"}}})},
          {"transitions",
           json::array({{{"from", "any"}, {"to", "Dead"}, {"when", {{"isDead", true}}}},
                        {{"from", "Idle"}, {"to", "Run"}, {"when", {{"isRunning", true}}}},
                        {{"from", "Idle"}, {"to", "Shoot"}, {"when", {{"isShooting", true}}}},
                        {{"from", "Run"}, {"to", "Shoot"}, {"when", {{"isShooting", true}}}},
                        {{"from", "Shoot"}, {"to", "Run"}, {"when", {{"isRunning", true}, {"isShooting", false}}}}})}};
}

json rifle_controller() {
  return {{"parameters", {{"rifleFiring", false}, {"gunAnimation", false}}},
          {"default", "Idle"},
          {"states", json::array({{{"name", "Idle"}}, {{"name", "Firing"}}})},
          {"transitions", json::array({{{"from", "Idle"}, {"to", "Firing"}, {"when", {{"rifleFiring", true}}}},
                                       {{"from", "Firing"}, {"to", "Idle"}, {"when", {{"rifleFiring", false}}}}})}};
}

json civilian_controller() {
  return {{"parameters", {{"isWalking", true}, {"isRunning", false}}},
          {"default", "Walk"},
          {"states", json::array({{{"name", "Walk"}}, {{"name", "Run"}}})},
          {"transitions",
           json::array({{{"from", "Walk"}, {"to", "Run"}, {"when", {{"isRunning", true}}}},
                        {{"from", "Run"}, {"to", "Walk"}, {"when", {{"isRunning", false}, {"isWalking", true}}}}})}};
}

// An enemy of one fire group. Child order matters: the fire hooks find the gun at index 3.
json enemy_template(std::string_view hook, std::string_view fire_class) {
  json root = object("Enemy");
  add_component(root, {{"type", "Patrol_AI"}, {"player", "/Player"}});
  add_component(root, {{"type", "NavMeshAgent"}, {"speed", 3.5}});
  add_component(root, {{"type", "Animator"}, {"controller", "animators/enemy_" + std::string(hook) + ".json"}});
  json head = object("Head");
  head["position"] = vec3(0, 1.65, 0);
  add_component(head, {{"type", "SphereCollider"}, {"radius", 0.22}});
  json body = object("Body");
  body["position"] = vec3(0, 0.85, 0);
  add_component(body, {{"type", "CapsuleCollider"}, {"radius", 0.35}, {"height", 1.3}});
  json gun = object("Gun");
  gun["position"] = vec3(kGunRight, kGunUp, kGunAhead);
  add_component(gun, {{"type", fire_class},
                      {"enabled", false},  // its fire hook switches it on at the firing position
                      {"shot", "templates/bullet.json"},
                      {"shotspawn", "Gun/Spawn"},
                      {"firerate", 1}});
  json spawn = object("Spawn");
  spawn["position"] = vec3(0, 0, kMuzzleAhead);
  add_child(gun, std::move(spawn));
  for (json* c : {&head, &body}) add_child(root, std::move(*c));
  add_child(root, object("Model"));
  add_child(root, std::move(gun));
  return {{"template", root}};
}

json civilian_template() {
  json root = object("Civilian");
  root["tag"] = "Civilian";
  add_component(root, {{"type", "Civilian_AI"}});
  add_component(root, {{"type", "NavMeshAgent"}, {"speed", 1.5}});
  add_component(root, {{"type", "Animator"}, {"controller", "animators/civilian.json"}});
  add_component(root, {{"type", "Health_Civilian"},
                       {"levelFailedPanel", "/Canvas/CivilianShot"},
                       {"gameplaypanel", "/Canvas/Gameplay"}});
  add_component(root, {{"type", "CapsuleCollider"}, {"center", vec3(0, 0.9, 0)}, {"radius", 0.35}, {"height", 1.8}});
  add_child(root, object("Model"));
  return {{"template", root}};
}

// Bullets are swept so they cannot skip through the player between frames, end at the level
// geometry they meet (no shots through walls, whatever the frame time) while flying on through
// people, and expire so that a long level does not pile up those that met nothing.
json bullet_template() {
  json root = object("Bullet");
  root["tag"] = "Bullet";
  add_component(root, {{"type", "Bullet"}});
  add_component(root, {{"type", "SphereCollider"}, {"radius", 0.08}, {"swept", true}, {"is_trigger", true}});
  add_component(root, {{"type", "DestroyOnImpact"}, {"static_only", true}});
  add_component(root, {{"type", "Lifetime"}, {"seconds", 2}});
  return {{"template", root}};
}

}  // namespace

std::vector<std::pair<std::string, json>> gameplay_assets() {
  std::vector<std::pair<std::string, json>> files;
  std::vector<std::string_view> hooks;
  for (const auto& slot : slots::kSlots) {
    if (std::find(hooks.begin(), hooks.end(), slot.hook) != hooks.end()) continue;
    hooks.push_back(slot.hook);
    files.emplace_back("animators/enemy_" + std::string(slot.hook) + ".json", enemy_controller(slot.hook));
    files.emplace_back("templates/enemy_" + std::string(slot.hook) + ".json",
                       enemy_template(slot.hook, slot.fire_class));
  }
  files.emplace_back("animators/civilian.json", civilian_controller());
  files.emplace_back("animators/rifle.json", rifle_controller());
  files.emplace_back("templates/civilian.json", civilian_template());
  files.emplace_back("templates/bullet.json", bullet_template());
  return files;
}

}  // namespace scenegen
