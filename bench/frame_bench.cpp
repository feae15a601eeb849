// What a frame of the game costs and where it goes: one frame of level 20 split by phase,
// the window's scene description of that frame (figures posed and dressed), a whole headless
// run against the clock, the load of the gameplay scene, and the heap
// allocations of a steady frame.
//
//   frame_bench                       the benchmarks (Google Benchmark flags apply)
//   frame_bench --alloc-sites[=N]     where the allocations of level 20's steady frames come
//                                     from: N (default 64) call stacks, grouped
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "BenchSupport.h"
#include "platform/automation/Runner.h"
#include "platform/frontend/view/SceneBuilder.h"

namespace {

using bench::Clock;
using bench::seconds_since;

// A frame window this long (20 s of game time) stays within one part of the level's course:
// the cost moves as waves start and walkers arrive, so a longer loop would blur the parts.
constexpr int64_t kWindowFrames = 1200;

bool bring_to(bench::TimedGame& g, double game_seconds, benchmark::State& state) {
  std::string err;
  if (!g.start(err) || !g.enter_level(bench::kBusiestLevel, err)) {
    state.SkipWithError(err.c_str());
    return false;
  }
  g.play(game_seconds - g.engine().time());
  return true;
}

// One frame of level 20 after `state.range(0)` seconds of game time, split by phase. Logic is
// the rest of the frame: start steps, per-frame steps and timers (and the end-of-frame
// bookkeeping, which is small).
void BM_Level20Frame(benchmark::State& state) {
  bench::TimedGame g;
  if (!bring_to(g, static_cast<double>(state.range(0)), state)) return;
  eng::Engine& e = g.engine();
  g.reset_timers();
  const bench::alloc::Counts before = bench::alloc::now();
  int64_t frames = 0;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    if (frames % bench::TimedGame::kTopUpEvery == 0) g.keep_player_alive();
    e.frame();
    ++frames;
  }
  const double wall = seconds_since(t0);
  const bench::alloc::Counts used = bench::alloc::since(before);
  const double n = static_cast<double>(frames);
  state.counters["logic_us"] = (wall - g.systems_total()) / n * 1e6;
  state.counters["physics_us"] = g.physics().total() / n * 1e6;
  state.counters["navigation_us"] = g.navigation().total() / n * 1e6;
  state.counters["animation_us"] = g.animation().total() / n * 1e6;
  state.counters["sim_to_wall"] = n * e.frame_time() / wall;
  state.counters["objects"] = static_cast<double>(e.object_count());
  if (bench::alloc::active()) {
    state.counters["news_per_frame"] = static_cast<double>(used.news) / n;
    state.counters["new_bytes_per_frame"] = static_cast<double>(used.new_bytes) / n;
    state.counters["mallocs_per_frame"] = static_cast<double>(used.mallocs) / n;
  }
}
BENCHMARK(BM_Level20Frame)
    ->ArgName("at_s")
    ->Arg(130)  // every wave has started, six enemies fire, the last waves still walk
    ->Arg(180)  // the costliest part: twelve fire while the last walkers go to their posts
    ->Arg(240)  // all fifteen fire from their posts; nobody walks any more
    ->Iterations(kWindowFrames)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// What the window's front end adds to a frame of level 20 before anything is drawn: the scene
// description built from the engine's scene, its figures posed and dressed. Per frame: the
// build's time, the figures and the vertices of the frame's moving geometry.
void BM_Level20Description(benchmark::State& state) {
  bench::TimedGame g;
  if (!bring_to(g, static_cast<double>(state.range(0)), state)) return;
  eng::Engine& e = g.engine();
  eng::desktop::SceneBuilder builder(game::exports().look.scene);
  eng::desktop::SceneDescription d;
  double build = 0, figures = 0, vertices = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (frames % bench::TimedGame::kTopUpEvery == 0) g.keep_player_alive();
    e.frame();
    const auto t0 = Clock::now();
    builder.build(e, nullptr, 1280, 720, d);
    build += seconds_since(t0);
    figures += static_cast<double>(d.figures.size());
    vertices += static_cast<double>(d.dyn.v.size());
    ++frames;
  }
  const double n = static_cast<double>(frames);
  state.counters["build_us"] = build / n * 1e6;
  state.counters["figures"] = figures / n;
  state.counters["dyn_vertices"] = vertices / n;
}
BENCHMARK(BM_Level20Description)
    ->ArgName("at_s")
    ->Arg(180)
    ->Iterations(kWindowFrames)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Swallows the trace: a headless run formats every line as the shooter would for its file.
