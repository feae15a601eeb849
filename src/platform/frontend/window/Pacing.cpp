// The window's frame pacing: a person's session at measured, clamped frame times (under a
// frame-rate cap if one is set), and scripted runs shown at their own pace or as fast as the
// machine draws.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/Services.h"
#include "platform/frontend/window/DesktopImpl.h"
#include "platform/prefs/Prefs.h"

namespace eng::desktop {
namespace {

// A scripted run shown at real speed that falls this far behind (a slow machine, a stall) goes
// on from where it is, rather than racing to catch up.
constexpr double kMostBehindSeconds = 0.25;

}  // namespace

int Desktop::play(const std::string& record_file) {
  Impl& d = *impl_;
  begin_play(record_file);
  while (play_step()) {
    if (d.prefs.frame_cap > 0) {
      const auto due = d.last_frame + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(1.0 / d.prefs.frame_cap));
      std::this_thread::sleep_until(due);
    }
  }
  return end_play();
}

void Desktop::begin_play(const std::string& record_file) {
  Impl& d = *impl_;
  if (!record_file.empty()) {
    d.recorder = std::make_unique<Recorder>(d.level_choice);
    d.make_controls(d.recorder.get());
    d.overlays.recorder = d.recorder.get();
  }
  d.record_file = record_file;
  d.draw(1.0f / 60.0f);
  d.last_frame = std::chrono::steady_clock::now();  // after the first draw, which may take a while to warm up
}

bool Desktop::play_step() {
  Impl& d = *impl_;
  using clock = std::chrono::steady_clock;
  // A tenth of a frame's slack: a browser's frame callbacks come a little early or late.
  if (d.prefs.frame_cap > 0 && clock::now() - d.last_frame < std::chrono::duration<double>(0.9 / d.prefs.frame_cap))
    return true;
  d.controls->invalidate();
  if (!d.events()) return false;
  const auto now = clock::now();
  const float dt = std::clamp(std::chrono::duration<float>(now - d.last_frame).count(), kMinFrame, kMaxFrame);
  d.last_frame = now;
  d.turn_view(dt);
  d.controls->hold(dt * d.e.time_scale());
  d.e.set_frame_time(dt);
  if (d.recorder) d.recorder->set_dt(dt);
  d.debug.clear();
  d.e.frame();
  if (d.recorder) d.recorder->frame();
  if (d.e.quit_requested() || !d.e.fatal_error().empty()) return false;
  d.after_frame(dt, true);
  // A person's session only: a script's run keeps the headless trace, cards or not.
  d.ad_pause.update(d.overlays.card_shown(), *d.controls);
  d.draw(dt);
  return true;
}

int Desktop::end_play() {
  Impl& d = *impl_;
  d.e.services().prefs().flush();
  if (d.recorder) {
    std::string err;
    if (!d.recorder->write(d.record_file, err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
  }
  if (!d.e.fatal_error().empty()) {
    std::fprintf(stderr, "%s\n", d.e.fatal_error().c_str());
    return 1;
  }
  return 0;
}

void Desktop::pace_scripts(bool real_speed) { impl_->real_speed = real_speed; }

void Desktop::scripted_frame() {
  Impl& d = *impl_;
  d.overlays.unattended = d.guide.unattended = true;
  const float dt = d.e.frame_time();
  if (d.real_speed) {
    // A person watching may take a hand: the window's input reaches the game between frames.
    // Closing the window ends the run as the game's own quit would.
    if (!d.events()) d.e.quit();
    d.turn_view(dt);
    d.controls->hold(dt * d.e.time_scale());
  } else {
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) d.e.quit();
  }
  d.debug.clear();
  d.e.frame();
  d.after_frame(dt, d.real_speed);
  d.draw(dt);
  if (!d.real_speed) return;
  // Each frame is shown a frame time after the one before: the script's own pace.
  using clock = std::chrono::steady_clock;
  const auto now = clock::now();
  if (!d.due || *d.due + std::chrono::duration<double>(kMostBehindSeconds) < now) d.due = now;
  *d.due += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(dt));
  std::this_thread::sleep_until(*d.due);
}

void Desktop::show() {
  impl_->overlays.unattended = impl_->guide.unattended = true;
  impl_->draw(impl_->e.frame_time());
  impl_->due.reset();  // the script's clock starts at what is shown first
}

}  // namespace eng::desktop
