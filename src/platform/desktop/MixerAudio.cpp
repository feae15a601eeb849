#include "platform/desktop/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

#include "platform/core/Log.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

constexpr int kChannels = 32;  // a burst of rifle fire with tails ringing, plus the interface
// Frames per device buffer: about 23 ms at 44.1 kHz, short enough that a shot lands with the
// muzzle flash and long enough not to underrun on a busy desktop.
constexpr int kBufferFrames = 1024;

bool g_open = false;  // SDL_mixer keeps one device and one set of channels per program

// Out-of-range and NaN volumes (from scene data or a settings file) become 0..1.
float unit(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }

class SdlMixerAudio final : public MixerAudio {
 public:
  explicit SdlMixerAudio(fs::path dir) : dir_(std::move(dir)) {}
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  ~SdlMixerAudio() override {
    Mix_HaltChannel(-1);  // before freeing: a playing chunk must not be freed under the mixer
    for (auto& [name, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
  }

  void play(std::string_view clip, float volume) override {
    if (paused_) return;
    Mix_Chunk* chunk = load(clip);
    if (!chunk) return;
    const int ch = free_channel();
    clip_volume_[ch] = unit(volume);
    started_[ch] = ++starts_;
    // The volume is set before the start so the first buffer is already at the right level.
    Mix_Volume(ch, mixer_volume(ch));
    if (Mix_PlayChannel(ch, chunk, 0) < 0) warn("sound: cannot play " + std::string(clip) + ": " + Mix_GetError());
  }

  void set_paused(bool paused) override {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) Mix_Pause(-1);
    else Mix_Resume(-1);
  }

  void set_effects_volume(float volume) override {
    effects_ = unit(volume);
    for (int ch = 0; ch < kChannels; ++ch) Mix_Volume(ch, mixer_volume(ch));
  }
  float effects_volume() const override { return effects_; }

 private:
  int mixer_volume(int ch) const { return static_cast<int>(std::lround(clip_volume_[ch] * effects_ * MIX_MAX_VOLUME)); }

  // A clip that fails to load is remembered as null, so it is reported once, not every shot.
  Mix_Chunk* load(std::string_view clip) {
    if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
    const fs::path file = dir_ / (std::string(clip) + ".wav");
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk) warn("sound: cannot load " + file.string() + ": " + Mix_GetError());
    chunks_.emplace(std::string(clip), chunk);
    return chunk;
  }

  // SDL_mixer's own oldest-channel search goes by millisecond ticks and breaks ties toward the
  // newest, so a burst started within one millisecond would lose its latest sound; a count does not.
  int free_channel() {
    int oldest = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
      if (!Mix_Playing(ch)) return ch;
      if (started_[ch] < started_[oldest]) oldest = ch;
    }
    Mix_HaltChannel(oldest);
    return oldest;
  }

  fs::path dir_;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  std::array<float, kChannels> clip_volume_{};
  std::array<uint64_t, kChannels> started_{};  // when each channel's sound began, in plays
  uint64_t starts_ = 0;
  float effects_ = 1;
  bool paused_ = false;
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
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
    err = std::string("audio: cannot open the audio device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (Mix_AllocateChannels(kChannels) != kChannels) {
    err = std::string("audio: cannot allocate mixer channels: ") + Mix_GetError();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  g_open = true;
  return std::make_unique<SdlMixerAudio>(sounds_dir);
}

}  // namespace eng
