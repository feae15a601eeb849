#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace eng {

class Engine;

class Camera : public Component {
 public:
  float field_of_view = 60;  // vertical, degrees
  float near_plane = 0.1f;
  bool main = false;  // the player's view; scripted `look` and `aim` turn this one
  int depth = 0;      // higher draws later (a weapon camera over the world camera)
  // A UI object whose laid-out rect the camera draws into (a showcase in a menu panel), or none
  // for the whole window. While that object is not shown, or a dialog covers it, the camera
  // draws nothing.
  ObjectRef viewport;

  Vec3 forward() const;
  // The world point at the centre of the viewport, on the near plane.
  Vec3 viewport_center() const;
  // The active main camera of the engine's scene, or null.
  static Camera* main_camera(const Engine& e);

  static void describe(TypeBuilder<Camera>& t);  // in data/CoreTypes.cpp, beside the codecs it uses
};

}  // namespace eng
