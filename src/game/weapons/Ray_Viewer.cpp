/*
 * Finds a camera through the object's parents on start and, while debugging is enabled, draws a
 * ray each update from its viewport center along its forward direction, scaled by `weaponRange`.
 */
#include "weapons/Ray_Viewer.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/data/Describe.h"

void Ray_Viewer::on_start() { fpsCam = eng::ref_of(eng::get_in_parents<eng::Camera>(object())); }

void Ray_Viewer::on_update() {
  if (!eng::debug::enabled()) return;
  if (eng::Camera* cam = fpsCam.get()) eng::debug::ray(cam->viewport_center(), cam->forward() * weaponRange, {0, 1, 0});
}

void Ray_Viewer::describe(eng::TypeBuilder<Ray_Viewer>& t) { t.field("weaponRange", &Ray_Viewer::weaponRange); }

ENG_COMPONENT(Ray_Viewer);
