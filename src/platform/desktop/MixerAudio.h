#pragma once
// Sound through SDL_mixer for the desktop build. Clips are WAV files, DIR/NAME.wav, read the
// first time each is played and kept. The header shows no SDL: callers need only this.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace eng {

class MixerAudio : public AudioBackend {
 public:
  // 0..1, scaling every clip's own volume: the desktop settings' effects slider. Sounds
  // already playing follow it too, so moving the slider is heard at once.
  virtual void set_effects_volume(float volume) = 0;
  virtual float effects_volume() const = 0;
};

// Opens the default audio device with 32 channels and plays clips from `sounds_dir`.
// Returns null, with `err` saying why, when the device cannot be opened (no sound card, no
// sound server), when `sounds_dir` is missing, or while another one is open (SDL_mixer has
// one device per program); the game then runs silent. A clip that cannot be read is
// reported once on stderr and stays silent.
//
// A play with every channel busy stops the oldest sound: in a fire fight the newest shot
// matters more than the last one's tail. While paused, channels hold their place and new
// plays are dropped, so nothing bursts out on resume.
std::unique_ptr<MixerAudio> make_mixer_audio(const std::filesystem::path& sounds_dir, std::string& err);

}  // namespace eng
