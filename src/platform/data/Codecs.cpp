/*
 * Reads, writes and prints component fields, with one shared table of functions for each C++ field
 * type. TypeBuilder stores a table's address beside each field, and callers pass the field itself
 * as an untyped pointer. Values are checked in full before the field is written, so a refused
 * value leaves the old one in place. Plain values are set at once, while object references go to
 * the load context and are set later, when it runs their bind.
 */
#include <limits>

#include "platform/data/Describe.h"

namespace eng {
namespace codec_detail {

std::string print_object(const Object* o) { return o ? o->name() : "none"; }

// Null covers a reference whose object is gone, because ComponentRef::get checks the object before
// giving the pointer. A type's own shown_as wins over the object's name.
std::string print_component(const Component* c) {
  if (!c) return "none";
  if (c->type().shown_as) return c->type().shown_as(*c);
  return c->object().name();
}

// A path may name an object that does not exist yet, so for a path true means only that it was
// queued; whether the object suits the field is decided when bind runs, which has its own err.
bool object_from_json(const nlohmann::json& j, LoadContext& ctx, std::string& err, LoadContext::Bind bind) {
  if (j.is_null()) return true;  // an empty reference
  if (!j.is_string()) {
    err = "expects an object path (text) or null";
    return false;
  }
  ctx.defer(j.get<std::string>(), std::move(bind));
  return true;
}

}  // namespace codec_detail

namespace {

// JSON numbers are doubles; one beyond the float range would silently become infinity.
bool is_float(const nlohmann::json& j) { return j.is_number() && fits_float(j.get<double>()); }

// The cast is unchecked: F must be the field's exact type. TypeBuilder ensures this by picking
// Codec<F> from the member pointer's own type.
template <class F>
const F& as(const void* v) {
  return *static_cast<const F*>(v);
}
template <class F>
F& as(void* v) {
  return *static_cast<F*>(v);
}

}  // namespace

const FieldCodec& Codec<int32_t>::get() {
  // Built on first call, because component registrars ask for codecs during static initialisation
  // and keep the address. The lambdas capture nothing, which lets them convert to the table's
  // plain function pointers.
  static const FieldCodec c{
      "a whole number", [](const void* v) { return std::to_string(as<int32_t>(v)); },
      [](void* v, std::string_view text, std::string& err) {
        auto n = parse_int(text);
        if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) {
          err = "'" + std::string(text) + "' is not a 32-bit whole number";
          return false;
        }
        as<int32_t>(v) = static_cast<int32_t>(*n);
        return true;
      },
      [](void* v, const nlohmann::json& j, LoadContext&, std::string& err) {
        // The unsigned case is tested first as uint64_t: 18446744073709551615 read as int64_t
        // would turn into -1 and pass the range check. A number written 3.0 is floating-point to
        // the JSON library and is refused.
        if (!j.is_number_integer() || (j.is_number_unsigned() && j.get<uint64_t>() > INT32_MAX) ||
            (!j.is_number_unsigned() && (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX))) {
          err = "expects a 32-bit whole number";
          return false;
        }
        as<int32_t>(v) = static_cast<int32_t>(j.get<int64_t>());
        return true;
      },
      nullptr};
  return c;
}

const FieldCodec& Codec<float>::get() {
  static const FieldCodec c{"a number", [](const void* v) { return format_float(as<float>(v)); },
                            [](void* v, std::string_view text, std::string& err) {
                              // The scene loader's rule: nothing beyond the float range.
                              auto f = parse_float(text);
                              // An empty result covers both malformed text and a number too large;
                              // parse_number tells them apart, so 1e39 gets the message about
                              // range and "abc" does not.
                              if (!f) {
                                err = "'" + std::string(text) + "' is not a number" +
                                      (parse_number(text) ? " within the range of a float" : "");
                                return false;
                              }
                              as<float>(v) = *f;
                              return true;
                            },
                            [](void* v, const nlohmann::json& j, LoadContext&, std::string& err) {
                              // Whole JSON numbers pass as well, so 2 reads as 2.0; 1e39 is beyond
                              // the float maximum of about 3.4e38 and fails.
                              if (!is_float(j)) {
                                err = "expects a number";
                                return false;
                              }
                              as<float>(v) = j.get<float>();
                              return true;
                            },
                            nullptr};
  return c;
}

