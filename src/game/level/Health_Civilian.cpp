/*
 * Keeps a civilian's health and turns each Damage call into animation, speed and, at 0 or below,
 * the fail panel. The animator parameters and the agent are looked up on start, so Damage has its
 * full effect only after that.
 */
#include "level/Health_Civilian.h"

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/data/Describe.h"
#include "platform/fx/Feedback.h"

void Health_Civilian::on_start() {
  animator = object().get_ref<eng::Animator>();
  agent = object().get_ref<eng::NavMeshAgent>();
  if (eng::Animator* a = animator.get()) {
    isWalking_ = a->parameter("isWalking");
    isRunning_ = a->parameter("isRunning");
  }
}

void Health_Civilian::Damage(int damageAmount) {
  const int32_t before = currentHealth;
  currentHealth = eng::saturate_int32(int64_t{currentHealth} - damageAmount);
  // Reports the kill only on the hit that crosses from above 0, so later hits do not report it
  // again.
  if (currentHealth <= 0 && before > 0) eng::feedback::kill(*this, object().position(), object_ref());
  eng::Animator* anim = animator.get();
  auto set = [anim](eng::AnimatorParameter p, bool v) {
    if (anim) anim->set_bool(p, v);
  };
  set(isWalking_, true);
  // From 10, a hit of 4 leaves 6 and changes no speed; a second leaves 2 and starts the run.
  if (currentHealth >= 1 && currentHealth <= 5) {
    if (eng::NavMeshAgent* a = agent.get()) a->speed = kRunSpeed;
    set(isWalking_, false);
    set(isRunning_, true);
  } else if (currentHealth <= 0) {
    if (eng::Object* p = levelFailedPanel.get()) p->set_active(true);
    set(isRunning_, true);
  }
}

void Health_Civilian::describe(eng::TypeBuilder<Health_Civilian>& t) {
  t.field("currentHealth", &Health_Civilian::currentHealth);
  t.field("levelFailedPanel", &Health_Civilian::levelFailedPanel);
  t.field("gameplaypanel", &Health_Civilian::gameplaypanel);
  t.op("Damage", &Health_Civilian::Damage);
}

ENG_COMPONENT(Health_Civilian);
