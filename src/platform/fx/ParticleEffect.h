#pragma once
// A particle effect on a scene object (a muzzle flash). The game only plays it; the desktop
// front end draws it for `duration` seconds of game time after each play.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace eng {

class ParticleEffect : public Component {
 public:
  float duration = 0.08f;
  std::string color = "#ffd27aff";

  void play();
  uint32_t plays() const { return plays_; }
  double last_played() const { return last_played_; }  // game time, or -1 if never
  bool showing() const;                                // within `duration` of the last play

  static void describe(TypeBuilder<ParticleEffect>& t);

 private:
  uint32_t plays_ = 0;
  double last_played_ = -1;
};

}  // namespace eng
