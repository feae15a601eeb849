/*
 * Gives a script runner its aim and fire actions, which look up the camera, colliders and weapons
 * afresh at each call, so they follow scene changes.
 */
#include "Commands.h"

#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/SniperShooting.h"

namespace game {

void attach_commands(eng::automation::Runner& runner) {
  // The callbacks hold a reference to this engine, so it must outlive them.
  eng::Engine& e = runner.engine();
  runner.aim = [&e](const std::string& tag, std::string& err) {
    eng::Camera* cam = eng::Camera::main_camera(e);
    // With no camera the target is null too, so one test covers both failures.
    eng::Collider* target = cam ? eng::nearest_collider_with_tag(e, tag, cam->object().position()) : nullptr;
    if (!target) {
      err = cam ? "no active collider tagged '" + tag + "'" : "no main camera in the current scene";
      return false;
    }
    cam->object().look_at(target->world_center());
    return true;
  };
  // The weapon in hand is the firing component whose object is shown.
  runner.fire = [&e](std::string& err) {
    auto* rifle = e.find_first<Raycast_Shooting>();
    if (rifle && rifle->is_active_and_enabled()) {
      rifle->PointerDown();
      rifle->FiringMethod();
      rifle->PointerUp();
      // True means a weapon was in hand and told to fire, not that anything was hit.
      return true;
    }
    auto* sniper = e.find_first<SniperShooting>();
    if (sniper && sniper->is_active_and_enabled()) {
      sniper->FiringMethod();
      return true;
    }
    err = "no weapon in hand in the current scene";
    return false;
  };
}

}  // namespace game
