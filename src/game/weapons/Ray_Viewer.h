#pragma once
// Draws the aim ray in the debug view; no effect on play.
#include "platform/core/Camera.h"
#include "platform/core/Component.h"

class Ray_Viewer : public eng::Component {
 public:
  float weaponRange = 50;

  void on_start() override;
  void on_update() override;
  static void describe(eng::TypeBuilder<Ray_Viewer>& t);

 private:
  eng::ComponentRef<eng::Camera> fpsCam;
};
