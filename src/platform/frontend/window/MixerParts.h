#pragma once
// The mixer's parts that know no device: its constants, the limiter, a clip's level curve, a
// sounding voice and its low pass, the loops, the mix table read from mix.json and the place's
// reflections. Only MixerAudio.cpp includes it; the mixer there plays them through SDL_mixer.
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"
#include "platform/frontend/window/MixerAudio.h"

namespace eng::mixer {
namespace fs = std::filesystem;

constexpr int kVoices = 32;  // sounding at once: a burst of fire with tails ringing, plus the interface
// Room for the sounds fading out beside them, so a new one never waits for a fade.
constexpr int kSlots = kVoices + 16;
// Device buffers to try, shortest first: a sound starts on a buffer's edge, so a long buffer
// makes fast fire uneven; a device that cannot keep up with the short one gets a longer one.
// A browser mixes on its main thread, between the game's frames and behind a level's load: a
// buffer shorter than a frame would run dry there.
#ifdef __EMSCRIPTEN__
constexpr int kBufferFrames[] = {1024, 2048};
#else
constexpr int kBufferFrames[] = {256, 512, 1024};
#endif
constexpr float kFadeSeconds = 0.010f;    // short enough to be a cut, long enough not to click
constexpr float kCeiling = 0.891f;        // -1 dBFS: the limiter's ceiling, under any converter's overshoot
constexpr float kLookahead = 0.0015f;     // seconds the limiter sees ahead, over which it turns a peak down
constexpr float kRelease = 0.080f;        // seconds it takes to come back up by e
constexpr float kVolumeGlide = 0.010f;    // seconds the master gain takes to cross its whole range
constexpr float kLoopFadeSeconds = 0.5f;  // a loop comes and goes under everything, never with a step
constexpr float kMaxDelay = 2;            // seconds: a sound from farther than 680 m is not heard at all
constexpr float kNoCutoff = 16000;        // Hz: a low pass from here up changes nothing a player hears
constexpr float kSliderRangeDb = 40;      // from the slider's top to its lowest step above 0
constexpr int kDefaultImportance = 50;
constexpr size_t kLevelBlock = 256;  // frames per step of a clip's level curve
constexpr size_t kMixBlock = 512;    // frames mixed at a time

// Out-of-range and NaN volumes (from scene data or a settings file) become 0..1.
inline float unit(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }
// The same for pans, -1..1; NaN plays from the middle.
inline float side_of(float pan) { return pan >= -1 ? std::min(pan, 1.0f) : pan < -1 ? -1.0f : 0.0f; }

inline float slider_gain(float position) {
  return position > 0 ? std::pow(10.0f, kSliderRangeDb * (position - 1) / 20) : 0.0f;
}

// A look-ahead peak limiter, linked across channels so the image does not shift. Each frame
// needs a gain that brings it under the ceiling; the gain applied is the smallest need over the
// look-ahead, given a slow way back up and then averaged over the same span, so it glides down
// before a peak arrives and is at or under the need of every frame as that frame goes out.
// Signals under the ceiling pass untouched, only late by the look-ahead.
class Limiter {
 public:
  void setup(int channels, int rate) {
    ch_ = channels;
    delay_frames_ = static_cast<size_t>(kLookahead * rate);
    span_ = delay_frames_ + 1;  // a frame's need is seen by every gain applied while it waits
    release_ = 1 - std::exp(-1.0f / (kRelease * rate));
    delay_.assign(std::max<size_t>(1, delay_frames_) * ch_, 0.0f);
    smooth_.assign(span_, 1.0f);
    queue_.assign(span_ + 1, {});
    sum_ = static_cast<double>(span_);
  }

  // In place, `frames` frames of interleaved samples.
  void process(float* x, size_t frames) {
    for (size_t f = 0; f < frames; ++f, ++n_) {
      float* frame = x + f * ch_;
      float peak = 0;
      for (int c = 0; c < ch_; ++c) peak = std::max(peak, std::fabs(frame[c]));
      const float need = peak > kCeiling ? kCeiling / peak : 1.0f;
      // The smallest need of the last `span_` frames: a queue of needs rising from its head.
      while (size_ > 0 && at(size_ - 1).need >= need) --size_;
      at(size_++) = {need, n_};
      if (at(0).frame + span_ <= n_) {
        head_ = (head_ + 1) % queue_.size();
        --size_;
      }
      held_ = std::min(at(0).need, held_ + (1 - held_) * release_);
      sum_ += held_ - smooth_[n_ % span_];
      smooth_[n_ % span_] = held_;
      const float gain = std::min(1.0f, static_cast<float>(sum_ / static_cast<double>(span_)));
      float* kept = delay_.data() + (delay_frames_ ? n_ % delay_frames_ : 0) * ch_;
      for (int c = 0; c < ch_; ++c) {
        const float now = frame[c];
        frame[c] = std::clamp((delay_frames_ ? kept[c] : now) * gain, -kCeiling, kCeiling);
        kept[c] = now;
      }
    }
  }

 private:
  struct Need {
    float need = 1;
    uint64_t frame = 0;
  };
  Need& at(size_t i) { return queue_[(head_ + i) % queue_.size()]; }

