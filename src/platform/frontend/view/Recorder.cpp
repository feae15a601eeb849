/*
 * Keeps the session's script as a list of lines in memory, which `text` joins and `write` saves.
 * Successive view turns, and successive frames, are merged into the last line; two flags say
 * whether it may still be rewritten, and adding a line through `line` clears both.
 * `script_line_for` turns a binding into a command, or into an empty string when none would reach
 * it.
 */
#include "platform/frontend/view/Recorder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/core/Component.h"
#include "platform/core/Format.h"
#include "platform/core/Object.h"

namespace eng::desktop {
namespace {

// The replay reads numbers as doubles and narrows them to float: the written text must come
// back as exactly the float that was played, or a long session drifts.
std::string exact(float v) {
  std::string s = format_float(v);
  // Nine significant digits bring back any finite float, so the loop normally ends at once; a NaN
  // equals nothing, and the limit of 17 stops it.
  for (int digits = 9; static_cast<float>(std::strtod(s.c_str(), nullptr)) != v && digits <= 17; ++digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    s = buf;
  }
  return s;
}

bool is_word(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c == ' ' || c == '\t' || c == '#' || c == '\n' || c == '\r') return false;
  return true;
}

// The component a `button NAME` line reaches: the first one in scene order whose type has a
// dispatcher, as the runner finds it.
const Component* first_dispatcher(const Engine& e) {
  const Component* found = nullptr;
  e.for_each_object([&](Object& o) {
    for (auto& c : o.components())
      if (!c->type().dispatcher.empty()) {
        found = c.get();
        return false;
      }
    return true;
  });
  return found;
}

}  // namespace

std::string script_line_for(const Engine& e, const Binding& b, std::string_view level_choice) {
  const Component* target = b.target.get();
  if (!target || !b.op) return "";
  const TypeInfo& type = target->type();
  std::string arg;
  if (auto* i = std::get_if<int32_t>(&b.arg)) arg = std::to_string(*i);
  else if (auto* f = std::get_if<float>(&b.arg)) arg = exact(*f);
  else if (auto* s = std::get_if<std::string>(&b.arg)) arg = *s;
  // An empty string is refused here too, as it would otherwise be written as a call without an
  // argument.
  if (!std::holds_alternative<std::monostate>(b.arg) && !is_word(arg)) return "";

  if (b.op->name == type.dispatcher && std::holds_alternative<std::string>(b.arg) && target == first_dispatcher(e))
    return "button " + arg;
  if (e.find_first(type) != target) return "";
  if (!level_choice.empty() && level_choice == type.name + "." + b.op->name && std::holds_alternative<int32_t>(b.arg))
    return "level " + arg;
  std::string line = "call " + type.name + "." + b.op->name;
  if (!arg.empty()) line += " " + arg;
  return line;
}

void Recorder::set_dt(float seconds) {
  if (seconds == dt_) return;
  dt_ = seconds;
  line("dt " + exact(seconds));
}

void Recorder::look(float yaw, float pitch) {
  std::string l = "look " + exact(yaw) + " " + exact(pitch);
  if (look_last_) {
    lines_.back() = std::move(l);
    return;
  }
  line(std::move(l));
  // Set after `line`, which clears it.
  look_last_ = true;
}

void Recorder::line(std::string command) {
  lines_.push_back(std::move(command));
  look_last_ = frames_last_ = false;
}

void Recorder::frame() {
  ++frames_;
  if (frames_last_) {
    // `run_` counts the frames of this line, `frames_` those of the session: two frames, a look
    // and a frame give "frames 2", the look, "frames 1".
    lines_.back() = "frames " + std::to_string(++run_);
    return;
  }
  line("frames 1");
  run_ = 1;
  frames_last_ = true;
}

bool Recorder::fold(const Mark& m, const std::string& command) {
  // With a mark at 10 lines and three written since, the fold leaves 11. A list already shorter
  // than the mark is refused.
  if (m.frames != frames_ || m.lines > lines_.size()) return false;
  lines_.resize(m.lines);
  line(command);
  return true;
}

std::string Recorder::text() const {
  std::string s = "# A recorded session: replay with shooter --headless --script FILE\n";
  for (const std::string& l : lines_) s += l + "\n";
  return s;
}

bool Recorder::write(const std::string& file, std::string& err) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text();
  // Flushed before the test, so that a failure to write buffered text shows in the stream's state.
  out.flush();
  if (!out) {
    err = "cannot write the recording to " + file;
    return false;
  }
  return true;
}

}  // namespace eng::desktop
