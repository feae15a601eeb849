#pragma once
// Enemy health: one class per enemy slot, so that each class's statics stand for the one
// enemy of its slot. All twenty share this body; they differ only in their slot's row of
// the slot table (start health, alert wave, panel raiser).
#include <string>

#include "level/EnemySlots.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"
#include "platform/fx/Feedback.h"

class Patrol_AI;

namespace actors {
// Shared by every health class: switching the walker on and the enemy-wave panel.
void enable_walker(eng::Object& enemy);
void show_wave_panel();
void hide_wave_panel();
}  // namespace actors

template <class Self, int Slot>
class EnemyHealth : public eng::Component {
 public:
  static constexpr const slots::EnemySlot& kSlot = slots::kSlots[Slot];
  static constexpr bool kWave = kSlot.alert_wave != 0;

 private:
  eng::ComponentRef<eng::Animator> animator;

 public:
  static inline eng::ComponentRef<Self> instance;
  static inline int32_t currentHealth = kSlot.start_health;
  bool value = false;

  void on_start() override {
    value = false;
    instance = eng::ref_of(static_cast<Self*>(this));
    // A new enemy of the slot starts whole, so a restarted or later level never begins
    // with the slot's health used up by the last one.
    currentHealth = kSlot.start_health;
    animator = object().template get_ref<eng::Animator>();
    if (eng::Animator* a = animator.get()) isDead_ = a->parameter("isDead");
    if constexpr (kWave) invoke("Play", slots::kWavePlayAfter);
  }

  void Damage(int damageAmount) {
    currentHealth = eng::saturate_int32(int64_t{currentHealth} - damageAmount);
    if (currentHealth > 0 || value) return;
    value = true;
    eng::feedback::kill(*this, object().position(), object_ref());
    if (GameManager* gm = GameManager::ins.get()) gm->enemycounter = eng::saturate_int32(int64_t{gm->enemycounter} - 1);
    if (eng::Animator* a = animator.get()) a->set_bool(isDead_, true);
    invoke("WaitforTime", 3);
  }

  static void describe(eng::TypeBuilder<Self>& t) {
    (void)&reset;  // instantiates the class's statics reset
    t.static_field("instance", &instance);
    t.static_field("currentHealth", &currentHealth);
    t.field("value", static_cast<bool Self::*>(&EnemyHealth::value));
    t.op("Damage", static_cast<void (Self::*)(int)>(&EnemyHealth::Damage));
    t.op("WaitforTime", static_cast<void (Self::*)()>(&EnemyHealth::WaitforTime));
    if constexpr (kWave) {
      t.op("Play", static_cast<void (Self::*)()>(&EnemyHealth::Play));
      t.op("Delay", static_cast<void (Self::*)()>(&EnemyHealth::Delay));
    }
    if constexpr (kSlot.panel_raiser) t.op("off", static_cast<void (Self::*)()>(&EnemyHealth::off));
  }

  static inline const eng::StaticsReset reset{[] {
    instance = {};
    currentHealth = kSlot.start_health;
  }};

 private:
  void WaitforTime() {
    // The panel this enemy raised would otherwise stay up for good: its "off" dies with it.
    if (offPending_) actors::hide_wave_panel();
    engine().destroy(object_ref());
  }
  void Play() { invoke("Delay", slots::kWaveDelay[kSlot.alert_wave]); }
  void Delay() {
    actors::enable_walker(object());
    if constexpr (kSlot.panel_raiser) {
      actors::show_wave_panel();
      invoke("off", slots::kWavePanelFor);
      offPending_ = true;
    }
  }
  void off() {
    offPending_ = false;
    actors::hide_wave_panel();
  }
  bool offPending_ = false;
  eng::AnimatorParameter isDead_;  // of `animator`, looked up on start
};

// The members, each its own class with its own statics, in slot order.
struct Health_AI : EnemyHealth<Health_AI, 0> {};
struct Health_AI1 : EnemyHealth<Health_AI1, 1> {};
struct Health_AI2 : EnemyHealth<Health_AI2, 2> {};
struct Health_AI3 : EnemyHealth<Health_AI3, 3> {};
struct Health_AI4 : EnemyHealth<Health_AI4, 4> {};
struct Health_AI5 : EnemyHealth<Health_AI5, 5> {};
struct Health_AI6 : EnemyHealth<Health_AI6, 6> {};
struct Health_AI7 : EnemyHealth<Health_AI7, 7> {};
struct Health_AI8 : EnemyHealth<Health_AI8, 8> {};
struct Health_AI9 : EnemyHealth<Health_AI9, 9> {};
struct Health_AI10 : EnemyHealth<Health_AI10, 10> {};
struct Health_AI11 : EnemyHealth<Health_AI11, 11> {};
struct Health_AI12 : EnemyHealth<Health_AI12, 12> {};
struct Health_AI13 : EnemyHealth<Health_AI13, 13> {};
struct Health_AI14 : EnemyHealth<Health_AI14, 14> {};
struct Health_AI1a : EnemyHealth<Health_AI1a, 15> {};
struct Health_AI1b : EnemyHealth<Health_AI1b, 16> {};
struct Health_AI1c : EnemyHealth<Health_AI1c, 17> {};
struct Health_AI1d : EnemyHealth<Health_AI1d, 18> {};
struct Health_AI1e : EnemyHealth<Health_AI1e, 19> {};

namespace actors {
// Damage on the slot's current enemy through its class's `instance`, by slot index.
// False when the slot's class has no live instance (nothing was damaged).
bool damage_slot(int slot_index, int amount);
}  // namespace actors
