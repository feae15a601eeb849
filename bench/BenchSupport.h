#pragma once
// What the benchmarks and the soak runner share: one program run of the game with its frame
// phases timed, brought to level 20 at its busiest, and the process's resident memory.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include <unistd.h>

#include "Exports.h"
#include "Game.h"
#include "level/FPS_Health.h"
#include "menu/MainMenu.h"
#include "platform/anim/Animator.h"
#include "platform/automation/Runner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Stands in for a phase's system in the frame (Engine::set_stepper), steps it and adds up the
// time its steps take, so the frame is split into its phases without the engine knowing.
class TimedSystem final : public eng::FrameSystem {
 public:
  explicit TimedSystem(eng::FrameSystem& inner) : inner_(inner) {}
  void step(double game_dt) override {
    const auto t0 = Clock::now();
    inner_.step(game_dt);
    const double s = seconds_since(t0);
    total_ += s;
    last_ = s;
  }
  double total() const { return total_; }
  double last() const { return last_; }
  void reset() { total_ = last_ = 0; }

 private:
  eng::FrameSystem& inner_;
  double total_ = 0;
  double last_ = 0;
};

// One program run with saved progress in memory, its physics, navigation and animation
// phases timed; the game's own wiring (Game::start) is kept, only the phases are wrapped.
class TimedGame {
 public:
  TimedGame() {
    game::Options o;
    o.memory_only = true;
    game_ = std::make_unique<game::Game>(o);
  }
  ~TimedGame() {
    // The run ends while the stand-ins still stand, as the engine still points at them.
    game_.reset();
    eng::set_trace_sink(nullptr);
  }
  TimedGame(const TimedGame&) = delete;
  TimedGame& operator=(const TimedGame&) = delete;

  // Starts the run and shows the menu (the launch frame). False with `err` on failure.
  bool start(std::string& err) {
    // The game's debug log goes to the trace; with none attached it would print between the figures.
    eng::set_trace_sink([](std::string_view) {});
    if (!game_->start(err)) return false;
    eng::Engine& e = engine();
    auto* physics = e.system<eng::PhysicsWorld>();
    auto* navigation = e.system<eng::NavigationWorld>();
    auto* animation = e.system<eng::AnimationWorld>();
    if (!physics || !navigation || !animation) {
      err = "the game made no physics, navigation or animation world";
      return false;
    }
    physics_ = std::make_unique<TimedSystem>(*physics);
    navigation_ = std::make_unique<TimedSystem>(*navigation);
    animation_ = std::make_unique<TimedSystem>(*animation);
    e.set_stepper(eng::Phase::Physics, physics_.get());
    e.set_stepper(eng::Phase::Navigation, navigation_.get());
    e.set_stepper(eng::Phase::Animation, animation_.get());
    e.frame();
    if (!e.fatal_error().empty()) {
      err = e.fatal_error();
      return false;
    }
    return true;
  }

  eng::Engine& engine() { return game_->engine(); }
  TimedSystem& physics() { return *physics_; }
  TimedSystem& navigation() { return *navigation_; }
  TimedSystem& animation() { return *animation_; }
  double systems_total() const { return physics_->total() + navigation_->total() + animation_->total(); }
  void reset_timers() {
    physics_->reset();
    navigation_->reset();
    animation_->reset();
  }

  // Loads the gameplay scene at `level` and runs its first frame. False with `err` on failure.
  bool enter_level(int level, std::string& err) {
    MainMenu::currentlevel = level;
    eng::Engine& e = engine();
    e.request_load("Gameplay");
    e.frame();
    if (!e.fatal_error().empty()) {
      err = e.fatal_error();
      return false;
    }
    health_ = eng::ref_of(e.find_first<FPS_Health>());
    keep_player_alive();
    return true;
  }

  // The player stays up however long the enemies fire: a lost level would freeze the
  // game behind its panel and stop measuring the busy part.
  void keep_player_alive() {
    if (FPS_Health* h = health_.get()) h->playerHealth = kImmortal;
  }

  // Runs `seconds` of game time, topping up the player's health every few seconds.
  void play(double seconds) {
    eng::Engine& e = engine();
    const double dt = e.frame_time();
    const auto frames = static_cast<uint64_t>(seconds / dt + 0.5);
    for (uint64_t i = 0; i < frames; ++i) {
      if (i % kTopUpEvery == 0) keep_player_alive();
      e.frame();
    }
  }

  static constexpr uint64_t kTopUpEvery = 180;  // frames

 private:
  static constexpr float kImmortal = 1e9f;
  std::unique_ptr<game::Game> game_;
  std::unique_ptr<TimedSystem> physics_, navigation_, animation_;
  eng::ComponentRef<FPS_Health> health_;
};

// Level 20 from the menu, then this much game time: every alert wave has started by 77 s and
// the last fire class opens fire 120 s after its hook, so by 130 s all fifteen enemies shoot.
inline constexpr double kBusyAfter = 130;
inline constexpr int kBusiestLevel = 20;

// Resident memory of this process in bytes, from /proc/self/statm (its second field, in pages).
inline long long resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long long size = 0, resident = 0;
  const int n = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * static_cast<long long>(sysconf(_SC_PAGESIZE)) : -1;
}

// A stream that takes everything and keeps nothing: the trace of a run that is only timed.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One program run driven by the scripted-run commands, as `shooter --headless --script` runs
// it (without the process start), saved progress in memory and the trace thrown away.
struct ScriptedGame {
  static game::Options memory_only() {
    game::Options o;
    o.memory_only = true;
    return o;
  }
  NullBuffer null_buf;
  std::ostream null_out{&null_buf};
  game::Game game{memory_only()};
  eng::automation::Runner runner{game.engine(), null_out};

  ScriptedGame() { runner.game = game::exports().commands; }
};

}  // namespace bench
