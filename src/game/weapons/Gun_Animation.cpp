/*
 * Looks up the object's animator and its "gunAnimation" parameter once on start, then sets that
 * flag to true on each PlayAnimation call, or does nothing when there is no animator.
 */
#include "weapons/Gun_Animation.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/data/Describe.h"

void Gun_Animation::on_start() {
  gunAnimation = object().get_ref<eng::Animator>();
  if (eng::Animator* a = gunAnimation.get()) gunAnimation_ = a->parameter("gunAnimation");
}

void Gun_Animation::PlayAnimation() {
  eng::log("shooting animation");
  if (eng::Animator* a = gunAnimation.get()) a->set_bool(gunAnimation_, true);
}

void Gun_Animation::describe(eng::TypeBuilder<Gun_Animation>& t) {
  t.op("PlayAnimation", &Gun_Animation::PlayAnimation);
}

ENG_COMPONENT(Gun_Animation);
