#pragma once
// Game statics live for one program run. Each class that owns some registers how to put
// them back to their program-start values, so a test can begin a fresh program run.
#include <functional>

namespace eng {

void register_statics_reset(std::function<void()> reset);
void reset_statics();

// Registers at static-initialisation time: `static eng::StaticsReset r{[] { ... }};`
struct StaticsReset {
  explicit StaticsReset(std::function<void()> reset) { register_statics_reset(std::move(reset)); }
};

}  // namespace eng
