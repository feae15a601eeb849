#pragma once
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"

// Raises the gun animation flag when its control asks.
class Gun_Animation : public eng::Component {
 public:
  void on_start() override;
  void PlayAnimation();
  static void describe(eng::TypeBuilder<Gun_Animation>& t);

 private:
  eng::ComponentRef<eng::Animator> gunAnimation;
  eng::AnimatorParameter gunAnimation_;  // of `gunAnimation`, looked up on start
};