  int ch_ = 2;
  size_t delay_frames_ = 0, span_ = 1;
  float release_ = 0, held_ = 1;
  std::vector<float> delay_, smooth_;
  std::vector<Need> queue_;  // room for one more than the span: the newest goes in before the oldest out
  size_t head_ = 0, size_ = 0;
  double sum_ = 1;
  uint64_t n_ = 0;
};

struct Clip {
  Mix_Chunk* chunk = nullptr;  // in the device's format: 16-bit, its channels interleaved
  size_t frames = 0;
  int importance = kDefaultImportance;
  bool world = false;        // heard in the place: its reflections come back
  std::vector<float> level;  // the loudest sample of each kLevelBlock frames, 0..1
};

// Two one-pole low passes in a row (12 dB an octave over the corner), per channel.
struct LowPass {
  float a = 0;  // 0: off
  float z[2][2] = {{0, 0}, {0, 0}};
  float step(int c, float x) {
    z[c][0] += a * (x - z[c][0]);
    z[c][1] += a * (z[c][0] - z[c][1]);
    return z[c][1];
  }
};

struct Voice {
  const Clip* clip = nullptr;  // null: the slot is free
  uint64_t source = 0;
  bool one_shot = false;  // played once on its source: rings on over the source's other sounds
  uint64_t order = 0;     // when it started, in plays
  size_t pos = 0;         // frames mixed so far
  float gain = 0;         // the clip's volume
  float fade = 1;         // scales the gain while it fades out
  float fade_step = 0;
  float pan = 0;    // -1 left .. 1 right: the other side is turned down
  size_t wait = 0;  // frames of silence before it is heard
  LowPass dull;

  bool stopping() const { return fade_step > 0; }
  float level() const { return gain * fade * clip->level[std::min(pos / kLevelBlock, clip->level.size() - 1)]; }
};

// A loop of a layer: it fades towards `target` (1 while it is the layer's, 0 once replaced).
struct LoopVoice {
  const Clip* clip = nullptr;  // null: the slot is free
  Loop layer = Loop::Ambience;
  size_t pos = 0;
  float gain = 0, fade = 0, target = 1;
};

// DIR/mix.json; see the header.
struct MixTable {
  std::map<std::string, int, std::less<>> importance;
  std::set<std::string, std::less<>> world;
};
inline MixTable read_mix(const fs::path& file) {
  MixTable mix;
  auto& out = mix.importance;
  std::error_code ec;
  if (!fs::exists(file, ec)) return mix;
  const std::string where = "audio: " + file.string();
  std::ifstream in(file, std::ios::binary);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    warn(where + ": not a JSON object; every clip counts " + std::to_string(kDefaultImportance));
    return mix;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "importance" && it.key() != "world") warn(where + ": unknown field \"" + it.key() + "\"");
  if (const auto world = j.find("world"); world != j.end()) {
    if (!world->is_array()) warn(where + ": world: expected a list of clip names");
    else
      for (const auto& name : *world)
        if (name.is_string()) mix.world.insert(name.get<std::string>());
        else warn(where + ": world: " + name.dump() + " is not a clip name");
  }
  const auto table = j.find("importance");
  if (table == j.end()) return mix;
  if (!table->is_object()) {
    warn(where + ": importance: expected an object of clip names and whole numbers");
    return mix;
  }
  for (auto it = table->begin(); it != table->end(); ++it) {
    if (!it->is_number_integer()) {
      warn(where + ": importance." + it.key() + ": expected a whole number; it counts " +
           std::to_string(kDefaultImportance));
      continue;
    }
    const auto v = it->get<int64_t>();
    out.emplace(it.key(), static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)));
  }
  return mix;
}

// The place's reflections of the world's sounds: a mono send delayed by each reflection,
// dulled by its own low pass, added back to both sides.
class Place {
 public:
  void setup(int rate) {
    rate_ = rate;
    ring_.assign(static_cast<size_t>(kMaxReflection * static_cast<float>(rate)) + 1, 0.0f);
  }
  void set(const std::vector<Reflection>& r) {
    taps_.clear();
    for (const Reflection& x : r) {
      if (!(x.after_s > 0) || !(x.gain > 0)) continue;
      Tap t;
      t.delay = std::min(ring_.size() - 1, static_cast<size_t>(std::min(x.after_s, kMaxReflection) * rate_));
      t.gain = std::min(x.gain, 1.0f);
      t.a = 1 - std::exp(-2 * std::numbers::pi_v<float> * std::clamp(x.cutoff_hz, 100.0f, kNoCutoff) /
                         static_cast<float>(rate_));
      taps_.push_back(t);
    }
  }
  bool empty() const { return taps_.empty(); }
  // One frame: `in` goes into the ring, and what comes back of the frames before is returned.
  float step(float in) {
    ring_[at_] = in;
    float out = 0;
    for (Tap& t : taps_) {
      const float x = ring_[(at_ + ring_.size() - t.delay) % ring_.size()];
      t.z1 += t.a * (x - t.z1);
      t.z2 += t.a * (t.z1 - t.z2);
      out += t.gain * t.z2;
    }
    at_ = (at_ + 1) % ring_.size();
    return out;
  }

 private:
  struct Tap {
    size_t delay = 1;
    float gain = 0, a = 1, z1 = 0, z2 = 0;
  };
  int rate_ = 44100;
  std::vector<float> ring_;
  std::vector<Tap> taps_;
  size_t at_ = 0;
};

}  // namespace eng::mixer
