#pragma once
// A scene run in-process with the game's own wiring (physics, navigation, animation), stepped
// frame by frame so a test can look at it between frames, with the trace kept. The scene is
// either a small one of the test's own, written into a temp assets folder, or a level of the
// game's real content.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Game.h"
#include "menu/MainMenu.h"
#include "platform/core/Log.h"
#include "support/Harness.h"

namespace testing_support {

using nlohmann::json;

class LiveScene {
 public:
  explicit LiveScene(float dt = 1.0f / 60.0f) : dt_(dt) {}
  ~LiveScene() {
    game_.reset();
    eng::set_trace_sink(nullptr);
  }
  LiveScene(const LiveScene&) = delete;
  LiveScene& operator=(const LiveScene&) = delete;

  // Files the scene names (templates, animator controllers), relative to the assets folder.
  void write(const std::string& rel, const json& j) const { dir_.write(rel, j.dump()); }

  // Builds `objects` in the launch frame, as every build index, so a restart reloads it.
  [[nodiscard]] bool launch(const json& objects) {
    json entries = json::array();
    for (const char* name : {"MainMenu", "LevelSelection", "Gameplay"})
      entries.push_back({{"name", name}, {"file", "scene.json"}});
    write("build.json", {{"scenes", entries}});
    write("scene.json", {{"objects", objects}});
    return start(dir_.path());
  }

  // An empty first scene, then `setup` (the statics that the scene's starts read, which the
  // launch resets), then `objects` built and started as the gameplay scene.
  [[nodiscard]] bool launch_with(const json& objects, const std::function<void()>& setup) {
    write("build.json", {{"scenes",
                          {{{"name", "MainMenu"}, {"file", "empty.json"}},
                           {{"name", "LevelSelection"}, {"file", "empty.json"}},
                           {{"name", "Gameplay"}, {"file", "scene.json"}}}}});
    write("empty.json", {{"objects", json::array()}});
    write("scene.json", {{"objects", objects}});
    if (!start(dir_.path())) return false;
    setup();
    engine().request_load("Gameplay");
    scene_start_ = engine().time();
    scene_frame_ = frames_;
    frame();
    return built();
  }

  // The game's real content as a launch leaves it: the menu, its start-up run.
  [[nodiscard]] bool launch_menu() { return start({}); }

  // The game's real content: the menu in the launch frame, then level `level` of the gameplay
  // scene, with `rifle_code` and the reward `cash` handed over as the menu hands them.
  [[nodiscard]] bool launch_level(int level, int rifle_code = 0, int cash = 0) {
    if (!start({})) return false;
    MainMenu::currentlevel = level;
    MainMenu::rifle_code = rifle_code;
    MainMenu::currentCash = cash;
    engine().request_load("Gameplay");
    scene_start_ = engine().time();
    scene_frame_ = frames_;
    frame();
    return built();
  }

  eng::Engine& engine() { return game_->engine(); }
  void frame() {
    engine().frame();
    ++frames_;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void run_for(double seconds) { frames(static_cast<int>(std::lround(seconds / dt_))); }
  // Runs frames until `done` holds after one; how many that took, or -1 after `limit` frames.
  int frames_until(const std::function<bool()>& done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      frame();
      if (done()) return n;
    }
    return -1;
  }
  // Game time since the scene was built, and frames run since (the building frame included).
  double time() { return engine().time() - scene_start_; }
  long frames_run() const { return frames_ - scene_frame_; }
  float dt() const { return dt_; }

  eng::Object* at(const std::string& path) { return engine().find_path(path).get(); }
  template <class T>
  T* get(const std::string& path) {
    eng::Object* o = at(path);
    return o ? o->get<T>() : nullptr;
  }

  const std::vector<std::string>& trace() const { return trace_; }
  // The trace lines written since the last call.
  std::vector<std::string> take() { return std::exchange(trace_, {}); }
  // Sees each trace line as it is written, before it is kept.
  std::function<void(std::string_view)> observer;
  int count(const std::string& line) const {
    int n = 0;
    for (auto& l : trace_) n += l == line;
    return n;
  }

