/*
 * Runs the operations that buttons are bound to, reads those bindings from JSON, and lists the
 * widgets' fields by name. Loading resolves a type name and an operation name through the
 * Registry, converts the argument to what the operation takes, then looks for that component on
 * the target object. A button event later checks that the button is interactable and active before
 * it goes through Binding::call, which needs both a live target and an operation.
 */
#include "platform/ui/Widgets.h"

#include "platform/core/Object.h"
#include "platform/data/Describe.h"

namespace eng {

// True means only that the operation was invoked; whatever it did or returned is not reported. No
// type check is made here: loading looks up the operation and the target component from the same
// TypeInfo, and code that fills a Binding by hand must keep them matched.
bool Binding::call() const {
  Component* c = target.get();
  if (!c || !op) return false;
  op->call(*c, arg);
  return true;
}

// False covers a disabled or inactive button as well as an unbound or vanished target, so a caller
// cannot tell these apart.
bool Button::press() {
  if (!interactable || !is_active_and_enabled()) return false;
  return on_click.call();
}
bool Button::pointer_down() {
  if (!interactable || !is_active_and_enabled()) return false;
  return on_press.call();
}
bool Button::pointer_up() {
  if (!interactable || !is_active_and_enabled()) return false;
  return on_release.call();
}
// Keeps no timer: each call runs the binding once, and the caller spaces the calls by
// repeat_interval().
bool Button::hold() {
  if (!interactable || !is_active_and_enabled()) return false;
  return on_hold.call();
}
// List order decides: the first active object with a positive rate wins, so a rate of 8 gives
// 0.125 seconds. An active object with no RepeatRate, or with a rate of zero, does not end the
// search.
float Button::repeat_interval() const {
  for (const ObjectRef& r : repeat_by) {
    const Object* o = r.get();
    if (!o || !o->active_in_hierarchy()) continue;
    const RepeatRate* rate = o->get<RepeatRate>();
    if (rate && rate->per_second > 0) return 1.0f / rate->per_second;
  }
  return 0;
}

// Must stay above Button::describe, since a specialization has to be declared before any use that
// would instantiate the general template.
template <>
struct Codec<Binding> {
  static const FieldCodec& get() {
    static const FieldCodec c{
        "a binding {\"target\", \"type\", \"op\", \"arg\"}",
        [](const void* v) {
          auto& b = *static_cast<const Binding*>(v);
          return b.op ? b.op->name : std::string("none");
        },
        nullptr,
        [](void* v, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
          auto* b = static_cast<Binding*>(v);
          if (j.is_null()) {  // none; an override may empty a template's binding
            *b = Binding{};
            return true;
          }
          if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("type") ||
              !j["type"].is_string() || !j.contains("op") || !j["op"].is_string()) {
            err = "expects a binding {\"target\": PATH, \"type\": TYPE, \"op\": OPERATION, \"arg\": ...}";
            return false;
          }
          // Refusing unknown keys turns a misspelt "arg" into a load error instead of a binding
          // that silently lacks its argument.
          for (auto& [k, _] : j.items())
            if (k != "target" && k != "type" && k != "op" && k != "arg") {
              err = "binding has an unknown key '" + k + "'";
              return false;
            }
          const TypeInfo* t = Registry::get().find(j["type"].get<std::string>());
          if (!t) {
            err = "binding names unknown component type '" + j["type"].get<std::string>() + "'";
            return false;
          }
          const OpInfo* op = t->op(j["op"].get<std::string>());
          if (!op) {
            err = "binding names unknown operation '" + j["op"].get<std::string>() + "' of " + t->name;
            return false;
          }
          Arg written;
          if (j.contains("arg")) {
            const auto& a = j["arg"];
            // Integers are tested first because is_number() is true for them too: 3 is held as an
            // int32_t, 3.5 as a float.
            if (a.is_number_integer()) written = static_cast<int32_t>(a.get<int64_t>());
            else if (a.is_number()) written = a.get<float>();
            else if (a.is_string()) written = a.get<std::string>();
            else {
              err = "binding argument must be a number or text";
              return false;
            }
          }
          std::string why;
          if (!convert_arg(written, op->arg, b->arg, why)) {
            err = "binding of " + t->name + "." + op->name + ": " + why;
            return false;
          }
          b->op = op;
          // The callback holds the Binding by raw pointer, so it must stay at the same address
          // until the callback has run.
          return codec_detail::object_from_json(j["target"], ctx, err, [b, t](ObjectRef o, std::string& missing) {
            Component* target = o->get(*t);
            if (!target) {
              missing = "binding target '" + o->path() + "' has no " + t->name;
              return false;
            }
            b->target = ComponentRef<Component>{o, target};
            return true;
          });
        },
        nullptr};
    return c;
  }
};

void RectLayout::describe(TypeBuilder<RectLayout>& t) {
  t.field("x", &RectLayout::x);
  t.field("y", &RectLayout::y);
  t.field("width", &RectLayout::width);
  t.field("height", &RectLayout::height);
  t.field("anchor_x", &RectLayout::anchor_x);
  t.field("anchor_y", &RectLayout::anchor_y);
  t.field("color", &RectLayout::color);
}
void Text::describe(TypeBuilder<Text>& t) {
  t.shown_as([](const Text& x) { return x.text; });
  t.field("text", &Text::text);
  t.field("size", &Text::size);
  t.field("color", &Text::color);
  t.field("bold", &Text::bold);
}
void Image::describe(TypeBuilder<Image>& t) {
  t.shown_as([](const Image& x) { return format_float(x.fill); });
  t.field("sprite", &Image::sprite);
  t.field("fill", &Image::fill);
  t.field("color", &Image::color);
}
void Button::describe(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable);
  t.field("on_click", &Button::on_click);
  t.field("on_press", &Button::on_press);
  t.field("on_release", &Button::on_release);
  t.field("on_hold", &Button::on_hold);
  t.field("repeat_by", &Button::repeat_by);
}
void RepeatRate::describe(TypeBuilder<RepeatRate>& t) { t.field("per_second", &RepeatRate::per_second); }
void ScrollView::describe(TypeBuilder<ScrollView>& t) {
  t.field("horizontal_position", &ScrollView::horizontal_position);
}

ENG_COMPONENT(RectLayout);
ENG_COMPONENT(Text);
ENG_COMPONENT(Image);
ENG_COMPONENT(Button);
ENG_COMPONENT(RepeatRate);
ENG_COMPONENT(ScrollView);

}  // namespace eng
