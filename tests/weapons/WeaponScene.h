#pragma once
// The weapon tests' scene: the shared live scene (tests/support/LiveScene.h) with a missing
// object or component counted as a failure, and the pieces the weapon tests build from.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Camera.h"
#include "platform/core/Type.h"
#include "platform/physics/Physics.h"
#include "support/LiveScene.h"

namespace weapons_test {

using nlohmann::json;

class WeaponScene : public testing_support::LiveScene {
 public:
  using LiveScene::LiveScene;

  eng::Object* at(const std::string& path) {
    eng::Object* o = LiveScene::at(path);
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
inline bool aim_at_tag(eng::Engine& e, const std::string& tag) {
  eng::Camera* cam = eng::Camera::main_camera(e);
  if (!cam) return false;
  eng::Collider* c = eng::nearest_collider_with_tag(e, tag, cam->object().position());
  if (!c) return false;
  cam->object().look_at(c->world_center());
  return true;
}

// --- Scene pieces ------------------------------------------------------------------------

inline json vec(float x, float y, float z) { return json::array({x, y, z}); }

using testing_support::object;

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
