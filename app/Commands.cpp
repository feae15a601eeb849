#include "Commands.h"

#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/SniperShooting.h"

namespace game {

void attach_commands(eng::automation::Runner& runner) {
  eng::Engine& e = runner.engine();
  runner.aim = [&e](const std::string& tag) -> std::string {
    eng::Camera* cam = eng::Camera::main_camera(e);
    if (!cam) return "no main camera in the current scene";
    eng::Object& view = cam->object();
    eng::Collider* target = eng::nearest_collider_with_tag(e, tag, view.position());
    if (!target) return "no active collider tagged '" + tag + "'";
    view.look_at(target->world_center());
    return "";
  };
  // The weapon in hand is the firing component whose object is shown.
  runner.fire = [&e]() -> std::string {
    auto* rifle = e.find_first<Raycast_Shooting>();
    if (rifle && rifle->is_active_and_enabled()) {
      rifle->PointerDown();
      rifle->FiringMethod();
      rifle->PointerUp();
      return "";
    }
    auto* sniper = e.find_first<SniperShooting>();
    if (sniper && sniper->is_active_and_enabled()) {
      sniper->FiringMethod();
      return "";
    }
    return "no weapon in hand in the current scene";
  };
}

}  // namespace game
