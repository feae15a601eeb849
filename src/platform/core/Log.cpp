/*
 * Passes text lines to one replaceable sink and drawing calls to one replaceable view, both kept
 * in globals that the whole process shares. With no sink attached, log falls back to stderr while
 * trace drops its line; warn goes to stderr either way.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <string>

namespace eng {
namespace {
TraceSink g_sink;
// Not owned, so a view must be unset with nullptr before it is destroyed.
DebugDraw* g_debug = nullptr;
}  // namespace

void set_trace_sink(TraceSink sink) { g_sink = std::move(sink); }
bool trace_enabled() { return static_cast<bool>(g_sink); }
void trace(std::string_view line) {
  if (g_sink) g_sink(line);
}

void log(std::string_view text) {
  if (g_sink) {
    std::string line = "log: ";
    line += text;
    g_sink(line);
  } else {
    // The precision bounds the read, since a string_view need not end in a null character.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

void warn(std::string_view text) { std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data()); }

void set_debug_draw(DebugDraw* view) { g_debug = view; }
namespace debug {
bool enabled() { return g_debug != nullptr; }
void ray(Vec3 from, Vec3 dir, DebugColor c) {
  if (g_debug) g_debug->ray(from, dir, c);
}
void line(Vec3 a, Vec3 b, DebugColor c) {
  if (g_debug) g_debug->line(a, b, c);
}
void sphere(Vec3 centre, float radius, DebugColor c) {
  if (g_debug) g_debug->sphere(centre, radius, c);
}
}  // namespace debug

}  // namespace eng
