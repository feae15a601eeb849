/*
 * Fires and reloads a rifle that holds a single round, with the base class casting the ray and
 * resolving the hit. FiringMethod counts the head hits that resolve_hit newly records and copies
 * the count to the static finalCount, which on_start sets back to 0. Reload takes one round at a
 * time from the reserve.
 */
#include "weapons/SniperShooting.h"

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"
#include "platform/fx/Feedback.h"

eng::ComponentRef<SniperShooting> SniperShooting::instance;
int32_t SniperShooting::finalCount = 0;
static const eng::ResetToInitial reset_sniper{SniperShooting::instance, SniperShooting::finalCount};

void SniperShooting::on_start() {
  instance = eng::ref_of(this);
  find_camera();
  headShotCount = 0;
  finalCount = 0;
}

void SniperShooting::on_update() { show_ammo(bulletCount, totalBulletCount, currentBullets, totalBullets); }

void SniperShooting::FiringMethod() {
  // A reserve of 0 does not block the loaded round, so 1 loaded and 5 in reserve make six shots.
  if (currentBullets <= 0 || totalBullets < 0) return;
  eng::RayHit hit;
  if (cast(hit)) {
    if (eng::AudioSource* s = sniperfire.get()) s->play();
    // The result is -1 when nothing new was recorded, so another head hit on a recorded slot adds
    // nothing.
    if (resolve_hit(hit, {.sound_before_damage = true}) >= 0)
      headShotCount = eng::saturate_int32(int64_t{headShotCount} + 1);
  }
  finalCount = headShotCount;
  currentBullets -= 1;
}

void SniperShooting::Reload() {
  // Silent: the hands are seen load it only when a round goes in.
  if (currentBullets < 0 || totalBullets > 0) {
    // Set, not added to: from 1 and 5 a reload gives 1 and 4.
    currentBullets = 1;
    totalBullets -= 1;
    eng::feedback::reload(*this);
  }
}

void SniperShooting::describe(eng::TypeBuilder<SniperShooting>& t) {
  t.order(-10);  // before the loadout, which writes its damage
  describe_shared(t);
  t.field("bulletCount", &SniperShooting::bulletCount);
  t.field("totalBulletCount", &SniperShooting::totalBulletCount);
  t.field("currentBullets", &SniperShooting::currentBullets);
  t.field("totalBullets", &SniperShooting::totalBullets);
  t.field("headShotCount", &SniperShooting::headShotCount);
  t.static_field("instance", &SniperShooting::instance);
  t.static_field("finalCount", &SniperShooting::finalCount);
  t.field("sniperfire", &SniperShooting::sniperfire);
  t.op("FiringMethod", &SniperShooting::FiringMethod);
  t.op("Reload", &SniperShooting::Reload);
}

ENG_COMPONENT(SniperShooting);
