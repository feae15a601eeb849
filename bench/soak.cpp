// soak: long simulated sessions, in which a leak or a slowly growing list would show.
//
//   play    level 20 with the player kept alive, for the whole time;
//   loads   level 19 from the menu's level list, Restart, Next (the level selection), level
//           20, Restart, Main menu, and again, through the buttons a player presses.
//
// For each: the frame cost near the start and at the end (they should be within 10%), and the
// resident memory after the first simulated minute and at the end (it should grow by at most
// 1 MiB). The run fails (status 1) when memory grows by more or the game stops; frame costs
// are timings and are only printed.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/automation/Runner.h"

namespace {

constexpr long long kMemoryLimit = 1 << 20;  // bytes of growth allowed
constexpr double kMinute = 60;

double mib(long long bytes) { return static_cast<double>(bytes) / (1 << 20); }

// Thread CPU time: the soak is often run beside builds, and the frame costs it compares
// should move as little as can be with what else the machine does.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
  std::string what;
  std::string start_window, end_window;  // what "start" and "end" measured
  double start_us = 0, end_us = 0;
  long long rss_first_minute = 0, rss_end = 0;
  size_t objects_start = 0, objects_end = 0;
};

bool report(const Figures& f) {
  const double change = f.start_us > 0 ? (f.end_us / f.start_us - 1) * 100 : 0;
  const long long growth = f.rss_end - f.rss_first_minute;
  std::printf("%s\n", f.what.c_str());
  std::printf("  frame cost  %.2f us (%s), %.2f us (%s): %+.1f%%%s\n", f.start_us, f.start_window.c_str(), f.end_us,
              f.end_window.c_str(), change, change > 10 || change < -10 ? "  -- more than 10% apart" : "");
  std::printf("  resident    %.2f MiB after the first simulated minute, %.2f MiB at the end: %+.3f MiB%s\n",
              mib(f.rss_first_minute), mib(f.rss_end), mib(growth),
              growth > kMemoryLimit ? "  -- GREW BY MORE THAN 1 MiB" : "");
  std::printf("  objects     %zu at the start, %zu at the end\n", f.objects_start, f.objects_end);
  std::fflush(stdout);
  return growth <= kMemoryLimit;
}

// Level 20: the frame cost follows the waves until every enemy is at its post (3.5 minutes
// in), so "start" is the first minute after that when the run is long enough for it.
bool soak_play(double minutes) {
  constexpr int kSettled = 4;
  bench::TimedGame g;
  std::string err;
  if (!g.start(err) || !g.enter_level(bench::kBusiestLevel, err)) {
    std::fprintf(stderr, "soak: %s\n", err.c_str());
    return false;
  }
  eng::Engine& e = g.engine();
  const double frames_per_minute = kMinute / e.frame_time();
  auto timed_minute = [&] {
    const double t0 = cpu_seconds();
    g.play(kMinute);
    return (cpu_seconds() - t0) / frames_per_minute * 1e6;
  };
  const int total = static_cast<int>(minutes + 0.5);
  Figures f;
  f.objects_start = e.object_count();
  f.start_us = timed_minute();
  f.start_window = "minute 1, before the level settles";
  f.rss_first_minute = bench::resident_bytes();
  int done = 1;
  if (total >= kSettled + 2) {
    g.play((kSettled - done) * kMinute);
    f.objects_start = e.object_count();
    f.start_us = timed_minute();
    f.start_window = "minute " + std::to_string(kSettled + 1);
    done = kSettled + 1;
  }
  if (total - done > 1) g.play((total - done - 1) * kMinute);
  f.end_us = timed_minute();
  f.end_window = "last minute";
  f.rss_end = bench::resident_bytes();
  f.objects_end = e.object_count();
  if (!e.fatal_error().empty()) {
    std::fprintf(stderr, "soak: %s\n", e.fatal_error().c_str());
    return false;
  }
  char what[96];
  std::snprintf(what, sizeof what, "play: level 20 for %.1f simulated minutes", e.time() / kMinute);
  f.what = what;
  return report(f);
}

