/*
 * Turns the fire and reload controls into shots, effects and ammunition counts. FiringMethod
 * checks the ammunition, sounds the shown model, casts a ray and leaves the hit to resolve_hit in
 * the base class, while PointerDown plays the muzzle flash and PointerUp ends the firing flag. The
 * slots that resolve_hit reports go into headShotCount, whose sum is published through the static
 * finalCount. on_start has to run first, since it finds the camera, the animator and the audio
 * source that the other methods use.
 */
#include "weapons/Raycast_Shooting.h"

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"
#include "platform/fx/Feedback.h"

eng::ComponentRef<Raycast_Shooting> Raycast_Shooting::instance;
int32_t Raycast_Shooting::finalCount = 0;
static const eng::ResetToInitial reset_rifle{Raycast_Shooting::instance, Raycast_Shooting::finalCount};

namespace {
// A reference that yields no object counts as hidden, so a model left unset is passed over.
bool shown(eng::ObjectRef r) {
  eng::Object* o = r.get();
  return o && o->active_in_hierarchy();
}
}  // namespace

void Raycast_Shooting::on_start() {
  instance = eng::ref_of(this);
  // Must happen before the loadout's own start: run later, this zero would wipe the damage written
  // there.
  gunDamage = 0;
  find_camera();
  animator = object().get_ref<eng::Animator>();
  if (eng::Animator* a = animator.get()) rifleFiring_ = a->parameter("rifleFiring");
  headShotCount.fill(0);
  finalCount = 0;
  audioSource = object().get_ref<eng::AudioSource>();
}

void Raycast_Shooting::on_update() { show_ammo(bulletCount, totalBulletCount, currentBullets, totalBullets); }

void Raycast_Shooting::FiringMethod() {
  // Raised before the ammunition check, so a press on an empty magazine sets the flag too;
  // PointerUp lowers it.
  if (eng::Animator* a = animator.get()) a->set_bool(rifleFiring_, true);
  // A reserve of exactly 0 still fires: a reload with 50 in reserve leaves 50 and 0, and those 50
  // rounds can be shot.
  if (currentBullets <= 0 || totalBullets < 0) return;

  const eng::ObjectRef models[] = {rifle1, rifle2, rifle3, rifle4};
  const std::string* clips[] = {&gunSound, &gunSound1, &gunSound2, &gunSound3};
  for (int i = 0; i < 4; ++i) {
    if (!shown(models[i])) continue;
    if (eng::AudioSource* s = audioSource.get()) s->play_one_shot(*clips[i]);
    break;
  }

  eng::RayHit hit;
  if (cast(hit)) {
    int slot = resolve_hit(hit, {.sound_before_damage = false});
    // Set to 1 rather than added to, so a slot counts once.
    if (slot >= 0) headShotCount[slot] = 1;
  }
  // Added in 64 bits and then clamped, since the registered elements can hold values other than 0
  // and 1.
  int64_t sum = 0;
  for (int32_t c : headShotCount) sum += c;
  finalCount = eng::saturate_int32(sum);
  currentBullets -= 1;
}

void Raycast_Shooting::PointerDown() {
  const eng::ObjectRef models[] = {rifle1, rifle2, rifle3, rifle4};
  const eng::ComponentRef<eng::ParticleEffect>* flashes[] = {&muzzleFlash, &muzzleFlash1, &muzzleFlash2, &muzzleFlash3};
  for (int i = 0; i < 4; ++i)
    if (shown(models[i]))
      if (eng::ParticleEffect* f = flashes[i]->get()) f->play();
}

void Raycast_Shooting::PointerUp() {
  if (eng::Animator* a = animator.get()) a->set_bool(rifleFiring_, false);
}

void Raycast_Shooting::Reload() {
  if (eng::AudioSource* s = audioSource.get()) s->play_one_shot(reload);
  eng::feedback::reload(*this);
  // Always a full magazine from the reserve: what was loaded is dropped, and the reserve may
  // go below 0, which then blocks firing.
  if (currentBullets < 0 || totalBullets > 0) {
    // From 20 loaded and 300 in reserve this gives 50 and 250; from 20 and 30 it gives 50 and -20.
    currentBullets = kMagazine;
    totalBullets -= kMagazine;
  }
}

void Raycast_Shooting::describe(eng::TypeBuilder<Raycast_Shooting>& t) {
  // Firing components start before the loadout, which writes their damage.
  t.order(-10);
  t.static_field("instance", &Raycast_Shooting::instance);
  describe_shared(t);
  for (int i = 0; i < slots::kCount; ++i)
    t.element("headShotCount" + std::string(slots::kSlots[i].key), &Raycast_Shooting::headShotCount, i);
  t.field("bulletCount", &Raycast_Shooting::bulletCount);
  t.field("totalBulletCount", &Raycast_Shooting::totalBulletCount);
  t.field("currentBullets", &Raycast_Shooting::currentBullets);
  t.field("totalBullets", &Raycast_Shooting::totalBullets);
  t.field("muzzleFlash", &Raycast_Shooting::muzzleFlash);
  t.field("muzzleFlash1", &Raycast_Shooting::muzzleFlash1);
  t.field("muzzleFlash2", &Raycast_Shooting::muzzleFlash2);
  t.field("muzzleFlash3", &Raycast_Shooting::muzzleFlash3);
  t.static_field("finalCount", &Raycast_Shooting::finalCount);
  t.field("gunSound", &Raycast_Shooting::gunSound);
  t.field("gunSound1", &Raycast_Shooting::gunSound1);
  t.field("gunSound2", &Raycast_Shooting::gunSound2);
  t.field("gunSound3", &Raycast_Shooting::gunSound3);
  t.field("reload", &Raycast_Shooting::reload);
  t.field("rifle1", &Raycast_Shooting::rifle1);
  t.field("rifle2", &Raycast_Shooting::rifle2);
  t.field("rifle3", &Raycast_Shooting::rifle3);
  t.field("rifle4", &Raycast_Shooting::rifle4);
  t.op("FiringMethod", &Raycast_Shooting::FiringMethod);
  t.op("PointerDown", &Raycast_Shooting::PointerDown);
  t.op("PointerUp", &Raycast_Shooting::PointerUp);
  t.op("Reload", &Raycast_Shooting::Reload);
}

ENG_COMPONENT(Raycast_Shooting);
