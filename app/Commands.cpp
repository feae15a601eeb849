#include "Commands.h"

#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"

namespace game {

void attach_commands(eng::automation::Runner& runner) {
  runner.aim = [](const std::string& tag) -> std::string {
    eng::Camera* cam = eng::Camera::main_camera();
    if (!cam) return "no main camera in the current scene";
    eng::Object& view = cam->object();
    eng::Collider* target = eng::nearest_collider_with_tag(tag, view.position());
    if (!target) return "no active collider tagged '" + tag + "'";
    view.look_at(target->world_center());
    return "";
  };
}

}  // namespace game
