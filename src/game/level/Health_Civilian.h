#pragma once
// A civilian's own health: a wounded civilian runs; one shot down loses the level.
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/nav/Navigation.h"

class Health_Civilian : public eng::Component {
  eng::ComponentRef<eng::Animator> animator;
  eng::ComponentRef<eng::NavMeshAgent> agent;

 public:
  int32_t currentHealth = 10;
  eng::ObjectRef levelFailedPanel;
  eng::ObjectRef gameplaypanel;

  static constexpr float kRunSpeed = 3;

  void on_start() override;
  void Damage(int damageAmount);
  static void describe(eng::TypeBuilder<Health_Civilian>& t);

 private:
  eng::AnimatorParameter isWalking_, isRunning_;  // of `animator`, looked up on start
};
