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
#include "platform/frontend/window/MixerParts.h"

namespace eng {
namespace {
using namespace mixer;

bool g_open = false;  // SDL_mixer keeps one device per program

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
