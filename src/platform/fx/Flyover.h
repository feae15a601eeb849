#pragma once
// A slow flight round a place for a camera behind a menu: its object circles `centre` at
// `radius`, `height` above it, once every `period` seconds of game time, looking at a point
// `look_height` above the centre. Nothing else moves it, nothing reads it but the front ends.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {

class Flyover : public Component {
 public:
  Vec3 centre;
  float radius = 40;
  float height = 18;
  float look_height = 2;
  float period = 120;  // seconds a round; negative turns the other way
  float start = 0;     // degrees round from +z where the flight starts

  // Where the flight is `t` seconds in, and the point it looks at.
  Vec3 position_at(double t) const;
  Vec3 target() const { return centre + Vec3{0, look_height, 0}; }

  void on_start() override { place(); }
  void on_update() override { place(); }

  static void describe(TypeBuilder<Flyover>& t);

 private:
  void place();
};

}  // namespace eng
