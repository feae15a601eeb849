#pragma once
// What a player hears of the game's sounds once a level has ended: its alerts (an enemy wave's
// warning) no more, and its end jingle once for that end, though the level plays it again at
// every bullet that strikes the downed player. The game's plays are traced as ever; this only
// keeps them from the sound card, as a backend in front of the real one.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/exports/Look.h"

namespace eng::desktop {

class EndSounds final : public AudioBackend {
 public:
  EndSounds(const Engine& e, const OverlayNames& names, std::unique_ptr<AudioBackend> out);

  void play(std::string_view clip, float volume) override {
    if (heard(clip)) out_->play(clip, volume);
  }
  void play_on(uint64_t source, std::string_view clip, float volume) override {
    if (heard(clip)) out_->play_on(source, clip, volume);
  }
  void set_paused(bool paused) override { out_->set_paused(paused); }

  // Whether a play of `clip` now reaches the sound card.
  bool heard(std::string_view clip);

 private:
  ObjectRef end_shown() const;

  const Engine& e_;
  std::vector<std::string> ends_, alerts_, jingles_;
  std::unique_ptr<AudioBackend> out_;
  std::vector<std::pair<std::string, ObjectRef>> played_;  // each end jingle, and the end it was heard for
};

}  // namespace eng::desktop
