#include "platform/frontend/window/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"

namespace eng {
namespace {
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

bool g_open = false;  // SDL_mixer keeps one device per program

// Out-of-range and NaN volumes (from scene data or a settings file) become 0..1.
float unit(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }
// The same for pans, -1..1; NaN plays from the middle.
float side_of(float pan) { return pan >= -1 ? std::min(pan, 1.0f) : pan < -1 ? -1.0f : 0.0f; }

float slider_gain(float position) {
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
MixTable read_mix(const fs::path& file) {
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

class SdlMixerAudio final : public MixerAudio {
 public:
  SdlMixerAudio(fs::path dir, int rate, int channels, int buffer_frames)
      : dir_(std::move(dir)),
        mix_(read_mix(dir_ / "mix.json")),
        ch_(channels),
        rate_(rate),
        buffer_frames_(static_cast<size_t>(buffer_frames)),
        fade_step_(1 / (kFadeSeconds * rate)),
        glide_(1 / (kVolumeGlide * rate)),
        loop_step_(1 / (kLoopFadeSeconds * rate)),
        acc_(kMixBlock * channels) {
    limiter_.setup(channels, rate);
    place_.setup(rate);
    master_ = target_gain();
    music_gain_ = music_target();
    Mix_SetPostMix(&SdlMixerAudio::postmix, this);
  }
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  ~SdlMixerAudio() override {
    // The device stops before the hook goes, so what it played up to its close was mixed here,
    // and before the clips are freed under the mixing thread.
    Mix_CloseAudio();
    Mix_SetPostMix(nullptr, nullptr);
    for (auto& [name, clip] : clips_)
      if (clip.chunk) Mix_FreeChunk(clip.chunk);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
  }

  void play(std::string_view clip, float volume) override { play_on(0, clip, volume); }

  void play_placed(std::string_view clip, float volume, const Placement& where) override {
    if (paused_) return;
    const Clip* c = load(clip);
    if (!c) return;
    Voice v = voice(*c, 0, volume);
    v.pan = side_of(where.pan);
    v.wait = static_cast<size_t>(std::clamp(where.delay >= 0 ? where.delay : 0.0f, 0.0f, kMaxDelay) * rate_);
    if (where.cutoff_hz > 0 && where.cutoff_hz < kNoCutoff)
      v.dull.a = 1 - std::exp(-2 * std::numbers::pi_v<float> * where.cutoff_hz / static_cast<float>(rate_));
    std::lock_guard lock(mu_);
    start(v);
  }

  void play_on(uint64_t source, std::string_view clip, float volume) override {
    if (paused_) return;
    const Clip* c = load(clip);
    if (!c) return;
    std::lock_guard lock(mu_);
    if (source)
      for (Voice& v : voices_)
        if (v.clip && v.source == source && !v.one_shot && !v.stopping()) stop(v);
    start(voice(*c, source, volume));
  }

  void play_one_shot(uint64_t source, std::string_view clip, float volume) override {
    if (paused_) return;
    const Clip* c = load(clip);
    if (!c) return;
    std::lock_guard lock(mu_);
    // At the cap, the source's oldest one-shot gives way: by then it is deep in its tail.
    Voice* oldest = nullptr;
    int ringing = 0;
    for (Voice& v : voices_) {
      if (!v.clip || v.source != source || !v.one_shot || v.stopping()) continue;
      ++ringing;
      if (!oldest || v.order < oldest->order) oldest = &v;
    }
    if (oldest && ringing >= kOneShotsPerSource) stop(*oldest);
    Voice v = voice(*c, source, volume);
    v.one_shot = true;
    start(v);
  }

  void play_loop(Loop layer, std::string_view clip, float volume) override {
    const Clip* c = clip.empty() ? nullptr : load(clip);
    std::lock_guard lock(mu_);
    LoopVoice* same = nullptr;
    for (LoopVoice& l : loops_) {
      if (!l.clip || l.layer != layer) continue;
      if (c && l.clip == c && !same) same = &l;
      else l.target = 0;
    }
    if (same) {
      same->gain = unit(volume);
      same->target = 1;
      return;
    }
    if (!c) return;
    // A free slot, else the fade nearest its end.
    LoopVoice* slot = nullptr;
    for (LoopVoice& l : loops_)
      if (!l.clip || (l.target == 0 && (!slot || (slot->clip && l.fade < slot->fade)))) slot = &l;
    if (slot) *slot = LoopVoice{c, layer, 0, unit(volume), 0, 1};
  }

  void set_paused(bool paused) override {
    if (paused == paused_) return;
    paused_ = paused;
    std::lock_guard lock(mu_);
    mixing_paused_ = paused;
    if (!paused) return;
    for (Voice& v : voices_) {
      if (!v.clip || v.pos > buffer_frames_) continue;
      // Fades with the pause itself, so both end on the same frame.
      if (v.pos == 0) v.clip = nullptr;
      else v.fade_step = std::max(v.fade_step, fade_step_);
    }
  }

  void set_effects_volume(float position) override {
    std::lock_guard lock(mu_);
    effects_ = unit(position);
  }
  float effects_volume() const override {
    std::lock_guard lock(mu_);
    return effects_;
  }
  void set_place(const std::vector<Reflection>& reflections) override {
    std::lock_guard lock(mu_);
    place_.set(reflections);
  }

  void set_music_volume(float position) override {
    std::lock_guard lock(mu_);
    music_ = unit(position);
  }
  float music_volume() const override {
    std::lock_guard lock(mu_);
    return music_;
  }

 private:
  float target_gain() const { return kMixHeadroom * slider_gain(effects_); }
  float music_target() const { return kMixHeadroom * slider_gain(music_); }

  Voice voice(const Clip& c, uint64_t source, float volume) {
    Voice v;
    v.clip = &c;
    v.source = source;
    v.gain = unit(volume);
    return v;
  }

  // A clip that fails to load is remembered with no samples, so it is reported once, not every shot.
  const Clip* load(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.frames > 0 ? &it->second : nullptr;
    const fs::path file = clip_file(name);
    Clip c;
    c.chunk = Mix_LoadWAV(file.string().c_str());
    if (!c.chunk) warn("sound: cannot load " + file.string() + ": " + Mix_GetError());
    if (c.chunk) {
      c.frames = c.chunk->alen / (2 * ch_);
      const auto* s = reinterpret_cast<const int16_t*>(c.chunk->abuf);
      c.level.assign(c.frames / kLevelBlock + 1, 0.0f);
      for (size_t i = 0; i < c.frames * ch_; ++i)
        c.level[i / ch_ / kLevelBlock] = std::max(c.level[i / ch_ / kLevelBlock], std::abs(s[i] / 32768.0f));
      if (auto it = mix_.importance.find(name); it != mix_.importance.end()) c.importance = it->second;
      c.world = mix_.world.count(name) > 0;
    }
    // Map nodes stay put, so the mixing thread may hold a clip while others are added.
    auto [it, added] = clips_.emplace(std::string(name), std::move(c));
    return it->second.frames > 0 ? &it->second : nullptr;
  }

  // The long sounds ship as Ogg Vorbis, the shortest as WAV: NAME.ogg where there is one. Both
  // decode whole into a chunk, so the mixer never sees which it was.
  fs::path clip_file(std::string_view name) const {
    std::error_code ec;
    fs::path ogg = dir_ / (std::string(name) + ".ogg");
    return fs::is_regular_file(ogg, ec) ? ogg : dir_ / (std::string(name) + ".wav");
  }

  // With every voice sounding, the least important and then the quietest of them fades out
  // for `c`; false when `c` matters less than all of them and should not start.
  bool make_room(const Clip& c) {
    Voice* victim = nullptr;
    int sounding = 0;
    for (Voice& v : voices_) {
      if (!v.clip || v.stopping()) continue;
      ++sounding;
      if (!victim || v.clip->importance < victim->clip->importance) {
        victim = &v;
      } else if (v.clip->importance == victim->clip->importance) {
        const float a = v.level(), b = victim->level();
        if (a < b || (a == b && v.order < victim->order)) victim = &v;
      }
    }
    if (sounding < kVoices) return true;
    if (c.importance < victim->clip->importance) return false;
    stop(*victim);
    return true;
  }

  void start(Voice next) {
    if (!make_room(*next.clip)) return;
    Voice* slot = nullptr;
    for (Voice& v : voices_)
      if (!v.clip) {
        slot = &v;
        break;
      }
    // Every slot taken, the sounding ones and those fading out: the fade nearest its end is cut.
    if (!slot)
      for (Voice& v : voices_)
        if (v.stopping() && (!slot || v.fade < slot->fade)) slot = &v;
    next.order = ++starts_;
    *slot = next;
  }

  // Ends a voice: at once when nothing of it has been heard, else with a fade.
  void stop(Voice& v) {
    if (v.pos == 0) v.clip = nullptr;
    else v.fade_step = fade_step_;
  }

  static void SDLCALL postmix(void* self, Uint8* stream, int len) {
    static_cast<SdlMixerAudio*>(self)->mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
  }

  // Adds every voice to what SDL_mixer mixed (normally silence), then the master gain and the limiter.
  void mix(int16_t* out, size_t samples) {
    std::lock_guard lock(mu_);
    const float target = mixing_paused_ ? 0.0f : 1.0f;
    for (size_t done = 0; done < samples;) {
      const size_t frames = std::min(kMixBlock, (samples - done) / ch_);
      if (frames == 0) break;
      float* acc = acc_.data();
      for (size_t i = 0; i < frames * ch_; ++i) acc[i] = out[done + i] / 32768.0f;
      const bool running = !(mixing_paused_ && run_ <= 0);
      std::fill(send_.begin(), send_.begin() + static_cast<std::ptrdiff_t>(frames), 0.0f);
      if (running) {
        for (Voice& v : voices_)
          if (v.clip) add(v, acc, frames);
        // The place gives back what the world's sounds sent it, on both sides alike.
        if (!place_.empty())
          for (size_t f = 0; f < frames; ++f) {
            const float back = place_.step(send_[f]);
            for (int c = 0; c < ch_; ++c) acc[f * ch_ + c] += back;
          }
      }
      // The effects under their slider, then the loops each under its own, then the pause's fade.
      const float goal = target_gain(), music_goal = music_target();
      for (size_t f = 0; f < frames; ++f) {
        master_ = goal > master_ ? std::min(goal, master_ + glide_) : std::max(goal, master_ - glide_);
        music_gain_ = music_goal > music_gain_ ? std::min(music_goal, music_gain_ + glide_)
                                               : std::max(music_goal, music_gain_ - glide_);
        effects_at_[f] = master_;
        music_at_[f] = music_gain_;
        for (int c = 0; c < ch_; ++c) acc[f * ch_ + c] *= master_;
      }
      if (running)
        for (LoopVoice& l : loops_)
          if (l.clip) add_loop(l, acc, frames);
      for (size_t f = 0; f < frames; ++f) {
        if (running) run_ = target > run_ ? std::min(target, run_ + fade_step_) : std::max(target, run_ - fade_step_);
        for (int c = 0; c < ch_; ++c) acc[f * ch_ + c] *= run_;
      }
      limiter_.process(acc, frames);
      for (size_t i = 0; i < frames * ch_; ++i) out[done + i] = static_cast<int16_t>(std::lround(acc[i] * 32767));
      done += frames * ch_;
    }
  }

  void add(Voice& v, float* acc, size_t frames) {
    float* send = send_.data();
    if (v.wait > 0) {
      const size_t silent = std::min(v.wait, frames);
      v.wait -= silent;
      acc += silent * ch_;
      send += silent;
      frames -= silent;
      if (frames == 0) return;
    }
    const auto* s = reinterpret_cast<const int16_t*>(v.clip->chunk->abuf) + v.pos * ch_;
    const size_t n = std::min(frames, v.clip->frames - v.pos);
    // A pan turns the far side down and leaves the near one as it is.
    float side[2] = {1, 1};
    if (ch_ == 2) {
      side[0] = std::min(1.0f, 1 - v.pan);
      side[1] = std::min(1.0f, 1 + v.pan);
    }
    size_t f = 0;
    for (; f < n; ++f) {
      const float g = v.gain * v.fade / 32768.0f;
      for (int c = 0; c < ch_; ++c) {
        const float x = s[f * ch_ + c] * g;
        const float heard = (v.dull.a > 0 && c < 2 ? v.dull.step(c, x) : x) * (c < 2 ? side[c] : 1.0f);
        acc[f * ch_ + c] += heard;
        if (v.clip->world) send[f] += heard / static_cast<float>(ch_);
      }
      if (v.fade_step > 0 && (v.fade -= v.fade_step) <= 0) {
        ++f;
        break;
      }
    }
    v.pos += f;
    if (v.pos >= v.clip->frames || v.fade <= 0) v.clip = nullptr;
  }

  // A loop under its layer's slider, at the gains the block's frames were given.
  void add_loop(LoopVoice& l, float* acc, size_t frames) {
    const auto* s = reinterpret_cast<const int16_t*>(l.clip->chunk->abuf);
    const float* layer = l.layer == Loop::Music ? music_at_.data() : effects_at_.data();
    for (size_t f = 0; f < frames; ++f) {
      l.fade = l.target > l.fade ? std::min(l.target, l.fade + loop_step_) : std::max(l.target, l.fade - loop_step_);
      const float g = l.gain * l.fade * layer[f] / 32768.0f;
      for (int c = 0; c < ch_; ++c) acc[f * ch_ + c] += s[l.pos * ch_ + c] * g;
      if (++l.pos >= l.clip->frames) l.pos = 0;
      if (l.fade <= 0 && l.target == 0) {
        l.clip = nullptr;
        return;
      }
    }
  }

  fs::path dir_;
  MixTable mix_;
  std::map<std::string, Clip, std::less<>> clips_;  // touched by the game's thread only
  const int ch_, rate_;
  const size_t buffer_frames_;
  const float fade_step_, glide_, loop_step_;
  bool paused_ = false;  // the game's view; the mixing thread reads its own copy under the lock

  // Shared with the mixing thread, under the lock.
  mutable std::mutex mu_;
  std::array<Voice, kSlots> voices_{};
  std::array<LoopVoice, 4> loops_{};  // each layer's loop and the one fading out under it
  uint64_t starts_ = 0;
  float effects_ = 1, music_ = 1;
  bool mixing_paused_ = false;

  // The mixing thread's own.
  std::vector<float> acc_;
  std::vector<float> send_ = std::vector<float>(kMixBlock, 0.0f);  // the world's sounds, mono, for the place
  Limiter limiter_;
  Place place_;           // set under the lock, run by the mixing thread
  float master_ = 1;      // goes straight to target_gain() in steps of glide_, so a move is heard without a click
  float music_gain_ = 1;  // the same for music_target()
  std::array<float, kMixBlock> effects_at_{}, music_at_{};  // each frame's of the block being mixed
  float run_ = 1;                                           // 1 playing, 0 paused, and the fades between
};

}  // namespace

std::unique_ptr<MixerAudio> make_mixer_audio(const fs::path& sounds_dir, std::string& err) {
  if (g_open) {
    err = "audio: the audio device is already open";
    return nullptr;
  }
  std::error_code ec;
  if (!fs::is_directory(sounds_dir, ec)) {
    err = "audio: no sounds folder at " + sounds_dir.string();
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    err = std::string("audio: SDL audio does not start: ") + SDL_GetError();
    return nullptr;
  }
  int buffer = 0;
  for (int frames : kBufferFrames) {
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, frames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) == 0) {
      buffer = frames;
      break;
    }
  }
  if (!buffer) {
    err = std::string("audio: cannot open the audio device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) != 1 || format != AUDIO_S16SYS || channels < 1) {
    err = "audio: the audio device opened in a format the mixer does not mix";
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  g_open = true;
  return std::make_unique<SdlMixerAudio>(sounds_dir, rate, channels, buffer);
}

}  // namespace eng