// One round of loads, about 55 s of game time. The health is set after each load: a lost
// level would wait behind its panel instead of loading on.
constexpr double kRoundSeconds = 55;
constexpr const char* kRound = R"(level 19
wait 5
frames 1
set FPS_Health.playerHealth 1000000000
wait 10
button Restart
frames 1
set FPS_Health.playerHealth 1000000000
wait 10
button Next
frames 1
level 20
wait 5
frames 1
set FPS_Health.playerHealth 1000000000
wait 10
button Restart
frames 1
set FPS_Health.playerHealth 1000000000
wait 10
button Mainmenu
wait 3
frames 1
)";

bool soak_loads(double minutes) {
  bench::ScriptedGame run;
  game::Game& g = run.game;
  eng::automation::Runner& runner = run.runner;
  std::string err;
  if (!g.start(err)) {
    std::fprintf(stderr, "soak: %s\n", err.c_str());
    return false;
  }
  eng::Engine& e = g.engine();
  e.frame();
  if (runner.run_text("set prefs Levels 20\n", std::cerr) != eng::automation::Runner::kDone) return false;

  std::vector<double> round_us;
  Figures f;
  const int rounds = std::max(2, static_cast<int>(minutes * kMinute / kRoundSeconds));
  for (int r = 0; r < rounds; ++r) {
    const uint64_t frames0 = e.frame_count();
    const double t0 = cpu_seconds();
    if (runner.run_text(kRound, std::cerr) != eng::automation::Runner::kDone || !e.fatal_error().empty()) {
      std::fprintf(stderr, "soak: round %d of the loads stopped%s%s\n", r + 1, e.fatal_error().empty() ? "" : ": ",
                   e.fatal_error().c_str());
      return false;
    }
    round_us.push_back((cpu_seconds() - t0) / static_cast<double>(e.frame_count() - frames0) * 1e6);
    if (r == 0) {
      f.rss_first_minute = bench::resident_bytes();
      f.objects_start = e.object_count();
    }
  }
  f.rss_end = bench::resident_bytes();
  f.objects_end = e.object_count();
  // Most of a round's cost is its four navigation mesh builds; the median of a few rounds on
  // each side keeps an odd slow one out. The first round also reads and checks the object
  // templates, once for the run, so the start is taken after it when there are rounds enough.
  const size_t skip = round_us.size() >= 3 ? 1 : 0;
  const size_t k = std::clamp<size_t>((round_us.size() - skip) / 3, 1, 5);
  const auto first = round_us.begin() + static_cast<long>(skip);
  f.start_us = median({first, first + static_cast<long>(k)});
  f.end_us = median({round_us.end() - static_cast<long>(k), round_us.end()});
  f.start_window = k == 1 ? "round " + std::to_string(skip + 1)
                          : "median of rounds " + std::to_string(skip + 1) + " to " + std::to_string(skip + k);
  f.end_window = k == 1 ? std::string("last round") : "median of the last " + std::to_string(k) + " rounds";
  char what[128];
  std::snprintf(what, sizeof what, "loads: %d rounds, %.1f simulated minutes, %d gameplay and %d menu loads", rounds,
                e.time() / kMinute, rounds * 4, rounds * 2);
  f.what = what;
  return report(f);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"soak: long simulated sessions of level 20 and of level loads"};
  double minutes = 30;
  std::string only;
  app.add_option("--minutes", minutes, "Simulated minutes of each part (default 30)")
      ->check(CLI::Range(2.0, 24 * 60.0));
  app.add_option("--only", only, "Run one part: play or loads")->check(CLI::IsMember({"play", "loads"}));
  CLI11_PARSE(app, argc, argv);

  bool ok = true;
  if (only.empty() || only == "play") ok = soak_play(minutes) && ok;
  if (only.empty() || only == "loads") ok = soak_loads(minutes) && ok;
  std::printf("%s\n", ok ? "soak: passed" : "soak: FAILED");
  return ok ? 0 : 1;
}
