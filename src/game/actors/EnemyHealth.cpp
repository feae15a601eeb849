/*
 * Routes damage from a slot number to the health class of that slot, and shows or hides the wave
 * panel those classes share. Each class keeps its enemy in its own static `instance`, so a table
 * with one function per class turns a runtime index into the right static. The panel calls go
 * through GameManager::ins and do nothing without it.
 */
#include "actors/EnemyHealth.h"

#include <array>

#include "actors/Patrol_AI.h"

namespace actors {

void enable_walker(eng::Object& enemy) {
  if (auto* walker = enemy.get<Patrol_AI>()) walker->enabled = true;
}

// Panel and sound are checked separately, so a missing one does not stop the other.
void show_wave_panel() {
  GameManager* gm = GameManager::ins.get();
  if (!gm) return;
  if (eng::Object* panel = gm->enemywavepanel.get()) panel->set_active(true);
  if (eng::AudioSource* s = gm->warningSound.get()) s->play();
}

void hide_wave_panel() {
  GameManager* gm = GameManager::ins.get();
  if (!gm) return;
  if (eng::Object* panel = gm->enemywavepanel.get()) panel->set_active(false);
}

namespace {
// True means only that Damage was called: an enemy already dying, but not yet destroyed, still
// gives true.
template <class H>
bool damage(int amount) {
  H* h = H::instance.get();
  if (!h) return false;
  h->Damage(amount);
  return true;
}
using DamageFn = bool (*)(int);
// Slot order, as in the slot table.
constexpr std::array<DamageFn, slots::kCount> kDamage{
    damage<Health_AI>,   damage<Health_AI1>,  damage<Health_AI2>,  damage<Health_AI3>,  damage<Health_AI4>,
    damage<Health_AI5>,  damage<Health_AI6>,  damage<Health_AI7>,  damage<Health_AI8>,  damage<Health_AI9>,
    damage<Health_AI10>, damage<Health_AI11>, damage<Health_AI12>, damage<Health_AI13>, damage<Health_AI14>,
    damage<Health_AI1a>, damage<Health_AI1b>, damage<Health_AI1c>, damage<Health_AI1d>, damage<Health_AI1e>};
}  // namespace

// The range test short-circuits, so -1 returns false without touching the table.
bool damage_slot(int slot_index, int amount) {
  return slot_index >= 0 && slot_index < slots::kCount && kDamage[slot_index](amount);
}

}  // namespace actors

ENG_COMPONENT(Health_AI);
ENG_COMPONENT(Health_AI1);
ENG_COMPONENT(Health_AI2);
ENG_COMPONENT(Health_AI3);
ENG_COMPONENT(Health_AI4);
ENG_COMPONENT(Health_AI5);
ENG_COMPONENT(Health_AI6);
ENG_COMPONENT(Health_AI7);
ENG_COMPONENT(Health_AI8);
ENG_COMPONENT(Health_AI9);
ENG_COMPONENT(Health_AI10);
ENG_COMPONENT(Health_AI11);
ENG_COMPONENT(Health_AI12);
ENG_COMPONENT(Health_AI13);
ENG_COMPONENT(Health_AI14);
ENG_COMPONENT(Health_AI1a);
ENG_COMPONENT(Health_AI1b);
ENG_COMPONENT(Health_AI1c);
ENG_COMPONENT(Health_AI1d);
ENG_COMPONENT(Health_AI1e);
