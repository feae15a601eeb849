#pragma once
// Sound: audio sources and clips on scene objects, one global pause that outlives scenes.
// The backend makes the noise; headless runs use none and the trace records each start.
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace eng {

struct AudioBackend {
  virtual ~AudioBackend() = default;
  virtual void play(std::string_view clip, float volume) = 0;
  virtual void set_paused(bool paused) = 0;
};

class Audio {
 public:
  void set_backend(std::unique_ptr<AudioBackend> b) { backend_ = std::move(b); }
  // Traces "sound: CLIP" and hands the clip to the backend.
  void play(std::string_view clip, float volume = 1);
  // Traces "audio: paused" / "audio: resumed" when the state changes.
  void set_paused(bool paused);
  bool paused() const { return paused_; }
  void reset() { paused_ = false; }

 private:
  std::unique_ptr<AudioBackend> backend_;
  bool paused_ = false;
};

class AudioSource : public Component {
 public:
  std::string clip;  // the clip's name
  float volume = 1;
  // From its start: every call is a start in the trace. Two in one frame restart the same
  // source, so a listener hears one.
  void play();
  void play_one_shot(std::string_view other_clip);  // a clip once, on this source

  static void describe(TypeBuilder<AudioSource>& t);
};

}  // namespace eng
