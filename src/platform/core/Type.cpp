/*
 * Looks up component types, their fields and operations by name, and converts a written argument
 * to the kind an operation takes. Types enter through the registry, which owns them for the rest
 * of the run; lookups scan the lists in order and give null for an unknown name.
 */
#include "platform/core/Type.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/Format.h"

namespace eng {

const char* arg_kind_name(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "a whole number";
    case ArgKind::Float:
      return "a number";
    case ArgKind::Text:
      return "a word";
  }
  return "?";
}

// Run this before an operation's call: the wrappers TypeBuilder makes read the argument with
// std::get, which throws if the variant holds another kind.
bool convert_arg(const Arg& in, ArgKind kind, Arg& out, std::string& err) {
  switch (kind) {
    case ArgKind::None:
      out = std::monostate{};
      if (!std::holds_alternative<std::monostate>(in)) {
        err = "takes no argument";
        return false;
      }
      return true;
    // Numbers are accepted as words by printing them, so 7 arrives as "7"; only a missing argument
    // fails.
    case ArgKind::Text:
      if (auto* s = std::get_if<std::string>(&in)) out = *s;
      else if (auto* i = std::get_if<int32_t>(&in)) out = std::to_string(*i);
      else if (auto* f = std::get_if<float>(&in)) out = format_float(*f);
      else {
        err = "needs a word";
        return false;
      }
      return true;
    case ArgKind::Int:
      if (auto* i = std::get_if<int32_t>(&in)) {
        out = *i;
        return true;
      }
      // Text must fit 32 bits: "2147483648" falls through to the error instead of wrapping. A
      // float is refused too, not rounded.
      if (auto* s = std::get_if<std::string>(&in)) {
        auto v = parse_int(*s);
        if (v && *v >= INT32_MIN && *v <= INT32_MAX) {
          out = static_cast<int32_t>(*v);
          return true;
        }
      }
      err = "needs a whole number";
      return false;
    case ArgKind::Float:
      if (auto* f = std::get_if<float>(&in)) {
        out = *f;
        return true;
      }
      if (auto* i = std::get_if<int32_t>(&in)) {
        out = static_cast<float>(*i);
        return true;
      }
      if (auto* s = std::get_if<std::string>(&in)) {
        if (auto v = parse_float(*s)) {
          out = *v;
          return true;
        }
      }
      err = "needs a number";
      return false;
  }
  return false;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const FieldInfo* TypeInfo::static_field(std::string_view n) const {
  for (auto& f : statics)
    if (f.name == n) return &f;
  return nullptr;
}
const OpInfo* TypeInfo::op(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

Registry& Registry::get() {
  // Built on first use, so registrars running during static initialisation can add to it in any
  // order.
  static Registry r;
  return r;
}

void Registry::add(std::unique_ptr<TypeInfo> t) {
  if (find(t->name)) {
    // Two classes under one name would make scene data ambiguous; refuse at start-up.
    std::fprintf(stderr, "component type '%s' registered twice\n", t->name.c_str());
    std::abort();
  }
  // Only the pointer moves, so addresses kept in type_info_of survive growth of the vector.
  types_.push_back(std::move(t));
}

const TypeInfo* Registry::find(std::string_view name) const {
  for (auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

}  // namespace eng