// A headless scripted run of level 20, as `shooter --headless --script` runs it (without the
// process start): the launch, the load, then 240 s of play. Simulated seconds per second of
// wall-clock time, for the whole run and for the play after the load.
void BM_HeadlessLevel20Run(benchmark::State& state) {
  constexpr double kPlay = 240;
  double wall_load = 0, wall_play = 0;
  for (auto _ : state) {
    bench::ScriptedGame run;
    game::Game& g = run.game;
    eng::automation::Runner& runner = run.runner;
    std::ostream& null_out = run.null_out;
    std::string err;
    if (!g.start(err)) {
      state.SkipWithError(err.c_str());
      return;
    }
    const auto t0 = Clock::now();
    g.engine().frame();
    const auto status = runner.run_text(
        "set MainMenu.currentlevel 20\nload Gameplay\nframes 2\nset FPS_Health.playerHealth 1000000000\n", null_out);
    wall_load += seconds_since(t0);
    const auto t1 = Clock::now();
    const auto played = runner.run_text("wait " + std::to_string(kPlay) + "\n", null_out);
    wall_play += seconds_since(t1);
    if (status != eng::automation::Runner::kDone || played != eng::automation::Runner::kDone) {
      state.SkipWithError("the run's script failed");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["sim_to_wall"] = runs * kPlay / (wall_load + wall_play);
  state.counters["sim_to_wall_after_load"] = runs * kPlay / wall_play;
  state.counters["load_ms"] = wall_load / runs * 1e3;
}
BENCHMARK(BM_HeadlessLevel20Run)->Iterations(3)->Unit(benchmark::kMillisecond);

// The gameplay scene's load from the menu: the old scene's end, the scene file's objects,
// the start steps, the navigation mesh (built at the scene's first step from the level's
// geometry) and the first physics step, which takes every collider into the physics world.
// Two frames: the load frame and the one after it.
void BM_LoadGameplayScene(benchmark::State& state) {
  bench::TimedGame g;
  std::string err;
  if (!g.start(err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  eng::Engine& e = g.engine();
  MainMenu::currentlevel = static_cast<int>(state.range(0));
  double wall = 0, systems = 0, nav = 0, physics = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.request_load(0);
    e.frame();
    const double systems0 = g.systems_total(), nav0 = g.navigation().total(), physics0 = g.physics().total();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    e.request_load("Gameplay");
    e.frame();
    e.frame();
    wall += seconds_since(t0);
    systems += g.systems_total() - systems0;
    nav += g.navigation().total() - nav0;
    physics += g.physics().total() - physics0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["scene_and_start_ms"] = (wall - systems) / n * 1e3;
  state.counters["nav_mesh_ms"] = nav / n * 1e3;
  state.counters["first_physics_ms"] = physics / n * 1e3;
  state.counters["objects"] = static_cast<double>(e.object_count());
  if (!e.fatal_error().empty()) state.SkipWithError(e.fatal_error().c_str());
}
BENCHMARK(BM_LoadGameplayScene)->ArgName("level")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// --- Where the allocations come from -------------------------------------------------------

// Frames of the counter itself, of libstdc++'s allocation layers and of the runtime are
// dropped from the front of a stack: what is left starts at the code that asked.
bool is_plumbing(const std::string& frame) {
  static const char* const kSkip[] = {"bench::alloc::",
                                      "(anonymous namespace)::counted_new",
                                      "operator new",
                                      "malloc",
                                      "calloc",
                                      "realloc",
                                      "__gnu_cxx::new_allocator",
                                      "std::__new_allocator",
                                      "std::allocator_traits",
                                      "std::allocator<"};
  for (const char* s : kSkip)
    if (frame.rfind(s, 0) == 0) return true;
  return frame.find("AllocCounter.cpp") != std::string::npos && frame.find('\n') == std::string::npos;
}

// addr2line's "function(parameters) at /path/file.cpp:line" as "function file.cpp:line": the
// parameter lists and the long spelling of std::string only hide which code it is.
std::string compact(const std::string& frame) {
  std::string f = frame.substr(0, frame.find('\n'));  // inlined callers are left out
  const std::string kString = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
  for (size_t p; (p = f.find(kString)) != std::string::npos;) f.replace(p, kString.size(), "std::string");
  const size_t at = f.rfind(" at ");
  std::string fn = at == std::string::npos ? f : f.substr(0, at);
  std::string where = at == std::string::npos ? "" : f.substr(at + 4);
  // The last top-level parameter list goes; template arguments and "[clone .actor]" stay.
  int depth = 0;
  size_t open = std::string::npos, close = std::string::npos;
  for (size_t i = 0; i < fn.size(); ++i) {
    if (fn[i] == '(' && depth++ == 0) open = i;
    if (fn[i] == ')' && --depth == 0) close = i;
  }
  if (open != std::string::npos && close != std::string::npos && fn.compare(open, 21, "(anonymous namespace)") != 0)
    fn.erase(open, close - open + 1);
  if (const size_t d = where.find(" (discriminator"); d != std::string::npos) where.erase(d);
  if (const size_t slash = where.rfind('/'); slash != std::string::npos) where.erase(0, slash + 1);
  return where.empty() ? fn : fn + "  " + where;
}

constexpr int kShownFrames = 8;

int alloc_sites(int wanted) {
  if (!bench::alloc::active()) {
    std::fprintf(stderr, "this build does not count allocations (sanitizer build)\n");
    return 1;
  }
  for (double at : {130.0, 240.0}) {
    bench::TimedGame g;
    std::string err;
    if (!g.start(err) || !g.enter_level(bench::kBusiestLevel, err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
    g.play(at - g.engine().time());
    const bench::alloc::Counts before = bench::alloc::now();
    g.play(kWindowFrames * g.engine().frame_time());
    const bench::alloc::Counts used = bench::alloc::since(before);
    std::printf(
        "level 20 at %.0f s of game time, %lld frames: %.2f operator new and %.2f malloc calls per frame "
        "(%.0f and %.0f bytes per frame)\n",
        at, static_cast<long long>(kWindowFrames), used.news / double(kWindowFrames),
        used.mallocs / double(kWindowFrames), used.new_bytes / double(kWindowFrames),
        used.malloc_bytes / double(kWindowFrames));

    bench::alloc::record_next(wanted);
    int frames = 0;
    for (; frames < 60 * 60 && bench::alloc::recorded_count() < wanted; ++frames) g.play(g.engine().frame_time());
    const std::vector<bench::alloc::Site> sites = bench::alloc::recorded();
    // Every address is looked up once; stacks are then grouped by the code that asked.
    std::vector<void*> all;
    for (const auto& s : sites) all.insert(all.end(), s.frames.begin(), s.frames.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    const std::vector<std::string> names = bench::alloc::symbolise(all);
    auto name_of = [&](void* a) { return compact(names[std::lower_bound(all.begin(), all.end(), a) - all.begin()]); };
    struct Group {
      int count = 0;
      size_t bytes = 0;
      bool is_new = true;
    };
    std::map<std::string, Group> groups;
    for (const auto& s : sites) {
      std::string key;
      size_t i = 0;
      while (i < s.frames.size() && is_plumbing(name_of(s.frames[i]))) ++i;
      for (int shown = 0; i < s.frames.size() && shown < kShownFrames; ++i, ++shown) {
        const std::string n = name_of(s.frames[i]);
        key += "    " + n + "\n";
        // Stacks are cut where they enter the engine or a phase: which component spawned a
        // bullet does not change where its allocations are made.
        if (n.rfind("eng::Engine::", 0) == 0 || n.find("World::step") != std::string::npos) break;
      }
      Group& gr = groups[key];
      ++gr.count;
      gr.bytes += s.bytes;
      gr.is_new = s.is_new;
    }
    std::vector<std::pair<std::string, Group>> order(groups.begin(), groups.end());
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second.count > b.second.count; });
    std::printf("the next %zu allocations (over %d frames), by where they are made:\n", sites.size(), frames);
    for (const auto& [stack, gr] : order)
      std::printf("\n%d x %s, %zu bytes in all:\n%s", gr.count, gr.is_new ? "operator new" : "malloc", gr.bytes,
                  stack.c_str());
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--alloc-sites", 13) == 0) {
      const char* eq = std::strchr(argv[i], '=');
      return alloc_sites(eq ? std::max(1, std::atoi(eq + 1)) : 64);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
