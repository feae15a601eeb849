#pragma once
// How the front ends draw an object: the colour of its colliders (walls, crates, roofs) and
// the surface they are made of, a name the game's look gives a style (its material: brick,
// wood, container steel ...; a floor). On a character, the colours of its clothes: `color` its
// jacket, `trim` its trousers. Without a paint, static geometry is drawn plain grey and a
// character in its kind's own colours. Headless runs keep it as data only.
#include <string>

#include "platform/core/Component.h"

namespace eng {

class Paint : public Component {
 public:
  std::string color = "#949499ff";  // "#rrggbb" or "#rrggbbaa"
  std::string surface;              // "" for plain
  std::string trim;                 // a second colour, "" for the front end's own choice

  static void describe(TypeBuilder<Paint>& t);
};

}  // namespace eng
