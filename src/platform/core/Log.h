#pragma once
// The game's debug log and the trace of events that scripted runs print.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace eng {

// Every event line ("log: ...", "scene: ...", "sound: ...") goes through here.
using TraceSink = std::function<void(std::string_view line)>;
void set_trace_sink(TraceSink sink);
bool trace_enabled();
void trace(std::string_view line);

// The game's debug log. Lines go to the trace; with no trace attached they go to stderr.
void log(std::string_view text);

// Engine-side problems (bad data, missing parameters): stderr only, never the game's log.
void warn(std::string_view text);

// Debug drawing of rays, spheres and lines; it does nothing unless a debug view listens.
struct DebugColor {
  float r = 1, g = 1, b = 1;
};
struct DebugDraw {
  virtual ~DebugDraw() = default;
  virtual void ray(Vec3 from, Vec3 dir, DebugColor c) = 0;
  virtual void line(Vec3 a, Vec3 b, DebugColor c) = 0;
  virtual void sphere(Vec3 centre, float radius, DebugColor c) = 0;
};
void set_debug_draw(DebugDraw* view);
namespace debug {
bool enabled();  // whether anything listens, so callers can skip gathering what to draw
void ray(Vec3 from, Vec3 dir, DebugColor c = {});
void line(Vec3 a, Vec3 b, DebugColor c = {});
void sphere(Vec3 centre, float radius, DebugColor c = {});
}  // namespace debug

}  // namespace eng