const FieldCodec& Codec<bool>::get() {
  static const FieldCodec c{"true or false", [](const void* v) { return format_bool(as<bool>(v)); },
                            [](void* v, std::string_view text, std::string& err) {
                              auto b = parse_bool(text);
                              if (!b) {
                                err = "'" + std::string(text) + "' is not true or false";
                                return false;
                              }
                              as<bool>(v) = *b;
                              return true;
                            },
                            [](void* v, const nlohmann::json& j, LoadContext&, std::string& err) {
                              // Numbers and text are not converted: 1 and "true" are both refused
                              // in scene data.
                              if (!j.is_boolean()) {
                                err = "expects true or false";
                                return false;
                              }
                              as<bool>(v) = j.get<bool>();
                              return true;
                            },
                            nullptr};
  return c;
}

const FieldCodec& Codec<std::string>::get() {
  // Any text is valid, empty included, so setting from a script has no failing case; scene data is
  // checked for its JSON type.
  static const FieldCodec c{"text", [](const void* v) { return as<std::string>(v); },
                            [](void* v, std::string_view text, std::string&) {
                              as<std::string>(v) = std::string(text);
                              return true;
                            },
                            [](void* v, const nlohmann::json& j, LoadContext&, std::string& err) {
                              if (!j.is_string()) {
                                err = "expects text";
                                return false;
                              }
                              as<std::string>(v) = j.get<std::string>();
                              return true;
                            },
                            nullptr};
  return c;
}

const FieldCodec& Codec<Vec3>::get() {
  static const FieldCodec c{
      "a vector [x, y, z]",
      [](const void* v) {
        const Vec3& p = as<Vec3>(v);
        return "[" + format_float(p.x) + ", " + format_float(p.y) + ", " + format_float(p.z) + "]";
      },
      nullptr,
      [](void* v, const nlohmann::json& j, LoadContext&, std::string& err) {
        // The size test has to come before the indexing, since reading past the end of a const
        // JSON array is undefined. All three entries are checked before the write, so a vector is
        // never half replaced.
        if (!j.is_array() || j.size() != 3 || !is_float(j[0]) || !is_float(j[1]) || !is_float(j[2])) {
          err = "expects a vector [x, y, z]";
          return false;
        }
        as<Vec3>(v) = Vec3{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
      },
      nullptr};
  return c;
}

const FieldCodec& Codec<ObjectRef>::get() {
  static const FieldCodec c{"an object path",
                            [](const void* v) { return codec_detail::print_object(as<ObjectRef>(v).get()); }, nullptr,
                            [](void* v, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
                              auto* ref = static_cast<ObjectRef*>(v);
                              // The bind keeps the field's address, so the field must not move
                              // until the load context runs it. This is why the list codec sizes
                              // its vector once before reading entries.
                              return codec_detail::object_from_json(j, ctx, err, [ref](ObjectRef o, std::string&) {
                                *ref = o;
                                return true;
                              });
                            },
                            [](const void* v) -> Object* { return as<ObjectRef>(v).get(); }};
  return c;
}

const FieldCodec& Codec<Prefab>::get() {
  static const FieldCodec c{"an object template file",
                            [](const void* v) {
                              const Prefab& p = as<Prefab>(v);
                              return p ? p->source() : std::string("none");
                            },
                            nullptr,
                            [](void* v, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
                              if (j.is_null()) {  // none; an override may empty a template's value
                                as<Prefab>(v) = nullptr;
                                return true;
                              }
                              if (!j.is_string()) {
                                err = "expects an object template file name";
                                return false;
                              }
                              // Loaded at once rather than deferred, since a template comes from a
                              // file of its own. The result goes to a local first, so a failed
                              // load keeps the field's previous template.
                              Prefab p = load_prefab(ctx, j.get<std::string>(), err);
                              if (!p) return false;
                              as<Prefab>(v) = std::move(p);
                              return true;
                            },
                            nullptr};
  return c;
}

}  // namespace eng
