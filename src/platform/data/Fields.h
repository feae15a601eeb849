#pragma once
// The game's fields by their TYPE.FIELD names, as scripts and the export table name them: a
// static of the type, else a field of its first component in scene order. Found as text once
// (the type in the registry, the field in its table, the component in the scene); a NumberRead
// then reads its number each frame as the type it is, without printing or parsing anything,
// until the component it was found on is gone (a scene load).
#include <string>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/Type.h"

namespace eng {

struct FieldTarget {
  const FieldInfo* field = nullptr;
  Component* owner = nullptr;  // null for statics
  void* address() const { return field->address(owner); }
};

// Finds TYPE.FIELD in `e`'s scene; false with what is wrong in `err`.
bool find_field(const Engine& e, const std::string& name, FieldTarget& t, std::string& err);

// The value of TYPE.FIELD as a script's `print` shows it; false with what is wrong in `err`.
bool field_value(const Engine& e, const std::string& name, std::string& value, std::string& err);

// A number field (a whole number, a number or a flag) of the game, read by its name.
class NumberRead {
 public:
  NumberRead() = default;
  explicit NumberRead(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // Its value now; false when the scene has no such field or it holds no number. Found again
  // only once the component it was found on has gone.
  bool read(const Engine& e, double& out) const;

 private:
  enum class Kind { None, Whole, Real, Flag };
  bool find(const Engine& e) const;

  std::string name_;
  // What the name was found to be: kept from read to read.
  mutable const FieldInfo* field_ = nullptr;
  mutable ObjectRef owner_object_;  // reads empty once the owner's object is destroyed
  mutable Component* owner_ = nullptr;
  mutable Kind kind_ = Kind::None;
};

}  // namespace eng
