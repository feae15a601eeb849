#pragma once
// What stands round a level and dresses its surfaces without taking part in the play: the
// blocks, hills and cranes beyond its walls, the windows and doors on its houses, the road's
// markings. Drawn with the level's fixed geometry; no collider, so no shot, bullet, sight line
// or navigation mesh ever meets it. Headless runs keep it as data only.
//
// `boxes` holds 9 numbers a box, in the object's own axes: the centre (x, y, z), the size (x, y,
// z), the turn about y and then the tilt about its own x in degrees (a roof's slope), and the
// index of its finish in `finishes`. A finish is a
// colour and a surface name, "#rrggbb[aa] surface", as a Paint gives them.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace eng {

class Scenery : public Component {
 public:
  static constexpr int kStride = 9;
  std::vector<float> boxes;
  std::vector<std::string> finishes;
  std::string theme;  // the look's name for the light, sky and haze round the level; "" for the default

  size_t count() const { return boxes.size() / kStride; }

  static void describe(TypeBuilder<Scenery>& t);
};

}  // namespace eng
