#pragma once
// The one description of every component type: its name, execution order, fields (for scene
// data, scripted `print`/`set`) and operations callable by name (delayed calls, control bindings).
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Ref.h"

namespace eng {

class Component;
template <class T>
class TypeBuilder;  // platform/data/Describe.h

// The argument of an operation called by name.
using Arg = std::variant<std::monostate, int32_t, float, std::string>;
enum class ArgKind { None, Int, Float, Text };
const char* arg_kind_name(ArgKind k);
// Converts a written argument to the operation's kind; false with a message when it cannot.
bool convert_arg(const Arg& in, ArgKind kind, Arg& out, std::string& err);

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

// Resolves references written as paths once every object of a file exists.
struct LoadContext {
  virtual ~LoadContext() = default;
  // `bind` gets the object at `path`; false with `err` when it cannot take it.
  using Bind = std::function<bool(ObjectRef, std::string& err)>;
  virtual void defer(std::string path, Bind bind) = 0;
  // Object templates and other files are named relative to the assets folder.
  virtual std::string asset_path(const std::string& name) const = 0;
};

// How one C++ type of field is read from scene data, written from a script and printed.
struct FieldCodec {
  const char* kind;  // for messages: "a whole number", "an object path", ...
  std::string (*print)(const void* value);
  bool (*from_text)(void* value, std::string_view text, std::string& err);  // may be null
  bool (*from_json)(void* value, const nlohmann::json& j, LoadContext& ctx, std::string& err);
  Object* (*as_object)(const void* value);  // null for non-references
};

struct FieldInfo {
  std::string name;
  const FieldCodec* codec = nullptr;
  void* static_addr = nullptr;              // statics
  std::function<void*(Component&)> member;  // instance fields
  void* address(Component* c) const { return static_addr ? static_addr : member(*c); }
};

struct TypeInfo {
  std::string name;
  int order = 0;
  bool has_update = false;
  // A system keeps a copy of the node of objects carrying it (colliders and rigidbodies have
  // bodies in the physics world): the engine lists such objects in its change list.
  bool mirrors_node = false;
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component&)> is_instance;
  std::vector<FieldInfo> fields;
  std::vector<FieldInfo> statics;
  std::vector<OpInfo> ops;
  std::string dispatcher;  // the operation a `button NAME` press goes to, if any
  // What a reference to a component of this type prints (a widget prints what it shows);
  // null: its object's name.
  std::function<std::string(const Component&)> shown_as;

  const FieldInfo* field(std::string_view n) const;
  const FieldInfo* static_field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

class Registry {
 public:
  static Registry& get();
  void add(std::unique_ptr<TypeInfo> t);
  const TypeInfo* find(std::string_view name) const;
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

template <class T>
inline const TypeInfo* type_info_of = nullptr;

}  // namespace eng
