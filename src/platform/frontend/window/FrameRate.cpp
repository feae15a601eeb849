// The frame-rate benchmark (`--bench-fps`): frames as fast as the machine draws them.
#include <chrono>

#include "platform/frontend/window/DesktopImpl.h"

namespace eng::desktop {

int Desktop::quality_step() const {
  const Impl& d = *impl_;
  return d.prefs.step(d.quality_override);
}

double Desktop::measure_fps(int frames) {
  Impl& d = *impl_;
  // With vsync on, buffer swaps would wait for the display and cap the result at its refresh rate.
  SDL_GL_SetSwapInterval(0);
  d.overlays.unattended = d.guide.unattended = true;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    SDL_Event ev;
    // Events are drained and dropped, so no key or click changes the run being measured.
    while (SDL_PollEvent(&ev)) {
    }
    d.e.frame();
    d.after_frame(d.e.frame_time(), false);
    d.draw(d.e.frame_time());
  }
  d.renderer.finish();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (d.vsync) SDL_GL_SetSwapInterval(1);
  // 600 frames in 4 seconds give 150; no measurable time gives 0.
  return seconds > 0 ? frames / seconds : 0;
}

}  // namespace eng::desktop
