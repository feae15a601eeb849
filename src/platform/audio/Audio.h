#pragma once
// Sound: audio sources and clips on scene objects, one global pause that outlives scenes.
// The backend makes the noise; headless runs use none and the trace records each start.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace eng {

struct AudioBackend {
  virtual ~AudioBackend() = default;
  virtual void play(std::string_view clip, float volume) = 0;
  // A play on an audio source, which `source` names (never 0): it restarts the source's sound,
  // so what the source plays is heard once at a time. A backend that cannot tell may just play.
  virtual void play_on(uint64_t source, std::string_view clip, float volume) {
    (void)source;
    play(clip, volume);
  }
  // A clip once on the source: it rings on over what the source already plays (consecutive
  // shots overlap), up to a cap of the backend's.
  virtual void play_one_shot(uint64_t source, std::string_view clip, float volume) {
    (void)source;
    play(clip, volume);
  }
  virtual void set_paused(bool paused) = 0;
};

class Audio {
 public:
  void set_backend(std::unique_ptr<AudioBackend> b) { backend_ = std::move(b); }
  // Traces "sound: CLIP" and hands the clip to the backend.
  void play(std::string_view clip, float volume = 1) { play_on(0, clip, volume); }
  // The same on the audio source `source` (0: none), which the play restarts.
  void play_on(uint64_t source, std::string_view clip, float volume = 1);
  // The same, once on `source` over what it plays. The trace does not tell the two apart.
  void play_one_shot(uint64_t source, std::string_view clip, float volume = 1);
  // Traces "audio: paused" / "audio: resumed" when the state changes.
  void set_paused(bool paused);
  bool paused() const { return paused_; }
  void reset() { paused_ = false; }

 private:
  enum class Kind { Restart, OneShot };
  void start(Kind kind, uint64_t source, std::string_view clip, float volume);

  std::unique_ptr<AudioBackend> backend_;
  bool paused_ = false;
};

class AudioSource : public Component {
 public:
  std::string clip;  // the clip's name
  float volume = 1;
  // From its start: every call is a start in the trace. A play restarts the source's sound
  // (two in one frame are heard as one), so it sounds once at a time.
  void play();
  // A clip once on this source: a start in the trace like the above, heard over what the
  // source plays, so the clips of consecutive shots overlap.
  void play_one_shot(std::string_view other_clip);

  static void describe(TypeBuilder<AudioSource>& t);
};

}  // namespace eng
