#pragma once
// In-process runs for the weapon tests: a small scene of the test's own, written to a temp
// assets folder, or a level of the game's real content, stepped frame by frame. The trace is
// kept, and an observer sees each line the moment it is written (to look at the game state
// between two steps of one operation).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Game.h"
#include "menu/MainMenu.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Type.h"
#include "platform/physics/Physics.h"
#include "support/Harness.h"

namespace weapons_test {

using nlohmann::json;

class WeaponScene {
 public:
  explicit WeaponScene(float dt = 1.0f / 60.0f) : dt_(dt) {}
  ~WeaponScene() {
    game_.reset();
    eng::set_trace_sink(nullptr);
  }
  WeaponScene(const WeaponScene&) = delete;
  WeaponScene& operator=(const WeaponScene&) = delete;

  // A file the scene names (an animator controller), relative to the assets folder.
  void write(const std::string& rel, const json& j) const { dir_.write(rel, j.dump()); }

  // Builds `objects` in the launch frame (as every build index) and starts them.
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
    frame();
    return built();
  }

  // The game's real content: the menu, then level `level` of the gameplay scene with
  // `rifle_code` handed over as the menu hands it, built and started.
  [[nodiscard]] bool launch_level(int level, int rifle_code, int cash = 0) {
    if (!start({})) return false;
    MainMenu::currentlevel = level;
    MainMenu::rifle_code = rifle_code;
    MainMenu::currentCash = cash;
    engine().request_load("Gameplay");
    frame();
    return built();
  }

  eng::Engine& engine() { return game_->engine(); }
  void frame() { engine().frame(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  float dt() const { return dt_; }

  eng::Object* at(const std::string& path) {
    eng::Object* o = engine().find_path(path).get();
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o;
  }
  template <class T>
  T* get(const std::string& path) {
    eng::Object* o = at(path);
    T* c = o ? o->get<T>() : nullptr;
    EXPECT_NE(c, nullptr) << "no component on " << path;
    return c;
  }
  bool active(const std::string& path) {
    eng::Object* o = at(path);
    return o && o->active_in_hierarchy();
  }

  // The trace lines written since the last call.
  std::vector<std::string> take() { return std::exchange(trace_, {}); }
  // Sees each trace line as it is written, before it is kept.
  std::function<void(std::string_view)> observer;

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
  testing_support::TempDir dir_;
  std::unique_ptr<game::Game> game_;
  std::vector<std::string> trace_;
};

// A field of a component or a static of a game class, by the name the scene data and scripts
// use (`body4`, `headShotCount1a`, `Health_AI3.currentHealth`).
template <class V>
V& field(eng::Component& c, std::string_view name) {
  const eng::FieldInfo* f = c.type().field(name);
  if (!f) {
    ADD_FAILURE() << c.type().name << " has no field " << name;
    static V dummy{};
    return dummy;
  }
  return *static_cast<V*>(f->address(&c));
}
template <class V>
V& static_of(std::string_view type, std::string_view name) {
  const eng::TypeInfo* t = eng::Registry::get().find(type);
  const eng::FieldInfo* f = t ? t->static_field(name) : nullptr;
  if (!f) {
    ADD_FAILURE() << "no static " << type << "." << name;
    static V dummy{};
    return dummy;
  }
  return *static_cast<V*>(f->static_addr);
}
// Turns the main camera to the centre of the nearest active collider tagged `tag`, as the
// scripted `aim` does; false when there is none.
inline bool aim_at_tag(const std::string& tag) {
  eng::Camera* cam = eng::Camera::main_camera();
  if (!cam) return false;
  eng::Collider* c = eng::nearest_collider_with_tag(tag, cam->object().position());
  if (!c) return false;
  cam->object().look_at(c->world_center());
  return true;
}

// --- Scene pieces ------------------------------------------------------------------------

inline json vec(float x, float y, float z) { return json::array({x, y, z}); }

inline json object(const std::string& name, json components = json::array(), json children = json::array()) {
  json o = {{"name", name}};
  if (!components.empty()) o["components"] = std::move(components);
  if (!children.empty()) o["children"] = std::move(children);
  return o;
}

inline json with(json o, const std::string& key, json value) {
  o[key] = std::move(value);
  return o;
}

// An animator controller with the rifle's two flags.
inline json rifle_controller() {
  return {{"parameters", {{"rifleFiring", false}, {"gunAnimation", false}}},
          {"default", "Idle"},
          {"states", json::array({{{"name", "Idle"}}, {{"name", "Firing"}}})},
          {"transitions", json::array({{{"from", "Idle"}, {"to", "Firing"}, {"when", {{"rifleFiring", true}}}},
                                       {{"from", "Firing"}, {"to", "Idle"}, {"when", {{"rifleFiring", false}}}}})}};
}

}  // namespace weapons_test
