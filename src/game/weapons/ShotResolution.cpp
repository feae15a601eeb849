/*
 * Carries a shot from the camera to its effects for the weapons built on FiringWeapon. find_camera
 * has to run first, then cast fills in a hit, and resolve_hit reports it, applies damage and push,
 * and returns the slot if this head hit is newly recorded. The `counted` flags last between shots,
 * which is what keeps a slot from being recorded twice.
 */
#include "weapons/ShotResolution.h"

#include <string>

#include "actors/EnemyHealth.h"
#include "level/GameManager.h"
#include "level/Health_Civilian.h"
#include "menu/MainMenu.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/fx/Feedback.h"
#include "platform/ui/Widgets.h"

namespace weapons {
namespace {

void play_head_shot_sound() {
  if (GameManager* gm = GameManager::ins.get())
    if (eng::AudioSource* s = gm->headshotsound.get()) s->play();
}

}  // namespace

void FiringWeapon::find_camera() { fpsCam = eng::ref_of(eng::get_in_parents<eng::Camera>(object())); }

// The shot is reported before the ray is cast, so a miss gives feedback too. Without a camera
// there is neither feedback nor a ray, and the result is false.
bool FiringWeapon::cast(eng::RayHit& hit) const {
  const eng::Camera* cam = fpsCam.get();
  if (!cam) return false;
  eng::feedback::shot(*this, cam->viewport_center(), cam->forward(), true);
  return eng::raycast(engine(), cam->viewport_center(), cam->forward(), weaponRange, hit);
}

int FiringWeapon::resolve_hit(const eng::RayHit& hit, Style style) {
  // The collider's own object comes first; the hit's object serves only when there is no collider.
  eng::Object* target = hit.collider ? &hit.collider->object() : hit.object.get();
  // Looked up before any damage, which could remove nothing yet but keeps the order plain.
  Health_Civilian* civilian = target ? target->get<Health_Civilian>() : nullptr;
  eng::ComponentRef<Health_Civilian> civilian_ref = eng::ref_of(civilian);

  bool head = false;
  const int slot = slots::slot_of_hit_tag(hit.tag, &head);
  // Reported before the damage, so that a kill the hit causes comes after it.
  if (slot >= 0 || civilian)
    eng::feedback::hit(*this, hit.point, hit.normal, hit.object, head, head ? kHeadDamage : gunDamage);
  else eng::feedback::impact(*this, hit.point, hit.normal, hit.object, true);
  if (slot >= 0) {
    if (head) {
      // Slots 0 to 14 write the log line and follow `style`. From 15 on there is no log line, and
      // the damage comes before the sound whatever the style says.
      const bool numbered = slot < 15;
      if (numbered) eng::log("Head shot " + std::string(slots::kSlots[slot].key));
      gunDamage = kHeadDamage;
      // A slot whose enemy has not registered is skipped; the rest of the shot goes on.
      if (numbered && style.sound_before_damage) {
        play_head_shot_sound();
        actors::damage_slot(slot, gunDamage);
      } else {
        actors::damage_slot(slot, gunDamage);
        play_head_shot_sound();
      }
    } else {
      actors::damage_slot(slot, gunDamage);
    }
  }

  int recorded = -1;
  const uint32_t mask = slots::recorded_mask(MainMenu::currentlevel);
  // For slot 3 this tests bit 3 of the level's mask. The first head hit there returns 3 and a
  // second returns -1, as does a slot the level does not count.
  if (head && (mask >> slot & 1u) && !counted[slot]) {
    counted[slot] = true;
    recorded = slot;
  }

  // Resolved again through the reference, because slot damage has run since the lookup.
  if (Health_Civilian* c = civilian_ref.get()) c->Damage(gunDamage);
  // The surface normal points outward, so its negative pushes the body away from the shooter's
  // side.
  if (eng::Rigidbody* body = hit.rigidbody.get()) body->add_force(-hit.normal * hitForce);
  return recorded;
}

void FiringWeapon::show_ammo(const eng::ComponentRef<eng::Text>& magazine, const eng::ComponentRef<eng::Text>& reserve,
                             float current, float total) {
  eng::Text* m = magazine.get();
  eng::Text* r = reserve.get();
  // Both texts are written or neither is, so a display with only one of them stays unchanged.
  if (!m || !r) return;
  m->text = eng::format_float(current);
  r->text = eng::format_float(total);
}

}  // namespace weapons
