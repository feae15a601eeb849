#include "platform/audio/Audio.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/data/Describe.h"

namespace eng {

void Audio::play_on(uint64_t source, std::string_view clip, float volume) {
  start(Kind::Restart, source, clip, volume);
}
void Audio::play_one_shot(uint64_t source, std::string_view clip, float volume) {
  start(Kind::OneShot, source, clip, volume);
}

void Audio::start(Kind kind, uint64_t source, std::string_view clip, float volume) {
  if (clip.empty()) return;
  if (trace_enabled()) {  // the line is built only for a listener: most clip names pass the short-string size
    std::string line = "sound: ";
    line += clip;
    trace(line);
  }
  if (!backend_) return;
  if (!source) backend_->play(clip, volume);
  else if (kind == Kind::OneShot) backend_->play_one_shot(source, clip, volume);
  else backend_->play_on(source, clip, volume);
}

void Audio::set_paused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  trace(paused ? "audio: paused" : "audio: resumed");
  if (backend_) backend_->set_paused(paused);
}

// Components are numbered once per engine and never again, so the number names this source
// even after its object is gone and another takes its place in memory.
void AudioSource::play() { engine().services().audio().play_on(creation_seq(), clip, volume); }
void AudioSource::play_one_shot(std::string_view other_clip) {
  engine().services().audio().play_one_shot(creation_seq(), other_clip, volume);
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
}
ENG_COMPONENT(AudioSource);

}  // namespace eng
