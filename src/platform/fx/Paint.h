#pragma once
// The colour the front ends draw an object's colliders in (walls, crates, roofs), and the
// surface they are made of: a name the game's look gives a style (a checkered floor, say).
// Without a paint, static geometry is drawn plain grey. Headless runs keep it as data only.
#include <string>

#include "platform/core/Component.h"

namespace eng {

class Paint : public Component {
 public:
  std::string color = "#949499ff";  // "#rrggbb" or "#rrggbbaa"
  std::string surface;              // "" for plain

  static void describe(TypeBuilder<Paint>& t);
};

}  // namespace eng
