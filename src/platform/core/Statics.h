#pragma once
// Game statics live for one program run. Each class that owns some registers how to put
// them back to their program-start values, so a test can begin a fresh program run.
#include <functional>
#include <tuple>

namespace eng {

void register_statics_reset(std::function<void()> reset);
void reset_statics();

// Registers at static-initialisation time: `static eng::StaticsReset r{[] { ... }};`
struct StaticsReset {
  explicit StaticsReset(std::function<void()> reset) { register_statics_reset(std::move(reset)); }
};

// Registers a reset that puts each of `statics` back to the value it holds when this is made.
// Defined after the statics' own definitions, in the same file (which makes them first), it
// takes their program-start values from those definitions, so each value is written once:
//   int32_t MainMenu::currentlevel = 1;
//   static const eng::ResetToInitial reset_menu{MainMenu::currentlevel, ...};
template <class... T>
struct ResetToInitial {
  explicit ResetToInitial(T&... statics) {
    register_statics_reset([&statics..., initial = std::tuple<T...>(statics...)] { std::tie(statics...) = initial; });
  }
};

}  // namespace eng
