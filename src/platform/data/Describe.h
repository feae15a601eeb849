#pragma once
// How a component class describes itself, once, for scene data, scripts and bindings:
//
//   void GameManager::describe(eng::TypeBuilder<GameManager>& t) {
//     t.field("enemycounter", &GameManager::enemycounter);
//     t.static_field("isLevelSelection", &GameManager::isLevelSelection);
//     t.op("butonarg", &GameManager::butonarg);
//   }
//   ENG_COMPONENT(GameManager);
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Format.h"
#include "platform/core/Object.h"
#include "platform/core/Type.h"

namespace eng {

// Loads (once per file, then shared) the object template named in scene data; the scene
// loader implements it.
Prefab load_prefab(LoadContext& ctx, const std::string& name, std::string& err);

// --- Codecs: one per C++ field type --------------------------------------------------------

template <class F>
struct Codec;  // specialised below; an unsupported field type fails to compile

namespace codec_detail {
std::string print_object(const Object* o);
bool object_from_json(const nlohmann::json& j, LoadContext& ctx, std::string& err, LoadContext::Bind bind);
// What a reference to a component prints: its object's name, or what a widget shows.
std::string print_component(const Component* c);
}  // namespace codec_detail

template <>
struct Codec<int32_t> {
  static const FieldCodec& get();
};
template <>
struct Codec<float> {
  static const FieldCodec& get();
};
template <>
struct Codec<bool> {
  static const FieldCodec& get();
};
template <>
struct Codec<std::string> {
  static const FieldCodec& get();
};
template <>
struct Codec<Vec3> {
  static const FieldCodec& get();
};
template <>
struct Codec<ObjectRef> {
  static const FieldCodec& get();
};
template <>
struct Codec<Prefab> {
  static const FieldCodec& get();
};

template <class T>
struct Codec<ComponentRef<T>> {
  static const FieldCodec& get() {
    static const FieldCodec c{
        "a path to an object with a component",
        [](const void* v) { return codec_detail::print_component(static_cast<const ComponentRef<T>*>(v)->get()); },
        nullptr,
        [](void* v, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
          auto* ref = static_cast<ComponentRef<T>*>(v);
          return codec_detail::object_from_json(j, ctx, err, [ref](ObjectRef o, std::string& why) {
            T* comp = o ? o->template get<T>() : nullptr;
            if (!comp) {
              why = "object '" + o->path() + "' has no " + type_info_of<T>->name;
              return false;
            }
            *ref = ComponentRef<T>{o, comp};
            return true;
          });
        },
        [](const void* v) -> Object* { return static_cast<const ComponentRef<T>*>(v)->object.get(); }};
    return c;
  }
};

template <class X>
struct Codec<std::vector<X>> {
  static const FieldCodec& get() {
    static const FieldCodec c{"a list",
                              [](const void* v) {
                                auto& list = *static_cast<const std::vector<X>*>(v);
                                std::string s = "[";
                                for (size_t i = 0; i < list.size(); ++i) {
                                  if (i) s += ", ";
                                  s += Codec<X>::get().print(&list[i]);
                                }
                                return s + "]";
                              },
                              nullptr,
                              [](void* v, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
                                if (!j.is_array()) {
                                  err = std::string("expects a list of ") + Codec<X>::get().kind;
                                  return false;
                                }
                                auto& list = *static_cast<std::vector<X>*>(v);
                                list.clear();
                                list.resize(j.size());  // sized once: deferred references point into it
                                for (size_t i = 0; i < j.size(); ++i) {
                                  if (!Codec<X>::get().from_json(&list[i], j[i], ctx, err)) {
                                    err = "entry " + std::to_string(i) + ": " + err;
                                    return false;
                                  }
                                }
                                return true;
                              },
                              nullptr};
    return c;
  }
};

// --- The builder ------------------------------------------------------------------------

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& t) : t_(t) {}

  // Start-up and per-frame steps run in ascending order (default 0), then creation order.
  void order(int o) { t_.order = o; }

  template <class F>
  void field(std::string name, F T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.codec = &Codec<F>::get();
    f.member = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    t_.fields.push_back(std::move(f));
  }
  // One element of an array member, under a name of its own ("headShotCount4").
  template <class F, size_t N>
  void element(std::string name, std::array<F, N> T::*array, size_t i) {
    FieldInfo f;
    f.name = std::move(name);
    f.codec = &Codec<F>::get();
    f.member = [array, i](Component& c) -> void* { return &(static_cast<T&>(c).*array)[i]; };
    t_.fields.push_back(std::move(f));
  }
  template <class F>
  void static_field(std::string name, F* address) {
    FieldInfo f;
    f.name = std::move(name);
    f.codec = &Codec<F>::get();
    f.static_addr = address;
    t_.statics.push_back(std::move(f));
  }

  void op(const char* name, void (T::*fn)()) {
    t_.ops.push_back({name, ArgKind::None, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); }});
  }
  void op(const char* name, void (T::*fn)(int)) {
    t_.ops.push_back(
        {name, ArgKind::Int, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<int32_t>(a)); }});
  }
  void op(const char* name, void (T::*fn)(float)) {
    t_.ops.push_back(
        {name, ArgKind::Float, [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); }});
  }
  void op(const char* name, void (T::*fn)(std::string)) {
    t_.ops.push_back({name, ArgKind::Text,
                      [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); }});
  }
  // A system mirrors the node of objects carrying this type (see TypeInfo::mirrors_node).
  void mirrors_node() { t_.mirrors_node = true; }
  // The operation that the scripted `button NAME` presses go to in this type's scene.
  void dispatcher(const char* op_name) { t_.dispatcher = op_name; }
  // What a reference to a component of this type prints, instead of its object's name.
  void shown_as(std::string (*show)(const T&)) {
    t_.shown_as = [show](const Component& c) { return show(static_cast<const T&>(c)); };
  }

 private:
  TypeInfo& t_;
};

template <class T>
struct Registrar {
  explicit Registrar(const char* name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto t = std::make_unique<TypeInfo>();
    t->name = name;
    // A class that declares its own per-frame step is walked every frame; others never are.
    t->has_update = !std::is_same_v<decltype(&T::on_update), void (Component::*)()>;
    t->create = [] { return std::unique_ptr<Component>(new T()); };
    t->is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    type_info_of<T> = t.get();
    TypeBuilder<T> b(*t);
    T::describe(b);
    Registry::get().add(std::move(t));
  }
};

}  // namespace eng

#define ENG_COMPONENT(T) \
  static const ::eng::Registrar<T> eng_registrar_##T { #T }
#define ENG_COMPONENT_NAMED(T, NAME) \
  static const ::eng::Registrar<T> eng_registrar_##T { NAME }
