// What the window's frame costs on the processor before a pixel is drawn, and what it hands
// the GPU: level 20's scene description built (the per-frame walk), the level's fixed batch
// made (once a load, in the window's first frame), and the size of that batch by range, which
// is what a software renderer shades every frame.
//
//   render_bench                      the benchmarks (Google Benchmark flags apply)
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "Exports.h"
#include "platform/frontend/render/StaticWorld.h"
#include "platform/frontend/view/SceneBuilder.h"

namespace {

using eng::desktop::SceneBuilder;
using eng::desktop::SceneDescription;
using eng::desktop::StaticWorldMesh;

constexpr int kWidth = 1280, kHeight = 720;

bool level20(bench::TimedGame& g, benchmark::State& state) {
  std::string err;
  if (!g.start(err) || !g.enter_level(bench::kBusiestLevel, err)) {
    state.SkipWithError(err.c_str());
    return false;
  }
  g.play(5);
  return true;
}

// One frame's scene description of level 20, as the window builds it before drawing: the
// walk of the scene, the figures posed, the level's fixed boxes and its surroundings.
void BM_Level20Description(benchmark::State& state) {
  bench::TimedGame g;
  if (!level20(g, state)) return;
  SceneBuilder builder(game::exports().look.scene);
  builder.set_quality(static_cast<eng::desktop::Quality>(state.range(0)));
  SceneDescription d;
  builder.build(g.engine(), nullptr, kWidth, kHeight, d);
  for (auto _ : state) {
    g.engine().frame();
    builder.build(g.engine(), nullptr, kWidth, kHeight, d);
    benchmark::DoNotOptimize(d.boxes.data());
  }
  state.counters["boxes"] = static_cast<double>(d.boxes.size());
  state.counters["dyn_triangles"] = static_cast<double>(d.dyn.i.size() / 3);
}
BENCHMARK(BM_Level20Description)->ArgName("quality")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first description after a load, made by a builder that has seen nothing yet: the level's
// surroundings read from their text and placed, with the rest of the frame.
void BM_Level20FirstDescription(benchmark::State& state) {
  bench::TimedGame g;
  if (!level20(g, state)) return;
  SceneDescription d;
  for (auto _ : state) {
    SceneBuilder builder(game::exports().look.scene);
    builder.build(g.engine(), nullptr, kWidth, kHeight, d);
    benchmark::DoNotOptimize(d.boxes.data());
  }
}
BENCHMARK(BM_Level20FirstDescription)->Unit(benchmark::kMillisecond);

// The level's fixed batch made from the description, as the renderer makes it after a load (and
// on a change of quality), with the triangles of each of its ranges.
void BM_Level20StaticWorld(benchmark::State& state) {
  bench::TimedGame g;
  if (!level20(g, state)) return;
  SceneBuilder builder(game::exports().look.scene);
  const bool low = state.range(0) == 0;
  builder.set_quality(static_cast<eng::desktop::Quality>(state.range(0)));
  SceneDescription d;
  builder.build(g.engine(), nullptr, kWidth, kHeight, d);
  StaticWorldMesh m;
  for (auto _ : state) {
    m = eng::desktop::build_static_world(d.boxes, d.eye.at, d.sun, low, low ? 0.3f : 0);
    benchmark::DoNotOptimize(m.lit.v.data());
  }
  auto tris = [](const StaticWorldMesh::Range& r) { return static_cast<double>(r.count / 3); };
  double scenery = 0;
  for (const auto& r : m.scenery) scenery += tris(r);
  state.counters["walls_tris"] = tris(m.walls_baked) + tris(m.walls_edged);
  state.counters["tops_tris"] = tris(m.tops_baked) + tris(m.tops_edged);
  state.counters["floors_tris"] = tris(m.floors_baked) + tris(m.floors_edged);
  state.counters["near_scenery_tris"] = tris(m.near_scenery);
  state.counters["far_scenery_tris"] = scenery;
  state.counters["land_tris"] = tris(m.land);
  state.counters["vertices"] = static_cast<double>(m.lit.v.size());
}
BENCHMARK(BM_Level20StaticWorld)->ArgName("quality")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
