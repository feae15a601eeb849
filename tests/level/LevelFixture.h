/*
 * Builds the asset files for a made-up game in a temporary directory, so that a test can run the
 * level controller without the committed scenes. The caller describes the levels as lists of enemy
 * tags, by hand or taken from the slot table, and the writer turns them into a build list, a bare
 * menu and a gameplay scene. The controller finds its objects by path, so the paths and the object
 * tree written here have to change together.
 */
#pragma once
// A small gameplay scene for level-controller tests: the controller's panels, texts and
// sounds, a spawn point and a level group per level, holding the enemies a test asks for.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level/EnemySlots.h"
#include "support/Harness.h"

namespace testing_support {

// The position in the vector gives the level its number: entry 0 becomes Level1. An empty tag list
// still makes a group, with no children.
struct LevelLayout {
  std::vector<std::string> enemy_tags;  // one plain object per tag, in the level's group
};

inline void write_level_assets(const TempDir& dir, const std::vector<LevelLayout>& levels) {
  using nlohmann::json;
  // Explicit arrays, so that with no levels or no enemies the JSON holds [] and not null.
  json groups = json::array(), spawns = json::array(), group_paths = json::array(), spawn_paths = json::array();
  for (size_t i = 0; i < levels.size(); ++i) {
    std::string n = std::to_string(i + 1);
    json enemies = json::array();
    // The tag doubles as the object's name, so a repeated tag gives siblings that share one path.
    for (auto& tag : levels[i].enemy_tags) enemies.push_back({{"name", tag}, {"tag", tag}});
    groups.push_back({{"name", "Level" + n}, {"active", false}, {"children", enemies}});
    // Each spawn gets its own place and heading, so a test can tell which one was used: for i = 2,
    // Spawn3 stands at (2, 2, -2) turned 20 degrees about y.
    spawns.push_back(
        {{"name", "Spawn" + n}, {"position", {float(i), 2.0f, -float(i)}}, {"rotation", {0.0f, float(i * 10), 0.0f}}});
    // Both path lists grow in the same pass, so one index picks a level's group and its spawn.
    group_paths.push_back("Levels/Level" + n);
    spawn_paths.push_back("Spawns/Spawn" + n);
  }
  // The extra pair of braces makes "components" an array of one object; without it the value would
  // be the object itself.
  auto text = [](const std::string& name) { return json{{"name", name}, {"components", {{{"type", "Text"}}}}}; };
  auto sound = [](const std::string& name, const std::string& clip) {
    return json{{"name", name}, {"components", {{{"type", "AudioSource"}, {"clip", clip}}}}};
  };
  // Kills and HeadShots exist under both Gameplay and LevelComplete, so only the full path tells
  // them apart.
  json gm = {{"type", "GameManager"},
             {"Player", "Player"},
             {"levelcommpletepanel", "Canvas/LevelComplete"},
             {"loadingpanel", "Canvas/Loading"},
             {"pausepanel", "Canvas/Pause"},
             {"gameplaypanel", "Canvas/Gameplay"},
             {"enemywavepanel", "Canvas/EnemyWave"},
             {"Level_number", group_paths},
             {"Player_postion", spawn_paths},
             {"currentrewartext", "Canvas/LevelComplete/Reward"},
             {"totalBodyCount", "Canvas/Gameplay/Kills"},
             {"totalBodyCount1", "Canvas/LevelComplete/Kills"},
             {"headShotDisplay", "Canvas/Gameplay/HeadShots"},
             {"headShotDisplay1", "Canvas/LevelComplete/HeadShots"},
             {"levelcompletesound", "Sounds/Complete"},
             {"levefailedsound", "Sounds/Failed"},
             {"headshotsound", "Sounds/HeadShot"},
             {"buttonsound", "Sounds/Button"},
             {"warningSound", "Sounds/Warning"},
             {"enemyCounttext", "Canvas/Gameplay/EnemyCount"},
             {"enemycounter", 20}};
  json scene = {{"objects",
                 {{{"name", "GameManager"}, {"components", {gm}}},
                  {{"name", "Player"}, {"tag", "Player1"}},
                  {{"name", "Spawns"}, {"children", spawns}},
                  {{"name", "Levels"}, {"children", groups}},
                  {{"name", "Sounds"},
                   {"children",
                    {sound("Complete", "level_complete"), sound("Failed", "level_failed"),
                     sound("HeadShot", "headshot"), sound("Button", "click"), sound("Warning", "warning")}}},
                  {{"name", "Canvas"},
                   {"children",
                    {{{"name", "Gameplay"}, {"children", {text("EnemyCount"), text("Kills"), text("HeadShots")}}},
                     {{"name", "LevelComplete"},
                      {"active", false},
                      {"children", {text("Reward"), text("Kills"), text("HeadShots")}}},
                     {{"name", "Pause"}, {"active", false}},
                     {{"name", "Loading"}, {"active", false}},
                     {{"name", "EnemyWave"}, {"active", false}}}}}}}};
  json menu = {{"objects",
                {{{"name", "MainMenu"}, {"components", {{{"type", "MainMenu"}, {"loadingPanel", "Loading"}}}}},
                 {{"name", "Loading"}}}}};
  // MainMenu and LevelSelection share one menu file, so loading either name gives the same
  // objects.
  dir.write("build.json", json{{"scenes",
                                {{{"name", "MainMenu"}, {"file", "menu.json"}},
                                 {{"name", "LevelSelection"}, {"file", "menu.json"}},
                                 {{"name", "Gameplay"}, {"file", "gameplay.json"}}}}}
                              .dump());
  dir.write("menu.json", menu.dump());
  dir.write("gameplay.json", scene.dump());
}

// The enemy tags of a level's roster, from the slot table.
inline std::vector<std::string> roster_tags(int level) {
  std::vector<std::string> tags;
  // One tag per counted slot, in table order with repeats kept, so the size of the result is the
  // number of enemies in the roster.
  for (int i = 0; i < slots::kCount; ++i)
    if (slots::counts_in(level, i)) tags.emplace_back(slots::kSlots[i].enemy_tag);
  return tags;
}

}  // namespace testing_support
