#pragma once
// Sound as it leaves the desktop mixer, captured through SDL's disk audio driver (which writes
// what a sound card would play into a file) and played by the game itself: the scenes the
// soundcheck tool reports on and the mixer's tests measure.
//
// A game scene runs in two parts: a silent lead-in as fast as the machine goes, then the part
// that is heard with the mixer attached, each frame run once the driver has written that much
// sound, so that sounds start where the game starts them, to within the driver's write-behind
// (about 23 ms). The driver then plays at a sound card's pace; a clip alone needs no pace and
// is written as fast as the machine goes.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Exports.h"
#include "Game.h"
#include "platform/audio/Audio.h"
#include "platform/automation/Runner.h"
#include "platform/desktop/MixerAudio.h"
#include "soundgen/meter.h"

namespace soundcheck {
namespace fs = std::filesystem;

// The format the mixer asks the device for; the disk driver takes it as asked.
constexpr int kChannels = 2;
constexpr int kRate = 44100;

struct Capture {
  std::vector<int16_t> samples;  // interleaved, kChannels a frame

  size_t frames() const { return samples.size() / kChannels; }
  double seconds() const { return static_cast<double>(frames()) / kRate; }
  // Loudness units (LUFS) of the loudest 400 ms.
  double loudness() const { return soundgen::lufs(soundgen::loudest_power(samples, kChannels, kRate)); }
  // The same through a phone's loudspeaker (nothing under 500 Hz).
  double phone_loudness() const { return soundgen::lufs(soundgen::phone_power(samples, kChannels, kRate)); }
  // The left channel, nominally -1..1, for the spectra.
  std::vector<double> left() const {
    std::vector<double> x(frames());
    for (size_t i = 0; i < x.size(); ++i) x[i] = samples[i * kChannels] / 32768.0;
    return x;
  }
  soundgen::Clipping clipping() const { return soundgen::clipping(samples, kChannels); }
  double peak_dbfs() const { return soundgen::dbfs(clipping().peak / 32768.0); }
  // The part from `from` seconds on, to `to` (or the end).
  Capture slice(double from, double to = 1e9) const {
    const size_t a = std::min(frames(), static_cast<size_t>(from * kRate));
    const size_t b = std::min(frames(), static_cast<size_t>(to * kRate));
    Capture c;
    if (b > a) c.samples.assign(samples.begin() + a * kChannels, samples.begin() + b * kChannels);
    return c;
  }
};

// The mixer on the disk driver, writing into `file`. One at a time per program, as the mixer is.
class DiskMixer {
 public:
  DiskMixer(fs::path file, const fs::path& sounds, bool real_time) : file_(std::move(file)) {
    fs::remove(file_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    // The driver's wait between buffers, in milliseconds; by default one buffer's length.
    if (real_time) unsetenv("SDL_DISKAUDIODELAY");
    else setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::string err;
    owned_ = eng::make_mixer_audio(sounds, err);
    if (!owned_) throw std::runtime_error("the mixer does not open on the disk driver: " + err);
    mixer_ = owned_.get();
  }
  ~DiskMixer() { owned_.reset(); }
  DiskMixer(const DiskMixer&) = delete;
  DiskMixer& operator=(const DiskMixer&) = delete;

  eng::MixerAudio& mixer() { return *mixer_; }
  // Hands the mixer to an engine's audio, which closes it when it lets go.
  void attach(eng::Audio& audio) { audio.set_backend(std::move(owned_)); }

  size_t frames_written() const {
    std::error_code ec;
    const auto bytes = fs::file_size(file_, ec);
    return ec ? 0 : static_cast<size_t>(bytes) / (2 * kChannels);
  }
  // Returns once the driver has written `frames`. A driver that stops writing is a failure,
  // not a hang: a minute without progress ends the wait.
  void wait_written(size_t frames) const {
    size_t last = frames_written();
    auto since = std::chrono::steady_clock::now();
    for (size_t now = last; now < frames; now = frames_written()) {
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::minutes(1)) {
        throw std::runtime_error("the disk audio driver stopped writing " + file_.string());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  void wait_seconds(double s) const { wait_written(frames_written() + static_cast<size_t>(s * kRate)); }

  // Closes the mixer (when it is still ours) and reads what the driver wrote.
  Capture finish() {
    owned_.reset();
    std::ifstream in(file_, std::ios::binary);
    if (!in) throw std::runtime_error("no capture at " + file_.string());
    Capture c;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    c.samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < c.samples.size(); ++i)
      c.samples[i] =
          static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return c;
  }

 private:
  fs::path file_;
  std::unique_ptr<eng::MixerAudio> owned_;
  eng::MixerAudio* mixer_ = nullptr;
};

// Each clip on its own, played once at full volume, with what follows it to its end.
inline Capture clip_alone(const fs::path& work, const fs::path& sounds, std::string_view clip, double seconds) {
  DiskMixer d(work / "clip.raw", sounds, false);
  d.mixer().play(clip, 1);
  d.wait_seconds(seconds + 0.1);
  return d.finish();
}

// A stretch of the game: `lead_in` run silent and fast, then `heard` with the mixer attached.
struct Scene {
  std::string name, what, lead_in, heard;
};

struct Run {
  Capture capture;
  std::string trace;  // of the heard part
};

inline Run run_scene(const Scene& s, const fs::path& work, const fs::path& sounds) {
  game::Options o;
  o.memory_only = true;
  game::Game g(o);
  std::ostringstream lead_trace, trace, err;
  auto runner = std::make_unique<eng::automation::Runner>(g.engine(), lead_trace);
  runner->game = game::exports().commands;
  std::string why;
  if (!g.start(why)) throw std::runtime_error(why);
  g.engine().frame();
  if (runner->run_text(s.lead_in, err) != eng::automation::Runner::kDone)
    throw std::runtime_error(s.name + " (lead-in): " + err.str());
  runner.reset();
  runner = std::make_unique<eng::automation::Runner>(g.engine(), trace);
  runner->game = game::exports().commands;

  DiskMixer d(work / (s.name + ".raw"), sounds, true);
  d.attach(g.services().audio());
  const size_t base = d.frames_written();
  const double dt = g.engine().frame_time();
  long long n = 0;
  runner->run_frame = [&] {
    d.wait_written(base + static_cast<size_t>(static_cast<double>(++n) * dt * kRate));
    g.engine().frame();
  };
  const auto status = runner->run_text(s.heard, err);
  runner.reset();
  g.services().audio().set_backend(nullptr);  // closes the device: the file is whole
  if (status != eng::automation::Runner::kDone) throw std::runtime_error(s.name + ": " + err.str());
  return {d.finish(), trace.str()};
}

// "Play" in the menu: its own click and the nested "Rifle"'s, in one frame.
inline Scene menu_play() {
  return {"menu_play", "the menu's \"Play\" (two clicks in one frame)", "", "button Play\nwait 0.3\n"};
}

// A lost level 20 in its second alert wave: every hit replays the failed jingle, about two a second.
inline Scene lost_level() {
  return {"lost_level", "level 20 lost, 63 to 67 s: the failed jingle at each hit",
          "set MainMenu.currentlevel 20\nset MainMenu.rifle_code 4\nload Gameplay\nframes 1\nwait 63\n", "wait 4\n"};
}

// The busiest moment of level 20: every enemy out and firing (the player long dead, so each hit
// replays the failed jingle), the heaviest shop rifle fired ten times a second, the last wave's
// warning, a head shot while it sounds and a reload.
inline Scene busiest_moment() {
  std::string heard = "wait 0.5\nlook 0 40\n";
  for (int i = 0, loaded = 0; i < 30; ++i) {
    if (i == 17) heard += "aim Head\n";  // 77.2 s, the warning sounding
    if (i == 18) heard += "look 0 40\n";
    if (loaded == 25) {
      heard += "call Raycast_Shooting.Reload\n";
      loaded = 0;
    }
    heard += "fire\nframes 6\n";
    ++loaded;
  }
  heard += "wait 0.7\n";
  return {"busiest_moment", "level 20, 75 to 79 s: all enemies firing, rapid fire, the warning, a head shot",
          "set MainMenu.currentlevel 20\nset MainMenu.rifle_code 4\nload Gameplay\nframes 1\nwait 75\n", heard};
}

}  // namespace soundcheck
