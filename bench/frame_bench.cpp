// The cost of one frame of the gameplay scene at level 20, and how much faster than real
// time a headless run goes (simulated seconds per wall-clock second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>

#include "Game.h"
#include "menu/MainMenu.h"

namespace {

void BM_GameplayFrameLevel20(benchmark::State& state) {
  game::Options o;
  o.memory_only = true;
  game::Game g(o);
  std::string err;
  if (!g.start(err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  eng::Engine& e = g.engine();
  e.frame();  // the menu
  MainMenu::currentlevel = 20;
  e.request_load("Gameplay");
  for (int i = 0; i < 60; ++i) e.frame();  // past the load and the start-ups
  if (!e.fatal_error().empty()) {
    state.SkipWithError(e.fatal_error().c_str());
    return;
  }
  for (auto _ : state) e.frame();
  const double sim = static_cast<double>(state.iterations()) * e.frame_time();
  // Counted as a rate: simulated seconds per wall-clock second.
  state.counters["sim_to_wall"] = benchmark::Counter(sim, benchmark::Counter::kIsRate);
  state.counters["objects"] = static_cast<double>(e.object_count());
}
BENCHMARK(BM_GameplayFrameLevel20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
