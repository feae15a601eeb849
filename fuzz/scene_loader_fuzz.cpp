// Scene files: any bytes either build a scene or give one message naming the file, and a
// failed load leaves nothing behind. Templates resolve against the real assets folder, so
// inputs can instance the game's own templates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/SceneLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::set_trace_sink([](std::string_view) {});  // log lines of loaded components are noise here
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static eng::SceneLoader loader(SHOOTER_FUZZ_ASSETS);
  const std::string text(reinterpret_cast<const char*>(data), size);
  eng::Engine e;
  std::string err;
  if (loader.load_scene_text(e, "fuzz.json", text, err)) {
    if (!err.empty()) std::abort();
  } else {
    if (err.rfind("fuzz.json: ", 0) != 0 && err.find("templates/") == std::string::npos) std::abort();
    e.end_scene();
    if (e.object_count() != 0) std::abort();  // nothing half-built stays
  }
  e.end_scene();
  return 0;
}
