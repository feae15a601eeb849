/*
 * Finds a component field from a written TYPE.FIELD name and reads it as text or as a number. Both
 * readers go through find_field, which gives the field's description and, for an instance field,
 * the component holding it. The text reader searches on every call, while NumberRead keeps its
 * result until the owner's object is gone.
 */
#include "platform/data/Fields.h"

#include <cstdint>

#include "platform/data/Describe.h"

namespace eng {

bool find_field(const Engine& e, const std::string& name, FieldTarget& t, std::string& err) {
  size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
    err = "'" + name + "' is not a name (prefs KEY, TYPE.FIELD, time or timescale)";
    return false;
  }
  std::string type = name.substr(0, dot), field = name.substr(dot + 1);
  const TypeInfo* info = Registry::get().find(type);
  if (!info) {
    err = "unknown type '" + type + "'";
    return false;
  }
  // A static wins over an instance field of the same name and needs no component in the scene, so
  // t.owner is left untouched.
  if ((t.field = info->static_field(field))) return true;
  t.field = info->field(field);
  if (!t.field) {
    err = type + " has no field '" + field + "'";
    return false;
  }
  t.owner = e.find_first(*info);
  if (t.owner) return true;
  err = "no " + type + " in the current scene";
  return false;
}

bool field_value(const Engine& e, const std::string& name, std::string& value, std::string& err) {
  FieldTarget t;
  if (!find_field(e, name, t, err)) return false;
  value = t.field->codec->print(t.address());
  return true;
}

bool NumberRead::find(const Engine& e) const {
  FieldTarget t;
  std::string err;
  // Cleared first, so that after a failed search the next read searches again instead of using the
  // old owner.
  kind_ = Kind::None;
  if (name_.empty() || !find_field(e, name_, t, err)) return false;
  const FieldCodec* c = t.field->codec;
  // Codecs are compared by address, which relies on get() returning the same object for a type
  // every time.
  if (c == &Codec<int32_t>::get()) kind_ = Kind::Whole;
  else if (c == &Codec<float>::get()) kind_ = Kind::Real;
  else if (c == &Codec<bool>::get()) kind_ = Kind::Flag;
  else return false;
  field_ = t.field;
  owner_ = t.owner;
  owner_object_ = t.owner ? t.owner->object_ref() : ObjectRef{};
  return true;
}

bool NumberRead::read(const Engine& e, double& out) const {
  // A static has no owner_, so once found it is not searched for again.
  const bool gone = kind_ == Kind::None || (owner_ && !owner_object_.get());
  if (gone && !find(e)) return false;
  const void* at = field_->address(owner_);
  switch (kind_) {
    case Kind::Whole:
      out = *static_cast<const int32_t*>(at);
      return true;
    case Kind::Real:
      out = *static_cast<const float*>(at);
      return true;
    case Kind::Flag:
      out = *static_cast<const bool*>(at) ? 1 : 0;
      return true;
    case Kind::None:
      break;
  }
  return false;
}

}  // namespace eng
