/*
 * Derives a camera's view direction and near-plane centre from its object, and finds the main
 * camera by walking the scene.
 */
#include "platform/core/Camera.h"

#include "platform/core/Engine.h"

namespace eng {

Vec3 Camera::forward() const { return object().forward(); }
Vec3 Camera::viewport_center() const { return object().position() + forward() * near_plane; }

Camera* Camera::main_camera(const Engine& e) {
  Camera* found = nullptr;
  e.for_each_object([&](Object& o) {
    if (auto* c = o.get<Camera>(); c && c->main && c->is_active_and_enabled()) {
      found = c;
      // Ends the walk, so the first enabled main camera wins.
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace eng
