/*
 * Aims the enemies' muzzles, flies their bullets and registers the fire components and state
 * hooks. A fire component re-aims its spawn node on every update and gives each shot that node's
 * rotation, so a bullet flies the way the node faced when it was spawned.
 */
#include "actors/EnemyFire.h"

#include "platform/core/Object.h"
#include "platform/fx/Feedback.h"
#include "platform/physics/Physics.h"

namespace actors {
void aim_at_player(eng::ObjectRef spawn) {
  eng::Object* s = spawn.get();
  if (!s) return;
  if (eng::Object* player = s->engine().find_with_tag("Player1").get()) s->look_at(player->position());
}
}  // namespace actors

// The step follows the object's own axes and the frame time: at the default speed of 200, a 0.02 s
// frame moves it 4 units along local z.
void Bullet::on_update() { object().translate_local(userdirection * speed * engine().delta_time()); }

namespace {
// A null object, a trigger or a non-static collider does not count, so hits on those leave no
// puff.
bool is_level_geometry(const eng::Object* o) {
  if (o)
    for (auto& c : o->components())
      if (auto* col = dynamic_cast<const eng::Collider*>(c.get()); col && col->is_static && !col->is_trigger)
        return true;
  return false;
}
}  // namespace

// Where a bullet meets a wall or the ground it leaves a puff.
void Bullet::on_collision_enter(const eng::Collision& c) {
  if (is_level_geometry(c.other.get())) eng::feedback::impact(*this, c.point, c.normal, c.other, false);
}

void Bullet::describe(eng::TypeBuilder<Bullet>& t) {
  t.field("speed", &Bullet::speed);
  t.field("userdirection", &Bullet::userdirection);
}

ENG_COMPONENT(Shooting_AI);
ENG_COMPONENT(Shooting_AI1);
ENG_COMPONENT(Shooting_AI1a);
ENG_COMPONENT(Shooting_AI1b);
ENG_COMPONENT(Shooting_AI2);
ENG_COMPONENT(Shooting_AI3);
ENG_COMPONENT(Shooting_AI4);
ENG_COMPONENT(Bullet);
ENG_STATE_HOOK(Animatorbehaviour);
ENG_STATE_HOOK(Animatorbehaviour1);
ENG_STATE_HOOK(Animatorbehaviour2);
ENG_STATE_HOOK(Animatorbehaviour3);
ENG_STATE_HOOK(Animatorbehaviour4);
ENG_STATE_HOOK(Animatorbehaviour5);
ENG_STATE_HOOK(Animatorbehaviour6);
ENG_STATE_HOOK(Animatorbehaviour7);