 private:
  bool start(const std::filesystem::path& assets) {
    game::Options o;
    o.assets_dir = assets;
    o.memory_only = true;
    o.dt = dt_;
    game_ = std::make_unique<game::Game>(o);
    eng::set_trace_sink([this](std::string_view line) {
      if (observer) observer(line);
      trace_.emplace_back(line);
    });
    std::string err;
    if (!game_->start(err)) {
      ADD_FAILURE() << err;
      return false;
    }
    frame();
    return built();
  }
  bool built() {
    if (engine().fatal_error().empty()) return true;
    ADD_FAILURE() << engine().fatal_error();
    return false;
  }

  float dt_;
  TempDir dir_;
  std::unique_ptr<game::Game> game_;
  std::vector<std::string> trace_;
  long frames_ = 0;
  long scene_frame_ = 0;
  double scene_start_ = 0;
};

// --- Scene pieces ------------------------------------------------------------------------

inline json vec(eng::Vec3 v) { return json::array({v.x, v.y, v.z}); }

inline json object(const std::string& name, json components = json::array(), json children = json::array()) {
  json o = {{"name", name}};
  if (!components.empty()) o["components"] = std::move(components);
  if (!children.empty()) o["children"] = std::move(children);
  return o;
}

// Walkable ground whose top is y = 0, so navigation has a mesh.
inline json floor_object() {
  json o = object("Floor", {{{"type", "BoxCollider"}, {"size", {60, 1, 60}}, {"is_static", true}}});
  o["position"] = {0, -0.5, 0};
  return o;
}

// The level controller with what enemies, fire hooks and health use of it: the enemy-wave and
// level-failed panels, the warning and failed sounds, the pause and gameplay panels. No
// level-complete panel, so a scene without enemies never freezes for a win.
inline json controller_objects() {
  auto sound = [](const std::string& name, const std::string& clip) {
    return object(name, {{{"type", "AudioSource"}, {"clip", clip}}});
  };
  auto panel = [](const std::string& name, bool active) {
    json o = object(name);
    o["active"] = active;
    return o;
  };
  json gm = object("GameManager", {{{"type", "GameManager"},
                                    {"enemywavepanel", "Canvas/EnemyWave"},
                                    {"pausepanel", "Canvas/Pause"},
                                    {"gameplaypanel", "Canvas/Gameplay"},
                                    {"warningSound", "Sounds/Warning"},
                                    {"levefailedsound", "Sounds/Failed"},
                                    {"buttonsound", "Sounds/Button"},
                                    {"Level_number", json::array({"LevelGroup"})},
                                    {"Player_postion", json::array({"LevelSpawn"})}}});
  return json::array(
      {gm, object("LevelGroup"), object("LevelSpawn"),
       object("Sounds", {}, {sound("Warning", "warning"), sound("Failed", "level_failed"), sound("Button", "click")}),
       object(
           "Canvas", {},
           {panel("EnemyWave", false), panel("LevelFailed", false), panel("Pause", false), panel("Gameplay", true)})});
}

// Appends every object of the arrays in `parts`, in order.
inline json objects(std::initializer_list<json> parts) {
  json all = json::array();
  for (const json& p : parts) {
    if (p.is_array())
      for (const json& o : p) all.push_back(o);
    else all.push_back(p);
  }
  return all;
}

// An enemy animator: the parameters the enemy components set, and a state per phase. `hook`
// (a fire hook class, optional) sits on the shooting state.
inline json enemy_controller(const std::string& hook = "") {
  json shoot = {{"name", "Shoot"}};
  if (!hook.empty()) shoot["hooks"] = {hook};
  return {{"parameters", {{"isRunning", false}, {"isShooting", false}, {"isDead", false}}},
          {"default", "Idle"},
          {"states", {{{"name", "Idle"}}, {{"name", "Run"}}, shoot, {{"name", "Dead"}}}},
          {"transitions",
           {{{"from", "any"}, {"to", "Dead"}, {"when", {{"isDead", true}}}},
            {{"from", "Idle"}, {"to", "Run"}, {"when", {{"isRunning", true}}}},
            {{"from", "Idle"}, {"to", "Shoot"}, {"when", {{"isShooting", true}}}},
            {{"from", "Run"}, {"to", "Shoot"}, {"when", {{"isShooting", true}}}},
            {{"from", "Shoot"}, {"to", "Run"}, {"when", {{"isShooting", false}}}}}}};
}

}  // namespace testing_support
