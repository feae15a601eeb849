/*
 * Drives the engine from a text script: run_text parses it, run takes the commands in order, and
 * execute carries each one out, passing the longer ones to call, print, set and print_active.
 * Results and trace lines go to the output stream given at construction, while problems come back
 * as text that run reports with the command's line number. Types, operations and fields are found
 * by their registered names, so a script can reach what the components describe. A quit request or
 * a fatal engine error ends the run early.
 */
#include "platform/automation/Runner.h"

#include <cmath>
#include <limits>

#include "platform/core/Camera.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/data/Fields.h"
#include "platform/prefs/Prefs.h"

namespace eng::automation {
namespace {

// Frame times outside this range are either meaningless or would make `wait` spin for ever.
constexpr double kMinDt = 1e-4, kMaxDt = 1.0;

std::string join(const std::vector<std::string>& w) {
  std::string s;
  for (size_t i = 0; i < w.size(); ++i) s += (i ? " " : "") + w[i];
  return s;
}

}  // namespace

// Sets the rotation outright instead of turning from the current one. The pitch is negated, so a
// positive pitch looks up. Without a main camera nothing happens, which is why the commands check
// for one first.
void look(Engine& e, float yaw, float pitch) {
  if (Camera* c = Camera::main_camera(e)) c->object().set_rotation(Quat::euler({-pitch, yaw, 0}));
}

Runner::Runner(Engine& e, std::ostream& out) : e_(e), out_(out) {
  // The sink holds this runner and its stream, so it must not outlive them; the destructor removes
  // it.
  set_trace_sink([this](std::string_view line) { out_ << line << '\n'; });
  run_frame = [this] { e_.frame(); };
}

Runner::~Runner() {
  out_.flush();
  set_trace_sink(nullptr);
}

bool Runner::stopped() const { return e_.quit_requested() || !e_.fatal_error().empty(); }

Runner::Status Runner::run_text(std::string_view text, std::ostream& err) {
  ParseResult p = parse_script(text);
  Status s = run(p.commands, err);
  // Whatever was parsed has run by now. The parse error counts only if those commands succeeded
  // and nothing stopped the run, so a script that quits before its bad line still ends as done.
  if (s == kDone && p.error && !stopped()) {
    err << format_error(*p.error) << '\n';
    return kBadLine;
  }
  return s;
}

Runner::Status Runner::run(const std::vector<Command>& commands, std::ostream& err) {
  for (const Command& c : commands) {
    if (stopped()) break;
    std::string problem;
    const bool done = execute(c, problem);
    // Checked before the command's own result: a fatal error wins over a failed command and gives
    // kFailed, with no line message.
    if (!e_.fatal_error().empty()) {
      out_.flush();
      return kFailed;
    }
    if (!done) {
      // Flushed first so that the output leading up to the failure is out before the message.
      out_.flush();
      err << format_error({c.line, problem}) << '\n';
      return kBadLine;
    }
  }
  out_.flush();
  // A quit request leaves the loop too and counts as done; only a fatal error makes the run fail
  // here.
  return e_.fatal_error().empty() ? kDone : kFailed;
}

void Runner::frames(long long n) {
  // The stop test comes before each frame, so a long wait ends as soon as the game quits or fails.
  for (long long i = 0; i < n && !stopped(); ++i) run_frame();
}

bool Runner::execute(const Command& c, std::string& err) {
  auto fail = [&err](std::string why) {
    err = std::move(why);
    return false;
  };
  // A hook that fails without saying why still fails, in its own words.
  auto ran = [&err](bool ok, const char* what) {
    if (!ok && err.empty()) err = std::string(what) + " failed";
    return ok;
  };
  switch (c.op) {
    case Op::Frames:
      frames(c.count);
      return true;
    case Op::Wait: {
      // Seconds become whole frames, rounded to the nearest: at a frame time of 0.02, a wait of 1
      // runs 50 frames and a wait of 0.005 runs none.
      double n = std::round(c.a / e_.frame_time());
      // Has to precede the cast below, because converting a double that does not fit the integer
      // type is undefined.
      if (n > static_cast<double>(kMaxFrames)) return fail("wait is too long at this frame time");
      frames(static_cast<long long>(n));
      return true;
    }
    case Op::Dt:
      if (c.a < kMinDt || c.a > kMaxDt) return fail("dt must be between 0.0001 and 1 second");
      e_.set_frame_time(static_cast<float>(c.a));
      return true;
    case Op::Load: {
      const std::string& w = c.words[0];
      // A whole number is taken as a build index and anything else as a scene name. The range is
      // tested at full width, before the index is narrowed to int.
      if (auto index = parse_int(w)) {
        if (*index < 0 || *index >= static_cast<long long>(e_.build_list().size()) ||
            !e_.request_load(static_cast<int>(*index)))
          return fail("no scene with build index " + w);
      } else if (!e_.request_load(w)) {
        return fail("no scene named '" + w + "'");
      }
      return true;
    }
    case Op::Button: {
      Component* found = nullptr;
      e_.for_each_object([&](Object& o) {
        for (auto& comp : o.components())
          if (!comp->type().dispatcher.empty()) {
            // The first component whose type names a dispatcher gets the press; later ones are not
            // considered.
            found = comp.get();
            return false;
          }
        return true;
      });
      if (!found) return fail("no button dispatcher in the current scene");
      // Relies on the dispatcher being the name of an operation registered on the same type.
      const OpInfo* op = found->type().op(found->type().dispatcher);
      op->call(*found, Arg{c.words[0]});
      return true;
    }
    case Op::Level: {
      if (game.level.empty()) return fail("level needs the game's level selection, which this build does not have");
      Command call_cmd = c;
      // Rewritten as a call with the game's own TYPE.OPERATION in front, so the level word gets
      // the same argument conversion as in any call.
      call_cmd.words = {game.level, c.words[0]};
      return call(call_cmd, err);
    }
    case Op::Call:
      return call(c, err);
    case Op::Look:
      if (!Camera::main_camera(e_)) return fail("no main camera in the current scene");
      look(e_, static_cast<float>(c.a), static_cast<float>(c.b));
      return true;
    case Op::Aim:
      if (c.words[0] == "sky") {
        if (!Camera::main_camera(e_)) return fail("no main camera in the current scene");
        // Keeps the current yaw and changes only the pitch, to straight up.
        look(e_, Camera::main_camera(e_)->object().rotation().euler_degrees().y, 90);
        return true;
      }
      if (!game.aim) return fail("aim needs colliders, which this build does not have yet");
      return ran(game.aim(e_, c.words[0], err), "aim");
    case Op::Fire:
      if (!game.fire) return fail("fire needs a weapon, which this build does not have yet");
      return ran(game.fire(e_, err), "fire");
    case Op::Destroy: {
      ObjectRef o = e_.find_with_tag(c.words[0]);
      if (!o) return fail("no active object tagged '" + c.words[0] + "'");
      e_.destroy(o);
      return true;
    }
    case Op::Set:
      return set(c, err);
    case Op::Print:
      return print(c, err);
    case Op::PrintActive:
      return print_active(c, err);
    case Op::Screenshot:
      if (!screenshot) return fail("screenshot needs a window (run without --headless)");
      return ran(screenshot(c.words[0], err), "screenshot");
  }
  return fail("unknown command");
}

bool Runner::call(const Command& c, std::string& err) {
  auto fail = [&err](std::string why) {
    err = std::move(why);
    return false;
  };
  const std::string& target = c.words[0];
  // Splits at the first dot, and both sides must be non-empty: ".Reload" and "SniperShooting." are
  // refused.
  size_t dot = target.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
    return fail("'" + target + "' is not TYPE.OPERATION");
  std::string type = target.substr(0, dot), opname = target.substr(dot + 1);
  const TypeInfo* info = Registry::get().find(type);
  if (!info) return fail("unknown type '" + type + "'");
  const OpInfo* op = info->op(opname);
  if (!op) return fail(type + " has no operation '" + opname + "'");
  Component* comp = e_.find_first(*info);
  if (!comp) return fail("no " + type + " in the current scene");
  Arg written;
  if (c.words.size() > 1) {
    // A whole number that fits 32 bits is passed on as an integer, so "7" becomes 7, while
    // "3000000000" and "abc" stay text. With no second word the argument stays empty, and
    // convert_arg decides whether the operation accepts it.
    if (auto i = parse_int(c.words[1]); i && *i >= INT32_MIN && *i <= INT32_MAX) written = static_cast<int32_t>(*i);
    else written = c.words[1];
  }
  Arg arg;
  std::string why;
  if (!convert_arg(written, op->arg, arg, why)) return fail(type + "." + opname + " " + why);
  op->call(*comp, arg);
  return true;
}

bool Runner::print(const Command& c, std::string& err) {
  // The words are joined again so that the output line repeats the name as asked, as in "prefs KEY
  // = 3".
  std::string name = join(c.words);
  std::string value;
  if (c.words[0] == "prefs") {
    value = std::to_string(e_.services().prefs().get_int(c.words[1]));
  } else if (name == "time") {
    value = format_float(e_.time());
  } else if (name == "timescale") {
    value = format_float(e_.time_scale());
  } else if (!field_value(e_, name, value, err)) {
    return false;
  }
  out_ << name << " = " << value << '\n';
  return true;
}

bool Runner::set(const Command& c, std::string& err) {
  auto fail = [&err](std::string why) {
    err = std::move(why);
    return false;
  };
  const std::string& value = c.words.back();
  if (c.words[0] == "prefs") {
    auto v = parse_int(value);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return fail("'" + value + "' is not a 32-bit whole number");
    e_.services().prefs().set_int(c.words[1], static_cast<int32_t>(*v));
    return true;
  }
  const std::string& name = c.words[0];
  if (name == "timescale") {
    // The test below is written as !(v >= 0) so that NaN, which fails every such comparison, is
    // refused along with negative numbers.
    auto v = parse_number(value);
    // Beyond the float range it could not even be held.
    if (!v || !(*v >= 0) || *v > std::numeric_limits<float>::max())
      return fail("'" + value + "' is not a time scale (a number from 0)");
    e_.set_time_scale(static_cast<float>(*v));
    return true;
  }
  if (name == "time") return fail("the game clock cannot be set");
  FieldTarget t;
  if (!find_field(e_, name, t, err)) return false;
  // A field type whose codec has no text reader can only be printed.
  if (!t.field->codec->from_text)
    return fail(name + " is " + t.field->codec->kind + " and cannot be set from a script");
  std::string why;
  if (!t.field->codec->from_text(t.address(), value, why)) return fail(name + ": " + why);
  // The write went straight to the field's memory, so the owner, where there is one, has to be
  // told of it.
  if (t.owner) t.owner->note_fields_changed();
  return true;
}

bool Runner::print_active(const Command& c, std::string& err) {
  const std::string& name = c.words[0];
  Object* o = nullptr;
  FieldTarget t;
  // A field name is tried before an object path. If both fail, the message from the field lookup
  // is the one reported.
  if (find_field(e_, name, t, err)) {
    if (!t.field->codec->as_object) {
      err = name + " does not refer to an object";
      return false;
    }
    o = t.field->codec->as_object(t.address());
  } else if (ObjectRef r = e_.find_path(name)) {
    o = r.get();  // an object path in the scene also names an object
    err.clear();
  } else {
    return false;
  }
  // A reference to no object prints as false instead of failing.
  out_ << "active " << name << " = " << format_bool(o && o->active_in_hierarchy()) << '\n';
  return true;
}

}  // namespace eng::automation
