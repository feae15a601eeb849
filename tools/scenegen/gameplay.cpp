// The gameplay scene: the level controller, the player, the spawn points, the 20 level
// groups, the sounds and the in-level panels.
#include "common.h"

namespace scenegen {
namespace {
// --- Level layout -----------------------------------------------------------------------

// Each level's spawn sits on a ring around the map's middle, on a raised spot, facing inward;
// its enemies stand in a fan in front of it. Spread around the ring, the levels use different
// parts of the map.
struct Spawn {
  double x, y, z, yaw;
};

Spawn spawn_of(int level) {
  const double yaw = wrap_degrees(18.0 * level);
  const double radius = 110 + 15 * (level % 3);
  const double a = yaw * kPi / 180;
  return {-radius * std::sin(a), level % 2 ? 2.0 : 3.0, -radius * std::cos(a), yaw};
}

// A point on the ground `distance` ahead of a spawn, `offset` degrees off its facing.
json ground_point(const Spawn& s, double distance, double offset) {
  const double a = (s.yaw + offset) * kPi / 180;
  return vec3(s.x + distance * std::sin(a), 0, s.z + distance * std::cos(a));
}

json level_group(int level) {
  const Spawn s = spawn_of(level);
  json o = object("Level" + std::to_string(level));
  o["active"] = false;  // the level controller switches on the chosen one
  json ground = object("Ground");
  ground["position"] = ground_point(s, 30, 0);
  add_child(o, std::move(ground));

  std::vector<int> roster;
  for (int i = 0; i < slots::kCount; ++i)
    if (slots::band_of(level).slot_mask >> i & 1u) roster.push_back(i);
  const int n = static_cast<int>(roster.size());
  for (int k = 0; k < n; ++k) {
    const auto& slot = slots::kSlots[roster[k]];
    // Nearest first, out to 45 units; the golden-ratio step scatters them across +-35 degrees
    // so no two stand in line, and the per-level phase keeps equal rosters from looking alike.
    const double distance = 15 + 30 * (n > 1 ? double(k) / (n - 1) : 0.5);
    const double u = std::fmod(0.5 + 0.6180339887 * k + 0.37 * level, 1.0);
    const double offset = -35 + 70 * u;
    json e = object(slot.enemy_tag);
    e["tag"] = slot.enemy_tag;
    e["position"] = ground_point(s, distance, offset);
    e["rotation"] = vec3(0, wrap_degrees(s.yaw + offset + 180), 0);  // facing the spawn
    add_child(o, std::move(e));
  }
  return o;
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
  json cam = object("MainCamera");
  cam["position"] = vec3(0, 1.6, 0);
  add_component(cam, {{"type", "Camera"}, {"main", true}, {"field_of_view", 60}});
  add_child(player, std::move(cam));

  json spawn_root = object("SpawnPoints");
  for (int L = 1; L <= slots::kLevels; ++L) {
    const Spawn s = spawn_of(L);
    json p = object("Spawn" + std::to_string(L));
    p["position"] = vec3(s.x, s.y, s.z);
    p["rotation"] = vec3(0, s.yaw, 0);
    add_child(spawn_root, std::move(p));
  }

  json sounds = object("Sounds");
  add_child(sounds, sound("LevelComplete", "level_complete"));
  add_child(sounds, sound("LevelFailed", "level_failed"));
  add_child(sounds, sound("HeadShot", "headshot"));
  add_child(sounds, sound("Button", "click"));
  add_child(sounds, sound("Warning", "warning"));

  json level_root = object("Levels");
  for (int L = 1; L <= slots::kLevels; ++L) add_child(level_root, level_group(L));

  json canvas = object("Canvas");
  add_component(canvas, rect_layout(full_screen()));

  // The in-level HUD: counters top left and top centre, pause top right; no fill so the
  // world shows through.
  json hud = panel("Gameplay", true, full_screen());
  add_child(hud, text("EnemyCount", pinned(0.5, 1, 0, -70, 420, 100), "0", 64, "#ff5a4aff"));
  add_child(hud, text("Kills", pinned(0, 1, 190, -60, 320, 80), "0", 52));
  add_child(hud, text("HeadShots", pinned(0, 1, 190, -150, 320, 80), "0", 52, "#ffd54aff"));
  add_child(hud, button("Pause", pinned(1, 1, -100, -100, 140, 140, kHud), "II", 64));

  json pause = panel("Pause", false, full_screen("#000000b3"));
  add_child(pause, text("Title", centred(0, 300, 1000, 140), "Paused", 96));
  add_child(pause, button("Resume", centred(0, 100, 520, 120, kGo), "Resume"));
  add_child(pause, button("Mainmenu", centred(0, -220, 520, 120, kMenu), "Main Menu"));
  add_child(pause, button("Restart", centred(0, -60, 520, 120, kAgain), "Restart"));

  json complete = panel("LevelComplete", false, full_screen("#0b3d1fe6"));
  add_child(complete, text("Title", centred(0, 360, 1200, 140), "Level Complete!", 96));
  add_child(complete, text("Reward", centred(0, 190, 600, 120), "0", 80, "#ffd54aff"));
  add_child(complete, text("Kills", centred(-300, 30, 400, 100), "0", 60));
  add_child(complete, text("HeadShots", centred(300, 30, 400, 100), "0", 60, "#ffd54aff"));
  add_child(complete, button("Next", centred(520, -320, 440, 130, kGo), "Next Level"));
  add_child(complete, button("Restart", centred(0, -320, 440, 130, kAgain), "Restart"));
  add_child(complete, button("Mainmenu", centred(-520, -320, 440, 130, kMenu), "Main Menu"));

  json failed = panel("LevelFailed", false, full_screen("#3d0b0be6"));
  add_child(failed, text("Title", centred(0, 300, 1200, 140), "Level Failed", 96));
  add_child(failed, button("Restart", centred(0, 20, 520, 120, kAgain), "Restart"));
  add_child(failed, button("Mainmenu", centred(0, -140, 520, 120, kMenu), "Main Menu"));

  json loading = panel("Loading", false, full_screen("#000000ff"));
  add_child(loading, text("Title", centred(0, 0, 1000, 140), "Loading...", 80));

  // A banner across the top rather than a full screen: the player keeps fighting under it.
  json wave = panel("EnemyWave", false, pinned(0.5, 1, 0, -260, 1200, 160, "#8b0000cc"));
  add_child(wave, text("Title", centred(0, 0, 1200, 160), "Enemy wave incoming!", 64));

  for (json* p : {&hud, &pause, &complete, &failed, &loading, &wave}) add_child(canvas, std::move(*p));

  return json{{"objects", json::array({gm, player, spawn_root, sounds, level_root, canvas})}};
}

}  // namespace scenegen
