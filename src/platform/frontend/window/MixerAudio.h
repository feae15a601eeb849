#pragma once
// Sound through SDL_mixer for the desktop build. Clips are WAV files, DIR/NAME.wav, read the
// first time each is played and kept. DIR/mix.json says how much each clip matters when too
// many sound at once, and which clips sound in the world (the place throws them back):
//
//   {"importance": {"warning": 90, "click": 30, ...}, "world": ["rifle1_fire", ...]}
//
// whole numbers, higher matters more; a clip it leaves out counts 50 and is no world sound. A
// missing file leaves every clip at 50; a bad one is reported on stderr, naming the file and
// the field, and what it says well still counts. The header shows no SDL: callers need only this.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/frontend/view/SoundPlacement.h"

namespace eng {

// The gain on the sum of every sound: a rifle shot alone sits well above quiet speech, and the
// busiest moment of a level still peaks under the limiter's ceiling.
constexpr float kMixHeadroom = 0.708f;  // -3 dB

// One-shots of one source sounding at once: ten shots a second keep each rifle's tail under
// the next for more than half a second, and still leave voices for everything else.
constexpr int kOneShotsPerSource = 6;

class MixerAudio : public AudioBackend {
 public:
  // The effects slider's position, 0..1 (out of range and NaN are held to it), scaling every
  // clip's own volume: 0 is silence and every step above it the same number of decibels, 40
  // over the whole travel, so equal moves of the slider sound like equal changes. Sounds
  // already playing follow it at once.
  virtual void set_effects_volume(float position) = 0;
  virtual float effects_volume() const = 0;
  // The music's slider, the same way; it scales the music loop only.
  virtual void set_music_volume(float position) = 0;
  virtual float music_volume() const = 0;
  // The front end's own sounds, which the game's audio (and so the trace) never sees: a clip
  // once at `volume`, from `where`. On a device without two channels the pan is not heard.
  virtual void play_placed(std::string_view clip, float volume, const Placement& where) = 0;
  // Loops `clip` at `volume` in its layer, fading in over half a second while the one it
  // replaces fades out; the clip already looping there just takes the volume. An empty clip
  // (or stop_loop) fades the layer out.
  virtual void play_loop(Loop layer, std::string_view clip, float volume) = 0;
  void stop_loop(Loop layer) { play_loop(layer, {}, 0); }
  // The place the world's sounds are heard in, from now on: its reflections (none: the open).
  virtual void set_place(const std::vector<Reflection>& reflections) = 0;
};

// Opens the default audio device and mixes the clips from `sounds_dir` in SDL_mixer's post-mix
// hook, with a device buffer of 256 frames (6 ms at 44.1 kHz: a sound starts at most that late
// after its play) where the device takes it, else 512 or 1024; in a browser 1024 (23 ms).
// Returns null, with `err` saying why, when the device cannot be opened (no sound card, no
// sound server), when `sounds_dir` is missing, or while another one is open (SDL_mixer has one
// device per program); the game then runs silent. A clip that cannot be read is reported once
// on stderr and stays silent.
//
// - An audio source plays one sound at a time: a play on it ends what it played with a 10 ms
//   fade (at once, when none of it has been heard yet). A clip played once on a source rings
//   on over what the source plays, up to kOneShotsPerSource of them: the next one ends the
//   source's oldest one-shot the same way.
// - The mix has kMixHeadroom (3 dB) of headroom, and a look-ahead limiter keeps it under -1 dBFS
//   however many sounds add up, so nothing clips.
// - At most 32 sounds play at once. A play past that ends, with a 10 ms fade, the least
//   important sound, and of those the quietest at that moment; a play less important than
//   every sound playing is dropped.
// - While paused, sounds hold their place (after a 10 ms fade) and new plays are dropped; a
//   sound that has not been heard yet, or for no more than one device buffer, is dropped too,
//   so a click started with the mute does not burst out on resume.
std::unique_ptr<MixerAudio> make_mixer_audio(const std::filesystem::path& sounds_dir, std::string& err);

}  // namespace eng
