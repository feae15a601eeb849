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
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/frontend/view/HudFeedback.h"
#include "platform/frontend/window/MixerAudio.h"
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
  // The first frame that sounds, or the end.
  size_t first_sound() const {
    for (size_t i = 0; i < samples.size(); ++i)
      if (samples[i] != 0) return i / kChannels;
    return frames();
  }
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
  d.mixer().set_place(eng::desktop::air_of(g.engine(), game::exports().look.hud).echoes);  // as the window sets it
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

// One frame of level 1 as the window hears it: the events `report` pushes (given the eye, the
// view along +z), read by the HUD's feedback and played by the mixer as the window plays them.
inline Capture front_end_frame(const fs::path& work, const fs::path& sounds,
                               const std::function<void(eng::Engine&, eng::Vec3 eye)>& report) {
  game::Options o;
  o.memory_only = true;
  game::Game g(o);
  std::ostringstream trace, err;
  eng::automation::Runner runner(g.engine(), trace);
  runner.game = game::exports().commands;
  std::string why;
  if (!g.start(why)) throw std::runtime_error(why);
  g.engine().frame();
  if (runner.run_text("set MainMenu.currentlevel 1\nset MainMenu.rifle_code 1\nload Gameplay\nframes 3\nlook 0 0\n",
                      err) != eng::automation::Runner::kDone)
    throw std::runtime_error("front end frame: " + err.str());
  eng::desktop::HudFeedback feel(game::exports().look.hud, game::exports().look.scene.civilian_tag);
  const auto ui = eng::desktop::layout_ui(g.engine(), 1920, 1080);
  feel.update(g.engine(), ui, 1.0f / 60);
  feel.take_sounds();
  const eng::Camera* cam = eng::Camera::main_camera(g.engine());
  if (!cam) throw std::runtime_error("front end frame: no camera in level 1");
  report(g.engine(), cam->object().position());
  g.engine().frame();
  feel.update(g.engine(), ui, 1.0f / 60);
  DiskMixer d(work / "front.raw", sounds, true);
  d.mixer().play(eng::desktop::kEnemyShotClip, 0);  // read before the frame's plays, which land together
  d.mixer().play(eng::desktop::kHurtClip, 0);
  for (const auto& snd : feel.take_sounds()) d.mixer().play_placed(snd.clip, snd.volume, snd.where);
  d.wait_seconds(1.2);
  return d.finish();
}

// Where each sharp start lies, in seconds: the level over a millisecond leaping fourfold over
// what it was 3 ms before, within 18 dB of the loudest, at least 60 ms after the last start.
inline std::vector<double> cracks(const Capture& c) {
  const size_t ms = kRate / 1000;
  std::vector<double> level;
  for (size_t i = 0; i + ms <= c.frames(); i += ms) {
    double e = 0;
    for (size_t j = i; j < i + ms; ++j) e += std::pow(c.samples[j * kChannels] / 32768.0, 2);
    level.push_back(std::sqrt(e / static_cast<double>(ms)));
  }
  const double top = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
  std::vector<double> out;
  for (size_t k = 3; k < level.size(); ++k)
    if (level[k] > 4 * level[k - 3] + 1e-4 && level[k] > top / 8 &&
        (out.empty() || static_cast<double>(k) * 0.001 - out.back() > 0.06))
      out.push_back(static_cast<double>(k) * 0.001);
  return out;
}

