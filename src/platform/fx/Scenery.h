#pragma once
// What stands round a level and dresses its surfaces without taking part in the play: the
// blocks, hills and cranes beyond its walls, the windows and doors on its houses, the road's
// markings. Drawn with the level's fixed geometry; no collider, so no shot, bullet, sight line
// or navigation mesh ever meets it. Headless runs keep it as data only.
//
// `boxes` holds 9 numbers a box, each box ended by ';', in the object's own axes: the centre (x, y, z), the
// size (x, y, z), the turn about y and then the tilt about its own x in degrees (a roof's slope),
// and the index of its finish in `finishes`. Text, not a list of numbers, so that a scene with
// thousands of boxes loads about as fast as one without: only a front end that draws them reads
// the numbers. A finish is a
// colour and a surface name, "#rrggbb[aa] surface", as a Paint gives them.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace eng {

class Scenery : public Component {
 public:
  static constexpr int kStride = 9;
  std::string boxes;
  std::vector<std::string> finishes;
  std::string theme;  // the look's name for the light, sky and haze round the level; "" for the default

  // The boxes' numbers, kStride a box, read on first use; a number a box lacks reads as 0.
  const std::vector<float>& numbers() const;
  size_t count() const { return numbers().size() / kStride; }

  static void describe(TypeBuilder<Scenery>& t);

 private:
  mutable std::vector<float> numbers_;
  mutable std::string read_;  // the text `numbers_` was read from
};

}  // namespace eng
