#pragma once
// Enemy fire: the seven fire classes share one body and differ only in start delay and
// shot interval; the eight fire hooks share one body and differ in the controller static
// they read, the slots they reach and the fire class they switch on.
#include <array>
#include <initializer_list>

#include "level/EnemySlots.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Statics.h"
#include "platform/core/Task.h"
#include "platform/data/Describe.h"
#include "platform/fx/Feedback.h"

namespace actors {
// Turns `spawn` to look at the player's node, if there is a player.
void aim_at_player(eng::ObjectRef spawn);
}  // namespace actors

template <class Self>
class EnemyFire : public eng::Component {
 public:
  static inline eng::ComponentRef<Self> instance;
  eng::Prefab shot;
  eng::ObjectRef shotspawn;
  float firerate = 0;
  float nextfire = 1;

  void on_start() override {
    instance = eng::ref_of(static_cast<Self*>(this));
    invoke("Dummy", Self::kTiming.start_delay);
  }
  void on_update() override { actors::aim_at_player(shotspawn); }

  static void describe(eng::TypeBuilder<Self>& t) {
    (void)&reset;
    t.static_field("instance", &instance);
    t.field("shot", static_cast<eng::Prefab Self::*>(&EnemyFire::shot));
    t.field("shotspawn", static_cast<eng::ObjectRef Self::*>(&EnemyFire::shotspawn));
    t.field("firerate", static_cast<float Self::*>(&EnemyFire::firerate));
    t.field("nextfire", static_cast<float Self::*>(&EnemyFire::nextfire));
    t.op("Dummy", static_cast<void (Self::*)()>(&EnemyFire::Dummy));
  }
  static inline const eng::StaticsReset reset{[] { instance = {}; }};

 private:
  void Dummy() { start_sequence(Firing()); }
  eng::Task Firing() {
    for (;;) {
      eng::Engine& e = engine();
      nextfire = static_cast<float>(e.time()) + firerate;
      if (eng::Object* at = shotspawn.get()) {
        e.spawn(shot, at->position(), at->rotation());
        eng::feedback::shot(*this, at->position(), at->forward(), false);
      }
      co_await eng::wait_seconds(Self::kTiming.interval);
    }
  }
};

struct Shooting_AI : EnemyFire<Shooting_AI> {
  static constexpr slots::FireTiming kTiming = slots::fire_timing("Shooting_AI");
};
struct Shooting_AI1 : EnemyFire<Shooting_AI1> {
  static constexpr slots::FireTiming kTiming = slots::fire_timing("Shooting_AI1");
};
struct Shooting_AI1a : EnemyFire<Shooting_AI1a> {
  static constexpr slots::FireTiming kTiming = slots::fire_timing("Shooting_AI1a");
};
struct Shooting_AI1b : EnemyFire<Shooting_AI1b> {
  static constexpr slots::FireTiming kTiming = slots::fire_timing("Shooting_AI1b");
};
struct Shooting_AI2 : EnemyFire<Shooting_AI2> {
  static constexpr slots::FireTiming kTiming = slots::fire_timing("Shooting_AI2");
};
struct Shooting_AI3 : EnemyFire<Shooting_AI3> {
  static constexpr slots::FireTiming kTiming = slots::fire_timing("Shooting_AI3");
};
struct Shooting_AI4 : EnemyFire<Shooting_AI4> {
  static constexpr slots::FireTiming kTiming = slots::fire_timing("Shooting_AI4");
};

// Moves its object straight along its own axes every frame.
class Bullet : public eng::Component {
  float speed = 200;
  eng::Vec3 userdirection{0, 0, 1};

 public:
  void on_update() override;
  void on_collision_enter(const eng::Collision& c) override;
  static void describe(eng::TypeBuilder<Bullet>& t);
};

// Entering the hooked state switches on the fire components of the hook's enemies, in
// order, stopping at the first enemy that is gone or lacks the gun at child index 3.
template <class Fire, eng::ComponentRef<GameManager>* Controller, int... SlotIndices>
class FireHook : public eng::StateHook {
 public:
  void on_state_enter(eng::Animator&, const eng::AnimatorStateInfo&) override {
    GameManager* gm = Controller->get();
    if (!gm) return;
    for (int slot : {SlotIndices...}) {
      eng::Object* enemy = gm->enemy(slot).get();
      eng::Object* gun = enemy ? enemy->child(3).get() : nullptr;
      Fire* fire = gun ? gun->get<Fire>() : nullptr;
      if (!fire) return;
      fire->enabled = true;
    }
  }
};

constexpr int k1a = 15, k1b = 16, k1c = 17, k1d = 18, k1e = 19;
struct Animatorbehaviour : FireHook<Shooting_AI, &GameManager::ins, 0, 1, 2> {};
struct Animatorbehaviour1 : FireHook<Shooting_AI1, &GameManager::ins1, 3, 4, 5> {};
struct Animatorbehaviour2 : FireHook<Shooting_AI2, &GameManager::ins2, 6, 7, 8> {};
struct Animatorbehaviour3 : FireHook<Shooting_AI3, &GameManager::ins3, 9, 10, 11> {};
struct Animatorbehaviour4 : FireHook<Shooting_AI4, &GameManager::ins4, 12, 13, 14> {};
struct Animatorbehaviour5 : FireHook<Shooting_AI1a, &GameManager::ins, k1a, k1b> {};
struct Animatorbehaviour6 : FireHook<Shooting_AI1b, &GameManager::ins, k1c, k1d> {};
struct Animatorbehaviour7 : FireHook<Shooting_AI2, &GameManager::ins2, k1e> {};