// Where `c` holds a copy of `sound`'s first 30 ms, in seconds: the peaks of their normalised
// cross-correlation over 0.6, 15 ms apart at least, up to `within` after the first.
inline std::vector<double> matches(const Capture& c, const Capture& sound, double within) {
  const std::vector<double> x = c.left(), y = sound.left();
  const size_t from = sound.first_sound(), len = static_cast<size_t>(0.03 * kRate);
  if (from + len > y.size() || x.size() <= len) return {};
  const std::vector<double> t(y.begin() + static_cast<std::ptrdiff_t>(from),
                              y.begin() + static_cast<std::ptrdiff_t>(from + len));
  double tt = 0;
  for (double v : t) tt += v * v;
  std::vector<double> r(x.size() - len, 0.0);
  double xx = 0;
  for (size_t i = 0; i < len; ++i) xx += x[i] * x[i];
  for (size_t k = 0; k + len < x.size(); ++k) {
    double xy = 0;
    for (size_t i = 0; i < len; ++i) xy += x[k + i] * t[i];
    r[k] = xx > 1e-9 ? xy / std::sqrt(xx * tt) : 0;
    xx += x[k + len] * x[k + len] - x[k] * x[k];
  }
  std::vector<double> out;
  const auto apart = static_cast<std::ptrdiff_t>(0.015 * kRate);
  for (size_t k = 0; k < r.size(); ++k) {
    if (r[k] < 0.6) continue;
    bool top = true;
    for (std::ptrdiff_t j = -apart; j <= apart && top; ++j) {
      const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(k) + j;
      if (i >= 0 && i < static_cast<std::ptrdiff_t>(r.size()) && j != 0 && (r[i] > r[k] || (r[i] == r[k] && j < 0)))
        top = false;
    }
    const double at = static_cast<double>(k) / kRate;
    if (top && (out.empty() || at - out.front() <= within)) out.push_back(at);
  }
  return out;
}

// The energy of [from, to) seconds of a capture, both channels.
inline double energy(const Capture& c, double from, double to) {
  double e = 0;
  const auto a = std::min(c.frames(), static_cast<size_t>(std::max(0.0, from) * kRate));
  const auto b = std::min(c.frames(), static_cast<size_t>(std::max(0.0, to) * kRate));
  for (size_t i = a * kChannels; i < b * kChannels; ++i) e += (c.samples[i] / 32768.0) * (c.samples[i] / 32768.0);
  return e;
}

// A rifle fired ten times a second, played once on one source as the game plays it.
struct RapidFire {
  static constexpr int kShots = 10;
  static constexpr double kApart = 0.1, kFrom = 0.15, kTo = 0.5;  // the window after the last shot
  size_t shots = 0;                                               // the starts found in the capture
  double tails_kept = 0;  // the window after the last shot, of what it holds with every tail the cap keeps
  double burst = 0;       // the burst's energy, of ten lone shots'
};
// Whether a burst's shots came the given time apart: a busy machine can wake the player late,
// and a burst it did not pace measures the machine, not the mixer.
inline bool paced(const std::vector<double>& shots, double apart) {
  for (size_t k = 1; k < shots.size(); ++k)
    if (std::fabs(shots[k] - shots[k - 1] - apart) > 0.03) return false;
  return true;
}

inline RapidFire rapid_fire(const fs::path& work, const fs::path& sounds, std::string_view clip) {
  const Capture alone = clip_alone(work, sounds, clip, 1.0);
  const double at = static_cast<double>(alone.first_sound()) / kRate;
  Capture burst;
  std::vector<double> shots;
  for (int attempt = 0; attempt < 5; ++attempt) {
    DiskMixer d(work / "burst.raw", sounds, true);
    d.mixer().play(clip, 0);  // read before the burst
    for (int k = 0; k < RapidFire::kShots; ++k) {
      d.mixer().play_one_shot(3, clip, 1);
      d.wait_seconds(RapidFire::kApart);
    }
    d.wait_seconds(1.0);
    burst = d.finish();
    shots = cracks(burst);
    if (paced(shots, RapidFire::kApart)) break;
  }
  RapidFire r;
  r.shots = shots.size();
  if (shots.empty()) return r;
  // What the tails the cap keeps (the last shots') hold in the window, at the times the shots
  // were heard: a burst a busy machine paced unevenly still measures the mixer.
  double whole = 0;
  const size_t kept = std::min(shots.size(), static_cast<size_t>(eng::kOneShotsPerSource));
  for (size_t k = shots.size() - kept; k < shots.size(); ++k) {
    const double ago = shots.back() - shots[k];
    whole += energy(alone, at + ago + RapidFire::kFrom, at + ago + RapidFire::kTo);
  }
  r.tails_kept = energy(burst, shots.back() + RapidFire::kFrom, shots.back() + RapidFire::kTo) / whole;
  r.burst = energy(burst, 0, burst.seconds()) / (RapidFire::kShots * energy(alone, 0, alone.seconds()));
  return r;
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
