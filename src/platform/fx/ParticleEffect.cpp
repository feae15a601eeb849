/*
 * Playing only counts and stamps the game time; showing() works from that stamp, so nothing needs
 * updating each frame.
 */
#include "platform/fx/ParticleEffect.h"

#include "platform/core/Engine.h"
#include "platform/data/Describe.h"

namespace eng {

void ParticleEffect::play() {
  ++plays_;
  last_played_ = engine().time();
}

// Unplayed, the -1 would pass for a play if `duration` reached 1.
bool ParticleEffect::showing() const { return last_played_ >= 0 && engine().time() - last_played_ <= duration; }

void ParticleEffect::describe(TypeBuilder<ParticleEffect>& t) {
  t.field("duration", &ParticleEffect::duration);
  t.field("color", &ParticleEffect::color);
}
ENG_COMPONENT(ParticleEffect);

}  // namespace eng
